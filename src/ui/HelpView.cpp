// The help pane.
#include "ui/HelpView.h"

#include <QKeyEvent>
#include <QUrl>

#include "model/Messages.h"

namespace nalo::ui {

CHelpView::CHelpView(const QString& helpDir, FrameLink& frame, QWidget* parent)
    : QTextBrowser(parent), frame_(frame) {
    setObjectName(QStringLiteral("CHelpView"));
    setAccessibleName(QStringLiteral("說明"));
    setOpenExternalLinks(true);
    setSearchPaths({helpDir});
    setSource(QUrl::fromLocalFile(helpDir + QLatin1Char('/') +
                                  QString::fromLatin1(model::msg::kUtilityHelpPage)));
}

void CHelpView::OnUpdate() {
    reload();
}

bool CHelpView::event(QEvent* event) {
    // Ctrl+Tab goes back to the category tree, as from every form.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier)) {
            frame_.FocusTree();
            return true;
        }
    }
    return QTextBrowser::event(event);
}

}  // namespace nalo::ui
