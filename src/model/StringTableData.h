// The raw tables behind the string table: texts by string id, captions by control id, and the
// category form templates. Only StringTable.cpp reads them.
#pragma once

#include <cstddef>

#include "model/StringTable.h"

namespace nalo::model::data {

struct IdText {
    int id;
    const char* text;
};

// Help texts shared by several controls: controls first to last share the paragraph helpId.
struct SharedHelp {
    int helpId;
    int first;
    int last;
};

extern const IdText kStrings[];
extern const size_t kStringCount;
extern const IdText kControlTexts[];
extern const size_t kControlTextCount;
extern const SharedHelp kSharedHelp[];
extern const size_t kSharedHelpCount;
extern const FormTemplate kFormTemplates[];
extern const size_t kFormTemplateCount;

}  // namespace nalo::model::data
