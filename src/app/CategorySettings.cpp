// Category tree reading and the section table of each category form.
#include "app/CategorySettings.h"

#include <algorithm>
#include <map>

#include "app/forms/FormTable.h"
#include "exchange/Exchange.h"
#include "model/StringTable.h"

namespace nalo::app {

namespace {

// The rows of every form, taken from the one form table.
const std::map<int, std::vector<FormRow>>& Forms() {
    // Built once, on the first call, from the form table. Rows are grouped by viewId, and within a
    // view keep the table's order of forms and bindings.
    static const std::map<int, std::vector<FormRow>> forms = [] {
        std::map<int, std::vector<FormRow>> rows;
        for (const forms::FormDefinition& form : forms::FormTable()) {
            for (const forms::FormBinding& b : form.bindings) {
                // A check box is its own caption; a group of radios has only its group's title.
                rows[form.viewId].push_back(
                    {b.section, b.groupId, b.labelId != 0 ? b.labelId : b.checkBoxId});
            }
        }
        return rows;
    }();
    return forms;
}

// Only spaces are trimmed, not tabs. A null text gives an empty string. For example, "  Tray 1 "
// becomes "Tray 1", and "   " becomes empty.
std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

// Unknown view numbers get a reference to a static empty vector, so the returned reference stays
// valid.
const std::vector<FormRow>& FormRows(int viewId) {
    static const std::vector<FormRow> none;
    const auto it = Forms().find(viewId);
    return it == Forms().end() ? none : it->second;
}

// With group text " Tray 1 " and label "Size" the caption is "Tray 1 > Size". The separator
// appears only when both parts are non-empty, and the section name is used when both are empty.
std::string RowCaption(const FormRow& row) {
    std::string caption;
    if (row.groupId != 0)
        caption = Trimmed(model::FindControlText(row.groupId));
    if (row.labelId != 0) {
        const std::string label = Trimmed(model::FindControlText(row.labelId));
        if (!caption.empty() && !label.empty())
            caption += " > ";
        caption += label;
    }
    return caption.empty() ? std::string(row.section) : caption;
}

void AllowedPortCategories(int readResult, const std::string& portName, bool& allowParallel,
                           bool& allowUsb) {
    allowParallel = true;
    allowUsb = true;
    if (readResult != 0)
        return;
    // Zero-filled so that the text is empty if nothing is written. Then neither "Parallel" nor
    // "USB" is found and both categories become false.
    char ports[72] = {};
    exchange::QueryPrinterPorts(portName, ports, sizeof ports);
    const std::string text = ports;
    // Case-sensitive substring searches over whatever the printer reported.
    allowParallel = text.find("Parallel") != std::string::npos;
    allowUsb = text.find("USB") != std::string::npos;
}

}  // namespace nalo::app
