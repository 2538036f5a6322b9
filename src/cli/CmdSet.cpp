// naloctl set NAME=VALUE...: the start-up, the edits stored as the forms store them (each checked
// against the model and the printer's choices before anything is sent), then Apply.
#include <cstdio>

#include "app/AppSession.h"
#include "app/FrameCommands.h"
#include "app/PrinterDoc.h"
#include "app/forms/FormSource.h"
#include "app/forms/SettingItems.h"
#include "cli/Command.h"
#include "cli/TextUserInterface.h"
#include "platform/AsciiCase.h"

namespace nalo::cli {
namespace {

// Parses the start-up options and turns every remaining argument into a SettingItem before the
// document is opened, so one malformed item ends the run with a usage error before the printer is
// reached.
int Run(const std::vector<std::string>& args) {
    StartupCommandLine line;
    std::string error;
    if (!ParseStartupCommandLine(args, line, error))
        return UsageError(error);
    if (line.rest.empty())
        return UsageError("set needs at least one NAME=VALUE");
    std::vector<app::forms::SettingItem> items;
    for (const std::string& arg : line.rest) {
        app::forms::SettingItem item;
        if (!app::forms::ParseSettingItem(arg, item, error))
            return UsageError(error);
        items.push_back(item);
    }

    // RunWithDocument calls this lambda with the session and the text interface once the start-up
    // has produced a document, and the lambda's return value becomes the exit status; items is
    // captured by reference from the enclosing call.
    return RunWithDocument(line, [&items](app::AppSession& session, TextUserInterface& ui) {
        app::CPrinterDoc& doc = session.Doc();
        // The check every command that takes items makes, then the forms' own rules.
        std::vector<std::string> npaItems;
        // CheckSettingItems takes items in NAME:VALUE form, so each parsed item is joined back
        // with a colon whether the user wrote = or :.
        for (const app::forms::SettingItem& item : items)
            npaItems.push_back(item.name + ":" + item.value);
        std::string refused;
        if (!CheckSettingItems(npaItems, refused))
            return ReportRefusedItems(refused, "nothing was sent");
        // Each item as the forms over this document would take it.
        const app::forms::FormSource forms = app::forms::FormSource::Of(doc);
        std::vector<app::forms::CheckedItem> edits;
        bool valid = true;
        // Every item is checked even after one fails, so all refusals are reported in one run;
        // edits then holds only the accepted ones, and they are dropped when any item was refused.
        for (const app::forms::SettingItem& item : items) {
            app::forms::CheckedItem edit;
            std::string why;
            if (!app::forms::CheckSettingItem(forms, app::forms::CheckScope::Document, item, edit,
                                              why)) {
                std::fprintf(stderr, "naloctl: %s=%s: %s %s\n", item.name.c_str(),
                             item.value.c_str(), item.name.c_str(), why.c_str());
                valid = false;
                continue;
            }
            edits.push_back(edit);
        }
        if (!valid) {
            std::fprintf(stderr, "naloctl: nothing was sent\n");
            return kExitUsage;
        }
        // This test comes after validation, so wrong items are still reported as usage errors, and
        // before StoreCheckedItem, so nothing is stored into the document when it cannot be sent.
        if (doc.noPrinter) {
            std::fprintf(stderr,
                         "naloctl: no printer answered, so settings cannot be applied; only "
                         "'naloctl save-from-printer' works without a printer\n");
            return kExitFailed;
        }
        // Edits reach the document only once every item has passed, which keeps the all-or-nothing
        // rule of the help text.
        for (const app::forms::CheckedItem& edit : edits)
            app::forms::StoreCheckedItem(doc, edit);

        // A disabled Apply ends the run as failed even though the edits are already stored in the
        // document.
        if (!ui.IsCommandEnabled(app::cmd::kApply)) {
            std::fprintf(stderr, "naloctl: Apply is not available\n");
            return kExitFailed;
        }
        // What the printer reports after the apply is the proof that a change took: forget the
        // values it reported before, so a read-back that fails cannot show a stale one.
        if (doc.connectionMode == 0) {
            for (const app::forms::CheckedItem& edit : edits)
                doc.currentValues.erase(edit.npaName);
        }
        const auto result = app::FrameCommands(doc, ui).Apply();
        // An Apply that yields no value counts as result 0, the success case.
        const int code = result.value_or(0);
        bool readBackDiffers = false;
        std::printf("%s %s\n", code == 0 ? "applied to" : "NOT applied to",
                    session.App().selectedPrinter.c_str());
        for (const app::forms::CheckedItem& edit : edits) {
            std::printf("  %s=%s", edit.npaName.c_str(), edit.valueText.c_str());
            if (doc.connectionMode == 0) {
                const auto it = doc.currentValues.find(edit.npaName);
                if (it == doc.currentValues.end()) {
                    std::printf("\tread back: FAILED (the printer did not report it)");
                    readBackDiffers = true;
                } else if (!platform::AsciiEqualIgnoringCase(it->second, edit.valueText)) {
                    std::printf("\tread back: %s  MISMATCH", it->second.c_str());
                    readBackDiffers = true;
                } else {
                    std::printf("\tread back: %s", it->second.c_str());
                }
            }
            std::printf("\n");
        }
        std::printf("result: %d\n", code);
        // A zero result with a differing read-back still exits as failed: for example, result 0
        // with the printer reporting 4 for a stored 5 prints MISMATCH, this warning, and returns
        // kExitFailed.
        if (code == 0 && readBackDiffers) {
            std::fprintf(stderr,
                         "naloctl: the printer does not report the values that were "
                         "applied\n");
        }
        return code == 0 && !readBackDiffers ? kExitDone : kExitFailed;
    });
}

// Adds "set" to the command table during static initialisation; CommandHelp prints the help text
// given here beneath the usage line.
const CommandRegistration reg{Command{
    "set", "set NAME=VALUE... [--virtual DIR] [--printer KEY]   change settings on the printer",
    "Runs the start-up, stores each NAME=VALUE (or NAME:VALUE) as the settings forms would (NAME "
    "is an NPA name\n"
    "of the model, letter case ignored; VALUE a value the model and the printer offer, a number\n"
    "within the setting's range, or a text within its length), then applies the changes.\n"
    "Nothing is sent when any item is refused. Prints what was applied and the result; when the\n"
    "printer reports its values, the value read back after the apply.\n"
    "Options: --printer KEY; --yes / --no answer the start-up's and the close's questions when\n"
    "standard input is not a terminal; --virtual DIR; --state-dir DIR.\n",
    Run,
    "naloctl set QUALITY.TONERDARKNESS=5 --virtual /tmp/vm --printer 'USB001 - Corvane Q380'"}};

}  // namespace
}  // namespace nalo::cli
