// The document's values as text, grouped by the model's category tree the way the forms show
// them: one heading per category, one line per setting the category's form shows.
#pragma once

#include <string>
#include <vector>

namespace nalo::app {

class CPrinterDoc;

// "[caption]" for a first-level category, "[parent > caption]" for a second-level one; then one
// line per setting of the model on that category's form: two spaces, the row's caption, a tab,
// NAME=VALUE and, for listed values, a tab and the value's display text. Settings the model does
// not define are left out. allowParallel / allowUsb as for the tree.
std::vector<std::string> ListSettingsByCategory(const CPrinterDoc& doc, bool allowParallel,
                                                bool allowUsb);

}  // namespace nalo::app
