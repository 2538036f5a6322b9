// Category tree reading and the section table of each category form.
#include "app/CategorySettings.h"

#include <algorithm>
#include <map>

#include "app/forms/FormTable.h"
#include "exchange/Exchange.h"
#include "model/IniFile.h"
#include "model/StringTable.h"

namespace nalo::app {

namespace {

constexpr const char* kParallelCaption = "平行埠";
constexpr const char* kUsbCaption = "USB";
// Children lists were read into 255-byte buffers and hold at most 10 names.
constexpr size_t kChildrenBuffer = 255;
constexpr size_t kMaxChildren = 10;

// The rows of every form, taken from the one form table.
const std::map<int, std::vector<FormRow>>& Forms() {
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

std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The first count names of a Children list (split at ",", no trimming, empty pieces dropped).
std::vector<std::string> ChildSections(const model::IniFile& ini, const std::string& section) {
    const int count = ini.GetInt(section, "NumChildren", 0);
    if (count <= 0)
        return {};
    std::vector<std::string> names =
        model::IniFile::SplitList(ini.GetString(section, "Children", "", kChildrenBuffer));
    // A file that promises more children than it names, or more than ten, is clipped.
    names.resize(std::min({names.size(), static_cast<size_t>(count), kMaxChildren}));
    return names;
}

CategoryNode MakeNode(const model::IniFile& ini, const std::string& section, int depth) {
    CategoryNode node;
    node.section = section;
    node.caption = model::LoadString(ini.GetInt(section, "StringId", 0));
    node.viewId = ini.GetInt(section, "ViewId", 0);
    node.depth = depth;
    return node;
}

}  // namespace

const std::vector<FormRow>& FormRows(int viewId) {
    static const std::vector<FormRow> none;
    const auto it = Forms().find(viewId);
    return it == Forms().end() ? none : it->second;
}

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

std::vector<CategoryNode> ReadCategoryTree(const std::string& modelFile, bool allowParallel,
                                           bool allowUsb) {
    std::vector<CategoryNode> nodes;
    const auto ini = model::IniFile::Open(modelFile);
    for (const std::string& section : ChildSections(*ini, "TreeRoot")) {
        CategoryNode node = MakeNode(*ini, section, 1);
        if ((node.caption == kParallelCaption && !allowParallel) ||
            (node.caption == kUsbCaption && !allowUsb)) {
            continue;
        }
        nodes.push_back(node);
        for (const std::string& child : ChildSections(*ini, section)) {
            nodes.push_back(MakeNode(*ini, child, 2));
        }
    }
    return nodes;
}

void AllowedPortCategories(int readResult, const std::string& portName, bool& allowParallel,
                           bool& allowUsb) {
    allowParallel = true;
    allowUsb = true;
    if (readResult != 0)
        return;
    char ports[72] = {};
    exchange::QueryPrinterPorts(portName, ports, sizeof ports);
    const std::string text = ports;
    allowParallel = text.find("Parallel") != std::string::npos;
    allowUsb = text.find("USB") != std::string::npos;
}

}  // namespace nalo::app
