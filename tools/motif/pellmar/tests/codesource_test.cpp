// The code sources without a display: a source file's lines, tab stops
// and labels, the mixed view with its address ranges, and target-memory
// blocks, with the scripts they call ("downtcl gdbFileLineInfo",
// "disassembleRange") played by Tcl procedures.
//
// The framework's main() calls appMain(); here appMain runs the tests.
#include <gtest/gtest.h>

#include "celvane/testsupport.h"

// Xlib last: its macros clash with the test framework's names.
#include "codeview.h"

using celvane::test::TempDir;

static int mode = 0;
int srcDisplayModeGet() { return mode; }
void MotifUserInterface::build() {}

namespace {

Tcl_Interp *ip() { return motifUserInterface.interp(); }
std::string eval(const std::string &s)
{
    Tcl_Eval(ip(), s.c_str());
    return Tcl_GetStringResult(ip());
}

struct CodeSources : ::testing::Test {
    void SetUp() override
    {
        mode = 0;
        eval("set calls {}; set notices 0; proc noticePost {args} {incr ::notices}; proc noticeUnpost {args} {}");
        // 4-byte instructions, "fn" at 0x1000.
        eval("proc disassembleRange {s e} {lappend ::calls [format {%#x %#x} $s $e]; set l {};"
             " for {set a $s} {$a < $e} {incr a 4} {"
             "  lappend l [expr {$a == 0x1000 ? [format \"%#x <fn>:\\tnop\" $a]"
             "                                 : [format \"%#x <fn+%d>:\\tli\\tr3,1\" $a [expr {$a - 0x1000}]]}]};"
             " list $s $e $l}");
    }
};

}  // namespace

TEST_F(CodeSources, SourceLinesTabsAndLabels)
{
    TempDir dir;
    std::string path = dir.write("t.c", "ab\tX\n\tint y;\nlast");
    TargetRamCodeSource ram;
    FileCodeSource src(path.c_str(), &ram);
    int fc = -1;
    EXPECT_EQ(src.lineCount(), 3);
    EXPECT_EQ(std::string(src.lineText(0, &fc)), "ab      X");
    EXPECT_EQ(fc, 0);
    EXPECT_EQ(std::string(src.lineText(1, &fc)), "        int y;");
    EXPECT_EQ(std::string(src.lineLabel(1)), "   2");
    EXPECT_EQ(src.description(2), path + " 3");
    EXPECT_EQ(std::string(src.baseName()), "t.c");
    EXPECT_EQ(src.displayLine(2, -1), 1);
    EXPECT_EQ(src.displayLine(99, -1), 2);   // out of range: the last line
    // A file that cannot be read has no lines.
    FileCodeSource missing(dir.file("none.c").c_str(), &ram);
    EXPECT_EQ(missing.lineCount(), 0);
}

TEST_F(CodeSources, MixedViewWithTwoRangesOnALine)
{
    TempDir dir;
    std::string path = dir.write("m.c", "first\nsecond\n");
    eval("proc downtcl {args} {lappend ::asked $args; return {{1 0x1000 0x1008} {2 0x1008 0x100c} {1 0x1010 0x1014} {9 0x1 0x2} {x y}}}");
    TargetRamCodeSource ram;
    FileCodeSource src(path.c_str(), &ram);
    mode = 1;
    ASSERT_EQ(src.lineCount(), 6);
    EXPECT_EQ(eval("set asked"), "{gdbFileLineInfo m.c}");
    int fc = -1;
    struct Row {
        int line;
        std::string text, label;
        int fc;
    } rows[] = {
        {0, "first", "   1", 0},
        {1, "     1000 fn             nop", "", 1},
        {2, "     1004                li      r3,1", "", 1},
        {3, "*    1010                li      r3,1", "", 1},   // the line's second range
        {4, "second", "   2", 0},
        {5, "     1008                li      r3,1", "", 1},
    };
    for (auto &r : rows) {
        EXPECT_EQ(std::string(src.lineText(r.line, &fc)), r.text) << r.line;
        EXPECT_EQ(fc, r.fc) << r.line;
        EXPECT_EQ(std::string(src.lineLabel(r.line)), r.label) << r.line;
    }
    EXPECT_EQ(src.description(3), "address 0x1010");
    EXPECT_EQ(src.displayLine(1, 0x1010), 3);
    EXPECT_EQ(src.displayLine(1, 0x1002), 2);   // the next instruction of its range
    EXPECT_EQ(src.displayLine(1, -1), 0);
    EXPECT_EQ(src.displayLine(2, 0x1008), 5);
    EXPECT_EQ(eval("set notices"), "1");
    // Mode 0 shows the source lines alone again.
    mode = 0;
    EXPECT_EQ(src.lineCount(), 2);
    EXPECT_EQ(std::string(src.lineText(1, &fc)), "second");
}

TEST_F(CodeSources, FailedMixedViewIsNotTriedAgain)
{
    TempDir dir;
    std::string path = dir.write("f.c", "one\ntwo\n");
    eval("set asked 0; proc downtcl {args} {incr ::asked; error {no symbol table}}");
    TargetRamCodeSource ram;
    FileCodeSource src(path.c_str(), &ram);
    mode = 1;
    EXPECT_EQ(src.lineCount(), 2);
    EXPECT_EQ(src.lineCount(), 2);
    EXPECT_EQ(eval("set asked"), "1");
}

TEST_F(CodeSources, TargetMemoryBlocks)
{
    TargetRamCodeSource ram;
    int slot = -1, index = -1;
    ASSERT_TRUE(ram.context(0x1000, &slot, &index));
    EXPECT_EQ(index, 0);
    int fc = -1;
    EXPECT_EQ(ram.lineCount(), 64);
    EXPECT_EQ(std::string(ram.lineText(0, &fc)), "    1000 fn             nop");
    EXPECT_EQ(fc, 1);
    EXPECT_EQ(ram.description(999), "address 0x10fc");   // past the end: the last one
    EXPECT_EQ(ram.displayLine(0, 0x1006), 2);
    EXPECT_EQ(ram.displayLine(0, 0x2000), -1);
    // 100 bytes behind the end: the block grows; 200 bytes: a new block.
    ASSERT_TRUE(ram.context(0x1164, &slot, &index));
    int grown = slot;
    EXPECT_EQ(ram.lineCount(), 128);
    ASSERT_TRUE(ram.context(0x12c8, &slot, &index));
    EXPECT_NE(slot, grown);
    EXPECT_EQ(eval("set calls"), "{0x1000 0x1100} {0x1100 0x1200} {0x12c8 0x13c8}");
    // 64-bit addresses stay whole.
    ASSERT_TRUE(ram.context(0x555555555000ull, &slot, &index));
    EXPECT_EQ(ram.description(0), "address 0x555555555000");
    // A script error gives no context.
    eval("proc disassembleRange {s e} {error unreadable}");
    EXPECT_FALSE(ram.context(0x9000, &slot, &index));
}

void appMain()
{
    motifUserInterface.tclInit();
    int argc = 0;
    char **argv = nullptr;
    motifUserInterface.argListGet(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    exit(RUN_ALL_TESTS());
}
