// Consistency check of a model description file: reads the file the way the program's readers do
// (the same profile reader, the same template loader on a private state) and reports every place
// where the program would show, send or read back something other than the file means.
#include "exchange/ModelCheck.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "exchange/Templates.h"
#include "model/CategoryTree.h"
#include "model/IniFile.h"
#include "model/SettingRecords.h"
#include "model/StringTable.h"

namespace nalo::exchange {

namespace {

using model::IniFile;
using model::SettingKind;

// The cap used when reading the template sections, the same size the program's readers use. Lines
// beyond it are missing from readLines_ and writeLines_ here as well, so every later check sees
// the sections the way the program sees them.
constexpr size_t kSectionBuffer = 32767;
// Reads a section or key with no cap. Comparing that read with a capped read shows what the cap
// drops.
constexpr size_t kUnlimited = SIZE_MAX;
constexpr size_t kMaxReadable = 250;  // a read request of more identifiers exceeds 512 bytes
// A list setting whose NumValues is above this count is reported; its values are still checked.
constexpr size_t kMaxListItems = 20;
constexpr size_t kNpaNameChars = 69;  // 70-byte buffer
constexpr size_t kListChars = 254;    // 255-byte buffers of Values, ValueIds and Children
constexpr size_t kShortChars = 24;    // 25-byte buffers of the toggle, fixed and choice Values
// ViewId must lie from 0 to this value; anything outside is reported as no form.
constexpr int kLastViewId = 13;
// StringIds of the two port-category captions. CheckNode reports a second-level node that carries
// either of them.
constexpr int kParallelCaption = 61212;
constexpr int kUsbCaption = 61213;

// The NPA names other parts of the program recognise by their exact spelling.
const std::map<std::string, std::string> kRecognisedNames = {
    {"Duplex", "Finish.Duplex"},
    {"DuplexBind", "Finish.DuplexBind"},
    {"AdvStatus", "Parallel.AdvancedStatus"},
    {"EnergyConserve", "SETUP.ENERGYCONSERVE"},
    {"TonerDarkness", "QUALITY.TONERDARKNESS"},
    {"ParBuffer", "PARALLEL.BUFFER"},
    {"UsbBuffer", "USB.BUFFER"},
};
// The forms show this setting one higher than the printer holds it and store it one lower.
constexpr const char* kShiftedByOne = "QUALITY.TONERDARKNESS";

// Wraps a text in single quotes for a message. Nothing inside is escaped, so a quote in the text
// shows as it stands.
std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// Decimal text of a signed value. 32 bytes always hold the longest long long: 19 digits, a sign
// and the NUL.
std::string Num(long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", v);
    return buf;
}

// True for an optional leading '-' followed by at least one ASCII digit. "", "-", "+5", " 5" and
// "1.5" are all false; "-12" starts at i = 1 and passes.
bool IsNumber(const std::string& s) {
    size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    if (i >= s.size())
        return false;
    return std::all_of(s.begin() + static_cast<long>(i), s.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Case-insensitive comparison of two texts, through upper-casing both with UpperAscii.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return UpperAscii(a) == UpperAscii(b);
}

// Bytes a section needs in a buffer: each line plus its terminator, plus one closing terminator.
// For lines "A=1" and "B=22" that is 1 + 4 + 5 = 10.
size_t SectionBytes(const std::vector<std::string>& lines) {
    size_t n = 1;
    for (const auto& l : lines)
        n += l.size() + 1;
    return n;
}

// A number the way the printer's value bytes decode: big-endian, taken as signed 32 bits.
long long DecodeNumber(const ByteString& b) {
    // Each byte is shifted in from the right. FF FE gives 0x0000FFFE = 65534, because only a
    // four-byte value can reach the sign bit; FF FF FF FE gives -2. With more than four bytes the
    // leading ones are shifted out.
    uint32_t v = 0;
    for (uint8_t x : b)
        v = (v << 8) | x;
    return static_cast<int32_t>(v);
}

// The value bytes of a composed command: everything from offset 13 on. A command of 13 bytes or
// fewer has none and gives an empty string. CheckNumber reads byte 12 of a stored command as the
// width of a number.
ByteString ValueBytes(const ByteString& cmd) {
    return cmd.size() > 13 ? ByteString(cmd.begin() + 13, cmd.end()) : ByteString();
}

// One line of [NPA WRITE VALUES], parsed after upper-casing. index points back into writeLines_,
// so messages can quote the line as the file spells it.
struct WriteLineInfo {
    size_t index;
    std::string text;  // upper-cased line
    WriteValueLine parsed;
    // Lines with mark 3 (the "***" lines) only record a default and build no command. All the
    // checks of commands and shadowing skip them.
    bool registers() const { return parsed.mark != 3; }
};

// Runs every check once against one file and collects the problems in the order the checks find
// them. Each check only reads the file, state_ and lines_, and appends through Add; composing goes
// through scratch().
class Checker {
  public:
    // The file is opened at once; Run tests whether it exists before anything else reads from it.
    explicit Checker(const std::string& path) : ini_(IniFile::Open(path)) {}

    // The order matters. sections_ must be filled before HasSection is used, and state_ and lines_
    // must be loaded before any Check* runs. An unreadable file gives one problem with an empty
    // section name and nothing more.
    std::vector<ModelProblem> Run() {
        if (!ini_->Exists()) {
            Add("", "the file cannot be read");
            return problems_;
        }
        // Kept upper-cased so that HasSection finds a section whatever the case of its name in the
        // file or in the caller.
        for (const auto& s : ini_->SectionNames())
            sections_.insert(UpperAscii(s));
        // Both sections are read under the program's own cap. Lines lost to the cap therefore have
        // no effect on state_, just as in the program; CheckSectionSizes reports the loss.
        readLines_ = ini_->GetSection("NPA READ SETTING", kSectionBuffer);
        writeLines_ = ini_->GetSection("NPA WRITE VALUES", kSectionBuffer);
        // state_ is filled by the program's own loader from the raw lines, so its tables
        // (readTemplates, writeCommands, valueNames, the defaults) are exactly what the program
        // would use.
        LoadTemplateLines(state_, readLines_, writeLines_);
        for (size_t i = 0; i < writeLines_.size(); ++i) {
            // Parsed from the upper-cased text, so names and values compare directly with the
            // upper-case keys used for lookups in state_.
            std::string up = UpperAscii(writeLines_[i]);
            lines_.push_back({i, up, ParseWriteValueLine(up)});
        }
        // Whole sections first, then identifiers, commands, the tree and finally each catalogued
        // setting.
        CheckSectionSizes();
        CheckDriverNames();
        CheckReadSection();
        CheckWriteSection();
        CheckTree();
        CheckSettings();
        return problems_;
    }

  private:
    // Records one problem. An empty section means the problem concerns the whole file.
    void Add(const std::string& section, const std::string& text) {
        problems_.push_back({section, text});
    }

    bool HasSection(const std::string& name) const {
        return sections_.count(UpperAscii(name)) != 0;
    }

    // --- whole sections -------------------------------------------------------------------

    void CheckSectionSizes() {
        // DriverNames is checked as well, although no template is loaded from it.
        for (const char* s : {"NPA READ SETTING", "NPA WRITE VALUES", "DriverNames"}) {
            auto all = ini_->GetSection(s, kUnlimited);
            // Loss is detected by line count: when the capped read returns fewer lines than the
            // full read, the missing ones were beyond the cap. The message gives the full size as
            // SectionBytes counts it.
            if (all.size() != ini_->GetSection(s, kSectionBuffer).size()) {
                Add(s, "the section takes " + Num(static_cast<long long>(SectionBytes(all))) +
                           " bytes; the lines beyond the 32767-byte section buffer are lost");
            }
        }
    }

    void CheckDriverNames() {
        // Also true when the section does not exist at all, so a missing section gives this same
        // message.
        if (ini_->GetSection("DriverNames", kSectionBuffer).empty()) {
            Add("DriverNames", "no driver names: no printer object will use this file");
        }
    }

    // The hex text counts only when formatting its parsed bytes gives back exactly the same text.
    // Any spelling the parser accepts but formatting does not reproduce is reported, because the
    // text would then never equal a formatted reply.
    static bool CanonicalHex(const std::string& hex) {
        ByteString b = ParseHexBytes(hex);
        return FormatHex(b.data(), b.size()) == hex;
    }

    // A missing section is reported, and the loop still runs; it then has no lines to visit.
    void CheckReadSection() {
        if (!HasSection("NPA READ SETTING"))
            Add("NPA READ SETTING", "the section is missing");
        std::map<std::string, std::string> idOwner;
        std::set<std::string> names;
        for (const auto& raw : readLines_) {
            // Upper-cased so that two lines naming the same setting in different case count as a
            // duplicate.
            std::string line = UpperAscii(raw);
            size_t eq = line.find('=');
            // eq == 0 covers a line that starts with '=' and so has an empty name.
            if (eq == std::string::npos || eq == 0) {
                Add("NPA READ SETTING", "line " + Quote(raw) + " names no setting (NAME=HEX)");
                continue;
            }
            std::string name = line.substr(0, eq);
            std::string hex = line.substr(eq + 1);
            if (!names.insert(name).second) {
                Add("NPA READ SETTING", name + " is named twice; only the last line counts");
            }
            ByteString id = ParseHexBytes(hex);
            // With fewer than two bytes there is no identifier to key on. The remaining checks of
            // the line are skipped.
            if (id.size() < 2) {
                Add("NPA READ SETTING", "identifier " + Quote(hex) + " of " + name +
                                            " has fewer than two bytes: the setting is neither "
                                            "read nor written");
                continue;
            }
            if (!CanonicalHex(hex)) {
                Add("NPA READ SETTING",
                    "identifier " + Quote(hex) + " of " + name + " is not two hex digits per byte");
            }
            // Only the first two bytes form the key. "0102AA" for one name and "0102BB" for
            // another both become 0102 and are reported as a clash. The same name repeated with
            // the same identifier is only reported once, as a duplicate name.
            std::string idHex = FormatHex(id.data(), 2);
            auto [it, fresh] = idOwner.emplace(idHex, name);
            if (!fresh && it->second != name) {
                Add("NPA READ SETTING", "identifier " + idHex + " names both " + it->second +
                                            " and " + name + ": a reply cannot tell them apart");
            }
        }
        // Counts the loaded table rather than the lines, so a repeated name counts once here.
        if (state_.readTemplates.size() > kMaxReadable) {
            Add("NPA READ SETTING", Num(static_cast<long long>(state_.readTemplates.size())) +
                                        " readable settings; one read request holds at most 250");
        }
    }

    // A missing section is reported, and the lines loop then has nothing to visit.
    void CheckWriteSection() {
        if (!HasSection("NPA WRITE VALUES"))
            Add("NPA WRITE VALUES", "the section is missing");
        for (const auto& l : lines_) {
            const WriteValueLine& w = l.parsed;
            // A line needs an '=' and a name the parser found; otherwise it is reported and
            // nothing else about it is checked.
            if (l.text.find('=') == std::string::npos || w.name.empty()) {
                Add("NPA WRITE VALUES",
                    "line " + Quote(writeLines_[l.index]) + " is not of the form NAME:VALUE=HEX");
                continue;
            }
            // Runs before the registers() test, so the "***" lines are held to the same hex
            // spelling as the others.
            if (!CanonicalHex(w.hex)) {
                Add("NPA WRITE VALUES", "value bytes " + Quote(w.hex) + " of " + w.name +
                                            " are not two hex digits per byte, so a value read "
                                            "back never matches them");
            }
            if (!l.registers())
                continue;  // "***" lines only record a default
            // A registering line whose name has no read identifier gets no command. One with too
            // many value bytes gets none either.
            auto id = state_.readTemplates.find(w.name);
            if (id == state_.readTemplates.end()) {
                Add("NPA WRITE VALUES", "line " + Quote(writeLines_[l.index]) +
                                            " builds no command: " + w.name +
                                            " has no identifier in [NPA READ SETTING]");
            } else if (ParseHexBytes(w.hex).size() > kMaxValueBytes) {
                Add("NPA WRITE VALUES", "line " + Quote(writeLines_[l.index]) +
                                            " builds no command: more than 245 value bytes");
            }
        }
    }

    // --- tree -------------------------------------------------------------------------------

    void CheckNode(const std::string& node, bool firstLevel, std::set<std::string>& seen) {
        // Recursion stops after two levels. First-level nodes check their children with firstLevel
        // false, and a second-level node returns before it would recurse. seen is shared by the
        // whole tree, so a node listed under two parents is reported the second time.
        if (!HasSection(node)) {
            Add(node, "the tree names this node but the file has no section for it");
            return;
        }
        // Only nodes that have a section reach this point, so a missing section is never counted
        // as seen.
        if (!seen.insert(UpperAscii(node)).second) {
            Add(node, "the node appears twice in the tree");
        }
        // Every catalogue entry is compared, so one node may collect several of these messages.
        for (const auto& e : model::SettingCatalogue()) {
            if (EqualNoCase(e.section, node)) {
                Add(node, "a tree node may not share its section with a setting");
            }
        }
        for (const char* reserved :
             {"TreeRoot", "DriverNames", "OEM", "NPA READ SETTING", "NPA WRITE VALUES"}) {
            if (EqualNoCase(reserved, node))
                Add(node, "a tree node may not use this section");
        }
        // StringId defaults to 0 when the key is absent. It is then reported unless the string
        // table has text for id 0.
        int stringId = ini_->GetInt(node, "StringId", 0);
        if (model::FindString(stringId) == nullptr) {
            Add(node, "StringId " + Num(stringId) + " has no text: the node has no caption");
        }
        int viewId = ini_->GetInt(node, "ViewId", 0);
        if (viewId < 0 || viewId > kLastViewId) {
            Add(node, "ViewId " + Num(viewId) + " is no form (0 to 13; 0 shows the help pane)");
        }
        // Children of a second-level node are checked only for their count, and only because the
        // tree never shows them.
        if (!firstLevel) {
            if (ini_->GetInt(node, "NumChildren", 0) != 0) {
                Add(node, "children of a second-level node are never shown");
            }
            if (stringId == kParallelCaption || stringId == kUsbCaption) {
                Add(node,
                    "the port categories must be first-level nodes, or the port filter "
                    "cannot hide them");
            }
            return;
        }
        for (const auto& child : Children(node))
            CheckNode(child, false, seen);
    }

    // The first NumChildren names of a node's Children, after checking the two agree.
    std::vector<std::string> Children(const std::string& node) {
        // Children is read twice. The full read measures its length. The capped read (254
        // characters plus the NUL) gives the names the program actually gets, and those names are
        // compared with NumChildren.
        int count = ini_->GetInt(node, "NumChildren", 0);
        std::string raw = ini_->GetString(node, "Children", "", kUnlimited);
        if (raw.size() > kListChars) {
            Add(node, "Children is longer than 254 characters and is cut when read");
        }
        auto names = IniFile::SplitList(ini_->GetString(node, "Children", "", kListChars + 1));
        // count < 0 is tested first, so a negative count is never cast to size_t.
        if (count < 0 || static_cast<size_t>(count) != names.size()) {
            Add(node, "NumChildren is " + Num(count) + " but Children names " +
                          Num(static_cast<long long>(names.size())));
        }
        if (names.size() > model::kMaxTreeChildren ||
            count > static_cast<int>(model::kMaxTreeChildren)) {
            Add(node, "more than 10 children");
        }
        // What the tree pane will show of it, read as the tree pane reads it.
        return model::TreeChildren(*ini_, node);
    }

    // Without a TreeRoot section nothing else in the tree is checked.
    void CheckTree() {
        if (!HasSection("TreeRoot")) {
            Add("TreeRoot", "the section is missing: the tree shows the printer alone");
            return;
        }
        std::set<std::string> seen;
        // The first-level nodes are those the tree pane reads under TreeRoot, so the checks follow
        // what is actually shown.
        auto first = Children("TreeRoot");
        if (first.empty())
            Add("TreeRoot", "the tree has no categories");
        for (const auto& node : first)
            CheckNode(node, true, seen);
    }

    // --- settings ---------------------------------------------------------------------------

    void CheckSettings() {
        // Maps each upper-cased NpaName to the first section that used it, so a second section
        // with the same name (in any case) is reported.
        std::map<std::string, std::string> nameOwner;
        for (const auto& entry : model::SettingCatalogue()) {
            const std::string section = entry.section;
            if (!HasSection(section)) {
                Add(section, "the section is missing: the setting cannot be shown");
                continue;
            }
            // Read without a cap to detect a name longer than the program's 69-character read.
            std::string npa = ini_->GetString(section, "NpaName", "", kUnlimited);
            if (npa.empty()) {
                Add(section, "NpaName is missing");
                continue;
            }
            if (npa.size() > kNpaNameChars) {
                Add(section, "NpaName is longer than 69 characters and is cut when read");
            }
            // Compared with the exact spelling, case included, because npa is not upper-cased
            // here.
            auto recognised = kRecognisedNames.find(section);
            if (recognised != kRecognisedNames.end() && npa != recognised->second) {
                Add(section, "NpaName must be " + Quote(recognised->second) +
                                 ": the program recognises this setting by that name");
            }
            std::string name = UpperAscii(npa);
            auto [owner, fresh] = nameOwner.emplace(name, section);
            if (!fresh)
                Add(section, "NpaName " + npa + " is also the name of " + owner->second);
            // A missing identifier is reported, but the checks go on. A setting with no write
            // lines stops here, since every later check needs valueNames or writeCommands for it.
            if (state_.readTemplates.count(name) == 0) {
                Add(section, npa + " has no two-byte identifier in [NPA READ SETTING]");
            }
            if (state_.valueNames.count(name) == 0) {
                Add(section, npa + " has no lines in [NPA WRITE VALUES]");
                continue;
            }
            CheckDefaultsPresent(section, name);
            // The three range kinds share CheckNumber. That check looks at entry.kind again to
            // collect their fixed values.
            switch (entry.kind) {
                case SettingKind::List:
                    CheckList(section, name);
                    break;
                case SettingKind::Toggle:
                    CheckToggle(section, name);
                    break;
                case SettingKind::Text:
                    CheckText(section, name);
                    break;
                case SettingKind::Range:
                case SettingKind::RangeValue:
                case SettingKind::RangeChoice:
                    CheckNumber(section, name, entry);
                    break;
            }
        }
    }

    // The two default tables are checked separately, so a setting with neither default gets two
    // messages.
    void CheckDefaultsPresent(const std::string& section, const std::string& name) {
        if (state_.usDefaults.count(name) == 0)
            Add(section, "no US default (a line marked *)");
        if (state_.nonUsDefaults.count(name) == 0) {
            Add(section, "no default for the other regions (a line marked *, ** or ***)");
        }
    }

    // Defaults of a choice setting must be among its value texts.
    void CheckChoiceDefaults(const std::string& section, const std::string& name,
                             const std::vector<std::string>& values) {
        // The same check runs for both default tables. A missing default is skipped here because
        // CheckDefaultsPresent has already reported it.
        for (const auto& [label, table] :
             {std::pair<const char*, const TextTable*>{"US", &state_.usDefaults},
              {"other regions'", &state_.nonUsDefaults}}) {
            auto d = table->find(name);
            if (d == table->end())
                continue;
            // A default matches a value text in any case.
            bool found = std::any_of(values.begin(), values.end(), [&](const std::string& v) {
                return EqualNoCase(v, d->second);
            });
            if (!found) {
                Add(section, std::string(label) + " default " + Quote(d->second) +
                                 " is not one of the values");
            }
        }
    }

    // Writing NAME:VALUE sends the bytes of VALUE's own line, and those bytes read back as VALUE.
    void CheckChoiceValue(const std::string& section, const std::string& name,
                          const std::string& value) {
        // Reported, and the command check still runs with the same text.
        if (value.find(':') != std::string::npos) {
            Add(section, "value text " + Quote(value) + " contains ':'");
        }
        // The key is the upper-cased NAME:VALUE under which writeCommands stores the value's own
        // command.
        std::string key = name + ":" + UpperAscii(value);
        if (state_.writeCommands.count(key) == 0) {
            Add(section, "value text " + Quote(value) + " has no command: no line " + key +
                             "=HEX in [NPA WRITE VALUES]");
            return;
        }
        // Composes on scratch() so that state_, which the decoding below reads, keeps its loaded
        // commands. A failed composition adds no message here.
        auto cmd = ComposeWriteCommand(scratch(), key);
        if (!cmd)
            return;
        ByteString bytes = ValueBytes(*cmd);
        if (bytes.empty()) {
            Add(section, "value text " + Quote(value) + " has no value bytes");
            return;
        }
        // The bytes are read back by the program's own rule and must give the upper-cased value
        // text. For example, a line NAME:ON=01 sends 01, and 01 must decode to "ON".
        std::string back = DecodeSettingValue(state_, name, bytes.data(), bytes.size());
        if (back != UpperAscii(value)) {
            Add(section, "value text " + Quote(value) + " is written as " +
                             FormatHex(bytes.data(), bytes.size()) + ", which reads back as " +
                             Quote(back));
        }
    }

    // The forms search the printer's choices text for each value, case-sensitively; that text is
    // made of the upper-cased value texts of [NPA WRITE VALUES].
    void CheckListSpelling(const std::string& section, const std::vector<std::string>& values) {
        // Compares every pair of values. &other != &v skips the value itself, and other != v skips
        // identical texts, so an exact duplicate is not reported here. For "ON" and "ONCE", "ON"
        // is reported as part of "ONCE".
        for (const auto& v : values) {
            if (v != UpperAscii(v)) {
                Add(section, "value text " + Quote(v) +
                                 " is not in upper case: the choices "
                                 "a printer reports never contain it");
            }
            for (const auto& other : values) {
                if (&other != &v && other != v && other.find(v) != std::string::npos) {
                    Add(section, "value text " + Quote(v) + " is part of " + Quote(other) +
                                     ": the printer's choices text cannot tell them apart");
                }
            }
        }
    }

    // A choice setting must be neither text nor numeric; the two tests are independent, so both
    // can be reported.
    void CheckNotTextOrNumber(const std::string& section, const std::string& name) {
        if (state_.IsTextSetting(name)) {
            Add(section,
                "a line with an empty value text makes this choice setting a text "
                "setting");
        }
        if (state_.IsNumericSetting(name)) {
            Add(section, "a line with '..' makes this choice setting a number setting");
        }
    }

    // Without a positive NumValues nothing else is checked. Values and ValueIds are each cut to
    // 254 characters before splitting, which is what the program reads, so the counts compare the
    // lists the program actually holds.
    void CheckList(const std::string& section, const std::string& name) {
        int count = ini_->GetInt(section, "NumValues", 0);
        if (count <= 0) {
            Add(section, "NumValues is missing or 0: the list is not loaded");
            return;
        }
        std::string rawValues = ini_->GetString(section, "Values", "", kUnlimited);
        std::string rawIds = ini_->GetString(section, "ValueIds", "", kUnlimited);
        if (rawValues.size() > kListChars) {
            Add(section, "Values is longer than 254 characters and is cut when read");
        }
        if (rawIds.size() > kListChars) {
            Add(section, "ValueIds is longer than 254 characters and is cut when read");
        }
        auto values = IniFile::SplitList(rawValues.substr(0, kListChars));
        auto ids = IniFile::SplitList(rawIds.substr(0, kListChars));
        if (count > static_cast<int>(kMaxListItems))
            Add(section, "more than 20 values");
        if (values.size() != static_cast<size_t>(count)) {
            Add(section, "NumValues is " + Num(count) + " but Values holds " +
                             Num(static_cast<long long>(values.size())));
        }
        if (ids.size() != static_cast<size_t>(count)) {
            Add(section, "NumValues is " + Num(count) + " but ValueIds holds " +
                             Num(static_cast<long long>(ids.size())));
        }
        // atoi runs only once IsNumber has accepted the id. A non-numeric id is therefore reported
        // as having no display text, without being converted.
        for (const auto& id : ids) {
            if (!IsNumber(id) || model::FindString(std::atoi(id.c_str())) == nullptr) {
                Add(section, "ValueIds id " + Quote(id) + " has no display text");
            }
        }
        CheckNotTextOrNumber(section, name);
        CheckListSpelling(section, values);
        for (const auto& v : values)
            CheckChoiceValue(section, name, v);
        CheckChoiceDefaults(section, name, values);
    }

    // A NumValues other than 2 stops the check, since the setting is not loaded then. Values is
    // cut to 24 characters before splitting, as the program reads it.
    void CheckToggle(const std::string& section, const std::string& name) {
        int count = ini_->GetInt(section, "NumValues", 0);
        if (count != 2) {
            Add(section, "NumValues is " + Num(count) + "; a two-state setting loads only with 2");
            return;
        }
        std::string raw = ini_->GetString(section, "Values", "", kUnlimited);
        if (raw.size() > kShortChars) {
            Add(section, "Values is longer than 24 characters and is cut when read");
        }
        auto values = IniFile::SplitList(raw.substr(0, kShortChars));
        if (values.size() != 2) {
            Add(section, "Values holds " + Num(static_cast<long long>(values.size())) +
                             " items; a two-state setting needs exactly 2");
        }
        // Two states that differ only in case also count as the same.
        if (values.size() == 2 && EqualNoCase(values[0], values[1])) {
            Add(section, "both states have the same value text");
        }
        CheckNotTextOrNumber(section, name);
        for (const auto& v : values)
            CheckChoiceValue(section, name, v);
        CheckChoiceDefaults(section, name, values);
    }

    // MaxLength defaults to 40 when the key is absent. A length outside 1 to kMaxValueBytes is
    // reported, and the round trip below still runs.
    void CheckText(const std::string& section, const std::string& name) {
        if (!state_.IsTextSetting(name)) {
            Add(section, "no line " + name + ":= marks this setting as free text");
            return;
        }
        int maxLength = ini_->GetInt(section, "MaxLength", 40);
        if (maxLength < 1 || maxLength > static_cast<int>(kMaxValueBytes)) {
            Add(section, "MaxLength " + Num(maxLength) +
                             " is outside 1 to 245: a text of that "
                             "length cannot be written");
        }
        // A fixed sample is written and read back. Any difference between what comes back and
        // "ABC" is reported.
        const std::string sample = "ABC";
        auto cmd = ComposeWriteCommand(scratch(), name + ":" + sample);
        if (!cmd) {
            Add(section, "a text cannot be written: " + name + " has no command");
            return;
        }
        ByteString bytes = ValueBytes(*cmd);
        std::string back = DecodeSettingValue(state_, name, bytes.data(), bytes.size());
        if (back != sample) {
            Add(section, "the text " + Quote(sample) + " reads back as " + Quote(back) +
                             ": the text line carries value bytes of its own");
        }
    }

    // --- numbers ------------------------------------------------------------------------------

    // The line that made the setting numeric and every later line that replaced its command.
    void CheckNumber(const std::string& section, const std::string& name,
                     const model::CatalogueEntry& entry) {
        // After the loop, range points at the last registering range line of the setting. Any
        // non-range line after it is reported; lines before it are not, and a later range line
        // moves range forward.
        if (!state_.IsNumericSetting(name)) {
            Add(section, "no range line " + name + ":MIN..MAX=HEX makes this a number setting");
            return;
        }
        const WriteLineInfo* range = nullptr;
        for (const auto& l : lines_) {
            if (!l.registers() || l.parsed.name != name)
                continue;
            if (l.parsed.value.find("..") != std::string::npos) {
                range = &l;
            } else if (range != nullptr) {
                Add(section, "line " + Quote(writeLines_[l.index]) +
                                 " comes after the range line, so it is keyed by the name alone: "
                                 "it replaces the range line's command, and writing " +
                                 Quote(l.parsed.value) +
                                 " composes a number instead of "
                                 "sending the line's bytes");
            }
        }
        // Numeric commands are stored under the name alone, so this is the command that numbers
        // are composed from.
        auto stored = state_.writeCommands.find(name);
        if (range == nullptr || stored == state_.writeCommands.end()) {
            Add(section, "the range line builds no command");
            return;
        }
        const std::string& rangeText = range->parsed.value;
        // lo is read from the start of the text and hi from after the last "..". For "1..5..10",
        // lo is 1 and hi is 10; the middle part is the default.
        long long lo = std::atoll(rangeText.c_str());
        long long hi = std::atoll(rangeText.c_str() + rangeText.rfind("..") + 2);
        // The width is read from byte 12 of the stored command; a width of 2 means each number is
        // sent as two bytes.
        size_t width = stored->second[12];
        // Other widths stop the check, since every later step decodes numbers of this width.
        if (width != 1 && width != 2 && width != 4) {
            Add(section, "numbers are written " + Num(static_cast<long long>(width)) +
                             " bytes wide; only 1, 2 or 4 take the number");
            return;
        }
        CheckFormRange(section, name, lo, hi);
        std::vector<std::string> fixed = FixedValues(section, entry);
        for (const auto& f : fixed)
            CheckFixedValue(section, name, UpperAscii(f), width, lo, hi);
        CheckShadowing(section, name, width, lo, hi);
        for (long long v : {lo, hi})
            CheckNumberRoundTrip(section, name, v);
        CheckNumberDefaults(section, name, fixed, lo, hi);
    }

    // The toner-darkness setting is shown one higher than the printer holds it. A printer range of
    // 0..9 must then appear as MinVal 1 and MaxVal 10. When the keys are absent they default to 0
    // and 120.
    void CheckFormRange(const std::string& section, const std::string& name, long long lo,
                        long long hi) {
        long long shift = name == kShiftedByOne ? 1 : 0;
        long long formLo = ini_->GetInt(section, "MinVal", 0);
        long long formHi = ini_->GetInt(section, "MaxVal", 120);
        if (formLo != lo + shift || formHi != hi + shift) {
            Add(section, "MinVal..MaxVal " + Num(formLo) + ".." + Num(formHi) +
                             " does not match the printer's range " + Num(lo) + ".." + Num(hi) +
                             (shift ? " shifted by the form's one" : ""));
        }
    }

    // A RangeValue setting gives its one fixed value: the whole Values text, cut to 24 characters.
    // A RangeChoice setting gives the split Values list, cut to the form's choiceSlots. A plain
    // Range gives none.
    std::vector<std::string> FixedValues(const std::string& section,
                                         const model::CatalogueEntry& entry) {
        std::vector<std::string> fixed;
        if (entry.kind == SettingKind::RangeValue) {
            std::string raw = ini_->GetString(section, "Values", "", kUnlimited);
            if (raw.size() > kShortChars) {
                Add(section, "Values is longer than 24 characters and is cut when read");
            }
            raw = raw.substr(0, kShortChars);
            if (raw.empty())
                Add(section, "Values (the fixed value) is missing");
            if (!raw.empty())
                fixed.push_back(raw);
        } else if (entry.kind == SettingKind::RangeChoice) {
            int radios = ini_->GetInt(section, "NumRadios", 0);
            std::string raw = ini_->GetString(section, "Values", "", kUnlimited);
            if (raw.size() > kShortChars) {
                Add(section, "Values is longer than 24 characters and is cut when read");
            }
            auto items = IniFile::SplitList(raw.substr(0, kShortChars));
            // With no radios nothing is loaded, so no fixed values are returned and none is
            // checked.
            if (radios == 0) {
                Add(section, "NumRadios is missing or 0: the fixed choices are not loaded");
                return fixed;
            }
            if (items.size() != static_cast<size_t>(entry.choiceSlots) ||
                radios != entry.choiceSlots) {
                Add(section, "the form has " + Num(entry.choiceSlots) +
                                 " fixed choices; NumRadios "
                                 "is " +
                                 Num(radios) + " and Values holds " +
                                 Num(static_cast<long long>(items.size())));
            }
            // Only shrinks the list. With three items and two slots the third is dropped; with one
            // item and two slots the list stays at one.
            items.resize(std::min(items.size(), static_cast<size_t>(entry.choiceSlots)));
            fixed = items;
        }
        return fixed;
    }

    // f arrives upper-cased. A number text is reported and not checked further, because writing it
    // would compose a number rather than send a line's bytes.
    void CheckFixedValue(const std::string& section, const std::string& name, const std::string& f,
                         size_t width, long long lo, long long hi) {
        if (IsNumber(f)) {
            Add(section, "fixed value " + Quote(f) + " is a number");
            return;
        }
        // The fixed value's own line, as written (the last registering line of NAME:F).
        const WriteLineInfo* own = nullptr;
        for (const auto& l : lines_) {
            if (l.registers() && l.parsed.name == name && l.parsed.value == f)
                own = &l;
        }
        if (own == nullptr) {
            Add(section, "fixed value " + Quote(f) + " has no line " + name + ":" + f +
                             "=HEX in [NPA WRITE VALUES]");
            return;
        }
        ByteString expected = ParseHexBytes(own->parsed.hex);
        auto cmd = ComposeWriteCommand(scratch(), name + ":" + f);
        // The composed value bytes must equal those of the fixed value's own line. When they do
        // not, the message shows what composing actually sends, taken from offset 13 on, or
        // "nothing" when no command came out.
        if (!cmd || ValueBytes(*cmd) != expected) {
            std::string sent = cmd ? FormatHex(cmd->data() + 13, cmd->size() - 13) : "nothing";
            Add(section, "writing the fixed value " + Quote(f) + " sends " + sent +
                             " instead of its line's " +
                             FormatHex(expected.data(), expected.size()) +
                             " (its line must come before the range line)");
        }
        if (expected.size() != width) {
            Add(section,
                "fixed value " + Quote(f) + " has " + Num(static_cast<long long>(expected.size())) +
                    " value bytes; the numbers have " + Num(static_cast<long long>(width)));
        }
        // The fixed value's own bytes must decode back to its own text.
        std::string back = DecodeSettingValue(state_, name, expected.data(), expected.size());
        if (back != f) {
            Add(section, "the fixed value " + Quote(f) + " reads back as " + Quote(back));
        }
        // Only bytes of the number width can be taken for a number. For width 1, AUTO=FF decodes
        // as 255: harmless for a range of 0..100, reported for 0..255.
        if (expected.size() == width) {
            long long v = DecodeNumber(expected);
            if (v >= lo && v <= hi) {
                Add(section, "the bytes of fixed value " + Quote(f) + " stand for the number " +
                                 Num(v) + " inside the range " + Num(lo) + ".." + Num(hi));
            }
        }
    }

    // No listed hex text may stand for a number of the range: reading that number back would
    // show the listed text (a fixed value, or the range line's own text) instead.
    void CheckShadowing(const std::string& section, const std::string& name, size_t width,
                        long long lo, long long hi) {
        // at() finds the setting, because CheckSettings stops earlier for any name missing from
        // valueNames. Entries of another width, or with an empty text, are skipped. With width 1,
        // "OFF"=00 and a range of 0..10, the number 0 is shadowed and reported.
        for (const auto& [hex, text] : state_.valueNames.at(name)) {
            ByteString b = ParseHexBytes(hex);
            if (b.size() != width || text.empty())
                continue;
            long long v = DecodeNumber(b);
            if (v >= lo && v <= hi) {
                Add(section, "value bytes " + hex + " (" + Quote(text) + ") stand for the number " +
                                 Num(v) + " of the range " + Num(lo) + ".." + Num(hi) +
                                 ": reading " + Num(v) + " back shows " + Quote(text));
            }
        }
    }

    // A number is composed as its decimal text, and the value bytes must decode back to the same
    // text.
    void CheckNumberRoundTrip(const std::string& section, const std::string& name, long long v) {
        std::string text = Num(v);
        auto cmd = ComposeWriteCommand(scratch(), name + ":" + text);
        if (!cmd) {
            Add(section, "the number " + text + " cannot be written");
            return;
        }
        ByteString bytes = ValueBytes(*cmd);
        std::string back = DecodeSettingValue(state_, name, bytes.data(), bytes.size());
        if (back != text) {
            Add(section, "the number " + text + " is written as " +
                             FormatHex(bytes.data(), bytes.size()) + ", which reads back as " +
                             Quote(back));
        }
    }

    // A default that matches a fixed value is skipped, because CheckFixedValue covers those. Other
    // defaults must be in-range numbers; an in-range default gets the same round trip as lo and
    // hi.
    void CheckNumberDefaults(const std::string& section, const std::string& name,
                             const std::vector<std::string>& fixed, long long lo, long long hi) {
        for (const auto& [label, table] :
             {std::pair<const char*, const TextTable*>{"US", &state_.usDefaults},
              {"other regions'", &state_.nonUsDefaults}}) {
            auto d = table->find(name);
            if (d == table->end())
                continue;
            const std::string& value = d->second;
            bool isFixed = std::any_of(fixed.begin(), fixed.end(),
                                       [&](const std::string& f) { return EqualNoCase(f, value); });
            if (isFixed)
                continue;
            if (!IsNumber(value)) {
                Add(section, std::string(label) + " default " + Quote(value) +
                                 " is neither a number nor a fixed value (a range line MIN..MAX "
                                 "records an empty default; write MIN..DEFAULT..MAX)");
                continue;
            }
            long long v = std::atoll(value.c_str());
            if (v < lo || v > hi) {
                Add(section, std::string(label) + " default " + value + " is outside " + Num(lo) +
                                 ".." + Num(hi));
            } else {
                CheckNumberRoundTrip(section, name, v);
            }
        }
    }

    // A copy of the state for composing: numeric composition changes the stored command.
    TemplateState& scratch() {
        // The copy is made on the first compose only. After that every compose shares scratch_,
        // and a change one numeric compose makes to a stored command carries into later composes.
        // state_ keeps the loaded tables for every lookup and decode.
        if (!scratchReady_) {
            scratch_ = state_;
            scratchReady_ = true;
        }
        return scratch_;
    }

    // Opened once in the constructor; every read of the file goes through it.
    std::shared_ptr<const IniFile> ini_;
    std::set<std::string> sections_;  // upper-cased
    std::vector<std::string> readLines_;
    std::vector<std::string> writeLines_;
    // One entry per line of writeLines_, in the same order, parsed after upper-casing.
    std::vector<WriteLineInfo> lines_;
    TemplateState state_;
    TemplateState scratch_;
    bool scratchReady_ = false;
    // In the order the checks add them, which follows the checks rather than the lines of the
    // file.
    std::vector<ModelProblem> problems_;
};

}  // namespace

// A new Checker is built for each call, so nothing from one file carries into the check of
// another.
std::vector<ModelProblem> CheckModelFile(const std::string& path) {
    return Checker(path).Run();
}

}  // namespace nalo::exchange
