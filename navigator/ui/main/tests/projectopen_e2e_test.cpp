// A hand-written project file opened on the real engine: the requests the
// link sends (read back from its message log) carry the file's lists and
// settings in the engine's order, a directory that is gone is reported
// and not sent, and the engine reports the project loaded.
#include <gtest/gtest.h>

#include <navmain/projectopen.h>

#include <appdb/appdb.h>
#include <celvane/testsupport.h>
#include <celvane/timelimit.h>
#include <model/apdi.h>
#include <navbase/profile.h>
#include <views/vnotifier.h>

#include <X11/Intrinsic.h>

#include <sstream>
#include <unistd.h>

namespace {

using celvane::test::readFile;
using celvane::test::TempDir;

// At namespace scope so that the lambdas without captures below can count and read it.
int opened = 0;

// Runs the event loop until `done`, woken by the loop's own events or by
// the bound's timer: no polling.
template <class F>
bool run_until(F done, unsigned long bound_ms)
{
    XtAppContext app = notifier.appContext();
    bool expired = false;
    // XtAppProcessEvent blocks until something arrives, so without this timer a condition that
    // never comes true could hang the loop.
    XtIntervalId timer = XtAppAddTimeOut(
        app, bound_ms, [](XtPointer flag, XtIntervalId *) { *static_cast<bool *>(flag) = true; }, &expired);
    while (!done() && !expired)
        XtAppProcessEvent(app, XtIMAll);
    // A timer that fired is already gone. One still pending must be removed, or it would later
    // write to `expired` after this frame has ended.
    if (!expired)
        XtRemoveTimeOut(timer);
    // Asked again, so a condition met just as the time ran out still counts as success.
    return done();
}

// The payloads of the requests sent, by name, from the message log.
std::string sent(const std::string &log, const std::string &request)
{
    std::istringstream in(log);
    // The blank after the name keeps a request from matching a longer name that starts the same
    // way. Only the first match is returned.
    std::string line, marker = " > " + request + " ";
    while (std::getline(in, line))
        if (size_t at = line.find(marker); at != std::string::npos)
            return line.substr(at + marker.size());
    return "<not sent>";
}

TEST(ProjectOpen, FileSettingsReachTheEngineInOrder)
{
    celvane::test::TimeLimit limit(std::chrono::seconds(120));
    TempDir dir;
    char b[4096];
    std::string old = getcwd(b, sizeof b) ? b : "/";
    // The message log is later read from this directory, so the change is made before the API
    // starts.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::string fixture = celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture");
    std::string gone = dir.file("gone");
    std::string dirs = fixture + ";" + gone + ";";
    std::string project = dir.write("fixture.PRJ",
                                    "Directories:Length = " + std::to_string(dirs.size()) +
                                        "\nDirectories:List = " + dirs + "\n"
                                        "IncludePaths:Length = 13\nIncludePaths:List = /usr;trailing\n"
                                        "Macros:Length = 13\nMacros:List = DEBUG=1;UNIX;\n"
                                        "SourceExtentions:Length = 6\nSourceExtentions:List = cc;h;\n"
                                        "Verbose:on = 1\nCacheHeaderMemory:Length = 2\nCacheHeaderMemory:List = 16\n"
                                        "CLinkage:on = 1\nCLinkageExtentions:Length = 4\nCLinkageExtentions:List = c;h;\n");
    int handle = CreateProfile(project.c_str(), "test");

    ApplicationDatabase::RegisterWithApi();
    auto *api = new API("project open", celvane::test::sourcePath("resource/").c_str(), nullptr, nullptr);
    ASSERT_EQ(api->ApiInitialise("project open", 1, 0, 0, 0, 0, 0, 0, 0, 0, nullptr,
                                 [](const GString *, const GString *) {}, [](const GString *) {}),
              1);
    std::string engine = celvane::test::program("kstrndb");
    // Cut after the last slash, so "/x/kstrndb" is passed as "/x/".
    engine = engine.substr(0, engine.rfind('/') + 1);
    std::vector<std::string> problems;
    opened = 0;
    // Returns 1 although one directory is gone: the missing one only adds a line to `problems`,
    // and the rest is still opened.
    ASSERT_EQ(open_project_file(*api, project.c_str(), engine.c_str(), [] { ++opened; }, &problems), 1);
    EXPECT_EQ(problems, std::vector<std::string>{"The directory no longer exists: " + gone});
    // The callback may come only while events are processed. The 60 seconds here stay within the
    // test's overall limit of 120.
    EXPECT_TRUE(run_until([] { return opened > 0; }, 60000));
    EXPECT_EQ(api->ProjectIsOpen(), 1);

    // The log's name holds the process id in lower-case hex: process 4660 gives "vz1234.msg".
    std::string log = readFile(dir.file("vz" + [] {
        char h[16];
        snprintf(h, sizeof h, "%x", unsigned(getpid()));
        return std::string(h);
    }() + ".msg"));
    EXPECT_EQ(sent(log, "set_ks_include_paths"), "/usr;");   // "trailing" lacks its ";"
    EXPECT_EQ(sent(log, "set_ks_macros"), "DEBUG=1;UNIX;");
    // The 16 is the CacheHeaderMemory value from the project file.
    EXPECT_EQ(sent(log, "set_ks_parsing"), "1;1;1;16;0;");
    EXPECT_EQ(sent(log, "set_ks_source_xtn"), "cc;h;");
    EXPECT_EQ(sent(log, "set_ks_clinkage_xtn"), "c;h;");
    // Only the fixture directory is left of the two listed.
    EXPECT_EQ(sent(log, "load"), fixture + ";");
    size_t order = 0;
    for (const char *r : {"set_ks_include_paths", "set_ks_macros", "set_ks_parsing", "set_ks_source_xtn",
                          "set_ks_clinkage_xtn", "load"}) {
        size_t at = log.find(std::string(" > ") + r + " ");
        // A request absent from the log gives npos, which passes this comparison and leaves
        // `order` unchanged; absence is caught by the payload checks above.
        EXPECT_GT(at, order) << r << " out of order";
        order = at == std::string::npos ? order : at;
    }
    api->CloseProject();
    delete api;
    FreeProfile(handle);
    // Leaves the temporary directory before `dir` goes out of scope.
    EXPECT_EQ(chdir(old.c_str()), 0);
}

}  // namespace
