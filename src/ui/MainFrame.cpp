// The main window.
#include "ui/MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>

#include "app/AppRegistry.h"
#include "app/AppSession.h"
#include "app/FrameCommands.h"
#include "app/PrinterDoc.h"
#include "app/SettingsApp.h"
#include "exchange/Exchange.h"
#include "model/Messages.h"
#include "model/StringTable.h"
#include "platform/Platform.h"
#include "ui/AboutDialog.h"
#include "ui/BusyState.h"
#include "ui/FocusReturn.h"
#include "ui/HelpView.h"
#include "ui/QtUserInterface.h"

namespace nalo::ui {

namespace {

// String-table ids for the initial status text. The first is used when readResult is 0, the second
// for any other value.
constexpr int kVerifiedStatusId = 61439;
constexpr int kNotVerifiedStatusId = 61263;
constexpr int kTreeWidth = 150;
// Stored as EnableActiveHelp when active help is switched on; 0 is stored when it is off.
constexpr uint32_t kActiveHelpOn = 0xFFFF;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The view numbers that have a form of their own; every other one shows the help page.
bool HasForm(int viewId) {
    // View ids 1 to 13 get a settings form; 0, negatives and anything above 13 get the help pane.
    return viewId >= 1 && viewId <= 13;
}

}  // namespace

CMainFrame::CMainFrame(app::AppSession& session, QtUserInterface& ui, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      session_(session),
      app_(session.App()),
      doc_(session.Doc()),
      ui_(ui) {
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(Text(model::msg::kAppTitle));
    setAccessibleName(windowTitle());
    setWindowIcon(ProgramIcon());
    // Both helpers are children of the frame and are deleted with it. FocusReturn needs no member
    // because it works only through its event filter.
    busy_ = new BusyState(this);
    new FocusReturn(this);

    CreateMenus();

    // The one status pane: a permanent widget, so menu hints and the idle text never cover it.
    statusPane_ = new QLabel(this);
    statusPane_->setObjectName(QStringLiteral("statusPane"));
    statusBar()->addPermanentWidget(statusPane_, 1);
    statusBar()->setSizeGripEnabled(false);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("splitter"));
    splitter_->setChildrenCollapsible(false);
    // The tree gets the application's selected printer, model file, read result and port name.
    tree_ = new CPrinterMopView(*this, app_.selectedPrinter, app_.modelFile, app_.readResult,
                                app_.portName, splitter_);
    // The right pane scrolls a form larger than itself, as the form views always did.
    pane_ = new QScrollArea(splitter_);
    pane_->setObjectName(QStringLiteral("formPane"));
    pane_->setWidgetResizable(true);
    pane_->setFrameShape(QFrame::NoFrame);
    pane_->setFocusPolicy(Qt::NoFocus);  // the focus goes to the form inside, never the frame
    // Startup builds view 0 directly, bypassing HasForm, which would route id 0 to the help pane.
    right_ = CreateSettingsView(0, doc_, *this, nullptr);
    pane_->setWidget(right_);
    splitter_->addWidget(tree_);
    splitter_->addWidget(pane_);
    // The tree keeps its width; the form takes the rest.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    setCentralWidget(splitter_);

    // Both keys toggle between the same two panes, so F6 and Shift+F6 act alike.
    auto* nextPane = new QShortcut(QKeySequence(Qt::Key_F6), this);
    auto* previousPane = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
    connect(nextPane, &QShortcut::activated, this, &CMainFrame::OnOtherPane);
    connect(previousPane, &QShortcut::activated, this, &CMainFrame::OnOtherPane);

    ui_.AttachFrame(this);
    // readResult 0 selects the verified status text; any other value selects the not-verified one.
    ui_.SetStatusText(
        model::LoadString(app_.readResult == 0 ? kVerifiedStatusId : kNotVerifiedStatusId));

    // Active help as stored (created as on when missing).
    const auto stored = app::AppRegistry(app_.oemSuffix).ReadEnableActiveHelp();
    // Only an explicit stored 0 turns active help off. A missing value or any nonzero value leaves
    // the menu check and activeHelp_ as they were.
    if (stored && *stored == 0) {
        ui_.CheckCommand(app::cmd::kActiveHelp, false);
        activeHelp_ = false;
    }

    // The regional commands matter only when the values are not read back from the printer.
    if (app_.readResult == 0) {
        // The regional actions are deleted and removed from commands_, so Command returns null for
        // their ids from now on.
        for (int id : {app::cmd::kRegionNonUs, app::cmd::kRegionUs}) {
            delete commands_[id];
            commands_.erase(id);
        }
        auto* actions = findChild<QMenu*>(QStringLiteral("menuActions"));
        // Both entries are taken out of the Actions menu before they are deleted, and the pointers
        // are cleared so nothing later touches freed objects.
        actions->removeAction(regionalMenu_->menuAction());
        actions->removeAction(regionalSeparator_);
        delete regionalSeparator_;
        delete regionalMenu_;
        regionalSeparator_ = nullptr;
        regionalMenu_ = nullptr;
    } else {
        // When nonUs is 1 the US item is unchecked, otherwise the non-US item is.
        ui_.CheckCommand(app_.nonUs == 1 ? app::cmd::kRegionUs : app::cmd::kRegionNonUs, false);
    }
    if (app_.noPrinter)
        ui_.EnableCommand(app::cmd::kFactoryDefaults, false);

    // PlaceWindow sets the splitter sizes, so it must run after the splitter and both panes exist.
    PlaceWindow();
    tree_->setFocus();
}

CMainFrame::~CMainFrame() {
    // Detaching ensures ui_ keeps no pointer to a frame that is being destroyed.
    ui_.AttachFrame(nullptr);
}

// Each action is stored under its command id. A repeated id replaces the earlier map entry.
QAction* CMainFrame::AddCommand(QMenu* menu, const char* caption, int id, bool checkable) {
    QAction* action = menu->addAction(Text(caption));
    action->setObjectName(QStringLiteral("cmd%1").arg(id));
    action->setCheckable(checkable);
    commands_[id] = action;
    return action;
}

void CMainFrame::CreateMenus() {
    QMenu* file = menuBar()->addMenu(Text(model::msg::kMenuFile));
    file->setObjectName(QStringLiteral("menuFile"));
    // Exit posts a close request, so it takes the same road as the close box and Alt+F4.
    connect(AddCommand(file, model::msg::kMenuExit, cmd::kExit), &QAction::triggered, this,
            [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); });

    QMenu* actions = menuBar()->addMenu(Text(model::msg::kMenuActions));
    actions->setObjectName(QStringLiteral("menuActions"));
    connect(AddCommand(actions, model::msg::kMenuApply, app::cmd::kApply), &QAction::triggered,
            this, &CMainFrame::OnApply);
    connect(AddCommand(actions, model::msg::kMenuFactoryDefaults, app::cmd::kFactoryDefaults),
            &QAction::triggered, this, &CMainFrame::OnFactoryDefaults);
    actions->addSeparator();
    connect(AddCommand(actions, model::msg::kMenuSaveCommandFile, app::cmd::kSaveCommandFile),
            &QAction::triggered, this, &CMainFrame::OnSaveCommandFile);
    actions->addSeparator();
    connect(AddCommand(actions, model::msg::kMenuUndo, app::cmd::kUndo), &QAction::triggered, this,
            &CMainFrame::OnUndo);
    // The separator is kept so the constructor can remove it together with the regional submenu.
    regionalSeparator_ = actions->addSeparator();
    QMenu* regional = actions->addMenu(Text(model::msg::kMenuRegional));
    regionalMenu_ = regional;
    regional->setObjectName(QStringLiteral("menuRegional"));
    connect(AddCommand(regional, model::msg::kMenuRegionalUs, app::cmd::kRegionUs, true),
            &QAction::triggered, this, [this] { OnRegion(false); });
    connect(AddCommand(regional, model::msg::kMenuRegionalNonUs, app::cmd::kRegionNonUs, true),
            &QAction::triggered, this, [this] { OnRegion(true); });

    QMenu* help = menuBar()->addMenu(Text(model::msg::kMenuHelp));
    help->setObjectName(QStringLiteral("menuHelp"));
    connect(AddCommand(help, model::msg::kMenuActiveHelp, app::cmd::kActiveHelp, true),
            &QAction::triggered, this, &CMainFrame::OnActiveHelp);
    connect(AddCommand(help, model::msg::kMenuUtilityHelp, app::cmd::kUtilityHelp),
            &QAction::triggered, this, &CMainFrame::OnUtilityHelp);
    help->addSeparator();
    connect(AddCommand(help, model::msg::kMenuAbout, cmd::kAbout), &QAction::triggered, this,
            &CMainFrame::OnAbout);

    // The menu items' check marks are the document's to set: a click only runs the command.
    for (auto& [id, action] : commands_) {
        if (action->isCheckable()) {
            connect(action, &QAction::triggered, this, [this, id = id](bool) {
                if (QAction* a = Command(id))
                    a->setChecked(ui_.IsCommandChecked(id));
            });
        }
    }
}

void CMainFrame::PlaceWindow() {
    // Two thirds of the screen's free area in each direction, centred in it.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024x768 area at the origin is assumed.
    const QRect available =
        screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Division comes first, so the result is rounded down to a multiple of 10. An available height
    // of 1040 gives 69*10 = 690.
    const int height = (available.height() / 15) * 10;
    const int width = (available.width() / 15) * 10;
    // This recovers the rounded area and centres the window in it: (1035 - 690) / 2 = 172 from the
    // top. A width of 1920 gives 1280 and a left offset of 320.
    const int top = ((height * 15) / 10 - height) / 2;
    const int left = ((width * 15) / 10 - width) / 2;
    setFixedSize(width, height);
    move(available.left() + left, available.top() + top);
    splitter_->setSizes({kTreeWidth, std::max(0, width - kTreeWidth)});
}

// Returns null for ids never added or for the regional ids removed at startup.
QAction* CMainFrame::Command(int id) const {
    const auto it = commands_.find(id);
    return it != commands_.end() ? it->second : nullptr;
}

QString CMainFrame::StatusText() const {
    return statusPane_->text();
}

void CMainFrame::SetStatusText(const QString& text) {
    statusPane_->setText(text);
    // The accessible name follows the text so screen readers announce the current status.
    statusPane_->setAccessibleName(text);
}

bool CMainFrame::Busy() const {
    return busy_->Active();
}

bool CMainFrame::RunBusy(const std::function<void()>& job) {
    return busy_->Run(job);
}

void CMainFrame::FocusTree() {
    tree_->setFocus(Qt::OtherFocusReason);
}

// Every call builds a new view, even for the id already shown; takeWidget detaches the old one so
// setWidget does not delete it immediately.
void CMainFrame::ShowForm(int viewId, bool focusForm) {
    QWidget* next = nullptr;
    if (HasForm(viewId)) {
        next = CreateSettingsView(viewId, doc_, *this, nullptr);
    } else {
        next = new CHelpView(QString::fromStdString(platform::Current().helpDir), *this);
    }
    QWidget* old = pane_->takeWidget();
    pane_->setWidget(next);
    right_ = next;
    if (old != nullptr) {
        // The old view may be the one whose key brought us here: it goes once that has ended.
        old->hide();
        old->deleteLater();
    }
    if (focusForm) {
        // A settings form chooses its own first control; the help pane takes the focus itself.
        if (auto* form = qobject_cast<CSettingsView*>(next))
            form->FocusFirstControl();
        else
            next->setFocus(Qt::OtherFocusReason);
    } else {
        tree_->setFocus(Qt::OtherFocusReason);
    }
}

// Only the view in the right pane is refreshed; the tree is not touched here.
void CMainFrame::UpdateAllViews() {
    if (auto* form = qobject_cast<CSettingsView*>(right_))
        form->OnUpdate();
    else if (auto* help = qobject_cast<CHelpView*>(right_))
        help->OnUpdate();
}

// Input is ignored while busy. From the tree, F6 rebuilds the selected view and moves into it;
// from anywhere else it returns to the tree.
void CMainFrame::OnOtherPane() {
    if (busy_->Active())
        return;
    if (tree_->hasFocus()) {
        ShowForm(tree_->SelectedViewId(), true);
    } else {
        FocusTree();
    }
}

void CMainFrame::OnApply() {
    // The command object is built and run on the worker thread. RunBusy's false result, when a job
    // is already running, is ignored.
    RunBusy([this] { app::FrameCommands(doc_, ui_).Apply(); });
}

void CMainFrame::OnFactoryDefaults() {
    RunBusy([this] { app::FrameCommands(doc_, ui_).FactoryDefaults(); });
}

void CMainFrame::OnSaveCommandFile() {
    RunBusy([this] { app::FrameCommands(doc_, ui_).SaveAsCommandFile(); });
}

// Undo runs on the interface thread itself, without the busy state, and is skipped while another
// job runs.
void CMainFrame::OnUndo() {
    if (busy_->Active())
        return;
    app::FrameCommands(doc_, ui_).Undo();
}

void CMainFrame::OnRegion(bool nonUs) {
    RunBusy([this, nonUs] { app::FrameCommands(doc_, ui_).Region(nonUs); });
}

void CMainFrame::OnActiveHelp() {
    if (busy_->Active())
        return;
    // The new state is the opposite of ui_'s check, not of the QAction's own, which the generic
    // handler resets anyway.
    const bool on = !ui_.IsCommandChecked(app::cmd::kActiveHelp);
    ui_.CheckCommand(app::cmd::kActiveHelp, on);
    app::AppRegistry(app_.oemSuffix).WriteEnableActiveHelp(on ? kActiveHelpOn : 0);
    activeHelp_ = on;
}

void CMainFrame::OnUtilityHelp() {
    // The page opens in the user's browser; the program does not wait for it.
    platform::Shell* shell = platform::Current().shell;
    // Without a shell the command does nothing.
    if (shell != nullptr)
        shell->Open(model::msg::kUtilityHelpPage, platform::Current().helpDir);
}

void CMainFrame::OnAbout() {
    // The About box is modal and lives on the stack until exec returns.
    CAboutDialog(app_.oemSuffix, this).exec();
}

// The call is queued to the frame's thread, so this may be called from another thread.
// exchange::OnBidiAlert then runs on the interface thread.
void CMainFrame::PostBidiAlert(uint32_t param) {
    QMetaObject::invokeMethod(
        this, [param] { exchange::OnBidiAlert(param); }, Qt::QueuedConnection);
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        // Only after the first show does the splitter have its real width, so the sizes are set
        // again once, with the tree at 150 pixels.
        splitter_->setSizes({kTreeWidth, std::max(0, splitter_->width() - kTreeWidth)});
    }
}

// While busy every close is refused; a second close during session_.Close() ends up here.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (busy_->Active()) {
        event->ignore();
        return;
    }
    // Only the first close runs the session's close under the busy state. After that, closes are
    // accepted directly.
    if (!closed_) {
        // The close check may apply pending changes: it talks to the printer like Apply.
        closed_ = true;
        RunBusy([this] { session_.Close(); });
    }
    event->accept();
}

// Swallowing StatusTip keeps menu hints from replacing the status pane's text.
bool CMainFrame::event(QEvent* event) {
    // Menu hints would otherwise go to the status bar; its one pane keeps the settings status.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

}  // namespace nalo::ui
