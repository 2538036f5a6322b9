// Until the category forms are drawn from the form model, every node shows the empty form.
#include "ui/forms/SettingsView.h"

namespace nalo::ui {
namespace {

class EmptyView : public CSettingsView {
  public:
    using CSettingsView::CSettingsView;
    void OnUpdate() override {}
    void FocusFirstControl() override {}
};

}  // namespace

CSettingsView* CreateSettingsView(int, app::CPrinterDoc&, FrameLink&, QWidget* parent) {
    auto* view = new EmptyView(parent);
    view->setAutoFillBackground(true);
    view->setBackgroundRole(QPalette::Window);
    return view;
}

}  // namespace nalo::ui
