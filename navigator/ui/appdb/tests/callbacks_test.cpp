// The application database's call-back lists and the state operations the
// engine link calls.
#include <appdb/appdb.h>
#include <celvane/testsupport.h>
#include <gtest/gtest.h>
#include <link/vizo.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

// These tests drive the call-back registry directly, then through the database that owns one.
// Handlers append "name:value" to a shared Log, so one comparison checks who was called, in what
// order and with what argument. Refusals and leftovers are checked through the fault log, which
// the fixture keeps apart for each test by moving into a temporary directory.
struct Log {
    std::vector<std::string> calls;
};
// Handed to the registry as a bare pointer, so an Entry must outlive any firing that can reach it.
// The answer matters to the registry: 0 or a positive value keeps the registration, -1 ends it
// after that call.
struct Entry {
    Log *log;
    const char *name;
    int answer;
};

// Takes exactly one int from the argument list, so every trigger fired at it must pass an int.
// Entry "a" fired with 1 logs "a:1".
int record(void *data, va_list args)
{
    Entry *e = static_cast<Entry *>(data);
    int v = va_arg(args, int);
    e->log->calls.push_back(std::string(e->name) + ":" + std::to_string(v));
    return e->answer;
}

class AppdbCallbacks : public testing::Test {
protected:
    AppdbCallbacks()
    {
        char b[4096];
        // If getcwd fails, "/" gives the destructor a directory to return to.
        old = getcwd(b, sizeof b) ? b : "/";
        if (chdir(dir.path().c_str()) != 0)
            ADD_FAILURE();
    }
    // This body runs before the members are destroyed, so the process has left the temporary
    // directory by the time dir goes.
    ~AppdbCallbacks() override
    {
        if (chdir(old.c_str()) != 0)
            ADD_FAILURE();
    }
    // Reads the whole log again on each call. Earlier faults stay in it, so a match shows that a
    // text was written at some point, not that the latest call wrote it.
    std::string faults() { return celvane::test::readFile(dir.file(navbase::kFaultLog)); }
    celvane::test::TempDir dir;
    std::string old;
};

TEST_F(AppdbCallbacks, OrderInterestsRemovalAndStandardCallbacks)
{
    DBCallbacks cbs;
    Log log;
    Entry a{&log, "a", 0}, once{&log, "once", -1}, b{&log, "b", 0};
    cbs.Register(10, record, &a);
    cbs.Register(10, record, &once);
    cbs.Register(10, record, &b, "2a");
    // A plain trigger ignores interests, so b hears 1 and 2 despite its "2a". The interest trigger
    // with 3 reaches b alone, and 4 with "2b" reaches nobody.
    cbs.FireTrigger(10, 1);
    cbs.FireTrigger(10, 2);
    cbs.FireInterestsTrigger(10, "2a", 3);
    cbs.FireInterestsTrigger(10, "2b", 4);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a:1", "once:1", "b:1", "a:2", "b:2", "b:3"}));
    EXPECT_EQ(cbs.Unregister(10, record, &a), 1);
    EXPECT_EQ(cbs.Unregister(10, record, &a), 0);
    EXPECT_NE(faults().find("Unregister failed to find match in cblist 10"), std::string::npos);

    Entry yes{&log, "yes", 1};
    EXPECT_EQ(cbs.CallStandard(kStdYesNo, 7), 0);
    EXPECT_NE(faults().find("CallStandard failed to find match in cblist 0"), std::string::npos);
    cbs.RegisterStandard(kStdYesNo, record, &yes);
    EXPECT_EQ(cbs.CallStandard(kStdYesNo, 7), 1);
    // Standard call-backs have a smaller range than triggers: 5 is refused here, while list 10 was
    // accepted above.
    EXPECT_EQ(cbs.CallStandard(5, 7), 0);
    EXPECT_NE(faults().find("standard callback 5 is out of range"), std::string::npos);
    // A second handler replaces the first, and says so.
    Entry no{&log, "no", 2};
    cbs.RegisterStandard(kStdYesNo, record, &no);
    EXPECT_NE(faults().find("Replacing standard function 0"), std::string::npos) << faults();
    EXPECT_EQ(cbs.CallStandard(kStdYesNo, 7), 2);
    // Removing the replacement leaves the slot empty; the handler it displaced does not come back,
    // so the next call answers 0.
    EXPECT_EQ(cbs.UnregisterStandard(kStdYesNo, record, &no), 1);
    EXPECT_EQ(cbs.CallStandard(kStdYesNo, 7), 0);
    // The numbers run from 0 to 51.
    for (long t : {52L, -1L, 99L}) {
        cbs.Register(t, record, &a);
        EXPECT_EQ(cbs.FireTrigger(t, 0), 0) << t;
        EXPECT_NE(faults().find("callback " + std::to_string(t) + " is out of range"), std::string::npos) << t;
    }
    Entry last{&log, "last", 9};
    cbs.Register(kTrigThreadAdded, record, &last);
    // The handler's answer comes back from the firing. A 9 does not end the registration, which is
    // why Unregister still finds it.
    EXPECT_EQ(cbs.FireTrigger(kTrigThreadAdded, 5), 9);
    EXPECT_EQ(cbs.Unregister(kTrigThreadAdded, record, &last), 1);
}

// Text interests (data messages by thread, messages deleted): a
// registration without an interest hears every text, one with a text only
// that text; identity interests hear only their own value.
TEST_F(AppdbCallbacks, ARegistrationWithoutATextInterestHearsEveryText)
{
    DBCallbacks cbs;
    Log log;
    Entry any{&log, "any", 0}, abc{&log, "abc", 0}, plain{&log, "plain", 0};
    cbs.Register(kTrigThreadDataMessage, record, &any);
    cbs.Register(kTrigThreadDataMessage, record, &abc, "abc");
    cbs.Register(kTrigObjectCall, record, &plain);
    cbs.FireInterestsTrigger(kTrigThreadDataMessage, "abc", 1);
    cbs.FireInterestsTrigger(kTrigThreadDataMessage, "abd", 2);
    // A null text reaches every registration in both kinds of list, even the one for "abc": 3 is
    // logged twice, and 5 reaches plain, which "7" did not.
    cbs.FireInterestsTrigger(kTrigThreadDataMessage, nullptr, 3);
    cbs.FireInterestsTrigger(kTrigObjectCall, "7", 4);
    cbs.FireInterestsTrigger(kTrigObjectCall, nullptr, 5);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"any:1", "abc:1", "any:2", "any:3", "abc:3", "plain:5"}));
    EXPECT_TRUE(DBCallbacks::textInterests(kTrigMessageDeletedInterest));
    EXPECT_FALSE(DBCallbacks::textInterests(kTrigObjectDeleted));
    cbs.Unregister(kTrigThreadDataMessage, record, &any);
    cbs.Unregister(kTrigThreadDataMessage, record, &abc);
    cbs.Unregister(kTrigObjectCall, record, &plain);
}

// The registry gone with registrations left: each list told by number and
// count.
TEST_F(AppdbCallbacks, RegistrationsLeftAtTheEndAreTold)
{
    Log log;
    Entry a{&log, "a", 0};
    {
        // The inner scope destroys the registry before the log is read, because the leftovers are
        // reported on destruction.
        DBCallbacks cbs;
        cbs.Register(kTrigLoaded, record, &a);
        // An identical registration is kept as a second entry, hence the count of 2.
        cbs.Register(kTrigLoaded, record, &a);
        cbs.RegisterStandard(kStdBusy, record, &a);
        cbs.Register(kTrigHalted, record, &a);
        cbs.Unregister(kTrigHalted, record, &a);
    }
    std::string f = faults();
    EXPECT_NE(f.find("Trigger cblist 18 deleted with 2 callbacks"), std::string::npos) << f;
    EXPECT_NE(f.find("Standard function 1 deleted with 1 callbacks"), std::string::npos) << f;
    EXPECT_EQ(f.find("Trigger cblist 15 deleted"), std::string::npos) << f;
}

// Leaves the argument list unread, so it suits triggers whatever they carry.
int count(void *data, va_list)
{
    ++*static_cast<int *>(data);
    return 0;
}

TEST_F(AppdbCallbacks, StateOperationsFireTheirTriggers)
{
    ApplicationDatabase db("callbacks", 0, 0, 2000, 0);
    int halted = 0, completed = 0, loaded = 0, info = 0;
    db.callbacks().Register(kTrigHalted, count, &halted);
    db.callbacks().Register(kTrigCompleted, count, &completed);
    db.callbacks().Register(kTrigLoaded, count, &loaded);
    db.callbacks().Register(kTrigInformation, count, &info);
    db.set_halted(false);   // a started run (the database starts halted)
    db.application_loaded();
    EXPECT_TRUE(db.loaded());
    db.set_running(true);
    db.stop();
    db.stop();   // once halted, no second trigger
    EXPECT_EQ(halted, 1);
    db.complete();
    EXPECT_FALSE(db.running());
    EXPECT_EQ(db.start(), 0);   // a completed run does not start again
    // The refused start used up the completed state, so the second one succeeds.
    EXPECT_EQ(db.start(), 1);
    // A writable array, since the parser takes a char pointer. The leading number is the length of
    // the text: 5 for "Hello".
    char text[] = "000005;Hello;";
    db.infomsg(text);
    EXPECT_EQ(db.last_information(), "Hello");
    EXPECT_EQ((std::vector<int>{halted, completed, loaded, info}), (std::vector<int>{1, 1, 1, 1}));
    char bad[] = "7;c1;0;";
    db.Exclude(bad);
    EXPECT_NE(faults().find("Invalid exclude type 7"), std::string::npos);
    // Compared with the value before the call, so the test does not depend on where the context
    // number begins.
    long c0 = db.context();
    db.change_context();
    EXPECT_EQ(db.context(), c0 + 1);
}

}  // namespace
