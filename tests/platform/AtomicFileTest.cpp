// Files written whole or not at all: a failed write, a failed flush or an abandoned file leaves the
// old content; temporary files of processes that are gone are removed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/AtomicFile.h"

namespace nalo::platform {
namespace {

// Reads the whole file as raw bytes, so the checks below compare exact content rather than text
// lines.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test starts with a fresh folder that holds only the target, filled with "old content". A
// later FilesInDir() of 1 therefore means no temporary file was left beside it.
class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/nalo-atomic-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        target = dir + "/settings.npa";
        std::ofstream(target) << "old content";
    }
    void TearDown() override {
        // Clears any injected failure, including when an assertion inside a loop stopped the test
        // early, so it cannot leak into the next test.
        InjectWriteFailure(0);
        std::filesystem::remove_all(dir);
    }
    // Counts every entry in the folder, hidden dot-files included, which is where the temporary
    // files would show up.
    size_t FilesInDir() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                 std::filesystem::directory_iterator()));
    }
    std::string dir;
    std::string target;
};

TEST_F(AtomicFileTest, CompleteFileReplacesTheTargetAndLeavesNoTemporaryFile) {
    EXPECT_EQ(WriteFileAtomically(target, "new content"), 0);
    EXPECT_EQ(ReadAll(target), "new content");
    EXPECT_EQ(FilesInDir(), 1u);
}

// "new content" is 11 bytes. The third case lets 1000 bytes through, more than the content, so
// only the flush fails. The second case fails after 4 bytes, with part of the data already
// written.
TEST_F(AtomicFileTest, EveryFailureLeavesTheOldFileAndSaysWhy) {
    struct Case {
        const char* name;
        int error;
        size_t afterBytes;
        bool fsyncFails;
    } cases[] = {
        {"disk full at once", ENOSPC, 0, false},
        {"disk full after 4 bytes", ENOSPC, 4, false},
        {"flush fails", EIO, 1000, true},
    };
    for (const Case& c : cases) {
        InjectWriteFailure(c.error, c.afterBytes, c.fsyncFails);
        EXPECT_EQ(WriteFileAtomically(target, "new content"), c.error) << c.name;
        // Cleared before the next case installs its own failure.
        InjectWriteFailure(0);
        EXPECT_EQ(ReadAll(target), "old content") << c.name;
        EXPECT_EQ(FilesInDir(), 1u) << c.name;
    }
    EXPECT_EQ(ErrorText(ENOSPC), "No space left on device");
}

TEST_F(AtomicFileTest, MissingFolderIsReportedAndAbandonedFileChangesNothing) {
    EXPECT_EQ(WriteFileAtomically(dir + "/no/such/x.npa", "x"), ENOENT);
    {
        AtomicFile file;
        ASSERT_EQ(file.Open(target), 0);
        EXPECT_EQ(file.Write("half"), 0);
    }  // destroyed without Commit, as when an operation fails half-way
    // The destructor alone discarded the half-written temporary file, because the target is
    // unchanged and nothing else remains.
    EXPECT_EQ(ReadAll(target), "old content");
    EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(AtomicFileTest, TemporaryFilesOfFinishedProcessesAreRemovedOthersKept) {
    // A child that exits at once gives a pid that is certainly not running any more.
    pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        _exit(0);
    int status = 0;
    // Reaping the child makes its pid one that no running process has.
    waitpid(gone, &status, 0);
    const std::string stale = dir + "/.settings.npa." + std::to_string(gone) + ".nalo-tmp";
    // The parent of the test process is alive for the whole test, so this temporary file counts as
    // live. The unrelated name lacks the ".<pid>.nalo-tmp" form and must be left alone.
    const std::string live = dir + "/.other.npa." + std::to_string(getppid()) + ".nalo-tmp";
    const std::string unrelated = dir + "/.settings.npa.tmp";
    for (const std::string& p : {stale, live, unrelated})
        std::ofstream(p) << "x";
    RemoveStaleTempFiles(dir);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(unrelated));
}

}  // namespace
}  // namespace nalo::platform
