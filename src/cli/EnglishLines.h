// naloctl speaks English; the product's own message texts are shown as data beneath an English
// line that says what happened and what to do. This maps a message (by its caption) to that line.
#pragma once

#include <string>

namespace nalo::cli {

// The English line for a message or question of the product (caption and text as shown), or a
// generic one naming the caption when the message is not known here.
std::string EnglishLead(const std::string& caption, const std::string& text);

}  // namespace nalo::cli
