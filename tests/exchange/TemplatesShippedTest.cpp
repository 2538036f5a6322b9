// The shipped model files, value by value: the write command of every value text, number bound,
// default, fixed value and text of every setting section, against the bytes the file's own lines
// call for (worked out here from the file text, not by the loader), in-process and through
// "naloctl compose"; and each value's bytes read back as the value.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "exchange/Templates.h"
#include "model/SettingRecords.h"

namespace nalo::exchange {
namespace {

// Passes each char through unsigned char before std::toupper, which keeps bytes above 0x7F out of
// negative arguments.
std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A line of only blanks gives the empty string; otherwise e - b + 1 is the length of the kept
// span.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    size_t e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A plain reading of the INI text: sections by upper-cased name, their lines in order.
struct IniText {
    // Sections are keyed by upper-cased name, and a header that appears twice adds to the same
    // line list.
    std::map<std::string, std::vector<std::string>> sections;

    // Blank lines and lines starting with ';' are dropped, and so are lines before the first
    // header, because current is still null there.
    explicit IniText(const std::string& path) {
        std::ifstream in(path);
        std::string line;
        std::vector<std::string>* current = nullptr;
        while (std::getline(in, line)) {
            line = Trim(line);
            if (line.empty() || line[0] == ';')
                continue;
            if (line[0] == '[') {
                current = &sections[Upper(line.substr(1, line.find(']') - 1))];
            } else if (current != nullptr) {
                current->push_back(line);
            }
        }
    }
    // The first line whose key matches, ignoring case, wins. A missing section or key gives "",
    // which callers read as absent.
    std::string Key(const std::string& section, const std::string& key) const {
        auto s = sections.find(Upper(section));
        if (s == sections.end())
            return "";
        for (const auto& l : s->second) {
            size_t eq = l.find('=');
            if (eq != std::string::npos && Upper(Trim(l.substr(0, eq))) == Upper(key)) {
                return Trim(l.substr(eq + 1));
            }
        }
        return "";
    }
};

// Empty items are dropped, so "A,,B" gives A and B; spaces around items are kept.
std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> items;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (!item.empty())
            items.push_back(item);
    }
    return items;
}

// An odd digit count fails the test and the last digit is ignored; a non-hex pair makes std::stoul
// throw.
ByteString HexBytes(const std::string& hex) {
    EXPECT_EQ(hex.size() % 2, 0u) << hex;
    ByteString b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        b.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return b;
}

// Writes two upper-case digits per byte, so a mismatch shows as readable hex in the failure
// message.
std::string HexText(const ByteString& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t x : b) {
        s += digits[x >> 4];
        s += digits[x & 15];
    }
    return s;
}

struct WriteLine {
    int mark;
    std::string name, value, hex;  // upper case
};

struct Expected {
    std::string item;      // as the document passes it
    ByteString command;    // what the lines call for
    std::string readBack;  // what the value bytes decode to
};

// Works out, for one model file, the command and read-back text of every value of every setting.
class Expectations {
  public:
    // Identifiers shorter than two bytes are stored empty, so Head's size check flags them. A
    // write line such as "*S.NUM:1..10=00" splits into mark 1, name S.NUM, value 1..10 and hex 00.
    explicit Expectations(const std::string& path) : ini_(path) {
        for (const auto& l : ini_.sections["NPA READ SETTING"]) {
            size_t eq = l.find('=');
            ids_[Upper(l.substr(0, eq))] =
                HexBytes(l.substr(eq + 1)).size() >= 2 ? HexBytes(l.substr(eq + 1)) : ByteString{};
        }
        for (const auto& raw : ini_.sections["NPA WRITE VALUES"]) {
            std::string l = Upper(raw);
            WriteLine w{0, "", "", ""};
            while (w.mark < 3 && l[w.mark] == '*')
                ++w.mark;
            std::string rest = l.substr(w.mark);
            size_t eq = rest.find('=');
            size_t colon = rest.find(':');
            w.name = rest.substr(0, colon);
            w.value = rest.substr(colon + 1, eq - colon - 1);
            w.hex = rest.substr(eq + 1);
            lines_.push_back(w);
        }
        // Entries are added in catalogue order, which fixes the order of all_ and so the order of
        // naloctl's output lines.
        for (const auto& entry : model::SettingCatalogue())
            Add(entry);
    }

    const std::vector<Expected>& all() const { return all_; }

  private:
    // Builds the 13-byte header: A5, a length byte of n + 10 with its high byte zero, the fixed
    // bytes, the two identifier bytes, then n. A two-byte value gives length 12 and a 15-byte
    // command.
    ByteString Head(const std::string& name, size_t n) {
        const ByteString& id = ids_.at(name);
        EXPECT_EQ(id.size(), 2u) << name;
        return {
            0xA5,  0x00, static_cast<uint8_t>(n + 10), 0x50, 0xE0, 0xB2, 0x03, 0x00, 0x01, id[0],
            id[1], 0x00, static_cast<uint8_t>(n)};
    }

    ByteString Cmd(const std::string& name, const ByteString& value) {
        ByteString c = Head(name, value.size());
        c.insert(c.end(), value.begin(), value.end());
        return c;
    }

    // The last registering line NAME:VALUE.
    const WriteLine* Line(const std::string& name, const std::string& value) {
        const WriteLine* found = nullptr;
        for (const auto& w : lines_) {
            if (w.mark != 3 && w.name == name && w.value == value)
                found = &w;
        }
        return found;
    }

    // A value with no line fails the test. The expected read-back is the upper-cased value text.
    void AddValue(const std::string& npa, const std::string& value) {
        std::string name = Upper(npa);
        const WriteLine* w = Line(name, Upper(value));
        ASSERT_NE(w, nullptr) << npa << ":" << value;
        all_.push_back({npa + ":" + value, Cmd(name, HexBytes(w->hex)), Upper(value)});
    }

    void Add(const model::CatalogueEntry& entry) {
        std::string npa = ini_.Key(entry.section, "NpaName");
        ASSERT_FALSE(npa.empty()) << entry.section;
        std::string name = Upper(npa);
        switch (entry.kind) {
            case model::SettingKind::List:
            case model::SettingKind::Toggle:
                for (const auto& v : Split(ini_.Key(entry.section, "Values")))
                    AddValue(npa, v);
                break;
            case model::SettingKind::Text:
                // Text settings are tried with three samples, the empty one included; the command
                // carries the upper-cased ASCII bytes, and those same bytes are the read-back.
                for (const std::string text : {"Rough Env", "", "x"}) {
                    std::string up = Upper(text);
                    all_.push_back(
                        {npa + ":" + text, Cmd(name, ByteString(up.begin(), up.end())), up});
                }
                break;
            // Every other kind is numeric. The last usable line whose value holds ".." gives the
            // range, and its hex width gives the byte count; for "1..50..300=0000" that is width
            // 2, lo 1, hi 300, and middle 150, sent as 00 96.
            default: {
                const WriteLine* range = nullptr;
                for (const auto& w : lines_) {
                    if (w.mark != 3 && w.name == name && w.value.find("..") != std::string::npos) {
                        range = &w;
                    }
                }
                ASSERT_NE(range, nullptr) << entry.section;
                size_t width = range->hex.size() / 2;
                // std::stol reads the leading digits and stops at the first '.', so the whole
                // range text yields only its lower bound.
                long lo = std::stol(range->value);
                long hi = std::stol(range->value.substr(range->value.rfind("..") + 2));
                for (long v : {lo, hi, (lo + hi) / 2}) {
                    ByteString bytes(width);
                    // Bytes are filled from the end, so the number goes out high byte first.
                    for (size_t i = 0; i < width; ++i) {
                        bytes[width - 1 - i] = static_cast<uint8_t>(v >> (8 * i));
                    }
                    all_.push_back(
                        {npa + ":" + std::to_string(v), Cmd(name, bytes), std::to_string(v)});
                }
                std::string values = ini_.Key(entry.section, "Values");
                // RangeValue treats the whole Values key as a single value to add, while
                // RangeChoice splits it into several.
                if (entry.kind == model::SettingKind::RangeValue) {
                    AddValue(npa, values);
                } else if (entry.kind == model::SettingKind::RangeChoice) {
                    for (const auto& v : Split(values))
                        AddValue(npa, v);
                }
            }
        }
    }

    IniText ini_;
    std::map<std::string, ByteString> ids_;
    std::vector<WriteLine> lines_;
    std::vector<Expected> all_;
};

std::vector<std::string> ShippedFiles() {
    std::vector<std::string> files;
    // Directory order is unspecified; the sort keeps the files, and so the failure messages, in a
    // stable order.
    for (const auto& e : std::filesystem::directory_iterator(NALO_SOURCE_DIR "/cfg")) {
        if (e.path().extension() == ".ini")
            files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ShippedModelFiles, EveryValueComposesTheBytesOfItsLineAndReadsBack) {
    auto files = ShippedFiles();
    // Exactly two shipped model files are expected. Each composed command is checked against the
    // bytes worked out from the file's own lines.
    ASSERT_EQ(files.size(), 2u);
    for (const auto& file : files) {
        Expectations expect(file);
        // 131 sections, at least one item each.
        ASSERT_GT(expect.all().size(), 131u) << file;
        TemplateState state;
        LoadTemplateSections(state, file);
        for (const auto& e : expect.all()) {
            auto cmd = ComposeWriteCommand(state, UpperAscii(e.item));
            ASSERT_TRUE(cmd) << file << " " << e.item;
            EXPECT_EQ(HexText(*cmd), HexText(e.command)) << file << " " << e.item;
            std::string name = UpperAscii(e.item.substr(0, e.item.find(':')));
            // Offset 13 is the header size from Head, so the rest is the value bytes alone.
            ByteString value(cmd->begin() + 13, cmd->end());
            if (value.empty())
                continue;  // the empty text: nothing to read back
            EXPECT_EQ(DecodeSettingValue(state, name, value.data(), value.size()), e.readBack)
                << file << " " << e.item;
        }
    }
}

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen); for example, it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

TEST(ShippedModelFiles, NaloctlComposePrintsTheSameBytes) {
    const std::string naloctl = NALO_BIN_DIR "/naloctl";
    ASSERT_TRUE(std::filesystem::exists(naloctl)) << "build naloctl first: " << naloctl;
    for (const auto& file : ShippedFiles()) {
        Expectations expect(file);
        // All items go on one command line, and naloctl must print exactly one line per item, in
        // the same order.
        std::string cmdline = naloctl + " compose --model " + ShellQuote(file);
        for (const auto& e : expect.all())
            cmdline += " " + ShellQuote(e.item);
        // stderr is merged into the output, so any message naloctl prints adds a line and breaks
        // the line-count check.
        FILE* out = popen((cmdline + " 2>&1").c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::vector<std::string> lines;
        char buf[1024];
        while (fgets(buf, sizeof buf, out) != nullptr)
            lines.push_back(Trim(buf));
        int status = pclose(out);
        // A crash or a nonzero exit status fails the file, even if the printed lines match.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file;
        ASSERT_EQ(lines.size(), expect.all().size()) << file;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i], HexText(expect.all()[i].command))
                << file << " " << expect.all()[i].item;
        }
    }
}

}  // namespace
}  // namespace nalo::exchange
