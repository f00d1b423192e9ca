// The engine core built and run without the layers above it (the program
// kstrndb_core: the core's library and a main that registers nothing),
// driven by the scripted navigator over real sockets: the rows the core
// answers itself work, a row whose layer never registered is answered as
// an unknown request is, after one fault line, and a load that nobody can
// read ends the engine with a failure rather than "loaded" over nothing.
#include "fakeNavigator.h"

using namespace fakenav;

namespace {

FakeNavigator::Options coreOnly()
{
    FakeNavigator::Options o;
    // Built among the tests, not in host/bin with the user's programs.
    o.program = "../tests/kstrndb_core";
    return o;
}

size_t count(const std::string &text, const std::string &line)
{
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

TEST(CoreAlone, RowsOfMissingLayersAnswerAsUnknownRequests)
{
    FakeNavigator nav(coreOnly());
    ASSERT_TRUE(nav.start());
    // The core's own rows.
    ASSERT_TRUE(nav.sendText("set_params", "-x 1"));
    EXPECT_EQ(nav.expect("params_set").size, 33u);
    ASSERT_TRUE(nav.sendText("fdb_set", "anything;"));
    nav.expect("fdb_is_set");

    ASSERT_TRUE(nav.sendText("no_such_request", "x;"));
    Record unknown = nav.expect("error");
    EXPECT_EQ(unknown.lpText(), "MM_InternalError");
    // One row of each layer above: the database's, the parser's, the
    // run-time model's, each with the unknown request's reply.
    for (const char *name : {"list_classes", "set_ks_macros", "list_threads"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(nav.sendText(name, "1;"));
        Record r = nav.expect("error");
        EXPECT_EQ(r.payload, unknown.payload);
        EXPECT_EQ(count(nav.faultLog(), std::string("request ") + name + " has no handler"), 1u) << nav.faultLog();
    }
    // Still serving.
    ASSERT_TRUE(nav.sendText("ignore_modules", "a;b;"));
    nav.expect("modules_ignored");
}

TEST(CoreAlone, ALoadWithNothingToReadItFails)
{
    FakeNavigator nav(coreOnly());
    ASSERT_TRUE(nav.start());
    ASSERT_TRUE(nav.sendText("load", "src;"));
    EXPECT_TRUE(exitedWith(nav.waitExit(), 1));
    EXPECT_NE(nav.faultLog().find("no layer reads the source list"), std::string::npos) << nav.faultLog();
}

}  // namespace
