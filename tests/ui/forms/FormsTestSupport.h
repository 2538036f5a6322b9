// What the form tests run on: a started program over a virtual machine in a temporary folder (a
// USB printer that reports its values, or a parallel port that cannot), a user interface that
// records menu states and reloads the open forms, and a frame with a switch for active help.
#pragma once

#include <unistd.h>

#include <QList>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/PrinterDoc.h"
#include "app/SettingsApp.h"
#include "app/UserInterface.h"
#include "exchange/Exchange.h"
#include "link/Slc.h"
#include "model/IniFile.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "sim/VirtualMachine.h"
#include "sim/VirtualPrinter.h"
#include "ui/forms/SettingsView.h"

namespace nalo::ui::testing {

inline std::string ShippedModel(const std::string& name) {
    return std::string(NALO_SOURCE_DIR) + "/cfg/" + name;
}

class FormsUi final : public app::UserInterface {
  public:
    void ShowMessage(const std::string& text, const std::string&, app::MessageIcon) override {
        messages.push_back(text);
    }
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
    bool AskNoPrinter() override { return true; }
    std::optional<std::string> ChoosePrinter(const std::vector<std::string>& keys) override {
        return keys.front();
    }
    void RunWithProgress(const std::string&, const std::string&,
                         const std::function<void()>& job) override {
        job();
    }
    bool ShowNonBidiNotice() override { return false; }
    bool ConfirmFactoryDefaults() override { return false; }
    std::optional<std::string> ChooseCommandFile(const std::string&) override { return {}; }
    std::string StatusText() override { return status_; }
    void SetStatusText(const std::string& text) override { status_ = text; }
    void BeginWait() override {}
    void EndWait() override {}
    void EnableCommand(int id, bool enable) override {
        if (enable && !enabled[id])
            ++enableCount[id];
        enabled[id] = enable;
    }
    bool IsCommandEnabled(int id) override { return enabled[id]; }
    void CheckCommand(int, bool) override {}
    void UpdateAllViews() override {
        for (CSettingsView* view : views)
            view->OnUpdate();
    }
    void InvalidateFrame() override {}

    std::map<int, bool> enabled;
    std::map<int, int> enableCount;  // how often each item went from grayed to enabled
    std::vector<std::string> messages;
    QList<CSettingsView*> views;  // the open forms, reloaded by UpdateAllViews

  private:
    std::string status_;
};

class FormsFrame final : public FrameLink {
  public:
    bool ActiveHelpOn() const override { return activeHelp; }
    void FocusTree() override { ++treeFocused; }
    bool activeHelp = true;
    int treeFocused = 0;
};

// One run of the program over a fresh virtual machine, ended by the destructor.
class Program {
  public:
    // NoPrinter: a USB printer that answers the probe as no supported model, so the program
    // runs in no-printer mode.
    enum class Port { Usb, Parallel, NoPrinter };

    // driver: the spooler object's driver name; empty for the model file's first one.
    Program(const std::string& modelFile, Port port, const std::string& driver = "") {
        char pattern[] = "/tmp/nalo-forms-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            error = "no temporary folder";
            return;
        }
        root_ = pattern;
        link::SlcResetForTests();
        exchange::ResetExchangeForTests();
        model::IniFile::ClearCache();

        sim::VirtualMachineDescription machine;
        if (port != Port::Parallel) {
            sim::UsbPrinterDescription usb;
            usb.modelFile = modelFile;
            usb.serial = "SN1";
            if (port == Port::NoPrinter)
                usb.behaviour.modelCode = '?';
            machine.usb.push_back(usb);
        } else {
            sim::ParallelPortDescription lpt;
            lpt.modelFile = modelFile;
            machine.parallel.push_back(lpt);
        }
        if (!driver.empty()) {
            machine.defaultSpoolerObjects = false;
            machine.spoolerObjects.push_back(
                {"", driver, driver, port == Port::Parallel ? "LPT1:" : "USB001"});
        }
        const std::string dir = root_ + "/machine";
        if (!sim::CreateVirtualMachine(dir, machine, &error))
            return;
        vm_ = sim::VirtualMachine::Open(dir, &clock_, &error);
        if (vm_ == nullptr)
            return;
        scope_ = std::make_unique<platform::PlatformScope>(vm_->Context());
        app_ = std::make_unique<app::CSettingsApp>(ui);
        if (!app_->InitInstance() || app_->Document() == nullptr) {
            error = "the start-up failed";
            return;
        }
        if (port == Port::Usb)
            printer = vm_->Printer("USB001");
        ok = true;
    }

    ~Program() {
        ui.views.clear();
        app_.reset();
        link::SlcResetForTests();
        exchange::ResetExchangeForTests();
        model::IniFile::ClearCache();
        scope_.reset();
        vm_.reset();
        std::error_code ec;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ec);
    }

    app::CPrinterDoc& Doc() { return *app_->Document(); }

    bool ok = false;
    std::string error;
    FormsUi ui;
    FormsFrame frame;
    std::shared_ptr<sim::VirtualPrinter> printer;  // the USB printer, else null

  private:
    std::string root_;
    platform::FakeClock clock_;
    std::unique_ptr<sim::VirtualMachine> vm_;
    std::unique_ptr<platform::PlatformScope> scope_;
    std::unique_ptr<app::CSettingsApp> app_;
};

}  // namespace nalo::ui::testing
