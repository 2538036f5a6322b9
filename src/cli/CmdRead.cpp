// naloctl read: all settings of one printer, as NAME=VALUE lines or as a JSON object.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "cli/Command.h"
#include "cli/ExitCodes.h"
#include "cli/MachineOptions.h"
#include "exchange/Exchange.h"

namespace nalo::cli {
namespace {

// A JSON string: quotes, backslashes and control characters escaped; valid UTF-8 passes through
// unchanged. A byte that is not part of a valid UTF-8 sequence is written as the code point of the
// same number (\u00XX), so nothing is lost and the output stays valid JSON.
std::string JsonString(const std::string& text) {
    // Each byte is examined once; the loop moves i forward itself, by 1 or by the length of a
    // valid UTF-8 sequence.
    std::string out = "\"";
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    char buf[8];
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        // '"' and '\\' become \" and \\; the three common control characters get their short
        // escapes below.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c == '\n') {
            out += "\\n", ++i;
        } else if (c == '\r') {
            out += "\\r", ++i;
        } else if (c == '\t') {
            out += "\\t", ++i;
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\u%04X", c);
            out += buf, ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c), ++i;
        } else {
            // The lead byte sets the sequence length: F0–F4 give 4, E0–EF give 3, C2–DF give 2,
            // and 80–C1 give 0, so a continuation byte or an overlong lead C0/C1 on its own is
            // escaped.
            size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
            // A sequence cut off by the end of the text is invalid, and the loop below requires
            // every following byte to have the form 10xxxxxx.
            bool valid = len > 0 && i + len <= n;
            for (size_t k = 1; valid && k < len; ++k)
                valid = (s[i + k] & 0xC0) == 0x80;
            if (valid && len == 3) {
                // No overlong forms and no surrogates.
                valid = !(c == 0xE0 && s[i + 1] < 0xA0) && !(c == 0xED && s[i + 1] >= 0xA0);
            } else if (valid && len == 4) {
                // After F0 the second byte must be at least 90 (no overlong form); after F4 it
                // must be below 90, which keeps code points at or below U+10FFFF.
                valid = !(c == 0xF0 && s[i + 1] < 0x90) && !(c == 0xF4 && s[i + 1] >= 0x90);
            }
            if (valid) {
                // A valid sequence is copied unchanged, e.g. C3 A9 is copied as those two bytes.
                out.append(text, i, len);
                i += len;
            } else {
                std::snprintf(buf, sizeof buf, "\\u%04X", c);
                out += buf, ++i;
            }
        }
    }
    out += '"';
    return out;
}

// A name or value on a NAME=VALUE line: a backslash and the control characters are escaped
// (\\, \n, \r, \t, \xHH), so a value can never end its line early or fake another setting.
std::string LineText(const std::string& text) {
    std::string out;
    char buf[8];
    // Printable bytes and bytes from 0x80 up pass through unchanged; only '\\', control bytes and
    // DEL are escaped, e.g. 0x7F becomes \x7F.
    for (unsigned char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F)
            std::snprintf(buf, sizeof buf, "\\x%02X", c), out += buf;
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string JsonObject(const exchange::TextTable& table) {
    // Copying into a std::map gives keys in sorted order, so the same table always prints the same
    // object.
    std::map<std::string, std::string> sorted(table.begin(), table.end());
    std::string out = "{";
    bool first = true;
    // A comma goes before every member except the first; an empty table gives {}.
    for (const auto& [k, v] : sorted) {
        if (!first)
            out += ",";
        out += JsonString(k) + ":" + JsonString(v);
        first = false;
    }
    return out + "}";
}

int Run(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args = argsIn;
    MachineOptions options;
    std::string error, region;
    // Here ParseMachineOptions leaves the other options in args, so --region and --json can be
    // taken out next and anything still left is rejected as unknown.
    if (!ParseMachineOptions(args, options, error))
        return UsageError(error);
    if (!TakeOption(args, "--region", region, error))
        return UsageError(error);
    bool json = TakeFlag(args, "--json");
    if (std::string opt = FirstUnknownOption(args); !opt.empty())
        return UsageError("read: unknown option '" + opt + "'");
    if (args.size() != 1)
        return UsageError("read takes exactly one port");
    // An empty region counts as us, so nonUs stays 0; only "non-us" sets it to 1.
    int nonUs = 0;
    if (region == "non-us")
        nonUs = 1;
    else if (!region.empty() && region != "us")
        return UsageError("read: --region must be 'us' or 'non-us'");
    std::string port;
    int status = kExitDone;
    auto session = OpenPortSessionOrReport(options, args[0], port, status);
    if (!session)
        return status;
    exchange::TextTable values, choices;
    // The results 0 and 1 count as usable; -1 means the port could not be opened; any other value
    // is reported as no usable answer.
    int result = exchange::ReadPrinterSettings(port, values, choices, nonUs);

    // The JSON form is printed whatever the result, so a caller can still read the result from it
    // when the exit status reports a failure.
    if (json) {
        std::printf("{\"result\":%d,\"values\":%s,\"choices\":%s}\n", result,
                    JsonObject(values).c_str(), JsonObject(choices).c_str());
    } else if (result == 0 || result == 1) {
        std::map<std::string, std::string> sorted(values.begin(), values.end());
        for (const auto& [name, value] : sorted)
            std::printf("%s=%s\n", LineText(name).c_str(), LineText(value).c_str());
    } else {
        // Without --json, a failed read prints only its result number.
        std::printf("result=%d\n", result);
    }
    if (result == 0 || result == 1)
        return kExitDone;
    // For example, result -1 gives "read USB001: the port cannot be opened (result -1)" with exit
    // status kExitNoPrinter.
    return Report(kExitNoPrinter, "read " + port + ": " +
                                      (result == -1 ? "the port cannot be opened"
                                                    : "the printer gave no usable answer") +
                                      " (result " + std::to_string(result) + ")");
}

const CommandRegistration reg{Command{
    "read", "read PORT [--region us|non-us] [--json]  read all settings of a printer",
    "Reads every setting of the printer on PORT (USBnnn or LPTn) in one request and prints\n"
    "NAME=VALUE lines, sorted by name; a backslash or control character in a value is written\n"
    "as \\\\, \\n, \\r, \\t or \\xHH. A port that cannot answer (parallel) gives the region's\n"
    "default values.\n"
    "Options:\n"
    "  --region us|non-us  the region whose defaults a parallel port gives (default us)\n"
    "  --json            print {\"result\":R,\"values\":{...},\"choices\":{...}} instead\n"
    "" + std::string(kMachineOptionsHelp),
    Run, "naloctl read USB001 --virtual /tmp/vm"}};

}  // namespace
}  // namespace nalo::cli
