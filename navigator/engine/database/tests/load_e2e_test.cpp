// Source paths that hold ";" through the real engine: a module of such a
// name is skipped and an included header of such a name is kept out of
// every reply, each with a fault line naming it, and the engine loads on.
#include "fakeNavigator.h"

#include <sys/stat.h>

using namespace fakenav;

namespace {

class DbLoad : public testing::TestWithParam<std::string> {};

TEST_P(DbLoad, SemicolonsInSourcePathsAreSkippedWithAFaultLine)
{
    TempDir proj;
    mkdir(proj.file("src").c_str(), 0700);
    proj.write("src/good.cpp", "#include \"odd;inc.h\"\nclass Good { };\nint good() { return odd(); }\n");
    proj.write("src/odd;inc.h", "inline int odd() { return 1; }\nclass Odd { };\n");
    proj.write("src/bad;name.cpp", "class Bad { };\n");
    FakeNavigator::Options o;
    o.program = GetParam();
    FakeNavigator nav(o);
    ASSERT_TRUE(nav.start());
    ASSERT_TRUE(nav.sendText("set_ks_source_xtn", "cpp;"));
    nav.expect("ks_source_xtn_set");
    std::string src = proj.file("src");
    ASSERT_TRUE(nav.sendText("load", src + ";"));
    int texts = 0;
    for (;;) {
        auto r = nav.receive();
        ASSERT_TRUE(r.has_value()) << "no \"loaded\" after " << texts << " texts";
        if (r->name == "loaded")
            break;
        ASSERT_EQ(r->name, "information");
        texts++;
        ASSERT_TRUE(nav.release());
    }
    EXPECT_GE(texts, 3);   // reading, and each of the two files parsed
    ASSERT_TRUE(nav.sendText("unload"));
    EXPECT_EQ(nav.waitExit(), 0);
    std::string faults = nav.faultLog();
    EXPECT_NE(faults.find("source path " + src + "/bad;name.cpp holds ';': skipped"), std::string::npos) << faults;
    EXPECT_NE(faults.find("source path " + src + "/odd;inc.h holds ';'"), std::string::npos) << faults;
}

INSTANTIATE_TEST_SUITE_P(Builds, DbLoad, testing::Values("kstrndb", "kstrndb_asan"));

}  // namespace
