// The string table of the user interface (Traditional Chinese, UTF-8): value display texts, tree
// and form captions, labels, status and dialog texts, and the help paragraphs, each by its id.
#pragma once

#include <string>

namespace nalo::model {

// The text with this id, or nullptr when the table has none.
const char* FindString(int id);
// The text with this id, or the empty text when the table has none.
std::string LoadString(int id);

}  // namespace nalo::model
