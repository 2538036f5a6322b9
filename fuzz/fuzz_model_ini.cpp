// Fuzz target: a model description file. Any bytes go through the INI reader, the setting
// records' loaders and the NPA template loader without a crash, and every item the templates
// know composes a write command.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzScratch.h"
#include "exchange/Templates.h"
#include "model/IniFile.h"
#include "model/SettingRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = nalo::fuzz::ScratchDir() + "/model.ini";
    nalo::fuzz::WriteBytes(path, data, size);
    nalo::model::IniFile::ClearCache();  // the same path holds new bytes each time

    auto ini = nalo::model::IniFile::FromText(
        std::string(reinterpret_cast<const char*>(data), size));
    for (const std::string& section : ini->SectionNames())
        ini->GetSection(section);

    nalo::model::SettingDefinitions records = nalo::model::LoadSettingDefinitions(path);
    for (const auto& entry : nalo::model::SettingCatalogue())
        records.NpaName(entry.section);

    nalo::exchange::TemplateState templates;
    nalo::exchange::LoadTemplateSections(templates, path);
    for (const std::string& line :
         nalo::model::IniFile::Open(path)->GetSection("NPA WRITE VALUES")) {
        const std::string item = line.substr(0, line.find('='));
        nalo::exchange::ComposeWriteCommand(templates, item);
    }
    return 0;
}
