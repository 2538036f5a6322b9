// The category tree.
#include "ui/PrinterMopView.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "app/CategorySettings.h"

namespace nalo::ui {

namespace {
constexpr int kViewIdRole = Qt::UserRole + 1;
// The model section of a node, so that tests and assistive tools can tell nodes apart.
constexpr int kSectionRole = Qt::UserRole + 2;
// The one section that opens expanded.
constexpr const char* kExpandedSection = "Paper";
}  // namespace

CPrinterMopView::CPrinterMopView(TreeHost& host, const std::string& printerKey,
                                 const std::string& modelFile, int readResult,
                                 const std::string& portName, QWidget* parent)
    : QTreeWidget(parent), host_(host) {
    setObjectName(QStringLiteral("CPrinterMopView"));
    setAccessibleName(QString::fromStdString(printerKey));
    setHeaderHidden(true);
    // A caption longer than the 150-pixel pane (the printer key at the root) is shown whole and
    // the tree scrolls sideways, rather than ending in "...".
    setTextElideMode(Qt::ElideNone);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setFrameShape(QFrame::StyledPanel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    Build(printerKey, modelFile, readResult, portName);
    // A selection, not a mere current item: the focus entering the tree makes its first node
    // current without selecting it, and the right pane keeps the empty form until the user
    // chooses a category.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (selectedItems().isEmpty())
            return;
        host_.ShowForm(SelectedViewId(), false);
        setFocus(Qt::OtherFocusReason);
    });
}

void CPrinterMopView::Build(const std::string& printerKey, const std::string& modelFile,
                            int readResult, const std::string& portName) {
    bool allowParallel = true;
    bool allowUsb = true;
    app::AllowedPortCategories(readResult, portName, allowParallel, allowUsb);

    auto* root = new QTreeWidgetItem(this, {QString::fromStdString(printerKey)});
    root->setData(0, kViewIdRole, 0);
    QTreeWidgetItem* parentNode = root;
    for (const app::CategoryNode& node :
         app::ReadCategoryTree(modelFile, allowParallel, allowUsb)) {
        QTreeWidgetItem* under = node.depth <= 1 ? root : parentNode;
        auto* item = new QTreeWidgetItem(under, {QString::fromUtf8(node.caption.c_str())});
        item->setData(0, kViewIdRole, node.viewId);
        item->setData(0, kSectionRole, QString::fromStdString(node.section));
        item->setData(0, Qt::AccessibleTextRole, QString::fromUtf8(node.caption.c_str()));
        if (node.depth <= 1) {
            parentNode = item;
            if (node.section == kExpandedSection)
                item->setExpanded(true);
        }
    }
    root->setExpanded(true);
}

int CPrinterMopView::SelectedViewId() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    const QTreeWidgetItem* item = selected.isEmpty() ? currentItem() : selected.front();
    return item != nullptr ? item->data(0, kViewIdRole).toInt() : 0;
}

bool CPrinterMopView::event(QEvent* event) {
    // Ctrl+Tab and F6 (with or without Shift) move into the form of the selected node, made
    // anew; they are taken here before the frame's pane keys see them.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrlTab = key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier);
        const bool f6 = key->key() == Qt::Key_F6;
        if (ctrlTab || f6) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                host_.ShowForm(SelectedViewId(), true);
            return true;
        }
    }
    return QTreeWidget::event(event);
}

}  // namespace nalo::ui
