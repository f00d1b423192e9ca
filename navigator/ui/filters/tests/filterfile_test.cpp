// Filter files: the writer byte for byte against hand-written files, the
// reader on hand-edited files with every quirk of its rules, round trips,
// the ".flt" completion, the joining of directory and name, and a write
// that fails (the file-size limit cuts it short) leaving the old file
// whole.
#include <gtest/gtest.h>

#include "celvane/testsupport.h"

#include <navfilters/filterfile.h>

#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filterfile;

namespace {

// The demonstration file: slot 1 'a' (x) initial, stop and exclude on
// entry, showview stack on return; slot 2 'b' (y) with nothing else; one
// comment block.
File demo()
{
    File f;
    f.comments = {"/* demo */"};
    f.slots[0].name = "a";
    f.slots[0].expression = "x";
    f.slots[0].initial = true;
    f.slots[0].entry = {"stop", "exclude"};
    f.slots[0].returns = {"showview stack"};
    f.slots[1].name = "b";
    f.slots[1].expression = "y";
    return f;
}

const char kDemo[] = "/* demo */\n"
                     "initial a;\n"
                     "\n"
                     "Filter a(x)\n"
                     "{\n"
                     "\tstop;\n"
                     "\texclude;\n"
                     "returns:\n"
                     "\tshowview stack;\n"
                     "}\n"
                     "\n"
                     "\n"
                     "Filter b(y)\n"
                     "{\n"
                     "}\n";

TEST(FilterFileWriter, TheDemonstrationFileByteForByte)
{
    EXPECT_EQ(text_of(demo()), kDemo);
}

TEST(FilterFileWriter, WhatMakesASlotAndTheInitialLine)
{
    struct Case {
        const char *what;
        File file;
        std::string bytes;
    };
    std::vector<Case> cases;
    {
        Case c{"five empty slots and no comments: nothing", {}, ""};
        cases.push_back(c);
    }
    {
        Case c{"a name alone: an empty pair of parentheses", {}, "\n\nFilter n()\n{\n}\n"};
        c.file.slots[2].name = "n";
        cases.push_back(c);
    }
    {
        Case c{"the initial flag alone writes nothing", {}, "\n\nFilter q(z)\n{\n}\n"};
        c.file.slots[0].initial = true;
        c.file.slots[3].name = "q";
        c.file.slots[3].expression = "z";
        cases.push_back(c);
    }
    {
        Case c{"two initial slots, a line break in the expression",
               {},
               "initial a,c;\n\nFilter a(f(x)\nand g(y))\n{\n\tadd c;\n}\n\n\nFilter c()\n{\nreturns:\n\thideview "
               "message;\n}\n"};
        c.file.slots[0].name = "a";
        c.file.slots[0].expression = "f(x)\nand g(y)";
        c.file.slots[0].initial = true;
        c.file.slots[0].entry = {"add c"};
        c.file.slots[4].name = "c";
        c.file.slots[4].initial = true;
        c.file.slots[4].returns = {"hideview message"};
        cases.push_back(c);
    }
    {
        Case c{"comments alone", {}, "/* one */\n/* two */\n"};
        c.file.comments = {"/* one */", "/* two */"};
        cases.push_back(c);
    }
    for (const Case &c : cases)
        EXPECT_EQ(text_of(c.file), c.bytes) << c.what;
}

TEST(FilterFileReader, TheDemonstrationFileReadsBackAndWritesTheSameBytes)
{
    File f = read(kDemo);
    ASSERT_EQ(f.comments, std::vector<std::string>{"/* demo */"});
    EXPECT_EQ(f.slots[0].name, "a");
    EXPECT_EQ(f.slots[0].expression, "x");
    EXPECT_TRUE(f.slots[0].initial);
    EXPECT_EQ(f.slots[0].entry, (std::vector<std::string>{"stop", "exclude"}));
    EXPECT_EQ(f.slots[0].returns, std::vector<std::string>{"showview stack"});
    EXPECT_EQ(f.slots[1].name, "b");
    EXPECT_FALSE(f.slots[1].initial);
    EXPECT_FALSE(f.slots[2].used());
    EXPECT_EQ(text_of(f), kDemo);
}

TEST(FilterFileReader, HandEditedFiles)
{
    // A comment between two filters moves to the top.
    File moved = read("\n\nFilter a(x)\n{\n}\n/* c */\n\nFilter b(y)\n{\n}\n");
    EXPECT_EQ(text_of(moved), "/* c */\n\n\nFilter a(x)\n{\n}\n\n\nFilter b(y)\n{\n}\n");

    // No filter blocks: five empty slots, the comments written back alone.
    File none = read("/* only */ some words { not } a filter\n");
    for (const Filter &s : none.slots)
        EXPECT_FALSE(s.used());
    EXPECT_EQ(text_of(none), "/* only */\n");

    // 'initial a, b;' flags only 'a': the second name is ' b'.
    File blank = read("initial a, b;\nFilter a(x)\n{\n}\nFilter b(y)\n{\n}\n");
    EXPECT_TRUE(blank.slots[0].initial);
    EXPECT_FALSE(blank.slots[1].initial);

    // Two slots named 'a': every earlier name flags all, the last only the
    // first.
    const std::string twins = "Filter a(x)\n{\n}\nFilter a(y)\n{\n}\nFilter b(z)\n{\n}\n";
    File both = read("initial a,b;" + twins);
    EXPECT_TRUE(both.slots[0].initial && both.slots[1].initial && both.slots[2].initial);
    File first = read("initial b,a;" + twins);
    EXPECT_TRUE(first.slots[0].initial);
    EXPECT_FALSE(first.slots[1].initial);
    EXPECT_TRUE(first.slots[2].initial);

    // ' stop ;; exclude; ' is the one action 'stop ' (trailing blank kept).
    File actions = read("Filter a(x)\n{ stop ;; exclude; }\n");
    EXPECT_EQ(actions.slots[0].entry, std::vector<std::string>{"stop "});

    // Parentheses inside a condition: it ends at the last ")" before "{".
    File parens = read("Filter p(f(x) and g(y))\n{\n}\n");
    EXPECT_EQ(parens.slots[0].expression, "f(x) and g(y)");

    // Blanks inside and around a name are kept.
    File spaced = read("Filter my filter(x)\n{\n}\n");
    EXPECT_EQ(spaced.slots[0].name, "my filter");

    // A block without "(" leaves its slot empty but still counts.
    File empty = read("Filter nothing\n{\n}\nFilter b(y)\n{\n}\n");
    EXPECT_FALSE(empty.slots[0].used());
    EXPECT_EQ(empty.slots[1].name, "b");

    // Only five blocks are read.
    std::string six;
    for (char c : std::string("abcdef"))
        six += std::string("Filter ") + c + "(x)\n{\n}\n";
    File five = read(six);
    EXPECT_EQ(five.slots[4].name, "e");
    EXPECT_EQ(text_of(five).find("Filter f"), std::string::npos);

    // Text after the last ";" and an empty action list.
    File tail = read("Filter t(x)\n{\n\tstop; dangling\nreturns:\n}\n");
    EXPECT_EQ(tail.slots[0].entry, std::vector<std::string>{"stop"});
    EXPECT_TRUE(tail.slots[0].returns.empty());

    // Odd blocks stay inside themselves: a TAB after "Filter", no "{", no
    // ")" before "{", and "initial" with no ";" after it.
    File odd = read("initial x\nFilter\tt(a)\n{\n\tstop;\n}\nFilter u(b\n{\n}\nFilter v(c)}\n");
    EXPECT_EQ(odd.slots[0].name, "t");
    EXPECT_EQ(odd.slots[0].entry, std::vector<std::string>{"stop"});
    EXPECT_EQ(odd.slots[1].name, "u");
    EXPECT_EQ(odd.slots[1].expression, "b\n");
    EXPECT_EQ(odd.slots[2].name, "v");
    EXPECT_EQ(odd.slots[2].expression, "c");
    for (const Filter &s : odd.slots)
        EXPECT_FALSE(s.initial);
}

TEST(FilterFileReader, BraceBlocksCountCommentsToo)
{
    EXPECT_EQ(brace_blocks(""), 0);
    EXPECT_EQ(brace_blocks("{ { }"), 1);
    EXPECT_EQ(brace_blocks("{}}{}"), 2);
    EXPECT_EQ(brace_blocks("{ } {"), 1);
    // Five filters and one pair of braces in a comment: six.
    std::string text = "/* {} */";
    for (int i = 0; i < 5; ++i)
        text += "Filter f(x)\n{\n}\n";
    EXPECT_EQ(brace_blocks(text), 6);
}

TEST(FilterFileNames, CompletionAndJoining)
{
    EXPECT_EQ(completed_name("test"), "test.flt");
    EXPECT_EQ(completed_name("x.flt.bak"), "x.flt.bak");
    EXPECT_EQ(completed_name("/tmp/a.flt.old"), "/tmp/a.flt.old");
    EXPECT_EQ(joined("", "a.flt"), "a.flt");
    EXPECT_EQ(joined("flt", "a.flt"), "flt/a.flt");
    EXPECT_EQ(joined("/home/u/flt/", "a.flt"), "/home/u/flt/a.flt");
    EXPECT_EQ(joined("flt", "/abs/a.flt"), "/abs/a.flt");
    EXPECT_EQ(directory_of("flt/a.flt"), "flt");
    EXPECT_EQ(directory_of("a.flt"), "");
    EXPECT_EQ(name_of("/x/y/a.flt"), "a.flt");
}

class FilterFileWrite : public ::testing::Test {
protected:
    celvane::test::TempDir dir_;
};

TEST_F(FilterFileWrite, ReplacesTheOldFileWholeAndKeepsItsPermissions)
{
    std::string path = dir_.write("a.flt", "old\n");
    chmod(path.c_str(), 0640);
    EXPECT_EQ(write_replacing(path, kDemo), 0);
    EXPECT_EQ(celvane::test::readFile(path), kDemo);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A link keeps pointing at the file, which gets the new text.
    std::string link = dir_.file("link.flt");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(write_replacing(link, "new\n"), 0);
    EXPECT_EQ(celvane::test::readFile(path), "new\n");
    struct stat ls;
    ASSERT_EQ(lstat(link.c_str(), &ls), 0);
    EXPECT_TRUE(S_ISLNK(ls.st_mode));
    // A directory that does not exist: an error and nothing made.
    EXPECT_NE(write_replacing(dir_.file("no/such/b.flt"), "x"), 0);
}

TEST_F(FilterFileWrite, AWriteCutShortLeavesTheOldFileAndNoTemporary)
{
    const std::string old = "Filter kept(x)\n{\n}\n";
    std::string path = dir_.write("kept.flt", old);
    // The file-size limit stops the write part of the way (root is bound
    // by it too); the signal it raises is ignored, so write fails instead.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    File big;
    big.slots[0].name = "big";
    big.slots[0].expression = std::string(5000, 'x');
    int err = write_replacing(path, text_of(big));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(err, EFBIG);
    EXPECT_EQ(celvane::test::readFile(path), old);
    DIR *d = opendir(dir_.path().c_str());
    ASSERT_NE(d, nullptr);
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") {
            EXPECT_EQ(name, "kept.flt") << "a temporary was left behind";
        }
    }
    closedir(d);
}

}  // namespace
