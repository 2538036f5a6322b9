// The application object's start-up without windows: rights and single-instance checks, printer
// discovery, the probe, the choice of the printer, the region, the first settings read and the
// creation of the settings document. Every message and question goes through a UserInterface.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/PrinterDiscovery.h"
#include "app/UserInterface.h"
#include "exchange/Templates.h"

namespace nalo::app {

class CPrinterDoc;

// Lives on the user-interface thread for the whole run. The fields are public because the
// document, the frame and the tree read them directly; the two start-up workers write
// readResult, answeredPorts, printerValues and printerChoices only while RunWithProgress runs.
class CSettingsApp {
  public:
    explicit CSettingsApp(UserInterface& ui);
    ~CSettingsApp();
    CSettingsApp(const CSettingsApp&) = delete;
    CSettingsApp& operator=(const CSettingsApp&) = delete;

    // The whole start-up. True: the document exists (Document()) and the front end shows the
    // main window. False: the program ends (after ExitInstance).
    bool InitInstance();
    // Releases the single-instance claim. Safe to call more than once.
    int ExitInstance();

    // The start-up up to and including the probe (rights, single instance, model files,
    // discovery, probe), for front ends that only list printers. False when a message ended it.
    // The printer tables are left as the probe found them (nothing removed).
    bool DiscoverAndProbe();

    CPrinterDoc* Document() const { return document_.get(); }

    std::string selectedPrinter;
    std::string portName;
    std::string driverName;
    int readResult = 0;
    PrinterTables tables;      // printers, printerDrivers, printerModelFiles
    TextTable answeredPorts;   // port name -> model text
    TextTable printerValues;   // NPA name -> value text of the last read
    TextTable printerChoices;  // NPA name -> choices text of the last read
    std::vector<std::string> modelFiles;
    std::string oemSuffix;
    int nonUs = 0;
    std::string modelFile;
    bool noPrinter = false;

    // Reads [OEM] OEMString of modelFile into oemSuffix ("Corvane" in any letter case: empty).
    void ReadOemString();
    // RegionalSettings + oemSuffix into nonUs (created as "US" when missing).
    void ReadRegionalSetting();
    // CurrentSaveDir + oemSuffix := the user's documents folder.
    void StoreSaveDirectory();

  private:
    enum class Stage { Stopped, Probed };
    // The start-up from the single-instance claim up to the probe of the chosen printer; Stopped
    // when a check ended the start-up (skipSaveDir tells whether the save directory is still
    // stored).
    Stage RunThroughProbe(bool& skipSaveDir);
    bool ClaimStartupEvent();
    void SelectPrinter(const std::string& key);
    bool CreateDocument();

    UserInterface& ui_;
    int startupEventFd_ = -1;
    std::unique_ptr<CPrinterDoc> document_;
};

}  // namespace nalo::app
