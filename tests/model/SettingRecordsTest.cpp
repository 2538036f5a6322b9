// The setting catalogue, the loading rules of the six record kinds, and the model file list.
#include "model/SettingRecords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "model/IniFile.h"
#include "model/ModelFiles.h"
#include "model/TempDir.h"

namespace nalo::model {
namespace {

using testing::TempDir;

// The catalogue has 131 entries with unique section names, and the kind counts below add up to
// 131. choiceSlots is non-zero exactly for the RangeChoice kind.
TEST(SettingCatalogue, CountsAndOrder) {
    const auto& cat = SettingCatalogue();
    ASSERT_EQ(cat.size(), 131u);
    std::map<SettingKind, int> counts;
    std::set<std::string> names;
    for (const auto& e : cat) {
        ++counts[e.kind];
        names.insert(e.section);
        EXPECT_EQ(e.choiceSlots != 0, e.kind == SettingKind::RangeChoice) << e.section;
    }
    EXPECT_EQ(names.size(), 131u);
    EXPECT_EQ(counts[SettingKind::List], 90);
    EXPECT_EQ(counts[SettingKind::Toggle], 21);
    EXPECT_EQ(counts[SettingKind::Range], 3);
    EXPECT_EQ(counts[SettingKind::RangeValue], 4);
    EXPECT_EQ(counts[SettingKind::RangeChoice], 7);
    EXPECT_EQ(counts[SettingKind::Text], 6);

    // Group boundaries of the loading order.
    EXPECT_STREQ(cat[0].section, "PaperSrc");
    // Indices 18 and 19 lie on either side of a group boundary, as do the pairs below; index 130
    // is the last entry.
    EXPECT_STREQ(cat[18].section, "Cust6Type");
    EXPECT_STREQ(cat[19].section, "Cust1Name");
    EXPECT_STREQ(cat[25].section, "PlainTxt");
    EXPECT_STREQ(cat[43].section, "PlainWgt");
    EXPECT_STREQ(cat[61].section, "CardStkLoad");
    EXPECT_STREQ(cat[73].section, "Duplex");
    EXPECT_STREQ(cat[83].section, "Copies");
    EXPECT_STREQ(cat[130].section, "UsbBuffer");

    std::vector<std::string> ranges;
    std::map<std::string, int> slots;
    for (const auto& e : cat) {
        if (e.kind == SettingKind::Range) {
            ranges.push_back(e.section);
        }
        if (e.kind == SettingKind::RangeChoice) {
            slots[e.section] = e.choiceSlots;
        }
    }
    // Range entries come back in catalogue order, which is not alphabetical.
    EXPECT_EQ(ranges, (std::vector<std::string>{"Copies", "TonerDarkness", "LinesPerPg"}));
    EXPECT_EQ(slots, (std::map<std::string, int>{{"AssignTray1", 2},
                                                 {"AssignTray2", 2},
                                                 {"AssignManPaper", 2},
                                                 {"AssignManEnv", 2},
                                                 {"AssignMPFeeder", 2},
                                                 {"ParBuffer", 1},
                                                 {"UsbBuffer", 1}}));
}

// Each test writes model.ini into its own temp dir, and Load clears the IniFile cache first so the
// text just written is what gets parsed.
class LoadTest : public ::testing::Test {
  protected:
    SettingDefinitions Load(const std::string& text) {
        IniFile::ClearCache();
        return LoadSettingDefinitions(dir_.Write("model.ini", text));
    }
    TempDir dir_;
};

// A key is NpaName + ':' + the item from Values, and the display text is looked up by the matching
// ValueIds entry. 99999 has no text, so its display is empty.
TEST_F(LoadTest, ListKeysAndDisplayTexts) {
    auto defs = Load(
        "[PaperSrc]\n"
        "NpaName=Paper.Source\n"
        "NumValues=3\n"
        "Values=Tray1,MPFeeder,Bogus\n"
        "ValueIds=61216,61228,99999\n");
    const ListSetting* l = defs.List("PaperSrc");
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->Count(), 3u);
    EXPECT_EQ(l->Key(0), "Paper.Source:Tray1");
    EXPECT_EQ(l->Display(0), "送紙匣 1");
    EXPECT_EQ(l->Key(1), "Paper.Source:MPFeeder");
    EXPECT_EQ(l->Display(1), "多用途送紙器");
    EXPECT_EQ(l->Key(2), "Paper.Source:Bogus");
    EXPECT_EQ(l->Display(2), "");  // an id without a text
    EXPECT_EQ(defs.NpaName("PaperSrc"), "Paper.Source");
}

// A NumValues of 0, a missing one and a negative one all load an empty list, and NpaName is then
// left empty too.
TEST_F(LoadTest, ListWithNoCountLoadsNothing) {
    auto defs = Load(
        "[PaperSrc]\nNpaName=Paper.Source\nNumValues=0\nValues=Tray1\nValueIds=61216\n"
        "[SubSize]\nNpaName=Paper.Sub\nValues=Off\nValueIds=61246\n"
        "[ConfigMP]\nNpaName=Paper.Config\nNumValues=-2\nValues=Off\nValueIds=61246\n");
    for (const char* s : {"PaperSrc", "SubSize", "ConfigMP"}) {
        EXPECT_TRUE(defs.List(s)->texts.empty()) << s;
        EXPECT_EQ(defs.NpaName(s), "") << s;
    }
}

// The count is the smaller of NumValues and the number of Values items, capped at 20; ValueIds
// only fill display texts. For ConfigMP, 25 items are cut to 20, so the last key is "C:19".
TEST_F(LoadTest, MalformedListsLoadWhatIsPresent) {
    std::string many;
    std::string ids;
    for (int i = 0; i < 25; ++i) {
        many += (i ? "," : "") + std::to_string(i);
        ids += (i ? "," : "") + std::string("61246");
    }
    auto defs = Load(
        "[PaperSrc]\nNpaName=P\nNumValues=5\nValues=A,B\nValueIds=61216,61227\n"
        "[SubSize]\nNpaName=S\nNumValues=3\nValues=A,B,C\nValueIds=61216\n"
        "[ConfigMP]\nNpaName=C\nNumValues=25\nValues=" +
        many + "\nValueIds=" + ids + "\n");
    EXPECT_EQ(defs.List("PaperSrc")->Count(), 2u);  // NumValues larger than the items
    const ListSetting* sub = defs.List("SubSize");
    ASSERT_EQ(sub->Count(), 3u);  // ids missing: empty display texts
    EXPECT_EQ(sub->Display(0), "送紙匣 1");
    EXPECT_EQ(sub->Display(2), "");
    const ListSetting* mp = defs.List("ConfigMP");
    ASSERT_EQ(mp->Count(), 20u);  // at most 20 values
    EXPECT_EQ(mp->Key(19), "C:19");
}

// A toggle loads only when NumValues is exactly 2 and two non-empty items are present; otherwise
// both keys stay empty.
TEST_F(LoadTest, ToggleRules) {
    auto defs = Load(
        "[Duplex]\nNpaName=Finish.Duplex\nNumValues=2\nValues=Off,,On\n"
        "[Collation]\nNpaName=Finish.Collate\nNumValues=3\nValues=Off,On,Auto\n"
        "[PictureGrade]\nNpaName=Quality.PictureGrade\nValues=Off,On\n"
        "[PQET]\nNpaName=Quality.PQET\nNumValues=2\nValues=Off\n"
        // Values is read into 25 bytes: the second item is cut to "Abcdefghijklmn".
        "[ResRed]\nNpaName=Setup.ResRed\nNumValues=2\nValues=Automatic,Abcdefghijklmnop\n");
    const ToggleSetting* duplex = defs.Toggle("Duplex");
    EXPECT_EQ(duplex->keys[0], "Finish.Duplex:Off");  // two adjacent commas count as one
    EXPECT_EQ(duplex->keys[1], "Finish.Duplex:On");
    EXPECT_EQ(defs.NpaName("Duplex"), "Finish.Duplex");
    EXPECT_TRUE(defs.Toggle("Collation")->Empty());     // NumValues 3
    EXPECT_TRUE(defs.Toggle("PictureGrade")->Empty());  // NumValues missing
    EXPECT_TRUE(defs.Toggle("PQET")->Empty());          // only one item
    EXPECT_TRUE(defs.Toggle("PQET")->keys[1].empty());
    // "Automatic,Abcdefghijklmnop" is 26 bytes and the 25-byte buffer keeps 24 of them: 10 for
    // "Automatic," and 14 for "Abcdefghijklmn".
    EXPECT_EQ(defs.Toggle("ResRed")->keys[1], "Setup.ResRed:Abcdefghijklmn");
}

TEST_F(LoadTest, NumberKinds) {
    auto defs = Load(
        "[Copies]\nNpaName=Finish.Copies\n"
        "[TonerDarkness]\nNpaName=QUALITY.TONERDARKNESS\nMinVal=1\nMaxVal=10\n"
        "[PwrSvr]\nNpaName=SETUP.POWERSAVER\nMinVal=1\nMaxVal=240\nValues=Off,Disabled\n"
        "[AssignTray1]\nNpaName=PCL.AssignTray1\nMaxVal=199\nNumRadios=2\n"
        "Values=None,Off,Extra\n"
        "[AssignTray2]\nNpaName=PCL.AssignTray2\nNumRadios=0\nValues=None,Off\n"
        "[AssignManPaper]\nNpaName=PCL.AssignManPaper\nNumRadios=2\nValues=None\n"
        "[ParBuffer]\nNpaName=PARALLEL.BUFFER\nMinVal=3\nMaxVal=1024\nNumRadios=1\n"
        "Values=Auto,Disabled\n");
    // A Range with no MinVal or MaxVal gets 0 and 120.
    const RangeSetting* copies = defs.Range("Copies");
    EXPECT_EQ(copies->name, "Finish.Copies");
    EXPECT_EQ(copies->minVal, 0);
    EXPECT_EQ(copies->maxVal, 120);
    EXPECT_EQ(defs.Range("TonerDarkness")->minVal, 1);
    EXPECT_EQ(defs.Range("TonerDarkness")->maxVal, 10);
    // LinesPerPg is absent from the file, yet its record still exists with default bounds and an
    // empty name.
    EXPECT_EQ(defs.Range("LinesPerPg")->maxVal, 120);  // section missing: defaults
    EXPECT_EQ(defs.Range("LinesPerPg")->name, "");

    const RangeValueSetting* pwr = defs.RangeValue("PwrSvr");
    EXPECT_EQ(pwr->value, "Off,Disabled");  // kept whole
    EXPECT_EQ(pwr->maxVal, 240);

    // choices always has choiceSlots entries: AssignTray1 keeps only its first two items, and gaps
    // stay empty strings. With NumRadios 0, as for AssignTray2, nothing is read into it.
    const RangeChoiceSetting* t1 = defs.RangeChoice("AssignTray1");
    EXPECT_EQ(t1->choices, (std::vector<std::string>{"None", "Off"}));  // extra item ignored
    EXPECT_EQ(t1->minVal, 0);
    EXPECT_EQ(t1->maxVal, 199);
    EXPECT_EQ(defs.RangeChoice("AssignTray2")->choices, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(defs.RangeChoice("AssignManPaper")->choices, (std::vector<std::string>{"None", ""}));
    EXPECT_EQ(defs.RangeChoice("ParBuffer")->choices, (std::vector<std::string>{"Auto"}));
    EXPECT_EQ(defs.RangeChoice("UsbBuffer")->choices, (std::vector<std::string>{""}));
    EXPECT_EQ(defs.NpaName("ParBuffer"), "PARALLEL.BUFFER");
}

TEST_F(LoadTest, TextSettings) {
    auto defs = Load(
        "[Cust1Name]\nNpaName=Custom.Name1\n"
        "[Cust2Name]\nNpaName=Custom.Name2\nMaxLength=16\n");
    EXPECT_EQ(defs.Text("Cust1Name")->name, "Custom.Name1");
    // MaxLength defaults to 40 when the key is missing.
    EXPECT_EQ(defs.Text("Cust1Name")->maxLength, 40);
    EXPECT_EQ(defs.Text("Cust2Name")->maxLength, 16);
}

// A missing file still yields one record per catalogue entry of each kind, every one with an empty
// NpaName.
TEST_F(LoadTest, EveryRecordExistsForAMissingFile) {
    IniFile::ClearCache();
    auto defs = LoadSettingDefinitions((dir_.Path() / "absent.ini").string());
    EXPECT_EQ(defs.lists.size(), 90u);
    EXPECT_EQ(defs.toggles.size(), 21u);
    EXPECT_EQ(defs.ranges.size(), 3u);
    EXPECT_EQ(defs.rangeValues.size(), 4u);
    EXPECT_EQ(defs.rangeChoices.size(), 7u);
    EXPECT_EQ(defs.texts.size(), 6u);
    for (const auto& e : SettingCatalogue()) {
        EXPECT_EQ(defs.NpaName(e.section), "") << e.section;
    }
    // Lookups by the wrong kind or an unknown name find nothing.
    EXPECT_EQ(defs.List("Duplex"), nullptr);
    EXPECT_EQ(defs.Toggle("NoSuchSection"), nullptr);
    EXPECT_NE(defs.Toggle("Duplex"), nullptr);
}

TEST_F(LoadTest, RecordsSitAtTheirCataloguePosition) {
    auto defs = Load(
        "[Cust6Load]\nNpaName=Load.Cust6\nNumValues=1\nValues=On\nValueIds=61266\n"
        "[UsbPsSmrtSwtch]\nNpaName=USB.PS\nNumValues=2\nValues=Off,On\n");
    // Records sit at their catalogue position within their kind: Cust6Load is list 66, and
    // UsbPsSmrtSwtch is toggle 20, the last of the 21 toggles.
    EXPECT_EQ(defs.lists[66].Key(0), "Load.Cust6:On");
    EXPECT_EQ(defs.lists[66].Display(0), "開");
    EXPECT_EQ(defs.toggles[20].keys[1], "USB.PS:On");
}

// Shows that files are appended after the existing entries and that the .ini suffix matches in any
// case. A file named just "ini" and a directory named folder.ini are skipped. The sort is
// bytewise, so "C.INI" comes before "a.ini".
TEST(ModelFiles, FindsIniFilesInNameOrder) {
    TempDir dir;
    dir.Write("b.ini", "");
    dir.Write("a.ini", "");
    dir.Write("C.INI", "");
    dir.Write("notes.txt", "");
    dir.Write("ini", "");
    std::filesystem::create_directory(dir.Path() / "folder.ini");
    std::vector<std::string> files{"kept"};
    FindModelFiles(files, dir.Path().string());
    std::string p = dir.Path().string() + "/";
    EXPECT_EQ(files, (std::vector<std::string>{"kept", p + "C.INI", p + "a.ini", p + "b.ini"}));
}

TEST(ModelFiles, DefaultFolderIsCfgOfTheWorkingDirectory) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "cfg");
    dir.Write("cfg/m.ini", "");
    auto old = std::filesystem::current_path();
    // The working directory is changed only for this call and restored before any check, so a
    // failure cannot leave later tests in the temp dir.
    std::filesystem::current_path(dir.Path());
    std::vector<std::string> files;
    FindModelFiles(files);
    std::filesystem::current_path(old);
    EXPECT_EQ(files, (std::vector<std::string>{"./cfg/m.ini"}));

    std::vector<std::string> none;
    // A folder that does not exist adds nothing and raises no error.
    FindModelFiles(none, (dir.Path() / "missing").string());
    EXPECT_TRUE(none.empty());
}

TEST(ModelFiles, OemStringAndDriverNames) {
    IniFile::ClearCache();
    TempDir dir;
    std::string longBrand(80, 'x');
    std::string path = dir.Write("m.ini", "[OEM]\nOEMString=" + longBrand +
                                              "\n[DriverNames]\nArvo Laser Printer 3310\nA=B\n");
    // The 80-byte OEMString comes back cut to its first 69 bytes.
    EXPECT_EQ(ReadOemStringRaw(path), std::string(69, 'x'));
    // Driver names are whole lines, so "A=B" is one name, not a key.
    EXPECT_EQ(ReadDriverNames(path), (std::vector<std::string>{"Arvo Laser Printer 3310", "A=B"}));
    std::string plain = dir.Write("n.ini", "[DriverNames]\n");
    // Without an [OEM] section the string is empty, and an empty [DriverNames] section gives no
    // names.
    EXPECT_EQ(ReadOemStringRaw(plain), "");
    EXPECT_TRUE(ReadDriverNames(plain).empty());
}

}  // namespace
}  // namespace nalo::model
