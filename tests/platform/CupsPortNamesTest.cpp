// Port names from CUPS device URIs: USB numbering by sorted URI, LPT from /dev/lpN, others as is.
#include <gtest/gtest.h>

#include "platform/linux/CupsPortNames.h"

using namespace nalo::platform::linuxbackend;

namespace {

// Sets hasDeviceUri along with the URI, as a listed queue that has a device URI would.
CupsQueue Queue(const std::string& name, const std::string& uri) {
    CupsQueue q;
    q.name = name;
    q.hasDeviceUri = true;
    q.deviceUri = uri;
    return q;
}

}  // namespace

// Five queues but only three distinct USB URIs. The size of 3 shows that two queues on one printer
// share a port. Numbers follow the URI order serial=A < B < C, and running the reversed list too
// shows the listing order has no effect.
TEST(CupsPortNames, UsbPortsAreNumberedByUriWhateverTheListingOrder) {
    const std::vector<CupsQueue> listed = {
        Queue("c", "usb://Corvane/Q380?serial=B"), Queue("a", "usb://Corvane/Q380?serial=C"),
        Queue("b", "usb://Corvane/Q380?serial=A"), Queue("d", "parallel:/dev/lp0"),
        Queue("e", "usb://Corvane/Q380?serial=A"),  // a second queue on the same printer
    };
    auto reversed = listed;
    std::reverse(reversed.begin(), reversed.end());
    for (const auto& queues : {listed, reversed}) {
        const auto ports = UsbPortNames(queues);
        ASSERT_EQ(ports.size(), 3u);
        EXPECT_EQ(PortForDeviceUri("usb://Corvane/Q380?serial=A", ports), "USB001");
        EXPECT_EQ(PortForDeviceUri("usb://Corvane/Q380?serial=B", ports), "USB002");
        EXPECT_EQ(PortForDeviceUri("usb://Corvane/Q380?serial=C", ports), "USB003");
    }
}

// The queue without a device URI takes no USB number, so the single USB URI is still USB001.
TEST(CupsPortNames, PortOfEachKindOfUri) {
    std::vector<CupsQueue> queues = {Queue("u", "usb://Corvane/Q380?serial=A")};
    CupsQueue noUri;
    noUri.name = "class";
    queues.push_back(noUri);
    const auto ports = UsbPortNames(queues);
    struct Row {
        const char* uri;
        const char* port;
    } const rows[] = {
        {"usb://Corvane/Q380?serial=A", "USB001"},
        {"USB://Corvane/Q380?serial=A", "USB://Corvane/Q380?serial=A"},  // not a listed URI
        {"parallel:/dev/lp0", "LPT1"},
        {"parallel:/dev/lp1", "LPT2"},
        {"parallel:/dev/lp10", "LPT11"},
        {"PARALLEL:/dev/lp0", "LPT1"},
        {"parallel:/dev/lp", "parallel:/dev/lp"},
        {"parallel:/dev/lpx", "parallel:/dev/lpx"},
        {"parallel:/dev/lp0x", "parallel:/dev/lp0x"},
        {"parallel:/dev/parport0", "parallel:/dev/parport0"},
        {"parallel:/dev/usb/lp0", "parallel:/dev/usb/lp0"},
        {"ipp://printer.local/ipp/print", "ipp://printer.local/ipp/print"},
        {"socket://192.0.2.1:9100", "socket://192.0.2.1:9100"},
        {"file:///tmp/out.prn", "file:///tmp/out.prn"},
        {"", ""},
    };
    // LPT is the /dev/lpN number plus one, so lp10 gives LPT11. The parallel scheme matches in any
    // case, but a USB URI must equal a listed one exactly. Malformed device paths, other schemes
    // and the empty URI come back unchanged.
    for (const auto& r : rows) {
        EXPECT_EQ(PortForDeviceUri(r.uri, ports), r.port) << r.uri;
    }
}
