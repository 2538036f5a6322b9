// Command-file decoding: a hand-written command file and a parallel delivery read back into their
// items, every kind of malformed input flagged at its offset, every cut of a valid file handled
// within its bytes, and the exchange's own command file read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "exchange/CommandFileDecoder.h"
#include "exchange/Exchange.h"
#include "exchange/Templates.h"
#include "link/Slc.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"

namespace fs = std::filesystem;
using namespace nalo::exchange;

namespace {

// The ids after '=' (0100, 0204, 0208) are the identifiers that appear in the packets below as "01
// 00", "02 04" and "02 08".
const std::vector<std::string> kRead = {
    "Finish.Duplex=0100",
    "QUALITY.TONERDARKNESS=0204",
    "Custom.Name1=0208",
};
const std::vector<std::string> kWrite = {
    "*Finish.Duplex:Off=00",
    "Finish.Duplex:On=01",
    "*QUALITY.TONERDARKNESS:1..8..10=0000",
    "Custom.Name1:=",
};

// Spaces and '|' only separate fields for the reader and are dropped; the rest is read two hex
// digits at a time. A trailing odd digit is ignored, and a non-hex pair throws from std::stoul.
std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : text) {
        if (c != ' ' && c != '|')
            digits += c;
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// kStart is the 19-byte start packet that precedes every command. Each constant below is kStart
// plus one packet, so their sizes fix the offsets in the expected lines: kDuplexOn 33, kDarkness7
// 34, kNameAbc 35, and kOffline and kOnline 28 each.
const std::string kStart = "A5 00 10 80 A4 5B A4 5B 10 EF A4 5B 11 EE 00 FF 13 EC 2E ";
// start | A5 | len 0B | 40 | E0 | B2 write | count 1 | id 01 00 | length 1 | On
const std::string kDuplexOn = kStart + "A5 00 0B 40 E0 B2 03 | 00 01 | 01 00 | 00 01 | 01 ";
// start | A5 | len 0C | 40 | E0 | B2 write | count 1 | id 02 04 | length 2 | 7
const std::string kDarkness7 = kStart + "A5 00 0C 40 E0 B2 03 | 00 01 | 02 04 | 00 02 | 00 07 ";
// start | A5 | len 0D | 40 | E0 | B2 write | count 1 | id 02 08 | length 3 | "ABC"
const std::string kNameAbc = kStart + "A5 00 0D 40 E0 B2 03 | 00 01 | 02 08 | 00 03 | 41 42 43 ";
const std::string kOffline = kStart + "A5 00 06 40 E0 E7 0C 01 00 ";
const std::string kOnline = kStart + "A5 00 06 40 E0 E7 0C 00 00 ";

class CommandFileDecoderTest : public ::testing::Test {
  protected:
    // Each test gets fresh tables loaded from kRead and kWrite.
    void SetUp() override { LoadTemplateLines(tables_, kRead, kWrite); }

    // Decodes from an exact-size heap copy, so a read past the end is caught by the sanitizers.
    std::vector<std::string> Lines(const std::vector<uint8_t>& bytes, bool* wellFormed = nullptr) {
        // An empty input still gets a one-byte buffer, while the decoder is told its size is 0.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        // The report is turned into text lines with FormatCommandFileEntry; well-formedness is
        // copied out only when asked for.
        CommandFileReport report = DecodeCommandFile(copy.get(), bytes.size(), tables_);
        if (wellFormed)
            *wellFormed = report.WellFormed();
        std::vector<std::string> lines;
        for (const auto& e : report.entries)
            lines.push_back(FormatCommandFileEntry(e));
        return lines;
    }

    TemplateState tables_;
};

TEST_F(CommandFileDecoderTest, HandWrittenCommandFileAndParallelDelivery) {
    bool ok = false;
    // Worked offsets: the three setting files take 33 + 34 + 35 = 102 bytes. The online file's
    // start packet runs from 102 to 121, so its online packet is reported at offset 121.
    EXPECT_EQ(Lines(Hex(kDuplexOn + kDarkness7 + kNameAbc + kOnline), &ok),
              (std::vector<std::string>{"FINISH.DUPLEX:ON", "QUALITY.TONERDARKNESS:7",
                                        "CUSTOM.NAME1:ABC", "# online request at offset 121"}));
    EXPECT_TRUE(ok);

    // What a parallel port receives: offline.npa, then the commands with online at the end;
    // a restore-defaults packet (A5 00 05 40 E0 E7 08 00) is recognised too.
    EXPECT_EQ(Lines(Hex(kOffline + kDuplexOn + kStart + "A5 00 05 40 E0 E7 08 00 " + kOnline), &ok),
              (std::vector<std::string>{"# offline request at offset 19", "FINISH.DUPLEX:ON",
                                        "# restore factory defaults at offset 80",
                                        "# online request at offset 107"}));
    EXPECT_TRUE(ok);
}

TEST_F(CommandFileDecoderTest, MalformedInputIsFlaggedAtItsOffset) {
    struct Case {
        const char* what;
        std::string hex;
        const char* line;  // the first problem line expected
    };
    // Setting-level faults are reported at the setting's offset: 19 for the start packet plus 9
    // for the packet header, flags, command and count gives 28. Faults in the whole packet are
    // reported at 19. For example, "packet cut off" declares length 11 but only 7 bytes follow its
    // 3-byte header. "Header cut off" leaves 2 bytes at 33, the end of kDuplexOn.
    const Case cases[] = {
        {"empty input", "", "error at offset 0: empty input: no packet at all"},
        {"junk before the first packet", "00 11 " + kDuplexOn,
         "error at offset 0: 2 byte(s) outside any packet (no start byte A5)"},
        {"start packet with a wrong byte",
         "A5 00 10 80 A4 5B A4 5B 10 EF A4 5B 11 EE 00 FF 13 EC 2F A5 00 06 40 E0 E7 0C 00 00",
         "error at offset 0: bad start packet"},
        {"length below flags and command", kStart + "A5 00 01 40 E0 " + kOnline,
         "error at offset 19: bad length 1: no room for flags and command"},
        {"packet cut off", kStart + "A5 00 0B 40 E0 B2 03 00 01 01",
         "error at offset 19: truncated packet: length 11, only 7 byte(s) follow"},
        {"header cut off", kDuplexOn + "A5 00",
         "error at offset 33: truncated packet: 2 byte(s) left, a packet has at least 5"},
        {"unknown identifier", kStart + "A5 00 0B 40 E0 B2 03 | 00 01 | 0F 0F | 00 01 | 01",
         "error at offset 28: unknown identifier 0F0F"},
        {"list value not in the model",
         kStart + "A5 00 0B 40 E0 B2 03 | 00 01 | 01 00 | 00 01 | 07",
         "error at offset 28: value 07 maps to no value of FINISH.DUPLEX"},
        {"number wider than four bytes",
         kStart + "A5 00 0F 40 E0 B2 03 | 00 01 | 02 04 | 00 05 | 00 00 00 00 07",
         "error at offset 28: value 0000000007 maps to no value of QUALITY.TONERDARKNESS"},
        {"empty list value", kStart + "A5 00 0A 40 E0 B2 03 | 00 01 | 01 00 | 00 00",
         "error at offset 28: value (empty) maps to no value of FINISH.DUPLEX"},
        {"value running past the packet",
         kStart + "A5 00 0B 40 E0 B2 03 | 00 01 | 01 00 | 00 05 | 01",
         "error at offset 28: bad length: value of 5 byte(s), only 1 in the packet"},
        {"count beyond the records", kStart + "A5 00 0B 40 E0 B2 03 | 00 02 | 01 00 | 00 01 | 01",
         "error at offset 19: bad length: the packet holds 1 of its 2 setting(s)"},
        {"setting header cut by the packet's end",
         kStart + "A5 00 0D 40 E0 B2 03 | 00 02 | 01 00 | 00 01 | 01 | 02 04",
         "error at offset 33: bad length: setting 2 of 2 cut off"},
        {"bytes after the last setting",
         kStart + "A5 00 0D 40 E0 B2 03 | 00 01 | 01 00 | 00 01 | 01 | 99 99",
         "error at offset 33: bad length: 2 byte(s) after the last setting"},
        {"command without a start packet", "A5 00 06 40 E0 E7 0C 00 00",
         "error at offset 0: command without a start packet before it"},
        {"start packet at the end", kOnline + kStart,
         "error at offset 28: start packet without a command"},
        {"a command that has no place in a command file", kStart + "A5 00 06 50 E0 EB 00 00 B2",
         "error at offset 19: unknown command E0EB0000..."},
        {"command-error flags", kStart + "A5 00 06 88 E0 E7 0C 00 00",
         "error at offset 19: unexpected flags 88"},
    };
    for (const Case& c : cases) {
        // Starting from true makes EXPECT_FALSE depend on what the decoder reported.
        bool ok = true;
        std::vector<std::string> lines = Lines(Hex(c.hex), &ok);
        EXPECT_FALSE(ok) << c.what;
        bool found = false;
        // The expected line may be preceded or followed by other entries; it only has to appear
        // somewhere.
        for (const auto& l : lines)
            found = found || l == c.line;
        EXPECT_TRUE(found) << c.what << ": got\n" << ::testing::PrintToString(lines);
    }
}

TEST_F(CommandFileDecoderTest, EveryCutOfAValidFileStaysInsideItsBytes) {
    // The file is 124 bytes, and boundaries becomes {0, 28, 61, 96, 124}.
    const std::vector<uint8_t> whole = Hex(kOffline + kDuplexOn + kNameAbc + kOnline);
    std::vector<size_t> boundaries = {0};
    for (const std::string& part : {kOffline, kDuplexOn, kNameAbc, kOnline}) {
        boundaries.push_back(boundaries.back() + Hex(part).size());
    }
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        bool ok = false;
        std::vector<std::string> lines =
            Lines(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)), &ok);
        const bool atBoundary =
            cut > 0 && std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        // A cut is one fault, reported once (the packet cut off, or the start packet left
        // alone); a cut after a setting also leaves the printer offline, reported once more.
        const size_t cutProblems = atBoundary ? 0 : 1;
        // Worked cases: a cut at 20 has one problem, and 61 has one (left offline). 70 has two,
        // and 124 has none.
        const bool leavesOffline = cut >= boundaries[2] && cut < whole.size();
        const size_t expected = cutProblems + (leavesOffline ? 1 : 0);
        EXPECT_EQ(ok, expected == 0) << "cut at " << cut;
        size_t problems = 0;
        for (const auto& l : lines)
            problems += l.rfind("error at offset", 0) == 0;
        EXPECT_EQ(problems, expected)
            << "cut at " << cut << ": " << ::testing::PrintToString(lines);
    }
}

TEST_F(CommandFileDecoderTest, FileThatLeavesThePrinterOfflineIsAProblem) {
    bool ok = true;
    // A save killed before its last 28 bytes: whole packets, but no online request.
    EXPECT_EQ(Lines(Hex(kDuplexOn + kDarkness7), &ok),
              (std::vector<std::string>{"FINISH.DUPLEX:ON", "QUALITY.TONERDARKNESS:7",
                                        "error at offset 67: no online request at the end: a "
                                        "printer given this file stays offline"}));
    EXPECT_FALSE(ok);
    // The offline file alone is what it should be.
    EXPECT_EQ(Lines(Hex(kOffline), &ok),
              (std::vector<std::string>{"# offline request at offset 19"}));
    EXPECT_TRUE(ok);
}

// The exchange's own command file and offline.npa decode back into the items written.
TEST_F(CommandFileDecoderTest, ExchangeCommandFileReadsBack) {
    char tmpl[] = "/tmp/nalo-decode-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    const std::string model = (dir / "model.ini").string();
    {
        std::ofstream out(model);
        out << "[NPA READ SETTING]\n";
        for (const auto& l : kRead)
            out << l << "\n";
        out << "[NPA WRITE VALUES]\n";
        for (const auto& l : kWrite)
            out << l << "\n";
    }
    // A fake clock keeps the exchange's pauses from taking real time. The registry, state
    // directory and log all live in the temporary folder.
    nalo::platform::FakeClock clock;
    nalo::platform::Platform context = nalo::platform::linuxbackend::DefaultPlatform();
    nalo::platform::Registry registry((dir / "registry.reg").string());
    context.registry = &registry;
    context.stateDir = dir.string();
    context.clock = &clock;
    context.logPath = (dir / "CorSlc32.log").string();
    {
        nalo::platform::PlatformScope scope(context);
        // Link and exchange state are reset on entering and leaving the scope, so nothing carries
        // over into or out of this test.
        nalo::link::SlcResetForTests();
        ResetExchangeForTests();
        SetModelFile(model);
        std::vector<std::string> items = {"Finish.Duplex:On", "QUALITY.TONERDARKNESS:7",
                                          "Custom.Name1:abc"};
        // Flag 1 writes a command file; "abc" is expected to read back as "ABC". offline.npa is
        // read from the same folder afterwards.
        EXPECT_EQ(WritePrinterSettings((dir / "settings.npa").string(), items, 1), 0);
        CloseSettingsEngine((dir / "settings.npa").string());
        ResetExchangeForTests();
        nalo::link::SlcResetForTests();
    }
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    TemplateState tables;
    // The decoder gets its own tables, loaded from the file, not the exchange's tables.
    LoadTemplateSections(tables, model);
    bool ok = false;
    const std::vector<uint8_t> file = read(dir / "settings.npa");
    // The report is decoded here, not through Lines, so its lines can be printed if the file is
    // not well-formed.
    CommandFileReport report = DecodeCommandFile(file.data(), file.size(), tables);
    std::vector<std::string> lines;
    for (const auto& e : report.entries)
        lines.push_back(FormatCommandFileEntry(e));
    EXPECT_TRUE(report.WellFormed()) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"FINISH.DUPLEX:ON", "QUALITY.TONERDARKNESS:7",
                                        "CUSTOM.NAME1:ABC", "# online request at offset 121"}));
    EXPECT_EQ(Lines(read(dir / "offline.npa"), &ok),
              (std::vector<std::string>{"# offline request at offset 19"}));
    EXPECT_TRUE(ok);
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing at the end of the test.
    fs::remove_all(dir, ec);
}

}  // namespace
