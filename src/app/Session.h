// One session of a front end: which machine the program talks to (the real machine through the
// Linux backends, or a virtual machine folder hosted in this process), where the model files,
// help pages and library folder are, and the settings engine opened on that machine. The session
// installs its machine's platform context when it opens and, when it ends (its destructor), ends
// the engine and the link and puts the previous context back: no front end closes the engine by
// hand on its ways out.
//
// naloctl opens one session per command, nalo one for its run; each makes it in main and hands it
// down. Nothing below picks a backend behind their back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DataPaths.h"
#include "bidi/BidiApi.h"
#include "platform/Platform.h"

namespace nalo::app {

// A machine folder hosted in this process. The front end's main gives the session a way to open
// one (the virtual machine of sim/ implements it), so that this layer knows nothing of a folder's
// layout.
class HostedMachine {
  public:
    virtual ~HostedMachine() = default;
    // The platform services of the machine (libDir, modelDir and helpDir are the session's).
    virtual const platform::Platform& Context() const = 0;
    // The callbacks through which the stand-in bidirectional-communication library reaches the
    // machine's printers; null for none.
    virtual const NaloBidiHost* BidiHost() const = 0;
    // The ports the machine has ("USB001", "LPT1"), USB ports first.
    virtual std::vector<std::string> Ports() const = 0;
    // The model file of the printer on port (any letter case), empty when none is known.
    virtual std::string ModelFileOf(const std::string& port) const = 0;
};

// Opens the machine folder dir; null with error (one line) when it holds no usable machine.
using MachineOpener =
    std::function<std::unique_ptr<HostedMachine>(const std::string& dir, std::string& error)>;

struct SessionOptions {
    std::string virtualDir;  // a virtual machine folder; empty: the real machine
    std::string modelDir;    // the model files' folder; empty: found (see DataPaths.h)
    std::string stateDir;    // the real machine's state folder; empty: platform::DefaultStateDir()
    std::string modelFile;   // empty: the virtual printer's (SelectPort), else the folder's first
    // The work touches no printer (it only writes a command file): on the real machine a default
    // state folder that is missing or read-only is then done without (no registry settings, log
    // or lock), instead of refusing. A --state-dir given by name must still be usable.
    bool printerless = false;
};

// Used from the front end's main thread. At most one session is open at a time in a process.
class Session {
  public:
    // openVirtual: how to open options.virtualDir (may be empty when virtualDir is). Null with
    // error (one line, saying what is wrong and what to do) when the machine cannot be used.
    static std::unique_ptr<Session> Open(const SessionOptions& options,
                                         const MachineOpener& openVirtual, std::string& error);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Virtual() const { return machine_ != nullptr; }
    const SessionOptions& Options() const { return options_; }
    const DataPaths& Paths() const { return paths_; }
    // The model file the engine reads its templates from.
    const std::string& ModelFile() const { return modelFile_; }
    // The virtual machine's ports; empty on the real machine.
    std::vector<std::string> MachinePorts() const;
    // The model file of the virtual machine's printer on port; empty when none is known.
    std::string PrinterModelFile(const std::string& port) const;

    // The command talks to the printer on port: on a virtual machine without an explicit model
    // file, the engine takes that printer's model file.
    void SelectPort(const std::string& port);

  private:
    Session() = default;
    void UseModelFile(const std::string& file);

    SessionOptions options_;
    DataPaths paths_;
    std::string modelFile_;
    bool explicitModel_ = false;
    std::unique_ptr<HostedMachine> machine_;
    std::unique_ptr<platform::PlatformScope> scope_;
    std::string scratchStateDir_;  // a printerless session's own state folder; removed at the end
};

}  // namespace nalo::app
