// The help pane.
#include "ui/HelpView.h"

#include <QFileInfo>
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
    const QString page =
        helpDir + QLatin1Char('/') + QString::fromLatin1(model::msg::kUtilityHelpPage);
    if (QFileInfo::exists(page)) {
        setSource(QUrl::fromLocalFile(page));
    } else {
        // Said in the pane itself, as a browser would, rather than an empty page.
        setHtml(QStringLiteral("<h3>找不到說明檔</h3><p>%1</p><p>請重新安裝應用程式。</p>")
                    .arg(page.toHtmlEscaped()));
    }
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
