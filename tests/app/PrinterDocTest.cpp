// The settings document and the frame's document commands end to end against virtual printers:
// what reaches the printer (its wire record, or the parallel port's delivery, or the command
// file) is the oracle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ScriptedUi.h"
#include "VirtualMachineFixture.h"
#include "app/FrameCommands.h"
#include "app/PrinterDoc.h"
#include "app/SettingsApp.h"
#include "exchange/Templates.h"
#include "model/Messages.h"
#include "model/StringTable.h"
#include "sim/ParallelInput.h"

namespace nalo::app::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// PAPER.SOURCE is setting 11 01 in the Corvane model; its value bytes: TRAY1 01, MANUALPAPER 02,
// MPFEEDER 05.
Bytes PaperSourceWrite(uint8_t value, uint8_t flags = 0x50) {
    // The length byte 0x0B counts the eleven bytes after the three-byte header: flags, E0, B2, 03,
    // 00, 01, 11, 01, 00, 01 and the value. Flags default to 0x50, as packets reach a USB printer;
    // the tests pass 0x40 for commands collected into a file or delivered on the parallel port,
    // where the response bit is cleared.
    return {0xA5,  0x00, 0x0B,  // start, length 11
            flags, 0xE0, 0xB2,  // flags, command, settings exchange
            0x03,  0x00, 0x01,  // write, one setting
            0x11,  0x01,        // identifier PAPER.SOURCE
            0x00,  0x01,        // value length 1
            value};
}

// Compares head with the packet from offset at, which defaults to 4, the command byte after start,
// two length bytes and flags. The size check comes first, so a packet too short to hold head is
// simply not a match: a 6-byte packet tested for three bytes at 4 needs 7 and gives false.
bool Has(const Bytes& p, std::initializer_list<uint8_t> head, size_t at = 4) {
    if (p.size() < at + head.size())
        return false;
    return std::equal(head.begin(), head.end(), p.begin() + static_cast<long>(at));
}
// Flags are not compared, so a write matches whether it carries 0x50 or 0x40.
bool IsWrite(const Bytes& p) {
    return Has(p, {0xE0, 0xB2, 0x03});
}
bool IsRead(const Bytes& p) {
    return Has(p, {0xE0, 0xB2, 0x01});
}
// Offline and online share E0 E7 0C and differ only in the byte at offset 7, 01 or 00.
bool IsOffline(const Bytes& p) {
    return Has(p, {0xE0, 0xE7, 0x0C, 0x01});
}
bool IsOnline(const Bytes& p) {
    return Has(p, {0xE0, 0xE7, 0x0C, 0x00});
}
// Unlike the other predicates this compares the whole packet, flags included.
bool IsRestore(const Bytes& p) {
    return p == Bytes{0xA5, 0x00, 0x05, 0x50, 0xE0, 0xE7, 0x08, 0x00};
}

// The packets of interest, in order, as letters: F offline, W write, N online, R read, D restore.
std::string Trace(const std::vector<Bytes>& packets) {
    // The predicates match disjoint head bytes, so their order does not matter; packets matching
    // none, such as the model query, add no letter. For example offline, model query, write,
    // online, read gives "FWNR".
    std::string out;
    for (const auto& p : packets) {
        if (IsOffline(p))
            out += 'F';
        else if (IsWrite(p))
            out += 'W';
        else if (IsOnline(p))
            out += 'N';
        else if (IsRead(p))
            out += 'R';
        else if (IsRestore(p))
            out += 'D';
    }
    return out;
}

// Keeps whole write packets in arrival order, so they can be compared byte for byte with
// PaperSourceWrite.
std::vector<Bytes> Writes(const std::vector<Bytes>& packets) {
    std::vector<Bytes> out;
    for (const auto& p : packets) {
        if (IsWrite(p))
            out.push_back(p);
    }
    return out;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each Start variant boots a machine with one Corvane printer and then runs the app; printer_ is
// set only on the USB paths, and parallel tests read the port's report from vm_ instead.
class DocTest : public VirtualMachineTest {
  protected:
    // Records are cleared after start-up, so ReceivedCommands in a test holds only what the test
    // itself caused, not the start-up probe and read.
    void StartUsb() {
        sim::VirtualMachineDescription machine;
        machine.usb.push_back(Usb(kCorvaneModel, "SN1"));
        Boot(machine);
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_EQ(doc_->connectionMode, 0);
        printer_ = vm_->Printer("USB001");
        printer_->ClearRecords();
    }
    // The notice answer is scripted before Start, since the app's start-up runs inside Start.
    void StartParallel() {
        sim::VirtualMachineDescription machine;
        machine.parallel.push_back(Lpt(kCorvaneModel));
        Boot(machine);
        ui_.noticeTicked = {false};
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_EQ(doc_->connectionMode, 1);
        ASSERT_FALSE(doc_->noPrinter);
    }
    // A model code of '?' keeps the printer from being taken as a known model; the scripted
    // noPrinter answer then leaves the document without a printer.
    void StartWithoutPrinter() {
        sim::VirtualMachineDescription machine;
        auto usb = Usb(kCorvaneModel, "SN1");
        usb.behaviour.modelCode = '?';
        machine.usb.push_back(usb);
        Boot(machine);
        ui_.noPrinter = {true};
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(doc_->noPrinter);
        printer_ = vm_->Printer("USB001");
        printer_->ClearRecords();
    }
    // After InitInstance the event log and status history are emptied and a known status is set,
    // so the tests' expectations start from an empty log and can check that commands restore this
    // status.
    void Start() {
        app_ = std::make_unique<CSettingsApp>(ui_);
        ASSERT_TRUE(app_->InitInstance());
        doc_ = app_->Document();
        ui_.events.clear();
        ui_.SetStatusText("設定狀態 - 已驗證");
        ui_.statusHistory.clear();
    }
    // add and remove are fault bit masks applied to USB001; a refused change fails the test with
    // the simulator's error text.
    void Fault(uint32_t add, uint32_t remove = 0) {
        sim::BehaviourChange change;
        change.addFaults = add;
        change.removeFaults = remove;
        std::string error;
        ASSERT_TRUE(vm_->SetBehaviour("USB001", change, &error)) << error;
    }
    // A fresh FrameCommands over the same document and UI on each call, so no command state
    // carries over between calls.
    FrameCommands Commands() { return FrameCommands(*doc_, ui_); }

    ScriptedUi ui_;
    std::unique_ptr<CSettingsApp> app_;
    // Not owned: it points into app_ and is valid only while app_ lives.
    CPrinterDoc* doc_ = nullptr;
    std::shared_ptr<sim::VirtualPrinter> printer_;
};

// Two edits of one list collapse into one pending change, so only the last value, 02 for
// MANUALPAPER, is written.
TEST_F(DocTest, EditingOneListTwiceSendsOneCommandWithTheLastValue) {
    ASSERT_NO_FATAL_FAILURE(StartUsb());
    ASSERT_EQ(doc_->currentValues.at("PAPER.SOURCE"), "TRAY1");
    doc_->Edit("PAPER.SOURCE", "MPFEEDER");
    doc_->Edit("PAPER.SOURCE", "MANUALPAPER");
    EXPECT_TRUE(doc_->IsModified());
    EXPECT_TRUE(ui_.IsCommandEnabled(cmd::kApply));
    EXPECT_TRUE(ui_.IsCommandEnabled(cmd::kUndo));

    EXPECT_EQ(Commands().Apply(), 0);
    const auto packets = printer_->ReceivedCommands();
    EXPECT_EQ(Trace(packets), "FWNR");
    EXPECT_EQ(Writes(packets), (std::vector<Bytes>{PaperSourceWrite(0x02)}));
    // Read again from the printer, which now holds the new value.
    EXPECT_EQ(doc_->currentValues.at("PAPER.SOURCE"), "MANUALPAPER");
    EXPECT_TRUE(doc_->pendingChanges.empty());
    EXPECT_FALSE(doc_->IsModified());
    EXPECT_FALSE(ui_.IsCommandEnabled(cmd::kApply));
    EXPECT_FALSE(ui_.IsCommandEnabled(cmd::kUndo));
    // The apply status is shown while working and the status from Start is put back afterwards.
    EXPECT_EQ(ui_.statusHistory,
              (std::vector<std::string>{model::LoadString(61304), "設定狀態 - 已驗證"}));
    EXPECT_TRUE(ui_.Messages().empty());
    EXPECT_EQ(ui_.waitDepth, 0);
}

// Even with nothing pending, USB apply takes the printer offline, brings it online and reads the
// values again.
TEST_F(DocTest, ApplyWithNothingPendingStillBracketsAndRereads) {
    ASSERT_NO_FATAL_FAILURE(StartUsb());
    EXPECT_EQ(Commands().Apply(), 0);
    EXPECT_EQ(Trace(printer_->ReceivedCommands()), "FNR");
    EXPECT_GE(ui_.updates, 1);
}

TEST_F(DocTest, FailedApplyKeepsTheChangePendingAndShowsThePrintersValues) {
    ASSERT_NO_FATAL_FAILURE(StartUsb());
    doc_->Edit("PAPER.SOURCE", "MPFEEDER");
    // With offline rejected, the apply stops before any write, yet the values are still read back
    // from the printer.
    Fault(sim::kFaultRejectOffline);
    const auto result = Commands().Apply();
    ASSERT_TRUE(result.has_value());
    EXPECT_NE(*result, 0);
    EXPECT_EQ(ui_.events,
              (std::vector<UiEvent>{{"message", model::msg::kApplyFailedText,
                                     model::msg::kApplyFailedCaption, MessageIcon::Error}}));
    EXPECT_TRUE(Writes(printer_->ReceivedCommands()).empty());
    EXPECT_EQ(doc_->currentValues.at("PAPER.SOURCE"), "TRAY1");  // what the printer reports
    EXPECT_EQ(doc_->pendingChanges.at("PAPER.SOURCE"), "MPFEEDER");
    EXPECT_TRUE(doc_->IsModified());
    EXPECT_TRUE(ui_.IsCommandEnabled(cmd::kApply));

    // Removing the fault and clearing the records shows that the kept change is sent on the next
    // apply, as 05 for MPFEEDER.
    Fault(0, sim::kFaultRejectOffline);
    printer_->ClearRecords();
    EXPECT_EQ(Commands().Apply(), 0);
    EXPECT_EQ(Writes(printer_->ReceivedCommands()), (std::vector<Bytes>{PaperSourceWrite(0x05)}));
    EXPECT_EQ(doc_->currentValues.at("PAPER.SOURCE"), "MPFEEDER");
}

TEST_F(DocTest, UndoShowsTheLastReadValuesAndLeavesNothingToSend) {
    ASSERT_NO_FATAL_FAILURE(StartUsb());
    const std::string size = doc_->currentValues.at("PAPER.SUBSTITUTESIZE");
    doc_->Edit("PAPER.SOURCE", "MPFEEDER");
    // Picks a value unlike the current one, so the edit is a real change whatever the printer
    // reported.
    doc_->Edit("PAPER.SUBSTITUTESIZE", size == "OFF" ? "LETTERA4" : "OFF");
    const int updatesBefore = ui_.updates;
    // Undo drops every pending change at once and puts back the values last read.
    Commands().Undo();
    EXPECT_EQ(doc_->currentValues.at("PAPER.SOURCE"), "TRAY1");
    EXPECT_EQ(doc_->currentValues.at("PAPER.SUBSTITUTESIZE"), size);
    EXPECT_TRUE(doc_->pendingChanges.empty());
    EXPECT_FALSE(doc_->IsModified());
    EXPECT_FALSE(ui_.IsCommandEnabled(cmd::kApply));
    EXPECT_FALSE(ui_.IsCommandEnabled(cmd::kUndo));
    EXPECT_GT(ui_.updates, updatesBefore);

    EXPECT_EQ(Commands().Apply(), 0);
    EXPECT_EQ(Trace(printer_->ReceivedCommands()), "FNR");
}

// The failure is forced before anything is sent, so no offline or online packet appears, only the
// read that follows any USB apply.
TEST_F(DocTest, CommandListFailureSendsNothingAndReportsMemory) {
    ASSERT_NO_FATAL_FAILURE(StartUsb());
    doc_->Edit("PAPER.SOURCE", "MPFEEDER");
    FailNextCommandListBuildForTests();
    EXPECT_EQ(Commands().Apply(), kCommandListFailed);
    EXPECT_EQ(ui_.events,
              (std::vector<UiEvent>{{"message", model::msg::kOutOfMemoryText,
                                     model::msg::kOutOfMemoryCaption, MessageIcon::Error}}));
    // Nothing written; the values are read again as after any apply in this mode.
    EXPECT_EQ(Trace(printer_->ReceivedCommands()), "R");
    EXPECT_EQ(doc_->pendingChanges.at("PAPER.SOURCE"), "MPFEEDER");
    EXPECT_TRUE(doc_->IsModified());
}

// Defaults bracket the restore with offline and online, read again, and discard the pending edit.
TEST_F(DocTest, FactoryDefaultsRestoreThenReadAgain) {
    ASSERT_NO_FATAL_FAILURE(StartUsb());
    doc_->Edit("PAPER.SOURCE", "MPFEEDER");
    ui_.confirmDefaults = {true};
    EXPECT_TRUE(Commands().FactoryDefaults());
    EXPECT_EQ(Trace(printer_->ReceivedCommands()), "FDNR");
    EXPECT_TRUE(doc_->pendingChanges.empty());
    EXPECT_FALSE(doc_->IsModified());
    EXPECT_FALSE(ui_.IsCommandEnabled(cmd::kUndo));
    EXPECT_EQ(ui_.statusHistory,
              (std::vector<std::string>{model::LoadString(61191), "設定狀態 - 已驗證"}));

    // When the confirmation is declined, no packet at all reaches the printer.
    ui_.confirmDefaults = {false};
    printer_->ClearRecords();
    EXPECT_FALSE(Commands().FactoryDefaults());
    EXPECT_TRUE(printer_->ReceivedCommands().empty());
}

// Answering Yes applies; the failed apply is reported, and SaveModified still returns true and
// leaves the document unmodified, so it closes.
TEST_F(DocTest, ClosingWithEditsAppliesOnYesAndReportsAFailureButStillCloses) {
    ASSERT_NO_FATAL_FAILURE(StartUsb());
    doc_->Edit("PAPER.SOURCE", "MPFEEDER");
    Fault(sim::kFaultRejectOffline);
    ui_.yesNo = {true};
    EXPECT_TRUE(doc_->SaveModified());
    EXPECT_EQ(ui_.events, (std::vector<UiEvent>{
                              {"question", model::msg::kApplyPendingQuestionText,
                               model::msg::kApplyPendingQuestionCaption, MessageIcon::Question},
                              {"message", model::msg::kApplyFailedText,
                               model::msg::kApplyFailedCaption, MessageIcon::Error}}));
    EXPECT_FALSE(doc_->IsModified());
}

TEST_F(DocTest, ClosingWithEditsAndNoSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(StartUsb());
    doc_->Edit("PAPER.SOURCE", "MPFEEDER");
    ui_.yesNo = {false};
    EXPECT_TRUE(doc_->SaveModified());
    EXPECT_EQ(ui_.Kinds(), (std::vector<std::string>{"question"}));
    EXPECT_TRUE(Writes(printer_->ReceivedCommands()).empty());
}

// Without a printer, Undo is enabled by an edit but Apply is not, and closing asks no question.
TEST_F(DocTest, WithoutPrinterEditsNeverEnableApplyAndClosingAsksNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWithoutPrinter());
    doc_->Edit("PAPER.SOURCE", "MPFEEDER");
    EXPECT_TRUE(ui_.IsCommandEnabled(cmd::kUndo));
    EXPECT_FALSE(ui_.IsCommandEnabled(cmd::kApply));
    EXPECT_TRUE(doc_->IsModified());
    EXPECT_TRUE(doc_->SaveModified());
    EXPECT_TRUE(ui_.events.empty());
    EXPECT_TRUE(printer_->ReceivedCommands().empty());
}

class CommandFileTest : public DocTest {
  protected:
    // The settings commands of a command file, and whether it has the shape of one: every packet
    // after a start packet, response bit cleared, the online packet last.
    std::vector<Bytes> FileWrites(const std::string& path) {
        // Every command in the file must carry flags 0x40 and the file must end with the online
        // packet.
        const sim::ParallelReport report = sim::ParallelInput::Parse(ReadFile(path));
        EXPECT_TRUE(report.errors.empty());
        EXPECT_TRUE(report.onlineLast);
        for (const auto& p : report.commands)
            EXPECT_EQ(p[3], 0x40);
        return Writes(report.commands);
    }
    std::string Folder() {
        const std::string folder = root_ + "/out";
        std::filesystem::create_directories(folder);
        return folder;
    }
};

TEST_F(CommandFileTest, ReadBackValuesAreAllWritten) {
    ASSERT_NO_FATAL_FAILURE(StartUsb());
    doc_->Edit("PAPER.SOURCE", "MPFEEDER");
    const std::string path = Folder() + "/settings.npa";
    EXPECT_EQ(doc_->SaveCommandFile(path), 0);

    // One command per current value that the model can write, buffers left out.
    std::vector<Bytes> expected;
    // Builds the expected file from the document: each value becomes "NAME:value" in capitals,
    // names containing USB.BUFFER or PARALLEL.BUFFER are skipped, and names that
    // ComposeWriteCommand cannot compose drop out.
    for (const auto& [name, value] : doc_->currentValues) {
        const std::string item = name + ":" + value;
        if (item.find("USB.BUFFER") != std::string::npos ||
            item.find("PARALLEL.BUFFER") != std::string::npos) {
            continue;
        }
        auto command = exchange::ComposeWriteCommand(exchange::UpperAscii(item));
        if (!command)
            continue;
        (*command)[3] = 0x40;
        expected.push_back(*command);
    }
    auto writes = FileWrites(path);
    // Both sides are sorted, since the file's order need not follow the map's order.
    std::sort(writes.begin(), writes.end());
    std::sort(expected.begin(), expected.end());
    // More than 50 writes shows the whole read-back set was saved, not only the one edit.
    EXPECT_GT(writes.size(), 50u);
    EXPECT_EQ(writes, expected);
    // The edited value is among them, as edited.
    EXPECT_NE(std::find(writes.begin(), writes.end(), PaperSourceWrite(0x05, 0x40)), writes.end());
    EXPECT_EQ(ReadFile(Folder() + "/offline.npa").size(), 28u);
    // Nothing changed in the document.
    EXPECT_TRUE(doc_->IsModified());
    EXPECT_EQ(doc_->pendingChanges.size(), 1u);
}

// Over the parallel port nothing is read back, so the file holds only pending changes.
TEST_F(CommandFileTest, WithoutReadBackOnlyTheChangesAreWritten) {
    ASSERT_NO_FATAL_FAILURE(StartParallel());
    const std::string path = Folder() + "/settings.npa";
    EXPECT_EQ(doc_->SaveCommandFile(path), 0);
    EXPECT_TRUE(FileWrites(path).empty());
    // With no changes, only the start packet and the online packet are written.
    EXPECT_EQ(ReadFile(path).size(), 28u);  // start packet and go online only

    std::filesystem::remove(path);
    doc_->Edit("PAPER.SOURCE", "MANUALPAPER");
    EXPECT_EQ(doc_->SaveCommandFile(path), 0);
    EXPECT_EQ(FileWrites(path), (std::vector<Bytes>{PaperSourceWrite(0x02, 0x40)}));
}

// An existing 500-byte file at the chosen path is replaced, and the dialog first offers
// settings.npa in the Documents folder.
TEST_F(CommandFileTest, SaveCommandRemembersTheFolderAndReplacesTheFile) {
    ASSERT_NO_FATAL_FAILURE(StartParallel());
    const std::string folder = Folder();
    const std::string path = folder + "/mine.npa";
    std::ofstream(path) << std::string(500, 'x');
    doc_->Edit("PAPER.SOURCE", "MANUALPAPER");
    ui_.commandFile = {path};

    std::string chosen;
    EXPECT_EQ(Commands().SaveAsCommandFile(&chosen), 0);
    EXPECT_EQ(chosen, path);
    ASSERT_EQ(ui_.events.size(), 1u);
    EXPECT_EQ(ui_.events[0].kind, "chooseFile");
    EXPECT_EQ(ui_.events[0].text, vm_->Context().system->DocumentsFolder() + "/settings.npa");
    // The folder of the chosen file is stored under CurrentSaveDir, which the next dialog offers.
    EXPECT_EQ(RegString("CurrentSaveDir"), folder);
    EXPECT_EQ(FileWrites(path), (std::vector<Bytes>{PaperSourceWrite(0x02, 0x40)}));
    EXPECT_EQ(ui_.statusHistory,
              (std::vector<std::string>{model::LoadString(61305), "設定狀態 - 已驗證"}));

    // The next save offers the folder used last.
    ui_.events.clear();
    // The dialog is cancelled here; only its offered path matters.
    ui_.commandFile = {std::nullopt};
    EXPECT_EQ(Commands().SaveAsCommandFile(), std::nullopt);
    EXPECT_EQ(ui_.events[0].text, folder + "/settings.npa");
}

// A cancelled dialog leaves the stored folder and the status unchanged.
TEST_F(CommandFileTest, CancelledSaveWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartParallel());
    const std::string before = RegString("CurrentSaveDir");
    ui_.commandFile = {std::nullopt};
    EXPECT_EQ(Commands().SaveAsCommandFile(), std::nullopt);
    EXPECT_EQ(RegString("CurrentSaveDir"), before);
    EXPECT_EQ(ui_.StatusText(), "設定狀態 - 已驗證");
}

TEST_F(CommandFileTest, UnreadableSaveFolderEndsTheCommandBeforeTheDialog) {
    ASSERT_NO_FATAL_FAILURE(StartParallel());
    // With CurrentSaveDir deleted, the command ends before any dialog is shown.
    ASSERT_EQ(Reg().DeleteValue(kAppKey, "CurrentSaveDir"), platform::RegStatus::Ok);
    EXPECT_EQ(Commands().SaveAsCommandFile(), std::nullopt);
    EXPECT_TRUE(ui_.events.empty());
    EXPECT_EQ(ui_.StatusText(), "設定狀態 - 已驗證");
}

TEST_F(CommandFileTest, UnwritableFileIsReportedWithItsPath) {
    ASSERT_NO_FATAL_FAILURE(StartParallel());
    // The missing folder is not created, so the write fails and the message names the full path.
    const std::string path = root_ + "/missing/settings.npa";
    ui_.commandFile = {path};
    const auto result = Commands().SaveAsCommandFile();
    ASSERT_TRUE(result.has_value());
    EXPECT_NE(*result, 0);
    const std::string expected = "無法將設定寫入指令檔 " + path + "。";
    EXPECT_EQ(ui_.Messages(),
              (std::vector<UiEvent>{{"message", expected, model::msg::kCommandFileFailedCaption,
                                     MessageIcon::Error}}));
}

// On the parallel port an apply with nothing pending returns no result and sends nothing, unlike
// the USB bracket.
TEST_F(DocTest, ParallelApplyReachesThePortOnlyWithChanges) {
    ASSERT_NO_FATAL_FAILURE(StartParallel());
    EXPECT_EQ(Commands().Apply(), std::nullopt);  // nothing pending: nothing sent, nothing shown
    EXPECT_TRUE(ui_.events.empty());
    EXPECT_TRUE(vm_->Parallel("LPT1")->Report().commands.empty());

    doc_->Edit("PAPER.SOURCE", "MANUALPAPER");
    EXPECT_EQ(Commands().Apply(), 0);
    const sim::ParallelReport report = vm_->Parallel("LPT1")->Report();
    EXPECT_TRUE(report.offlineFirst);
    EXPECT_TRUE(report.onlineLast);
    // Collected like a file, so without the response bit.
    EXPECT_EQ(Writes(report.commands), (std::vector<Bytes>{PaperSourceWrite(0x02, 0x40)}));
    EXPECT_TRUE(doc_->pendingChanges.empty());
    // Not read back: the document keeps showing the edit.
    EXPECT_EQ(doc_->currentValues.at("PAPER.SOURCE"), "MANUALPAPER");
}

// Switching region loads that region's defaults into the current values, while the pending edit
// stays pending and keeps the document modified.
TEST_F(DocTest, OtherRegionReplacesTheValuesButKeepsPendingChanges) {
    ASSERT_NO_FATAL_FAILURE(StartParallel());
    doc_->Edit("PAPER.TRAY1SIZE", "LEGAL");
    ASSERT_EQ(exchange::Templates().nonUsDefaults.at("PAPER.TRAY1SIZE"), "A4");
    Commands().Region(true);
    EXPECT_EQ(RegString("RegionalSettings"), "Non-US");
    EXPECT_TRUE(ui_.checked.at(cmd::kRegionNonUs));
    EXPECT_FALSE(ui_.checked.at(cmd::kRegionUs));
    for (const auto& [name, value] : exchange::Templates().nonUsDefaults) {
        // Defaults are keyed in capitals; ModelName maps each key to the model's spelling used in
        // currentValues.
        EXPECT_EQ(doc_->currentValues.at(doc_->ModelName(name)), value) << name;
    }
    EXPECT_EQ(doc_->pendingChanges.at("PAPER.TRAY1SIZE"), "LEGAL");
    EXPECT_TRUE(doc_->IsModified());

    Commands().Region(false);
    EXPECT_EQ(RegString("RegionalSettings"), "US");
    EXPECT_EQ(doc_->currentValues.at("PAPER.TRAY1SIZE"),
              exchange::Templates().usDefaults.at("PAPER.TRAY1SIZE"));
}

// An edit named in capitals is filed under the model's spelling, Finish.Duplex, and Undo restores
// it there too, never adding a capitalized key.
TEST_F(DocTest, ValuesAreFiledUnderTheModelsSpellingOfTheirNames) {
    // The exchange reports every name in capitals; the model spells a few in mixed case, and
    // the forms look values up by the model's spelling.
    ASSERT_NO_FATAL_FAILURE(StartParallel());
    ASSERT_EQ(doc_->definitions.NpaName("Duplex"), "Finish.Duplex");
    EXPECT_EQ(doc_->currentValues.at("Finish.Duplex"),
              exchange::Templates().usDefaults.at("FINISH.DUPLEX"));
    EXPECT_EQ(doc_->currentValues.count("FINISH.DUPLEX"), 0u);

    doc_->Edit("FINISH.DUPLEX", "ON");
    EXPECT_EQ(doc_->currentValues.at("Finish.Duplex"), "ON");
    EXPECT_EQ(doc_->pendingChanges.count("Finish.Duplex"), 1u);
    Commands().Undo();
    EXPECT_EQ(doc_->currentValues.at("Finish.Duplex"),
              exchange::Templates().usDefaults.at("FINISH.DUPLEX"));
    EXPECT_EQ(doc_->currentValues.count("FINISH.DUPLEX"), 0u);
}

// Values read from the printer are also filed under the model's spelling, so the supported list is
// found under Finish.DuplexBind.
TEST_F(DocTest, PrinterChoicesAreFiledUnderTheModelsSpellingToo) {
    ASSERT_NO_FATAL_FAILURE(StartUsb());
    ASSERT_EQ(doc_->supportedValues.count("Finish.DuplexBind"), 1u);
    EXPECT_NE(doc_->supportedValues.at("Finish.DuplexBind").find("LONGEDGE"), std::string::npos);
}

}  // namespace
}  // namespace nalo::app::testing
