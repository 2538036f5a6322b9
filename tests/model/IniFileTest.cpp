// The profile reader: lookups as the model description files rely on them, and the once-per-file
// read from disk.
#include "model/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "model/TempDir.h"

namespace nalo::model {
namespace {

using testing::TempDir;

// One fixture covers the whitespace, quoting, comment, case and duplicate rules.
const char* const kFixture =
    "; a comment before any section\r\n"
    "orphan=before any section\r\n"
    "[Setting]\r\n"
    "NpaName=Paper.Source\r\n"
    "  Padded Key  =   padded value   \r\n"
    "Quoted=\"  keep inner blanks  \"\r\n"
    "Single='x'\r\n"
    "HalfQuoted=\"open only\r\n"
    ";Commented=yes\r\n"
    "Empty=\r\n"
    "Utf8=送紙匣 1\r\n"
    "Dup=first\r\n"
    "DUP=second\r\n"
    "Num=42\r\n"
    "NegNum= -17abc\r\n"
    "PlusNum=+8\r\n"
    "NotNum=abc\r\n"
    "Huge=99999999999999\r\n"
    "HugeNeg=-99999999999999\r\n"
    "Eq=a=b\r\n"
    "[ setting ]\r\n"
    "Second=from the duplicate section\r\n"
    "[Other]\n"
    "Key=lf only\n";

// One row of the GetString table. The name only labels the generated test, and section, key, def
// and size go straight to GetString. The size works as a buffer size that counts a closing NUL, so
// a result holds at most size - 1 bytes; expected is the whole string returned.
struct StringCase {
    const char* name;
    const char* section;
    const char* key;
    const char* def;
    size_t size;
    const char* expected;
};

// Each case parses kFixture again through FromText, so no case depends on the file cache or on
// another case.
class IniStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(IniStringTest, GetString) {
    const StringCase& c = GetParam();
    auto ini = IniFile::FromText(kFixture);
    EXPECT_EQ(ini->GetString(c.section, c.key, c.def, c.size), c.expected);
}

// The size cases trace as follows. With 6, only 5 bytes fit, so "Paper.Source" becomes "Paper".
// With 3, the two bytes that fit fall inside the first three-byte character, so nothing is kept;
// with 4, exactly that character fits. "[ setting ]" matches Setting once trimmed and case-folded,
// yet its key is never found.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniStringTest,
    ::testing::Values(
        StringCase{"plain", "Setting", "NpaName", "", 256, "Paper.Source"},
        StringCase{"section and key ignore case", "SETTING", "npaname", "", 256, "Paper.Source"},
        StringCase{"key and value trimmed", "Setting", "Padded Key", "", 256, "padded value"},
        StringCase{"lookup name trimmed", "Setting", "  NpaName ", "", 256, "Paper.Source"},
        StringCase{"double quotes removed", "Setting", "Quoted", "", 256, "  keep inner blanks  "},
        StringCase{"single quotes removed", "Setting", "Single", "", 256, "x"},
        StringCase{"unmatched quote kept", "Setting", "HalfQuoted", "", 256, "\"open only"},
        StringCase{"comment line is no key", "Setting", ";Commented", "d", 256, "d"},
        StringCase{"empty value is not the default", "Setting", "Empty", "d", 256, ""},
        StringCase{"utf8 untouched", "Setting", "Utf8", "", 256, "送紙匣 1"},
        StringCase{"first duplicate key wins", "Setting", "dup", "", 256, "first"},
        StringCase{"value keeps later equals signs", "Setting", "Eq", "", 256, "a=b"},
        StringCase{"missing key gives default", "Setting", "Nope", "def", 256, "def"},
        StringCase{"missing section gives default", "Nope", "NpaName", "def", 256, "def"},
        StringCase{"default loses trailing blanks", "Setting", "Nope", "def  ", 256, "def"},
        StringCase{"cut to size - 1", "Setting", "NpaName", "", 6, "Paper"},
        StringCase{"default cut too", "Setting", "Nope", "default", 4, "def"},
        StringCase{"size 1 gives empty", "Setting", "NpaName", "", 1, ""},
        StringCase{"size 0 gives empty", "Setting", "NpaName", "", 0, ""},
        // "送" is three bytes: a cut inside it drops the whole character.
        StringCase{"cut never splits utf8", "Setting", "Utf8", "", 3, ""},
        StringCase{"cut after whole utf8", "Setting", "Utf8", "", 4, "送"},
        StringCase{"only first of duplicate sections", "Setting", "Second", "d", 256, "d"},
        StringCase{"lf line ends", "Other", "Key", "", 256, "lf only"},
        StringCase{"lines before a section belong to none", "", "orphan", "d", 256, "d"}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in a parameter name, so every other
        // character becomes '_', e.g. "cut to size - 1" becomes "cut_to_size___1"; the names must
        // also stay distinct.
        std::string n = info.param.name;
        for (char& ch : n) {
            // isalnum needs an unsigned char value, because a plain char holding a byte above 127
            // would be negative.
            if (!isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return n;
    });

// Leading blanks are trimmed and reading stops at the first non-digit, so " -17abc" gives -17 and
// "+8" gives 8. A value with no digits, such as "abc", gives 0 rather than the default.
TEST(IniFile, GetIntReadsTheDecimalAtTheStart) {
    auto ini = IniFile::FromText(kFixture);
    EXPECT_EQ(ini->GetInt("setting", "num", 5), 42);
    EXPECT_EQ(ini->GetInt("Setting", "NegNum", 5), -17);
    EXPECT_EQ(ini->GetInt("Setting", "PlusNum", 5), 8);
    EXPECT_EQ(ini->GetInt("Setting", "NotNum", 5), 0);
    EXPECT_EQ(ini->GetInt("Setting", "Missing", 120), 120);
    EXPECT_EQ(ini->GetInt("Setting", "Empty", 40), 40);  // an empty value counts as missing
    // Values out of range saturate instead of wrapping: 99999999999999 becomes INT_MAX.
    EXPECT_EQ(ini->GetInt("Setting", "Huge", 0), 2147483647);
    // Written as -2147483647 - 1 because 2147483648 does not fit in an int, so the literal
    // -2147483648 would negate a wider type.
    EXPECT_EQ(ini->GetInt("Setting", "HugeNeg", 0), -2147483647 - 1);
}

// GetSection returns every trimmed line that is neither blank nor a comment, whether or not it
// holds '=', and stops at the next header.
TEST(IniFile, GetSectionGivesWholeLinesWithinTheBuffer) {
    auto ini = IniFile::FromText(
        "[DriverNames]\n"
        "Corvane Q380\n"
        "  Driver = with equals  \n"
        "; not a driver\n"
        "\n"
        "Q380n\n"
        "[Next]\n"
        "x=1\n");
    EXPECT_EQ(ini->GetSection("drivernames"),
              (std::vector<std::string>{"Corvane Q380", "Driver = with equals", "Q380n"}));
    // 13 + 21 bytes for the first two lines plus the closing NUL: the third line is lost.
    EXPECT_EQ(ini->GetSection("DriverNames", 13 + 21 + 1),
              (std::vector<std::string>{"Corvane Q380", "Driver = with equals"}));
    // Each line costs its length plus a NUL: "Corvane Q380" takes 12 + 1 = 13 bytes and "Driver =
    // with equals" takes 20 + 1 = 21. With 34 bytes the second line plus the final NUL no longer
    // fit, and with 1 byte only the final NUL fits.
    EXPECT_EQ(ini->GetSection("DriverNames", 13 + 21), (std::vector<std::string>{"Corvane Q380"}));
    EXPECT_TRUE(ini->GetSection("DriverNames", 1).empty());
    EXPECT_TRUE(ini->GetSection("Missing").empty());
}

TEST(IniFile, SplitListSkipsEmptyItemsAndKeepsBlanks) {
    // Items are not trimmed, so " Off " keeps its blanks.
    EXPECT_EQ(IniFile::SplitList("A4,,Letter"), (std::vector<std::string>{"A4", "Letter"}));
    EXPECT_EQ(IniFile::SplitList(",On, Off ,"), (std::vector<std::string>{"On", " Off "}));
    EXPECT_TRUE(IniFile::SplitList("").empty());
    EXPECT_TRUE(IniFile::SplitList(",,,").empty());
}

// "[ setting ]" is the same section as "[Setting]", so it is listed once under its first spelling,
// and "orphan" before any header adds no name.
TEST(IniFile, SectionNamesInFileOrderOncePerName) {
    auto ini = IniFile::FromText(kFixture);
    EXPECT_EQ(ini->SectionNames(), (std::vector<std::string>{"Setting", "Other"}));
}

TEST(IniFile, ByteOrderMarkDoesNotHideTheFirstSection) {
    // The three leading bytes are the UTF-8 byte order mark; unless it is skipped, the first line
    // does not start with '[' and [OEM] is lost.
    auto ini = IniFile::FromText("\xEF\xBB\xBF[OEM]\nOEMString=Arvo\n");
    EXPECT_EQ(ini->GetString("OEM", "OEMString"), "Arvo");
}

TEST(IniFile, FileIsReadFromDiskOnce) {
    // Open caches by path, so the cache is cleared first to keep an entry from another test from
    // answering.
    IniFile::ClearCache();
    TempDir dir;
    std::string path = dir.Write("model.ini", "[OEM]\nOEMString=Arvo\n");
    auto first = IniFile::Open(path);
    EXPECT_TRUE(first->Exists());
    EXPECT_EQ(first->GetString("OEM", "OEMString"), "Arvo");

    // With the file gone, Open still serves the cached copy, and Exists still reports true for it.
    std::filesystem::remove(path);
    auto again = IniFile::Open(path);
    EXPECT_TRUE(again->Exists());
    EXPECT_EQ(again->GetString("OEM", "OEMString"), "Arvo");

    // Rewriting the file changes nothing either, until the cache is cleared.
    dir.Write("model.ini", "[OEM]\nOEMString=Other\n");
    EXPECT_EQ(IniFile::Open(path)->GetString("OEM", "OEMString"), "Arvo");
    IniFile::ClearCache();
    EXPECT_EQ(IniFile::Open(path)->GetString("OEM", "OEMString"), "Other");
}

TEST(IniFile, MissingFileReadsAsEmpty) {
    IniFile::ClearCache();
    TempDir dir;
    // Opening an absent file still gives an object: Exists is false and every lookup falls back to
    // its default.
    auto ini = IniFile::Open((dir.Path() / "absent.ini").string());
    EXPECT_FALSE(ini->Exists());
    EXPECT_EQ(ini->GetString("OEM", "OEMString", "d"), "d");
    EXPECT_EQ(ini->GetInt("TreeRoot", "NumChildren", 0), 0);
}

// Eight threads open one path at once and must all get the same instance, so the cache has to hand
// out one shared copy under concurrent first use.
TEST(IniFile, ConcurrentOpensShareOneCopy) {
    IniFile::ClearCache();
    TempDir dir;
    std::string path = dir.Write("model.ini", "[OEM]\nOEMString=Arvo\n");
    std::vector<std::shared_ptr<const IniFile>> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] { seen[i] = IniFile::Open(path); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const auto& s : seen) {
        EXPECT_EQ(s.get(), seen[0].get());
    }
}

}  // namespace
}  // namespace nalo::model
