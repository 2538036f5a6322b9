// The settings read request built from the read templates, and the decoder of its reply: setting
// records of value kinds 0, 1 and 2 turned into current-value and supported-value texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exchange/Templates.h"

namespace nalo::exchange {

// Offset of the first setting record in a read reply.
constexpr size_t kSettingsReplyHeader = 12;

// The read request for every setting of readTemplates (in name order, so the wire is the same on
// every run); each requested identifier is entered into idNames as hex text -> NPA name.
// Templates shorter than the two identifier bytes are not requested.
ByteString BuildReadRequest(const std::unordered_map<std::string, ByteString>& readTemplates,
                            TextTable& idNames);

struct DecodeOutcome {
    size_t records = 0;      // records decoded (skipped-status records included)
    bool truncated = false;  // decoding stopped at a record running past the reply's end
};

// Decodes the records of reply[0 .. length) from offset 12 on into current and supported
// (entries assigned per key; value texts through DecodeSettingValue). Nothing is read beyond
// length: a record that does not fit ends decoding, and that setting and all later ones keep
// whatever entries the tables held before. A current position naming no entry gives the empty
// value text (nothing selected). A reply shorter than 12 bytes decodes nothing.
DecodeOutcome DecodeSettingsReply(const uint8_t* reply, size_t length, const TextTable& idNames,
                                  TextTable& current, TextTable& supported);

// "Setting(NumSettings=N;DefaultSetting=D;CurSetting=C;OtherSettings=O)" from the decoded entry
// texts; curPos/defPos outside the entries leave C/D empty.
std::string SupportedValuesText(const std::vector<std::string>& entries, size_t curPos,
                                size_t defPos);

}  // namespace nalo::exchange
