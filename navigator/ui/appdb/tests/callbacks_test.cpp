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

struct Log {
    std::vector<std::string> calls;
};
struct Entry {
    Log *log;
    const char *name;
    int answer;
};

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
        old = getcwd(b, sizeof b) ? b : "/";
        if (chdir(dir.path().c_str()) != 0)
            ADD_FAILURE();
    }
    ~AppdbCallbacks() override
    {
        if (chdir(old.c_str()) != 0)
            ADD_FAILURE();
    }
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
    EXPECT_EQ(cbs.CallStandard(5, 7), 0);
    EXPECT_NE(faults().find("standard callback 5 is out of range"), std::string::npos);
    cbs.FireTrigger(99, 0);
    EXPECT_NE(faults().find("trigger 99 is out of range"), std::string::npos);
}

int count(void *data, va_list)
{
    ++*static_cast<int *>(data);
    return 0;
}

TEST_F(AppdbCallbacks, StateOperationsFireTheirTriggers)
{
    ApplicationDatabase db(0, 0, 2000);
    int halted = 0, completed = 0, loaded = 0, info = 0;
    db.callbacks().Register(kTrigHalted, count, &halted);
    db.callbacks().Register(kTrigCompleted, count, &completed);
    db.callbacks().Register(kTrigLoaded, count, &loaded);
    db.callbacks().Register(kTrigInformation, count, &info);
    db.application_loaded();
    EXPECT_TRUE(db.loaded());
    db.set_running(true);
    db.stop();
    db.stop();   // once halted, no second trigger
    EXPECT_EQ(halted, 1);
    db.complete();
    EXPECT_FALSE(db.running());
    EXPECT_EQ(db.start(), 0);   // a completed run does not start again
    EXPECT_EQ(db.start(), 1);
    char text[] = "000005;Hello;";
    db.infomsg(text);
    EXPECT_EQ(db.last_information(), "Hello");
    EXPECT_EQ((std::vector<int>{halted, completed, loaded, info}), (std::vector<int>{1, 1, 1, 1}));
    char bad[] = "7;c1;0;";
    db.Exclude(bad);
    EXPECT_NE(faults().find("Invalid exclude type 7"), std::string::npos);
    long c0 = db.context();
    db.change_context();
    EXPECT_EQ(db.context(), c0 + 1);
}

}  // namespace
