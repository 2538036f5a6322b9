// The start-up and the document on the Linux backends, as on a desk with two identical printers:
// a private cupsd with two USB queues, nalo-virtual-printer serving each printer on a pty in a fake
// USB printer driver tree, the CUPS spooler and the USB printer driver bus. The printers' wire
// logs are the oracle for which printer the program talked to.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/PrinterDoc.h"
#include "app/ScriptedUi.h"
#include "app/SettingsApp.h"
#include "exchange/Exchange.h"
#include "link/Slc.h"
#include "platform/Platform.h"
#include "platform/linux/CupsSpooler.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/PosixSystem.h"
#include "platform/linux/UsblpBus.h"
#include "support/FakeUsblpTree.h"
#include "support/PrinterDaemon.h"
#include "support/PrivateCupsd.h"

namespace nalo::app::testing {
namespace {

using nalo::testsupport::FakeUsblpTree;
using nalo::testsupport::PrinterDaemon;
using nalo::testsupport::PrivateCupsd;
using nalo::testsupport::WireLines;

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(LinuxStartupEndToEnd, ChosenPrinterBehindACupsQueueIsReadAndChanged) {
    PrivateCupsd cupsd;
    START_CUPSD(cupsd);
    FakeUsblpTree tree;
    const std::string vmA = tree.Root() + "/vmA";
    const std::string vmB = tree.Root() + "/vmB";
    PrinterDaemon printerA, printerB;
    ASSERT_EQ(printerA.Start(tree, 0, "AAA111", vmA), "");
    ASSERT_EQ(printerB.Start(tree, 1, "BBB222", vmB), "");
    // Ports follow the sorted URIs: USB001 is AAA111 ("Lab"), USB002 is BBB222 ("Office").
    ASSERT_EQ(cupsd.AddQueue("Office", "usb://Corvane/Q380?serial=BBB222", "Corvane Q380"), "");
    ASSERT_EQ(cupsd.AddQueue("Lab", "usb://Corvane/Q380?serial=AAA111", "Corvane Q380"), "");

    platform::linuxbackend::CupsSpooler spooler;
    platform::linuxbackend::UsblpBus bus(
        tree.Sys(), tree.Dev(), [&](const std::string& port) { return spooler.UsbPortUri(port); });
    // The printers answer from other processes: the link's reader holds the fake clock while it
    // waits on a device node, so their replies are always waited for.
    platform::FakeClock clock;
    platform::Registry registry(tree.Root() + "/registry.reg");
    platform::linuxbackend::LinuxFiles files(tree.Dev());
    platform::linuxbackend::PosixSystem system;
    platform::RecordingShell shell;
    platform::Platform context;
    context.clock = &clock;
    context.registry = &registry;
    context.usb = &bus;
    context.files = &files;
    context.system = &system;
    context.spooler = &spooler;
    context.shell = &shell;
    context.stateDir = tree.Root();
    context.logPath = tree.Root() + "/CorSlc32.log";
    platform::PlatformScope scope(context);
    link::SlcResetForTests();
    exchange::ResetExchangeForTests();

    ScriptedUi ui;
    ui.chooser = {std::string("USB002 - Office")};
    {
        CSettingsApp app(ui);
        ASSERT_TRUE(app.InitInstance()) << ::testing::PrintToString(ui.Kinds());
        ASSERT_EQ(ui.chooserLists.size(), 1u);
        EXPECT_EQ(ui.chooserLists[0],
                  (std::vector<std::string>{"USB001 - Lab", "USB002 - Office"}));
        EXPECT_TRUE(ui.Messages().empty());
        EXPECT_EQ(app.portName, "USB002");
        EXPECT_EQ(app.readResult, 0);
        CPrinterDoc* doc = app.Document();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->connectionMode, 0);
        EXPECT_EQ(doc->currentValues.at("QUALITY.TONERDARKNESS"), "7");

        doc->Edit("QUALITY.TONERDARKNESS", "3");
        EXPECT_EQ(doc->ApplyChanges(), 0);
        EXPECT_EQ(doc->currentValues.at("QUALITY.TONERDARKNESS"), "3");  // read back
        EXPECT_TRUE(doc->SaveModified());
        app.ExitInstance();
    }
    link::SlcShutdown();
    link::SlcResetForTests();
    exchange::ResetExchangeForTests();

    // Both printers answered the probe; only Office (BBB222) was taken offline and written.
    const std::string offline = "recv A5 00 06 50 E0 E7 0C 01 00";
    const std::string modelQuery = "recv A5 00 06 50 E0 EB 00 00 B2";
    const auto linesA = WireLines(vmA, "USB001");
    const auto linesB = WireLines(vmB, "USB002");
    EXPECT_TRUE(Contains(linesA, modelQuery));
    EXPECT_TRUE(Contains(linesB, modelQuery));
    EXPECT_FALSE(Contains(linesA, offline));
    EXPECT_TRUE(Contains(linesB, offline));
    EXPECT_EQ(printerA.Stop(), 0);
    EXPECT_EQ(printerB.Stop(), 0);
}

}  // namespace
}  // namespace nalo::app::testing
