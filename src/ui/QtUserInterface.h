// The desktop program's side of what the start-up and the document show or ask: message boxes,
// the start-up's dialogs, the status pane, the wait cursor and the menu states. Callable from any
// thread: a call from a worker (a long document command runs on one) is carried out on the
// user-interface thread while the worker waits for it.
#pragma once

#include <QObject>
#include <QString>
#include <map>

#include "app/UserInterface.h"

namespace nalo::ui {

class CMainFrame;

class QtUserInterface : public QObject, public app::UserInterface {
    Q_OBJECT
  public:
    QtUserInterface();

    // The main window, once it exists: the menu states and the status text kept so far go to it.
    // Null when it goes away.
    void AttachFrame(CMainFrame* frame);

    void ShowMessage(const std::string& text, const std::string& caption,
                     app::MessageIcon icon) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    bool AskNoPrinter() override;
    std::optional<std::string> ChoosePrinter(const std::vector<std::string>& keys) override;
    void RunWithProgress(const std::string& caption, const std::string& text,
                         const std::function<void()>& job) override;
    bool ShowNonBidiNotice() override;
    bool ConfirmFactoryDefaults() override;
    std::optional<std::string> ChooseCommandFile(const std::string& defaultPath) override;

    std::string StatusText() override;
    void SetStatusText(const std::string& text) override;
    void BeginWait() override;
    void EndWait() override;

    void EnableCommand(int id, bool enable) override;
    bool IsCommandEnabled(int id) override;
    void CheckCommand(int id, bool checked) override;
    bool IsCommandChecked(int id);

    void UpdateAllViews() override;
    void InvalidateFrame() override;

  private:
    // Runs f on the user-interface thread and returns its result; the calling worker waits.
    template <typename F>
    auto OnUiThread(F f) -> decltype(f());

    CMainFrame* frame_ = nullptr;
    // The menu states by command id (the frame's actions mirror them); user-interface thread.
    std::map<int, bool> enabled_;
    std::map<int, bool> checked_;
    std::string status_;
    int waitDepth_ = 0;
};

}  // namespace nalo::ui
