// The right pane's category form, as the main frame sees it: one widget per category node, made
// anew each time the node is selected, reloaded from the document on every document update.
#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

namespace nalo::app {
class CPrinterDoc;
}

namespace nalo::ui {

class HeaderStrip;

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

    // What every form shares. The form's frame answers whether active help is on and takes the
    // focus back on Ctrl+Tab; without one there is no active help and Ctrl+Tab does nothing.
    void SetFrame(FrameLink* frame) { frame_ = frame; }
    FrameLink* Frame() const { return frame_; }

    // Shows the string-table caption stringId in the header strip, its last part in bold.
    static void SetHeader(HeaderStrip& header, int stringId);

    // Takes part in the form's keyboard handling (Ctrl+Tab back to the tree) and shows the
    // string-table paragraph helpTextId as its active-help tip (0: none).
    void AddControl(QWidget* control, int helpTextId);
    // The tip that hovering over control would show now: empty when active help is off or the
    // control has no help text.
    QString ActiveHelpText(QWidget* control) const;

    // The widest an active-help tip grows before its text wraps, in pixels.
    static constexpr int kHelpTipWidth = 400;

  protected:
    // Paints the form in the system window colour (labels, check boxes, radio buttons and group
    // boxes show it through), as a document page rather than a dialog face.
    void InitFormBackground();
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    FrameLink* frame_ = nullptr;
    QHash<const QObject*, int> helpIds_;
};

// The form of view number viewId (the category's ViewId in the model file, 1 to 13) over doc,
// owned by parent; for any other number an empty form.
CSettingsView* CreateSettingsView(int viewId, app::CPrinterDoc& doc, FrameLink& frame,
                                  QWidget* parent);

}  // namespace nalo::ui
