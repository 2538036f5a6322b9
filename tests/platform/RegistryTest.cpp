// Registry store: round trip, case-insensitive keys and names, atomic replace, access mapping.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "platform/Registry.h"

namespace fs = std::filesystem;
using nalo::platform::RegAccess;
using nalo::platform::Registry;
using nalo::platform::RegStatus;

namespace {

// Makes a fresh directory under /tmp with mkdtemp for one test, and removes it with everything in
// it when the test ends.
struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/nalo-reg-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        // Owner permissions come back first because one test leaves the directory read and execute
        // only, and remove_all could not unlink the file inside it otherwise; the error_code
        // overloads keep the destructor from throwing.
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
};

std::string ReadAll(const fs::path& p) {
    // Binary mode keeps the CR LF pairs as they are on disk, which the checks on the written text
    // rely on.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Registry, RoundTripThroughTheFileWithCaseInsensitiveNames) {
    TempDir dir;
    const auto file = (dir.path / "registry.reg").string();
    {
        Registry reg(file);
        // A fresh store has no keys yet, so OpenKey fails before CreateKey makes the key.
        EXPECT_EQ(reg.OpenKey("SOFTWARE\\CORVANE\\CORSLC"), RegStatus::NotFound);
        ASSERT_EQ(reg.CreateKey("SOFTWARE\\CORVANE\\CORSLC"), RegStatus::Ok);
        // All-lowercase and mixed-case paths name the key created in upper case just above.
        ASSERT_EQ(reg.WriteDword("software\\corvane\\corslc", "LoggingLevel", 19), RegStatus::Ok);
        ASSERT_EQ(reg.WriteString("SOFTWARE\\Corvane\\CorSlc", "Path", "C:\\dir \"q\""),
                  RegStatus::Ok);
    }
    const std::string text = ReadAll(file);
    // rfind with start 0 can only match at position 0, so this checks that the text begins with
    // the header and its CR LF.
    EXPECT_EQ(text.rfind("REGEDIT4\r\n", 0), 0u);
    // A path given without a root is written under HKEY_LOCAL_MACHINE.
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\CORVANE\\CORSLC]"), std::string::npos);
    // 19 is 0x13, written as eight hex digits: 00000013.
    EXPECT_NE(text.find("\"LoggingLevel\"=dword:00000013"), std::string::npos);
    // Each backslash and quote in the stored text gets a backslash before it, so C:\dir "q"
    // appears in the file as C:\\dir \"q\".
    EXPECT_NE(text.find("\"Path\"=\"C:\\\\dir \\\"q\\\"\""), std::string::npos);

    // A second Registry over the same file must read back what the first one wrote.
    Registry again(file);
    uint32_t level = 0;
    std::string path;
    // The HKEY_LOCAL_MACHINE prefix, the trailing backslash and the changed case of both key and
    // value name all lead to the same value.
    EXPECT_EQ(
        again.ReadDword("HKEY_LOCAL_MACHINE\\Software\\Corvane\\CORSLC\\", "logginglevel", level),
        RegStatus::Ok);
    EXPECT_EQ(level, 19u);
    EXPECT_EQ(again.ReadString("SOFTWARE\\CORVANE\\CORSLC", "PATH", path), RegStatus::Ok);
    EXPECT_EQ(path, "C:\\dir \"q\"");
    // A dword asked for as text gives WrongType, not a conversion.
    EXPECT_EQ(again.ReadString("SOFTWARE\\CORVANE\\CORSLC", "LoggingLevel", path),
              RegStatus::WrongType);
    EXPECT_EQ(again.ReadDword("SOFTWARE\\CORVANE\\CORSLC", "Missing", level), RegStatus::NotFound);
    // Parents exist for enumeration.
    std::string sub;
    // SOFTWARE was never created by itself, only as part of the deeper path, yet it lists CORVANE
    // at index 0; index 1 lies past its only child.
    EXPECT_EQ(again.EnumSubKey("SOFTWARE", 0, sub), RegStatus::Ok);
    EXPECT_EQ(sub, "CORVANE");
    EXPECT_EQ(again.EnumSubKey("SOFTWARE", 1, sub), RegStatus::NotFound);
}

// Checks that the Registry sees a file written after it was constructed, and that subkeys come in
// the order they appear in the file.
TEST(Registry, SeesChangesMadeByHandAndEnumeratesInFileOrder) {
    TempDir dir;
    const auto file = (dir.path / "registry.reg").string();
    // The Registry exists before the file does, so each of the calls below must take its keys from
    // the file as it is now.
    Registry reg(file);
    {
        std::ofstream out(file);
        // Bare LF line endings; Zeta comes before alpha, which a sort ignoring case would reverse,
        // and Zeta\Inner comes last, after alpha.
        out << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A\\Zeta]\n\"V\"=dword:0000001e\n"
               "[HKEY_LOCAL_MACHINE\\A\\alpha]\n@=\"default\"\n[HKEY_LOCAL_MACHINE\\A\\Zeta\\Inner]"
               "\n";
    }
    std::string name;
    ASSERT_EQ(reg.EnumSubKey("A", 0, name), RegStatus::Ok);
    EXPECT_EQ(name, "Zeta");
    ASSERT_EQ(reg.EnumSubKey("A", 1, name), RegStatus::Ok);
    EXPECT_EQ(name, "alpha");
    // Inner is a grandchild of A, so A counts only its two direct children.
    EXPECT_EQ(reg.SubKeyCount("A"), 2u);
    uint32_t v = 0;
    EXPECT_EQ(reg.ReadDword("a\\zeta", "v", v), RegStatus::Ok);
    // dword:0000001e is 30.
    EXPECT_EQ(v, 30u);
    // Deleting Zeta also takes away its subkey Inner, leaving A with only alpha.
    EXPECT_EQ(reg.DeleteKey("A\\Zeta"), RegStatus::Ok);
    EXPECT_EQ(reg.OpenKey("A\\Zeta\\Inner"), RegStatus::NotFound);
    EXPECT_EQ(reg.SubKeyCount("A"), 1u);
}

TEST(Registry, ReplacesTheFileAtomicallyAndLeavesNoTemporaryBehind) {
    TempDir dir;
    const auto file = (dir.path / "registry.reg").string();
    Registry reg(file);
    ASSERT_EQ(reg.CreateKey("K"), RegStatus::Ok);
    // The inode before the write; an in-place rewrite would keep it, while writing a new file and
    // renaming it over the old one gives a new one.
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    ASSERT_EQ(reg.WriteDword("K", "N", 1), RegStatus::Ok);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "a change must be written to a new file and renamed";
    // Only the permission bits (mask 0777) are compared with kFileMode.
    EXPECT_EQ(after.st_mode & 0777, Registry::kFileMode) << "never world-writable";
    // Temporary files carry ".tmp." in their names, and none may be left in the directory after
    // the write.
    for (const auto& e : fs::directory_iterator(dir.path)) {
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
    }
}

TEST(Registry, WriteAccessIsDeniedWhenTheStoreMayNotBeWritten) {
    // Root passes permission checks, so the denial could not be seen.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    TempDir dir;
    const auto file = (dir.path / "registry.reg").string();
    Registry reg(file);
    ASSERT_EQ(reg.CreateKey("Software\\Corvane\\Nalo Setup\\NALO80"), RegStatus::Ok);
    // With the directory read and execute only, the file can still be read, but no file can be
    // created or renamed beside it, which the replace checked in the previous test needs.
    fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
    // Asking for full access reports the store as not writable, while read access to the same key
    // still succeeds.
    EXPECT_EQ(reg.OpenKey("Software\\Corvane\\Nalo Setup\\NALO80", RegAccess::Full),
              RegStatus::AccessDenied);
    EXPECT_EQ(reg.OpenKey("Software\\Corvane\\Nalo Setup\\NALO80", RegAccess::Read), RegStatus::Ok);
    EXPECT_EQ(reg.WriteDword("Software\\Corvane\\Nalo Setup\\NALO80", "X", 1),
              RegStatus::AccessDenied);
}

TEST(Registry, TextsWithLineBreaksAndControlCharactersReadBack) {
    TempDir dir;
    const auto file = (dir.path / "registry.reg").string();
    // Holds LF, CR, quotes, a backslash, control bytes 0x01 and 0x7f and non-ASCII bytes; each
    // must survive being written and parsed again.
    const std::string odd = "/home/a\nb\r\"c\"\\d\x01\x7f\xc3\xa9";
    {
        Registry reg(file);
        ASSERT_EQ(reg.CreateKey("SOFTWARE\\X"), RegStatus::Ok);
        // The value name also holds a line break, so names need the same escaping as the data.
        ASSERT_EQ(reg.WriteString("SOFTWARE\\X", "Save\nDir", odd), RegStatus::Ok);
        ASSERT_EQ(reg.WriteString("SOFTWARE\\X", "Plain", "p"), RegStatus::Ok);
    }
    Registry again(file);
    std::string back;
    ASSERT_EQ(again.ReadString("SOFTWARE\\X", "Save\nDir", back), RegStatus::Ok);
    EXPECT_EQ(back, odd);
    EXPECT_EQ(again.ReadString("SOFTWARE\\X", "Plain", back), RegStatus::Ok);
    EXPECT_EQ(back, "p");
    // An empty Problem means the written file parsed with no complaint.
    EXPECT_EQ(again.Problem(), "");
}

TEST(Registry, FileThatDoesNotParseIsNeverRewritten) {
    struct Case {
        const char* line;
        const char* problem;
    } cases[] = {
        {"\"USBSendTimeout\"=1000", "line 4: '1000' is neither a quoted text nor a dword"},
        {"\"USBSendTimeout\"=dword:zzzz",
         "line 4: 'dword:zzzz' is not a dword (dword: and 1 to 8 hex digits)"},
        {"\"Name\"=\"unterminated", "line 4: a text without its closing quote"},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Broken", "line 4: a key line without its closing bracket"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto file = (dir.path / "registry.reg").string();
        const std::string text = std::string("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\n") +
                                 c.line + "\n\"Kept\"=dword:00000001\n";
        std::ofstream(file) << text;
        Registry reg(file);
        // Problem gives the file path, a space, then the line number and the reason.
        EXPECT_EQ(reg.Problem(), file + " " + c.problem) << c.line;
        // While the file has a problem every write is refused with IoError, and the file stays
        // byte for byte as it was.
        EXPECT_EQ(reg.WriteDword("SOFTWARE\\X", "Other", 2), RegStatus::IoError) << c.line;
        EXPECT_EQ(ReadAll(file), text) << c.line;
    }
}

TEST(Registry, ValuesOfOtherTypesAreKeptAcrossAWrite) {
    TempDir dir;
    const auto file = (dir.path / "registry.reg").string();
    std::ofstream(file) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\n\"Bin\"=hex:01,02\n";
    Registry reg(file);
    EXPECT_EQ(reg.Problem(), "");
    std::string text;
    // A hex value parses without a problem but cannot be read as text.
    EXPECT_EQ(reg.ReadString("SOFTWARE\\X", "Bin", text), RegStatus::WrongType);
    ASSERT_EQ(reg.WriteDword("SOFTWARE\\X", "New", 5), RegStatus::Ok);
    // After a write the hex value is written out again unchanged, now with a CR LF ending.
    EXPECT_NE(ReadAll(file).find("\"Bin\"=hex:01,02\r\n"), std::string::npos) << ReadAll(file);
}
