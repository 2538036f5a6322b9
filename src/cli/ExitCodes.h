// naloctl's exit statuses: one table for every command, so that a script can tell a refused
// argument from a silent printer from a file it could not write, whatever the command.
#pragma once

#include <string>

namespace nalo::cli {

inline constexpr int kExitDone = 0;           // the command did what it was asked
inline constexpr int kExitFailed = 1;         // the operation was tried and failed
inline constexpr int kExitNoPrinter = 2;      // the printer did not answer or gave no usable answer
inline constexpr int kExitNoAnswer = 3;       // a question needed an answer (--yes / --no)
inline constexpr int kExitUsage = 64;         // wrong command line: nothing was done
inline constexpr int kExitBadData = 65;       // bad input data: a model file, a command file
inline constexpr int kExitCannotCreate = 73;  // an output file cannot be created
inline constexpr int kExitBusy = 75;          // temporarily busy: try again later

// The start-up ended with one of its messages (no printer answered, none was chosen).
inline constexpr int kExitStartupStopped = kExitNoPrinter;

// The table as the help texts show it, one indented line per status.
std::string ExitStatusTable();

// "naloctl: MESSAGE" on stderr; returns status. For failures that are not usage errors.
int Report(int status, const std::string& message);

}  // namespace nalo::cli
