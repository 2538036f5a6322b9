// The bidi library binding: which file is loaded and from where, refusal of incomplete or
// misplaced libraries, the printer records, and the stand-in library serving the virtual machine
// (probe, offline switching with its pauses, writes, reads, alerts, offline mode).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <exception>

#include "ExchangeTestSupport.h"
#include "exchange/BidiHostHook.h"
#include "exchange/ExchangeState.h"

namespace nalo::exchange {
namespace {

using testing::Hex;

const std::string kStandinDir = NALO_LIB_DIR "/standin";

const auto kBidiOffline = Hex("A5 0006 5C E0 E7 0C 01 02");
const auto kBidiOnline = Hex("A5 0006 5C E0 E7 0C 00 00");

// The file name is chosen by matching the whole brand, ignoring case. So a prefix ("Arv") or a
// longer name ("Corvane2") falls through to "durezeve", just like an unknown brand.
TEST(BidiLibraryName, ChosenByTheWholeBrandIgnoringCase) {
    struct Case {
        const char* brand;
        const char* file;
    };
    const Case cases[] = {{"Corvane", "cvabcomm"}, {"CORVANE", "cvabcomm"},
                          {"arvo", "avabcomm"},    {"Tavik", "tvabcomm"},
                          {"TaViK", "tvabcomm"},   {"Corvane2", "durezeve"},
                          {"Arv", "durezeve"},     {"Other", "durezeve"}};
    for (const Case& c : cases)
        EXPECT_EQ(BidiLibraryName(c.brand), c.file) << c.brand;
}

// Fills the record with 0x5A so that every byte not written below is non-zero. The port name is
// copied to NALO_BIDI_RECORD_PORT and gets its NUL only when terminated is set. The id is copied
// byte for byte in host order.
BidiPrinterRecord Record(const char* port, uint16_t id, bool terminated = true) {
    BidiPrinterRecord rec{};
    std::memset(rec.data(), 0x5A, rec.size());
    size_t n = std::strlen(port);
    std::memcpy(rec.data() + NALO_BIDI_RECORD_PORT, port, n);
    if (terminated)
        rec[NALO_BIDI_RECORD_PORT + n] = 0;
    std::memcpy(rec.data() + NALO_BIDI_RECORD_ID, &id, sizeof id);
    return rec;
}

// USB001 is appended twice, with ids 7 and 8, and the lookup returns 7, so the first record wins.
// Matching is exact and case-sensitive: "usb001", the prefix "USB00" and the empty name all give
// 0.
TEST(BidiPrinterRecords, FirstExactPortMatchGivesItsId) {
    // Reset before and after the test, so records from other tests don't count here and none are
    // left behind.
    ResetExchangeForTests();
    for (const auto& rec : {Record("USB001", 7), Record("LPT1", 9), Record("USB001", 8)})
        AppendBidiPrinterRecord(rec.data());
    EXPECT_EQ(FindBidiPrinter("USB001"), 7);
    EXPECT_EQ(FindBidiPrinter("LPT1"), 9);
    EXPECT_EQ(FindBidiPrinter("usb001"), 0);
    EXPECT_EQ(FindBidiPrinter("USB00"), 0);
    EXPECT_EQ(FindBidiPrinter(""), 0);
    ResetExchangeForTests();
}

// With no NUL anywhere, the name takes every byte from NALO_BIDI_RECORD_PORT to the end of the
// record and nothing past it.
TEST(BidiPrinterRecords, PortNameWithoutItsNulEndsAtTheRecordsEnd) {
    BidiPrinterRecord rec{};
    std::memset(rec.data(), 'X', rec.size());
    EXPECT_EQ(BidiRecordPortName(rec), std::string(rec.size() - NALO_BIDI_RECORD_PORT, 'X'));
}

// WithLibDir swaps in a platform scope whose only change is libDir. scope2 holds that scope until
// TearDown.
class BidiLoading : public testing::MachineTest {
  protected:
    // The new context is copied from the current platform, so every other field stays as
    // MachineTest set it. Assigning scope2 destroys the previous scope only after the new one is
    // built.
    void WithLibDir(const std::string& d) {
        platform::Platform ctx = platform::Current();
        ctx.libDir = d;
        scope2 = std::make_unique<platform::PlatformScope>(ctx);
    }
    // The exchange is reset while the test's library directory is still in scope. Only then is the
    // scope dropped and the base teardown run.
    void TearDown() override {
        ResetExchangeForTests();
        scope2.reset();
        MachineTest::TearDown();
    }
    std::unique_ptr<platform::PlatformScope> scope2;
};

TEST_F(BidiLoading, StandinFromTheProgramsLibraryDirectory) {
    WithLibDir(kStandinDir);
    EXPECT_TRUE(LoadBidiLibrary());
    EXPECT_TRUE(Exchange().bidi.Loaded());
    // A handle other than -1 shows that the library accepted the registration, not merely that the
    // file was opened.
    EXPECT_NE(Exchange().bidi.appHandle, -1);
}

TEST_F(BidiLoading, RefusedPlaces) {
    // No library directory; a relative one (even one that holds the library when seen from the
    // working directory); a directory without the library.
    std::error_code ec;
    // The relative form of the absolute directory still names the library from the working
    // directory, so a refusal here comes from the path being relative.
    std::string relative = std::filesystem::relative(kStandinDir, ec).string();
    ASSERT_FALSE(ec);
    // The three places are: no directory, the relative path, and the machine's own folder, which
    // holds no library.
    for (const std::string& d : {std::string(), relative, dir}) {
        WithLibDir(d);
        EXPECT_FALSE(LoadBidiLibrary()) << d;
        EXPECT_FALSE(Exchange().bidi.Loaded());
    }
}

TEST_F(BidiLoading, LibraryWithoutTheEntryPointsIsRefused) {
    // A real shared library that is no bidi library: the C++ runtime this test runs on.
    Dl_info info{};
    // dladdr on std::terminate gives the path of the shared object holding the C++ runtime: a
    // real, loadable library without the bidi entry points.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::terminate), &info), 0);
    ASSERT_NE(info.dli_fname, nullptr);
    std::string fake = dir + "/lib";
    std::filesystem::create_directories(fake);
    // The first model file of ./cfg decides the name; link every name the brand may choose.
    for (const char* name : {"cvabcomm", "avabcomm", "tvabcomm", "durezeve"})
        std::filesystem::create_symlink(info.dli_fname, fake + "/" + name + ".so");
    // Whichever name the brand picks resolves to that runtime, so loading gets as far as the
    // missing entry points.
    WithLibDir(fake);
    EXPECT_FALSE(LoadBidiLibrary());
    EXPECT_FALSE(Exchange().bidi.Loaded());
}

TEST_F(BidiLoading, StandinWithoutAHostRefusesRegistration) {
    // With no host hook set, the library file itself loads but registration fails. LoadBidiLibrary
    // and EnsureBidiLoaded both report failure.
    SetBidiHost(nullptr);
    WithLibDir(kStandinDir);
    EXPECT_FALSE(LoadBidiLibrary());
    EXPECT_FALSE(EnsureBidiLoaded());
}

TEST_F(BidiLoading, OfflineModeNeverSwitchesTheBidiPathOnWithoutTheLibrary) {
    // An empty library directory makes every load fail, so SetOfflineMode must leave useBidi false
    // for both modes and on switching back.
    WithLibDir("");
    EXPECT_FALSE(EnsureBidiLoaded());
    SetOfflineMode(0);
    EXPECT_FALSE(Exchange().useBidi);
    SetOfflineMode(1);
    EXPECT_FALSE(Exchange().useBidi);
    SetOfflineMode(0);
    EXPECT_FALSE(Exchange().useBidi);
}

// The machine's printers served through the stand-in library.
class BidiPath : public testing::MachineTest {
  protected:
    // libDir is set in the constructor because MachineTest::SetUp, which runs later, builds the
    // machine from it. SetUp then asserts the library is loaded, so each test starts on the bidi
    // path.
    BidiPath() { libDir = kStandinDir; }
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_TRUE(EnsureBidiLoaded());
    }
    TextTable models;
};

TEST_F(BidiPath, ProbeListsTheLibrarysPrintersAndIgnoresThePortsTable) {
    // The ports table holds USB077, yet the only entry is USB001, because the printer list comes
    // from the library.
    EXPECT_TRUE(ProbePrinters({{"some key", "USB077"}}, models));
    // The parallel port cannot answer the model query, so only the USB printer is listed.
    EXPECT_EQ(models, (TextTable{{"USB001", "Corvane Q380"}}));
    EXPECT_EQ(FindBidiPrinter("USB001"), 1);
    EXPECT_EQ(FindBidiPrinter("LPT1"), 0x101);
    // Probing sends exactly one query over USB.
    EXPECT_EQ(Usb()->ReceivedCommands(),
              (std::vector<sim::Bytes>{Hex("A5 0006 50 E0 EB 00 00 B2")}));
}

TEST_F(BidiPath, QuestionMarkModelCodeIsRecognisedThroughTheLibrary) {
    sim::PrinterBehaviour b;
    b.modelCode = '?';
    Usb()->SetBehaviour(b);
    EXPECT_TRUE(ProbePrinters({}, models));
    EXPECT_EQ(models.count("USB001"), 1u);
}

TEST_F(BidiPath, WriteGoesThroughTheLibraryWithItsPauses) {
    ProbePrinters({}, models);
    // Records are cleared after the probe, so only the commands of the call under test are
    // compared.
    Usb()->ClearRecords();
    std::vector<std::string> items = {"paper.source:tray2"};
    EXPECT_EQ(WritePrinterSettings("USB001", items, 0), 0);
    EXPECT_EQ(Usb()->ReceivedCommands(),
              (std::vector<sim::Bytes>{kBidiOffline, Hex("A5 000B 50 E0B2 03 0001 1101 0001 04"),
                                       kBidiOnline}));
    // 2000 ms inside the offline switch, 2000 ms more before the first command.
    EXPECT_EQ(clock.SleptMs(), 4000u);
    // WritePrinterSettings rewrites the items in place in upper case.
    EXPECT_EQ(items[0], "PAPER.SOURCE:TRAY2");
}

TEST_F(BidiPath, EmptyListStillSwitchesOfflineAndOnline) {
    // Even with nothing to write, the printer is still sent the offline packet and then the online
    // packet.
    ProbePrinters({}, models);
    Usb()->ClearRecords();
    std::vector<std::string> items;
    EXPECT_EQ(WritePrinterSettings("USB001", items, 0), 0);
    EXPECT_EQ(Usb()->ReceivedCommands(), (std::vector<sim::Bytes>{kBidiOffline, kBidiOnline}));
}

TEST_F(BidiPath, CommandFilesStillGoThroughTheLink) {
    std::vector<std::string> items = {"PAPER.SOURCE:TRAY2"};
    // Flag 1 writes a file instead of a port. 19 bytes are the start packet and 14 the single
    // setting packet. The last 28 are another start packet plus the 9-byte online packet, so the
    // USB printer receives nothing.
    EXPECT_EQ(WritePrinterSettings(dir + "/x.npa", items, 1), 0);
    EXPECT_EQ(testing::ReadFileBytes(dir + "/x.npa").size(), 19 + 14 + 28u);
    EXPECT_TRUE(Usb()->ReceivedCommands().empty());
}

TEST_F(BidiPath, ReadGivesTheSameTablesAsTheLink) {
    // The three items are written and read back through the library; the custom name comes back
    // upper-cased as "MINE". The same read is then repeated over the link, and both tables must
    // match.
    UseReducedModel();
    ProbePrinters({}, models);
    std::vector<std::string> items = {"PAPER.SOURCE:TRAY2", "QUALITY.TONERDARKNESS:3",
                                      "PAPER.CUSTOM1NAME:Mine"};
    ASSERT_EQ(WritePrinterSettings("USB001", items, 0), 0);
    TextTable bidiValues, bidiChoices;
    EXPECT_EQ(ReadPrinterSettings("USB001", bidiValues, bidiChoices, 0), 0);
    EXPECT_EQ(bidiValues["PAPER.SOURCE"], "TRAY2");
    EXPECT_EQ(bidiValues["QUALITY.TONERDARKNESS"], "3");
    EXPECT_EQ(bidiValues["PAPER.CUSTOM1NAME"], "MINE");

    SetOfflineMode(0);  // still the bidi path: the library is loaded
    EXPECT_TRUE(Exchange().useBidi);
    // Clearing useBidi by hand after SetOfflineMode(0) is what sends the next read over the link
    // instead of the library.
    Exchange().useBidi = false;  // the same read through the printer link
    TextTable linkValues, linkChoices;
    EXPECT_EQ(ReadPrinterSettings("USB001", linkValues, linkChoices, 0), 0);
    EXPECT_EQ(bidiValues, linkValues);
    EXPECT_EQ(bidiChoices, linkChoices);
}

TEST_F(BidiPath, WholeModelFitsTheLibrarysReplyBuffer) {
    TextTable values, choices;
    EXPECT_EQ(ReadPrinterSettings("USB001", values, choices, 0), 0);
    // No printer record for the port: the read goes to printer id 0 and nothing comes back.
    EXPECT_TRUE(values.empty());
    ProbePrinters({}, models);
    EXPECT_EQ(ReadPrinterSettings("USB001", values, choices, 0), 0);
    // Once the port has a record, one read returns a value for every read template of the model.
    EXPECT_EQ(values.size(), Templates().readTemplates.size());
}

TEST_F(BidiPath, OfflineModeSendsRestorePortsAndWritesThroughTheLink) {
    ProbePrinters({}, models);
    // In offline mode nothing goes through the library: restore, ports query and write all use the
    // link. So the library's offline packet never appears, and the link's own packets are counted
    // instead.
    SetOfflineMode(1);
    Usb()->ClearRecords();
    EXPECT_EQ(RestorePrinterDefaults("USB001"), 0);
    char text[64];
    QueryPrinterPorts("USB001", text, sizeof text);
    std::vector<std::string> items = {"PAPER.SOURCE:TRAY2"};
    WritePrinterSettings("USB001", items, 0);
    auto received = Usb()->ReceivedCommands();
    EXPECT_EQ(std::count(received.begin(), received.end(), kBidiOffline), 0);
    EXPECT_EQ(std::count(received.begin(), received.end(), Hex("A5 0006 50 E0 E7 0C 01 00")), 2);
    EXPECT_EQ(std::count(received.begin(), received.end(), Hex("A5 0005 50 E0 E7 08 00")), 1);
    EXPECT_EQ(std::count(received.begin(), received.end(), Hex("A5 0003 50 E0 71")), 1);
}

TEST_F(BidiPath, RestoreAndPortsQueryThroughTheLibrary) {
    ProbePrinters({}, models);
    Usb()->ClearRecords();
    EXPECT_EQ(RestorePrinterDefaults("USB001"), 0);
    EXPECT_EQ(Usb()->ReceivedCommands(),
              (std::vector<sim::Bytes>{kBidiOffline, Hex("A5 0005 50 E0 E7 08 00"), kBidiOnline}));
    // A restore pauses only the 2000 ms inside the offline switch; unlike a write, no extra pause
    // comes before its command.
    EXPECT_EQ(clock.SleptMs(), 2000u);
    char text[64];
    EXPECT_TRUE(QueryPrinterPorts("USB001", text, sizeof text));
    EXPECT_STREQ(text, "Ports:USB,Parallel");
}

TEST_F(BidiPath, AlertAfterAnOfflineSwitchSignalsTheEvent) {
    ProbePrinters({}, models);
    EXPECT_FALSE(Exchange().alertEvent.IsSet());
    // The offline switch comes first. The alert that follows is then picked up and signals
    // alertEvent, which Wait(0) checks without blocking.
    BidiSetOffline("USB001", true);
    OnBidiAlert(uint32_t{1} << 16);
    EXPECT_TRUE(Exchange().alertEvent.Wait(0));
    // The alert was taken by the query: a second one finds nothing pending.
    OnBidiAlert(uint32_t{1} << 16);
    EXPECT_FALSE(Exchange().alertEvent.IsSet());
}

TEST_F(BidiPath, CloseUnloadsTheLibrary) {
    // Closing unloads the library, clears useBidi and empties both template tables.
    EXPECT_EQ(CloseSettingsEngine("USB001"), 0);
    EXPECT_FALSE(Exchange().bidi.Loaded());
    EXPECT_FALSE(Exchange().useBidi);
    EXPECT_TRUE(Templates().readTemplates.empty());
    EXPECT_TRUE(Templates().writeCommands.empty());
}

}  // namespace
}  // namespace nalo::exchange
