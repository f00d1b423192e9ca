// The navigator program's start-up rules that need no display: what the
// command line names to load, the target-server option, the title, the
// directories from the program's path, the version file, the outer
// geometry of a window, and the engine configuration written back.
#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include "navmain/mainview.h"
#include "navmain/ruduvoz.h"

#include <appstate/settings.h>
#include <navbase/profile.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace celvane::test;

namespace {

struct Argv {
    std::vector<std::string> words;
    std::vector<char *> ptrs;
    explicit Argv(std::vector<std::string> w) : words(std::move(w))
    {
        words.insert(words.begin(), "ruduvoz");
        for (auto &s : words)
            ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
    }
    int argc() const { return int(words.size()); }
    char **argv() { return ptrs.data(); }
};

// The file-type test says "core" for files named so, nothing else.
bool named_core(const char *, const char *candidate) { return strstr(candidate, "core") != nullptr; }
bool never_core(const char *, const char *) { return false; }

TEST(CommandLine, ExecutableArgumentsAndCoreFile)
{
    struct Case {
        std::vector<std::string> args;
        bool (*isCore)(const char *, const char *);
        bool any;
        std::string exe, text, core;
        bool hasArgs;
    } cases[] = {
        // (The toolkit has taken its own options, such as -display, out.)
        {{"prog", "a", "b"}, never_core, true, "prog", "a b", "", true},
        {{"prog", "a", "-core", "c", "b"}, never_core, true, "prog", "a b", "c", true},
        // The last argument as the core file: the text keeps its blank.
        {{"prog", "a", "b", "core"}, named_core, true, "prog", "a b ", "core", true},
        {{"prog", "a", "b", "core"}, never_core, true, "prog", "a b core", "", true},
        {{"prog"}, named_core, true, "prog", "", "", false},
        {{"-logmsg"}, named_core, false, "", "", "", false},
        // "-core" only counts after the executable; only the first counts.
        {{"-core", "c", "prog"}, never_core, true, "c", "prog", "", true},
        {{"-core", "c", "core"}, named_core, true, "c", "", "core", true},
        {{"prog", "-core", "c1", "-core", "c2", "x"}, never_core, true, "prog", "x", "c1", true},
        {{"-intro_wait", "100", "-tgt", "s", "cpu", "prog", "a"}, never_core, true, "prog", "a", "", true},
        // A project's file is the option's value, never the executable.
        {{"-project", "p.PRJ"}, never_core, false, "", "", "", false},
        {{"-project", "p.PRJ", "prog"}, never_core, true, "prog", "", "", false},
    };
    for (auto &c : cases) {
        Argv a(c.args);
        CommandLineLoad l = executable_on_command_line(a.argc(), a.argv(), c.isCore);
        std::string line;
        for (auto &w : c.args)
            line += w + " ";
        EXPECT_EQ(l.any, c.any) << line;
        EXPECT_EQ(l.executable, c.exe) << line;
        EXPECT_EQ(l.args, c.text) << line;
        EXPECT_EQ(l.core, c.core) << line;
        EXPECT_EQ(l.hasArgs, c.hasArgs) << line;
    }
}

TEST(CommandLine, AProjectFileIsTheValueOfItsOption)
{
    struct Case {
        std::vector<std::string> args;
        std::string project;
    } cases[] = {
        {{"-project", "/home/me/p.PRJ"}, "/home/me/p.PRJ"},
        {{"-intro_wait", "0", "-project", "a b.PRJ", "prog"}, "a b.PRJ"},
        {{"-project"}, ""},   // no value: no project
        {{"prog", "-x"}, ""},
    };
    for (auto &c : cases) {
        Argv a(c.args);
        EXPECT_EQ(project_on_command_line(a.argc(), a.argv()), c.project) << c.args.size();
    }
}

TEST(CommandLine, TargetServerNeedsBothValuesThatAreNotOptions)
{
    struct Case {
        std::vector<std::string> args;
        bool found;
        std::string server, cpu;
    } cases[] = {
        {{"-tgt", "srv", "ppc", "prog"}, true, "srv", "ppc"},
        {{"-tgt", "srv", "-logmsg", "prog"}, false, "", ""},
        {{"-tgt", "srv"}, false, "", ""},
        {{"-tgt", "a", "b", "-tgt", "c"}, false, "", ""},   // the later one wins, and lacks a value
    };
    for (auto &c : cases) {
        Argv a(c.args);
        std::string server, cpu;
        EXPECT_EQ(target_on_command_line(a.argc(), a.argv(), server, cpu), c.found) << c.args[1];
        EXPECT_EQ(server, c.server);
        EXPECT_EQ(cpu, c.cpu);
    }
}

TEST(Title, TargetSuffixFitsIn128Characters)
{
    EXPECT_EQ(compose_title("Ruduvoz", false), "Ruduvoz");
    EXPECT_EQ(compose_title("Ruduvoz", true), "Ruduvoz for Celvane");
    std::string t117(117, 't');
    std::string got = compose_title(t117.c_str(), true);
    EXPECT_EQ(got.size(), 128u);
    EXPECT_EQ(got, std::string(116, 't') + " for Celvane");
}

TEST(Directories, FromTheProgramPathWithAndWithoutAnInstallation)
{
    unsetenv("ZORVAN_BASE");
    char arg0[] = "/opt/x/bin/ruduvoz";
    char *argv[] = {arg0, nullptr};
    set_directories_required(argv);
    EXPECT_STREQ(directory_of_exe, "/opt/x/bin/");
    EXPECT_STREQ(directory_of_res, "/opt/x/resource/");
    EXPECT_STREQ(directory_of_acro, "/opt/x/AcroRead/bin/");
    EXPECT_STREQ(fullpath_for_exe("ruduvoz.ver"), "/opt/x/bin/ruduvoz.ver");
    EXPECT_STREQ(fullpath_for_lang("mainvwj.en"), "/opt/x/resource/lang/mainvwj.en");

    setenv("ZORVAN_BASE", "/inst", 1);
    set_directories_required(argv);
    EXPECT_STREQ(directory_of_res, "/inst/host/resource/");
    EXPECT_STREQ(directory_of_acro, "/opt/x/AcroRead/bin/");
    unsetenv("ZORVAN_BASE");

    // A bare name without a folder: the working directory.
    TempDir d;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(d.path().c_str()), 0);
    char bare[] = "ruduvoz-x";
    char *argv2[] = {bare, nullptr};
    set_directories_required(argv2);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(std::string(directory_of_exe), std::string(here) + "/");
    ASSERT_EQ(chdir(cwd), 0);
}

TEST(Version, FromTheFileBesideTheProgramOrAPlaceholder)
{
    TempDir d;
    std::string arg0 = d.path() + "/ruduvoz";
    char *argv[] = {arg0.data(), nullptr};
    set_directories_required(argv);
    char *v = vizo_version();
    EXPECT_STREQ(v, "Version X.X");
    delete[] v;
    d.write("ruduvoz.ver", "Ruduvoz 9.9\n");
    v = vizo_version();
    EXPECT_STREQ(v, "Ruduvoz 9.9");   // one line end dropped
    delete[] v;
    d.write("ruduvoz.ver", std::string(3000, 'v'));
    v = vizo_version();
    EXPECT_EQ(strlen(v), 1023 - strlen("Solaris 2.X"));
    delete[] v;
}

TEST(Geometry, OuterGeometryAddsTheFrameAndWrapsNegativePositions)
{
    int x, y, w, h;
    outer_geometry(100, 50, 520, 270, 5, 5, 22, 1280, 1024, &x, &y, &w, &h);
    EXPECT_EQ(x, 100 - 5 - 5 + 3);
    EXPECT_EQ(y, 50 - 5 - 5 - 22 + 3);
    EXPECT_EQ(w, 520 + 5 + 5 + 3);
    EXPECT_EQ(h, 270 + 5 + 5 + 22 + 3);
    // And back: the window inside the frame, as the next start builds it.
    inner_size(5, 5, 22, &w, &h);
    EXPECT_EQ(w, 520);
    EXPECT_EQ(h, 270);
    // A shell at x -20 reads as 65516: beyond the screen, so 0.
    outer_geometry((unsigned short)-20, 10, 100, 100, 5, 5, 22, 1280, 1024, &x, &y, &w, &h);
    EXPECT_EQ(x, 0);
}

TEST(Preferences, DepthsAreWrittenAsNumbersAndKeysGoToTheirProfiles)
{
    TempDir d;
    std::string user = d.file("user.rc"), app = d.file("app.LNI");
    int hu = CreateProfile(user.c_str(), "t"), ha = CreateProfile(app.c_str(), "t");
    ApplicationConfig c;
    c.RefLevel = 3;
    c.hidden = 7;   // any non-zero flag is "1"
    c.ExFC = 0;
    write_preferences(c, app.c_str(), user.c_str());
    auto value = [](const std::string &file, const char *key) {
        char v[32];
        GetQRKPrivateProfileString("Preferences dialog", key, "absent", v, sizeof v, file.c_str());
        return std::string(v);
    };
    EXPECT_EQ(value(user, "RefLevel"), "3");
    EXPECT_EQ(value(app, "hidden"), "1");
    EXPECT_EQ(value(app, "ExFC"), "0");
    EXPECT_EQ(value(user, "hidden"), "absent");
    EXPECT_EQ(value(app, "LRef"), "absent");
    EXPECT_EQ(value(user, "LRef"), "1");
    // Flushed: the files hold them.
    EXPECT_NE(readFile(user).find("Preferences dialog:RefLevel = 3"), std::string::npos) << readFile(user);
    EXPECT_NE(readFile(app).find("Preferences dialog:hidden = 1"), std::string::npos) << readFile(app);

    // Without an application profile all of them land in the user's.
    std::string only = d.file("only.rc");
    int ho = CreateProfile(only.c_str(), "t");
    write_preferences(c, only.c_str(), only.c_str());
    std::set<std::string> keys = {"hidden", "string", "aggregate", "base", "ExFC", "ExFD", "ExFM", "ExFG",
                                  "ExOH", "ExOA", "ExOS", "ExOT", "ExOAG", "ExOB", "ptr_val", "break_ptr",
                                  "break_dwc", "break_dwa", "SOasi", "SOsix", "SOani", "LRef", "MovRefOnDel",
                                  "RefLevel"};
    for (auto &k : keys)
        EXPECT_NE(value(only, k.c_str()), "absent") << k;
    FreeProfile(hu);
    FreeProfile(ha);
    FreeProfile(ho);
}

}  // namespace
