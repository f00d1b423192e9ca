// The editor, terminals, browsers and make as started programs: the words
// of each command line (hand-written tables), then the same vectors run
// for real against recording stand-ins on PATH, with file and directory
// names that a shell would have taken apart or run.
#include <prefs/launch.h>

#include <celvane/testsupport.h>
#include <celvane/timelimit.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using celvane::test::readFile;
using celvane::test::TempDir;
using launch::Words;

// Checks that command lines are built as vectors of words and reach the started program unchanged.
// The word tests compare the builders' results with tables. The Launched fixture starts such
// vectors through launch::start, waits for the exit status in run(), and reads the arguments back
// with received() from files that stub scripts wrote. The fixture changes PATH and the working
// directory of the whole test process, then puts both back, and received() means something only
// once run() has returned for that program.
struct EditorCase {
    const char *name;
    const char *setting;
    const char *file;
    int line;
    Words expected;
};
// gtest finds this by argument-dependent lookup and prints the case's name in a failure instead of
// the struct's raw bytes.
void PrintTo(const EditorCase &c, std::ostream *os) { *os << c.name; }

class EditorWords : public testing::TestWithParam<EditorCase> {};

TEST_P(EditorWords, Vector)
{
    const EditorCase &c = GetParam();
    EXPECT_EQ(launch::editor_words(launch::parse_editor(c.setting), "/opt/bin/zivovodoz", c.file, c.line),
              c.expected);
}

const EditorCase kEditorCases[] = {
    {"DefaultClientLineFirst", "", "a.cpp", 42, {"/opt/bin/zivovodoz", "42", "a.cpp"}},
    {"DefaultClientNoLine", "", "a.cpp", -1, {"/opt/bin/zivovodoz", "a.cpp"}},
    {"DefaultClientNoFile", "", nullptr, 3, {"/opt/bin/zivovodoz"}},
    {"PlusLine", "vi +%LINE", "m.c", 7, {"vi", "+7", "m.c"}},
    {"LineMinusOneDropsTheOption", "vi +%LINE", "m.c", -1, {"vi", "m.c"}},
    {"OptionsAndSeparateLineWord", "emacs -nw --line %LINE", "m.c", 9, {"emacs", "-nw", "--line", "9", "m.c"}},
    {"TextAfterTheLine", "ed -l%LINE:0", "m.c", 5, {"ed", "-l5:0", "m.c"}},
    {"NoMarkerNoLine", "gedit --new-window", "m.c", 5, {"gedit", "--new-window", "m.c"}},
    {"QuotedProgramWithBlank", "\"/opt/my ed/ed\" -x +%LINE", "m.c", 2, {"/opt/my ed/ed", "-x", "+2", "m.c"}},
    {"HostileNamesStayOneWord", "vi +%LINE", "a;touch x.cpp", 1, {"vi", "+1", "a;touch x.cpp"}},
    {"CommandSubstitutionIsText", "vi", "$(id).cpp", 1, {"vi", "$(id).cpp"}},
};
// gtest accepts only letters, digits and underscores here, and each name must be unique, so the
// table's names have to keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, EditorWords, testing::ValuesIn(kEditorCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(LaunchWords, TerminalsBrowsersAndMake)
{
    // The two option strings are split at blanks, but the command after "-e" is already words: "a
    // b.c" stays one.
    EXPECT_EQ(launch::terminal_words("xterm", "-display :7", "-geometry 80x60+0-0", {"vi", "+3", "a b.c"}),
              (Words{"xterm", "-display", ":7", "-geometry", "80x60+0-0", "-e", "vi", "+3", "a b.c"}));
    // Empty option strings add no words at all, not empty arguments.
    EXPECT_EQ(launch::terminal_words("xterm", "", "", {"ksmake", "/p", "make"}),
              (Words{"xterm", "-e", "ksmake", "/p", "make"}));
    // "-home" and the home page go to Mosaic; lynx below gets the page alone.
    EXPECT_EQ(launch::html_words("/opt/Mosaic", "/h/en/default.htm", "/h/en/x.htm"),
              (Words{"/opt/Mosaic", "-home", "/h/en/default.htm", "/h/en/x.htm"}));
    EXPECT_EQ(launch::html_words("/usr/bin/lynx", "/h/home.htm", "/h/x.htm"), (Words{"/usr/bin/lynx", "/h/x.htm"}));
    // The make command stays a single word, blanks included, because ksmake takes exactly a
    // directory and a command.
    EXPECT_EQ(launch::make_words("/b/ksmake", "/src/my proj", "make -j2 all"),
              (Words{"/b/ksmake", "/src/my proj", "make -j2 all"}));
    // Quotes join with the text they touch, so "b c"d is one word; an empty pair still makes an
    // empty word, while trailing blanks make none.
    EXPECT_EQ(launch::words("  a\t\"b c\"d  \"\" e "), (Words{"a", "b cd", "", "e"}));
}

// Recording stand-ins on PATH in a private working directory: each writes
// its name and arguments, one a line, into <name>.args; the terminal then
// runs what follows its "-e", as a terminal does.
class Launched : public testing::Test {
protected:
    Launched()
    {
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned.
        old_path = getenv("PATH") ? getenv("PATH") : "";
        old_cwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
        bin = dir.file("bin");
        work = dir.file("work");
        mkdir(bin.c_str(), 0700);
        mkdir(work.c_str(), 0700);
        const char *record = "#!/bin/sh\nout=\"$RECORD_DIR/$(basename \"$0\").args\"\n"
                             ": > \"$out\"\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n";
        for (const char *name : {"zivovodoz", "vi", "Mosaic", "acroread"})
            stub(name, std::string(record));
        stub("xterm", std::string(record) + "while [ $# -gt 0 ] && [ \"$1\" != -e ]; do shift; done\n"
                                            "shift\nexec \"$@\"\n");
        setenv("PATH", (bin + ":" + old_path).c_str(), 1);
        setenv("RECORD_DIR", dir.path().c_str(), 1);
        if (chdir(work.c_str()) != 0)
            ADD_FAILURE() << "chdir " << work;
    }
    ~Launched() override
    {
        setenv("PATH", old_path.c_str(), 1);
        unsetenv("RECORD_DIR");
        // Leaves the work directory before the member dir is destroyed, which happens after this
        // body.
        if (chdir(old_cwd.c_str()) != 0)
            ADD_FAILURE() << "chdir back";
    }
    void stub(const std::string &name, const std::string &text)
    {
        std::string path = dir.write("bin/" + name, text);
        chmod(path.c_str(), 0700);
    }
    // Starts the words and waits for the program to end: its exit status.
    int run(const Words &argv)
    {
        std::string error;
        pid_t pid = launch::start(argv, &error);
        EXPECT_GT(pid, 0) << error;
        // If the start fails this stays -1, which WIFEXITED does not take for a normal exit, so
        // run() returns -1, as it does for a program ended by a signal.
        int status = -1;
        if (pid > 0 && waitpid(pid, &status, 0) != pid)
            ADD_FAILURE() << "no status for " << argv[0];
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // What a stand-in received, without the path it was called by.
    Words received(const std::string &name)
    {
        Words out;
        std::string text = readFile(dir.file(name + ".args"));
        size_t from = text.find('\n');
        // For "/t/vi\n+12\na.c\n" the scan starts at the first newline and yields "+12" and "a.c".
        // An argument containing a newline would come back as two.
        for (size_t nl; from != std::string::npos && (nl = text.find('\n', from + 1)) != std::string::npos;
             from = nl)
            out.push_back(text.substr(from + 1, nl - from - 1));
        return out;
    }
    celvane::test::TimeLimit limit{std::chrono::seconds(60)};
    TempDir dir;
    std::string bin, work, old_path, old_cwd;
    char cwd[4096];
};

TEST_F(Launched, EditorGetsHostileNamesAsOneArgument)
{
    for (const char *file : {"a;touch x.cpp", "$(id).cpp", "b`touch y`.cpp", "c && touch z.cpp"}) {
        SCOPED_TRACE(file);
        Words argv = launch::editor_words(launch::parse_editor("vi +%LINE"), "zivovodoz", file, 12);
        ASSERT_EQ(run(argv), 0);
        EXPECT_EQ(received("vi"), (Words{"+12", file}));
        // The touch commands would leave a file here, the current directory; $(id) would leave
        // none and shows only in the argument comparison above.
        EXPECT_TRUE(celvane::test::pipeOutput("ls -A '" + work + "'").empty()) << "something ran";
    }
    ASSERT_EQ(run(launch::editor_words(launch::parse_editor(""), "zivovodoz", "$(id).cpp", 4)), 0);
    EXPECT_EQ(received("zivovodoz"), (Words{"4", "$(id).cpp"}));
}

TEST_F(Launched, TerminalAroundTheEditorAndBrowsers)
{
    Words editor = launch::editor_words(launch::parse_editor("vi +%LINE"), "zivovodoz", "a;touch x.cpp", 3);
    ASSERT_EQ(run(launch::terminal_words("xterm", "-display :9", "-geometry 80x60+0-0", editor)), 0);
    EXPECT_EQ(received("xterm"),
              (Words{"-display", ":9", "-geometry", "80x60+0-0", "-e", "vi", "+3", "a;touch x.cpp"}));
    // The terminal's record shows what it was given, this one what it passed on.
    EXPECT_EQ(received("vi"), (Words{"+3", "a;touch x.cpp"}));
    ASSERT_EQ(run(launch::html_words(bin + "/Mosaic", "/h/default.htm", "/h/a b.htm")), 0);
    EXPECT_EQ(received("Mosaic"), (Words{"-home", "/h/default.htm", "/h/a b.htm"}));
    ASSERT_EQ(run({"acroread", "/m/manual.pdf"}), 0);
    EXPECT_EQ(received("acroread"), (Words{"/m/manual.pdf"}));
    EXPECT_TRUE(celvane::test::pipeOutput("ls -A '" + work + "'").empty());
}

// Make through the terminal and the real ksmake: the project's directory,
// whatever its name, is where the user's command runs.
TEST_F(Launched, MakeRunsInTheProjectDirectory)
{
    std::string project = work + "/my proj;touch bad";
    ASSERT_EQ(mkdir(project.c_str(), 0700), 0);
    std::string ksmake = celvane::test::program("ksmake");
    // Here a shell is wanted: $PWD, the redirection and the semicolon belong to the user's
    // command. Status 3 must come back through ksmake and the terminal.
    Words make = launch::make_words(ksmake, project, "echo built in \"$PWD\" > made.txt; exit 3");
    EXPECT_EQ(run(launch::terminal_words("xterm", "", "-sb", make)), 3);
    EXPECT_EQ(received("xterm"), (Words{"-sb", "-e", ksmake, project, make[2]}));
    EXPECT_EQ(readFile(project + "/made.txt"), "built in " + project + "\n");
    // Had the directory's name been run, "bad" would be listed as well.
    EXPECT_EQ(celvane::test::pipeOutput("ls -A '" + work + "'"), "my proj;touch bad\n");
    // Anything but two arguments is a usage error, not a guess.
    EXPECT_EQ(run({ksmake, project}), 2);
    // A usage asked for and lost on a full output is a failed run.
    EXPECT_NE(system(("'" + ksmake + "' -h > /dev/full 2> /dev/null").c_str()), 0);
    EXPECT_EQ(celvane::test::pipeOutput("'" + ksmake + "' -h").substr(0, 28), "usage: ksmake directory comm");
}

TEST_F(Launched, MissingProgramIsAnErrorNotAChild)
{
    EXPECT_TRUE(launch::on_path("xterm"));
    EXPECT_TRUE(launch::on_path(bin + "/vi"));
    EXPECT_FALSE(launch::on_path("no-such-editor-here"));
    // The directory has mode 0700, so a test of the execute bit alone would accept it.
    EXPECT_FALSE(launch::on_path(work));   // a directory is no program
    std::string error;
    // A failed exec is reported to the caller as -1 with the program's name in the error, leaving
    // no pid to wait for.
    EXPECT_EQ(launch::start({"no-such-editor-here", "a.c"}, &error), -1);
    EXPECT_NE(error.find("no-such-editor-here"), std::string::npos) << error;
    EXPECT_EQ(launch::start({}, &error), -1);
}

}  // namespace
