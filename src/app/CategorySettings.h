// The model's category tree as the tree pane builds it, and for each category form the catalogue
// sections whose settings it shows, so that every front end lists a model's settings by category.
#pragma once

#include <string>
#include <vector>

#include "model/CategoryTree.h"

namespace nalo::app {

// The tree itself is the model's (one reader for the tree pane, the listings and the check).
using model::CategoryNode;
using model::ReadCategoryTree;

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

// The tree's port filter: with values read from the printer (readResult 0) the printer is asked
// which interfaces it has; otherwise both port categories stay.
void AllowedPortCategories(int readResult, const std::string& portName, bool& allowParallel,
                           bool& allowUsb);

}  // namespace nalo::app
