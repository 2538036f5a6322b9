// The help texts of naloctl's commands, built from the command table.
#include <cstdio>

#include "cli/Command.h"

namespace nalo::cli {

namespace {

// Where the usage ends: the first run of two or more blanks.
size_t UsageEnd(const std::string& synopsis) {
    // For "show [--virtual DIR]   show ..." the usage is "show [--virtual DIR]", since single
    // blanks inside it are kept; a synopsis with no double blank is all usage.
    const size_t at = synopsis.find("  ");
    return at == std::string::npos ? synopsis.size() : at;
}

}  // namespace

// Fixed text appended at the end of every command's help.
std::string ExitStatusTable() {
    return "  0   done\n"
           "  1   the operation failed\n"
           "  2   the printer did not answer or gave no usable answer\n"
           "  3   a question needed an answer (give --yes or --no)\n"
           "  64  usage error: wrong command, option, port or setting; nothing was done\n"
           "  65  bad input data: a model file, a command file or a machine folder\n"
           "  73  an output file cannot be created or may not be replaced\n"
           "  75  temporarily busy: another program uses the printer or the state; try again\n";
}

// Like UsageError, but with a status chosen by the caller and no hint line.
int Report(int status, const std::string& message) {
    std::fprintf(stderr, "naloctl: %s\n", message.c_str());
    return status;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "naloctl: %s\n(run 'naloctl --help' for usage)\n", message.c_str());
    return kExitUsage;
}

std::string SynopsisUsage(const std::string& synopsis) {
    return synopsis.substr(0, UsageEnd(synopsis));
}

std::string SynopsisDescription(const std::string& synopsis) {
    const size_t end = UsageEnd(synopsis);
    // Skips the run of blanks after the usage; a synopsis with no description, or ending in
    // blanks, yields an empty string, and CommandHelp then leaves the description line out.
    const size_t start = synopsis.find_first_not_of(' ', end);
    return start == std::string::npos ? std::string() : synopsis.substr(start);
}

std::string CommandHelp(const Command& c) {
    std::string out = "Usage: naloctl " + SynopsisUsage(c.synopsis) + "\n";
    if (const std::string d = SynopsisDescription(c.synopsis); !d.empty())
        out += "  " + d + "\n";
    if (!c.help.empty())
        out += "\n" + c.help;
    // Makes sure the -h line starts on a line of its own when the help text lacks a final newline.
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    out += "  -h, --help        this text\n";
    if (!c.example.empty()) {
        out += "\nExample:\n";
        size_t from = 0;
        // Each example line is indented by two blanks; a trailing newline in example adds no empty
        // line, because the loop stops once from reaches the size.
        while (from < c.example.size()) {
            size_t nl = c.example.find('\n', from);
            if (nl == std::string::npos)
                nl = c.example.size();
            out += "  " + c.example.substr(from, nl - from) + "\n";
            from = nl + 1;
        }
    }
    out += "\nExit status:\n" + ExitStatusTable();
    return out;
}

// Any -h or --help anywhere in args counts, even one placed where an option's value would go.
bool AsksForHelp(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "-h" || a == "--help")
            return true;
    }
    return false;
}

}  // namespace nalo::cli
