// naloctl check-model and compose as a model author runs them: output lines, exit status and the
// usage errors.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Runs the built naloctl binary through a shell and checks its standard output, error text and
// exit status for check-model and compose. Standard output is read from the pipe, while standard
// error goes to a temporary file that is read back afterwards. SetUp stops each test early when
// the binary has not been built.
const std::string kNaloctl = NALO_BIN_DIR "/naloctl";
const std::string kCfg = NALO_SOURCE_DIR "/cfg";
const std::string kFixedValues = NALO_SOURCE_DIR "/tests/exchange/fixtures/fixed_values.ini";

// status stays -1 when the process could not be started or did not exit normally.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs naloctl with the arguments (already shell-quoted where needed).
CliRun Naloctl(const std::string& args) {
    CliRun r;
    char errPath[] = "/tmp/nalo-cli-err-XXXXXX";
    int fd = mkstemp(errPath);
    if (fd < 0)
        return r;
    // Only the path is needed, since the shell reopens it for the 2> redirection.
    close(fd);
    FILE* p = popen((kNaloctl + " " + args + " 2>" + errPath).c_str(), "r");
    if (p == nullptr)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    // pclose returns the wait status, which is decoded with the wait macros.
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    FILE* e = fopen(errPath, "r");
    while (e != nullptr && (n = fread(buf, 1, sizeof buf, e)) > 0)
        r.err.append(buf, n);
    if (e != nullptr)
        fclose(e);
    std::filesystem::remove(errPath);
    return r;
}

class NaloctlModelCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kNaloctl)) << "build naloctl first: " << kNaloctl;
    }
};

TEST_F(NaloctlModelCommands, CheckModelIsQuietAndSucceedsOnTheShippedFiles) {
    CliRun r = Naloctl("check-model " + kCfg + "/corvane_q380.ini " + kCfg + "/arvo_33xx.ini");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(NaloctlModelCommands, CheckModelPrintsFileSectionAndProblem) {
    CliRun r = Naloctl("check-model " + kCfg + "/corvane_q380.ini " + kFixedValues);
    EXPECT_EQ(r.status, 1);
    // Each problem is printed as one line: the file, the section, then the problem text.
    EXPECT_NE(r.out.find(kFixedValues + ": PrtTimeout: line 'SETUP.PRINTTIMEOUT:OFF=FFFE' comes "
                                        "after the range line"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("corvane_q380.ini"), std::string::npos) << "the clean file is silent";
    r = Naloctl("check-model /nonexistent/model.ini");
    EXPECT_EQ(r.status, 1);
    // An unreadable file is reported as a single line, with status 1 like any other problem.
    EXPECT_EQ(r.out, "/nonexistent/model.ini: the file cannot be read\n");
}

TEST_F(NaloctlModelCommands, ComposePrintsEachItemAndReportsThoseWithoutACommand) {
    // Item names are accepted in any case, and the single quotes keep the space inside one item.
    CliRun r = Naloctl("compose --model " + kCfg +
                       "/corvane_q380.ini setup.powersaver:off NO.SUCH:1 'Paper.Custom1Name:ab c'");
    EXPECT_EQ(r.status, 1);
    // OFF is sent as its own line's bytes 0000; the text follows the 13-byte head.
    EXPECT_EQ(r.out,
              "A5000C50E0B2030001310A00020000\n"
              "A5000E50E0B20300011201000441422043\n");
    // An item without a command is reported on standard error and makes the status 1, while the
    // other items are still printed.
    EXPECT_NE(r.err.find("no command for NO.SUCH:1"), std::string::npos) << r.err;
}

TEST_F(NaloctlModelCommands, UsageErrors) {
    for (const char* args : {"check-model", "compose", "compose PAPER.SOURCE:TRAY1",
                             "compose --model", "check-model --strict x.ini"}) {
        CliRun r = Naloctl(args);
        // 64 and 65 are the sysexits usage and data-error codes.
        EXPECT_EQ(r.status, 64) << args;
        EXPECT_NE(r.err.find("naloctl: "), std::string::npos) << args;
    }
    CliRun r = Naloctl("compose --model /nonexistent/model.ini PAPER.SOURCE:TRAY1");
    EXPECT_EQ(r.status, 65);  // bad input data
    EXPECT_NE(r.err.find("cannot read the model file"), std::string::npos);
}

}  // namespace
