// The request table's handlers as the layers above the core register
// them: refusals of a row the core answers, of a second handler and of a
// number the table lacks, each with its fault line.
#include "engine.h"
#include "handlers.h"
#include "replytable.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <unistd.h>

using celvane::test::readFile;
using celvane::test::TempDir;

namespace {

// Fault lines go to the working directory's fault log.
struct InDir {
    TempDir dir;
    std::string old;
    InDir()
    {
        char cwd[4096];
        EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old = cwd;
        EXPECT_EQ(chdir(dir.path().c_str()), 0);
    }
    ~InDir()
    {
        engine_forget_registrations();
        EXPECT_EQ(chdir(old.c_str()), 0);
    }
    std::string faults() { return readFile(dir.file(".ruduvozerror")); }
};

int calls = 0;
void counted(Control &) { ++calls; }

TEST(Handlers, RegisteredOnceForARowOfALayerAbove)
{
    InDir d;
    const int listClasses = request_number("list_classes");
    // The core alone answers its own rows and none of the layers' rows.
    EXPECT_TRUE(request_has_handler(request_number("run")));
    EXPECT_FALSE(request_has_handler(listClasses));

    EXPECT_TRUE(register_request_handler(listClasses, counted));
    EXPECT_TRUE(request_has_handler(listClasses));
    request_by_number(listClasses)->call(*static_cast<Control *>(nullptr));
    EXPECT_EQ(calls, 1);

    struct Refused {
        const char *what;
        int number;
        const char *fault;
    } refused[] = {
        {"a second handler", listClasses, "a second handler for request list_classes refused"},
        {"a row the core answers", request_number("stop"), "a second handler for request stop refused"},
        {"a number the table lacks", 4061, "a handler for request number 4061, which the table lacks, refused"},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(register_request_handler(r.number, counted));
        EXPECT_NE(d.faults().find(r.fault), std::string::npos) << d.faults();
    }
    // The first handler stays.
    EXPECT_EQ(request_by_number(listClasses)->call, &counted);
    engine_forget_registrations();
    EXPECT_FALSE(request_has_handler(listClasses));
    EXPECT_TRUE(request_has_handler(request_number("stop")));
}

TEST(Handlers, StagesCallEveryLayerAndAskTheOneThatAnswers)
{
    InDir d;
    static std::string order;
    order.clear();
    EngineStages lower, upper, second;
    lower.started = [] { order += "lower "; };
    lower.read_sources = [](const char *, const char *, int) { return 7; };
    upper.started = [] { order += "upper "; };
    second.read_sources = [](const char *, const char *, int) { return 9; };
    register_engine_stages(lower);
    register_engine_stages(upper);
    register_engine_stages(second);
    engine_stage_started();
    EXPECT_EQ(order, "lower upper ");
    EXPECT_EQ(engine_read_sources("", "", 0), 7);
    EXPECT_NE(d.faults().find("a second answer to read_sources refused"), std::string::npos) << d.faults();
    // Questions nobody answers: no program, no source reading (said once).
    engine_forget_registrations();
    EXPECT_FALSE(engine_program_running());
    EXPECT_FALSE(engine_start_program(0, false, ""));
    EXPECT_EQ(engine_read_sources("", "", 0), 0);
    EXPECT_NE(d.faults().find("no layer reads the source list"), std::string::npos);
}

}  // namespace
