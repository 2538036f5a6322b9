// English lines for the product's message and question captions.
#include "cli/EnglishLines.h"

#include <cstring>

#include "model/Messages.h"

namespace nalo::cli {

namespace {

// One row of the lookup: a product caption and the English line that naloctl prints above that
// message. A caption is compared by its characters, so every message that shares a caption gets
// the same English line.
struct Lead {
    const char* caption;
    const char* english;
};

// The hints name what a Linux machine needs: a running CUPS server, a queue with a usb:// or
// parallel: device, access to /dev/usb/lp* and /dev/lp*, and the state folder.
const Lead kLeads[] = {
    {model::msg::kNoPrinterCaption,
     "no printer answered; continue without a printer (only command files can be saved)? "
     "Check that the printer is on and connected, and that you may use /dev/usb/lp* (group lp)"},
    {model::msg::kNoLocalPrinterCaption,
     "no supported printer is installed: add a CUPS queue with a usb:// or parallel: device for "
     "it (lpstat -v lists the queues), or on a virtual machine see 'naloctl virtual show DIR'"},
    {model::msg::kPortNotFoundCaption,
     "the chosen printer's port cannot be found: check its cable and its CUPS queue's device "
     "(lpstat -v), and that you may use /dev/usb/lp* or /dev/lp* (group lp)"},
    {model::msg::kCommErrorCaption,
     "the printer did not answer: check that it is on, online and connected"},
    {model::msg::kSpoolerUnreadableCaption,
     "the printer list cannot be read: start the CUPS server (systemctl start cups) and check "
     "that 'lpstat -v' lists the printer's queue"},
    {model::msg::kNoModelFileCaption,
     "no model file can be loaded: give --model-dir DIR (or NALO_MODEL_DIR) to the folder of "
     "the model files (*.ini)"},
    {model::msg::kApplyFailedCaption,
     "the settings could not be applied: check that the printer is on, online and connected"},
    {model::msg::kCommandFileFailedCaption,
     "the command file could not be written: check the folder and its permissions"},
    {model::msg::kOutOfMemoryCaption, "not enough memory to write the settings"},
    {model::msg::kApplyPendingQuestionCaption,
     "settings were changed but not applied; apply them now?"},
    {model::msg::kFactoryDefaultsCaption,
     "this restores the printer's factory settings; continue?"},
    {model::msg::kNonBidiCaption,
     "a parallel port cannot answer: the values shown may differ from the printer's"},
};

}  // namespace

// Two messages are recognised by their text first, because their caption alone cannot tell them
// apart. Any other message is then looked up by caption in kLeads. A caption that is not in the
// table gets a fixed generic line.
std::string EnglishLead(const std::string& caption, const std::string& text) {
    // These two share the program's title as caption.
    if (text == model::msg::kNeedAdminText) {
        // The advice is a group membership because the state folder's group decides who may change
        // the setup.
        return "this user may not change the printer setup: ask for membership of the state "
               "folder's group (usually lpadmin)";
    }
    if (text == model::msg::kAlreadyRunningText)
        return "another Nalo program is using the state folder; try again when it has ended";
    // The table is scanned in order and the first row with an equal caption wins. A later row with
    // the same caption is never reached.
    for (const Lead& lead : kLeads) {
        // A std::string compared with a const char* compares their contents, not the pointers.
        if (caption == lead.caption)
            return lead.english;
    }
    // The generic line does not repeat the caption. ShowMessage and Ask print the caption and the
    // text on the line beneath it.
    return "message from Nalo:";
}

}  // namespace nalo::cli
