// Lookups over the string table, the control captions and the form templates. The tables are
// constant data; the indexes are built once, on first use, and then only read.
#include "model/StringTable.h"

#include <algorithm>
#include <unordered_map>

#include "model/StringTableData.h"

namespace nalo::model {

namespace {

using Index = std::unordered_map<int, const char*>;

// The index stores the table's own text pointers; the texts are constant data, so the pointers
// stay valid for the whole run.
Index BuildIndex(const data::IdText* table, size_t count) {
    Index index;
    for (size_t i = 0; i < count; ++i) {
        index.emplace(table[i].id, table[i].text);  // a repeated id keeps its first text
    }
    return index;
}

// Built on the first lookup only; later calls share the same read-only map.
const Index& Strings() {
    static const Index index = BuildIndex(data::kStrings, data::kStringCount);
    return index;
}

const Index& Controls() {
    static const Index index = BuildIndex(data::kControlTexts, data::kControlTextCount);
    return index;
}

// nullptr means the id is absent, which keeps an absent id apart from a present empty text.
const char* Lookup(const Index& index, int id) {
    auto it = index.find(id);
    return it == index.end() ? nullptr : it->second;
}

}  // namespace

const char* FindString(int id) {
    return Lookup(Strings(), id);
}

std::string LoadString(int id) {
    const char* text = FindString(id);
    return text != nullptr ? std::string(text) : std::string();
}

const char* FindControlText(int controlId) {
    return Lookup(Controls(), controlId);
}

// Linear scan with inclusive bounds, and the first range containing the id wins. Example: an entry
// with first 10 and last 12 maps control 11 to its helpId. Any id outside every range is its own
// help id.
int HelpTextIdForControl(int controlId) {
    for (size_t i = 0; i < data::kSharedHelpCount; ++i) {
        const data::SharedHelp& s = data::kSharedHelp[i];
        if (controlId >= s.first && controlId <= s.last) {
            return s.helpId;
        }
    }
    return controlId;
}

// Copied once from the raw array, on first use.
const std::vector<FormTemplate>& FormTemplates() {
    static const std::vector<FormTemplate> forms(data::kFormTemplates,
                                                 data::kFormTemplates + data::kFormTemplateCount);
    return forms;
}

// Linear scan; if two templates share a view number, the first in the table is returned.
const FormTemplate* FindFormTemplate(int viewId) {
    for (const FormTemplate& f : FormTemplates()) {
        if (f.viewId == viewId) {
            return &f;
        }
    }
    return nullptr;
}

// The map's iteration order is unspecified, so the ids are sorted. A repeated id in the raw table
// appears only once, because BuildIndex kept one entry for it.
std::vector<int> StringIds() {
    std::vector<int> ids;
    for (const auto& [id, text] : Strings()) {
        ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace nalo::model
