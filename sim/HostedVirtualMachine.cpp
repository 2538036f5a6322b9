// A virtual machine hosted for a front end's session.
#include "sim/HostedVirtualMachine.h"

#include "sim/BidiHost.h"
#include "sim/VirtualMachine.h"

namespace nalo::sim {

namespace {

// Owns an opened machine together with a BidiHost built over it. Each query answers from the
// machine's current configuration or from that host's table.
class HostedVirtualMachine final : public app::HostedMachine {
  public:
    // vm_ is declared before bidi_, so it is initialised first, and *vm_ already refers to the
    // machine when BidiHost is built from it. vm must not be null.
    explicit HostedVirtualMachine(std::unique_ptr<VirtualMachine> vm)
        : vm_(std::move(vm)), bidi_(std::make_unique<sim::BidiHost>(*vm_)) {}
    ~HostedVirtualMachine() override {
        // The library's callbacks go before the machine they reach.
        bidi_.reset();
        // These explicit resets fix the teardown order: the host goes first, then the machine. The
        // order holds even if the two members are ever declared in another order.
        vm_.reset();
    }

    const platform::Platform& Context() const override { return vm_->Context(); }
    const NaloBidiHost* BidiHost() const override { return bidi_->Table(); }

    // Lists USB ports first, then parallel ports, each in configuration order. The list is taken
    // from a local copy of the configuration.
    std::vector<std::string> Ports() const override {
        std::vector<std::string> ports;
        const MachineConfig config = vm_->Config();
        for (const auto& usb : config.usb)
            ports.push_back(usb.port);
        for (const auto& lpt : config.parallel)
            ports.push_back(lpt.port);
        return ports;
    }

    // A name found among the USB printers wins over the same name among the parallel ports. An
    // unknown port gives an empty string, the same result as a listed port with an empty model
    // file.
    std::string ModelFileOf(const std::string& port) const override {
        const MachineConfig config = vm_->Config();
        if (const auto* usb = config.FindUsb(port))
            return usb->modelFile;
        if (const auto* lpt = config.FindParallel(port))
            return lpt->modelFile;
        return "";
    }

  private:
    std::unique_ptr<VirtualMachine> vm_;
    std::unique_ptr<sim::BidiHost> bidi_;
};

}  // namespace

std::unique_ptr<app::HostedMachine> OpenHostedVirtualMachine(const std::string& dir,
                                                             std::string& error) {
    std::string why;
    auto vm = VirtualMachine::Open(dir, nullptr, &why);
    if (!vm) {
        error = why;
        return nullptr;
    }
    return std::make_unique<HostedVirtualMachine>(std::move(vm));
}

}  // namespace nalo::sim
