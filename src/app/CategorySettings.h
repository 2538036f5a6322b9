// The model's category tree as the tree pane builds it, and for each category form the catalogue
// sections whose settings it shows, so that every front end lists a model's settings by category.
#pragma once

#include <string>
#include <vector>

namespace nalo::app {

// One setting row of a category form: the catalogue section it shows and the control ids of its
// caption (the group box first where the form groups rows, else 0).
struct FormRow {
    const char* section;
    int groupId;
    int labelId;
};

// The rows of the form with this view number, in the order of its table; empty for the help
// pane (view numbers outside 1 to 13).
const std::vector<FormRow>& FormRows(int viewId);

// The caption of a row ("送紙匣 1 > 紙張尺寸"), or the section name when no caption is known.
std::string RowCaption(const FormRow& row);

struct CategoryNode {
    std::string section;  // model file section of the node
    std::string caption;  // string-table text of its StringId
    int viewId = 0;
    int depth = 1;  // 1 under the root, 2 under a first-level node
};

// The nodes below the root in display order. allowParallel / allowUsb: whether the categories
// captioned "平行埠" and "USB" are shown (a category that is not is left out with its children).
std::vector<CategoryNode> ReadCategoryTree(const std::string& modelFile, bool allowParallel,
                                           bool allowUsb);

// The tree's port filter: with values read from the printer (readResult 0) the printer is asked
// which interfaces it has; otherwise both port categories stay.
void AllowedPortCategories(int readResult, const std::string& portName, bool& allowParallel,
                           bool& allowUsb);

}  // namespace nalo::app
