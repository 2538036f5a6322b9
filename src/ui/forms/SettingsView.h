// The right pane's category form, as the main frame sees it: one widget per category node, made
// anew each time the node is selected, reloaded from the document on every document update.
#pragma once

#include <QWidget>

namespace nalo::app {
class CPrinterDoc;
}

namespace nalo::ui {

// What a form needs from the main frame. Called on the user-interface thread.
class FrameLink {
  public:
    virtual ~FrameLink() = default;
    // Whether active help is on; asked at every hover, so a change applies at the next one.
    virtual bool ActiveHelpOn() const = 0;
    // Ctrl+Tab in a form: the focus goes back to the category tree.
    virtual void FocusTree() = 0;
};

class CSettingsView : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    // Reloads every control from the document (after a read, Undo, a region change, defaults).
    virtual void OnUpdate() = 0;
    // The focus enters the form (Ctrl+Tab or F6 from the tree): its first control that takes it.
    virtual void FocusFirstControl() = 0;
};

// The form of view number viewId (the category's ViewId in the model file, 1 to 13) over doc,
// owned by parent; for any other number an empty form.
CSettingsView* CreateSettingsView(int viewId, app::CPrinterDoc& doc, FrameLink& frame,
                                  QWidget* parent);

}  // namespace nalo::ui
