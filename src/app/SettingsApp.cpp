// The start-up sequence of the application object.
#include "app/SettingsApp.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "app/AppRegistry.h"
#include "app/PrinterDoc.h"
#include "exchange/Exchange.h"
#include "model/Messages.h"
#include "model/ModelFiles.h"
#include "platform/Platform.h"

namespace nalo::app {

namespace {
// The single-instance claim: a lock file of this name in the state directory, held while the
// application object runs.
constexpr const char* kStartupEventName = "nalo_StartupEvent";
// Operating systems from this major version on have a documents folder to offer.
constexpr int kSaveDirMajorVersion = 5;
}  // namespace

CSettingsApp::CSettingsApp(UserInterface& ui) : ui_(ui) {}

// The document holds a reference to this object, so it is destroyed before the lock is released.
CSettingsApp::~CSettingsApp() {
    document_.reset();
    ExitInstance();
}

int CSettingsApp::ExitInstance() {
    if (startupEventFd_ >= 0) {
        ::close(startupEventFd_);  // closing the descriptor releases the lock
        startupEventFd_ = -1;
    }
    return 0;
}

// Returns false only when another process holds the lock (EWOULDBLOCK). A file that cannot be
// opened, or a flock failure for any other reason, lets the start-up go on. On success the
// descriptor stays open, so the lock lasts until ExitInstance.
bool CSettingsApp::ClaimStartupEvent() {
    const std::string dir = platform::Current().stateDir;
    // Without a state directory, the lock file goes to the current working directory.
    const std::string path = (dir.empty() ? std::string(".") : dir) + "/" + kStartupEventName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Without a lock file there is nothing that could say another instance runs; going on
        // matches an event that could not be created for any other reason.
        return true;
    }
    // Every user must be able to claim the same file (it is shared by all logins).
    ::fchmod(fd, 0666);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return !held;
    }
    startupEventFd_ = fd;
    return true;
}

// The order is rights, then the single-instance lock, then model files and discovery, with the
// probe run only when a model file exists. skipSaveDir is set only by the rights and lock stops,
// so a missing model file still lets InitInstance store the save directory.
CSettingsApp::Stage CSettingsApp::RunThroughProbe(bool& skipSaveDir) {
    skipSaveDir = false;
    ExitInstance();  // startupEvent starts invalid

    if (AppRegistry().CheckRights() == platform::RegStatus::AccessDenied) {
        ui_.ShowMessage(model::msg::kNeedAdminText, model::msg::kAppTitle, MessageIcon::Error);
        skipSaveDir = true;
        return Stage::Stopped;
    }
    if (!ClaimStartupEvent()) {
        ui_.ShowMessage(model::msg::kAlreadyRunningText, model::msg::kAppTitle, MessageIcon::Error);
        skipSaveDir = true;
        return Stage::Stopped;
    }
    FindModelFiles(modelFiles);
    DiscoverPrinters(modelFiles, tables, ui_);
    if (modelFiles.empty()) {
        ui_.ShowMessage(model::msg::kNoModelFileText, model::msg::kNoModelFileCaption,
                        MessageIcon::Error);
        return Stage::Stopped;
    }
    // The probe runs inside the progress dialog; readResult becomes 1 when any printer answered
    // and 0 otherwise.
    ui_.RunWithProgress(model::msg::kAppTitle, model::msg::kSearchProgressText, [this] {
        const bool any = exchange::ProbePrinters(tables.printers, answeredPorts);
        readResult = static_cast<int>(static_cast<uint8_t>(any));
    });
    return Stage::Probed;
}

bool CSettingsApp::DiscoverAndProbe() {
    bool skipSaveDir = false;
    return RunThroughProbe(skipSaveDir) == Stage::Probed;
}

bool CSettingsApp::InitInstance() {
    bool skipSaveDir = false;
    bool result = false;
    if (RunThroughProbe(skipSaveDir) == Stage::Probed) {
        TextTable& printers = tables.printers;
        bool failed = false;
        // With readResult 1, only printers that answered are kept. With 0 and no printers, the
        // start-up fails. With 0 and known printers, the user is asked whether to go on without
        // one.
        if (readResult != 0) {
            RemoveUnansweredPrinters(printers, answeredPorts);
        } else if (printers.empty()) {
            failed = true;
        } else {
            // Offline mode and noPrinter are set whatever the answer; only a declined question
            // makes the start-up fail.
            const bool goOn = ui_.AskNoPrinter();
            exchange::SetOfflineMode(1);
            noPrinter = true;
            failed = !goOn;
        }

        bool selected = false;
        // The no-local-printer message is skipped when the user already declined going on without
        // a printer.
        if (printers.empty() || failed) {
            if (!noPrinter) {
                ui_.ShowMessage(model::msg::kNoLocalPrinterText, model::msg::kNoLocalPrinterCaption,
                                MessageIcon::Error);
            }
        } else if (printers.size() > 1) {
            // The user picks from the sorted keys. A cancelled choice leaves selected false, and a
            // chosen key missing from the table shows the port error.
            const auto chosen = ui_.ChoosePrinter(SortedPrinterKeys(printers));
            if (chosen) {
                SelectPrinter(*chosen);
                const auto it = printers.find(*chosen);
                if (it != printers.end()) {
                    portName = it->second;
                    selected = true;
                } else {
                    ui_.ShowMessage(model::msg::kPortNotFoundText, model::msg::kPortNotFoundCaption,
                                    MessageIcon::Error);
                }
            }
        } else {
            // A single printer is taken without asking.
            SelectPrinter(printers.begin()->first);
            portName = printers.begin()->second;
            selected = true;
        }

        if (selected) {
            // The region is read first because nonUs is passed to ReadPrinterSettings.
            ReadRegionalSetting();
            ui_.RunWithProgress(model::msg::kAppTitle, model::msg::kQueryProgressText, [this] {
                readResult = exchange::ReadPrinterSettings(portName, printerValues, printerChoices,
                                                           nonUs != 0 ? 1 : 0);
            });
            // Only -1 and -2 count as communication errors and create no document; any other
            // result goes on to CreateDocument, which copies it into the document's
            // connectionMode.
            if (readResult == -1 || readResult == -2) {
                ui_.ShowMessage(model::msg::kCommErrorText, model::msg::kCommErrorCaption,
                                MessageIcon::Error);
            } else {
                result = CreateDocument();
            }
        }
    }
    // The save directory is stored on every outcome except the rights and single-instance stops,
    // and only when the system's major version is at least kSaveDirMajorVersion.
    if (!skipSaveDir) {
        platform::System* system = platform::Current().system;
        if (system != nullptr && system->MajorVersion() >= kSaveDirMajorVersion) {
            StoreSaveDirectory();
        }
    }
    return result;
}

// Looks up the driver and model file by the printer key; a key without a model file entry hands an
// empty path to the exchange. The OEM string is read last because it comes from the model file
// just set.
void CSettingsApp::SelectPrinter(const std::string& key) {
    selectedPrinter = key;
    const auto driver = tables.printerDrivers.find(key);
    if (driver != tables.printerDrivers.end())
        driverName = driver->second;
    const auto file = tables.printerModelFiles.find(key);
    const std::string path = file != tables.printerModelFiles.end() ? file->second : std::string();
    exchange::SetModelFile(path);
    modelFile = path;
    ReadOemString();
}

void CSettingsApp::ReadOemString() {
    std::string oem = model::ReadOemStringRaw(modelFile);
    if (EqualsNoCase(oem, "Corvane"))
        oem.clear();
    oemSuffix = oem;
}

void CSettingsApp::ReadRegionalSetting() {
    // Any registry value other than "US", including an empty one, gives nonUs 1.
    nonUs = AppRegistry(oemSuffix).ReadRegionalSetting() == "US" ? 0 : 1;
}

void CSettingsApp::StoreSaveDirectory() {
    platform::System* system = platform::Current().system;
    const std::string folder = system != nullptr ? system->DocumentsFolder() : std::string();
    // Nothing is written when there is no system or its documents folder is empty.
    if (folder.empty())
        return;
    AppRegistry(oemSuffix).StoreSaveDirectory(folder);
}

bool CSettingsApp::CreateDocument() {
    document_ = std::make_unique<CPrinterDoc>(*this, ui_);
    // A document whose creation reports false is dropped, so Document() returns null.
    if (!document_->OnNewDocument()) {
        document_.reset();
        return false;
    }
    return true;
}

}  // namespace nalo::app
