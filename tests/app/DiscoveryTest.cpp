// Printer discovery over the virtual machine's spooler objects and the model files' driver lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "ScriptedUi.h"
#include "VirtualMachineFixture.h"
#include "app/PrinterDiscovery.h"
#include "app/SettingsApp.h"
#include "model/Messages.h"
#include "platform/virtual/VirtualSpooler.h"

namespace nalo::app::testing {
namespace {

using Table = std::map<std::string, std::string>;

// Copies the table into a std::map sorted by key, so the expectations below do not depend on the
// order TextTable keeps.
Table Sorted(const TextTable& t) {
    return Table(t.begin(), t.end());
}

// subkey and name are set separately, so a test can give two objects the same name or use a subkey
// that contains a comma.
sim::SpoolerObjectDescription Object(const std::string& subkey, const std::string& name,
                                     const std::string& driver, const std::string& port) {
    sim::SpoolerObjectDescription o;
    o.subkey = subkey;
    o.name = name;
    o.driver = driver;
    o.port = port;
    return o;
}

class DiscoveryTest : public VirtualMachineTest {
  protected:
    // Boots a machine with only the given spooler objects, finds the model files and runs
    // discovery with the fixture's scripted UI. When modelFiles is given it receives the list of
    // files found.
    PrinterTables Discover(const std::vector<sim::SpoolerObjectDescription>& objects,
                           std::vector<std::string>* modelFiles = nullptr) {
        sim::VirtualMachineDescription machine;
        machine.defaultSpoolerObjects = false;
        machine.spoolerObjects = objects;
        Boot(machine);
        std::vector<std::string> files;
        FindModelFiles(files);
        if (modelFiles)
            *modelFiles = files;
        PrinterTables tables;
        DiscoverPrinters(files, tables, ui_);
        return tables;
    }
    ScriptedUi ui_;
};

// Four of the nine objects survive, each keyed "port - name". The objects dropped are the one with
// a comma in its subkey, the lower-case usb port, the network port, the FILE: port and the driver
// no model file lists. Twin shares Office's name but not its port, so it gets a key of its own.
TEST_F(DiscoveryTest, KeepsLocalPortsOfListedDriversOnly) {
    std::vector<std::string> files;
    const PrinterTables t = Discover(
        {
            Object("Office", "Office", "Corvane Q380", "USB001"),
            Object("Comma,Queue", "Comma", "Corvane Q380", "USB002"),
            Object("LowerUsb", "LowerUsb", "Corvane Q380", "usb003"),
            Object("Network", "Network", "Corvane Q380", "IP_10.0.0.9"),
            Object("File", "File", "Corvane Q380", "FILE:"),
            Object("Unknown", "Unknown", "Other Laser 9", "USB004"),
            Object("Letters", "Letters", "corvane q380N", "LPT1:"),
            Object("Twin", "Office", "Corvane Q380", "LPT2:"),
            Object("Arvo", "Arvo", "Arvo Laser Printer 3320", "USB005"),
        },
        &files);
    // Model files come back as ./cfg paths in this order.
    ASSERT_EQ(files, (std::vector<std::string>{"./cfg/arvo_33xx.ini", "./cfg/corvane_q380.ini"}));
    EXPECT_EQ(Sorted(t.printers), (Table{{"USB001 - Office", "USB001"},
                                         {"LPT1: - Letters", "LPT1:"},
                                         {"LPT2: - Office", "LPT2:"},
                                         {"USB005 - Arvo", "USB005"}}));
    // The driver table keeps each driver name exactly as the spooler spells it.
    EXPECT_EQ(Sorted(t.printerDrivers), (Table{{"USB001 - Office", "Corvane Q380"},
                                               {"LPT1: - Letters", "corvane q380N"},
                                               {"LPT2: - Office", "Corvane Q380"},
                                               {"USB005 - Arvo", "Arvo Laser Printer 3320"}}));
    EXPECT_EQ(Sorted(t.printerModelFiles), (Table{{"USB001 - Office", "./cfg/corvane_q380.ini"},
                                                  {"LPT1: - Letters", "./cfg/corvane_q380.ini"},
                                                  {"LPT2: - Office", "./cfg/corvane_q380.ini"},
                                                  {"USB005 - Arvo", "./cfg/arvo_33xx.ini"}}));
    // A discovery that goes through raises no UI events.
    EXPECT_TRUE(ui_.events.empty());
}

// Two scratch model files list the same driver in different letter case, and b.ini, listed later,
// takes it. A driver that only a.ini lists stays with a.ini. A DriverNames line containing "="
// counts as one whole driver name, so "Key" matches nothing and that printer is dropped.
TEST_F(DiscoveryTest, LastModelFileListingADriverWins) {
    const std::string work = EnterScratchFolder();
    std::filesystem::create_directories(work + "/cfg");
    std::ofstream(work + "/cfg/a.ini") << "[DriverNames]\nShared Driver\nOnly A\n";
    std::ofstream(work + "/cfg/b.ini") << "[DriverNames]\nshared driver\nKey=Value\n";
    const PrinterTables t = Discover({
        Object("One", "One", "Shared Driver", "USB001"),
        Object("Two", "Two", "Only A", "USB002"),
        Object("Three", "Three", "Key=Value", "USB003"),
        Object("Four", "Four", "Key", "USB004"),
    });
    EXPECT_EQ(Sorted(t.printerModelFiles), (Table{{"USB001 - One", "./cfg/b.ini"},
                                                  {"USB002 - Two", "./cfg/a.ini"},
                                                  {"USB003 - Three", "./cfg/b.ini"}}));
}

// Deleting the spooler's printers key after boot makes InitInstance fail. The UI shows the
// unreadable-spooler error first, then the search progress, then the no-local-printer message.
TEST_F(DiscoveryTest, UnreadableSpoolerIsReportedAndLeavesNoPrinters) {
    sim::VirtualMachineDescription machine;
    machine.usb.push_back(Usb(kCorvaneModel));
    Boot(machine);
    ASSERT_EQ(Reg().DeleteKey(platform::virt::kSpoolerPrintersKey), platform::RegStatus::Ok);

    ScriptedUi ui;
    CSettingsApp settingsApp(ui);
    EXPECT_FALSE(settingsApp.InitInstance());
    const UiEvent spooler{"message", model::msg::kSpoolerUnreadableText,
                          model::msg::kSpoolerUnreadableCaption, MessageIcon::Error};
    const UiEvent search{"progress", model::msg::kSearchProgressText, "Nalo"};
    const UiEvent none{"message", model::msg::kNoLocalPrinterText,
                       model::msg::kNoLocalPrinterCaption, MessageIcon::Error};
    EXPECT_EQ(ui.events, (std::vector<UiEvent>{spooler, search, none}));
}

// Three USB printers are booted, and the second answers with model code '?'. The chooser lists
// only the two that answered, sorted by key rather than in spooler order. Cancelling it with
// nullopt makes InitInstance fail without any message.
TEST_F(DiscoveryTest, ChooserListsOnlyThePrintersThatAnsweredSorted) {
    sim::VirtualMachineDescription machine;
    machine.defaultSpoolerObjects = false;
    int serial = 0;
    for (char code : {'F', '?', 'F'}) {
        auto usb = Usb(kCorvaneModel, "SN" + std::to_string(++serial));
        usb.behaviour.modelCode = code;
        machine.usb.push_back(usb);
    }
    machine.spoolerObjects = {Object("c", "Gamma", "Corvane Q380", "USB003"),
                              Object("a", "Alpha", "Corvane Q380", "USB002"),
                              Object("b", "Beta", "Corvane Q380", "USB001")};
    Boot(machine);
    ScriptedUi ui;
    ui.chooser = {std::nullopt};
    CSettingsApp settingsApp(ui);
    EXPECT_FALSE(settingsApp.InitInstance());
    ASSERT_EQ(ui.chooserLists.size(), 1u);
    EXPECT_EQ(ui.chooserLists[0], (std::vector<std::string>{"USB001 - Beta", "USB003 - Gamma"}));
    EXPECT_TRUE(ui.Messages().empty());
    // Only the printers table is thinned.
    EXPECT_EQ(settingsApp.tables.printerDrivers.size(), 3u);
}

// Keys sort by their whole text ignoring letter case, so "lpt2:" comes after "LPT1:" and "USB001 -
// Alpha" before "USB001 - beta".
TEST(PrinterKeys, SortIgnoringLetterCase) {
    TextTable printers{{"USB001 - beta", "USB001"},
                       {"LPT1: - Zed", "LPT1:"},
                       {"lpt2: - a", "lpt2:"},
                       {"USB001 - Alpha", "USB001"}};
    EXPECT_EQ(
        SortedPrinterKeys(printers),
        (std::vector<std::string>{"LPT1: - Zed", "lpt2: - a", "USB001 - Alpha", "USB001 - beta"}));
}

}  // namespace
}  // namespace nalo::app::testing
