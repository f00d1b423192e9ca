// The X and toolkit handlers against a real X server (Xvfb): what reaches
// the fault log and what is dropped, and a fatal toolkit error in a child.
#include "inDir.h"
#include "navbase/gstring.h"
#include "navbase/xerrors.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <sys/wait.h>

namespace {

// The name is relative, so the log read is the one in the current directory. A missing file has to
// read as "", because the tests unlink the log and then compare with that.
std::string faultLog() { return celvane::test::readFile(".ruduvozerror"); }

TEST(XErrors, ServerAndToolkitMessages)
{
    InDir cwd;
    celvane::test::Xvfb x;
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    Display *d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(d, nullptr);
    QRKXErrorHandler handler(app);

    XGetAtomName(d, 0);                       // BadAtom: recorded
    XSync(d, False);
    std::string log = faultLog();
    EXPECT_NE(log.find("X server error: BadAtom"), std::string::npos) << log;
    EXPECT_NE(log.find("xerrhand"), std::string::npos);

    unlink(".ruduvozerror");
    // A map request has no reply, so its error arrives only with the round trip of XSync. Without
    // that, the empty log below could merely mean that the error had not come yet.
    XMapWindow(d, 0x3fffffff);                // BadWindow: dropped
    XSync(d, False);
    EXPECT_EQ(faultLog(), "");

    // XtAppWarning texts are dropped when they contain an ignored word and are otherwise logged
    // unchanged, percent signs included. XtAppWarningMsg texts first get their parameters filled
    // in and are dropped only on an exact match.
    struct Case {
        std::function<void()> raise;
        const char *recorded;   // null: nothing recorded
    } cases[] = {
        {[&] { XtAppWarning(app, const_cast<char *>("100%s done %d%%")); }, "Xtoolkit warning: 100%s done %d%%"},
        {[&] { XtAppWarning(app, const_cast<char *>("XmScrollBar: value out of range")); }, nullptr},
        {[&] { XtAppWarning(app, const_cast<char *>("RuleAction unknown")); }, nullptr},
        {[&] {
             XtAppWarningMsg(app, const_cast<char *>("grab"), const_cast<char *>("removeGrab"),
                             const_cast<char *>("XtToolkitError"),
                             const_cast<char *>("XtRemoveGrab asked to remove a widget not on the list"), nullptr,
                             nullptr);
         },
         nullptr},
        {[&] {
             String p[] = {const_cast<char *>("alpha"), const_cast<char *>("beta")};
             Cardinal n = 2;
             XtAppWarningMsg(app, const_cast<char *>("odd"), const_cast<char *>("thing"),
                             const_cast<char *>("Test"), const_cast<char *>("value %s of %s, 100%%"), p, &n);
         },
         "value alpha of beta, 100%"},
        {[&] {
             // With one parameter the first "%s" becomes "only" and the second nothing, which
             // leaves two spaces before the second "and"; "%d" is copied as it stands.
             String p[] = {const_cast<char *>("only")};
             Cardinal n = 1;
             XtAppWarningMsg(app, const_cast<char *>("odd"), const_cast<char *>("two"),
                             const_cast<char *>("Test"), const_cast<char *>("%s and %s and %d"), p, &n);
         },
         "only and  and %d"},   // missing parameters stay empty; no printf
    };
    for (const Case &c : cases) {
        unlink(".ruduvozerror");
        c.raise();
        if (c.recorded)
            EXPECT_NE(faultLog().find(c.recorded), std::string::npos) << c.recorded << "\n" << faultLog();
        else
            EXPECT_EQ(faultLog(), "");
    }
    // The display was opened by Xlib directly, not through the toolkit, so destroying the context
    // would not close it.
    XCloseDisplay(d);
    XtDestroyApplicationContext(app);
}

void fatalShown(const GString *t)
{
    char *c = t->chstr();
    printf("fatal: %s\n", c);
    // Flushed at once, since the process ends soon after the hook returns and buffered output
    // could be lost.
    fflush(stdout);
    delete[] c;
}

TEST(XErrors, FatalToolkitErrorIsReportedThenTheProgramEnds)
{
    InDir cwd;
    std::string out = cwd.dir.path() + "/out";
    // The fatal handler ends its process, so it runs in a child. The child inherits the working
    // directory, and its fault log lands where the parent reads it.
    pid_t pid = fork();
    if (pid == 0) {
        // A child that hangs is killed by SIGALRM, and the WIFEXITED check then fails and prints
        // the signal's number.
        alarm(20);
        freopen(out.c_str(), "w", stdout);
        XtToolkitInitialize();
        XtAppContext app = XtCreateApplicationContext();
        new QRKXErrorHandler(app);
        navbase::setXFatalHook(fatalShown);
        // Skips the one-second sleeps after the hook; the default of 20 would run into the alarm.
        navbase::setXFatalWait(0);
        XtAppError(app, const_cast<char *>("cannot go on"));
        // 77 differs from the expected status 1, so a handler that returned would show up below.
        _exit(77);   // not reached: the toolkit ends the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? WTERMSIG(status) : -1);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(faultLog().find("Xtoolkit error: cannot go on"), std::string::npos) << faultLog();
    EXPECT_NE(celvane::test::readFile(out).find("fatal: cannot go on"), std::string::npos);
}

}  // namespace
