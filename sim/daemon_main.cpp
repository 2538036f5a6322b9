// nalo-virtual-printer: serves a virtual printer on a pty placed where the kernel's USB printer
// class driver would put a real one (a fake sysfs entry and <dev>/usb/lpN), so the Linux USB
// backend talks to it exactly as to a printer on the desk.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "sim/MachineConfig.h"
#include "sim/SettingsResponder.h"
#include "sim/VirtualMachine.h"
#include "sim/VirtualPrinter.h"
#include "tests/support/FakeUsblpTree.h"

namespace {

namespace fs = std::filesystem;
using nalo::sim::VirtualPrinter;

// Shown by --help on stdout and, when a required option is missing, on stderr; the driver number N
// names both lp N and port number N+1, so --index 2 serves lp2 as port number 3.
const char* const kUsage =
    "usage: nalo-virtual-printer --sysfs-root DIR --dev-root DIR --model FILE.ini\n"
    "                            [--serial S] [--index N] [--vm VMDIR]\n"
    "Serves a virtual printer of the model on a pty linked as <dev-root>/usb/lpN, with\n"
    "<sysfs-root>/class/usbmisc/lpN describing it, until SIGTERM or SIGINT. Prints one line\n"
    "\"ready <device path>\" when the printer can be opened.\n"
    "  --serial S   USB serial number (default: none)\n"
    "  --index N    the driver's number N (default 0); the printer's port is USB(N+1)\n"
    "  --vm VMDIR   keep the printer's settings state and wire log in VMDIR; a USB(N+1) record\n"
    "               in VMDIR/machine.ini gives its behaviour (faults, latency, ...)\n";

// Filled by ParseOptions; the three roots and the model file are required, and index stays in
// 0..998.
struct Options {
    std::string sysRoot;
    std::string devRoot;
    std::string modelFile;
    std::string serial;
    int index = 0;
    std::string vmDir;
};

// Every argument but --help takes the next one as its value, so options always come in pairs;
// --help exits at once with 0, while false makes main return 2.
bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        // An option given last with no value, such as a trailing --serial, fails here.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "nalo-virtual-printer: %s needs a value\n", arg.c_str());
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--sysfs-root") {
            o->sysRoot = value;
        } else if (arg == "--dev-root") {
            o->devRoot = value;
        } else if (arg == "--model") {
            o->modelFile = value;
        } else if (arg == "--serial") {
            o->serial = value;
        } else if (arg == "--vm") {
            o->vmDir = value;
        } else if (arg == "--index") {
            // The end-pointer check rejects partial numbers: "12" gives 12, while "", "3x", "-1"
            // and "999" are refused.
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n < 0 || n > 998) {
                std::fprintf(stderr, "nalo-virtual-printer: bad --index %s\n", value.c_str());
                return false;
            }
            o->index = static_cast<int>(n);
        } else {
            std::fprintf(stderr, "nalo-virtual-printer: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    // The serial and --vm are optional; these three are needed to place and describe the printer.
    if (o->sysRoot.empty() || o->devRoot.empty() || o->modelFile.empty()) {
        std::fputs(kUsage, stderr);
        return false;
    }
    return true;
}

// Writes all bytes to the non-blocking master, waiting for room; false when stopped or failed.
bool WriteAll(int fd, const uint8_t* data, size_t count, int stopFd) {
    // A short write moves the data pointer on and retries; EAGAIN waits for room or a stop, and
    // EINTR simply retries.
    while (count > 0) {
        const ssize_t n = write(fd, data, count);
        if (n > 0) {
            data += n;
            count -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        // Nothing in this file reads stopFd, so once Signal fires it stays readable and every
        // later wait here returns false at once.
        pollfd fds[2] = {{fd, POLLOUT, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (fds[1].revents)
            return false;
    }
    return true;
}

// Adds 1 to the eventfd counter, which makes it poll readable; a failed write changes nothing
// worth reporting.
void Signal(int eventFd) {
    const uint64_t one = 1;
    ssize_t ignored = write(eventFd, &one, sizeof one);
    (void)ignored;
}

}  // namespace

// Exit status: 2 for bad options or no model file, 1 when the pty, signalfd or driver entries
// cannot be set up, 0 after a signal.
int main(int argc, char** argv) {
    Options opt;
    if (!ParseOptions(argc, argv, &opt))
        return 2;
    std::error_code ec;
    // Checked before anything is created, so a bad path leaves no node or sysfs entry behind.
    if (!fs::is_regular_file(opt.modelFile, ec)) {
        std::fprintf(stderr, "nalo-virtual-printer: no model file %s\n", opt.modelFile.c_str());
        return 2;
    }
    const std::string port = nalo::sim::UsbPortName(opt.index + 1);

    nalo::sim::VirtualPrinterConfig config;
    config.port = port;
    config.serial = opt.serial;
    config.portNumber = opt.index + 1;
    config.deviceId = nalo::sim::DefaultDeviceId(opt.modelFile);
    // With --vm the folder is created (errors ignored) and holds wire-<port>.log; a USB record for
    // this port in machine.ini replaces the default behaviour, and a missing or unreadable file
    // keeps it.
    if (!opt.vmDir.empty()) {
        fs::create_directories(opt.vmDir, ec);
        config.wireLogPath = opt.vmDir + "/wire-" + port + ".log";
        std::string error;
        if (auto machine = nalo::sim::MachineConfig::Load(opt.vmDir + "/machine.ini", &error)) {
            if (const auto* record = machine->FindUsb(port))
                config.behaviour = record->behaviour;
        }
    }

    // The settings side answers from the model file; with --vm its state lives in that folder.
    nalo::sim::ResponderSite site;
    site.port = port;
    site.modelFile = opt.modelFile;
    site.serial = opt.serial;
    site.machineDir = opt.vmDir;

    // Signals are taken by a signalfd only: blocked here, before any thread starts.
    sigset_t signals;
    // Blocking here, before the threads exist, lets them inherit the mask, so these signals arrive
    // only through signalFd; SIGPIPE is read and ignored below, while the others end the daemon.
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);

    nalo::platform::SteadyClock clock;
    // clock is declared first, so it is destroyed after the printer, as Create requires.
    std::shared_ptr<VirtualPrinter> printer = VirtualPrinter::Create(config, &clock);
    printer->SetResponder(nalo::sim::MakeSettingsResponder(site));

    // The pty: raw, so bytes pass untouched; the slave kept open here, so the host closing and
    // reopening the node never hangs up the line.
    nalo::testsupport::PtyNode pty;
    const std::string ptyError = pty.Open();
    // signalfd failure is reported here, with the pty error taking precedence.
    if (!ptyError.empty() || signalFd < 0) {
        std::fprintf(stderr, "nalo-virtual-printer: %s\n",
                     ptyError.empty() ? std::strerror(errno) : ptyError.c_str());
        return 1;
    }
    const int master = pty.Master();
    // Non-blocking, so the input thread's read and WriteAll never stall and can always notice
    // stopFd.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    const std::string node = opt.devRoot + "/usb/lp" + std::to_string(opt.index);
    const std::string entry = opt.sysRoot + "/class/usbmisc/lp" + std::to_string(opt.index);
    try {
        nalo::testsupport::WriteFakeUsblpSysfs(opt.sysRoot, opt.index, config.deviceId, opt.serial);
        nalo::testsupport::LinkFakeUsblpNode(opt.devRoot, opt.index, pty.SlaveName());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nalo-virtual-printer: cannot set up %s: %s\n", node.c_str(),
                     e.what());
        return 1;
    }
    // Errors are ignored, so calling it when the node is already gone does no harm.
    auto unplug = [&] {
        // What the driver does when the printer goes: the node and the class entry vanish.
        fs::remove(node, ec);
        fs::remove_all(entry, ec);
    };

    // stopFd tells both threads to end; vanishedFd carries the output thread's news of a vanished
    // device to the main loop.
    const int stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int vanishedFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::atomic<bool> stopping{false};

    // Host -> printer: everything written to the node is the printer's input.
    std::thread input([&] {
        uint8_t buffer[4096];
        for (;;) {
            pollfd fds[2] = {{master, POLLIN, 0}, {stopFd, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents)
                return;
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                printer->HostWrite(buffer, static_cast<size_t>(n));
            } else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
                return;
            }
        }
    });
    // Printer -> host: the printer's answers are what the host reads from the node.
    std::thread output([&] {
        uint8_t buffer[1024];
        for (;;) {
            const long n = printer->HostRead(buffer, sizeof buffer, stopping);
            // -ENODEV means the printer left the bus; any other negative result, such as
            // -ECANCELED once stopping is set, just ends the thread, and 0 reads again.
            if (n == -ENODEV) {
                Signal(vanishedFd);
                return;
            }
            if (n < 0)
                return;
            if (n > 0 && !WriteAll(master, buffer, static_cast<size_t>(n), stopFd))
                return;
        }
    });

    // Printed only after the node exists and both threads run; the flush lets a waiting parent see
    // it even when stdout is a pipe.
    std::printf("ready %s\n", node.c_str());
    std::fflush(stdout);

    bool vanished = false;
    for (;;) {
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {vanishedFd, POLLIN, 0}};
        // After a vanish only signalFd is watched, since vanishedFd is never read and would stay
        // readable, making poll return at once forever.
        if (poll(fds, vanished ? 1 : 2, -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents) {
            signalfd_siginfo info{};
            ssize_t got = read(signalFd, &info, sizeof info);
            (void)got;
            if (info.ssi_signo != SIGPIPE)
                break;
            continue;
        }
        if (!vanished && fds[1].revents) {
            // The printer left the bus: remove it and hang the line up, then wait to be told to
            // end.
            vanished = true;
            // The node goes first so the host finds the device gone; stopping is set before
            // WakeReaders, as HostRead requires, then the threads are joined and the master closed
            // to hang up the line.
            unplug();
            stopping = true;
            Signal(stopFd);
            printer->WakeReaders();
            input.join();
            output.join();
            pty.CloseMaster();
        }
    }

    // The ordinary end: stop and join the threads first, then remove the node and entry; after a
    // vanish this was already done.
    if (!vanished) {
        stopping = true;
        Signal(stopFd);
        printer->WakeReaders();
        input.join();
        output.join();
        unplug();
    }
    close(stopFd);
    close(vanishedFd);
    close(signalFd);
    return 0;
}
