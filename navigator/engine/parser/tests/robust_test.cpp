// Bad input and the per-file set-up: stop on the first error, known error
// places, includes, the reset between top files, and corpus files cut short
// or with bytes spliced in (this program also runs under the address and
// undefined-behaviour sanitizers).
#include "parsertest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace parsertest;

namespace {

const std::string kCorpus = celvane::test::sourcePath("navigator/engine/parser/tests/corpus");

// The match is on the whole recorded text, line number included, so a declaration reported at a
// shifted line counts as absent.
bool has(const RecordingBuilder &b, const std::string &call)
{
    return std::find(b.calls.begin(), b.calls.end(), call) != b.calls.end();
}

TEST(CxxParseRobust, OptionLettersGiveFlags)
{
    // Letters are ORed together, so their order does not matter but their case does: "X" sets
    // syntax checking while "x", further down, sets nothing.
    EXPECT_EQ(parser_flags_from_letters("s"), SYMP_STOP_ON_FIRST_ERROR);
    EXPECT_EQ(parser_flags_from_letters("Xfv"), SYMP_SYNTAX_CHECKING | SYMP_FULL | SYMP_VERBOSE);
    // Every letter of the load's option text, and "D", which sets nothing.
    EXPECT_EQ(parser_flags_from_letters("dvscCMfSTIX"), 0x7ff);
    EXPECT_EQ(parser_flags_from_letters("D"), 0);
    EXPECT_EQ(parser_flags_from_letters("vDTCM"), SYMP_VERBOSE | SYMP_TDIAGNOSTIC | SYMP_FILE_CACHING | SYMP_MACRO_CHECKING);
    EXPECT_EQ(parser_flags_from_letters("xyz"), 0);
}

TEST(CxxParseRobustDeath, StopOnFirstErrorExitsWithFailureAtAnUnlistedPlace)
{
    celvane::test::TempDir dir;
    // Line 149 is not listed for this file; line 181 is.
    std::string text;
    for (int i = 1; i < 149; ++i)
        text += "int v" + std::to_string(i) + ";\n";
    text += "}\n";
    std::string path = write_at(dir, "stl/rawaloc.h", text);
    ParseSetup setup;
    setup.flags = parser_flags_from_letters("s");
    RecordingBuilder b;
    // The parse ends the process, so EXPECT_EXIT runs it in a child and the remaining tests still
    // run.
    EXPECT_EXIT(parse_file(path.c_str(), &b, setup), testing::ExitedWithCode(1), "");
}

TEST(CxxParseRobust, StopOnFirstErrorGoesOnAtAKnownPlace)
{
    celvane::test::TempDir dir;
    std::string text;
    for (int i = 1; i < 181; ++i)
        text += "int v" + std::to_string(i) + ";\n";
    text += "}\nint after(void) { return 0; }\n";
    std::string path = write_at(dir, "lib/stl/rawaloc.h", text);
    ParseSetup setup;
    setup.flags = parser_flags_from_letters("s");
    RecordingBuilder b;
    collect_errors();
    EXPECT_EQ(parse_file(path.c_str(), &b, setup), 0);
    // A listed place only keeps the parse from stopping; the error is still reported, once.
    EXPECT_EQ(errors().messages.size(), 1u);
    EXPECT_TRUE(has(b, "impl after(void) line 182"));
    // The hook is global, so it is cleared to keep this test's collector out of later tests.
    error_hook = nullptr;
    EXPECT_TRUE(known_errors_find(158, "/usr/include/pathstr.h"));
    // The path may have directories in front and mix both kinds of slash, but the line must match
    // exactly: 158 is found for pathstr.h and 159 is not.
    EXPECT_TRUE(known_errors_find(149, "x/ntkit\\ratio.h"));
    EXPECT_FALSE(known_errors_find(159, "/usr/include/pathstr.h"));
}

TEST(CxxParseRobust, EveryTopFileStartsAtDepthZeroWithNoOpenClass)
{
    celvane::test::TempDir dir;
    // Leaves three braces and a class open at the end of the file. If that state leaked, the
    // declarations of good.cpp would be taken as nested.
    std::string bad = write_at(dir, "bad.cpp", "class Open { int x;\n{ {\n");
    std::string good = write_at(dir, "good.cpp", "typedef struct { int a; } T;\nT t;\nint f(void) { return 0; }\n");
    RecordingBuilder b1, b2;
    collect_errors();
    // The result is ignored because only the state this parse leaves behind matters.
    parse_file(bad.c_str(), &b1, {});
    errors().messages.clear();
    EXPECT_EQ(parse_file(good.c_str(), &b2, {}), 0);
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
    // The unnamed struct is declared as "[Anonymous0]", then named by the
    // typedef.
    EXPECT_TRUE(has(b2, "class [Anonymous0] line 1 anonymous"));
    EXPECT_TRUE(has(b2, "rename [Anonymous0] T"));
    EXPECT_TRUE(has(b2, "impl f(void) line 3"));
    EXPECT_EQ(curly_depth, 0);
    error_hook = nullptr;
}

TEST(CxxParseRobust, IncludesAreFoundReadOnceAndClosedAtTheirEnd)
{
    celvane::test::TempDir dir;
    write_at(dir, "src/local.h", "#ifndef LOCAL_H\n#define LOCAL_H\nclass Local { int l; };\n#endif\n");
    // Ends inside a false conditional: it is closed at the header's end, so
    // the includer is not skipped from there on.
    write_at(dir, "inc/sys.h", "class Sys { int s; };\n#define OPEN 1\n#if 0\nint hidden;\n");
    // Has no include guard, so only the parser's own read-once rule can keep Once from being
    // declared twice.
    write_at(dir, "inc/once.h", "class Once { int o; };\n");
    std::string top = write_at(dir, "src/top.cpp",
                               "#include \"local.h\"\n#include <sys.h>\n#include \"once.h\"\n"
                               "#include \"once.h\"\n#include \"local.h\"\n#include <missing.h>\n"
                               "#ifdef OPEN\nint open_seen;\n#endif\nLocal a; Sys b; Once c;\nint g(void) { return 0; }\n");
    RecordingBuilder b;
    ParseSetup setup;
    // Only inc is listed, yet local.h must be found in src, beside the top file.
    setup.include_dirs = {dir.path() + "/inc"};
    collect_errors();
    EXPECT_EQ(parse_file(top.c_str(), &b, setup), 0);
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
    int once = 0;
    // rfind with position 0 tests for a prefix, and each match adds 1.
    for (const std::string &c : b.calls)
        once += c.rfind("class Once", 0) == 0;
    EXPECT_EQ(once, 1);
    EXPECT_TRUE(has(b, "class Local line 3"));
    EXPECT_TRUE(has(b, "class Sys line 1"));
    EXPECT_TRUE(has(b, "impl g(void) line 11"));
    error_hook = nullptr;
}

TEST(CxxParseRobust, QuotedIncludesSearchThePathNotTheIncludersDirectory)
{
    // "y.h" beside the including header is not looked at: both forms of
    // include go along the same path, where inc/y.h stands first.
    celvane::test::TempDir dir;
    write_at(dir, "inc/a/x.h", "#include \"y.h\"\n");
    write_at(dir, "inc/a/y.h", "class Beside { int b; };\n");
    write_at(dir, "inc/y.h", "class OnPath { int p; };\n");
    std::string top = write_at(dir, "src/top.cpp", "#include <a/x.h>\nint v;\n");
    RecordingBuilder b;
    ParseSetup setup;
    setup.include_dirs = {dir.path() + "/inc"};
    EXPECT_EQ(parse_file(top.c_str(), &b, setup), 0);
    EXPECT_TRUE(has(b, "class OnPath line 1"));
    EXPECT_FALSE(has(b, "class Beside line 1"));
}

TEST(CxxParseRobust, CutAndSplicedCorpusFilesParseToTheEnd)
{
    // The fixed seed gives the same variants on every run, so a failing one can be reproduced.
    std::mt19937 rng(1996);
    celvane::test::TempDir dir;
    int parses = 0;
    for (const char *name : {"shapes.cpp", "shapes.h", "queue.c", "linkage.cpp"}) {
        std::string text = slurp(kCorpus + "/" + name);
        // Keeps the corpus file's extension, ".cpp" for "shapes.cpp", because the extension
        // decides whether the text is scanned as C or C++.
        std::string ext = std::string(name).substr(std::string(name).rfind('.'));
        std::vector<std::string> variants;
        // Cuts fall at 0, 41, 82 and so on, so the first variant is an empty file.
        for (size_t cut = 0; cut < text.size(); cut += 41)
            variants.push_back(text.substr(0, cut));
        for (int i = 0; i < 40; ++i) {
            std::string v = text;
            // Needs a non-empty corpus file, since the modulus is its size.
            size_t at = rng() % v.size();
            std::string junk;
            // Inserts 1 to 8 bytes of any value, NUL and those above 127 included.
            for (int k = int(rng() % 8) + 1; k > 0; --k)
                junk += char(rng() % 256);
            v.insert(at, junk);
            variants.push_back(v);
        }
        for (const std::string &v : variants) {
            std::string path = write_at(dir, std::string("v") + ext, v);
            RecordingBuilder b;
            collect_errors();
            int r = parse_file(path.c_str(), &b, {});
            // Errors are expected here; the parse has only to return, with a result from 0 to 2.
            EXPECT_TRUE(r >= 0 && r <= 2) << r;
            ++parses;
        }
    }
    error_hook = nullptr;
    // The spliced variants alone number 4 * 40 = 160, so the bound shows that the loops really
    // ran.
    EXPECT_GT(parses, 100);
}

}  // namespace
