// The model file consistency check: the shipped files are clean and have what the program needs;
// broken files (a small fixture, and shipped files with one fault put in) are caught.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "exchange/ModelCheck.h"
#include "exchange/Templates.h"
#include "model/IniFile.h"

namespace nalo::exchange {
namespace {

// Tests CheckModelFile, which returns ModelProblem entries that each name a section and a text.
// The shipped Corvane and Arvo files must give no problems and hold the tree, regional defaults
// and fixed values the program uses. A fixture, and copies of the Corvane file with one text
// replacement each, must give the expected message in the expected section. The helpers filter
// problems by section, match their text by substring and format them for failure output. The last
// tests check that the check leaves the process-wide templates alone and reports a file it cannot
// read.
const std::string kCorvane = NALO_SOURCE_DIR "/cfg/corvane_q380.ini";
const std::string kArvo = NALO_SOURCE_DIR "/cfg/arvo_33xx.ini";
const std::string kFixedValues = NALO_SOURCE_DIR "/tests/exchange/fixtures/fixed_values.ini";

// Formats the problems for failure output, each on its own indented line as section, colon, text;
// empty input gives an empty string.
std::string Describe(const std::vector<ModelProblem>& problems) {
    std::string s;
    for (const auto& p : problems)
        s += "\n  " + p.section + ": " + p.text;
    return s;
}

// Keeps the problems of one section, in their original order.
std::vector<ModelProblem> InSection(const std::vector<ModelProblem>& problems,
                                    const std::string& section) {
    std::vector<ModelProblem> out;
    std::copy_if(problems.begin(), problems.end(), std::back_inserter(out),
                 [&](const ModelProblem& p) { return p.section == section; });
    return out;
}

// True when any problem of the section contains the text anywhere; other problems may be present
// as well.
bool Mentions(const std::vector<ModelProblem>& problems, const std::string& section,
              const std::string& text) {
    return std::any_of(problems.begin(), problems.end(), [&](const ModelProblem& p) {
        return p.section == section && p.text.find(text) != std::string::npos;
    });
}

// Returns the whole file as text, or an empty string when it cannot be opened.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ModelCheck, ShippedFilesAreConsistent) {
    for (const auto& file : {kCorvane, kArvo}) {
        // The problem list must be empty, and any problem found is printed after the file name.
        auto problems = CheckModelFile(file);
        EXPECT_TRUE(problems.empty()) << file << Describe(problems);
    }
}

TEST(ModelCheck, ShippedFilesDescribeTheirFamilies) {
    auto corvane = model::IniFile::Open(kCorvane);
    auto arvo = model::IniFile::Open(kArvo);
    EXPECT_EQ(corvane->GetString("OEM", "OEMString"), "");
    EXPECT_EQ(arvo->GetString("OEM", "OEMString"), "Arvo");
    auto corvaneDrivers = corvane->GetSection("DriverNames");
    EXPECT_NE(std::find(corvaneDrivers.begin(), corvaneDrivers.end(), "Corvane Q380"),
              corvaneDrivers.end());
    const std::vector<std::string> arvoDrivers = {
        "Arvo Laser Printer 3320",     "Arvo Laser Printer 3320 PS3",
        "Arvo Laser Printer 3320dn",   "Arvo Laser Printer 3320dn PS3",
        "Arvo Laser Printer 3310",     "Arvo Laser Printer 3310 PS3",
        "Arvo Laser Printer 3310n",    "Arvo Laser Printer 3310n PS3",
        "Arvo Laser Printer 3310 XL",  "Arvo Laser Printer 3310 PS",
        "Arvo Laser Printer 3310n XL", "Arvo Laser Printer 3310n PS"};
    // Compared as a whole vector, so the order of the driver names matters too.
    EXPECT_EQ(arvo->GetSection("DriverNames"), arvoDrivers);

    for (const auto& file : {kCorvane, kArvo}) {
        auto ini = model::IniFile::Open(file);
        // The tree: "Paper" opens expanded with its children; the port categories sit at the
        // first level, where the port filter looks for their captions.
        auto first = model::IniFile::SplitList(ini->GetString("TreeRoot", "Children"));
        ASSERT_NE(std::find(first.begin(), first.end(), "Paper"), first.end()) << file;
        // Only the Paper section's ViewId and NumChildren are checked here.
        EXPECT_EQ(ini->GetInt("Paper", "ViewId", 0), 1);
        EXPECT_GT(ini->GetInt("Paper", "NumChildren", 0), 0);
        std::vector<int> captions;
        // A first-level node without a StringId adds 0 to the list, which matches neither caption.
        for (const auto& node : first)
            captions.push_back(ini->GetInt(node, "StringId", 0));
        EXPECT_NE(std::find(captions.begin(), captions.end(), 61212), captions.end()) << file;
        EXPECT_NE(std::find(captions.begin(), captions.end(), 61213), captions.end()) << file;

        // Regional defaults really differ, and every kind of mark is used.
        TemplateState t;
        // Loaded into a local TemplateState, so the process templates are not touched.
        LoadTemplateSections(t, file);
        EXPECT_EQ(t.usDefaults.at("PAPER.TRAY1SIZE"), "LETTER");
        EXPECT_EQ(t.nonUsDefaults.at("PAPER.TRAY1SIZE"), "A4");
        EXPECT_NE(t.usDefaults.at("PCL.LINESPERPAGE"), t.nonUsDefaults.at("PCL.LINESPERPAGE"));
        std::string text = ReadFile(file);
        // Because each mark is searched with a newline in front, only marked lines whose setting
        // name starts with P count; mark + 1 prints the mark without its newline.
        for (const char* mark : {"\n*P", "\n**P", "\n***P"}) {
            EXPECT_NE(text.find(mark), std::string::npos) << file << " " << mark + 1;
        }
        // The count is exact, so adding or dropping a text setting in either file breaks this
        // check.
        EXPECT_EQ(t.textSettings.size(), 6u) << file;
        // The fixed values are keyed by their own text, so they are sent as written.
        for (const char* key : {"SETUP.POWERSAVER:OFF", "PCL.ASSIGNTRAY1:NONE",
                                "PCL.ASSIGNTRAY1:OFF", "PARALLEL.BUFFER:AUTO", "USB.BUFFER:AUTO"}) {
            EXPECT_EQ(t.writeCommands.count(key), 1u) << file << " " << key;
        }
    }
}

TEST(ModelCheck, CatchesFixedValuesThatDoNotSurviveTheRoundTrip) {
    auto problems = CheckModelFile(kFixedValues);
    struct Case {
        std::string section;
        std::vector<std::string> expected;  // empty: the section is right
    };
    // Each fixture section is checked for its own messages, with PwrSvr and UsbBuffer as the
    // controls that must stay clean.
    const std::vector<Case> cases = {
        {"PwrSvr", {}},
        {"UsbBuffer", {}},
        {"PrtTimeout", {"comes after the range line", "sends 0000 instead of its line's FFFE"}},
        // Writing still sends 00 here; only the order shows that the line lost its key.
        {"AutoCont", {"comes after the range line"}},
        {"WaitTimeout", {"has 1 value bytes; the numbers have 4"}},
        {"AssignTray1", {"value bytes 0005 ('0..199') stand for the number 5"}},
        {"AssignTray2",
         {"fixed value 'OFF' stand for the number 7 inside the range",
          "US default '' is neither a number nor a fixed value"}},
        {"ParBuffer", {"the fixed value 'AUTO' reads back as '3..1024'"}},
    };
    // A case with no expected texts must have no problems at all in its section. Otherwise each
    // text must appear, and further problems in that section are allowed.
    for (const auto& c : cases) {
        auto mine = InSection(problems, c.section);
        if (c.expected.empty()) {
            EXPECT_TRUE(mine.empty()) << c.section << Describe(mine);
        }
        for (const auto& text : c.expected) {
            EXPECT_TRUE(Mentions(problems, c.section, text))
                << c.section << ": expected '" << text << "' in" << Describe(mine);
        }
    }
}

// One shipped file with one fault put in. Each replacement must find its text.
struct Fault {
    // Label shown in failure messages.
    const char* what;
    // Pairs of text to find and its replacement, applied in order, each to the first occurrence
    // only.
    std::vector<std::pair<std::string, std::string>> replace;
    std::string section;
    // A substring that one of the section's problems must contain.
    std::string expected;
};

// Emits one line per i from from up to to-1, passing the format both i and i modulo 256.
// EXTRA.R%03d=7F%02X over 0..119 gives EXTRA.R000=7F00 through EXTRA.R119=7F77.
// PAPER.SOURCE:VALUE%05d=%02X over 100..1599 gives 1500 lines of 27 bytes each, 40500 bytes in
// all, which is past the 32767-byte buffer.
std::string Repeat(const std::string& format, int from, int to) {
    std::string out;
    char buf[128];
    for (int i = from; i < to; ++i) {
        std::snprintf(buf, sizeof buf, format.c_str(), i, i % 256);
        out += buf;
    }
    return out;
}

TEST(ModelCheck, CatchesOneFaultPutIntoAShippedFile) {
    const std::string original = ReadFile(kCorvane);
    const std::string readHead = "[NPA READ SETTING]\n";
    const std::string writeHead = "[NPA WRITE VALUES]\n";
    // The first two entries share one replacement and check different sections, so a single fault
    // can be expected in more than one place; the 120 added readable settings must be reported as
    // 251 in all.
    const std::vector<Fault> faults = {
        {"read line removed",
         {{"PAPER.SOURCE=1101\n", ""}},
         "PaperSrc",
         "has no two-byte identifier"},
        {"read line removed, so its write lines build nothing",
         {{"PAPER.SOURCE=1101\n", ""}},
         "NPA WRITE VALUES",
         "builds no command: PAPER.SOURCE has no identifier"},
        {"one-byte identifier",
         {{"PAPER.SOURCE=1101", "PAPER.SOURCE=11"}},
         "NPA READ SETTING",
         "fewer than two bytes"},
        {"identifier used twice",
         {{"PAPER.SUBSTITUTESIZE=1102", "PAPER.SUBSTITUTESIZE=1101"}},
         "NPA READ SETTING",
         "names both"},
        {"value text without a line",
         {{"PAPER.SOURCE:TRAY2=04", "PAPER.SOURCE:TRAYTWO=04"}},
         "PaperSrc",
         "'TRAY2' has no command"},
        {"two values share their bytes",
         {{"PAPER.SOURCE:TRAY2=04", "PAPER.SOURCE:TRAY2=05"}},
         "PaperSrc",
         "'TRAY2' is written as 05, which reads back as 'MPFEEDER'"},
        {"NumValues disagrees with Values",
         {{"[PaperSrc]\nNpaName=PAPER.SOURCE\nNumValues=5",
           "[PaperSrc]\nNpaName=PAPER.SOURCE\n"
           "NumValues=4"}},
         "PaperSrc",
         "NumValues is 4 but Values holds 5"},
        {"display id without a text",
         {{"ValueIds=61216,61227", "ValueIds=99999,61227"}},
         "PaperSrc",
         "'99999' has no display text"},
        {"value text in lower case",
         {{"Values=TRAY1,TRAY2", "Values=Tray1,TRAY2"}},
         "PaperSrc",
         "'Tray1' is not in upper case"},
        {"list setting made numeric",
         {{writeHead, writeHead + "PAPER.SOURCE:1..5=FF\n"}},
         "PaperSrc",
         "makes this choice setting a number setting"},
        {"no US default",
         {{"*PAPER.SOURCE:TRAY1=01", "PAPER.SOURCE:TRAY1=01"}},
         "PaperSrc",
         "no US default"},
        {"default that is no value",
         {{"*FINISH.BLANKPAGES:SKIP=00\n",
           "*FINISH.BLANKPAGES:SKIP=00\n***FINISH.BLANKPAGES:NEVER=00\n"}},
         "BlankPages",
         "other regions' default 'NEVER' is not one of the values"},
        {"two-state setting with three values",
         {{"NpaName=Finish.Duplex\nNumValues=2\nValues=OFF,ON",
           "NpaName=Finish.Duplex\nNumValues=2\nValues=OFF,ON,AUTO"}},
         "Duplex",
         "Values holds 3 items"},
        {"recognised name spelled differently",
         {{"NpaName=Finish.Duplex\n", "NpaName=FINISH.DUPLEX\n"}},
         "Duplex",
         "must be 'Finish.Duplex'"},
        {"setting section missing", {{"[Copies]", "[CopiesX]"}}, "Copies", "section is missing"},
        {"text longer than a write can carry",
         {{"NpaName=PAPER.CUSTOM1NAME\nMaxLength=16", "NpaName=PAPER.CUSTOM1NAME\nMaxLength=300"}},
         "Cust1Name",
         "outside 1 to 245"},
        {"toner form range not one above the printer's",
         {{"MaxVal=10\n", "MaxVal=9\n"}},
         "TonerDarkness",
         "does not match the printer's range 0..9"},
        {"numeric default outside the range",
         {{"*PCL.LINESPERPAGE:1..60..255=00", "*PCL.LINESPERPAGE:1..600..255=00"}},
         "LinesPerPg",
         "US default 600 is outside 1..255"},
        {"fixed value after the range line",
         {{"SETUP.POWERSAVER:OFF=0000\n*SETUP.POWERSAVER:1..30..240=FFFF\n",
           "*SETUP.POWERSAVER:1..30..240=FFFF\nSETUP.POWERSAVER:OFF=0000\n"}},
         "PwrSvr",
         "comes after the range line"},
        {"tray assignment choices after the range line",
         {{"PCL.ASSIGNTRAY1:NONE=FFFE\n*PCL.ASSIGNTRAY1:OFF=FFFF\nPCL.ASSIGNTRAY1:0..199=8000\n",
           "PCL.ASSIGNTRAY1:0..199=8000\nPCL.ASSIGNTRAY1:NONE=FFFE\n*PCL.ASSIGNTRAY1:OFF=FFFF\n"}},
         "AssignTray1",
         "writing the fixed value 'NONE' sends 0000 instead of its line's FFFE"},
        {"write line of an unknown setting",
         {{writeHead, writeHead + "EXTRA.SETTING:X=01\n"}},
         "NPA WRITE VALUES",
         "builds no command: EXTRA.SETTING has no identifier"},
        {"more than 250 readable settings",
         {{readHead, readHead + Repeat("EXTRA.R%03d=7F%02X\n", 0, 120)}},
         "NPA READ SETTING",
         "251 readable settings"},
        {"write section over the buffer",
         {{writeHead, writeHead + Repeat("PAPER.SOURCE:VALUE%05d=%02X\n", 100, 1600)}},
         "NPA WRITE VALUES",
         "32767-byte section buffer"},
        {"view id of no form",
         {{"[Quality]\nStringId=61226\nViewId=12", "[Quality]\nStringId=61226\nViewId=14"}},
         "Quality",
         "ViewId 14 is no form"},
        {"NumChildren disagrees with Children",
         {{"[TreeRoot]\nNumChildren=8", "[TreeRoot]\nNumChildren=9"}},
         "TreeRoot",
         "NumChildren is 9 but Children names 8"},
        {"port category moved to the second level",
         {{"NumChildren=8\nChildren=Paper,Finishing,Quality,Setup,PCL,PostScript,Parallel,USB",
           "NumChildren=7\nChildren=Paper,Finishing,Quality,Setup,PCL,PostScript,Parallel"},
          {"NumChildren=4\nChildren=PaperLoading,PaperTexture,PaperWeight,CustomTypes",
           "NumChildren=5\nChildren=PaperLoading,PaperTexture,PaperWeight,CustomTypes,USB"}},
         "USB",
         "must be first-level nodes"},
    };
    char tmpl[] = "/tmp/nalo-modelcheck-XXXXXX";
    // Each faulty copy goes to its own numbered file in a fresh temporary folder.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    int n = 0;
    for (const auto& f : faults) {
        std::string text = original;
        for (const auto& [from, to] : f.replace) {
            size_t at = text.find(from);
            // A search text that is no longer in the shipped file stops the test, which keeps the
            // faults in step with that file.
            ASSERT_NE(at, std::string::npos) << f.what << ": the file no longer holds " << from;
            text.replace(at, from.size(), to);
        }
        std::string path = dir + "/fault" + std::to_string(n++) + ".ini";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it is checked.
        std::ofstream(path) << text;
        auto problems = CheckModelFile(path);
        // Only the expected message is required, and any other problems the fault causes are
        // allowed.
        EXPECT_TRUE(Mentions(problems, f.section, f.expected))
            << f.what << ": expected " << f.section << ": " << f.expected << Describe(problems);
    }
    std::filesystem::remove_all(dir);
}

TEST(ModelCheck, LeavesTheProcessTemplatesAlone) {
    // Sets a known process state first, so the test can see that the check changes none of it.
    ResetTemplates();
    SetModelFile("some.ini");
    EXPECT_TRUE(CheckModelFile(kCorvane).empty());
    EXPECT_FALSE(Templates().loaded);
    EXPECT_TRUE(Templates().readTemplates.empty());
    EXPECT_TRUE(Templates().writeCommands.empty());
    EXPECT_EQ(Templates().modelFilePath, "some.ini");
    // Resets again so that later tests start from empty templates.
    ResetTemplates();
}

TEST(ModelCheck, ReportsAnUnreadableFile) {
    auto problems = CheckModelFile("/nonexistent/nalo/model.ini");
    // An unreadable file must give exactly one problem.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text, "the file cannot be read");
}

}  // namespace
}  // namespace nalo::exchange
