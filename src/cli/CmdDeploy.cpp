// naloctl deploy: one command file to many printers through their CUPS queues. The file is checked
// with the model files' tables first, framed by the offline and online requests where it lacks
// them, and sent to each queue as a raw job; each job is followed to its end and reported.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/DataPaths.h"
#include "cli/Command.h"
#include "cli/MachineOptions.h"
#include "exchange/CommandFileDecoder.h"
#include "exchange/Templates.h"
#include "link/NpaPackets.h"
#include "model/ModelFiles.h"
#include "platform/Platform.h"
#include "platform/linux/CupsJobs.h"
#include "platform/linux/CupsSpooler.h"

namespace nalo::cli {
namespace {

namespace cups = platform::linuxbackend;

// A command file is a few kilobytes; anything this large is surely something else.
constexpr std::streamoff kMaxInput = 16 * 1024 * 1024;
// Per-job wait, in seconds; --timeout may set anything from 0 to 86400.
constexpr uint32_t kDefaultTimeoutSeconds = 60;

// ParseDeployOptions requires exactly one of all and a non-empty queues.
struct DeployOptions {
    std::string file;
    std::vector<std::string> queues;
    bool all = false;
    std::string modelFile;
    std::string modelDir;
    uint32_t timeoutSeconds = kDefaultTimeoutSeconds;
};

// Splits "A,B" lists so that both "--queue A --queue B" and "--queue A,B" name two queues.
void AddQueueNames(const std::string& list, std::vector<std::string>& queues) {
    // Empty pieces are skipped: "A,,B" gives A and B, "A," gives only A, "" gives nothing. The
    // loop runs while pos <= size so the piece after the last comma is still read.
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t comma = list.find(',', pos);
        if (comma == std::string::npos)
            comma = list.size();
        if (comma > pos)
            queues.push_back(list.substr(pos, comma - pos));
        pos = comma + 1;
    }
}

// Takes the queue names out of args: "--queue A", "--queue=A" and "--queue A,B", repeated, and
// after a --queue further plain words up to the next option ("--queue A B C"). The command file
// therefore comes before the first --queue.
bool TakeQueueNames(std::vector<std::string>& args, std::vector<std::string>& queues,
                    std::string& error) {
    // rest keeps every word that is not part of a queue list and replaces args at the end. inList
    // stays set after a --queue value, so ["x.npa", "--queue", "A", "B", "--timeout", "30"] yields
    // the queues A and B and leaves x.npa, --timeout and 30 in args.
    std::vector<std::string> rest;
    bool inList = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--queue") {
            // A missing value, an empty one or one that starts with '-' is refused, so "--queue
            // --all" does not swallow --all as a queue name.
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1][0] == '-') {
                error = "--queue needs a value";
                return false;
            }
            AddQueueNames(args[++i], queues);
            inList = true;
        } else if (a.rfind("--queue=", 0) == 0) {
            if (a.size() == 8) {
                error = "--queue needs a value";
                return false;
            }
            AddQueueNames(a.substr(8), queues);
            inList = true;
        } else if (inList && !a.empty() && a[0] != '-') {
            AddQueueNames(a, queues);
        } else {
            inList = false;
            rest.push_back(a);
        }
    }
    args = rest;
    return true;
}

// Takes args by value. --all and the queue names are removed first, so their words are not
// mistaken for unknown options or for the command file.
bool ParseDeployOptions(std::vector<std::string> args, DeployOptions& out, std::string& error) {
    out.all = TakeFlag(args, "--all");
    if (!TakeQueueNames(args, out.queues, error))
        return false;
    if (!TakeOption(args, "--model", out.modelFile, error) ||
        !TakeOption(args, "--model-dir", out.modelDir, error)) {
        return false;
    }
    std::string timeout;
    if (!TakeOption(args, "--timeout", timeout, error))
        return false;
    if (!timeout.empty()) {
        char* end = nullptr;
        // strtoul accepts a leading minus and wraps it, hence the explicit '-' test; *end rejects
        // trailing text such as "30s". The limit of 86400 also keeps timeoutSeconds * 1000 (at
        // most 86,400,000) within uint32_t.
        const unsigned long seconds = std::strtoul(timeout.c_str(), &end, 10);
        if (*end != '\0' || timeout[0] == '-' || seconds > 86400) {
            error = "deploy: --timeout needs a number of seconds (0 to 86400)";
            return false;
        }
        out.timeoutSeconds = static_cast<uint32_t>(seconds);
    }
    // Every known option has been taken out by now, so any word left that starts with '-' is
    // unknown.
    if (std::string opt = FirstUnknownOption(args); !opt.empty()) {
        error = "deploy: unknown option '" + opt + "'";
        return false;
    }
    if (args.size() != 1) {
        error = "deploy needs exactly one command file";
        return false;
    }
    out.file = args[0];
    // True when both --all and queues were given, or neither: all=true with queues gives true ==
    // true; all=false with no queues gives false == false.
    if (out.all == !out.queues.empty()) {
        error = "deploy needs either --queue QUEUE... or --all";
        return false;
    }
    return true;
}

// The file is opened at its end so that tellg gives its size. A negative size means tellg failed.
// An empty file yields an empty vector without a read; decoding it later finds nothing to change.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxInput) {
        error = path + " is too large for a command file";
        return false;
    }
    in.seekg(0);
    bytes.resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

// A file is deployable under a model when every byte of it is a well-formed command of that
// model and it changes something (a setting or the factory defaults).
bool Deployable(const exchange::CommandFileReport& report) {
    // A file that is well-formed but holds only offline and online packets is still refused,
    // because it changes nothing.
    if (!report.WellFormed())
        return false;
    for (const auto& e : report.entries) {
        if (e.kind == exchange::CommandFileEntry::Kind::Setting ||
            e.kind == exchange::CommandFileEntry::Kind::RestoreDefaults) {
            return true;
        }
    }
    return false;
}

// startsOffline and endsOnline come from the decode under the last model that accepted the file.
struct CheckedFile {
    std::vector<std::string> modelFiles;  // the models whose tables accept the file
    bool startsOffline = false;
    bool endsOnline = false;
};

// Decodes bytes with each candidate model file. Prints why the file is refused when no model
// accepts it (the decoder's findings under the first candidate).
bool CheckCommandFile(const std::vector<uint8_t>& bytes, const std::vector<std::string>& models,
                      const std::string& path, CheckedFile& out) {
    // Every candidate model is tried, even after one accepts: modelFiles collects all of them, and
    // --all matches queues against all of them. front() and back() are safe because Deployable
    // requires at least one entry.
    std::vector<exchange::CommandFileEntry> firstFindings;
    for (const auto& model : models) {
        exchange::TemplateState tables;
        exchange::LoadTemplateSections(tables, model);
        const auto report = exchange::DecodeCommandFile(bytes.data(), bytes.size(), tables);
        if (!Deployable(report)) {
            // Comparing addresses picks the first candidate even when the same file name appears
            // twice in models.
            if (&model == &models.front())
                firstFindings = report.entries;
            continue;
        }
        out.modelFiles.push_back(model);
        out.startsOffline =
            report.entries.front().kind == exchange::CommandFileEntry::Kind::Offline;
        out.endsOnline = report.entries.back().kind == exchange::CommandFileEntry::Kind::Online;
    }
    if (!out.modelFiles.empty())
        return true;
    std::fprintf(stderr, "naloctl: deploy: %s is not a command file that decode accepts\n",
                 path.c_str());
    // At most 10 Problem lines are printed, then "...". If none are printed, the first model's
    // decode had no Problem entry, and the refusal is reported as a file that changes nothing.
    size_t shown = 0;
    for (const auto& e : firstFindings) {
        if (e.kind != exchange::CommandFileEntry::Kind::Problem)
            continue;
        if (++shown > 10) {
            std::fprintf(stderr, "  ...\n");
            break;
        }
        std::fprintf(stderr, "  %s\n", exchange::FormatCommandFileEntry(e).c_str());
    }
    if (shown == 0)
        std::fprintf(stderr, "  it changes no setting\n");
    return false;
}

// What goes to each printer: the offline request (with its start packet) before the commands
// unless the file brings one, and the online request after them unless the file ends with one, so
// a printer is never left offline by a file that lacks its closing request.
std::vector<uint8_t> FramedJob(const std::vector<uint8_t>& file, const CheckedFile& checked) {
    // A start packet precedes each added request. A file that holds only setting commands becomes
    // start+offline, the file, start+online; a file that already begins offline and ends online is
    // sent unchanged.
    std::vector<uint8_t> job;
    auto append = [&job](const uint8_t* p, size_t n) { job.insert(job.end(), p, p + n); };
    if (!checked.startsOffline) {
        append(link::kNpaStartPacket, sizeof link::kNpaStartPacket);
        append(link::kFileGoOffline, sizeof link::kFileGoOffline);
    }
    job.insert(job.end(), file.begin(), file.end());
    if (!checked.endsOnline) {
        append(link::kNpaStartPacket, sizeof link::kNpaStartPacket);
        append(link::kFileGoOnline, sizeof link::kFileGoOnline);
    }
    return job;
}

// Folds only A-Z, independently of the locale; bytes outside ASCII must match exactly.
bool AsciiEqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The <cctype> functions need a value that fits in unsigned char; a plain char holding a byte
// above 0x7F may be negative, which they are not defined for.
unsigned char Byte(char c) {
    return static_cast<unsigned char>(c);
}

// "%20" and '+' both become a space; a '%' that is not followed by two hex digits is kept as it
// stands. The test i + 2 < size makes sure both digits exist.
std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(Byte(text[i + 1])) &&
            std::isxdigit(Byte(text[i + 2]))) {
            // Two hex digits give 0 to 255, so the cast to char loses nothing.
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
            continue;
        }
        out += text[i] == '+' ? ' ' : text[i];
    }
    return out;
}

// "MAKE MODEL" of a usb://MAKE/MODEL?... device URI, empty for any other URI.
std::string UsbMakeAndModel(const std::string& uri) {
    if (!cups::IsUsbUri(uri))
        return std::string();
    std::string rest = uri.substr(4);
    while (!rest.empty() && rest[0] == '/')
        rest.erase(0, 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return std::string();
    return PercentDecoded(rest.substr(0, slash)) + " " + PercentDecoded(rest.substr(slash + 1));
}

// The queues whose driver (make and model) or USB device names a printer of the accepted models.
std::vector<std::string> MatchingQueues(const std::vector<cups::CupsQueue>& queues,
                                        const std::vector<std::string>& modelFiles) {
    // Every driver name of every accepting model is a candidate; the break lists each queue at
    // most once.
    std::vector<std::string> drivers;
    for (const auto& m : modelFiles) {
        for (auto& d : model::ReadDriverNames(m))
            drivers.push_back(std::move(d));
    }
    std::vector<std::string> names;
    for (const auto& q : queues) {
        // The USB device text is derived only when the queue reports a device URI; other URIs give
        // an empty text, which never matches.
        const std::string device = q.hasDeviceUri ? UsbMakeAndModel(q.deviceUri) : std::string();
        for (const auto& d : drivers) {
            if ((q.hasMakeAndModel && AsciiEqualNoCase(q.makeAndModel, d)) ||
                (!device.empty() && AsciiEqualNoCase(device, d))) {
                names.push_back(q.name);
                break;
            }
        }
    }
    return names;
}

// Sends the job to one queue and reports the outcome on one line; true when the printer got it.
bool DeployToQueue(const std::string& queue, const std::string& title,
                   const std::vector<uint8_t>& job, uint32_t timeoutSeconds) {
    // Only a Ready queue gets the job; every other state prints why and returns false without
    // sending anything.
    const cups::CupsQueueState state = cups::QueryQueueState(queue);
    // The scheduler's message, when it gives one, is appended in parentheses to the refusal line.
    const std::string because = state.message.empty() ? "" : " (" + state.message + ")";
    switch (state.kind) {
        case cups::CupsQueueState::Kind::Missing:
            std::printf("%s: no such queue, not sent\n", queue.c_str());
            return false;
        case cups::CupsQueueState::Kind::Stopped:
            std::printf("%s: queue stopped%s, not sent\n", queue.c_str(), because.c_str());
            return false;
        case cups::CupsQueueState::Kind::NotAccepting:
            std::printf("%s: queue not accepting jobs%s, not sent\n", queue.c_str(),
                        because.c_str());
            return false;
        case cups::CupsQueueState::Kind::Unreachable:
            std::printf("%s: the print scheduler did not answer%s, not sent\n", queue.c_str(),
                        because.c_str());
            return false;
        case cups::CupsQueueState::Kind::Ready:
            break;
    }
    std::string error;
    // A job id of zero or less means the job was not created; error holds the reason.
    const int jobId = cups::SubmitRawJob(queue, title, job, error);
    if (jobId <= 0) {
        std::printf("%s: not sent: %s\n", queue.c_str(), error.c_str());
        return false;
    }
    // Waits on the platform clock for at most timeoutSeconds * 1000 ms. Only Completed counts as
    // delivered; a job still Pending or Processing when the wait ends is reported with the wait's
    // length and counted as failed.
    const cups::CupsJobState end =
        cups::WaitForJobEnd(jobId, *platform::Current().clock, timeoutSeconds * 1000u);
    const bool delivered = end.kind == cups::CupsJobState::Kind::Completed;
    std::string detail;
    if (!end.message.empty())
        detail = ": " + end.message;
    if (!delivered && (end.kind == cups::CupsJobState::Kind::Pending ||
                       end.kind == cups::CupsJobState::Kind::Processing)) {
        detail += " (still " + std::string(cups::JobStateName(end.kind)) + " after " +
                  std::to_string(timeoutSeconds) + " s)";
    }
    std::printf("%s: job %d %s%s\n", queue.c_str(), jobId, cups::JobStateName(end.kind),
                detail.c_str());
    return delivered;
}

// The order matters: options, model files, the file's bytes, the check, the queues, and only then
// the sends, so a bad file or a missing model sends nothing anywhere.
int Run(const std::vector<std::string>& args) {
    DeployOptions options;
    std::string error;
    if (!ParseDeployOptions(args, options, error))
        return UsageError(error);

    std::vector<std::string> models;
    if (!options.modelFile.empty()) {
        models.push_back(options.modelFile);
    } else {
        // Without --model, every model file in the folder is a candidate.
        model::FindModelFiles(models, app::ResolveDataPaths(options.modelDir).modelDir);
    }
    if (models.empty()) {
        std::fprintf(stderr, "naloctl: deploy: no model file (*.ini) to check the file with\n");
        // No model file gives exit status 1, whereas an unreadable or refused command file gives
        // kExitBadData.
        return kExitFailed;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(options.file, bytes, error)) {
        std::fprintf(stderr, "naloctl: deploy: %s\n", error.c_str());
        return kExitBadData;
    }
    CheckedFile checked;
    if (!CheckCommandFile(bytes, models, options.file, checked))
        return kExitBadData;

    // With --all, the list is replaced by the queues whose printers match the models that accepted
    // the file.
    std::vector<std::string> queues = options.queues;
    if (options.all) {
        const auto all = cups::CupsSpooler::QueryQueues();
        if (!all) {
            std::fprintf(stderr, "naloctl: deploy: the print scheduler did not answer\n");
            return kExitFailed;
        }
        queues = MatchingQueues(*all, checked.modelFiles);
        if (queues.empty()) {
            std::fprintf(stderr,
                         "naloctl: deploy: no CUPS queue has a printer of the file's model\n");
            return kExitFailed;
        }
    }

    // The framed job is built once, and the same bytes go to every queue.
    const std::vector<uint8_t> job = FramedJob(bytes, checked);
    const std::string title = "nalo deploy " + options.file;
    size_t failed = 0;
    // A failed queue does not stop the loop; every queue is tried, and the failures are counted
    // for the summary.
    for (const auto& q : queues) {
        if (!DeployToQueue(q, title, job, options.timeoutSeconds))
            ++failed;
    }
    // Standard output is flushed first, so that the per-queue lines appear before the summary on
    // standard error when both go to one terminal.
    std::fflush(stdout);
    if (failed == 0)
        return kExitDone;
    std::fprintf(stderr, "naloctl: deploy: %zu of %zu queues did not get the file\n", failed,
                 queues.size());
    return kExitFailed;
}

// Registered while static objects are initialised; the example field shows both forms, one per
// line.
const CommandRegistration reg{Command{
    "deploy",
    "deploy FILE.npa --queue QUEUE... | --all   send a command file to printers through CUPS",
    "Sends the command file to each named CUPS queue as a raw job (application/vnd.cups-raw),\n"
    "or to every queue whose driver (make and model) or USB device is a printer of the file's\n"
    "model. USB, parallel and network queues alike deliver it. The file must be one that\n"
    "'naloctl decode' accepts under a model file and must change something; otherwise nothing\n"
    "is sent (exit status 65). The offline request is sent first when the file does not begin\n"
    "with one, and the online request last when it does not end with one.\n"
    "Prints one line per queue: 'QUEUE: job ID STATE' with the job's final state, or why the\n"
    "queue did not get the file (no such queue, stopped, not accepting jobs, the print\n"
    "scheduler did not answer); the other queues still get it. Exit status 0 when every queue\n"
    "got the file, 1 when some did not.\n"
    "  --queue QUEUE...  the queues: repeated, comma-separated, or several names after it\n"
    "  --all             every queue of a printer of the file's model\n"
    "  --timeout SECONDS how long to wait for each job to end (default 60)\n"
    "  --model FILE      check the file with this model file (default: every one of the folder)\n"
    "  --model-dir DIR   the model files' folder (or NALO_MODEL_DIR)\n"
    "The print scheduler is the one CUPS_SERVER or the CUPS client configuration names.\n",
    Run,
    "naloctl deploy /srv/npa/dark.npa --queue Office Lab\nnaloctl deploy /srv/npa/dark.npa --all"}};

}  // namespace
}  // namespace nalo::cli
