// Reading the category tree of a model description file.
#include "model/CategoryTree.h"

#include <algorithm>

#include "model/StringTable.h"

namespace nalo::model {
namespace {

// A missing StringId loads string 0 as the caption, and a missing ViewId gives view 0. The depth
// is whatever the caller passes.
CategoryNode MakeNode(const IniFile& ini, const std::string& section, int depth) {
    CategoryNode node;
    node.section = section;
    node.caption = LoadString(ini.GetInt(section, "StringId", 0));
    node.viewId = ini.GetInt(section, "ViewId", 0);
    node.depth = depth;
    return node;
}

}  // namespace

// A missing or non-positive NumChildren gives no children without reading Children. For example,
// NumChildren=3 with Children "A,,B,C,D" splits to A, B, C, D and is cut to A, B, C.
std::vector<std::string> TreeChildren(const IniFile& ini, const std::string& section) {
    const int count = ini.GetInt(section, "NumChildren", 0);
    if (count <= 0)
        return {};
    std::vector<std::string> names =
        IniFile::SplitList(ini.GetString(section, "Children", "", kTreeChildrenBuffer));
    // A file that promises more children than it names, or more than ten, is clipped.
    names.resize(std::min({names.size(), static_cast<size_t>(count), kMaxTreeChildren}));
    return names;
}

std::vector<CategoryNode> ReadCategoryTree(const IniFile& ini, bool allowParallel, bool allowUsb) {
    std::vector<CategoryNode> nodes;
    for (const std::string& section : TreeChildren(ini, "TreeRoot")) {
        CategoryNode node = MakeNode(ini, section, 1);
        if ((node.caption == kParallelCategoryCaption && !allowParallel) ||
            (node.caption == kUsbCategoryCaption && !allowUsb)) {
            // Skipping here, before the children loop, hides a port category together with its
            // children.
            continue;
        }
        nodes.push_back(node);
        for (const std::string& child : TreeChildren(ini, section))
            nodes.push_back(MakeNode(ini, child, 2));
    }
    return nodes;
}

std::vector<CategoryNode> ReadCategoryTree(const std::string& modelFile, bool allowParallel,
                                           bool allowUsb) {
    // Open always returns a file, even an empty one for a missing path, so a missing model file
    // gives an empty tree.
    return ReadCategoryTree(*IniFile::Open(modelFile), allowParallel, allowUsb);
}

}  // namespace nalo::model
