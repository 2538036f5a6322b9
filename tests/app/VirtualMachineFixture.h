// A virtual machine in a temporary folder, installed as the platform context with a fake clock,
// and the link and exchange returned to their start state around every test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/AppRegistry.h"
#include "exchange/Exchange.h"
#include "link/Slc.h"
#include "model/IniFile.h"
#include "platform/Platform.h"
#include "sim/VirtualMachine.h"

namespace nalo::app::testing {

inline std::string ShippedModel(const std::string& name) {
    // NALO_SOURCE_DIR is fixed at build time, so the shipped model files are found whatever the
    // working directory is.
    return std::string(NALO_SOURCE_DIR) + "/cfg/" + name;
}
inline const std::string kCorvaneModel = ShippedModel("corvane_q380.ini");
inline const std::string kArvoModel = ShippedModel("arvo_33xx.ini");

class VirtualMachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, hence the writable array. Each test gets a fresh
        // root, and its machine lives in root_/machine once Boot creates it.
        char pattern[] = "/tmp/nalo-app-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        dir_ = root_ + "/machine";
        // The link, the exchange and the ini cache hold process-wide state; resetting them keeps
        // one test's printers and models out of the next.
        link::SlcResetForTests();
        exchange::ResetExchangeForTests();
        model::IniFile::ClearCache();
    }

    void TearDown() override {
        link::SlcResetForTests();
        exchange::ResetExchangeForTests();
        model::IniFile::ClearCache();
        // The platform scope is dropped before the machine whose context it installed. The working
        // directory is restored before root_ is deleted. Setting NALO_TEST_KEEP keeps the folder
        // for inspection, and removal errors are ignored.
        scope_.reset();
        vm_.reset();
        if (!cwd_.empty()) {
            std::filesystem::current_path(cwd_);
        }
        std::error_code ec;
        if (std::getenv("NALO_TEST_KEEP") == nullptr)
            std::filesystem::remove_all(root_, ec);
    }

    // Creates the machine and installs it.
    void Boot(const sim::VirtualMachineDescription& machine) {
        std::string error;
        ASSERT_TRUE(sim::CreateVirtualMachine(dir_, machine, &error)) << error;
        Open();
    }
    void Open() {
        std::string error;
        // The machine is given the fixture's fake clock, so clock_ must outlive vm_; being
        // declared first, it is destroyed last.
        vm_ = sim::VirtualMachine::Open(dir_, &clock_, &error);
        ASSERT_NE(vm_, nullptr) << error;
        // While scope_ lives, the platform calls of the code under test go to this machine.
        scope_ = std::make_unique<platform::PlatformScope>(vm_->Context());
    }

    // Runs the test from a folder of its own (the model files are found relative to it).
    std::string EnterScratchFolder() {
        // The working directory is saved here so TearDown can restore it.
        cwd_ = std::filesystem::current_path().string();
        const std::string folder = root_ + "/work";
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        return folder;
    }

    static sim::UsbPrinterDescription Usb(const std::string& model,
                                          const std::string& serial = "") {
        sim::UsbPrinterDescription p;
        p.modelFile = model;
        p.serial = serial;
        return p;
    }
    static sim::ParallelPortDescription Lpt(const std::string& model,
                                            const std::string& port = "LPT1") {
        sim::ParallelPortDescription p;
        p.port = port;
        p.modelFile = model;
        return p;
    }

    platform::Registry& Reg() { return vm_->MachineRegistry(); }
    // Any status other than Ok reads as "<missing>", so absent values are compared as plain
    // strings. RegDword prints the number in decimal.
    std::string RegString(const std::string& name) {
        std::string value;
        if (Reg().ReadString(kAppKey, name, value) != platform::RegStatus::Ok)
            return "<missing>";
        return value;
    }
    std::string RegDword(const std::string& name) {
        uint32_t value = 0;
        if (Reg().ReadDword(kAppKey, name, value) != platform::RegStatus::Ok)
            return "<missing>";
        return std::to_string(value);
    }

    platform::FakeClock clock_;
    std::string root_;
    std::string dir_;
    std::string cwd_;
    std::unique_ptr<sim::VirtualMachine> vm_;
    std::unique_ptr<platform::PlatformScope> scope_;
};

}  // namespace nalo::app::testing
