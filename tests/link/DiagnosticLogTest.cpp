// The diagnostic log: entry format, level bits, dump lines, reset at start, and the link's
// registry key that selects the level and the reply wait.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "link/DiagnosticLog.h"
#include "link/LinkFixture.h"
#include "link/LinkRegistry.h"
#include "link/LinkState.h"

namespace nalo::link::testing {
namespace {

// Key the link reads at SlcInit for LoggingLevel and USBSendTimeout; when it is missing, SlcInit
// creates it and writes LoggingLevel 0, as the missing-key test checks.
constexpr const char* kKey = "SOFTWARE\\CORVANE\\CORSLC";

using DiagnosticLogTest = LinkTest;

// No level is set here, so neither the port traffic nor a message carrying the outline, trace and
// data bits writes anything, and the log file is never even created.
TEST_F(DiagnosticLogTest, LevelZeroCreatesNoFile) {
    std::string path = machine.dir.File("settings.npa");
    SlcOpenPort(path);
    // The length 6 matches the six bytes Hex yields: A5, two length bytes, flags 50, command 31
    // and one data byte.
    SlcSendCommand(path, Hex("A5 0003 50 31 00").data(), 6, nullptr, nullptr);
    SlcClosePort(path);
    LogMessage(kLogOutline | kLogTrace | kLogData, "never\n");
    EXPECT_FALSE(FileExists(machine.LogPath()));
}

// Level zero must not truncate a log left by an earlier run; only a non-zero level empties it at
// SlcInit.
TEST_F(DiagnosticLogTest, LevelZeroLeavesAnExistingLogUntouched) {
    std::ofstream(machine.LogPath()) << "earlier run\n";
    SlcInit();
    EXPECT_EQ(ReadText(machine.LogPath()), "earlier run\n");
}

// The level is set before SlcInit so that the init sees a non-zero level and truncates the file;
// level 16 alone is enough, the outline bit is not needed.
TEST_F(DiagnosticLogTest, NonZeroLevelEmptiesTheLogAtStart) {
    std::ofstream(machine.LogPath()) << "earlier run\n";
    SetLoggingLevel(16);
    SlcInit();
    EXPECT_EQ(ReadText(machine.LogPath()), "");
}

// At level 1 SlcOpenPort logs once on entry and once on return; each entry is the fixed time, the
// tick 4242, a colon and the message, and the logger adds a newline after messages that already
// end with one, so a blank line follows each entry.
TEST_F(DiagnosticLogTest, EntryIsTimeTickAndMessage) {
    SetLoggingLevel(1);
    std::string path = machine.dir.File("a.npa");
    SlcOpenPort(path);
    EXPECT_EQ(ReadText(machine.LogPath()), "12:34:56 4242: SlcOpenPort(" + path + ")\n\n" +
                                               "12:34:56 4242: SlcOpenPort(" + path +
                                               ") - returning 0\n\n");
}

// At level 2 the outline entries of SlcOpenPort and SlcSendCommand and the hex dump are all
// absent, while the file port's note about the response-requested command still appears.
TEST_F(DiagnosticLogTest, LevelsAreBitsNotAThreshold) {
    SetLoggingLevel(2);
    std::string path = machine.dir.File("a.npa");
    SlcOpenPort(path);
    SlcSendCommand(path, Hex("A5 0003 50 31 00").data(), 6, nullptr, nullptr);
    std::string log = ReadText(machine.LogPath());
    EXPECT_EQ(log.find("SlcOpenPort("), std::string::npos);      // level 1
    EXPECT_EQ(log.find("SlcSendCommand()"), std::string::npos);  // level 1
    EXPECT_EQ(log.find(" | "), std::string::npos);               // level 16 dump
    EXPECT_NE(log.find("12:34:56 4242: FileSendCommand(): response requested, tweaking command "
                       "buffer\n\n"),
              std::string::npos);
}

// A dump writes one entry per started group of 16 bytes plus a closing entry with an empty
// message, so 0, 16 and 17 bytes give 1, 2 and 3 entries, counted by their time-and-tick prefix.
TEST_F(DiagnosticLogTest, DumpLinesForZeroSixteenAndSeventeenBytes) {
    SetLoggingLevel(16);
    SlcInit();
    const std::string empty = "12:34:56 4242: \n";
    struct {
        size_t count;
        size_t lines;
    } cases[] = {{0, 0}, {16, 1}, {17, 2}};
    for (const auto& c : cases) {
        // Truncating between cases keeps each count from including the entries of the case before
        // it.
        std::ofstream(machine.LogPath(), std::ios::trunc).close();
        Bytes bytes = Filler(c.count, 0x41);
        LogDump(bytes.data(), static_cast<uint16_t>(bytes.size()));
        std::string log = ReadText(machine.LogPath());
        size_t entries = 0;
        // Advancing past each hit keeps the same prefix from being counted twice.
        for (size_t at = 0; (at = log.find("12:34:56 4242: ", at)) != std::string::npos; ++at) {
            ++entries;
        }
        EXPECT_EQ(entries, c.lines + 1) << c.count << " bytes";
        EXPECT_EQ(log.substr(log.size() - empty.size()), empty);
    }
}

// DumpLine pads the hex column to sixteen three-character cells (48 characters), then adds " | "
// and one character per byte, printable ones as themselves and others as a dot; here 9 bytes fill
// 27 characters and 7 empty cells add the other 21.
TEST_F(DiagnosticLogTest, DumpLineLayout) {
    Bytes offline = Hex("A5 0006 50 E0 E70C 01 00");
    EXPECT_EQ(DiagnosticLog::DumpLine(offline.data(), offline.size()),
              "A5 00 06 50 E0 E7 0C 01 00 " + std::string(7 * 3, ' ') + " | ...P.....");
    // Filler counts up from 0x20, so this line covers the space and the punctuation up to 0x2F,
    // each printed as itself.
    Bytes text = Filler(16, 0x20);  // 0x20..0x2F
    EXPECT_EQ(DiagnosticLog::DumpLine(text.data(), text.size()),
              "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F  |  !\"#$%&'()*+,-./");
    // 0x1F and 0x7F just outside the printable range become dots while 0x7E shows as itself; the
    // three cells take 8 characters, and 40 spaces pad them to 48.
    Bytes edges = Hex("1F 7E 7F");
    EXPECT_EQ(DiagnosticLog::DumpLine(edges.data(), edges.size()),
              "1F 7E 7F" + std::string(13 * 3 + 1, ' ') + " | .~.");
}

// The message is cut to 1023 characters before the newline is added, so the 3000-character text
// leaves exactly 1023 x's.
TEST_F(DiagnosticLogTest, LongMessagesAreCut) {
    SetLoggingLevel(1);
    SlcInit();
    std::string longText(3000, 'x');
    LogMessage(kLogOutline, "%s", longText.c_str());
    EXPECT_EQ(ReadText(machine.LogPath()), "12:34:56 4242: " + std::string(1023, 'x') + "\n");
}

// SlcInit writes LoggingLevel 0 into the new key but no USBSendTimeout, and the reply wait takes
// its 12000 ms default.
TEST_F(DiagnosticLogTest, MissingKeyIsCreatedWithLevelZeroAndDefaultWait) {
    ASSERT_EQ(machine.registry.OpenKey(kKey), platform::RegStatus::NotFound);
    SlcInit();
    uint32_t level = 99;
    EXPECT_EQ(machine.registry.ReadDword(kKey, "LoggingLevel", level), platform::RegStatus::Ok);
    EXPECT_EQ(level, 0u);
    uint32_t timeout = 0;
    EXPECT_EQ(machine.registry.ReadDword(kKey, "USBSendTimeout", timeout),
              platform::RegStatus::NotFound);
    EXPECT_EQ(LinkState().responseWaitMs, 12000u);
    // The store behind the key is never writable by everyone.
    struct stat st {};
    ASSERT_EQ(::stat(machine.registry.FilePath().c_str(), &st), 0);
    // 0002 is the write permission bit for others in the file mode, which must be clear.
    EXPECT_EQ(st.st_mode & 0002, 0u);
}

// USBSendTimeout is given in seconds and kept in milliseconds (30 gives 30000); a missing
// LoggingLevel is written back as 0, and a present one is read back unchanged.
TEST_F(DiagnosticLogTest, RegistryValuesSetLevelAndWait) {
    struct {
        std::optional<uint32_t> level;
        std::optional<uint32_t> seconds;
        uint32_t expectLevel;
        uint32_t expectWait;
    } cases[] = {
        {19, 30, 19, 30000},
        {std::nullopt, 5, 0, 5000},  // LoggingLevel missing: written as 0
        {3, std::nullopt, 3, 12000},
    };
    for (const auto& c : cases) {
        // Resetting the link and recreating the key makes each case start from a key holding only
        // the values it sets.
        SlcResetForTests();
        machine.registry.DeleteKey(kKey);
        machine.registry.CreateKey(kKey);
        if (c.level)
            SetDword(machine.registry, kKey, "LoggingLevel", *c.level);
        if (c.seconds)
            SetDword(machine.registry, kKey, "USBSendTimeout", *c.seconds);
        SlcInit();
        EXPECT_EQ(LinkState().log.Level(), c.expectLevel);
        EXPECT_EQ(LinkState().responseWaitMs, c.expectWait);
        uint32_t stored = 99;
        machine.registry.ReadDword(kKey, "LoggingLevel", stored);
        EXPECT_EQ(stored, c.expectLevel);
    }
}

// Without a registry ReadLinkSettings gives the same defaults as an empty key: level 0 and a 12000
// ms wait.
TEST_F(DiagnosticLogTest, NoRegistryFallsBackToDefaults) {
    LinkSettings settings = ReadLinkSettings(nullptr);
    EXPECT_EQ(settings.loggingLevel, 0u);
    EXPECT_EQ(settings.responseWaitMs, 12000u);
}

}  // namespace
}  // namespace nalo::link::testing
