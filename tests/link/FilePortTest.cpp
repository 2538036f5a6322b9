// File and parallel ports: the byte streams they produce, the temporary files of the parallel
// port and their delivery, the port-kind rule and the result codes of the operations.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link/FilePort.h"
#include "link/LinkFixture.h"
#include "link/LinkState.h"

namespace nalo::link::testing {
namespace {

// NPA start: A5 | len 0010 | flags 80 | cmd A4 | 14 data bytes.
const Bytes kStart = Hex("A5 0010 80 A4 5BA4 5B10 EFA4 5B11 EE00 FF13 EC2E");
// A command asking for a response: A5 | len 0006 | flags 50 | cmd 31 | data 0102 0304.
const Bytes kCommand50 = Hex("A5 0006 50 31 0102 0304");
// The same as it lands in a file: flags 40.
const Bytes kCommand40 = Hex("A5 0006 40 31 0102 0304");
// A second command without the response bit: A5 | len 0004 | flags 00 | cmd 32 | data AABB.
const Bytes kCommand00 = Hex("A5 0004 00 32 AABB");
// Offline and online, file forms: A5 | len 0006 | flags 40 | cmd E0 | E7 0C state 00.
const Bytes kFileOffline = Hex("A5 0006 40 E0 E70C 01 00");
// Offline and online differ only in the state byte after E7 0C: 01 takes the printer offline, 00
// brings it back.
const Bytes kFileOnline = Hex("A5 0006 40 E0 E70C 00 00");

using FilePort = LinkTest;

// The reply arguments stay null unless a test passes its own, and the byte count is narrowed to
// the 16 bits the link takes.
int Send(const std::string& port, const Bytes& command, uint32_t* replyLength = nullptr,
         uint8_t* reply = nullptr) {
    return SlcSendCommand(port, command.data(), static_cast<uint16_t>(command.size()), reply,
                          replyLength);
}

// A file port writes a start packet before each command, so two sends give two start packets; the
// command sent with flags 50 lands with flags 40, and the caller's reply length of 77 comes back
// unchanged.
TEST_F(FilePort, CommandLandsAfterTheStartPacketWithTheResponseBitCleared) {
    std::string path = machine.dir.File("settings.npa");
    ASSERT_EQ(SlcOpenPort(path), SLC_OK);
    uint8_t reply[16];
    uint32_t replyLength = 77;
    EXPECT_EQ(Send(path, kCommand50, &replyLength, reply), SLC_OK);
    EXPECT_EQ(replyLength, 77u);  // left as the caller set it
    EXPECT_EQ(Send(path, kCommand00), SLC_OK);
    EXPECT_EQ(SlcClosePort(path), SLC_OK);
    EXPECT_EQ(ReadFile(path), Concat({kStart, kCommand40, kStart, kCommand00}));
}

// Packet adds a 5-byte header, so 507 data bytes make a 512-byte command, which is accepted, and
// 508 make 513, which is refused with SLC_SEND_TOOLARGE before anything, not even a start packet,
// reaches the file.
TEST_F(FilePort, CommandLengthLimitIs512Bytes) {
    std::string path = machine.dir.File("limit.npa");
    ASSERT_EQ(SlcOpenPort(path), SLC_OK);
    Bytes largest = Packet(0x00, 0x40, Bytes(512 - 5, 0x33));
    Bytes tooLarge = Packet(0x00, 0x40, Bytes(513 - 5, 0x33));
    EXPECT_EQ(Send(path, tooLarge), SLC_SEND_TOOLARGE);
    EXPECT_EQ(ReadFile(path).size(), 0u);
    EXPECT_EQ(Send(path, largest), SLC_OK);
    SlcClosePort(path);
    EXPECT_EQ(ReadFile(path), Concat({kStart, largest}));
}

// Going offline on a file port writes offline.npa in the same folder, holding the 19-byte start
// packet and the 9-byte offline command (28 bytes), while going online appends its command to the
// port file itself.
TEST_F(FilePort, SavingACommandFileWritesOfflineBesideIt) {
    std::string path = machine.dir.File("settings.npa");
    ASSERT_EQ(SlcOpenPort(path), SLC_OK);
    EXPECT_EQ(SlcOffline(path, 1), SLC_OK);
    EXPECT_EQ(Send(path, kCommand50), SLC_OK);
    EXPECT_EQ(SlcOffline(path, 0), SLC_OK);
    EXPECT_EQ(SlcClosePort(path), SLC_OK);
    EXPECT_EQ(ReadFile(path), Concat({kStart, kCommand40, kStart, kFileOnline}));
    Bytes offline = ReadFile(machine.dir.File("offline.npa"));
    EXPECT_EQ(offline, Concat({kStart, kFileOffline}));
    EXPECT_EQ(offline.size(), 28u);
}

// Port names match case-sensitively: a path that differs only in case counts as not open, so send
// and offline fail and closing it succeeds without touching the open port; after the real close
// the name is no longer open either.
TEST_F(FilePort, OperationsOnAPortThatIsNotOpen) {
    std::string path = machine.dir.File("Settings.npa");
    ASSERT_EQ(SlcOpenPort(path), SLC_OK);
    std::string otherCase = machine.dir.File("settings.npa");
    EXPECT_EQ(Send(otherCase, kCommand00), SLC_PORT_NOTOPEN);
    EXPECT_EQ(SlcOffline(otherCase, 1), SLC_PORT_NOTOPEN);
    EXPECT_EQ(SlcClosePort(otherCase), SLC_OK);  // changes nothing
    EXPECT_EQ(Send(path, kCommand00), SLC_OK);
    EXPECT_EQ(SlcClosePort(path), SLC_OK);
    EXPECT_EQ(Send(path, kCommand00), SLC_PORT_NOTOPEN);
    EXPECT_EQ(Send("", kCommand00), SLC_PORT_NOTOPEN);  // no port: not even the empty name
}

struct KindCase {
    const char* name;
    PortKind kind;
};

class PortKindRule : public ::testing::TestWithParam<KindCase> {};

// Only the first three characters decide the kind, and only in upper case: "LPT" gives a parallel
// port, "USB" a USB port, and anything else, including lower case, a two-letter name or a full
// path, is a file.
TEST_P(PortKindRule, FirstThreeCharactersCaseSensitive) {
    EXPECT_EQ(KindOfPort(GetParam().name), GetParam().kind) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Names, PortKindRule,
                         ::testing::Values(KindCase{"LPT1", PortKind::Parallel},
                                           KindCase{"LPTsave.npa", PortKind::Parallel},
                                           KindCase{"USB001", PortKind::Usb},
                                           KindCase{"USBsave.npa", PortKind::Usb},
                                           KindCase{"lpt1", PortKind::File},
                                           KindCase{"usb001", PortKind::File},
                                           KindCase{"LP", PortKind::File},
                                           KindCase{"/home/a/USB001.npa", PortKind::File}));

// Relative names are resolved in the working directory; run those cases in the test's folder.
class InTempFolder : public LinkTest {
  protected:
    // Saves the working directory, or "." if getcwd fails, and moves into the test's folder so
    // relative port names create files there; the destructor moves back.
    InTempFolder() {
        char* cwd = ::getcwd(nullptr, 0);
        previous_ = cwd ? cwd : ".";
        std::free(cwd);
        EXPECT_EQ(::chdir(machine.dir.Path().c_str()), 0);
    }
    ~InTempFolder() override { EXPECT_EQ(::chdir(previous_.c_str()), 0); }

  private:
    std::string previous_;
};

// "lpt1" is a file port and is saved in the working folder when it closes, while "USBsave.npa" is
// taken as a USB port and, with no printer on the fake bus, fails to open and leaves no file
// behind.
TEST_F(InTempFolder, RelativeNamesFollowThePortKindRule) {
    EXPECT_EQ(SlcOpenPort("lpt1"), SLC_OK);  // lower case: a file, saved when the port closes
    EXPECT_EQ(SlcClosePort("lpt1"), SLC_OK);
    EXPECT_TRUE(FileExists(machine.dir.File("lpt1")));
    EXPECT_EQ(SlcOpenPort("USBsave.npa"), SLC_OPEN_FAIL);  // a USB port name, no printer
    EXPECT_FALSE(FileExists(machine.dir.File("USBsave.npa")));
}

// A parallel open collects commands into a temporary file named from the port's first three
// letters and a hex counter; LPT20 is counter 0x20, so the reopen takes LPT21.
TEST_F(FilePort, ParallelPortCollectsIntoNumberedTemporaryFiles) {
    ASSERT_EQ(SlcOpenPort("LPT1"), SLC_OPEN_UNIDIRECTIONAL);
    EXPECT_EQ(LinkState().tempFileName, machine.files.tempDir + "/LPT20.TMP");
    EXPECT_EQ(Send("LPT1", kCommand50), SLC_OK);
    // Opening again drops the first file undelivered and takes the next number.
    ASSERT_EQ(SlcOpenPort("LPT1"), SLC_OPEN_UNIDIRECTIONAL);
    EXPECT_EQ(LinkState().tempFileName, machine.files.tempDir + "/LPT21.TMP");
    // The dropped file keeps what was sent to it, and nothing is copied to the port or removed.
    EXPECT_EQ(ReadFile(machine.files.tempDir + "/LPT20.TMP"), Concat({kStart, kCommand40}));
    EXPECT_TRUE(machine.files.copies.empty());
    EXPECT_TRUE(machine.files.removedDosDevices.empty());
}

// Closing copies offline.npa to the port first, waits 5000 ms on the clock, then copies the
// temporary file, which holds the command and the online packet; both files are deleted
// afterwards.
TEST_F(FilePort, ParallelCloseDeliversOfflineFirstThenCommandsFiveSecondsLater) {
    ASSERT_EQ(SlcOpenPort("LPT1"), SLC_OPEN_UNIDIRECTIONAL);
    std::string temp = LinkState().tempFileName;
    std::string offline = machine.files.tempDir + "/offline.npa";
    EXPECT_EQ(SlcOffline("LPT1", 1), SLC_OK);
    EXPECT_EQ(Send("LPT1", kCommand50), SLC_OK);
    EXPECT_EQ(SlcOffline("LPT1", 0), SLC_OK);
    // The sleep is measured from here so that only the close's wait counts.
    uint64_t sleptBefore = machine.clock.SleptMs();
    EXPECT_EQ(SlcClosePort("LPT1"), SLC_OK);

    ASSERT_EQ(machine.files.copies.size(), 2u);
    const RecordingFiles::Copy& first = machine.files.copies[0];
    const RecordingFiles::Copy& second = machine.files.copies[1];
    EXPECT_EQ(first.path, offline);
    EXPECT_EQ(first.port, "LPT1");
    EXPECT_EQ(first.bytes, Concat({kStart, kFileOffline}));
    EXPECT_EQ(second.path, temp);
    EXPECT_EQ(second.port, "LPT1");
    EXPECT_EQ(second.bytes, Concat({kStart, kCommand40, kStart, kFileOnline}));
    // Each copy takes its time from the fake clock, so the gap between the copies equals the
    // sleep.
    EXPECT_EQ(second.atMs - first.atMs, 5000u);
    EXPECT_EQ(machine.clock.SleptMs() - sleptBefore, 5000u);
    EXPECT_FALSE(FileExists(temp));
    EXPECT_FALSE(FileExists(offline));
    EXPECT_TRUE(machine.files.removedDosDevices.empty());
}

// Without an offline file the close copies nothing, keeps the temporary file, does not wait, and
// removes one DOS device for the port instead.
TEST_F(FilePort, ParallelCloseWithoutOfflineFileDeliversNothing) {
    ASSERT_EQ(SlcOpenPort("LPT1"), SLC_OPEN_UNIDIRECTIONAL);
    std::string temp = LinkState().tempFileName;
    EXPECT_EQ(Send("LPT1", kCommand00), SLC_OK);
    EXPECT_EQ(SlcClosePort("LPT1"), SLC_OK);
    EXPECT_TRUE(machine.files.copies.empty());
    EXPECT_EQ(machine.files.removedDosDevices, std::vector<std::string>{"CORVANE_LPT1"});
    EXPECT_EQ(ReadFile(temp), Concat({kStart, kCommand00}));
    EXPECT_EQ(machine.clock.SleptMs(), 0u);
}

// A refused offline file means the printer never went offline: the settings do not follow it,
// and the close reports the failure with its reason.
TEST_F(FilePort, FailedCopyIsLoggedAndReportedAndStopsTheDelivery) {
    // The copy is recorded and then fails with EIO; since the offline file was the first copy, no
    // second copy and no wait follow, the close returns SLC_SEND_WRITEFAIL, SlcLastFileError keeps
    // EIO, and the level-2 log names the copy error.
    SetLoggingLevel(2);
    machine.files.copyError = EIO;
    ASSERT_EQ(SlcOpenPort("LPT2"), SLC_OPEN_UNIDIRECTIONAL);
    EXPECT_EQ(SlcOffline("LPT2", 1), SLC_OK);
    EXPECT_EQ(SlcClosePort("LPT2"), SLC_SEND_WRITEFAIL);
    EXPECT_EQ(SlcLastFileError(), EIO);
    EXPECT_EQ(machine.files.copies.size(), 1u);
    EXPECT_EQ(machine.clock.SleptMs(), 0u);
    std::string log = ReadText(machine.LogPath());
    EXPECT_NE(log.find(": SlcCopyFiles() - CopyFile error:5\n"), std::string::npos);
}

// The offline name replaces everything after the last separator, slash or backslash, with
// offline.npa; a name with no separator becomes just offline.npa.
TEST_F(FilePort, OfflineFileNameBesideThePortFile) {
    struct {
        const char* port;
        const char* offline;
    } cases[] = {
        {"/home/admin/settings.npa", "/home/admin/offline.npa"},
        {"C:\\dir\\settings.npa", "C:\\dir\\offline.npa"},
        {"/home/a\\b/settings.npa", "/home/a\\b/offline.npa"},
        {"/home/a/b\\settings.npa", "/home/a/b\\offline.npa"},
        {"settings.npa", "offline.npa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OfflineFileBeside(c.port), c.offline) << c.port;
}

// The counter follows the first three characters of the port name in upper-case hex without
// padding: 32 gives "20", 0xABC gives "ABC".
TEST_F(FilePort, TemporaryNamesUseThePrefixAndTheCounterInHex) {
    EXPECT_EQ(MakeTempFileName("/tmp", "LPT1", 32), "/tmp/LPT20.TMP");
    EXPECT_EQ(MakeTempFileName("/tmp", "LPT2", 0xABC), "/tmp/LPTABC.TMP");
}

// Names up to 260 characters are accepted and longer ones refused, with a level-1 log line; the
// second name is padded with 'm' to exactly 260.
TEST_F(FilePort, OverlongPortNamesAreRefused) {
    SetLoggingLevel(1);
    std::string longName = machine.dir.Path() + "/" + std::string(261, 'n');
    EXPECT_EQ(SlcOpenPort(longName), SLC_OPEN_FAIL);
    std::string limitName = machine.dir.Path() + "/";
    limitName += std::string(260 - limitName.size(), 'm');
    EXPECT_EQ(SlcOpenPort(limitName), SLC_OK);
    EXPECT_EQ(SlcClosePort(limitName), SLC_OK);
    std::string log = ReadText(machine.LogPath());
    EXPECT_NE(log.find("SlcOpenPort() - port name longer than 260 characters, refused\n"),
              std::string::npos);
}

// A 300-character temporary folder makes the parallel open fail and log its last error.
TEST_F(FilePort, OverlongTemporaryFolderFailsTheParallelOpen) {
    SetLoggingLevel(1);
    machine.files.tempDir = "/" + std::string(300, 't');
    EXPECT_EQ(SlcOpenPort("LPT1"), SLC_OPEN_FAIL);
    EXPECT_NE(ReadText(machine.LogPath())
                  .find("SlcOpenPort(Unidirectional workaround) - failed, last error was 36\n"),
              std::string::npos);
    // The failed open leaves LPT1 not open, so a send is refused.
    EXPECT_EQ(SlcSendCommand("LPT1", kCommand00.data(), 6, nullptr, nullptr), SLC_PORT_NOTOPEN);
}

// After a failed open even the port opened earlier reports SLC_PORT_NOTOPEN, so no port is left
// open.
TEST_F(FilePort, FileOpenFailureLeavesNoPortOpen) {
    std::string path = machine.dir.File("settings.npa");
    ASSERT_EQ(SlcOpenPort(path), SLC_OK);
    EXPECT_EQ(SlcOpenPort(machine.dir.File("missing/x.npa")), SLC_OPEN_FAIL);
    EXPECT_EQ(Send(path, kCommand00), SLC_PORT_NOTOPEN);
}

}  // namespace
}  // namespace nalo::link::testing
