// The system's messages that are shown without a string-table id (message boxes of the start-up,
// the discovery, the document and the main frame), each exactly as the user sees it.
#pragma once

namespace nalo::model::msg {

inline constexpr const char* kAppTitle = "Nalo";

// The rest is filled in by the model layer's owner (see src/model/Messages.h history).

}  // namespace nalo::model::msg
