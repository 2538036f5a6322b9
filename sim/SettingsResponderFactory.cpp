// The settings side given to the printers of a virtual machine: each printer (and each parallel
// port with a printer on it) answers from its model file's catalogue, with the options of
// printer-settings.ini and its state in settings-<port>.txt, both in the machine's folder.
#include "sim/PrinterSettingsOptions.h"
#include "sim/SettingsResponder.h"

namespace nalo::sim {

std::shared_ptr<SettingsResponder> MakeSettingsResponder(const ResponderSite& site) {
    if (site.modelFile.empty())
        return nullptr;  // nobody on the port to take the settings
    PrinterSettingsConfig config;
    // Options that do not parse leave the printer with the defaults rather than without settings.
    LoadPrinterSettingsOptions(site.machineDir, site.port, &config);
    std::string statePath = site.machineDir.empty()
                                ? std::string()
                                : PrinterSettings::StatePath(site.machineDir, site.port);
    return std::make_shared<PrinterSettings>(PrinterSettingsCatalogue::Load(site.modelFile), config,
                                             std::move(statePath));
}

}  // namespace nalo::sim
