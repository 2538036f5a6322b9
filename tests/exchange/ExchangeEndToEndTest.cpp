// End to end over the virtual machine: a change applied is read back; the same changes reach a
// printer through a saved command file fed to its parallel input, and through a parallel port
// delivered on close.
#include <gtest/gtest.h>

#include <algorithm>

#include "ExchangeTestSupport.h"
#include "sim/PrinterSettings.h"

namespace nalo::exchange {
namespace {

// Drives the exchange calls against the fixture's virtual machine and checks the result on the
// printer's side. The first test reads USB001, writes the four changes below and reads again. The
// other two write the same changes to USB001 as a reference, then to LPT1 by two routes. They
// compare each changed setting between the two ports through StoredValue, which reads the saved
// state files directly rather than asking the exchange.
const std::vector<std::string> kChanges = {"PAPER.SOURCE:TRAY2", "QUALITY.TONERDARKNESS:3",
                                           "PAPER.CUSTOM1NAME:Mine", "SETUP.POWERSAVER:45"};
const std::vector<std::string> kChangedNames = {"PAPER.SOURCE", "QUALITY.TONERDARKNESS",
                                                "PAPER.CUSTOM1NAME", "SETUP.POWERSAVER"};

class EndToEnd : public testing::MachineTest {
  protected:
    // The settings state a port's printer keeps in the machine's folder.
    sim::Bytes StoredValue(const std::string& port, const std::string& name) const {
        // Opens the port's state file under the machine folder with the Corvane catalogue, so the
        // value is what the virtual printer saved, not what the exchange reports.
        sim::PrinterSettings state(sim::PrinterSettingsCatalogue::Load(testing::kCorvaneModel), {},
                                   sim::PrinterSettings::StatePath(dir + "/vm", port));
        return state.Value(name);
    }
};

TEST_F(EndToEnd, ReadApplyReadShowsTheChanges) {
    // The full model's read reply does not fit the link, so both reads here use the reduced model.
    UseReducedModel();
    TextTable before, beforeChoices;
    ASSERT_EQ(ReadPrinterSettings("USB001", before, beforeChoices, 0), 0);
    EXPECT_EQ(before["PAPER.SOURCE"], "TRAY1");
    EXPECT_EQ(before["SETUP.POWERSAVER"], "30");

    std::vector<std::string> items = kChanges;
    ASSERT_EQ(WritePrinterSettings("USB001", items, 0), 0);

    TextTable after, afterChoices;
    ASSERT_EQ(ReadPrinterSettings("USB001", after, afterChoices, 0), 0);
    EXPECT_EQ(after["PAPER.SOURCE"], "TRAY2");
    EXPECT_EQ(after["QUALITY.TONERDARKNESS"], "3");
    // The text is written as Mine and read back in upper case.
    EXPECT_EQ(after["PAPER.CUSTOM1NAME"], "MINE");
    EXPECT_EQ(after["SETUP.POWERSAVER"], "45");
    // The choices text must carry the new value as its CurSetting entry.
    EXPECT_NE(afterChoices["PAPER.SOURCE"].find(";CurSetting=TRAY2;"), std::string::npos)
        << afterChoices["PAPER.SOURCE"];
    // Nothing else moved.
    for (const auto& [name, value] : before) {
        if (std::find(kChangedNames.begin(), kChangedNames.end(), name) != kChangedNames.end())
            continue;
        EXPECT_EQ(after[name], value) << name;
    }
}

TEST_F(EndToEnd, CommandFileFedToTheParallelInputMakesTheSameChanges) {
    std::vector<std::string> items = kChanges;
    ASSERT_EQ(WritePrinterSettings("USB001", items, 0), 0);

    std::string file = dir + "/changes.npa";
    // Refilled so that the command file is built from the same four items as the USB write.
    items = kChanges;
    ASSERT_EQ(WritePrinterSettings(file, items, 1), 0);
    // The offline file goes in first, and offlineFirst, onlineLast and a final offline of false
    // show that the input saw the changes framed by offline and online.
    Lpt()->Deliver(testing::ReadFileBytes(dir + "/offline.npa"));
    Lpt()->Deliver(testing::ReadFileBytes(file));
    sim::ParallelReport report = Lpt()->Report();
    EXPECT_TRUE(report.errors.empty());
    EXPECT_TRUE(report.offlineFirst);
    EXPECT_TRUE(report.onlineLast);
    EXPECT_FALSE(report.offline);

    for (const auto& name : kChangedNames) {
        // A non-empty USB value keeps the comparison from passing on two empty values.
        EXPECT_FALSE(StoredValue("USB001", name).empty()) << name;
        EXPECT_EQ(StoredValue("LPT1", name), StoredValue("USB001", name)) << name;
    }
}

TEST_F(EndToEnd, ParallelPortDeliveredOnCloseMakesTheSameChanges) {
    std::vector<std::string> items = kChanges;
    ASSERT_EQ(WritePrinterSettings("USB001", items, 0), 0);
    items = kChanges;
    ASSERT_EQ(WritePrinterSettings("LPT1", items, 0), 0);
    EXPECT_TRUE(Lpt()->Report().errors.empty());
    for (const auto& name : kChangedNames)
        EXPECT_EQ(StoredValue("LPT1", name), StoredValue("USB001", name)) << name;
}

}  // namespace
}  // namespace nalo::exchange
