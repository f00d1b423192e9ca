// Include searches while a load runs: the same file found as a search
// without the load's memory finds it, and a name missing from every
// directory of the path costs the file system nothing once each directory
// has been listed, and one that is there is asked for once a load.
#include "parsertest.h"

#include <navbase/pathlist.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>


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

TEST_F(CxxParseIncludeSearch, EachDirectoryLeadsTheRestOfThePathInTurn)
{
    // A load's own include path follows the directory being read in the
    // source path; what the rest of the path answers is kept from one
    // directory to the next, so a directory's own header and the name as
    // written must still come first. A directory or a FIFO named like a
    // header is passed over wherever it stands, as the compiler passes it
    // (Qt's <QtWidgets> is a directory on the path before it is the
    // module's header), and the FIFO's open must not wait for a writer.
    include_set_paths({});
    parsertest::write_at(dir, "tail1/common.h", "int c1;\n");
    parsertest::write_at(dir, "tail2/common.h", "int c2;\n");
    parsertest::write_at(dir, "tail2/only2.h", "int o;\n");
    parsertest::write_at(dir, "src/b/common.h", "int cb;\n");
    parsertest::write_at(dir, "src/b/only2.h", "int ob;\n");
    parsertest::write_at(dir, "written/w.h", "int w;\n");
    parsertest::write_at(dir, "tail2/written/w.h", "int w2;\n");
    std::filesystem::create_directories(dir.path() + "/src/c/common.h");
    std::filesystem::create_directories(dir.path() + "/tail1/only2.h");
    std::filesystem::create_directories(dir.path() + "/written/Mod");
    parsertest::write_at(dir, "tail2/written/Mod", "int m;\n");
    std::filesystem::create_directories(dir.path() + "/src/d");
    ASSERT_EQ(mkfifo((dir.path() + "/src/d/common.h").c_str(), 0600), 0) << strerror(errno);
    // A header in a folder ("QtCore/qglobal.h"): the directory's own folder
    // first, and a file named like the folder is none.
    parsertest::write_at(dir, "src/b/sub/own.h", "int sb;\n");
    parsertest::write_at(dir, "tail2/sub/own.h", "int s2;\n");
    parsertest::write_at(dir, "src/c/sub", "int f;\n");
    struct Case {
        const char *src, *name, *found;  // found: relative to the fixture, "" for none
    };
    const Case cases[] = {
        {"a", "common.h", "tail1/common.h"},
        {"b", "common.h", "src/b/common.h"},  // its own header first
        {"c", "common.h", "tail1/common.h"},  // a directory of its own is passed over
        {"d", "common.h", "tail1/common.h"},  // and so is a FIFO, without waiting
        {"a", "common.h", "tail1/common.h"},
        {"a", "only2.h", "tail2/only2.h"},  // a directory in the rest of the path too
        {"a", "written/Mod", "tail2/written/Mod"},  // and one as written
        {"b", "only2.h", "src/b/only2.h"},
        {"a", "written/w.h", "written/w.h"},  // as written, from the working directory
        {"b", "written/w.h", "written/w.h"},
        {"b", "absent.h", ""},
        {"b", "sub/own.h", "src/b/sub/own.h"},
        {"a", "sub/own.h", "tail2/sub/own.h"},
        {"c", "sub/own.h", "tail2/sub/own.h"},
        {"b", "sub/absent.h", ""},
        {"b", "../b/only2.h", "src/b/../b/only2.h"},  // a folder of the name's own, "..", as it is
    };
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    for (bool load : {false, true}) {
        include_search_memo(load);
        for (const Case &c : cases) {
            std::string path = dir.path() + "/src/" + c.src + ";" + dir.path() + "/tail1;" + dir.path() + "/tail2";
            set_vizo_source_path(path.c_str());
            std::string want = !*c.found ? "" : c.found[0] == 'w' ? c.found : dir.path() + "/" + c.found;
            EXPECT_EQ(include_search(c.name), want) << c.src << " " << c.name << (load ? " in a load" : "");
        }
        include_search_memo(false);
    }
    EXPECT_EQ(chdir(old), 0);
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

TEST_F(CxxParseIncludeSearch, AFolderMissingFromItsParentsListingIsNotOpened)
{
    // The name as written is tried from the working directory too.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    include_search_memo(true);
    // Lists the source directory, the include path's directories and the
    // working directory.
    EXPECT_EQ(in("a", "absent.h"), "");
    long before = include_search_directories_read();
    // Of src/a/sub, inc1/sub and inc2/sub only the one that is there is
    // opened; so is nothing below a folder that is missing.
    EXPECT_EQ(in("a", "sub/deep.h"), dir.path() + "/inc2/sub/deep.h");
    EXPECT_EQ(in("a", "none/deeper/x.h"), "");
    EXPECT_EQ(include_search_directories_read(), before + 1);
    // A folder made after a load's listing is found by the next load.
    include_search_memo(false);
    parsertest::write_at(dir, "src/a/none/deeper/x.h", "int x;\n");
    include_search_memo(true);
    EXPECT_EQ(in("a", "none/deeper/x.h"), dir.path() + "/src/a/none/deeper/x.h");
    EXPECT_EQ(chdir(old), 0);
}

}  // namespace
