// The error handler through its callbacks: the once-per-run file report,
// the built-in language-file text, fatal reports and their exit statuses,
// the memory question, and the lower layers' reports routed to it.
#include "inDir.h"
#include "navbase/errhand.h"
#include "navbase/gtables.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

// Both callbacks append here, a dialog as "title|text" and a console line as "console|text", so
// tests can check number and order together.
std::vector<std::string> shown;
// chstr hands over a new[] array, which is copied and deleted here.
std::string narrow(const GString *g)
{
    char *c = g->chstr();
    std::string s = c;
    delete[] c;
    return s;
}
void message(const GString *title, const GString *text) { shown.push_back(narrow(title) + "|" + narrow(text)); }
void console(const GString *text) { shown.push_back("console|" + narrow(text)); }

struct Tables {
    Tables()
    {
        // The language has to exist before the tables are started; the destructor takes them down
        // in the reverse order.
        CreateCurrentLanguage("en", (celvane::test::sourcePath("resource") + "/").c_str(), 0);
        StartGStringTables();
    }
    ~Tables()
    {
        GStringTables::DestroyGStringTables();
        DestroyCurrentLanguage();
    }
};

TEST(ErrorHandler, FileReports)
{
    Tables t;
    shown.clear();
    ErrorHandler h("ruduvoz", nullptr, message, console);
    struct Case {
        const char *name;
        int code, always;
        size_t added;   // console line and dialog
        const char *text;
    } cases[] = {
        {"/p/a", 3, 0, 2, "Cannot write file /p/a"},
        {"/p/a", 3, 0, 0, nullptr},                     // once per run
        {"/p/a", 3, 1, 2, "Cannot write file /p/a"},    // unless always
        {"/p/100%d%s", 1, 0, 2, "Cannot read file /p/100%d%s"},
        {"/lang/uiftxts.en", 6, 1, 2, "Cannot access language file /lang/uiftxts.en - sorry cannot continue"},
    };
    for (const Case &c : cases) {
        // Counting from here lets a case judge its own reports, although shown keeps growing.
        size_t before = shown.size();
        h.cannot_access_file(c.name, c.code, c.always);
        // An assertion that stops the test, because the checks below index the two entries it
        // promises.
        ASSERT_EQ(shown.size() - before, c.added) << c.name;
        if (c.text) {
            EXPECT_EQ(shown[before], std::string("console|") + c.text);
            // The bar before the text ties the match to the start of the dialog text and leaves
            // the title open. The name with "%d%s" must come through unchanged, not be treated as
            // a format.
            EXPECT_NE(shown[before + 1].find(std::string("|") + c.text), std::string::npos) << shown[before + 1];
        }
    }
}

TEST(ErrorHandler, LowerLayersReportThroughIt)
{
    celvane::test::TempDir dir;   // a language directory without its files
    CreateCurrentLanguage("en", (dir.path() + "/").c_str(), 0);
    shown.clear();
    {
        ErrorHandler h("ruduvoz", nullptr, message, console);
        // The test never calls the handler itself; both entries arrive because the failed start
        // reports to the live one.
        EXPECT_FALSE(StartGStringTables());
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], "console|Cannot access language file " + dir.path() + "/lang/uifttls.en - sorry cannot continue");
    }
    GStringTables::DestroyGStringTables();
    DestroyCurrentLanguage();
}

int yesLeft = 0;
// Says yes as long as yesLeft is positive, so 3 gives three retries and the fourth question ends
// the loop.
bool answer(const GString *, const GString *) { return yesLeft-- > 0; }

TEST(ErrorHandler, MemoryQuestion)
{
    InDir cwd;
    Tables t;
    ErrorHandler h("ruduvoz", nullptr, message, console);
    EXPECT_FALSE(cppv_alloc_failure(64));   // no question set: give up
    navbase::setYesNoHook(answer);
    yesLeft = 3;
    int retries = 0;
    while (cppv_alloc_failure(4096))
        retries++;
    EXPECT_EQ(retries, 3);
    // The hook outlives this handler, so it is cleared for the tests that follow.
    navbase::setYesNoHook(nullptr);
    std::string log = celvane::test::readFile(".ruduvozerror");
    EXPECT_NE(log.find("Retrying Memory Allocation 4096"), std::string::npos);
    EXPECT_NE(log.find("Trying to Exit 4096"), std::string::npos);
}

struct Child {
    int status;
    std::string err;
};
// A fatal report ends the process, so the body runs in a forked child. Status 77 means the body
// returned, 90 that stderr could not be redirected, and the alarm kills a child that hangs. _exit
// skips the exit handlers inherited from the test program.
Child inChild(void (*body)())
{
    celvane::test::TempDir dir;
    std::string err = dir.path() + "/err";
    pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        if (!freopen(err.c_str(), "w", stderr))
            _exit(90);
        body();
        _exit(77);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return {status, celvane::test::readFile(err)};
}

// A global, since fatalAgain is a plain function and can capture nothing.
ErrorHandler *nested;
void fatalAgain()
{
    GString f("again");
    nested->fatal_message(&f);
}

TEST(ErrorHandler, FatalReportsEndWithStatusOne)
{
    Child plain = inChild([] {
        ErrorHandler h("ruduvoz", nullptr, message, console);
        GString f("%1#s went %2#s");
        h.fatal_message(&f, "disk", "away");
    });
    EXPECT_TRUE(WIFEXITED(plain.status));
    // Status 1 can only come from the handler, as inChild itself uses 77 and 90.
    EXPECT_EQ(WEXITSTATUS(plain.status), 1);
    EXPECT_EQ(plain.err, "ruduvoz: disk went away\n");

    // fatalAgain raises a second fatal report while the first is being handled. The child must
    // still exit normally with 1; endless nesting would end in a signal and fail WIFEXITED.
    Child second = inChild([] {
        nested = new ErrorHandler("ruduvoz", fatalAgain, message, console);
        GString f("first");
        nested->fatal_dialog(&f);
    });
    EXPECT_TRUE(WIFEXITED(second.status));
    EXPECT_EQ(WEXITSTATUS(second.status), 1);
}

}  // namespace
