// The desktop program's frame, tree, help pane and dialogs against virtual printers: the menu
// states after each kind of start-up, the commands end to end (the printer's wire record and the
// written files are the oracle), the keyboard paths, the busy states and the close question.
#include <QAccessible>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTreeWidget>
#include <future>

#include "FrameFixture.h"
#include "model/Messages.h"
#include "model/StringTable.h"
#include "sim/PrinterBehaviour.h"
#include "ui/AboutDialog.h"
#include "ui/FrameDialogs.h"
#include "ui/HelpView.h"
#include "ui/NaloProgram.h"
#include "ui/ProgressDialogs.h"
#include "ui/StartupDialogs.h"
#include "ui/UiFont.h"

// Registers Connection as a metatype so QTest::addColumn and QFETCH can carry it in the
// data-driven slots below.
Q_DECLARE_METATYPE(nalo::ui::testing::Connection)

namespace nalo::ui::testing {

namespace {

using Bytes = std::vector<uint8_t>;

// Loaded once, before any slot runs, from the program's own string table, so each status
// comparison uses the same text the frame shows.
const QString kVerified = QString::fromUtf8(model::LoadString(61439).c_str());
const QString kNotVerified = QString::fromUtf8(model::LoadString(61263).c_str());
// Tree captions that FindNode looks up with an exact, recursive match. A caption that differs in
// any character finds nothing.
const QString kPaperCaption = QString::fromUtf8(model::LoadString(61214).c_str());
const QString kParallelCaption = QString::fromUtf8(model::LoadString(61212).c_str());
const QString kUsbCaption = QString::fromUtf8(model::LoadString(61213).c_str());

// A write of PAPER.SOURCE (setting 11 01; value TRAY1 01, MPFEEDER 05) with the given flags.
Bytes PaperSourceWrite(uint8_t value, uint8_t flags = 0x50) {
    // Fourteen bytes in all: the start byte and two length bytes, then the 11 bytes the length
    // counts, from the flags through the single value byte.
    return {0xA5,  0x00, 0x0B,  // start, length 11
            flags, 0xE0, 0xB2,  // flags, command, settings exchange
            0x03,  0x00, 0x01,  // write, one setting
            0x11,  0x01,        // identifier PAPER.SOURCE
            0x00,  0x01,        // value length 1
            value};
}
// Skips the first four bytes (start, two length bytes, flags) and compares from offset 4, so flags
// never affect a match. The size check keeps std::equal inside short packets. Example:
// PaperSourceWrite(0x05) holds E0 B2 03 at offsets 4 to 6, so Has(p, {0xE0, 0xB2, 0x03}) is true.
bool Has(const Bytes& p, std::initializer_list<uint8_t> head) {
    return p.size() >= 4 + head.size() && std::equal(head.begin(), head.end(), p.begin() + 4);
}
// Keeps only settings-exchange writes, whatever their flags. Reads and other traffic drop out, so
// the checks compare just what was written.
std::vector<Bytes> Writes(const std::vector<Bytes>& packets) {
    std::vector<Bytes> out;
    for (const Bytes& p : packets) {
        if (Has(p, {0xE0, 0xB2, 0x03}))
            out.push_back(p);
    }
    return out;
}
// Looks for one exact packet, byte for byte and flags included. A packet that differs anywhere
// does not count.
bool HasRestore(const std::vector<Bytes>& packets) {
    const Bytes restore{0xA5, 0x00, 0x05, 0x50, 0xE0, 0xE7, 0x08, 0x00};
    return std::find(packets.begin(), packets.end(), restore) != packets.end();
}
// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector rather
// than an error.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// True when needle occurs as one unbroken run inside haystack.
bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// The start-up's dialogs: the busy dialogs close by themselves; the others get OK.
void AnswerStartup(DialogAnswers& answers) {
    // The two busy dialogs get an answer that does nothing, because they close when their work
    // ends. Registering them still keeps them out of Unanswered, which startupStates requires to
    // be empty.
    answers.On(QStringLiteral("CPrinterSearchDialog"), [](QDialog*) {});
    answers.On(QStringLiteral("CSettingsQueryDialog"), [](QDialog*) {});
    answers.On(QStringLiteral("CNoPrinterDialog"), [](QDialog* d) { Click(d, 1); });
    answers.On(QStringLiteral("CNonBidiNoticeDialog"), [](QDialog* d) { Click(d, 1); });
}

// Returns the first exact match anywhere in the tree, or nullptr when there is none.
QTreeWidgetItem* FindNode(QTreeWidget* tree, const QString& caption) {
    const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

}  // namespace

// Each slot builds its own FrameFixture, so every case gets a fresh virtual machine, a fresh
// temporary folder and reset program state.
class FrameTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs once before the first slot, so every window and dialog built afterwards uses the dialog
    // font.
    void initTestCase() { InstallDialogFont(); }

    // One row per connection mode, giving the expected status text, whether the region items
    // exist, whether factory defaults is enabled, and the Actions menu size. The two rows with
    // region items expect 8 entries against 6.
    void startupStates_data() {
        QTest::addColumn<Connection>("connection");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("regional");
        QTest::addColumn<bool>("factoryDefaults");
        QTest::addColumn<int>("actionsItems");
        QTest::newRow("read back") << Connection::ReadBack << kVerified << false << true << 6;
        QTest::newRow("not read back")
            << Connection::NotReadBack << kNotVerified << true << true << 8;
        QTest::newRow("no printer") << Connection::NoPrinter << kNotVerified << true << false << 8;
    }
    // Checks the frame right after start-up in each mode: title, fixed size, status, menu states,
    // menu captions, tree root and splitter.
    void startupStates() {
        QFETCH(Connection, connection);
        QFETCH(QString, status);
        QFETCH(bool, regional);
        QFETCH(bool, factoryDefaults);
        QFETCH(int, actionsItems);
        FrameFixture f;
        AnswerStartup(f.answers_);
        QVERIFY(f.Boot(connection));
        QVERIFY(f.Start());
        CMainFrame* frame = f.frame_.get();

        // The window cannot be maximised or resized, because its minimum and maximum sizes are
        // equal.
        QCOMPARE(frame->windowTitle(), QStringLiteral("Nalo"));
        QVERIFY(!(frame->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(frame->minimumSize(), frame->maximumSize());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The division comes before the multiplication, so the result is rounded down. Example: a
        // 1920-pixel-wide area gives 1920 / 15 = 128, then 128 * 10 = 1280.
        QCOMPARE(frame->width(), (screen.width() / 15) * 10);
        QCOMPARE(frame->height(), (screen.height() / 15) * 10);
        QCOMPARE(frame->StatusText(), status);

        // Nothing is pending right after start-up, so Apply and Undo must both be grayed.
        QVERIFY(!f.Action(app::cmd::kApply)->isEnabled());
        QVERIFY(!f.Action(app::cmd::kUndo)->isEnabled());
        QCOMPARE(f.Action(app::cmd::kFactoryDefaults)->isEnabled(), factoryDefaults);
        QVERIFY(f.Action(app::cmd::kSaveCommandFile)->isEnabled());
        QVERIFY(f.Action(app::cmd::kActiveHelp)->isChecked());
        // The menu is found by object name, not by its caption.
        auto* actions = frame->findChild<QMenu*>(QStringLiteral("menuActions"));
        QCOMPARE(actions->actions().size(), actionsItems);
        // Compares presence only: the region commands exist in exactly the modes the row marks as
        // regional. US is the item checked by default.
        QCOMPARE(f.Action(app::cmd::kRegionUs) != nullptr, regional);
        if (regional) {
            QVERIFY(f.Action(app::cmd::kRegionUs)->isChecked());
            QVERIFY(!f.Action(app::cmd::kRegionNonUs)->isChecked());
        }
        QStringList captions;
        for (QAction* menu : frame->menuBar()->actions())
            captions << menu->text();
        // Compares the captions exactly, including their & mnemonics. accessibleNamesAndKeyboard
        // relies on the Actions menu's &A.
        QCOMPARE(captions, (QStringList{"檔案(&F)", "動作(&A)", "說明(&H)"}));

        // Menu hints never replace the settings status.
        QStatusTipEvent tip(QStringLiteral("備妥"));
        // Sends the event a menu sends on hover. The frame's own status must stay unchanged, and
        // no temporary status-bar message may appear.
        QApplication::sendEvent(frame, &tip);
        QCOMPARE(frame->StatusText(), status);
        QCOMPARE(frame->statusBar()->currentMessage(), QString());

        // The tree's root carries the key of the printer chosen at start-up.
        QCOMPARE(frame->Tree()->topLevelItem(0)->text(0),
                 QString::fromStdString(f.App().selectedPrinter));
        // The tree pane starts 150 pixels wide. treeShowsLongCaptionsWhole depends on this width.
        QCOMPARE(frame->findChild<QSplitter*>(QStringLiteral("splitter"))->sizes().front(), 150);
        // Every dialog that appeared during start-up had an answer registered.
        QVERIFY(f.answers_.Unanswered().empty());
        // Indexed by the enum's value (ReadBack 0, NotReadBack 1, NoPrinter 2), so this order must
        // follow the enum declaration.
        const char* names[] = {"readback", "notreadback", "noprinter"};
        const QLatin1String name(names[static_cast<int>(connection)]);
        Screenshot(frame, QStringLiteral("CMainFrame-%1").arg(name));
        // Opens the Actions menu at the frame's corner to capture it, then hides it so it does not
        // stay open.
        actions->popup(frame->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(actions));
        Screenshot(actions, QStringLiteral("menuActions-%1").arg(name));
        actions->hide();
    }

    // For a read-back printer, the [USB001] Ports= entry in printer-settings.ini picks which port
    // category the tree shows. With no file, a not-read-back printer shows both.
    void treeCategories_data() {
        QTest::addColumn<Connection>("connection");
        QTest::addColumn<QString>("printerSettings");
        QTest::addColumn<bool>("parallel");
        QTest::addColumn<bool>("usb");
        QTest::newRow("read back, USB only")
            << Connection::ReadBack << QStringLiteral("[USB001]\nPorts=usb\n") << false << true;
        QTest::newRow("read back, parallel only")
            << Connection::ReadBack << QStringLiteral("[USB001]\nPorts=parallel\n") << true
            << false;
        QTest::newRow("not read back") << Connection::NotReadBack << QString() << true << true;
    }
    // Checks which port categories appear, and that only the root and Paper open expanded.
    void treeCategories() {
        QFETCH(Connection, connection);
        QFETCH(QString, printerSettings);
        QFETCH(bool, parallel);
        QFETCH(bool, usb);
        FrameFixture f;
        AnswerStartup(f.answers_);
        QVERIFY(f.Boot(connection, "", printerSettings.toStdString()));
        QVERIFY(f.Start());
        QTreeWidget* tree = f.frame_->Tree();
        QCOMPARE(FindNode(tree, kParallelCaption) != nullptr, parallel);
        QCOMPARE(FindNode(tree, kUsbCaption) != nullptr, usb);
        // The root opens expanded, so its categories are visible at once.
        QVERIFY(tree->topLevelItem(0)->isExpanded());
        QTreeWidgetItem* paper = FindNode(tree, kPaperCaption);
        QVERIFY(paper != nullptr);
        QVERIFY(paper->isExpanded());
        QVERIFY(paper->childCount() > 0);
        // Another section that has children (held in pcl) stays collapsed, unlike Paper.
        QTreeWidgetItem* pcl = FindNode(tree, QString::fromUtf8(model::LoadString(61221).c_str()));
        QVERIFY(pcl != nullptr && pcl->childCount() > 0 && !pcl->isExpanded());
    }

    // The printer key at the root is wider than the 150-pixel tree: it is shown whole, and the
    // tree scrolls sideways to it.
    void treeShowsLongCaptionsWhole() {
        // The root caption must not be clipped by the narrow tree pane.
        FrameFixture f;
        AnswerStartup(f.answers_);
        QVERIFY(f.Boot(Connection::ReadBack));
        QVERIFY(f.Start());
        f.frame_->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.frame_.get()));
        QTreeWidget* tree = f.frame_->Tree();
        QTreeWidgetItem* root = tree->topLevelItem(0);
        const int needed = tree->fontMetrics().horizontalAdvance(root->text(0));
        // This is a precondition: if the caption fitted the viewport, the checks below would prove
        // nothing.
        QVERIFY(needed + tree->indentation() > tree->viewport()->width());
        // The item's rectangle starts after the expand button; its text needs all of it.
        QVERIFY2(tree->visualItemRect(root).width() >= needed,
                 qPrintable(QString::number(tree->visualItemRect(root).width())));
        // A maximum above zero means the tree can scroll sideways.
        QVERIFY(tree->horizontalScrollBar()->maximum() > 0);
    }

    // Only the section named exactly "Paper" opens expanded.
    void treeExpandsOnlyPaperInThatSpelling() {
        // Builds an edited copy of the shipped model in the temporary folder, with Paper written
        // as paper in both the Children list and the section header.
        FrameFixture f;
        AnswerStartup(f.answers_);
        const std::string cfg = f.root_ + "/cfg";
        std::filesystem::create_directories(cfg);
        std::ifstream in(SourcePath("cfg/corvane_q380.ini"));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Replaces the first occurrence of each anchor. If the model file lacks an anchor, find
        // returns npos and replace throws std::out_of_range.
        for (const std::string from : {"Children=Paper,", "[Paper]"}) {
            std::string to = from;
            to.replace(to.find("Paper"), 5, "paper");
            text.replace(text.find(from), from.size(), to);
        }
        std::ofstream(cfg + "/corvane_q380.ini") << text;
        // Set before Boot, because Boot copies modelDir_ into the platform context the program
        // reads models from.
        f.modelDir_ = cfg;
        QVERIFY(f.Boot(Connection::ReadBack, cfg + "/corvane_q380.ini"));
        QVERIFY(f.Start());
        QTreeWidgetItem* paper = FindNode(f.frame_->Tree(), kPaperCaption);
        QVERIFY(paper != nullptr);
        QVERIFY(paper->childCount() > 0);
        // The node is still found and still has children, but the other spelling keeps it
        // collapsed.
        QVERIFY(!paper->isExpanded());
    }

    // Walks the tree with mouse selection, arrow keys, F6 and Ctrl+Tab, and checks which widget
    // holds the focus after each step.
    void selectionAndPaneKeys() {
        FrameFixture f;
        AnswerStartup(f.answers_);
        QVERIFY(f.Boot(Connection::ReadBack));
        QVERIFY(f.Start());
        CMainFrame* frame = f.frame_.get();
        // Key events and focus checks only work once the window is active.
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        CPrinterMopView* tree = frame->Tree();
        tree->setFocus();

        // Selecting a category replaces the right pane; the focus stays in the tree.
        QWidget* before = frame->RightPane();
        tree->setCurrentItem(FindNode(tree, kPaperCaption));
        // Each selection builds a new right pane, so a changed pointer shows the pane was
        // replaced.
        QVERIFY(frame->RightPane() != before);
        QVERIFY(qobject_cast<CSettingsView*>(frame->RightPane()) != nullptr);
        QVERIFY(tree->hasFocus());
        Screenshot(frame, QStringLiteral("CMainFrame-paper"));
        // The arrow keys move through the categories with the focus in the tree.
        before = frame->RightPane();
        // The Down arrow moves to the next item, which replaces the pane just as a mouse selection
        // does.
        QTest::keyClick(tree, Qt::Key_Down);
        QVERIFY(frame->RightPane() != before);
        QVERIFY(tree->hasFocus());

        // The root shows the help page.
        tree->setCurrentItem(tree->topLevelItem(0));
        // The root shows a help view of index.html from the help folder that Boot set in the
        // context.
        auto* help = qobject_cast<CHelpView*>(frame->RightPane());
        QVERIFY(help != nullptr);
        QVERIFY(help->source().toLocalFile().endsWith(QStringLiteral("help/index.html")));
        QVERIFY(!help->toPlainText().isEmpty());
        Screenshot(frame, QStringLiteral("CMainFrame-help"));

        // F6 in the tree: a new view of the same node, with the focus in it.
        QTest::keyClick(tree, Qt::Key_F6);
        // F6 builds a new view of the same node, not merely a focus move, so the pointer changes.
        QWidget* fresh = frame->RightPane();
        QVERIFY(fresh != help);
        QVERIFY(qobject_cast<CHelpView*>(fresh) != nullptr);
        QVERIFY(fresh->hasFocus());
        // Ctrl+Tab in the help pane goes back to the tree.
        QTest::keyClick(fresh, Qt::Key_Tab, Qt::ControlModifier);
        // Ctrl+Tab from the help pane only moves the focus back; the pane stays the same.
        QVERIFY(tree->hasFocus());
        // Ctrl+Tab in the tree: again a new view, focused.
        QTest::keyClick(tree, Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(frame->RightPane() != fresh);
        QVERIFY(frame->RightPane()->hasFocus());
        // F6 outside the tree goes to the tree.
        QTest::keyClick(frame->RightPane(), Qt::Key_F6);
        // F6 outside the tree only returns the focus to it.
        QVERIFY(tree->hasFocus());
    }

    // Edits one value, applies it and checks the exact bytes sent, then checks that Undo drops a
    // later edit without sending anything.
    void applyAndUndoEndToEnd() {
        FrameFixture f;
        AnswerStartup(f.answers_);
        QVERIFY(f.Boot(Connection::ReadBack));
        QVERIFY(f.Start());
        // Clears the records left by start-up, so only the apply's commands are compared.
        auto printer = f.vm_->Printer("USB001");
        printer->ClearRecords();
        QCOMPARE(f.Doc().currentValues.at("PAPER.SOURCE"), std::string("TRAY1"));

        // What a form does when the user picks a value.
        f.Doc().Edit("PAPER.SOURCE", "MPFEEDER");
        QVERIFY(f.Action(app::cmd::kApply)->isEnabled());
        QVERIFY(f.Action(app::cmd::kUndo)->isEnabled());
        QVERIFY(f.Trigger(app::cmd::kApply));
        // Exactly one write, carrying the MPFEEDER value and the default 0x50 flags.
        QCOMPARE(Writes(printer->ReceivedCommands()), std::vector<Bytes>{PaperSourceWrite(0x05)});
        QVERIFY(!f.Action(app::cmd::kApply)->isEnabled());
        QVERIFY(!f.Action(app::cmd::kUndo)->isEnabled());
        QCOMPARE(f.frame_->StatusText(), kVerified);
        // A successful apply shows no message box and leaves no busy cursor behind.
        QVERIFY(MessageBoxes::TakeShown().empty());
        QVERIFY(QApplication::overrideCursor() == nullptr);

        // Undo drops an unapplied change without a word to the printer.
        printer->ClearRecords();
        // Edits back to TRAY1 without applying. Undo must keep the applied MPFEEDER value and send
        // the printer nothing.
        f.Doc().Edit("PAPER.SOURCE", "TRAY1");
        QVERIFY(f.Trigger(app::cmd::kUndo));
        QVERIFY(f.Doc().pendingChanges.empty());
        QCOMPARE(f.Doc().currentValues.at("PAPER.SOURCE"), std::string("MPFEEDER"));
        QVERIFY(!f.Doc().IsModified());
        QVERIFY(!f.Action(app::cmd::kUndo)->isEnabled());
        QVERIFY(printer->ReceivedCommands().empty());
    }

    // Row yes clicks button c6 and row no clicks c7; only yes may send the restore packet.
    void factoryDefaults_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("restored");
        QTest::newRow("yes") << 6 << true;
        QTest::newRow("no") << 7 << false;
    }
    void factoryDefaults() {
        QFETCH(int, button);
        QFETCH(bool, restored);
        FrameFixture f;
        AnswerStartup(f.answers_);
        QVERIFY(f.Boot(Connection::ReadBack));
        QVERIFY(f.Start());
        auto printer = f.vm_->Printer("USB001");
        printer->ClearRecords();
        // Registered after start-up, so it answers only the dialog that the command opens.
        f.answers_.On(QStringLiteral("CFactoryDefaultsDialog"),
                      [button](QDialog* d) { Click(d, button); });
        QVERIFY(f.Trigger(app::cmd::kFactoryDefaults));
        // The answer ran, which proves the question appeared; back() is the last dialog answered.
        QCOMPARE(f.answers_.Seen().back(), QStringLiteral("CFactoryDefaultsDialog"));
        QCOMPARE(HasRestore(printer->ReceivedCommands()), restored);
        QCOMPARE(f.frame_->StatusText(), kVerified);
    }

    // First cancels a save, then saves over an older file, then checks that the next save starts
    // in the folder just used.
    void saveCommandFile() {
        FrameFixture f;
        AnswerStartup(f.answers_);
        QVERIFY(f.Boot(Connection::ReadBack));
        QVERIFY(f.Start());
        const std::string folder = f.root_ + "/out";
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/mine.npa";
        // An older file at the target path, used to prove that a real save replaces it.
        std::ofstream(path) << "an older file that must not survive";
        const std::string savedDirBefore = f.RegString("CurrentSaveDir");

        // Cancelled: nothing is written, the status comes back.
        MessageBoxes::SetNextFileName(std::nullopt);
        QVERIFY(f.Trigger(app::cmd::kSaveCommandFile));
        QCOMPARE(f.RegString("CurrentSaveDir"), savedDirBefore);
        // The save dialog proposes settings.npa in the stored save folder.
        QCOMPARE(MessageBoxes::LastSaveDefaultPath(),
                 QString::fromStdString(savedDirBefore + "/settings.npa"));
        QCOMPARE(MessageBoxes::CommandFileFilters(),
                 QStringLiteral("Printer Setup Command Files (*.npa);;All Files (*.*)"));
        QVERIFY(!std::filesystem::exists(folder + "/offline.npa"));
        // Same size as before, so the cancelled save left the older file untouched.
        QCOMPARE(ReadFile(path).size(), std::string("an older file that must not survive").size());
        QCOMPARE(f.frame_->StatusText(), kVerified);

        MessageBoxes::SetNextFileName(QString::fromStdString(path));
        QVERIFY(f.Trigger(app::cmd::kSaveCommandFile));
        const Bytes saved = ReadFile(path);
        // Every value as read, written without asking for replies.
        QVERIFY(Contains(saved, PaperSourceWrite(0x01, 0x40)));
        // The first bytes of the old text are gone, so the file was replaced rather than appended
        // to.
        QVERIFY(!Contains(saved, Bytes{'a', 'n', ' ', 'o', 'l', 'd'}));
        QVERIFY(std::filesystem::exists(folder + "/offline.npa"));
        // The stored save folder moves to the folder of the file just saved.
        QCOMPARE(f.RegString("CurrentSaveDir"), folder);
        QCOMPARE(f.frame_->StatusText(), kVerified);
        QVERIFY(MessageBoxes::TakeShown().empty());
        // The next save starts in the folder of this one.
        MessageBoxes::SetNextFileName(std::nullopt);
        QVERIFY(f.Trigger(app::cmd::kSaveCommandFile));
        QCOMPARE(MessageBoxes::LastSaveDefaultPath(),
                 QString::fromStdString(folder + "/settings.npa"));
    }

    // Uses not-read-back mode, the mode that has region commands. Switching region rereads the
    // values, and switching back restores the first set exactly.
    void regionSwitchRereads() {
        FrameFixture f;
        AnswerStartup(f.answers_);
        QVERIFY(f.Boot(Connection::NotReadBack));
        QVERIFY(f.Start());
        const auto usValues = f.Doc().currentValues;
        QVERIFY(f.Trigger(app::cmd::kRegionNonUs));
        QVERIFY(f.Action(app::cmd::kRegionNonUs)->isChecked());
        QVERIFY(!f.Action(app::cmd::kRegionUs)->isChecked());
        QCOMPARE(f.RegString("RegionalSettings"), std::string("Non-US"));
        QVERIFY(f.Doc().currentValues != usValues);
        QVERIFY(f.Trigger(app::cmd::kRegionUs));
        QVERIFY(f.Action(app::cmd::kRegionUs)->isChecked());
        QVERIFY(!f.Action(app::cmd::kRegionNonUs)->isChecked());
        QCOMPARE(f.RegString("RegionalSettings"), std::string("US"));
        QVERIFY(f.Doc().currentValues == usValues);
    }

    // The region stored by an earlier run is the one checked.
    void storedRegionIsChecked() {
        // Written after Boot, once the registry exists, but before Start, so start-up reads it.
        FrameFixture f;
        AnswerStartup(f.answers_);
        QVERIFY(f.Boot(Connection::NotReadBack));
        auto& registry = f.vm_->MachineRegistry();
        registry.CreateKey(app::kAppKey);
        QVERIFY(registry.WriteString(app::kAppKey, "RegionalSettings", "Non-US") ==
                platform::RegStatus::Ok);
        QVERIFY(f.Start());
        QCOMPARE(f.App().nonUs, 1);
        QVERIFY(f.Action(app::cmd::kRegionNonUs)->isChecked());
        QVERIFY(!f.Action(app::cmd::kRegionUs)->isChecked());
    }

    // Turns active help off, checks the stored value, then opens a new frame and turns it on
    // again.
    void activeHelpPersists() {
        FrameFixture f;
        AnswerStartup(f.answers_);
        QVERIFY(f.Boot(Connection::ReadBack));
        QVERIFY(f.Start());
        QVERIFY(f.frame_->ActiveHelpOn());
        QVERIFY(f.Trigger(app::cmd::kActiveHelp));
        QVERIFY(!f.Action(app::cmd::kActiveHelp)->isChecked());
        QVERIFY(!f.frame_->ActiveHelpOn());
        // Preset to 1 because ReadDword's status goes unchecked: a read that leaves the value
        // untouched fails the compare instead of passing.
        uint32_t stored = 1;
        f.vm_->MachineRegistry().ReadDword(app::kAppKey, "EnableActiveHelp", stored);
        QCOMPARE(stored, 0u);

        // The next window (the next run) starts with it off.
        f.frame_.reset();
        // Forces the check mark on before the new frame opens; the new frame must still start from
        // the stored off value.
        f.ui_->CheckCommand(app::cmd::kActiveHelp, true);
        QVERIFY(f.OpenFrame());
        QVERIFY(!f.Action(app::cmd::kActiveHelp)->isChecked());
        QVERIFY(!f.frame_->ActiveHelpOn());
        QVERIFY(f.Trigger(app::cmd::kActiveHelp));
        f.vm_->MachineRegistry().ReadDword(app::kAppKey, "EnableActiveHelp", stored);
        // Turning active help back on stores 0xFFFF, not 1.
        QCOMPARE(stored, 0xFFFFu);
    }

    // Utility help and the notice's Help button open the shipped pages through the desktop.
    void helpPagesOpenThroughTheShell() {
        // This answer replaces the one AnswerStartup set for the notice: it clicks c9, then c1.
        FrameFixture f;
        AnswerStartup(f.answers_);
        f.answers_.On(QStringLiteral("CNonBidiNoticeDialog"), [](QDialog* d) {
            Click(d, 9);
            QVERIFY(d->isVisible());  // Help leaves the notice open
            Click(d, 1);
        });
        QVERIFY(f.Boot(Connection::NotReadBack));
        QVERIFY(f.Start());
        QVERIFY(f.Trigger(app::cmd::kUtilityHelp));
        // The order follows the events: the notice's Help during start-up opens its page first,
        // and utility help opens index.html afterwards.
        QCOMPARE(f.vm_->Shell().opened, (std::vector<std::string>{SourcePath("help/trbls.html"),
                                                                  SourcePath("help/index.html")}));
    }

    // Builds a machine with two USB printers itself instead of calling Boot, then repeats Boot's
    // context steps.
    void chooserListsTheAnsweringPrinters() {
        FrameFixture f;
        AnswerStartup(f.answers_);
        sim::VirtualMachineDescription machine;
        for (const char* serial : {"SN1", "SN2"}) {
            sim::UsbPrinterDescription usb;
            usb.modelFile = SourcePath("cfg/corvane_q380.ini");
            usb.serial = serial;
            machine.usb.push_back(usb);
        }
        std::string error;
        QVERIFY(sim::CreateVirtualMachine(f.dir_, machine, &error));
        f.vm_ = sim::VirtualMachine::Open(f.dir_, &f.clock_, &error);
        QVERIFY(f.vm_ != nullptr);
        platform::Platform context = f.vm_->Context();
        context.modelDir = SourcePath("cfg");
        context.helpDir = SourcePath("help");
        f.scope_ = std::make_unique<platform::PlatformScope>(context);
        QStringList listed;
        // Captures listed by reference, so the rows the dialog shows are still there after Start
        // returns.
        f.answers_.On(QStringLiteral("CSelectPrinterDialog"), [&](QDialog* d) {
            auto* list = d->findChild<QListWidget*>(QStringLiteral("c1009"));
            for (int i = 0; i < list->count(); ++i)
                listed << list->item(i)->text();
            // The first row is selected on opening; the answer picks the second before OK.
            QCOMPARE(list->currentRow(), 0);
            list->setCurrentRow(1);
            Click(d, 1);
        });
        QVERIFY(f.Start());
        QCOMPARE(listed.size(), 2);
        // The list is sorted ascending, and the printer chosen in the list becomes the selected
        // printer.
        QVERIFY(listed[0] < listed[1]);
        QCOMPARE(QString::fromStdString(f.App().selectedPrinter), listed[1]);
    }

    // Covers closing by the close box (yes and no) and by Exit (yes).
    void closeQuestion_data() {
        QTest::addColumn<bool>("apply");
        QTest::addColumn<bool>("viaExit");
        QTest::newRow("close box, yes") << true << false;
        QTest::newRow("close box, no") << false << false;
        QTest::newRow("Exit, yes") << true << true;
    }
    void closeQuestion() {
        QFETCH(bool, apply);
        QFETCH(bool, viaExit);
        FrameFixture f;
        AnswerStartup(f.answers_);
        QVERIFY(f.Boot(Connection::ReadBack));
        QVERIFY(f.Start());
        auto printer = f.vm_->Printer("USB001");
        printer->ClearRecords();
        f.Doc().Edit("PAPER.SOURCE", "MPFEEDER");
        // Answers the apply question in advance, as it appears while the window closes.
        MessageBoxes::SetNextAnswer(apply);
        if (viaExit) {
            QVERIFY(f.Trigger(cmd::kExit));
            // Polled, because closing through Exit may finish only after later events.
            QTRY_VERIFY(!f.frame_->isVisible());
        } else {
            QVERIFY(f.frame_->close());
        }
        const auto shown = MessageBoxes::TakeShown();
        // Exactly one message box: the apply question, identified by its text and caption.
        QCOMPARE(shown.size(), size_t{1});
        QCOMPARE(shown[0].text, QString::fromUtf8(model::msg::kApplyPendingQuestionText));
        QCOMPARE(shown[0].caption, QString::fromUtf8(model::msg::kApplyPendingQuestionCaption));
        // Yes applies the pending change with one write; no sends none.
        QCOMPARE(Writes(printer->ReceivedCommands()).size(), apply ? size_t{1} : size_t{0});
    }

    // A printer that stops answering: the window keeps running its event loop (timers fire,
    // it paints) while the apply waits, refuses a second command and closing, and ends with the
    // failure message.
    void silentPrinterDuringApply() {
        // Makes the printer stop answering during an apply, then checks from a timer that the
        // window stays responsive and busy.
        FrameFixture f;
        AnswerStartup(f.answers_);
        QVERIFY(f.Boot(Connection::ReadBack));
        QVERIFY(f.Start());
        f.Doc().Edit("PAPER.SOURCE", "MPFEEDER");
        sim::BehaviourChange change;
        change.addFaults = sim::kFaultNoAnswer;
        std::string error;
        QVERIFY(f.vm_->SetBehaviour("USB001", change, &error));

        // With the clock held, the wait for a reply cannot time out before the probe has looked.
        // Release lets time pass, so the wait ends in the failure message.
        f.clock_.Hold();  // no time passes until the window has been seen running
        const QString applying = QString::fromUtf8(model::LoadString(61304).c_str());
        int ticks = 0;
        bool sawApplying = false;
        bool wasBusy = false;
        bool closeRefused = false;
        QTimer probe;
        probe.setInterval(5);
        // This only fires if the event loop keeps running while Trigger blocks inside the apply.
        // If it never fired, sawApplying would stay false.
        connect(&probe, &QTimer::timeout, [&] {
            ++ticks;
            // The worker shows the applying text, then waits for a reply that cannot come.
            if (f.frame_->StatusText() != applying && ticks < 2000)
                return;
            probe.stop();
            sawApplying = f.frame_->StatusText() == applying;
            wasBusy = f.frame_->Busy();
            MessageBoxes::SetNextFileName(QStringLiteral("/nonexistent/never.npa"));
            f.Action(app::cmd::kSaveCommandFile)->trigger();  // refused: its name stays unused
            f.frame_->close();
            closeRefused = f.frame_->isVisible();
            f.clock_.Release();
        });
        probe.start();
        // Queued before Trigger, because Trigger returns only after the apply has ended, failure
        // message included.
        MessageBoxes::SetNextAnswer(true);  // OK on the failure message
        QVERIFY(f.Trigger(app::cmd::kApply));
        QVERIFY(sawApplying);
        QVERIFY(wasBusy);
        QVERIFY(closeRefused);
        // One queued answer remains unused, in line with the refused save's file name.
        QCOMPARE(MessageBoxes::PendingAnswers(), size_t{1});
        const auto shown = MessageBoxes::TakeShown();
        QCOMPARE(shown.size(), size_t{1});
        QCOMPARE(shown[0].text, QString::fromUtf8(model::msg::kApplyFailedText));
        QCOMPARE(shown[0].caption, QString::fromUtf8(model::msg::kApplyFailedCaption));
        QVERIFY(shown[0].icon == app::MessageIcon::Error);
        // Drops the leftover queued answer before the final checks.
        MessageBoxes::ClearSeams();
        // After the failure the frame is no longer busy, stays open and shows the verified status
        // again.
        QVERIFY(!f.frame_->Busy());
        QVERIFY(f.frame_->isVisible());
        QCOMPARE(f.frame_->StatusText(), kVerified);
    }

    // The promise holds the job until the timer has tried to close the dialog in four ways. The
    // job blocks while this thread handles the timer, so it runs elsewhere, which is why jobEnded
    // is atomic.
    void progressDialogEndsOnlyAfterItsWorker() {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> jobEnded{false};
        CPrinterSearchDialog dialog(QStringLiteral("Nalo"),
                                    QString::fromUtf8(model::msg::kSearchProgressText), [&] {
                                        released.wait();
                                        jobEnded = true;
                                    });
        bool stayedOpen = false;
        QTimer::singleShot(20, &dialog, [&] {
            Screenshot(&dialog, QStringLiteral("CPrinterSearchDialog"));
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QTest::keyClick(&dialog, Qt::Key_Return);
            dialog.close();
            dialog.reject();
            // Read before the release, while the job is still waiting, so the dialog must still be
            // open and not done.
            stayedOpen = dialog.isVisible() && !dialog.Done();
            release.set_value();
        });
        // Returns only after the job has finished and the dialog has closed.
        dialog.RunModal();
        QVERIFY(stayedOpen);
        QVERIFY(jobEnded);
        QVERIFY(dialog.Done());
        QVERIFY(!dialog.isVisible());
    }

    // Every control that takes the keyboard focus tells assistive tools what it is, and the
    // menus open from the keyboard.
    void accessibleNamesAndKeyboard() {
        // Checks that every focusable control in the frame and in five dialogs has an accessible
        // name, then opens the Actions menu with Alt+A.
        FrameFixture f;
        AnswerStartup(f.answers_);
        QVERIFY(f.Boot(Connection::ReadBack));
        QVERIFY(f.Start());
        // Selecting the root puts the help view in the right pane, so its controls are checked
        // too.
        f.frame_->Tree()->setCurrentItem(f.frame_->Tree()->topLevelItem(0));
        std::vector<std::unique_ptr<QDialog>> dialogs;
        dialogs.push_back(std::make_unique<CNoPrinterDialog>());
        dialogs.push_back(std::make_unique<CSelectPrinterDialog>(
            std::vector<std::string>{"LPT1: - B", "USB001 - A"}));
        dialogs.push_back(std::make_unique<CNonBidiNoticeDialog>());
        dialogs.push_back(std::make_unique<CFactoryDefaultsDialog>());
        dialogs.push_back(std::make_unique<CAboutDialog>(""));
        std::vector<QWidget*> windows{f.frame_.get()};
        for (auto& d : dialogs)
            windows.push_back(d.get());
        for (QWidget* window : windows) {
            QVERIFY(!window->accessibleName().isEmpty());
            for (QWidget* w : window->findChildren<QWidget*>()) {
                // Skips controls without tab focus, scroll areas and scroll bars. isVisibleTo
                // judges visibility inside each window, because the dialogs are never shown.
                if (!(w->focusPolicy() & Qt::TabFocus) || qobject_cast<QScrollArea*>(w) ||
                    qobject_cast<QScrollBar*>(w) || !w->isVisibleTo(window))
                    continue;
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
                // On failure, the message names the window, the control and its class.
                QVERIFY2(a != nullptr && !a->text(QAccessible::Name).isEmpty(),
                         qPrintable(window->objectName() + "/" + w->objectName() + " " +
                                    w->metaObject()->className()));
            }
        }

        f.frame_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.frame_.get()));
        // Alt+A reaches the menu through the &A mnemonic in its caption.
        QTest::keyClick(f.frame_.get(), Qt::Key_A, Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->objectName(), QStringLiteral("menuActions"));
        menu->close();
    }

    // Under a plain X server no window manager hands the keyboard back when a dialog closes: the
    // main window takes it back itself, or the program could no longer be used by keyboard.
    void keyboardComesBackAfterADialog() {
        // Opens and escapes the About dialog, then waits until the main window is active again.
        FrameFixture f;
        AnswerStartup(f.answers_);
        QVERIFY(f.Boot(Connection::ReadBack));
        QVERIFY(f.Start());
        CMainFrame* frame = f.frame_.get();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        f.answers_.On(QStringLiteral("CAboutDialog"),
                      [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        // The command picked by this id opens CAboutDialog, as the next check confirms.
        frame->Command(57664)->trigger();
        QCOMPARE(f.answers_.Seen().back(), QStringLiteral("CAboutDialog"));
        // Polled, because reactivation follows the dialog's close through later events.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(frame));
    }

    // A display name set on the application would be added to every window title on X11
    // ("警告 — Nalo"); the captions stand alone.
    void windowTitlesAreTheCaptionsAlone() {
        // When no display name is set, Qt's applicationDisplayName returns applicationName, so
        // equal names mean none was set.
        PrepareApplication();
        QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
        CFactoryDefaultsDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("警告"));
    }

    // Builds a help view over a folder that does not exist.
    void helpViewWithoutItsPage() {
        // A FrameLink with active help on and a focus call that does nothing, enough to build a
        // CHelpView without a frame.
        struct NoTree : FrameLink {
            bool ActiveHelpOn() const override { return true; }
            void FocusTree() override {}
        } link;
        CHelpView help(QStringLiteral("/nonexistent-help-folder"), link);
        // Without the page, the view shows the full path it looked for.
        QVERIFY(help.toPlainText().contains(QStringLiteral("/nonexistent-help-folder/index.html")));
        help.OnUpdate();  // a reload without a page does no harm
    }

    // An empty brand and a brand in other case both show the notice; only Arvo spelled exactly
    // hides it, so the match is case-sensitive.
    void aboutBox_data() {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<bool>("notice");
        QTest::newRow("maker") << QString() << true;
        QTest::newRow("Arvo") << QStringLiteral("Arvo") << false;
        QTest::newRow("arvo in other case") << QStringLiteral("arvo") << true;
    }
    void aboutBox() {
        QFETCH(QString, brand);
        QFETCH(bool, notice);
        CAboutDialog about(brand.toStdString());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.windowTitle(), QStringLiteral("關於Nalo"));
        // The label text includes the line break and the leading space before the version.
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("c1010"))->text(),
                 QStringLiteral("Nalo\n 10.3"));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("c1011"))->isVisible(), notice);
        QVERIFY(!about.findChild<QLabel*>(QStringLiteral("c128"))->pixmap().isNull());
        // An empty brand is saved under the name maker.
        Screenshot(&about,
                   QStringLiteral("CAboutDialog-%1").arg(brand.isEmpty() ? "maker" : brand));
    }
};

}  // namespace nalo::ui::testing

// Creates the application object and runs every private slot in order. The .moc include is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(nalo::ui::testing::FrameTest)
#include "FrameTest.moc"
