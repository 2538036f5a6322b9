// The form base: the colours, the header strip, active help as tool tips and Ctrl+Tab back to the
// category tree, shared by every category form.
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

#include "model/StringTable.h"
#include "ui/forms/HeaderStrip.h"
#include "ui/forms/SettingsView.h"

namespace nalo::ui {

void CSettingsView::SetHeader(HeaderStrip& header, int stringId) {
    header.SetCaption(QString::fromStdString(model::LoadString(stringId)));
}

void CSettingsView::InitFormBackground() {
    setAutoFillBackground(true);
    // QPalette::Base is the colour of a window's content (the system window colour); Window would
    // be the grey face of a dialog.
    setBackgroundRole(QPalette::Base);
}

void CSettingsView::AddControl(QWidget* control, int helpTextId) {
    helpIds_.insert(control, helpTextId);
    control->installEventFilter(this);
}

QString CSettingsView::ActiveHelpText(QWidget* control) const {
    // Asked at every hover, so switching active help on or off applies at the next one.
    if (frame_ == nullptr || !frame_->ActiveHelpOn())
        return {};
    const int helpId = helpIds_.value(control, 0);
    if (helpId == 0)
        return {};
    return QString::fromStdString(model::LoadString(helpId));
}

namespace {

// A paragraph wider than the tip's maximum width wraps inside a table of that width; shorter
// ones keep their own width.
QString TipMarkup(const QString& text) {
    const QFontMetrics metrics(QToolTip::font());
    if (metrics.horizontalAdvance(text) <= CSettingsView::kHelpTipWidth)
        return text;
    return QStringLiteral("<table width=\"%1\"><tr><td>%2</td></tr></table>")
        .arg(CSettingsView::kHelpTipWidth)
        .arg(text.toHtmlEscaped());
}

}  // namespace

bool CSettingsView::eventFilter(QObject* watched, QEvent* event) {
    auto* control = qobject_cast<QWidget*>(watched);
    if (control != nullptr && helpIds_.contains(control)) {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QString text = ActiveHelpText(control);
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), TipMarkup(text), control);
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier)) {
                if (frame_ != nullptr)
                    frame_->FocusTree();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace nalo::ui
