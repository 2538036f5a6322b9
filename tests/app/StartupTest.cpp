// The start-up as a decision table: machine set-up and answers -> what was shown and asked, the
// outcome and the printer chosen; plus the registry values the start-up reads and writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ScriptedUi.h"
#include "VirtualMachineFixture.h"
#include "app/HelpPages.h"
#include "app/PrinterDoc.h"
#include "app/SettingsApp.h"
#include "exchange/Templates.h"
#include "model/Messages.h"

namespace nalo::app::testing {
namespace {

// kSearch and kQuery are the two progress events of the start-up, and the rows expect them in this
// order. The fault hook in the table test acts only on the progress call with index 1, which is
// why a row's fault reaches USB001 after the search and before the read.
const UiEvent kSearch{"progress", model::msg::kSearchProgressText, "Nalo"};
const UiEvent kQuery{"progress", model::msg::kQueryProgressText, "Nalo"};
// These dialog events carry only their kind, with empty text and caption, so a row states that the
// dialog was shown and not what it said.
const UiEvent kNoPrinterDialog{"noPrinter", "", ""};
const UiEvent kChooser{"chooser", "", ""};
const UiEvent kNotice{"notice", "", ""};
// Builds the expected error box: text and caption come from model::msg and the icon is always
// MessageIcon::Error, so a message with another icon does not match.
UiEvent Error(const char* textValue, const char* caption) {
    return {"message", textValue, caption, MessageIcon::Error};
}

// The object's name is the part of the printer key after the port. For example, Object("Office",
// kDriver, "USB001") becomes the key "USB001 - Office" in the expected results.
sim::SpoolerObjectDescription Object(const std::string& name, const std::string& driver,
                                     const std::string& port) {
    sim::SpoolerObjectDescription o;
    o.name = name;
    o.driver = driver;
    o.port = port;
    return o;
}

// Rows() fills this aggregate by position, so the order of the fields here must match the order of
// the values in each row there.
struct StartupRow {
    const char* name;
    // Machine: USB printers (model code per printer; '?' is not recognised by the link), spooler
    // objects named by the row.
    std::vector<char> usbModelCodes;
    // Adds one parallel printer through Lpt, which defaults its port to LPT1; that is why the
    // parallel rows expect the key "LPT1: - Office".
    bool parallelPrinter = false;
    std::vector<sim::SpoolerObjectDescription> objects;
    // When set, the start-up runs from a scratch folder where the model files are not found
    // relative to the working directory. The row then expects the model-file error and no progress
    // at all.
    bool withoutModelFiles = false;
    // Script.
    std::deque<bool> noPrinterAnswers;
    std::deque<std::optional<std::string>> chooserAnswers;
    // Zero leaves the hook unset; the rows use sim::kFaultVanish and sim::kFaultNoAnswer.
    uint32_t faultBeforeRead = 0;  // switched on at USB001 between the probe and the read
    // Expected.
    std::vector<UiEvent> events;
    bool result = false;
    std::string printer;  // selectedPrinter afterwards
    // Empty means the chooser must not have been shown at all; otherwise it must have been shown
    // exactly once with this list.
    std::vector<std::string> chooserList;
    // Checked against both the app's and the document's flag. Only the rows that show the
    // no-printer dialog expect true.
    bool noPrinter = false;
};

// Lets gtest name a failing row by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const StartupRow& r) {
    return os << r.name;
}

// Spooler objects with this driver count as supported printers. NoSupportedPrinterObject uses
// another driver and so ends with the no-local-printer error right after the search.
const std::string kDriver = "Corvane Q380";

// Worked cases: in TwoAnswerChooserTakesSecond, Zeta on USB002 is listed before Alpha on USB001,
// yet the row expects the chooser list as Alpha then Zeta. In TwoOfWhichOneAnswers, the '?'
// printer on USB001 is not recognised, so only USB002 remains and no chooser appears. In
// ChosenPrinterHasNoPort, the answer "USB009 - Ghost" is stored as selectedPrinter even though its
// port is then reported missing.
std::vector<StartupRow> Rows() {
    // In the two read-failure rows, selectedPrinter already holds "USB001 - Office" because the
    // choice is made before the read fails. In ParallelAndSilentUsbNeedNoChooser, the silent USB
    // printer drops out, so only LPT1 remains.
    return {
        {"OneUsbPrinterAnswers",
         {'F'},
         false,
         {Object("Office", kDriver, "USB001")},
         false,
         {},
         {},
         0,
         {kSearch, kQuery},
         true,
         "USB001 - Office",
         {},
         false},
        {"ModelFilesMissing",
         {'F'},
         false,
         {Object("Office", kDriver, "USB001")},
         true,
         {},
         {},
         0,
         {Error(model::msg::kNoModelFileText, model::msg::kNoModelFileCaption)},
         false,
         "",
         {},
         false},
        {"NoSupportedPrinterObject",
         {'F'},
         false,
         {Object("Office", "Other Laser", "USB001")},
         false,
         {},
         {},
         0,
         {kSearch, Error(model::msg::kNoLocalPrinterText, model::msg::kNoLocalPrinterCaption)},
         false,
         "",
         {},
         false},
        {"SilentPrinterOk",
         {'?'},
         false,
         {Object("Office", kDriver, "USB001")},
         false,
         {true},
         {},
         0,
         {kSearch, kNoPrinterDialog, kQuery},
         true,
         "USB001 - Office",
         {},
         true},
        {"SilentPrinterCancel",
         {'?'},
         false,
         {Object("Office", kDriver, "USB001")},
         false,
         {false},
         {},
         0,
         {kSearch, kNoPrinterDialog},
         false,
         "",
         {},
         true},
        {"TwoAnswerChooserTakesSecond",
         {'F', 'F'},
         false,
         {Object("Zeta", kDriver, "USB002"), Object("Alpha", kDriver, "USB001")},
         false,
         {},
         {"USB002 - Zeta"},
         0,
         {kSearch, kChooser, kQuery},
         true,
         "USB002 - Zeta",
         {"USB001 - Alpha", "USB002 - Zeta"},
         false},
        {"TwoOfWhichOneAnswers",
         {'?', 'F'},
         false,
         {Object("Alpha", kDriver, "USB001"), Object("Zeta", kDriver, "USB002")},
         false,
         {},
         {},
         0,
         {kSearch, kQuery},
         true,
         "USB002 - Zeta",
         {},
         false},
        {"ChooserCancelled",
         {'F', 'F'},
         false,
         {Object("Alpha", kDriver, "USB001"), Object("Zeta", kDriver, "USB002")},
         false,
         {},
         {std::nullopt},
         0,
         {kSearch, kChooser},
         false,
         "",
         {"USB001 - Alpha", "USB002 - Zeta"},
         false},
        {"ChosenPrinterHasNoPort",
         {'F', 'F'},
         false,
         {Object("Alpha", kDriver, "USB001"), Object("Zeta", kDriver, "USB002")},
         false,
         {},
         {"USB009 - Ghost"},
         0,
         {kSearch, kChooser,
          Error(model::msg::kPortNotFoundText, model::msg::kPortNotFoundCaption)},
         false,
         "USB009 - Ghost",
         {"USB001 - Alpha", "USB002 - Zeta"},
         false},
        {"ReadCannotOpenPort",
         {'F'},
         false,
         {Object("Office", kDriver, "USB001")},
         false,
         {},
         {},
         sim::kFaultVanish,
         {kSearch, kQuery, Error(model::msg::kCommErrorText, model::msg::kCommErrorCaption)},
         false,
         "USB001 - Office",
         {},
         false},
        {"ReadGetsNoReply",
         {'F'},
         false,
         {Object("Office", kDriver, "USB001")},
         false,
         {},
         {},
         sim::kFaultNoAnswer,
         {kSearch, kQuery, Error(model::msg::kCommErrorText, model::msg::kCommErrorCaption)},
         false,
         "USB001 - Office",
         {},
         false},
        {"ParallelPrinterShowsNotice",
         {},
         true,
         {Object("Office", kDriver, "LPT1:")},
         false,
         {},
         {},
         0,
         {kSearch, kQuery, kNotice},
         true,
         "LPT1: - Office",
         {},
         false},
        {"ParallelAndSilentUsbNeedNoChooser",
         {'?'},
         true,
         {Object("Desk", kDriver, "USB001"), Object("Office", kDriver, "LPT1:")},
         false,
         {},
         {},
         0,
         {kSearch, kQuery, kNotice},
         true,
         "LPT1: - Office",
         {},
         false},
    };
}

// Runs the machine fixture once per row of Rows().
class StartupTable : public VirtualMachineTest, public ::testing::WithParamInterface<StartupRow> {};

TEST_P(StartupTable, ShowsAndAsksExactlyThis) {
    const StartupRow& row = GetParam();
    sim::VirtualMachineDescription machine;
    // With the default spooler objects switched off, the row's objects are the only ones, so the
    // printer keys and chooser lists are exactly those the row names.
    machine.defaultSpoolerObjects = false;
    int serial = 0;
    // Each code goes to one USB printer in order. The rows expect the first printer on USB001 and
    // the second on USB002, which is why serials SN1 and SN2 are given to tell identical models
    // apart.
    for (char code : row.usbModelCodes) {
        // Identical printers are told apart by their serial numbers.
        auto usb = Usb(kCorvaneModel, "SN" + std::to_string(++serial));
        usb.behaviour.modelCode = code;
        machine.usb.push_back(usb);
    }
    if (row.parallelPrinter)
        machine.parallel.push_back(Lpt(kCorvaneModel));
    machine.spoolerObjects = row.objects;
    Boot(machine);
    // Only the working directory changes; the machine stays under root_ at its absolute path, so
    // only the lookups made relative to the working directory fail.
    if (row.withoutModelFiles)
        EnterScratchFolder();

    ScriptedUi ui;
    ui.noPrinter = row.noPrinterAnswers;
    ui.chooser = row.chooserAnswers;
    // A single answer for the read-back notice, which the parallel rows show once. It stays
    // unticked.
    ui.noticeTicked = {false};
    // The lambda holds row by reference, which is valid because row outlives the start-up call
    // below. The fault is switched on at the second progress step, so the probe still succeeds and
    // the following read fails with the communication error.
    if (row.faultBeforeRead != 0) {
        ui.beforeProgress = [&](int index) {
            if (index != 1)
                return;
            sim::BehaviourChange change;
            change.addFaults = row.faultBeforeRead;
            std::string error;
            // An ASSERT failure inside the lambda only returns from the lambda. The failure is
            // still recorded and the start-up goes on.
            ASSERT_TRUE(vm_->SetBehaviour("USB001", change, &error)) << error;
        };
    }

    CSettingsApp settingsApp(ui);
    EXPECT_EQ(settingsApp.InitInstance(), row.result);
    EXPECT_EQ(ui.events, row.events);
    EXPECT_EQ(settingsApp.selectedPrinter, row.printer);
    EXPECT_EQ(settingsApp.noPrinter, row.noPrinter);
    if (row.chooserList.empty()) {
        EXPECT_TRUE(ui.chooserLists.empty());
    } else {
        ASSERT_EQ(ui.chooserLists.size(), 1u);
        EXPECT_EQ(ui.chooserLists[0], row.chooserList);
    }
    // A document must exist exactly when the start-up succeeded.
    EXPECT_EQ(settingsApp.Document() != nullptr, row.result);
    EXPECT_TRUE(ui.progressOnOtherThread);
    // After a success, the document is bound to the port that the spooler table maps the chosen
    // key to. The values have been read, nothing counts as modified, and Apply is therefore
    // disabled.
    if (row.result && settingsApp.Document() != nullptr) {
        const CPrinterDoc& doc = *settingsApp.Document();
        EXPECT_EQ(doc.portName, settingsApp.tables.printers.at(row.printer));
        EXPECT_EQ(doc.noPrinter, row.noPrinter);
        EXPECT_FALSE(ui.IsCommandEnabled(cmd::kApply));
        EXPECT_FALSE(doc.currentValues.empty());
        EXPECT_FALSE(doc.IsModified());
    }
    // Ends the instance. The single-instance test shows that only after this call can another
    // start succeed.
    settingsApp.ExitInstance();
}

// Each row shows up under its own name, for example
// Rows/StartupTable.ShowsAndAsksExactlyThis/ChooserCancelled.
INSTANTIATE_TEST_SUITE_P(Rows, StartupTable, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

class StartupTest : public VirtualMachineTest {
  protected:
    // osFamily defaults to 2. Family 1 is the one OldSystemsNeverGetTheSaveFolder uses to show
    // that no save folder is written.
    void BootOneUsb(int osFamily = 2) {
        sim::VirtualMachineDescription machine;
        machine.usb.push_back(Usb(kCorvaneModel));
        machine.osFamily = osFamily;
        Boot(machine);
    }
};

TEST_F(StartupTest, SecondInstanceIsRefusedWhileTheFirstRuns) {
    BootOneUsb();
    ScriptedUi firstUi;
    CSettingsApp first(firstUi);
    ASSERT_TRUE(first.InitInstance());

    // The second app runs while the first is still initialised and gets only the already-running
    // error, shown with the app title as caption.
    ScriptedUi secondUi;
    CSettingsApp second(secondUi);
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(
        secondUi.events,
        (std::vector<UiEvent>{Error(model::msg::kAlreadyRunningText, model::msg::kAppTitle)}));
    EXPECT_NE(first.Document(), nullptr);

    // Once the first has ended, a new start gets through.
    first.ExitInstance();
    // A new UI and app, so the check sees only this start's messages.
    ScriptedUi thirdUi;
    CSettingsApp third(thirdUi);
    EXPECT_TRUE(third.InitInstance());
    EXPECT_TRUE(thirdUi.Messages().empty());
}

TEST_F(StartupTest, FirstStartCreatesTheKeyWithUsRegionAndTheSaveFolder) {
    BootOneUsb();
    // Precondition: the application key must not exist yet, so everything checked below was
    // written by this start.
    ASSERT_EQ(Reg().OpenKey(kAppKey), platform::RegStatus::NotFound);
    ScriptedUi ui;
    CSettingsApp settingsApp(ui);
    ASSERT_TRUE(settingsApp.InitInstance());
    EXPECT_TRUE(ui.Messages().empty());
    // nonUs is 0 and oemSuffix is empty for a default machine with no stored region.
    EXPECT_EQ(settingsApp.nonUs, 0);
    EXPECT_EQ(settingsApp.oemSuffix, "");
    EXPECT_EQ(RegString("RegionalSettings"), "US");
    EXPECT_EQ(RegString("CurrentSaveDir"), vm_->Context().system->DocumentsFolder());
    // Values read from the printer: no read-back notice, so its value is not created either.
    EXPECT_EQ(RegDword("ShowNonBidiDialog"), "<missing>");
}

TEST_F(StartupTest, RegionInLowerCaseSelectsTheOtherRegionsDefaults) {
    sim::VirtualMachineDescription machine;
    machine.parallel.push_back(Lpt(kCorvaneModel));
    Boot(machine);
    ASSERT_EQ(Reg().CreateKey(kAppKey), platform::RegStatus::Ok);
    ASSERT_EQ(Reg().WriteString(kAppKey, "RegionalSettings", "us"), platform::RegStatus::Ok);
    // Storing 0 for ShowNonBidiDialog suppresses the read-back notice that the parallel printer
    // would otherwise show, so the start needs no notice answer.
    ASSERT_EQ(Reg().WriteDword(kAppKey, "ShowNonBidiDialog", 0), platform::RegStatus::Ok);

    ScriptedUi ui;
    CSettingsApp settingsApp(ui);
    ASSERT_TRUE(settingsApp.InitInstance());
    EXPECT_EQ(settingsApp.nonUs, 1);
    EXPECT_EQ(settingsApp.readResult, 1);
    // The stored "us" differs in case from "US", which is enough to select the other region, as
    // nonUs being 1 shows.
    EXPECT_EQ(RegString("RegionalSettings"), "us");  // read, not rewritten
    const auto& nonUs = exchange::Templates().nonUsDefaults;
    const auto& us = exchange::Templates().usDefaults;
    ASSERT_FALSE(nonUs.empty());
    size_t differing = 0;
    // Every non-US default must be the document's current value under the name that ModelName maps
    // it to.
    for (const auto& [name, value] : nonUs) {
        EXPECT_EQ(settingsApp.Document()->currentValues.at(settingsApp.Document()->ModelName(name)),
                  value)
            << name;
        // Counts the names whose US default differs, so the guard below can prove the two regions
        // were actually told apart.
        if (us.count(name) != 0 && us.at(name) != value)
            ++differing;
    }
    EXPECT_GT(differing, 0u) << "the model's regions must differ somewhere for this test to mean "
                                "anything";
}

// For the Arvo model, oemSuffix is non-empty and is appended to each value name. The plain
// RegionalSettings value is therefore never created.
TEST_F(StartupTest, OemModelSuffixesTheRegistryValueNames) {
    sim::VirtualMachineDescription machine;
    machine.usb.push_back(Usb(kArvoModel));
    Boot(machine);
    ScriptedUi ui;
    CSettingsApp settingsApp(ui);
    ASSERT_TRUE(settingsApp.InitInstance());
    ASSERT_FALSE(settingsApp.oemSuffix.empty());
    EXPECT_EQ(RegString("RegionalSettings" + settingsApp.oemSuffix), "US");
    EXPECT_EQ(RegString("CurrentSaveDir" + settingsApp.oemSuffix),
              vm_->Context().system->DocumentsFolder());
    EXPECT_EQ(RegString("RegionalSettings"), "<missing>");
}

TEST_F(StartupTest, OldSystemsNeverGetTheSaveFolder) {
    BootOneUsb(/*osFamily=*/1);
    ScriptedUi ui;
    CSettingsApp settingsApp(ui);
    ASSERT_TRUE(settingsApp.InitInstance());
    EXPECT_EQ(RegString("CurrentSaveDir"), "<missing>");
}

// The save folder is written even though the missing model files make the start fail, so it is
// stored before the model files are looked for.
TEST_F(StartupTest, SaveFolderIsStoredEvenWhenTheStartupFails) {
    BootOneUsb();
    EnterScratchFolder();  // no model files
    ScriptedUi ui;
    CSettingsApp settingsApp(ui);
    EXPECT_FALSE(settingsApp.InitInstance());
    EXPECT_EQ(RegString("CurrentSaveDir"), vm_->Context().system->DocumentsFolder());
}

TEST_F(StartupTest, ReadBackNoticeOnceUntilTicked) {
    sim::VirtualMachineDescription machine;
    machine.parallel.push_back(Lpt(kCorvaneModel));
    Boot(machine);
    {
        ScriptedUi ui;
        // Ticking the box stores 0 for ShowNonBidiDialog, and the help callback opens the
        // troubleshooting page through the machine's shell, which records what was opened.
        ui.noticeTicked = {true};
        ui.noticeHelp = [] { OpenTroubleshootingPage(); };
        CSettingsApp settingsApp(ui);
        ASSERT_TRUE(settingsApp.InitInstance());
        EXPECT_EQ(ui.Kinds(), (std::vector<std::string>{"progress", "progress", "notice"}));
        EXPECT_EQ(RegDword("ShowNonBidiDialog"), "0");
        ASSERT_EQ(vm_->Shell().opened.size(), 1u);
        EXPECT_EQ(std::filesystem::path(vm_->Shell().opened[0]).filename(), "trbls.html");
    }
    // A second start on the same machine finds the stored 0 and shows only the two progress
    // events. This is why no notice answer is scripted here.
    ScriptedUi again;
    CSettingsApp settingsApp(again);
    ASSERT_TRUE(settingsApp.InitInstance());
    EXPECT_EQ(again.Kinds(), (std::vector<std::string>{"progress", "progress"}));
}

TEST_F(StartupTest, ReadBackNoticeValueIsCreatedAsOneWhenNotTicked) {
    sim::VirtualMachineDescription machine;
    machine.parallel.push_back(Lpt(kCorvaneModel));
    Boot(machine);
    ScriptedUi ui;
    ui.noticeTicked = {false};
    CSettingsApp settingsApp(ui);
    ASSERT_TRUE(settingsApp.InitInstance());
    // Left unticked, the value is created as 1, so the notice will be shown again.
    EXPECT_EQ(RegDword("ShowNonBidiDialog"), "1");
}

TEST_F(StartupTest, AdministratorRightsAreRequired) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file, so rights cannot be denied";
    BootOneUsb();
    ASSERT_EQ(Reg().CreateKey(kAppKey), platform::RegStatus::Ok);
    // The registry file becomes read-only and the machine folder refuses new files, so the
    // start-up cannot write its key and must report the need for administrator rights.
    ASSERT_EQ(::chmod(Reg().FilePath().c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    ScriptedUi ui;
    CSettingsApp settingsApp(ui);
    EXPECT_FALSE(settingsApp.InitInstance());
    ::chmod(dir_.c_str(), 0755);
    EXPECT_EQ(ui.events,
              (std::vector<UiEvent>{Error(model::msg::kNeedAdminText, model::msg::kAppTitle)}));
}

}  // namespace
}  // namespace nalo::app::testing
