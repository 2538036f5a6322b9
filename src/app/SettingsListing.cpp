// Listing the document's values by category.
#include "app/SettingsListing.h"

#include "app/CategorySettings.h"
#include "app/PrinterDoc.h"
#include "app/SettingEdit.h"

namespace nalo::app {

// The heading of a second-level node uses whichever first-level caption came last, so each child
// is labelled with the nearest depth-1 node listed before it in the tree.
std::vector<std::string> ListSettingsByCategory(const CPrinterDoc& doc, bool allowParallel,
                                                bool allowUsb) {
    std::vector<std::string> lines;
    std::string parent;
    for (const CategoryNode& node : ReadCategoryTree(doc.modelFile, allowParallel, allowUsb)) {
        if (node.depth == 1)
            parent = node.caption;
        lines.push_back("[" + (node.depth == 1 ? node.caption : parent + " > " + node.caption) +
                        "]");
        for (const FormRow& row : FormRows(node.viewId)) {
            // A row whose section the model does not define gets an empty NPA name and is left out
            // of the listing.
            const std::string name = doc.definitions.NpaName(row.section);
            if (name.empty())
                continue;
            const auto it = doc.currentValues.find(name);
            // A setting the document holds no value for is still listed, as "NAME=" with nothing
            // after the equals sign.
            const std::string value = it == doc.currentValues.end() ? std::string() : it->second;
            std::string line = "  " + RowCaption(row) + "\t" + name + "=" + value;
            // Only list records get display text, and an empty display text adds no trailing tab.
            if (doc.definitions.List(row.section) != nullptr) {
                const std::string display = DisplayTextOf(doc.definitions, row.section, value);
                if (!display.empty())
                    line += "\t" + display;
            }
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace nalo::app
