// Include searches while a load runs: the same file found as a search
// without the load's memory finds it, and a name missing from every
// directory of the path costs the file system nothing once each directory
// has been listed, and one that is there is asked for once a load.
#include "parsertest.h"

#include <navbase/pathlist.h>

#include <gtest/gtest.h>

#include <filesystem>


namespace {

class CxxParseIncludeSearch : public testing::Test {
protected:
    void SetUp() override
    {
        parsertest::write_at(dir, "inc2/sub/deep.h", "int d;\n");
        parsertest::write_at(dir, "inc3/found.h", "int f;\n");
        parsertest::write_at(dir, "src/b/local.h", "int l;\n");
        std::filesystem::create_directories(dir.path() + "/inc1");
        // A directory named like a header: met first, it ends the search.
        std::filesystem::create_directories(dir.path() + "/src/a/local.h");
        std::filesystem::create_directories(dir.path() + "/src/c");
        include_set_paths({dir.path() + "/inc1", dir.path() + "/inc2", dir.path() + "/inc3"});
    }
    void TearDown() override
    {
        include_search_memo(false);
        include_set_paths({});
        set_vizo_source_path("");
    }
    // The directory being read leads the source path, as the driver puts it.
    std::string in(const std::string &src, const std::string &name)
    {
        set_vizo_source_path((dir.path() + "/src/" + src).c_str());
        return include_search(name);
    }
    celvane::test::TempDir dir;
};

TEST_F(CxxParseIncludeSearch, ALoadFindsWhatEachSearchFinds)
{
    struct Case {
        const char *src, *name, *found;  // found: relative to the fixture, "" for none
    };
    const Case cases[] = {
        {"a", "found.h", "inc3/found.h"},
        {"a", "sub/deep.h", "inc2/sub/deep.h"},
        {"a", "absent.h", ""},
        {"a", "sub/absent.h", ""},
        {"a", "local.h", ""},  // a directory
        {"b", "local.h", "src/b/local.h"},
        {"a", "../b/local.h", "src/a/../b/local.h"},
        {"a", "sub", ""},
        {"c", "found.h", "inc3/found.h"},
        {"c", "local.h", ""},
    };
    for (bool load : {false, true}) {
        include_search_memo(load);
        for (const Case &c : cases) {
            std::string want = *c.found ? dir.path() + "/" + c.found : "";
            EXPECT_EQ(in(c.src, c.name), want) << c.src << " " << c.name << (load ? " in a load" : "");
        }
        include_search_memo(false);
    }
}

TEST_F(CxxParseIncludeSearch, AMissingNameAsksNothingOnceItsDirectoriesAreListed)
{
    include_search_memo(true);
    EXPECT_EQ(in("a", "absent.h"), "");
    EXPECT_EQ(in("a", "found.h"), dir.path() + "/inc3/found.h");
    // Another directory leads the path: the same names are searched again,
    // and neither is asked of the file system again (the file that is there
    // was looked at once for the load).
    long before = include_search_questions();
    EXPECT_EQ(in("b", "absent.h"), "");
    EXPECT_EQ(include_search_questions(), before);
    EXPECT_EQ(in("b", "found.h"), dir.path() + "/inc3/found.h");
    EXPECT_EQ(include_search_questions(), before);
    // A file made after a load's listing is found by the next load.
    include_search_memo(false);
    parsertest::write_at(dir, "src/c/absent.h", "int a;\n");
    include_search_memo(true);
    EXPECT_EQ(in("c", "absent.h"), dir.path() + "/src/c/absent.h");
}

}  // namespace
