// The program's only top-level window: the menu bar, the one status pane and the two panes (the
// category tree and the form of the selected category). Every menu command goes to the
// document through app::FrameCommands; the long ones run in the busy state.
#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <map>

#include "ui/PrinterMopView.h"
#include "ui/forms/SettingsView.h"

class QLabel;
class QSplitter;
class QMenu;
class QScrollArea;

namespace nalo::app {
class AppSession;
class CPrinterDoc;
class CSettingsApp;
}  // namespace nalo::app

namespace nalo::ui {

class BusyState;
class CHelpView;
class QtUserInterface;

// The private message through which the bidirectional-communication library reports an alert.
inline constexpr int kBidiAlertMessage = 0x400 + 510;

// Command ids of the framework's own commands on the menu.
namespace cmd {
inline constexpr int kExit = 57665;
inline constexpr int kAbout = 57664;
}  // namespace cmd

class CMainFrame : public QMainWindow, public FrameLink, public TreeHost {
    Q_OBJECT
  public:
    // session: started, with its document. The frame attaches itself to ui.
    CMainFrame(app::AppSession& session, QtUserInterface& ui, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // FrameLink
    bool ActiveHelpOn() const override { return activeHelp_; }
    void FocusTree() override;
    // TreeHost
    void ShowForm(int viewId, bool focusForm) override;

    // The menu item with this command id, or null (the regional items are removed when the
    // printer reports its own values).
    QAction* Command(int id) const;
    QString StatusText() const;
    void SetStatusText(const QString& text);
    // Every form (or the help page) reloads from the document.
    void UpdateAllViews();
    bool Busy() const;

    CPrinterMopView* Tree() const { return tree_; }
    QWidget* RightPane() const { return right_; }

    // The library's alert message: queued to the user-interface thread, where the exchange's
    // alert handler takes it. Callable from any thread.
    void PostBidiAlert(uint32_t param);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void CreateMenus();
    QAction* AddCommand(QMenu* menu, const char* caption, int id, bool checkable = false);
    void PlaceWindow();
    void OnApply();
    void OnFactoryDefaults();
    void OnSaveCommandFile();
    void OnUndo();
    void OnRegion(bool nonUs);
    void OnActiveHelp();
    void OnUtilityHelp();
    void OnAbout();
    void OnOtherPane();
    // Runs a document command in the busy state; false when another one is still running.
    bool RunBusy(const std::function<void()>& job);

    app::AppSession& session_;
    app::CSettingsApp& app_;
    app::CPrinterDoc& doc_;
    QtUserInterface& ui_;
    std::map<int, QAction*> commands_;
    QLabel* statusPane_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QMenu* regionalMenu_ = nullptr;
    QAction* regionalSeparator_ = nullptr;
    CPrinterMopView* tree_ = nullptr;
    QScrollArea* pane_ = nullptr;  // pane (0,1), holding right_
    QWidget* right_ = nullptr;
    BusyState* busy_ = nullptr;
    bool activeHelp_ = true;
    bool closed_ = false;
    bool shown_ = false;
};

}  // namespace nalo::ui
