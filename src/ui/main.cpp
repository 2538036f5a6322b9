// nalo: the desktop program.
#include "sim/HostedVirtualMachine.h"
#include "ui/NaloProgram.h"

int main(int argc, char** argv) {
    // --virtual DIR opens the folder as a virtual machine hosted in this process.
    return nalo::ui::RunNalo(argc, argv, nalo::sim::OpenHostedVirtualMachine);
}
