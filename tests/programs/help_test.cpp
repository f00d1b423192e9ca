// Every program the build puts in host/bin answers -h and --help (and
// -help, where its usage names that form) with its usage on standard
// output and status 0, as a user asks it anywhere: in a fresh HOME and an
// empty working folder, with no display, no registry and nothing on
// standard input. Answering must not wait on the terminal, reach for a
// display or a target, or leave a file behind (a fault log, a profile, a
// pipe). The programs come from the build tree's host/bin, so a new one is
// walked too.
#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace celvane::test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> programsOfHostBin()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(buildPath("host/bin"), ec))
        if (e.is_regular_file() && access(e.path().c_str(), X_OK) == 0)
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Everything below `dir`, one path a line.
std::string filesUnder(const std::string &dir)
{
    std::string out;
    std::error_code ec;
    for (const auto &e : fs::recursive_directory_iterator(dir, ec))
        out += e.path().string() + "\n";
    return out;
}

struct Answer {
    int status = -1;   // wait status; -1 when it did not end in time
    std::string out, err, files;
};

// `name` run with `words` as a user runs it; standard output goes to
// `out` when one is given (a full device, say), else to a file read back.
Answer ask(const std::string &name, const std::vector<std::string> &words, const std::string &out = "")
{
    TempDir home, work, tmp, logs;
    Process::Options o;
    o.cwd = work.path();
    o.env = {{"HOME", home.path()}, {"TMPDIR", tmp.path()}, {"TMP", tmp.path()}, {"TEMP", tmp.path()},
             {"ZORVAN_BASE", buildTree()}, {"ZORVAN_REGISTRY", "127.0.0.1"},
             {"ZORVAN_REGISTRY_PORT", std::to_string(freeTcpPort())}};
    o.unsetEnv = {"DISPLAY", "XAUTHORITY", "ZORVAN_PLUGIN_PATH"};
    // Standard output and error apart, in a folder of their own.
    std::vector<std::string> argv = {"/bin/sh", "-c", "o=$1 e=$2; shift 2; exec \"$0\" \"$@\" > \"$o\" 2> \"$e\"",
                                     program(name), out.empty() ? logs.file("out") : out, logs.file("err")};
    argv.insert(argv.end(), words.begin(), words.end());
    Process p(name, argv, o);
    p.start();
    Answer a;
    a.status = p.wait(milliseconds(20000));
    a.out = out.empty() ? readFile(logs.file("out")) : "";
    a.err = readFile(logs.file("err"));
    a.files = filesUnder(home.path()) + filesUnder(work.path()) + filesUnder(tmp.path());
    return a;
}

}  // namespace

// One test over the whole folder, read when it runs: a program the build
// adds is walked without this test being rebuilt.
TEST(ProgramHelp, EveryProgramOfHostBinAnswersItsUsageAndTouchesNothing)
{
    std::vector<std::string> programs = programsOfHostBin();
    ASSERT_FALSE(programs.empty()) << buildPath("host/bin");
    for (const std::string &name : programs) {
        std::vector<std::string> words = {"-h", "--help"};
        for (size_t i = 0; i < words.size(); i++) {
            Answer a = ask(name, {words[i]});
            SCOPED_TRACE(name + " " + words[i] + "\nstdout: " + a.out + "\nstderr: " + a.err);
            if (a.status == -1) {
                ADD_FAILURE() << "no answer within 20 s";
                continue;
            }
            EXPECT_TRUE(WIFEXITED(a.status) && WEXITSTATUS(a.status) == 0) << "status " << a.status;
            EXPECT_NE(a.out.find_first_not_of(" \n"), std::string::npos) << "nothing on standard output";
            EXPECT_EQ(a.files, "") << "files made";
            // A usage that names the one-dash long form is asked that way too.
            if (i == 0 && (a.out.find("-help") != std::string::npos || a.out.find("-h[elp]") != std::string::npos))
                words.push_back("-help");
        }
    }
}

// A run whose whole work is its printed text (a usage, the engine's
// banner) failed when that text never reached its reader (a full disk,
// here /dev/full): it ends with status 1 and says why, in the words every
// program uses. The same runs to a file succeed (the test above).
TEST(ProgramHelp, AUsageThatCannotBeWrittenFailsTheRun)
{
    struct Case {
        const char *program;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"brokd", {"-h"}},        {"brokd", {"-help"}},        {"kstrndb", {"--help"}},
        {"kstrndb", {}},          {"ruduvoz", {"-h"}},         {"winscriptsh", {"--help"}},
        {"winscripttest", {"-h"}}, {"ksmake", {"-help"}},      {"zpxregd", {"-h"}},
    };
    for (const Case &c : cases) {
        std::string line = c.program;
        for (const std::string &w : c.words)
            line += " " + w;
        Answer a = ask(c.program, c.words, "/dev/full");
        SCOPED_TRACE(line + "\nstderr: " + a.err);
        ASSERT_NE(a.status, -1) << "no answer within 20 s";
        EXPECT_TRUE(WIFEXITED(a.status) && WEXITSTATUS(a.status) == 1) << "status " << a.status;
        EXPECT_EQ(a.err, std::string(c.program) + ": the output could not be written: No space left on device\n");
        EXPECT_EQ(a.files, "") << "files made";
    }
}
