// nalo's start-up to its main window and no further: the same run as the desktop program (same
// options), ended on the event loop's first turn after the window was shown with the values read,
// so that a whole-process timer measures exactly the start-up the administrator waits for.
#include <QCoreApplication>

#include "sim/HostedVirtualMachine.h"
#include "ui/NaloProgram.h"

int main(int argc, char** argv) {
    return nalo::ui::RunNalo(argc, argv, nalo::sim::OpenHostedVirtualMachine,
                             [] { QCoreApplication::quit(); });
}
