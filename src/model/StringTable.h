// The string table of the user interface (Traditional Chinese, UTF-8): value display texts, tree
// and form captions, labels, status and dialog texts, and the help paragraphs, each by its id.
#pragma once

#include <string>
#include <vector>

namespace nalo::model {

// The text with this id, or nullptr when the table has none.
const char* FindString(int id);
// The text with this id, or the empty text when the table has none.
std::string LoadString(int id);

// The maker's notice of the About box (line 1011), with the year of the notice.
inline constexpr int kMakerNoticeId = 61196;
// "Nalo\n %1": the About box's product line, %1 replaced by the version.
inline constexpr int kProductLineId = 61197;
// The face name of every form and dialog ("新細明體").
inline constexpr int kDialogFontId = 61303;

// The caption that a form or dialog control shows (label, check box, radio button, group box), by
// control id; nullptr for controls without a caption (lists, fields, spin controls, untitled
// radios). Control ids are a space of their own: label 1028 reads "紙張來源" while string 1028 is
// that label's help paragraph, so captions are never looked up with FindString.
const char* FindControlText(int controlId);

// The string id of the active-help text of a form control: the control's own id, except for the
// controls that share one paragraph (the texture, weight, custom, tray-assignment, paper-size,
// paper-type, paper-loading and buffer controls).
int HelpTextIdForControl(int controlId);

// One category form template.
struct FormTemplate {
    const char* formClass;  // "CPaperView"
    int viewId;             // the tree's view number (ViewId)
    int templateId;         // dialog template resource id
    int width;              // dialog units
    int height;
    int headerControlId;  // the rich-text header strip
    int captionId;        // string id of the header caption
};

// The thirteen category forms, by view number 1 to 13.
const std::vector<FormTemplate>& FormTemplates();
// The template of a view number, or nullptr (the help pane has none).
const FormTemplate* FindFormTemplate(int viewId);

// Every id of the string table, ascending (tests and tools).
std::vector<int> StringIds();

}  // namespace nalo::model
