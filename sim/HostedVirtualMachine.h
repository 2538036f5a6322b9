// The virtual machine as a front end's session hosts it: the machine open in this process with
// the stand-in library's view of its printers. A front end's main hands OpenHostedVirtualMachine
// to its session, so that only this folder knows a machine folder's layout.
#pragma once

#include <memory>
#include <string>

#include "app/Session.h"

namespace nalo::sim {

// The machine in dir (real time), or null with error.
std::unique_ptr<app::HostedMachine> OpenHostedVirtualMachine(const std::string& dir,
                                                             std::string& error);

}  // namespace nalo::sim
