// The category tree of the left pane: the selected printer as the root and the model's setting
// categories below it. Selecting a node shows its form in the right pane, each time a new one,
// while the keyboard focus stays in the tree.
#pragma once

#include <QTreeWidget>
#include <string>

namespace nalo::ui {

// What the tree asks of the frame.
class TreeHost {
  public:
    virtual ~TreeHost() = default;
    // Replaces the right pane with a new form for viewId; focusForm: the focus moves into it.
    virtual void ShowForm(int viewId, bool focusForm) = 0;
};

class CPrinterMopView : public QTreeWidget {
    Q_OBJECT
  public:
    // Builds the tree at once: root labelled printerKey, the categories of modelFile, the port
    // categories filtered as the last settings read allows.
    CPrinterMopView(TreeHost& host, const std::string& printerKey, const std::string& modelFile,
                    int readResult, const std::string& portName, QWidget* parent = nullptr);

    // The view number of the selected node (0 for the root or no selection).
    int SelectedViewId() const;

  protected:
    bool event(QEvent* event) override;

  private:
    void Build(const std::string& printerKey, const std::string& modelFile, int readResult,
               const std::string& portName);

    TreeHost& host_;
};

}  // namespace nalo::ui
