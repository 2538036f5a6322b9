// The category tree as a model description file describes it: [TreeRoot] names the first-level
// categories, each of them its own children, every node carries a caption (StringId) and the view
// number of its form (ViewId). The tree pane, the settings listings and the consistency check all
// read the tree through this one reader, so they cannot disagree about what it holds.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/IniFile.h"

namespace nalo::model {

// Children lists are read into 255-byte buffers and hold at most ten names.
inline constexpr size_t kTreeChildrenBuffer = 255;
inline constexpr size_t kMaxTreeChildren = 10;

// Captions of the two port categories that the tree hides on printers without that interface.
inline constexpr const char* kParallelCategoryCaption = "平行埠";
inline constexpr const char* kUsbCategoryCaption = "USB";

struct CategoryNode {
    std::string section;  // model file section of the node
    std::string caption;  // string-table text of its StringId
    int viewId = 0;
    int depth = 1;  // 1 under the root, 2 under a first-level node
};

// The children of section as the tree shows them: the first NumChildren names of its Children
// list (split at ",", empty pieces dropped), at most ten.
std::vector<std::string> TreeChildren(const IniFile& ini, const std::string& section);

// The nodes below the root in display order (each first-level node followed by its children;
// deeper levels are never shown). allowParallel / allowUsb: whether the port categories captioned
// "平行埠" and "USB" are shown (a category that is not is left out with its children).
std::vector<CategoryNode> ReadCategoryTree(const IniFile& ini, bool allowParallel, bool allowUsb);
std::vector<CategoryNode> ReadCategoryTree(const std::string& modelFile, bool allowParallel,
                                           bool allowUsb);

}  // namespace nalo::model
