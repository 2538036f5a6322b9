// The stand-in bidirectional-communication library, loaded with dlopen by absolute path and driven
// through its entry points: first over a scripted host table, then over a virtual machine's
// printers through BidiHost (wire record as the oracle), then by the exchange itself.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "bidi/BidiApi.h"
#include "exchange/BidiHostHook.h"
#include "exchange/Exchange.h"
#include "exchange/Templates.h"
#include "link/Slc.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "sim/BidiHost.h"
#include "sim/VirtualMachine.h"

namespace fs = std::filesystem;
using namespace nalo::sim;

namespace {

const std::string kStandinDir = std::string(NALO_LIB_DIR) + "/standin";

// The library's entry points, resolved from one dlopen.
struct Library {
    // Each pointer stays null when dlopen or its dlsym fails; Complete tells whether all eight
    // entry points were found.
    void* handle = nullptr;
    BceAttachHostFn attach = nullptr;
    BceRegisterAppFn registerApp = nullptr;
    BceUnregisterAppFn unregisterApp = nullptr;
    BceSendBidiFn send = nullptr;
    BceEnumPrintersFn enumPrinters = nullptr;
    BceCaptureAlertsFn capture = nullptr;
    BceQueryAlertsFn query = nullptr;
    BceReleaseAlertsFn release = nullptr;

    explicit Library(const std::string& name = "cvabcomm") {
        // RTLD_NOW resolves every symbol at load time, so an unresolved reference makes dlopen
        // fail here; RTLD_LOCAL keeps the library's symbols from resolving references of libraries
        // loaded after it.
        handle = dlopen((kStandinDir + "/" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        attach = reinterpret_cast<BceAttachHostFn>(dlsym(handle, "BceAttachHost"));
        registerApp = reinterpret_cast<BceRegisterAppFn>(dlsym(handle, "BceRegisterApp"));
        unregisterApp = reinterpret_cast<BceUnregisterAppFn>(dlsym(handle, "BceUnregisterApp"));
        send = reinterpret_cast<BceSendBidiFn>(dlsym(handle, "BceSendBidi"));
        enumPrinters = reinterpret_cast<BceEnumPrintersFn>(dlsym(handle, "BceEnumPrinters"));
        capture = reinterpret_cast<BceCaptureAlertsFn>(dlsym(handle, "BceCaptureAlerts"));
        query = reinterpret_cast<BceQueryAlertsFn>(dlsym(handle, "BceQueryAlerts"));
        release = reinterpret_cast<BceReleaseAlertsFn>(dlsym(handle, "BceReleaseAlerts"));
    }
    ~Library() {
        // Only a handle that was opened is closed.
        if (handle)
            dlclose(handle);
    }
    bool Complete() const {
        return attach && registerApp && unregisterApp && send && enumPrinters && capture && query &&
               release;
    }
};

// The visitor is a plain function pointer with no context argument, so records are collected in a
// global that each test clears before enumerating.
std::vector<std::vector<uint8_t>> g_records;
int CollectRecord(const uint8_t* record) {
    // Copies a whole record of NALO_BIDI_RECORD_SIZE bytes so the fields can be read after the
    // call returns.
    g_records.emplace_back(record, record + NALO_BIDI_RECORD_SIZE);
    return 1;
}

std::string RecordPort(const std::vector<uint8_t>& r) {
    // Reads the port field as a C string, so it depends on a NUL inside the field; the long-name
    // check below tests that one is there.
    return std::string(reinterpret_cast<const char*>(r.data() + NALO_BIDI_RECORD_PORT));
}
uint16_t RecordId(const std::vector<uint8_t>& r) {
    uint16_t id;
    // memcpy, since the id's offset need not be aligned for a uint16_t; the bytes are read in host
    // order.
    std::memcpy(&id, r.data() + NALO_BIDI_RECORD_ID, sizeof id);
    return id;
}

// A scripted host: two printers, an echoing exchange that records what it was given.
struct ScriptedHost {
    std::vector<uint8_t> lastRequest;
    uint16_t lastPrinter = 0;
    // The same canned reply answers every exchange.
    std::vector<uint8_t> reply = {0xA5, 0x00, 0x04, 0x40, 0xE0, 0x71, 0x00};
    // Copied into byte 3 of each alert query result, so the test can change it between queries.
    int alertByte3 = 1;

    NaloBidiHost Table() {
        NaloBidiHost t{};
        t.version = NALO_BIDI_HOST_VERSION;
        // The lambdas capture nothing so they convert to function pointers; they reach the
        // ScriptedHost through this context, so the table must not outlive the object.
        t.context = this;
        // Reports two printers, the second with a port name longer than the record's field, and
        // returns their count.
        t.enumPrinters = [](void*, NaloBidiPrinterVisitor visit, void* vc) {
            visit(vc, "USB001", 1);
            visit(vc,
                  "A-PORT-NAME-LONGER-THAN-THE-RECORD-FIELD-OF-EIGHTY-BYTES-0123456789-"
                  "0123456789-0123456789",
                  0x1234);
            return 2;
        };
        t.exchange = [](void* c, uint16_t id, const uint8_t* req, uint32_t len, uint8_t* rep,
                        uint32_t* repLen) {
            auto* self = static_cast<ScriptedHost*>(c);
            self->lastPrinter = id;
            self->lastRequest.assign(req, req + len);
            // A reply that does not fit gets a zero length and -5; the library must pass that
            // failure back to its caller.
            if (self->reply.size() > *repLen) {
                *repLen = 0;
                return -5;
            }
            std::memcpy(rep, self->reply.data(), self->reply.size());
            *repLen = static_cast<uint32_t>(self->reply.size());
            return 0;
        };
        // Ignores the printer id and always gives 4 bytes.
        t.queryAlert = [](void* c, uint32_t, uint8_t* buf, uint32_t* len) {
            buf[3] = static_cast<uint8_t>(static_cast<ScriptedHost*>(c)->alertByte3);
            *len = 4;
            return 0;
        };
        return t;
    }
};

TEST(BidiStandin, EveryFileNameExportsTheEntryPoints) {
    for (const char* name : {"cvabcomm", "avabcomm", "tvabcomm", "durezeve"}) {
        Library lib(name);
        ASSERT_NE(lib.handle, nullptr) << name << ": " << dlerror();
        EXPECT_TRUE(lib.Complete()) << name;
    }
    // Nothing of it lands beside the program's own libraries.
    EXPECT_FALSE(fs::exists(std::string(NALO_LIB_DIR) + "/cvabcomm.so"));
}

TEST(BidiStandin, EntryPointsOverAScriptedHost) {
    Library lib;
    ASSERT_TRUE(lib.Complete()) << dlerror();
    // Attaching no host table returns nonzero, and registering then fails with -1.
    ASSERT_NE(lib.attach(nullptr), 0);
    EXPECT_EQ(lib.registerApp(0), -1) << "no host: no printers, so the program keeps to its link";

    ScriptedHost script;
    NaloBidiHost table = script.Table();
    ASSERT_EQ(lib.attach(&table), 0);
    // The positive application handle goes in front of every later call.
    const int16_t app = lib.registerApp(0);
    ASSERT_GT(app, 0);

    g_records.clear();
    EXPECT_EQ(lib.enumPrinters(app, NALO_BIDI_ENUM_FLAGS, CollectRecord), 0);
    ASSERT_EQ(g_records.size(), 2u);
    EXPECT_EQ(RecordPort(g_records[0]), "USB001");
    EXPECT_EQ(RecordId(g_records[0]), 1);
    // A long port name is cut so that its NUL stays in front of the id.
    EXPECT_EQ(RecordPort(g_records[1]).size(), size_t{NALO_BIDI_PORT_NAME_MAX - 1});
    EXPECT_EQ(RecordId(g_records[1]), 0x1234);

    const uint8_t query[] = {0xA5, 0x00, 0x03, 0x50, 0xE0, 0x71};
    uint8_t reply[64] = {};
    uint32_t replyLen = sizeof reply;
    // The request reaches the host's exchange unchanged for printer 1, and the canned reply comes
    // back with its length.
    EXPECT_EQ(lib.send(app, 1, 0, NALO_BIDI_SEND_CODE, reply, &replyLen, query, sizeof query), 0);
    EXPECT_EQ(script.lastPrinter, 1);
    EXPECT_EQ(script.lastRequest, std::vector<uint8_t>(query, query + sizeof query));
    ASSERT_EQ(replyLen, script.reply.size());
    EXPECT_EQ(std::vector<uint8_t>(reply, reply + replyLen), script.reply);

    // Refused: a reply larger than the buffer, a wrong code, an unknown application.
    replyLen = 4;
    EXPECT_NE(lib.send(app, 1, 0, NALO_BIDI_SEND_CODE, reply, &replyLen, query, sizeof query), 0);
    EXPECT_EQ(replyLen, 0u);
    replyLen = sizeof reply;
    // Any code other than NALO_BIDI_SEND_CODE is refused.
    EXPECT_NE(lib.send(app, 1, 0, 171, reply, &replyLen, query, sizeof query), 0);
    replyLen = sizeof reply;
    // A handle that was never registered is refused.
    EXPECT_NE(lib.send(static_cast<int16_t>(app + 7), 1, 0, NALO_BIDI_SEND_CODE, reply, &replyLen,
                       query, sizeof query),
              0);

    uint8_t alert[64];
    uint32_t alertLen = sizeof alert;
    // Each alert query goes through to the host, so the second one sees the changed byte.
    EXPECT_EQ(lib.query(app, 1, 0x00010000, NALO_BIDI_ALERT_KIND, alert, &alertLen), 0);
    EXPECT_EQ(alert[3], 1);
    script.alertByte3 = 0;
    alertLen = sizeof alert;
    EXPECT_EQ(lib.query(app, 1, 0x00010000, NALO_BIDI_ALERT_KIND, alert, &alertLen), 0);
    EXPECT_EQ(alert[3], 0);

    EXPECT_EQ(lib.capture(app, nullptr, 2024), 0);
    EXPECT_EQ(lib.release(app), 0);
    EXPECT_EQ(lib.unregisterApp(app), 0);
    // A handle that has been unregistered once cannot be unregistered again.
    EXPECT_NE(lib.unregisterApp(app), 0);
}

// The model description that both virtual printers and the exchange's SetModelFile read; the
// settings the tests check come from its sections.
const char kModel[] =
    "[DriverNames]\n"
    "Corvane Q380 PS\n"
    "[OEM]\n"
    "OEMString=Corvane\n"
    "[NPA READ SETTING]\n"
    "Finish.Duplex=0100\n"
    "SETUP.ENERGYCONSERVE=0102\n"
    "QUALITY.TONERDARKNESS=0204\n"
    "[NPA WRITE VALUES]\n"
    "*Finish.Duplex:Off=00\n"
    "Finish.Duplex:On=01\n"
    "*SETUP.ENERGYCONSERVE:V1=01\n"
    "SETUP.ENERGYCONSERVE:V2=02\n"
    "*QUALITY.TONERDARKNESS:1..8..10=0000\n";

// A machine with one USB printer and one parallel port, both of the fixture model.
class BidiMachine : public ::testing::Test {
  protected:
    // Builds a temporary machine with one USB printer and one parallel port, both using the
    // fixture model, opens it on the fake clock and puts a BidiHost over it.
    void SetUp() override {
        char tmpl[] = "/tmp/nalo-bidi-XXXXXX";
        dir_ = mkdtemp(tmpl);
        model_ = (dir_ / "model.ini").string();
        std::ofstream(model_) << kModel;
        VirtualMachineDescription machine;
        UsbPrinterDescription usb;
        usb.modelFile = model_;
        machine.usb.push_back(usb);
        ParallelPortDescription lpt;
        lpt.modelFile = model_;
        machine.parallel.push_back(lpt);
        std::string error;
        ASSERT_TRUE(CreateVirtualMachine((dir_ / "vm").string(), machine, &error)) << error;
        vm_ = VirtualMachine::Open((dir_ / "vm").string(), &clock_, &error);
        ASSERT_TRUE(vm_) << error;
        host_ = std::make_unique<BidiHost>(*vm_);
    }
    void TearDown() override {
        // The host goes first because it was made from the machine, then the machine, then the
        // directory.
        host_.reset();
        vm_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Declared before vm_, so the clock is destroyed after the machine that was opened with its
    // address.
    nalo::platform::FakeClock clock_;
    fs::path dir_;
    std::string model_;
    std::unique_ptr<VirtualMachine> vm_;
    std::unique_ptr<BidiHost> host_;
};

TEST_F(BidiMachine, RequestsReachThePrintersThroughTheirWire) {
    Library lib;
    ASSERT_TRUE(lib.Complete());
    // BidiHost's table carries the library's requests to the virtual machine's printers.
    ASSERT_EQ(lib.attach(host_->Table()), 0);
    const int16_t app = lib.registerApp(0);
    ASSERT_GT(app, 0);

    g_records.clear();
    ASSERT_EQ(lib.enumPrinters(app, NALO_BIDI_ENUM_FLAGS, CollectRecord), 0);
    // The USB printer is listed as id 1 and the parallel port as id 0x101.
    ASSERT_EQ(g_records.size(), 2u);
    EXPECT_EQ(RecordPort(g_records[0]), "USB001");
    EXPECT_EQ(RecordId(g_records[0]), 1);
    EXPECT_EQ(RecordPort(g_records[1]), "LPT1");
    EXPECT_EQ(RecordId(g_records[1]), 0x101);

    auto printer = vm_->Printer("USB001");
    // Model query: A5 | len 06 | 50 | E0 | EB 00 00 B2; byte 9 of the reply is the model code.
    const uint8_t modelQuery[] = {0xA5, 0x00, 0x06, 0x50, 0xE0, 0xEB, 0x00, 0x00, 0xB2};
    uint8_t reply[8192] = {};
    // The library is told 64 bytes even though the buffer is larger.
    uint32_t replyLen = 64;
    ASSERT_EQ(
        lib.send(app, 1, 0, NALO_BIDI_SEND_CODE, reply, &replyLen, modelQuery, sizeof modelQuery),
        0);
    ASSERT_EQ(replyLen, 10u);
    EXPECT_EQ(reply[9], 'F');
    // The printer received exactly one command, the request bytes as sent.
    std::vector<Bytes> received = printer->ReceivedCommands();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], Bytes(modelQuery, modelQuery + sizeof modelQuery));
    ASSERT_GE(printer->WireRecord().size(), 2u);
    // The wire record begins with a start packet ahead of the request.
    EXPECT_TRUE(npa::IsStartPacket(printer->WireRecord()[0].bytes));

    // A settings read split by the printer into continuation packets comes back in one piece.
    BehaviourChange small;
    // Limits each packet the printer sends to 16 bytes, so the reply to the next request must be
    // split.
    small.continuationBytes = 16;
    std::string error;
    ASSERT_TRUE(vm_->SetBehaviour("USB001", small, &error)) << error;
    const uint8_t read[] = {0xA5, 0x00, 0x0F, 0x50, 0xE0, 0xB2, 0x01, 0x00, 0x00,
                            0x00, 0x00, 0x03, 0x01, 0x00, 0x01, 0x02, 0x02, 0x04};
    replyLen = sizeof reply;
    ASSERT_EQ(lib.send(app, 1, 0, NALO_BIDI_SEND_CODE, reply, &replyLen, read, sizeof read), 0);
    // The joined reply is 100 bytes and its length field says 97, the count after the first three
    // bytes; more than two transfers show it really came in pieces.
    ASSERT_EQ(replyLen, 100u);
    EXPECT_EQ(reply[1] << 8 | reply[2], 97);
    EXPECT_EQ(reply[3] & 0x20, 0) << "flags of the last packet";
    EXPECT_EQ(reply[5], 0xB2);
    EXPECT_GT(printer->SentTransfers().size(), 2u);

    // Offline through the library: the change leaves an alert pending for that printer, once.
    const uint8_t offline[] = {0xA5, 0x00, 0x06, 0x5C, 0xE0, 0xE7, 0x0C, 0x01, 0x02};
    replyLen = 64;
    ASSERT_EQ(lib.send(app, 1, 0, NALO_BIDI_SEND_CODE, reply, &replyLen, offline, sizeof offline),
              0);
    // The request just sent has put the printer offline.
    EXPECT_TRUE(printer->Offline());
    uint8_t alert[64];
    uint32_t alertLen = sizeof alert;
    // The first query after the change reports the alert; the second finds nothing, so each change
    // is reported once.
    ASSERT_EQ(lib.query(app, 1, 0x00010000, NALO_BIDI_ALERT_KIND, alert, &alertLen), 0);
    EXPECT_EQ(alert[3], 1);
    EXPECT_EQ(alert[1], 1) << "offline";
    alertLen = sizeof alert;
    ASSERT_EQ(lib.query(app, 1, 0x00010000, NALO_BIDI_ALERT_KIND, alert, &alertLen), 0);
    EXPECT_EQ(alert[3], 0);

    // The parallel port takes a write but cannot answer.
    const uint8_t write[] = {0xA5, 0x00, 0x0B, 0x50, 0xE0, 0xB2, 0x03,
                             0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x01};
    replyLen = 64;
    // A port that cannot answer makes send fail with length 0, but the command is still delivered
    // and recorded.
    EXPECT_NE(lib.send(app, 0x101, 0, NALO_BIDI_SEND_CODE, reply, &replyLen, write, sizeof write),
              0);
    EXPECT_EQ(replyLen, 0u);
    ParallelReport delivered = vm_->Parallel("LPT1")->Report();
    ASSERT_EQ(delivered.commands.size(), 1u);
    EXPECT_EQ(delivered.commands[0], Bytes(write, write + sizeof write));
    std::ifstream state(dir_ / "vm" / "settings-LPT1.txt");
    std::string text((std::istreambuf_iterator<char>(state)), {});
    // 0100 is the read code of Finish.Duplex in kModel and 01 its On value, so the write reached
    // the port's settings.
    EXPECT_NE(text.find("0100=01"), std::string::npos) << text;

    // A printer that never answers, and an unknown printer id: failures, no hang.
    BehaviourChange deaf;
    // With no answer the send fails with length 0 instead of waiting without end.
    deaf.addFaults = kFaultNoAnswer;
    ASSERT_TRUE(vm_->SetBehaviour("USB001", deaf, &error)) << error;
    replyLen = 64;
    EXPECT_NE(
        lib.send(app, 1, 0, NALO_BIDI_SEND_CODE, reply, &replyLen, modelQuery, sizeof modelQuery),
        0);
    EXPECT_EQ(replyLen, 0u);
    replyLen = 64;
    // Id 9 was never enumerated.
    EXPECT_NE(
        lib.send(app, 9, 0, NALO_BIDI_SEND_CODE, reply, &replyLen, modelQuery, sizeof modelQuery),
        0);
    // Detaches the host so the library no longer points at a table whose host TearDown destroys.
    lib.attach(nullptr);
}

// The exchange takes the bidi path when the program's library directory holds the stand-in and
// the machine's host is set: its read gives what the printer holds, and its write changes it.
TEST_F(BidiMachine, ExchangeReadsAndWritesThroughTheStandin) {
    namespace ex = nalo::exchange;
    nalo::platform::Platform context = vm_->Context();
    context.libDir = kStandinDir;
    nalo::platform::PlatformScope scope(context);
    // Clears exchange and link state left by earlier tests; the same resets run again at the end.
    ex::ResetExchangeForTests();
    nalo::link::SlcResetForTests();
    ex::SetBidiHost(host_->Table());
    ex::SetModelFile(model_);

    ex::TextTable current;
    ex::TextTable supported;
    ex::TextTable ports{{"Corvane Q380 PS", "USB001"}};
    ex::TextTable models;
    ASSERT_TRUE(ex::ProbePrinters(ports, models));
    // The probe reports the model as Corvane Q380, not the driver name given in ports.
    EXPECT_EQ(models["USB001"], "Corvane Q380");
    EXPECT_TRUE(ex::EnsureBidiLoaded());
    // Setting names come back upper case: Finish.Duplex reads as FINISH.DUPLEX with value OFF.
    EXPECT_EQ(ex::ReadPrinterSettings("USB001", current, supported, 0), 0);
    EXPECT_EQ(current["FINISH.DUPLEX"], "OFF");
    EXPECT_EQ(current["QUALITY.TONERDARKNESS"], "8");

    // Items take the form name:value, with the name in any case.
    std::vector<std::string> items = {"Finish.Duplex:On", "QUALITY.TONERDARKNESS:3"};
    EXPECT_EQ(ex::WritePrinterSettings("USB001", items, 0), 0);
    EXPECT_EQ(ex::ReadPrinterSettings("USB001", current, supported, 0), 0);
    EXPECT_EQ(current["FINISH.DUPLEX"], "ON");
    EXPECT_EQ(current["QUALITY.TONERDARKNESS"], "3");
    // The write leaves the printer online.
    EXPECT_FALSE(vm_->Printer("USB001")->Offline());

    // Closes the settings engine for the port before the resets and before the host is taken away.
    ex::CloseSettingsEngine("USB001");
    ex::ResetExchangeForTests();
    ex::SetBidiHost(nullptr);
    nalo::link::SlcResetForTests();
}

}  // namespace
