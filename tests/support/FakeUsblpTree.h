// A stand-in for what the kernel's USB printer class driver shows: <sys>/class/usbmisc/lpN with
// the interface's ieee1284_id and the USB device's serial, and <dev>/usb/lpN as a link to a pty
// that plays the printer's device node (raw mode, with a slave descriptor of its own so that the
// bus closing the node never hangs up the line).
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace nalo::testsupport {

// Writes the sysfs side of printer lpN under sysRoot: the interface directory with ieee1284_id
// (no length prefix, no newline, as the driver shows it), its parent USB device directory with
// serial (a newline at the end, as sysfs has it; left out when serial is empty), and
// class/usbmisc/lpN/device linking to the interface.
inline void WriteFakeUsblpSysfs(const std::string& sysRoot, int n, const std::string& deviceId,
                                const std::string& serial) {
    namespace fs = std::filesystem;
    const std::string usbDevice = sysRoot + "/devices/usb1/1-" + std::to_string(n + 1);
    const std::string interface = usbDevice + "/1-" + std::to_string(n + 1) + ":1.0";
    fs::create_directories(interface);
    std::ofstream(interface + "/ieee1284_id", std::ios::binary | std::ios::trunc) << deviceId;
    fs::remove(usbDevice + "/serial");
    if (!serial.empty()) {
        std::ofstream(usbDevice + "/serial", std::ios::binary | std::ios::trunc) << serial << "\n";
    }
    const std::string entry = sysRoot + "/class/usbmisc/lp" + std::to_string(n);
    fs::create_directories(entry);
    fs::remove(entry + "/device");
    fs::create_directory_symlink(interface, entry + "/device");
}

// A pty standing for a printer's device node. The test (or the daemon) talks to the "printer"
// through master; the slave is what the bus opens.
class PtyNode {
  public:
    PtyNode() = default;
    PtyNode(const PtyNode&) = delete;
    PtyNode& operator=(const PtyNode&) = delete;
    ~PtyNode() {
        CloseMaster();
        if (slave_ >= 0)
            close(slave_);
    }

    // Empty on success, else what failed.
    std::string Open() {
        char name[256] = {0};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
            return std::string("openpty: ") + std::strerror(errno);
        }
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
        // No echo, no line editing, no character translation: bytes pass as they are, which is
        // how the printer's node behaves.
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        if (tcsetattr(slave_, TCSANOW, &t) != 0)
            return std::string("tcsetattr: ") + std::strerror(errno);
        slaveName_ = name;
        return std::string();
    }

    int Master() const { return master_; }
    // The slave descriptor kept open here (it also tells how much input awaits the host).
    int Slave() const { return slave_; }
    const std::string& SlaveName() const { return slaveName_; }
    // The printer going away: the node's other side closes.
    void CloseMaster() {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
};

// <devRoot>/usb/lpN as a link to the pty slave.
inline void LinkFakeUsblpNode(const std::string& devRoot, int n, const std::string& target) {
    namespace fs = std::filesystem;
    fs::create_directories(devRoot + "/usb");
    const std::string node = devRoot + "/usb/lp" + std::to_string(n);
    std::error_code ec;
    fs::remove(node, ec);
    fs::create_symlink(target, node);
}

// A temporary folder holding sys/ and dev/, removed with everything in it.
class FakeUsblpTree {
  public:
    FakeUsblpTree() {
        char tmpl[] = "/tmp/nalo-usblp-XXXXXX";
        if (mkdtemp(tmpl))
            root_ = tmpl;
        std::filesystem::create_directories(Sys() + "/class/usbmisc");
        std::filesystem::create_directories(Dev() + "/usb");
    }
    ~FakeUsblpTree() {
        std::error_code ec;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ec);
    }
    FakeUsblpTree(const FakeUsblpTree&) = delete;
    FakeUsblpTree& operator=(const FakeUsblpTree&) = delete;

    std::string Root() const { return root_; }
    std::string Sys() const { return root_ + "/sys"; }
    std::string Dev() const { return root_ + "/dev"; }
    std::string NodePath(int n) const { return Dev() + "/usb/lp" + std::to_string(n); }

    void AddPrinter(int n, const std::string& deviceId, const std::string& serial) {
        WriteFakeUsblpSysfs(Sys(), n, deviceId, serial);
    }

  private:
    std::string root_;
};

}  // namespace nalo::testsupport
