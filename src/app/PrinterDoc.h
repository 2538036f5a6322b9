// The settings document: for the printer chosen at start-up, every setting's definition, the
// values last read, the values as the user sees and edits them, the printer's choices, and the
// changes not yet sent; with the operations behind the frame's commands.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "app/UserInterface.h"
#include "exchange/Templates.h"
#include "model/SettingRecords.h"

namespace nalo::app {

class CSettingsApp;
using exchange::TextTable;

// Result of ApplyChanges and SaveCommandFile when the command list could not be built.
inline constexpr int kCommandListFailed = -10;

// All operations run on the user-interface thread and block it while the exchange works.
class CPrinterDoc {
  public:
    CPrinterDoc(CSettingsApp& app, UserInterface& ui);
    CPrinterDoc(const CPrinterDoc&) = delete;
    CPrinterDoc& operator=(const CPrinterDoc&) = delete;

    // Creation: copies the start-up's results, decides on the read-back notice, loads every
    // setting definition of the model. Always true.
    bool OnNewDocument();

    // 0 sent; kCommandListFailed; otherwise the failure code of WritePrinterSettings.
    int ApplyChanges();
    // Writes a command file at path (the caller made sure it is empty or absent): every current
    // value when the values came from the printer, only the pending changes otherwise. Results as
    // ApplyChanges. Changes no table, flag or menu state.
    int SaveCommandFile(const std::string& path);
    void UndoChanges();
    void RestoreFactoryDefaults();
    // nonUs: 0 US, any other value the other regions (matters only without read-back).
    void RereadSettings(int nonUs);
    // The close check: offers to apply unapplied edits, then closes the settings engine. Always
    // true (closing goes on).
    bool SaveModified();

    // A form edit: MarkChanged, then StoreValue.
    void Edit(const std::string& npaName, const std::string& valueText);
    // Enables Undo, and Apply unless there is no printer, then sets the modified flag.
    void MarkChanged();
    // Writes valueText under npaName into currentValues and pendingChanges.
    void StoreValue(const std::string& npaName, const std::string& valueText);

    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }

    // One item NAME:VALUE per entry of table, in the table's order. 0, or kCommandListFailed when
    // memory ran out (list is then empty).
    static int BuildCommandList(const TextTable& table, std::vector<std::string>& list);

    CSettingsApp& App() const { return app_; }

    std::string portName;
    std::string oemSuffix;
    std::string modelFile;
    std::string driverName;
    int connectionMode = 1;  // 0 values read from the printer, 1 not read back
    bool noPrinter = false;
    TextTable currentValues;
    TextTable pendingChanges;
    TextTable supportedValues;
    model::SettingDefinitions definitions;

    // The model's spelling of an NPA name given in any letter case (the exchange reports names
    // upper-cased); names the model does not define come back unchanged.
    std::string ModelName(const std::string& npaName) const;

  private:
    // Copies every entry of from into to, each under the model's spelling of its name.
    void AssignByModelName(const TextTable& from, TextTable& to) const;
    // Grays Undo and Apply where they are enabled, repainting the frame after each change.
    void DisableApplyAndUndo();

    CSettingsApp& app_;
    UserInterface& ui_;
    bool modified_ = false;
    std::unordered_map<std::string, std::string> modelNames_;  // upper-cased -> model's spelling
};

// Makes the next command-list build run out of memory (tests of the -10 path).
void FailNextCommandListBuildForTests();

}  // namespace nalo::app
