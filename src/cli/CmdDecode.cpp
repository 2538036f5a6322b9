// naloctl decode: a command file (or a parallel delivery) read back into NAME:VALUE lines with
// the model file's tables; anything that is not a well-formed command is flagged with its offset.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "cli/Command.h"
#include "cli/MachineOptions.h"
#include "exchange/CommandFileDecoder.h"
#include "exchange/Templates.h"
#include "model/ModelFiles.h"

namespace nalo::cli {
namespace {

// Larger inputs are surely not command files; reading them whole would only waste memory.
constexpr std::streamoff kMaxInput = 16 * 1024 * 1024;

// --model, else the model of the virtual machine's first printer, else the model folder's first.
std::string ChooseModel(const MachineOptions& options, std::string& error) {
    if (!options.modelFile.empty())
        return options.modelFile;
    if (!options.virtualDir.empty()) {
        auto session = app::Session::Open(options, MachineOpener(), error);
        if (!session)
            return "";
        for (const auto& port : session->MachinePorts()) {
            if (std::string file = session->PrinterModelFile(port); !file.empty())
                return file;
        }
        return session->ModelFile();
    }
    const app::DataPaths paths = app::ResolveDataPaths(options.modelDir);
    std::vector<std::string> files;
    model::FindModelFiles(files, paths.modelDir);
    if (files.empty())
        error =
            "no model file (*.ini) in " + paths.modelDir + "; give --model-dir DIR or --model FILE";
    return files.empty() ? std::string() : files.front();
}

int Run(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args = argsIn;
    MachineOptions options;
    std::string error;
    if (!ParseMachineOptions(args, options, error))
        return UsageError(error);
    if (std::string opt = FirstUnknownOption(args); !opt.empty()) {
        return UsageError("decode: unknown option '" + opt + "'");
    }
    if (args.size() != 1)
        return UsageError("decode needs exactly one file");

    const std::string model = ChooseModel(options, error);
    if (model.empty()) {
        return Report(kExitBadData, "decode: " + error);
    }
    std::ifstream probe(model, std::ios::binary);
    if (!probe) {
        return Report(kExitBadData, "decode: cannot read the model file " + model);
    }

    std::ifstream in(args[0], std::ios::binary | std::ios::ate);
    if (!in) {
        return Report(kExitFailed, "decode: cannot read " + args[0]);
    }
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxInput) {
        return Report(kExitBadData, "decode: " + args[0] + " is too large for a command file");
    }
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        return Report(kExitFailed, "decode: cannot read " + args[0]);
    }

    exchange::TemplateState tables;
    exchange::LoadTemplateSections(tables, model);
    const exchange::CommandFileReport report =
        exchange::DecodeCommandFile(bytes.data(), bytes.size(), tables);
    bool valid = report.WellFormed();
    for (const auto& entry : report.entries) {
        std::printf("%s\n", exchange::FormatCommandFileEntry(entry).c_str());
        // A well-formed command can still carry a value the printer cannot hold (a number outside
        // the setting's range, a text too long): the same check as before a write flags it.
        std::string refused;
        if (entry.kind == exchange::CommandFileEntry::Kind::Setting &&
            !CheckSettingItems(tables, model, {entry.text}, refused)) {
            std::printf("error at offset %zu: %s\n", entry.offset, refused.c_str());
            valid = false;
        }
    }
    return valid ? kExitDone : kExitBadData;
}

const CommandRegistration reg{Command{
    "decode", "decode FILE.npa                 read a command file back into NAME:VALUE lines",
    "Reads a command file (or a parallel delivery: offline packet, commands, online packet) and\n"
    "prints one NAME:VALUE line per setting it writes, named with the model file's tables, and\n"
    "a '# ...' line for the offline, online and restore-defaults packets. Every part that is not\n"
    "a well-formed command (bytes outside a packet, a bad start packet, a bad length, a packet\n"
    "cut off, an unknown command or identifier, value bytes that name no value) gives a line\n"
    "'error at offset N: ...', as does a value outside the setting's range or length. Exit\n"
    "status 0 when everything was well-formed, 65 otherwise.\n"
    "The model file: --model FILE, else that of the first printer of --virtual DIR, else the\n"
    "first of the model folder (--model-dir DIR).\n",
    Run, "naloctl decode /tmp/vm/out.npa --virtual /tmp/vm"}};

}  // namespace
}  // namespace nalo::cli
