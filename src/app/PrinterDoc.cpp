// The settings document's operations.
#include "app/PrinterDoc.h"

#include <new>

#include "app/AppRegistry.h"
#include "app/SettingsApp.h"
#include "exchange/Exchange.h"
#include "model/Messages.h"
#include "model/StringTable.h"

namespace nalo::app {

namespace {
constexpr int kApplyingStatusId = 61304;
bool failNextBuild = false;  // user-interface thread only, like the document
}  // namespace

// Sets a one-shot flag that BuildCommandList clears as it reads it, so only the next build throws
// bad_alloc and takes the kCommandListFailed path; later builds run normally.
void FailNextCommandListBuildForTests() {
    failNextBuild = true;
}

CPrinterDoc::CPrinterDoc(CSettingsApp& app, UserInterface& ui) : app_(app), ui_(ui) {}

// Copies the start-up results from the application object and loads the model's definitions. It
// then builds the map from upper-cased NPA names to the model's spelling, and fills currentValues
// and supportedValues through that map, so their keys use the model's spelling.
bool CPrinterDoc::OnNewDocument() {
    oemSuffix = app_.oemSuffix;
    modelFile = app_.modelFile;
    driverName = app_.driverName;

    portName = app_.portName;
    // The definitions come first so that every value is filed under the name the model (and so
    // every form) spells it, whatever letter case the exchange reports it in.
    definitions = model::LoadSettingDefinitions(modelFile);
    // Cleared first so a repeated call keeps no names from an earlier model; a catalogue section
    // whose NPA name is empty gets no entry.
    modelNames_.clear();
    for (const auto& entry : model::SettingCatalogue()) {
        const std::string name = definitions.NpaName(entry.section);
        if (!name.empty()) {
            modelNames_.emplace(exchange::UpperAscii(name), name);
        }
    }
    AssignByModelName(app_.printerValues, currentValues);
    AssignByModelName(app_.printerChoices, supportedValues);
    connectionMode = app_.readResult;
    noPrinter = app_.noPrinter;

    // The read-back notice is offered only when values were not read from the printer (mode 1) and
    // a printer exists. The registry flag is written back as 0 only when it was 1 and
    // ShowNonBidiNotice returned true, so the notice stops appearing after that answer.
    if (connectionMode == 1 && !noPrinter) {
        const AppRegistry registry(oemSuffix);
        const auto show = registry.ReadShowNonBidiDialog();
        if (show && *show == 1 && ui_.ShowNonBidiNotice())
            registry.WriteShowNonBidiDialog(0);
    }

    // Loading the values is not an edit, so the document starts unmodified.
    modified_ = false;
    return true;
}

// Items are built in a local vector and moved into list only after every entry succeeded, so a
// failure never leaves a half-filled list. Example: a table holding Copies=2 and Duplex=ON yields
// "Copies:2" and "Duplex:ON", in the table's iteration order.
int CPrinterDoc::BuildCommandList(const TextTable& table, std::vector<std::string>& list) {
    try {
        if (failNextBuild) {
            failNextBuild = false;
            throw std::bad_alloc();
        }
        std::vector<std::string> items;
        items.reserve(table.size());
        for (const auto& [name, value] : table)
            items.push_back(name + ":" + value);
        list = std::move(items);
        return 0;
    } catch (const std::bad_alloc&) {
        list.clear();
        return kCommandListFailed;
    }
}

// Each command is checked before it is grayed, so the frame is repainted only for a command whose
// state really changes: zero, one or two repaints.
void CPrinterDoc::DisableApplyAndUndo() {
    for (int id : {cmd::kUndo, cmd::kApply}) {
        if (ui_.IsCommandEnabled(id)) {
            ui_.EnableCommand(id, false);
            ui_.InvalidateFrame();
        }
    }
}

// Shows the applying status while it works and puts the previous status text back on every path
// before returning.
int CPrinterDoc::ApplyChanges() {
    const std::string savedStatus = ui_.StatusText();
    ui_.SetStatusText(model::LoadString(kApplyingStatusId));

    std::vector<std::string> list;
    int result = BuildCommandList(pendingChanges, list);
    // Pending changes, the Undo and Apply commands and the modified flag are reset only when both
    // the build and the write returned 0; any failure keeps the changes for another attempt.
    if (result == 0) {
        result = exchange::WritePrinterSettings(portName, list, 0);
        if (result == 0) {
            pendingChanges.clear();
            DisableApplyAndUndo();
            modified_ = false;
        }
    }
    // Whatever happened, the forms show what the printer now reports.
    if (connectionMode == 0)
        RereadSettings(0);

    ui_.SetStatusText(savedStatus);
    return result;
}

// Sends every current value in mode 0 and only the pending changes otherwise; a failed build
// returns kCommandListFailed before any file is written.
int CPrinterDoc::SaveCommandFile(const std::string& path) {
    std::vector<std::string> list;
    const int built = BuildCommandList(connectionMode == 0 ? currentValues : pendingChanges, list);
    if (built != 0)
        return built;
    return exchange::WritePrinterSettings(path, list, 1);
}

// Example: with the map holding "DUPLEXMODE" -> "DuplexMode", both "duplexmode" and "DUPLEXMODE"
// give "DuplexMode"; a name absent from the map comes back exactly as given.
std::string CPrinterDoc::ModelName(const std::string& npaName) const {
    const auto it = modelNames_.find(exchange::UpperAscii(npaName));
    return it == modelNames_.end() ? npaName : it->second;
}

// Only adds or overwrites keys; entries of to that from lacks are kept.
void CPrinterDoc::AssignByModelName(const TextTable& from, TextTable& to) const {
    for (const auto& [name, value] : from) {
        to[ModelName(name)] = value;
    }
}

// Restores currentValues from the last values read, without any exchange; a key missing from that
// read keeps its edited value.
void CPrinterDoc::UndoChanges() {
    AssignByModelName(app_.printerValues, currentValues);
    pendingChanges.clear();
    ui_.UpdateAllViews();
    DisableApplyAndUndo();
    modified_ = false;
}

// The forms are refreshed from the printer only in mode 0, but pending edits are dropped and the
// commands grayed in either mode.
void CPrinterDoc::RestoreFactoryDefaults() {
    exchange::RestorePrinterDefaults(portName);
    if (connectionMode == 0)
        RereadSettings(0);
    pendingChanges.clear();
    DisableApplyAndUndo();
    modified_ = false;
}

// The read result is stored in the application object, and the new values are remapped into
// currentValues before every view is repainted.
void CPrinterDoc::RereadSettings(int nonUs) {
    app_.readResult = exchange::ReadPrinterSettings(portName, app_.printerValues,
                                                    app_.printerChoices, nonUs != 0 ? 1 : 0);
    AssignByModelName(app_.printerValues, currentValues);
    ui_.UpdateAllViews();
}

// Asks only when there are unapplied edits and a printer exists. A failed apply is reported, but
// the flag is still cleared and the engine closed, so closing always goes on.
bool CPrinterDoc::SaveModified() {
    if (modified_ && !noPrinter) {
        if (ui_.AskYesNo(model::msg::kApplyPendingQuestionText,
                         model::msg::kApplyPendingQuestionCaption)) {
            if (ApplyChanges() != 0) {
                ui_.ShowMessage(model::msg::kApplyFailedText, model::msg::kApplyFailedCaption,
                                MessageIcon::Error);
            }
        }
        modified_ = false;
    }
    exchange::CloseSettingsEngine(portName);
    return true;
}

// Each command is enabled, and the frame repainted, only when it was gray; Apply stays gray when
// there is no printer.
void CPrinterDoc::MarkChanged() {
    if (!ui_.IsCommandEnabled(cmd::kUndo)) {
        ui_.EnableCommand(cmd::kUndo, true);
        ui_.InvalidateFrame();
    }
    if (!ui_.IsCommandEnabled(cmd::kApply) && !noPrinter) {
        ui_.EnableCommand(cmd::kApply, true);
        ui_.InvalidateFrame();
    }
    modified_ = true;
}

// Both tables are keyed by the model's spelling, so an edit named "duplexmode" replaces an
// existing "DuplexMode" entry instead of adding a second one.
void CPrinterDoc::StoreValue(const std::string& npaName, const std::string& valueText) {
    const std::string name = ModelName(npaName);
    currentValues[name] = valueText;
    pendingChanges[name] = valueText;
}

void CPrinterDoc::Edit(const std::string& npaName, const std::string& valueText) {
    MarkChanged();
    StoreValue(npaName, valueText);
}

}  // namespace nalo::app
