// A front end's session: the machine installed, the engine opened on it, and both ended together.
#include "app/Session.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "exchange/BidiHostHook.h"
#include "exchange/Exchange.h"
#include "exchange/Templates.h"
#include "model/ModelFiles.h"
#include "platform/AsciiCase.h"
#include "platform/linux/LinuxPlatform.h"

namespace nalo::app {

namespace fs = std::filesystem;

namespace {

bool IsDir(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool IsReadableFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), R_OK) == 0;
}

// The real machine's state folder must be there and writable: the registry file, the log and the
// lock live in it, and a folder that silently takes nothing would lose them.
bool CheckStateDir(const std::string& dir, bool named, std::string& error) {
    const std::string how = named ? std::string("give --state-dir an existing folder you can write")
                                  : "create it (sudo install -d -m 2775 -g lpadmin " + dir +
                                        "), set NALO_STATE_DIR, or give --state-dir DIR";
    if (!IsDir(dir)) {
        error = "the state folder " + dir + " does not exist; " + how;
        return false;
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        error = "the state folder " + dir +
                " cannot be written by this user; ask for membership of its group (usually "
                "lpadmin), or " +
                how;
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Session> Session::Open(const SessionOptions& options,
                                       const MachineOpener& openVirtual, std::string& error) {
    std::unique_ptr<Session> s(new Session());
    s->options_ = options;
    s->paths_ = ResolveDataPaths(options.modelDir);
    if (!IsDir(s->paths_.modelDir)) {
        error = "the model folder " + s->paths_.modelDir +
                " does not exist; give --model-dir DIR (or set NALO_MODEL_DIR) to the folder that "
                "holds the model files (*.ini)";
        return nullptr;
    }

    platform::Platform ctx;
    if (!options.virtualDir.empty()) {
        if (!openVirtual) {
            error = "this program cannot open virtual machines";
            return nullptr;
        }
        std::string why;
        s->machine_ = openVirtual(options.virtualDir, why);
        if (!s->machine_) {
            error = "cannot open the virtual machine " + options.virtualDir +
                    (why.empty() ? std::string() : ": " + why);
            return nullptr;
        }
        ctx = s->machine_->Context();
    } else {
        const bool named = !options.stateDir.empty();
        const std::string stateDir = named ? options.stateDir : platform::DefaultStateDir();
        if (CheckStateDir(stateDir, named, error)) {
            ctx = platform::linuxbackend::MakePlatform(stateDir);
        } else if (options.printerless && !named) {
            // The registry file, log and lock go to a folder of this session's own, removed when
            // it ends: nothing of them concerns a printer.
            std::error_code noTemp;
            std::string scratch =
                std::filesystem::temp_directory_path(noTemp).string() + "/nalo-state-XXXXXX";
            if (::mkdtemp(scratch.data()) == nullptr)
                return nullptr;  // error still says what the state folder lacks
            error.clear();
            s->scratchStateDir_ = scratch;
            ctx = platform::linuxbackend::MakePlatform(scratch);
        } else {
            return nullptr;
        }
    }
    ctx.libDir = s->paths_.libDir;
    ctx.modelDir = s->paths_.modelDir;
    ctx.helpDir = s->paths_.helpDir;

    std::string modelFile = options.modelFile;
    s->explicitModel_ = !modelFile.empty();
    if (modelFile.empty()) {
        std::vector<std::string> files;
        model::FindModelFiles(files, s->paths_.modelDir);
        if (files.empty()) {
            error = "no model file (*.ini) in " + s->paths_.modelDir +
                    "; give --model-dir DIR or --model FILE";
            return nullptr;
        }
        modelFile = files.front();
    } else if (!IsReadableFile(modelFile)) {
        error = "cannot read the model file " + modelFile;
        return nullptr;
    }

    // A fresh engine and link on this machine's context.
    exchange::EndSettingsEngine();
    s->scope_ = std::make_unique<platform::PlatformScope>(ctx);
    if (s->machine_)
        exchange::SetBidiHost(s->machine_->BidiHost());
    s->UseModelFile(modelFile);
    return s;
}

Session::~Session() {
    // The link's reader and the library let go of the machine before it goes.
    exchange::EndSettingsEngine();
    scope_.reset();
    machine_.reset();
    if (!scratchStateDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratchStateDir_, ignored);
    }
}

std::vector<std::string> Session::MachinePorts() const {
    return machine_ ? machine_->Ports() : std::vector<std::string>();
}

std::string Session::PrinterModelFile(const std::string& port) const {
    return machine_ ? machine_->ModelFileOf(platform::AsciiUpper(port)) : std::string();
}

void Session::SelectPort(const std::string& port) {
    if (!machine_ || explicitModel_ || port.empty())
        return;
    std::string file = PrinterModelFile(port);
    if (!file.empty() && file != modelFile_)
        UseModelFile(file);
}

void Session::UseModelFile(const std::string& file) {
    modelFile_ = file;
    exchange::ResetTemplates();
    exchange::SetModelFile(file);
}

}  // namespace nalo::app
