// Checking command-line edits the way the forms would allow them, and listing the document's
// values by the model's categories.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ScriptedUi.h"
#include "VirtualMachineFixture.h"
#include "app/CategorySettings.h"
#include "app/PrinterDoc.h"
#include "app/SettingEdit.h"
#include "app/SettingsApp.h"
#include "app/SettingsListing.h"

namespace nalo::app::testing {
namespace {

// Boots a machine with only a corvane-model parallel printer and scripts one unticked answer for
// the read-back notice. It then starts the application and keeps its document for the tests to
// edit.
class SettingEditTest : public VirtualMachineTest {
  protected:
    void SetUp() override {
        VirtualMachineTest::SetUp();
        sim::VirtualMachineDescription machine;
        machine.parallel.push_back(Lpt(kCorvaneModel));
        Boot(machine);
        ui_.noticeTicked = {false};
        app_ = std::make_unique<CSettingsApp>(ui_);
        ASSERT_TRUE(app_->InitInstance());
        doc_ = app_->Document();
    }
    // "NAME=VALUE" on success, "!" + reason otherwise.
    std::string Check(const std::string& name, const std::string& value) {
        SettingEdit edit;
        std::string error;
        // Refusals get "!" in front so a test can check the first character alone. Successes use
        // the name and value text PrepareSettingEdit produced, e.g. "paper.source" with "mpfeeder"
        // gives "PAPER.SOURCE=MPFEEDER".
        if (!PrepareSettingEdit(*doc_, name, value, edit, error))
            return "!" + error;
        return edit.npaName + "=" + edit.valueText;
    }
    ScriptedUi ui_;
    std::unique_ptr<CSettingsApp> app_;
    // Taken from app_ after InitInstance succeeds; app_ lives as long as the fixture.
    CPrinterDoc* doc_ = nullptr;
};

struct EditCase {
    const char* name;
    const char* value;
    // A leading "!" only means refused; the reason text is never compared.
    const char* expected;  // "NAME=VALUE", or "!" when refused
};

TEST_F(SettingEditTest, AcceptsWhatTheFormsOfferInTheModelsSpelling) {
    // Names match whatever their case and come back in the model's own spelling, as with
    // Finish.Duplex. Numbers are range-checked and normalised, so "007" becomes 7 while 0, 1000
    // and "12a" are refused.
    const EditCase cases[] = {
        {"paper.source", "mpfeeder", "PAPER.SOURCE=MPFEEDER"},
        {"PAPER.SOURCE", "TRAY9", "!"},
        {"NO.SUCH.SETTING", "1", "!"},
        {"FINISH.DUPLEX", "on", "Finish.Duplex=ON"},
        {"Finish.Duplex", "MAYBE", "!"},
        {"FINISH.COPIES", "999", "FINISH.COPIES=999"},
        {"FINISH.COPIES", "0", "!"},
        {"FINISH.COPIES", "1000", "!"},
        {"FINISH.COPIES", "12a", "!"},
        {"FINISH.COPIES", "", "!"},
        {"FINISH.COPIES", "007", "FINISH.COPIES=7"},
        // The toner field shows the printer's value plus one (1 to 10) and stores minus one.
        {"QUALITY.TONERDARKNESS", "0", "QUALITY.TONERDARKNESS=0"},
        {"QUALITY.TONERDARKNESS", "9", "QUALITY.TONERDARKNESS=9"},
        {"QUALITY.TONERDARKNESS", "10", "!"},
        {"SETUP.POWERSAVER", "off", "SETUP.POWERSAVER=OFF"},
        {"SETUP.POWERSAVER", "240", "SETUP.POWERSAVER=240"},
        {"SETUP.POWERSAVER", "241", "!"},
        {"PCL.ASSIGNTRAY1", "OFF", "PCL.ASSIGNTRAY1=OFF"},
        {"PCL.ASSIGNTRAY1", "5", "PCL.ASSIGNTRAY1=5"},
        {"PCL.ASSIGNTRAY1", "NONE", "!"},  // shown, never chosen
        {"USB.BUFFER", "auto", "USB.BUFFER=AUTO"},
        {"USB.BUFFER", "2", "!"},
        {"PAPER.CUSTOM1NAME", "ABCDEFGHIJKLMNOP", "PAPER.CUSTOM1NAME=ABCDEFGHIJKLMNOP"},
        {"PAPER.CUSTOM1NAME", "ABCDEFGHIJKLMNOPQ", "!"},
        {"PAPER.CUSTOM1NAME", "自訂紙張自訂紙張自訂紙張自訂紙張",
         "PAPER.CUSTOM1NAME=自訂紙張自訂紙張自訂紙張自訂紙張"},
    };
    for (const auto& c : cases) {
        const std::string got = Check(c.name, c.value);
        // Only the first character is compared, so the reason wording can change without breaking
        // the test.
        if (c.expected[0] == '!') {
            EXPECT_EQ(got.substr(0, 1), "!") << c.name << "=" << c.value << " gave " << got;
        } else {
            EXPECT_EQ(got, c.expected) << c.name << "=" << c.value;
        }
    }
}

TEST_F(SettingEditTest, RefusesWhatAFormWouldNotLetChange) {
    // With NONE as the current value the form would not let the control change, so even an
    // otherwise valid OFF is refused.
    doc_->currentValues["PCL.ASSIGNTRAY1"] = "NONE";
    EXPECT_EQ(Check("PCL.ASSIGNTRAY1", "OFF").substr(0, 1), "!");

    doc_->currentValues["PAPER.SOURCE"] = "SOMETHINGELSE";  // matches no entry: list disabled
    EXPECT_EQ(Check("PAPER.SOURCE", "TRAY2").substr(0, 1), "!");

    // The driver name decides which controls exist. On the plain 3320 the duplex settings and
    // ECOMODE are refused; the 3320dn allows duplex but still refuses ECOMODE.
    doc_->driverName = "Arvo Laser Printer 3320";
    EXPECT_EQ(Check("Finish.DuplexBind", "SHORTEDGE").substr(0, 1), "!");
    EXPECT_EQ(Check("Finish.Duplex", "ON").substr(0, 1), "!");
    EXPECT_EQ(Check("SETUP.ECOMODE", "ENERGYONLY").substr(0, 1), "!");
    doc_->driverName = "Arvo Laser Printer 3320dn";
    EXPECT_EQ(Check("Finish.Duplex", "ON"), "Finish.Duplex=ON");
    EXPECT_EQ(Check("SETUP.ECOMODE", "ENERGYONLY").substr(0, 1), "!");  // hidden there too
}

TEST_F(SettingEditTest, ValuesFromThePrinterOfferOnlyItsReportedChoices) {
    // In this connection mode the printer's reported list replaces the model file's choices. Only
    // TRAY1 and TRAY2 are reported, so MPFEEDER, accepted in the first test, is refused.
    doc_->connectionMode = 0;
    doc_->supportedValues["PAPER.SOURCE"] =
        "Setting(NumSettings=2;DefaultSetting=TRAY1;CurSetting=TRAY1;OtherSettings=TRAY2)";
    EXPECT_EQ(Check("PAPER.SOURCE", "TRAY2"), "PAPER.SOURCE=TRAY2");
    EXPECT_EQ(Check("PAPER.SOURCE", "MPFEEDER").substr(0, 1), "!");
}

TEST_F(SettingEditTest, ListingFollowsTheTreeAndShowsDisplayTexts) {
    // With these flags the listing keeps the parallel-port category and leaves out USB, as the
    // checks below expect.
    const auto lines = ListSettingsByCategory(*doc_, true, false);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "[紙張]");
    // A setting line is two spaces, the caption, a tab and NAME=VALUE, then a tab and the display
    // text when there is one. Nested category headers are joined with " > ".
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  紙張來源\tPAPER.SOURCE=TRAY1\t送紙匣 1"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[PCL 模擬模式 > 紙匣重新編號]"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[平行埠]"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "[USB]"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  雙面列印\tFinish.Duplex=OFF"), lines.end());
}

TEST(CategoryTree, PortCategoriesLeaveWithTheirChildren) {
    const std::string file = ShippedModel("corvane_q380.ini");
    const auto all = ReadCategoryTree(file, true, true);
    const auto none = ReadCategoryTree(file, false, false);
    auto captions = [](const std::vector<CategoryNode>& nodes) {
        std::vector<std::string> out;
        for (const auto& n : nodes)
            out.push_back(std::to_string(n.depth) + n.caption);
        return out;
    };
    const auto withPorts = captions(all);
    EXPECT_NE(std::find(withPorts.begin(), withPorts.end(), "1平行埠"), withPorts.end());
    EXPECT_NE(std::find(withPorts.begin(), withPorts.end(), "1USB"), withPorts.end());
    const auto withoutPorts = captions(none);
    // The two port categories sit at depth 1; leaving them out removes exactly two captions from
    // this model's tree.
    EXPECT_EQ(withoutPorts.size() + 2, withPorts.size());
    EXPECT_EQ(std::find(withoutPorts.begin(), withoutPorts.end(), "1USB"), withoutPorts.end());
    ASSERT_FALSE(all.empty());
    // The tree opens with the Paper section, and its first child sits one level deeper, at depth
    // 2.
    EXPECT_EQ(all[0].section, "Paper");
    EXPECT_EQ(all[1].depth, 2);
}

TEST(CategoryTree, EveryFormRowIsACatalogueSectionShownOnce) {
    const auto& catalogue = model::SettingCatalogue();
    std::set<std::string> sections;
    for (const auto& entry : catalogue)
        sections.insert(entry.section);
    std::multiset<std::string> shown;
    // Views 1 to 13 each have rows, and 0 and 14 just outside that range have none. Every row must
    // name a catalogue section and have a caption of its own rather than falling back to the
    // section name.
    for (int view = 1; view <= 13; ++view) {
        EXPECT_FALSE(FormRows(view).empty()) << view;
        for (const auto& row : FormRows(view)) {
            EXPECT_EQ(sections.count(row.section), 1u) << row.section;
            shown.insert(row.section);
            EXPECT_NE(RowCaption(row), row.section) << "no caption for " << row.section;
        }
    }
    EXPECT_TRUE(FormRows(0).empty());
    EXPECT_TRUE(FormRows(14).empty());
    // Energy Conserve, PQET and the parallel port's two modes are held by the document but have
    // no control of their own.
    std::set<std::string> missing;
    for (const auto& s : sections) {
        if (shown.count(s) == 0)
            missing.insert(s);
        // The multiset count catches a section shown on more than one form.
        EXPECT_LE(shown.count(s), 1u) << s;
    }
    EXPECT_EQ(missing, (std::set<std::string>{"EnergyConserve", "Mode1", "Mode2", "PQET"}));
}

}  // namespace
}  // namespace nalo::app::testing
