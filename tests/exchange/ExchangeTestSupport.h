// Shared helpers of the exchange tests: packets written as hex, and a template state built from
// model-file lines without a file.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "exchange/BidiHostHook.h"
#include "exchange/Exchange.h"
#include "exchange/Templates.h"
#include "link/Slc.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "sim/BidiHost.h"
#include "sim/VirtualMachine.h"

namespace nalo::exchange::testing {

// "A5 00 0F 50" (blanks and newlines ignored) -> bytes.
inline std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '|')
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Replaces the template tables with those of the given section lines, marked loaded so that no
// model file is read.
inline void InstallTemplates(const std::vector<std::string>& readLines,
                             const std::vector<std::string>& writeLines) {
    ResetTemplates();
    LoadTemplateLines(Templates(), readLines, writeLines);
    Templates().loaded = true;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Packets that every port kind writes before each command.
inline const std::vector<uint8_t> kStartPacket =
    Hex("A5 00 10 80 A4 5B A4 5B 10 EF A4 5B 11 EE 00 FF 13 EC 2E");

inline const std::string kCorvaneModel = NALO_SOURCE_DIR "/cfg/corvane_q380.ini";

// Settings of every kind (lists, numbers, a text, the two buffers) whose read reply fits the
// link's 2048 bytes; the whole model's does not.
inline const std::vector<std::string> kReducedSettings = {
    "PAPER.SOURCE",     "PAPER.SUBSTITUTESIZE", "PAPER.TRAY1TYPE",       "PAPER.CUSTOM1NAME",
    "FINISH.DUPLEX",    "FINISH.COPIES",        "QUALITY.TONERDARKNESS", "QUALITY.RESOLUTION",
    "SETUP.POWERSAVER", "SETUP.ENERGYCONSERVE", "PCL.ORIENTATION",       "USB.BUFFER",
    "PARALLEL.BUFFER"};

// Copies the Corvane model file to path with only the given settings left in its
// [NPA READ SETTING] section (the printer still knows them all).
inline void WriteReducedModel(const std::string& path,
                              const std::vector<std::string>& keep = kReducedSettings) {
    std::ifstream in(kCorvaneModel);
    std::ofstream out(path);
    std::string line;
    bool inRead = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[')
            inRead = line.rfind("[NPA READ SETTING]", 0) == 0;
        if (inRead && line.find('=') != std::string::npos) {
            std::string name = UpperAscii(line.substr(0, line.find('=')));
            if (std::find(keep.begin(), keep.end(), name) == keep.end())
                continue;
        }
        out << line << "\n";
    }
}

// A fresh virtual machine (USB001 and LPT1, both Corvane Q380) hosted in-process on a FakeClock,
// installed as the platform context, with a fresh link and exchange that use the Corvane model
// file. Everything is taken down again, the link's reader first.
class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/nalo-exchange-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        sim::VirtualMachineDescription machine;
        sim::UsbPrinterDescription usb;
        usb.modelFile = kCorvaneModel;
        usb.behaviour = behaviour;
        machine.usb.push_back(usb);
        sim::ParallelPortDescription lpt;
        lpt.modelFile = kCorvaneModel;
        machine.parallel.push_back(lpt);
        std::string error;
        BeforeCreate();
        ASSERT_TRUE(sim::CreateVirtualMachine(dir + "/vm", machine, &error)) << error;
        BeforeOpen();
        vm = sim::VirtualMachine::Open(dir + "/vm", &clock, &error);
        ASSERT_TRUE(vm) << error;
        link::SlcResetForTests();
        ResetExchangeForTests();
        platform::Platform ctx = vm->Context();
        ctx.libDir = libDir;
        scope = std::make_unique<platform::PlatformScope>(ctx);
        host = std::make_unique<sim::BidiHost>(*vm);
        SetBidiHost(host->Table());
        SetModelFile(kCorvaneModel);
    }

    void TearDown() override {
        ResetExchangeForTests();
        link::SlcResetForTests();
        host.reset();
        scope.reset();
        vm.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Hooks for fixtures that shape the machine before it is created or opened.
    virtual void BeforeCreate() {}
    virtual void BeforeOpen() {}

    // Switches the exchange (before its first load) to the reduced model file; returns its path.
    std::string UseReducedModel() {
        std::string path = dir + "/reduced.ini";
        WriteReducedModel(path);
        ResetTemplates();
        SetModelFile(path);
        return path;
    }

    std::shared_ptr<sim::VirtualPrinter> Usb() const { return vm->Printer("USB001"); }
    std::shared_ptr<sim::ParallelInput> Lpt() const { return vm->Parallel("LPT1"); }

    // Packets the USB printer received that are settings writes (E0 B2 03).
    std::vector<sim::Bytes> UsbWrites() const {
        std::vector<sim::Bytes> out;
        for (const auto& p : Usb()->ReceivedCommands())
            if (p.size() > 6 && p[4] == 0xE0 && p[5] == 0xB2 && p[6] == 0x03)
                out.push_back(p);
        return out;
    }

    platform::FakeClock clock;
    sim::PrinterBehaviour behaviour;  // of USB001, set before SetUp
    std::string libDir;               // the program's library folder (empty: no bidi library)
    std::string dir;
    std::unique_ptr<sim::VirtualMachine> vm;
    std::unique_ptr<platform::PlatformScope> scope;
    std::unique_ptr<sim::BidiHost> host;
};

}  // namespace nalo::exchange::testing
