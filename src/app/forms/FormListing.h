// The document's values as a front end without widgets shows them: the model's category tree, and
// per category one line for each setting its form binds, read from the form's control states.
#pragma once

#include <string>
#include <vector>

namespace nalo::app {
class CPrinterDoc;
}

namespace nalo::app::forms {

// "[caption]" for a first-level category, "[parent > caption]" for a second-level one; then per
// binding of its form whose record the model defines: two spaces, the row's caption, a tab and
// NAME=VALUE (the document's value); for a list, a tab and the display text of the entry the form
// selects; when the form shows the control disabled or hidden, a tab and "[" + why + "]".
// allowParallel / allowUsb as for the tree.
std::vector<std::string> ListFormSettings(CPrinterDoc& doc, bool allowParallel, bool allowUsb);

}  // namespace nalo::app::forms
