// The desktop program's run, from the command line to the end of the main window: main calls it,
// and so does the start-up benchmark, which ends the run as soon as the window is up.
#pragma once

#include <functional>

#include "app/Session.h"

namespace nalo::ui {

// Parses the options (--virtual, --model-dir, --state-dir), opens the session (openVirtual opens
// a --virtual folder; the virtual machine lives outside this layer), runs the start-up with its
// windows, shows the main window and runs the event loop. whenShown (may be empty) runs once on
// the event loop right after the window was shown with the values read. The process exit status.
// What every run sets on the application before its first window: name, icon, dialog font.
void PrepareApplication();

int RunNalo(int argc, char** argv, const app::MachineOpener& openVirtual,
            const std::function<void()>& whenShown = {});

}  // namespace nalo::ui
