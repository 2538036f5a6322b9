// Link benchmarks: reply reassembly against a plain copy of the same bytes, and commands per
// second through SlcSendCommand against in-process printers with and without latency.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "link/ReplyAssembler.h"
#include "link/Slc.h"
#include "platform/Clock.h"
#include "sim/VirtualMachine.h"
#include "tests/link/LinkFakes.h"

namespace {

using nalo::link::ReplyAssembler;
using nalo::link::testing::Bytes;
using nalo::link::testing::FakeMachine;
using nalo::link::testing::FakePrinter;
using nalo::link::testing::Packet;

constexpr size_t kReplySize = 2048;

// The source tree (for the shipped model files), from this file's own path.
std::string SourceDir() {
    std::string file = __FILE__;
    size_t cut = file.rfind("/bench/");
    return cut == std::string::npos ? std::string(".") : file.substr(0, cut);
}
constexpr size_t kReadSize = 32;

// A 2048-byte reply: A5 | len 07FD | flags 00 | cmd 31 | 2043 data bytes.
Bytes Reply2048() {
    Bytes data(kReplySize - 5);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 1);
    return Packet(0x00, 0x31, data);
}

// Serves the same reply over and over in reads of at most 32 bytes, as the read pipe does.
class RepeatingSource final : public nalo::link::PacketSource {
  public:
    explicit RepeatingSource(Bytes reply) : reply_(std::move(reply)) {}
    long ReadPkt(uint8_t* buffer, size_t capacity) override {
        size_t n = std::min(capacity, reply_.size() - at_);
        std::memcpy(buffer, reply_.data() + at_, n);
        at_ = (at_ + n) % reply_.size();
        return static_cast<long>(n);
    }

  private:
    Bytes reply_;
    size_t at_ = 0;
};

void BM_ReassembleReply2048In32ByteReads(benchmark::State& state) {
    RepeatingSource source(Reply2048());
    ReplyAssembler assembler;
    std::vector<uint8_t> reply(ReplyAssembler::kCapacity);
    for (auto _ : state) {
        size_t length = reply.size();
        assembler.UsbReadResponse(source, reply.data(), &length, kReadSize);
        benchmark::DoNotOptimize(reply.data());
        if (length != kReplySize)
            state.SkipWithError("reply not reassembled");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kReplySize);
}
BENCHMARK(BM_ReassembleReply2048In32ByteReads);

// The same reads, each copied straight to its place in the destination: the floor the
// reassembly is measured against.
void BM_PlainCopy2048In32ByteReads(benchmark::State& state) {
    RepeatingSource source(Reply2048());
    std::vector<uint8_t> chunk(kReadSize);
    std::vector<uint8_t> reply(ReplyAssembler::kCapacity);
    for (auto _ : state) {
        size_t offset = 0;
        while (offset < kReplySize) {
            long n = source.ReadPkt(chunk.data(), kReadSize);
            std::memcpy(reply.data() + offset, chunk.data(), static_cast<size_t>(n));
            offset += static_cast<size_t>(n);
        }
        benchmark::DoNotOptimize(reply.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kReplySize);
}
BENCHMARK(BM_PlainCopy2048In32ByteReads);

// A 6-byte query asking for a reply, and its 20-byte answer.
const Bytes kQuery = {0xA5, 0x00, 0x04, 0x50, 0x31, 0x01};
const Bytes kAnswer = Packet(0x00, 0x31, Bytes(15, 0x42));

void RunCommands(benchmark::State& state, const std::string& port) {
    uint8_t reply[64];
    for (auto _ : state) {
        uint32_t length = sizeof reply;
        int result = nalo::link::SlcSendCommand(
            port, kQuery.data(), static_cast<uint16_t>(kQuery.size()), reply, &length);
        if (result != nalo::link::SLC_OK) {
            state.SkipWithError("command failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The link's scripted test printer, answering every command after latencyMs.
void BM_SendCommandScriptedPrinter(benchmark::State& state) {
    nalo::platform::SteadyClock clock;
    nalo::link::SlcResetForTests();
    {
        FakeMachine machine(&clock);
        const std::string path = R"(\\?\usb#vid_043d&pid_0091#b1#{28d78fad})";
        auto printer = machine.usb.Add(nalo::platform::UsbInterfaceClass::Device, 0, path,
                                       "MFG:Corvane;MODEL:Corvane X1;CMD:NPAP;");
        machine.usb.portLinks["USB001"] = path;
        printer->latency = std::chrono::milliseconds(state.range(0));
        printer->onWrite = [](FakePrinter& p, const Bytes& written) {
            if (written.size() > 4 && written[4] == 0x31)
                p.Send(kAnswer);
        };
        if (nalo::link::SlcOpenPort("USB001") != nalo::link::SLC_OK) {
            state.SkipWithError("no printer");
        } else {
            RunCommands(state, "USB001");
        }
        nalo::link::SlcResetForTests();
    }
    state.counters["ideal_per_second"] =
        state.range(0) > 0 ? 1000.0 / static_cast<double>(state.range(0)) : 0.0;
}
BENCHMARK(BM_SendCommandScriptedPrinter)
    ->Arg(0)
    ->Arg(5)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The virtual printer of the simulated machine, with latencyMs added to every answer.
void BM_SendCommandVirtualPrinter(benchmark::State& state) {
    nalo::platform::SteadyClock clock;
    nalo::link::SlcResetForTests();
    char pattern[] = "/tmp/nalo-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string dir = std::string(pattern) + "/vm";
    nalo::sim::VirtualMachineDescription machine;
    nalo::sim::UsbPrinterDescription usb;
    usb.modelFile = SourceDir() + "/cfg/corvane_q380.ini";
    usb.behaviour.latencyMs = static_cast<uint32_t>(state.range(0));
    machine.usb.push_back(usb);
    std::string error;
    if (!nalo::sim::CreateVirtualMachine(dir, machine, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        auto vm = nalo::sim::VirtualMachine::Open(dir, &clock, &error);
        nalo::platform::PlatformScope scope(vm->Context());
        if (nalo::link::SlcOpenPort("USB001") != nalo::link::SLC_OK) {
            state.SkipWithError("no printer");
        } else {
            // The model query: a command every printer of the family answers.
            static const Bytes kModelQuery = {0xA5, 0x00, 0x06, 0x50, 0xE0, 0xEB, 0x00, 0x00, 0xB2};
            uint8_t reply[64];
            for (auto _ : state) {
                uint32_t length = sizeof reply;
                if (nalo::link::SlcSendCommand("USB001", kModelQuery.data(),
                                               static_cast<uint16_t>(kModelQuery.size()), reply,
                                               &length) != nalo::link::SLC_OK) {
                    state.SkipWithError("command failed");
                    break;
                }
            }
            state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
        }
        nalo::link::SlcResetForTests();
    }
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    state.counters["ideal_per_second"] =
        state.range(0) > 0 ? 1000.0 / static_cast<double>(state.range(0)) : 0.0;
}
BENCHMARK(BM_SendCommandVirtualPrinter)
    ->Arg(0)
    ->Arg(5)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
