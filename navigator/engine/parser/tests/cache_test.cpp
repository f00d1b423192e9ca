// The per-file symbol cache: headers replayed for later top files instead of
// read again, re-read when a macro they tested changed, skipped when met
// twice in one top file, and dropped when the cache outgrows its limit.
#include "parsertest.h"
#include "includer.h"
#include "symcache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <map>
#include <set>

using namespace parsertest;

namespace {

std::vector<std::string> infos;
void record_info(const char *text) { infos.emplace_back(text); }

class CxxParseCache : public testing::Test {
protected:
    void SetUp() override
    {
        infos.clear();
        info_hook = record_info;
        collect_errors();
        symcache_clear();
        write("inc/common.h", "#ifndef COMMON_H\n#define COMMON_H\n#define LIMIT 3\ntypedef int Count;\n"
                              "class Base { int b; };\n#include \"deep.h\"\n#endif\n");
        write("inc/deep.h", "typedef long Deep;\n");
        write("inc/feature.h", "#ifdef FOO\ntypedef int T;\n#endif\n");
        write("one.cpp", "#include <common.h>\nCount a;\n");
        write("two.cpp", "#include <common.h>\n#include <common.h>\nCount b; Deep d; Base *p; int n = LIMIT;\n"
                         "int g(void) { return 0; }\n");
        setup.include_dirs = {dir.path() + "/inc"};
    }
    void TearDown() override
    {
        info_hook = nullptr;
        error_hook = nullptr;
        symcache_clear();
    }
    void write(const std::string &rel, const std::string &text) { write_at(dir, rel, text); }
    int parse(const std::string &rel, RecordingBuilder &b)
    {
        return parse_file((dir.path() + "/" + rel).c_str(), &b, setup);
    }
    bool said(const std::string &text) { return std::find(infos.begin(), infos.end(), text) != infos.end(); }
    // A case's top file `i` ("<root>/t<i>.cpp" holding `text`) parsed with
    // the progress texts of its own alone, without an error.
    void parse_top_alone(const std::string &root, size_t i, const std::string &text, const char *what)
    {
        std::string top = root + "/t" + std::to_string(i) + ".cpp";
        write(top, text);
        infos.clear();
        collect_errors();
        RecordingBuilder b;
        EXPECT_EQ(parse(top, b), 0) << what << ", top file " << i;
        EXPECT_TRUE(errors().messages.empty()) << what << ", top file " << i << ": " << errors().messages[0];
    }
    static int count(const RecordingBuilder &b, const std::string &prefix)
    {
        int n = 0;
        for (const std::string &c : b.calls)
            n += c.rfind(prefix, 0) == 0;
        return n;
    }
    celvane::test::TempDir dir;
    ParseSetup setup;
};

TEST_F(CxxParseCache, HeadersAreReplayedForLaterTopFiles)
{
    setup.flags = parser_flags_from_letters("Cf");
    RecordingBuilder b1, b2;
    EXPECT_EQ(parse("one.cpp", b1), 0);
    EXPECT_EQ(count(b1, "class Base"), 1);
    infos.clear();
    EXPECT_EQ(parse("two.cpp", b2), 0);
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
    // Progress texts name a header as the #include gave it.
    EXPECT_TRUE(said("   reinserting common.h"));
    EXPECT_TRUE(said("   reinserting deep.h"));
    EXPECT_TRUE(said("   already processed common.h"));
    EXPECT_EQ(count(b2, "class Base"), 0) << "the header was read again";
    EXPECT_EQ(count(b2, "impl g(void) line 4"), 1);
}

TEST_F(CxxParseCache, AHeaderWhoseParseFailedIsReplayedToo)
{
    // Read again it would fail again, the same way: its record stands.
    write("inc/broken.h", "typedef int Count2;\nint broken = ;\nclass After { int a; };\n");
    write("a.cpp", "#include <broken.h>\nCount2 a;\n");
    write("b.cpp", "#include <broken.h>\nCount2 b; After *p;\n");
    // "v", not "f": the error would be a fault line in the fault log.
    setup.flags = parser_flags_from_letters("Cv");
    RecordingBuilder b1, b2;
    parse("a.cpp", b1);
    EXPECT_FALSE(errors().messages.empty()) << "the header should fail to parse";
    EXPECT_EQ(count(b1, "class After"), 1);
    EXPECT_TRUE(said("   parsing include " + dir.path() + "/inc/broken.h"));
    collect_errors();
    infos.clear();
    EXPECT_EQ(parse("b.cpp", b2), 0);
    EXPECT_FALSE(said("   parsing include " + dir.path() + "/inc/broken.h")) << "read again";
    EXPECT_TRUE(errors().messages.empty()) << "read again: " << errors().messages[0];
}

// Unnamed classes are numbered in the order a run meets them, the headers'
// too: a header replayed takes as many numbers as a reading of it does, so
// a later unnamed class gets the same name with the cache as without it
// (a typedef that names one gives its number back).
TEST_F(CxxParseCache, AReplayedHeaderTakesItsUnnamedClassesNumbers)
{
    write("inc/anon.h", "#ifndef ANON_H\n#define ANON_H\nclass Holder { struct { int a; } first; };\n"
                        "typedef struct { int t; } Named;\nstruct { int g; } loose;\n#endif\n");
    write("a.cpp", "#include <anon.h>\nint a;\n");
    write("b.cpp", "#include <anon.h>\nstruct { int z; } mine;\n");
    auto last_class = [](const RecordingBuilder &b) {
        std::string last;
        for (const std::string &c : b.calls)
            if (c.rfind("class [Anonymous", 0) == 0)
                last = c;
        return last;
    };
    std::string names[2];
    for (int cached = 0; cached < 2; ++cached) {
        symcache_clear();
        infos.clear();
        setup.flags = parser_flags_from_letters(cached ? "Cf" : "f");
        RecordingBuilder b1, b2;
        ASSERT_EQ(parse("a.cpp", b1), 0);
        ASSERT_EQ(parse("b.cpp", b2), 0);
        EXPECT_EQ(said("   reinserting anon.h"), cached == 1);
        names[cached] = last_class(b2);
    }
    EXPECT_EQ(names[0], "class [Anonymous2] line 2 anonymous");
    EXPECT_EQ(names[1], names[0]);
}

// Top files in order, each including "h.h" after lines of its own, and
// whether the header is read (true) or replayed from a reading kept.
TEST_F(CxxParseCache, EachReadingIsKeptAndReplaysWhereItsMacrosTestAlike)
{
    // A header is read again only where a name it tested is a macro and
    // was not, or the other way round: a class, a typedef or an unknown
    // name reads the same tokens, and a typedef of a known name, which
    // enters nothing, still enters it when the reading replays where the
    // name is unknown.
    struct Top {
        const char *before;
        bool read;
    };
    struct Case {
        const char *what;
        const char *header;
        std::vector<Top> tops;
    } cases[] = {
        {"a header reading otherwise with a macro: a reading for each",
         "#ifdef BIG\ntypedef long Size;\n#else\ntypedef int Size;\n#endif\n",
         {{"", true}, {"#define BIG 1\n", true}, {"", false}, {"#define BIG 2\n", false}}},
        {"a forward declaration, its class known to the includer or not",
         "class Doc;\nclass View { Doc *doc; public: View(Doc *d); };\n",
         {{"class Doc { };\n", true}, {"", false}, {"struct Doc;\n", false}, {"typedef int Doc;\n", false},
          {"#define Doc Page\n", true}}},
        {"a class defined in the header, forward declared by the includer or not",
         "class Doc { public: Doc(); int n; };\n",
         {{"", true}, {"class Doc;\n", false}, {"typedef int Doc;\n", false}}},
        {"a base known to the includer or not",
         "class Panel : public Widget, private Holder<Widget> { int p; };\n",
         {{"class Widget { };\n", true}, {"", false}, {"typedef int Widget;\n", false},
          {"#define Widget Other\n", true}}},
        {"a typedef's name used, known to the includer or not",
         "int take(size_t n);\n",
         {{"typedef unsigned long size_t;\n", true}, {"", false}, {"#define size_t long\n", true}}},
        {"a typedef of a name the includer had typedef'd already",
         "typedef int Size;\nint take(Size s);\n",
         {{"typedef int Size;\n", true}, {"", false}, {"typedef long Size;\n", false}}},
        {"an elaborated name before a declarator is tested as it is",
         "class Doc *current;\n",
         {{"class Doc { };\n", true}, {"", false}, {"class Doc;\n", false}}},
    };
    setup.flags = parser_flags_from_letters("Cv");
    int n = 0;
    for (const Case &c : cases) {
        symcache_clear();
        std::string root = "r" + std::to_string(n++);
        write(root + "/inc/h.h", c.header);
        setup.include_dirs = {dir.path() + "/" + root + "/inc"};
        for (size_t i = 0; i < c.tops.size(); ++i) {
            std::string top = root + "/t" + std::to_string(i) + ".cpp";
            write(top, std::string(c.tops[i].before) + "#include \"h.h\"\nint x" + std::to_string(i) + ";\n");
            infos.clear();
            collect_errors();
            RecordingBuilder b;
            EXPECT_EQ(parse(top, b), 0) << c.what << ", top file " << i;
            EXPECT_TRUE(errors().messages.empty()) << c.what << ", top file " << i << ": " << errors().messages[0];
            EXPECT_EQ(said("   parsing include " + dir.path() + "/" + root + "/inc/h.h"), c.tops[i].read)
                << c.what << ", top file " << i;
        }
    }
}

TEST_F(CxxParseCache, AHeaderOpeningALinkageBlockIsReplayedOneInsideAClassIsRead)
{
    // Right after 'extern "C" {' the includer stands between declarations
    // as at file scope (system headers include their own headers there):
    // such a header replays. Inside a class's braces its tokens are the
    // class's members, which each includer records: it is read each time.
    struct Case {
        const char *what;
        const char *includer;
        bool read_again;
    } cases[] = {
        {"at the start of a linkage block", "extern \"C\" {\n#include \"inner.h\"\nint outer_f(void);\n}\n", false},
        {"after a declaration in a linkage block", "extern \"C\" {\nint outer_f(void);\n#include \"inner.h\"\n}\n",
         false},
        {"at the start of a class body", "struct Holder {\n#include \"inner.h\"\n};\n", true},
    };
    setup.flags = parser_flags_from_letters("Cv");
    int n = 0;
    for (const Case &c : cases) {
        symcache_clear();
        std::string root = "r" + std::to_string(n++);
        write(root + "/inc/inner.h", "typedef int Inner;\nint inner_f(Inner i);\n");
        write(root + "/inc/outer.h", c.includer);
        setup.include_dirs = {dir.path() + "/" + root + "/inc"};
        for (int i = 0; i < 2; ++i) {
            std::string top = root + "/t" + std::to_string(i) + ".cpp";
            write(top, "#include \"outer.h\"\nInner x" + std::to_string(i) + "(Inner a) { return inner_f(a); }\n");
            infos.clear();
            collect_errors();
            RecordingBuilder b;
            EXPECT_EQ(parse(top, b), 0) << c.what << ", top file " << i;
            EXPECT_TRUE(errors().messages.empty()) << c.what << ": " << errors().messages[0];
            EXPECT_EQ(count(b, "impl x" + std::to_string(i) + "(Inner a)"), 1) << c.what << ", top file " << i;
            bool read = said("   parsing include " + dir.path() + "/" + root + "/inc/inner.h");
            EXPECT_EQ(read, i == 0 || c.read_again) << c.what << ", top file " << i;
        }
    }
}

TEST_F(CxxParseCache, AHeaderReadAsCIsReadAgainForCxx)
{
    // Read by a C file, "template" and "class" are names and the header
    // enters no template: replayed into a C++ file, "Box<int>" would be
    // read as a comparison and the file's own function lost.
    write("inc/box.h", "template <class T> class Box { T v; };\nstruct Plain { int p; };\n");
    write("a.c", "#include <box.h>\nint a;\n");
    write("b.cpp", "#include <box.h>\nBox<int> made(Plain *p) { Box<int> b; return b; }\n");
    write("c.c", "#include <box.h>\nint c(void) { return 0; }\n");
    setup.flags = parser_flags_from_letters("Cv");
    RecordingBuilder a, b, c;
    parse("a.c", a);
    collect_errors();
    infos.clear();
    EXPECT_EQ(parse("b.cpp", b), 0);
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
    EXPECT_TRUE(said("   parsing include " + dir.path() + "/inc/box.h"));
    EXPECT_EQ(count(b, "impl made(Plain *p)"), 1);
    // Each reading is kept: the next C file replays the C one.
    infos.clear();
    EXPECT_EQ(parse("c.c", c), 0);
    EXPECT_FALSE(said("   parsing include " + dir.path() + "/inc/box.h"));
    EXPECT_EQ(count(c, "impl c(void)"), 1);
}

TEST_F(CxxParseCache, ANameAReplayEnteredAndItsIncluderRemovedIsThereForTheNextReplay)
{
    // The replay links the cache's own copies of what a header entered;
    // an #undef in the includer unlinks it, and so does the next top file's
    // fresh table: the copy stays whole for every later replay.
    write("inc/m.h", "#define MAKE(n) void n##_made() { }\ntypedef int Size;\n");
    write("a.cpp", "#include <m.h>\nMAKE(a)\n");
    write("b.cpp", "#include <m.h>\n#undef MAKE\n#define MAKE(n) void n##_other() { }\nMAKE(b)\n");
    write("c.cpp", "#include <m.h>\nMAKE(c)\nSize s(Size);\n");
    setup.flags = parser_flags_from_letters("Cf");
    RecordingBuilder a, b, c;
    parse("a.cpp", a);
    parse("b.cpp", b);
    infos.clear();
    parse("c.cpp", c);
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
    EXPECT_TRUE(said("   reinserting m.h"));
    EXPECT_EQ(count(b, "impl b_other()"), 1) << "the includer's own definition";
    EXPECT_EQ(count(c, "impl c_made()"), 1) << "the cache's copy of the header's definition";
    symcache_clear();  // with c.cpp's names still in the table
    RecordingBuilder d;
    EXPECT_EQ(parse("a.cpp", d), 0);
    EXPECT_EQ(count(d, "impl a_made()"), 1);
}

TEST_F(CxxParseCache, WhatAHeaderTakesAwayAndDefinesAgainReplaysAsItWasRead)
{
    // A reading keeps the very entries the header entered, which the
    // scanner's table only links: the header's own #undef, and the next
    // top file's fresh table, let them go from the table but not from the
    // reading, so each later replay enters them whole. The header's macro
    // is marked as one as it goes in: t.h, read first where MK was
    // unknown, is read again once m.h defined it.
    write("inc/m.h", "#define MK(n) void n##_one() { }\n#undef MK\n#define MK(n) void n##_two() { }\n"
                     "#ifdef MK\ntypedef int Size;\n#endif\n");
    write("inc/t.h", "#ifdef MK\nclass Made { };\n#endif\n");
    write("n.cpp", "#include <t.h>\nint n;\n");
    setup.flags = parser_flags_from_letters("Cfv");
    RecordingBuilder first;
    EXPECT_EQ(parse("n.cpp", first), 0);
    for (const char *top : {"a", "b", "c"}) {
        write(std::string(top) + ".cpp", std::string("#include <m.h>\n#include <t.h>\nMK(") + top +
                                             ")\nSize s; Made m;\n");
        RecordingBuilder b;
        infos.clear();
        EXPECT_EQ(parse(std::string(top) + ".cpp", b), 0) << top;
        EXPECT_TRUE(errors().messages.empty()) << top << ": " << errors().messages[0];
        EXPECT_EQ(count(b, std::string("impl ") + top + "_two()"), 1) << top;
        EXPECT_EQ(count(b, std::string("impl ") + top + "_one()"), 0) << top;
        if (*top == 'a') {
            EXPECT_TRUE(said("    macro [MK] changed in t.h, reparsing"));
            EXPECT_EQ(count(b, "class Made"), 1);
        } else {
            EXPECT_TRUE(said("   reinserting m.h")) << top;
            EXPECT_TRUE(said("   reinserting t.h")) << top;
        }
    }
}

TEST_F(CxxParseCache, AnEntryReadingsOfOneHeaderShareOutlivesTheReadingThatMadeIt)
{
    // A header read in nine surroundings (each top file defines another of
    // the names it tests) defines its macro alike in each: its readings
    // share one entry. The oldest reading, which made it, goes when the
    // ninth is kept; the others still replay it.
    std::string header;
    for (int i = 1; i <= 9; ++i)
        header += "#ifdef A" + std::to_string(i) + "\n#endif\n";
    write("inc/h.h", header + "#define MK(n) void n##_mk() { }\ntypedef int Size;\n");
    setup.flags = parser_flags_from_letters("Cfv");
    for (int i = 1; i <= 10; ++i) {
        std::string top = "t" + std::to_string(i);
        int own = i <= 9 ? i : 2;  // the last top file meets the second reading's surroundings
        write(top + ".cpp", "#define A" + std::to_string(own) + "\n#include <h.h>\nMK(" + top + ")\nSize s;\n");
        RecordingBuilder b;
        infos.clear();
        EXPECT_EQ(parse(top + ".cpp", b), 0) << top;
        EXPECT_TRUE(errors().messages.empty()) << top << ": " << errors().messages[0];
        EXPECT_EQ(count(b, "impl " + top + "_mk()"), 1) << top;
        EXPECT_EQ(said("   reinserting h.h"), i == 10) << top;
    }
}

TEST_F(CxxParseCache, WhatAReplayDefinesAndRemovesAnswersItsOwnLaterTests)
{
    // A header tests a macro one header it includes defines and another
    // may take away: the check of a later replay answers the test from
    // what the replay itself enters and removes, and the header replays.
    write("inc/cfg.h", "#define HAVE_X 1\n");
    write("inc/off.h", "#undef HAVE_X\n");
    write("inc/on.h", "#include <cfg.h>\n#ifdef HAVE_X\ntypedef int X;\n#endif\n");
    write("inc/onoff.h", "#include <cfg.h>\n#include <off.h>\n#ifndef HAVE_X\ntypedef int X;\n#endif\n");
    setup.flags = parser_flags_from_letters("Cfv");
    for (const char *header : {"on.h", "onoff.h"}) {
        symcache_clear();
        std::string top = std::string("#include <") + header + ">\nX a;\n";
        write("a.cpp", top);
        write("b.cpp", top);
        RecordingBuilder a, b;
        EXPECT_EQ(parse("a.cpp", a), 0) << header;
        infos.clear();
        EXPECT_EQ(parse("b.cpp", b), 0) << header;
        EXPECT_TRUE(said(std::string("   reinserting ") + header)) << header;
        EXPECT_TRUE(said("   reinserting cfg.h")) << header;
        for (const std::string &i : infos)
            EXPECT_EQ(i.find("reparsing"), std::string::npos) << header << ": " << i;
        EXPECT_TRUE(errors().messages.empty()) << header << ": " << errors().messages[0];
    }
}

TEST_F(CxxParseCache, WithoutCachingHeadersAreReadOncePerTopFile)
{
    setup.flags = parser_flags_from_letters("f");
    RecordingBuilder b1, b2;
    EXPECT_EQ(parse("one.cpp", b1), 0);
    EXPECT_EQ(parse("two.cpp", b2), 0);
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
    EXPECT_EQ(count(b2, "class Base"), 1);
    EXPECT_TRUE(said("   already processed common.h"));
    EXPECT_FALSE(said("   reinserting common.h"));
    EXPECT_EQ(symcache_records(), 0);
}

TEST_F(CxxParseCache, AChangedMacroMakesTheHeaderBeReadAgain)
{
    write("a.cpp", "#include <feature.h>\nint a;\n");
    write("b.cpp", "#include <feature.h>\nint x = (T)3;\n");
    setup.flags = parser_flags_from_letters("CMv");
    RecordingBuilder b1, b2;
    EXPECT_EQ(parse("a.cpp", b1), 0);
    setup.macros = {"FOO"};
    EXPECT_EQ(parse("b.cpp", b2), 0);
    EXPECT_TRUE(said("    macro [FOO] changed in feature.h, reparsing"));
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
    // Without "M" the cache still checks what a header tested: no stale
    // replay leaves T unknown.
    symcache_clear();
    setup.flags = parser_flags_from_letters("C");
    setup.macros = {};
    RecordingBuilder b3, b4;
    EXPECT_EQ(parse("a.cpp", b3), 0);
    setup.macros = {"FOO"};
    EXPECT_EQ(parse("b.cpp", b4), 0);
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
}

TEST_F(CxxParseCache, AFirstIncludesKeptPlanReplaysOnlyWhereItsCheckWouldChooseIt)
{
    // Three top files begin with the same include, so the third keeps its
    // check's plan; a fourth that begins with it too replays by that plan
    // only where the check would come out the same.
    struct Case {
        const char *what, *first, *top, *top_text, *said, *not_said;
    } cases[] = {
        {"a macro the top file defines first", "#include <feature.h>\nint n;\n", "c.cpp",
         "#define FOO\n#include <feature.h>\nT t;\n", "    macro [FOO] changed in feature.h, reparsing", nullptr},
        {"another directory's own header", "#include <lead.h>\nLeaf l;\n", "sub/c.cpp",
         "#include <lead.h>\nSubLeaf s;\n", "    include [leaf.h] finds another file in lead.h, reparsing", nullptr},
        {"the top file is a header of the plan", "#include <other.h>\nint n;\n", "inc/pair.h", nullptr,
         "   reinserting tail.h", "   reinserting pair.h"},
        {"the plan fits", "#include <lead.h>\nLeaf l;\n", "c.cpp", "#include <lead.h>\nLeaf m;\n",
         "   reinserting leaf.h", nullptr},
    };
    write("inc/lead.h", "#include <leaf.h>\nclass Lead { int l; };\n");
    write("inc/leaf.h", "typedef int Leaf;\n");
    write("sub/leaf.h", "typedef int SubLeaf;\n");
    write("inc/other.h",
          "#ifndef OTHER_H\n#define OTHER_H\n#include <pair.h>\n#include <tail.h>\nclass Other { int o; };\n#endif\n");
    write("inc/pair.h", "#include <other.h>\nclass Pair { int p; };\n");
    write("inc/tail.h", "class Tail { int t; };\n");
    for (const Case &c : cases) {
        symcache_clear();
        write("a.cpp", c.first);
        write("b.cpp", c.first);
        write("b2.cpp", c.first);
        if (c.top_text)
            write(c.top, c.top_text);
        setup.flags = parser_flags_from_letters("Cfv");
        RecordingBuilder a, b, b2, t;
        EXPECT_EQ(parse("a.cpp", a), 0) << c.what;
        EXPECT_EQ(parse("b.cpp", b), 0) << c.what;
        EXPECT_EQ(parse("b2.cpp", b2), 0) << c.what;
        infos.clear();
        EXPECT_EQ(parse(c.top, t), 0) << c.what;
        EXPECT_TRUE(said(c.said)) << c.what;
        if (c.not_said) {
            EXPECT_FALSE(said(c.not_said)) << c.what;
        }
        EXPECT_TRUE(errors().messages.empty()) << c.what << ": " << errors().messages[0];
        collect_errors();
    }
}

TEST_F(CxxParseCache, AKeptPlanServesATopFilesOwnHeaderOnlyWhereItsCheckWouldChooseIt)
{
    // Three top files reach the same include with nothing but what they
    // entered themselves in the table, so the third keeps its check's
    // plan; a fourth reaches it from its own header, behind that header's
    // guard and what the header defines, and replays by the plan only
    // where the check would come out the same.
    struct Case {
        const char *what, *maker, *own;
        const char *said;  // the check's answer, or null: replayed whole
    } cases[] = {
        {"a guard alone", "#ifndef M_H\n#define M_H\n#include <feature.h>\n#endif\n",
         "#ifndef D_H\n#define D_H\n#include <feature.h>\n#endif\n", nullptr},
        {"a macro a library header tests", "#ifndef M_H\n#define M_H\n#include <feature.h>\n#endif\n",
         "#ifndef D_H\n#define D_H\n#define FOO\n#include <feature.h>\n#endif\n",
         "    macro [FOO] changed in feature.h, reparsing"},
        {"a macro a header beside the top files tests", "#include \"near.h\"\n",
         "#ifndef D_H\n#define D_H\n#define FOO\n#include \"near.h\"\n#endif\n",
         "    macro [FOO] changed in near.h, reparsing"},
    };
    write("near.h", "#ifdef FOO\ntypedef int T;\n#endif\n");
    for (const Case &c : cases) {
        symcache_clear();
        const char *makers[] = {"a", "b", "b2"};
        for (const char *m : makers) {
            write(std::string(m) + ".h", c.maker);
            write(std::string(m) + ".cpp", "#include \"" + std::string(m) + ".h\"\nint n;\n");
        }
        write("d.h", c.own);
        write("d.cpp", "#include \"d.h\"\nint z;\n");
        setup.flags = parser_flags_from_letters("Cfv");
        for (const char *m : makers) {
            RecordingBuilder b;
            EXPECT_EQ(parse(std::string(m) + ".cpp", b), 0) << c.what;
        }
        infos.clear();
        RecordingBuilder d;
        EXPECT_EQ(parse("d.cpp", d), 0) << c.what;
        bool read_again = false;
        for (const std::string &i : infos)
            read_again = read_again || i.find("reparsing") != std::string::npos;
        if (c.said) {
            EXPECT_TRUE(said(c.said)) << c.what;
        } else {
            EXPECT_FALSE(read_again) << c.what;
        }
        EXPECT_TRUE(errors().messages.empty()) << c.what << ": " << errors().messages[0];
        collect_errors();
    }
}

TEST_F(CxxParseCache, APlanKeepsAnOlderReadingOnlyWhereTheNewerOneFailsForGood)
{
    // A top file that defines GLX first makes a newer reading of the
    // header; the top files after it, without GLX, replay the older one
    // (the first top file's).
    // Their check refuses the newer reading again each time: for good
    // where it fails a test of its own before any include (the plan is
    // kept and no check is made), not where an include came first (its
    // header's readings might change). A name the check looked up before
    // (its includer tested it) is still the table's answer.
    struct Case {
        const char *what, *header;
        bool checked;             // the last top file's check refuses the newer reading
        const char *includer;     // the top files' first include, or null: <lib.h>
    } cases[] = {
        {"a test before any include", "#ifdef GLX\ntypedef int G;\n#endif\nclass Lib { int l; };\n", false, nullptr},
        {"a test after an include", "#include <deep.h>\n#ifdef GLX\ntypedef int G;\n#endif\nclass Lib { int l; };\n",
         true, nullptr},
        {"a test before any include, of a name its includer tested first",
         "#ifdef GLX\ntypedef int G;\n#endif\nclass Lib { int l; };\n", false,
         "#ifdef GLX\n#endif\n#include <lib.h>\n"},
    };
    for (const Case &c : cases) {
        symcache_clear();
        write("inc/lib.h", c.header);
        if (c.includer)
            write("inc/outer.h", c.includer);
        write("glx.cpp", "#define GLX\n#include <lib.h>\nG g;\n");
        const char *tops[] = {"a.cpp", "b.cpp", "b2.cpp", "d.cpp"};
        for (const char *t : tops)
            write(t, std::string("#include <") + (c.includer ? "outer.h" : "lib.h") + ">\nLib x;\n");
        setup.flags = parser_flags_from_letters("Cfv");
        RecordingBuilder f, g;
        EXPECT_EQ(parse("a.cpp", f), 0) << c.what;
        EXPECT_EQ(parse("glx.cpp", g), 0) << c.what;
        for (const char *t : tops) {
            infos.clear();
            RecordingBuilder b;
            EXPECT_EQ(parse(t, b), 0) << c.what;
            EXPECT_FALSE(said("   parsing include " + dir.path() + "/inc/lib.h")) << c.what << " in " << t;
        }
        EXPECT_EQ(said("    macro [GLX] changed in lib.h, reparsing"), c.checked) << c.what;
        EXPECT_TRUE(errors().messages.empty()) << c.what << ": " << errors().messages[0];
        collect_errors();
    }
}

TEST_F(CxxParseCache, AReplayStepsOverRunsOfTestsAndPassedEntriesToWhatFollowsThem)
{
    // A walk's runs of tests (of the project's macros) and of entries of
    // names never a macro (typedefs) stand behind a count: the replay
    // steps over the tests to the macro after them, the check over the
    // entries to the include after them.
    write("inc/runs.h", "#ifdef M1\n#endif\n#ifdef M2\n#endif\n#ifdef M3\n#endif\n#ifdef M4\n#endif\n"
                        "#define AFTER_TESTS 1\n"
                        "typedef int P1;\ntypedef int P2;\ntypedef int P3;\ntypedef int P4;\n"
                        "#include <tail.h>\n#define AFTER_PASSED 2\n");
    write("inc/tail.h", "class Tail { int t; };\n");
    write("a.cpp", "#include <runs.h>\nint a;\n");
    write("b.cpp", "#include <runs.h>\n#if AFTER_TESTS == 1 && AFTER_PASSED == 2\nint both(void) { return 0; }\n"
                   "#endif\nTail *t;\nP4 p;\n");
    setup.macros = {"M1", "M2", "M3", "M4"};
    setup.flags = parser_flags_from_letters("Cf");
    RecordingBuilder a, b;
    ASSERT_EQ(parse("a.cpp", a), 0);
    infos.clear();
    ASSERT_EQ(parse("b.cpp", b), 0);
    EXPECT_TRUE(said("   reinserting runs.h"));
    EXPECT_TRUE(said("   reinserting tail.h"));
    EXPECT_EQ(count(b, "impl both(void) line 3"), 1);
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
}

TEST_F(CxxParseCache, ANameFirstMadeAMacroAfterAHeaderWasKeptMakesItBeReadAgain)
{
    // The header's reading tested WIDTH while no file had made it a macro;
    // a later top file makes it one before including the header, which
    // then reads otherwise: it must not be replayed.
    struct Case {
        const char *what, *header, *top, *macro;
    } cases[] = {
        {"a name of the header's own, defined by the top file", "typedef int WIDTH;\n",
         "#define WIDTH Span\n#include <uses.h>\nSpan s;\n", nullptr},
        {"a name of the header's own, defined by a header read first", "typedef int WIDTH;\n",
         "#include <defs.h>\n#include <uses.h>\nSpan s;\n", nullptr},
        {"a name of the header's own, a project macro", "typedef int WIDTH;\n", "#include <uses.h>\nSpan s;\n",
         "WIDTH=Span"},
        {"a name the header's #ifdef tests, defined by the top file", "#ifdef WIDTH\ntypedef int Span;\n#endif\n",
         "#define WIDTH 1\n#include <uses.h>\nSpan s;\n", nullptr},
    };
    for (const Case &c : cases) {
        symcache_clear();
        setup.macros.clear();
        write("inc/uses.h", c.header);
        write("inc/defs.h", "#define WIDTH Span\n");
        write("a.cpp", "#include <uses.h>\nint a;\n");
        write("b.cpp", c.top);
        setup.flags = parser_flags_from_letters("Cv");
        RecordingBuilder a, b;
        EXPECT_EQ(parse("a.cpp", a), 0) << c.what;
        infos.clear();
        if (c.macro)
            setup.macros = {c.macro};
        EXPECT_EQ(parse("b.cpp", b), 0) << c.what;
        EXPECT_TRUE(said("    macro [WIDTH] changed in uses.h, reparsing")) << c.what;
        EXPECT_TRUE(errors().messages.empty()) << c.what << ": " << errors().messages[0];
        collect_errors();
    }
}

TEST_F(CxxParseCache, ANameTestedByItsHashReadsTheHeaderAnewWhereAnyNameOfThatHashIsAMacro)
{
    // A header's test of a name no table, view or effect has held keeps
    // the name's hash alone. The two names here share their hash: the
    // other one's macro can only make the header be read anew, and the
    // tested name's own, first made after the reading was kept, reads it
    // anew with its other branch, whichever of the two names came first.
    const std::string tested = "Tag_BHLB", other = "Tag_EYUC";
    ASSERT_EQ(psym_name_hash(tested), psym_name_hash(other));
    struct Top {
        std::string before;
        bool read;
        const char *declared;
    };
    struct Case {
        const char *what;
        std::vector<Top> tops;
    } cases[] = {
        {"the other name a macro first",
         {{"", true, "narrow"},
          {"#define " + other + " 1\n", true, "narrow"},
          {"#define " + tested + " 1\n", true, "wide"},
          {"", false, "narrow"},
          {"#define " + tested + " 2\n", false, "wide"}}},
        {"the tested name a macro first",
         {{"", true, "narrow"},
          {"#define " + tested + " 1\n", true, "wide"},
          {"#define " + other + " 1\n", true, "narrow"},
          {"#define " + tested + " 2\n", false, "wide"}}},
    };
    setup.flags = parser_flags_from_letters("Cv");
    int n = 0;
    for (const Case &c : cases) {
        symcache_clear();
        std::string root = "h" + std::to_string(n++);
        write(root + "/inc/pick.h", "#ifdef " + tested + "\n#define PICK(a, b) b\n#else\n#define PICK(a, b) a\n#endif\n");
        setup.include_dirs = {dir.path() + "/" + root + "/inc"};
        for (size_t i = 0; i < c.tops.size(); ++i) {
            const Top &t = c.tops[i];
            std::string top = root + "/t" + std::to_string(i) + ".cpp";
            write(top, t.before + "#include <pick.h>\nint PICK(narrow, wide)(void) { return 0; }\n");
            infos.clear();
            collect_errors();
            RecordingBuilder b;
            EXPECT_EQ(parse(top, b), 0) << c.what << ", top file " << i;
            EXPECT_TRUE(errors().messages.empty()) << c.what << ", top file " << i << ": " << errors().messages[0];
            EXPECT_EQ(said("   parsing include " + dir.path() + "/" + root + "/inc/pick.h"), t.read)
                << c.what << ", top file " << i;
            EXPECT_EQ(count(b, std::string("impl ") + t.declared + "("), 1) << c.what << ", top file " << i;
        }
    }
}

TEST_F(CxxParseCache, AnUndefReplaysAlikeWhereItsNameWasAMacroUnknownOrAType)
{
    // An "#undef" leaves its name no macro whatever the includer made it,
    // so the reading made where the name was unknown replays where it is a
    // macro (the name gone after it, as reading takes it away) or a
    // typedef (which stays). A header that tests the name before taking
    // it away reads otherwise there, and is read again.
    struct Top {
        const char *before;
        bool read;
        const char *after;  // the name as the top file's own text reads it after the include
    };
    struct Case {
        const char *what, *header;
        std::vector<Top> tops;
    } cases[] = {
        {"an undef alone",
         "#undef GLX\nvoid GLX(int);\n",
         {{"", true, "GLX"}, {"#define GLX gl_other\n", false, "GLX"}, {"typedef int GLX;\n", false, "GLX"}}},
        {"an undef of a name the header names nowhere else",
         "#undef GLX\n",
         {{"", true, "GLX"}, {"#define GLX gl_other\n", false, "GLX"}, {"#define GLX(a) gl_other\n", false, "GLX"}}},
        {"a test of the name before its undef",
         "#ifdef GLX\ntypedef int Was;\n#endif\n#undef GLX\n",
         {{"", true, "GLX"}, {"#define GLX gl_other\n", true, "GLX"}, {"#define GLX gl_third\n", false, "GLX"}}},
    };
    setup.flags = parser_flags_from_letters("Cfv");
    int n = 0;
    for (const Case &c : cases) {
        symcache_clear();
        std::string root = "u" + std::to_string(n++);
        write(root + "/inc/u.h", c.header);
        setup.include_dirs = {dir.path() + "/" + root + "/inc"};
        for (size_t i = 0; i < c.tops.size(); ++i) {
            const Top &t = c.tops[i];
            std::string top = root + "/t" + std::to_string(i) + ".cpp";
            // The top file's own function, named by whatever the name is
            // after the include; a typedef of it makes a cast, which does
            // not parse where the name is unknown.
            bool type = std::string(t.before).rfind("typedef", 0) == 0;
            write(top, std::string(t.before) + "#include <u.h>\n" +
                           (type ? "int own = (GLX)3;\n" : "void GLX(double d) { }\n"));
            infos.clear();
            collect_errors();
            RecordingBuilder b;
            EXPECT_EQ(parse(top, b), 0) << c.what << ", top file " << i;
            EXPECT_TRUE(errors().messages.empty()) << c.what << ", top file " << i << ": " << errors().messages[0];
            EXPECT_EQ(said("   parsing include " + dir.path() + "/" + root + "/inc/u.h"), t.read)
                << c.what << ", top file " << i;
            EXPECT_EQ(said("   reinserting u.h"), !t.read) << c.what << ", top file " << i;
            if (!type)
                EXPECT_EQ(count(b, std::string("impl ") + t.after + "(double d)"), 1)
                    << c.what << ", top file " << i << ": the macro is gone after the include";
        }
    }
}

TEST_F(CxxParseCache, ALoneGuardHoldsOverTheSameMacroAHeaderBeforeItInTheCheckDefined)
{
    // ext.h's reading made where APIE was unknown keeps its guard's test as
    // one that a macro of the guarded line's body passes. Where a header
    // before it in the same replay (gl.h, through both.h) defined that
    // macro, the check's view holds it, not the table: the guard holds
    // there too, and both.h is read once. A macro of another body makes
    // ext.h's uses of APIE read otherwise: ext.h is read again where gl.h
    // came first, and that reading replays in both.h's later check.
    struct Case {
        const char *what, *define;
        bool read_again;
    } cases[] = {
        {"the same body", "#define APIE\n", false},
        {"the same body, its own guard", "#ifndef APIE\n#define APIE\n#endif\n", false},
        {"another body", "#define APIE __attribute__((used))\n", true},
    };
    setup.flags = parser_flags_from_letters("Cfv");
    int n = 0;
    for (const Case &c : cases) {
        symcache_clear();
        std::string root = "g" + std::to_string(n++);
        write(root + "/inc/ext.h", "#ifndef APIE\n#define APIE\n#endif\nvoid APIE ext_entry(void);\n");
        write(root + "/inc/gl.h", std::string(c.define) + "void gl_entry(void);\n");
        write(root + "/inc/both.h", "#include <gl.h>\n#include <ext.h>\n");
        setup.include_dirs = {dir.path() + "/" + root + "/inc"};
        const char *tops[] = {"#include <ext.h>\n", "#include <both.h>\n", "#include <both.h>\n"};
        int both_read = 0, ext_read = 0;
        for (size_t i = 0; i < std::size(tops); ++i) {
            parse_top_alone(root, i, std::string(tops[i]) + "int own;\n", c.what);
            both_read += said("   parsing include " + dir.path() + "/" + root + "/inc/both.h");
            ext_read += said("   parsing include " + dir.path() + "/" + root + "/inc/ext.h");
        }
        EXPECT_EQ(both_read, 1) << c.what;
        EXPECT_EQ(ext_read, c.read_again ? 2 : 1) << c.what;
    }
}

TEST_F(CxxParseCache, ALoneGuardOverTypesReplaysWhereEachIsThereWithItsKind)
{
    // pids.h's reading made where PIDDEF was unknown enters pid_type and
    // PIDDEF in its guard's block. Where another header made both first,
    // of the same kind and body, each entry of the block fails, as the
    // block not read leaves the table: pids.h replays there, alone and
    // behind that header in one check (both.h is read once, its later
    // check walking ids.h's entry of the type). Where the type is missing
    // or of another kind, the macro's body differs or the guard has
    // another branch, pids.h reads otherwise and is read again; so it is
    // where the block is no whole declarations, declares an object of a
    // class (the includer's global objects answer its calls) or numbers an
    // unnamed class (the numbers a replay takes differ from those of a
    // block not read).
    const std::string guarded = "#ifndef PIDDEF\ntypedef int pid_type;\n#define PIDDEF\n";
    struct Case {
        const char *what;
        std::string header, ids;
        bool read_again;
    } cases[] = {
        {"the type and the macro alike", guarded + "#endif\n", "typedef int pid_type;\n#define PIDDEF\n", false},
        {"the type also tested in the block", "#ifndef PIDDEF\ntypedef int_type pid_type;\n#define PIDDEF\n#endif\n",
         "typedef int int_type;\ntypedef int_type pid_type;\n#define PIDDEF\n", false},
        {"the macro alone", guarded + "#endif\n", "#define PIDDEF\n", true},
        {"the macro alone, the block's type after it", "#ifndef PIDDEF\n#define PIDDEF\ntypedef int pid_type;\n#endif\n",
         "#define PIDDEF\n", true},
        {"the type of another kind", guarded + "#endif\n", "struct pid_type { int v; };\n#define PIDDEF\n", true},
        {"the macro of another body", guarded + "#endif\n", "typedef int pid_type;\n#define PIDDEF 1\n", true},
        {"another branch", guarded + "#else\ntypedef long pid_other;\n#endif\n",
         "typedef int pid_type;\n#define PIDDEF\n", true},
        {"a block ending inside a declaration", guarded + "extern\n#endif\n", "typedef int pid_type;\n#define PIDDEF\n",
         true},
        {"a class object in the block", "#ifndef PIDDEF\nstruct Slot { int v; };\nSlot pid_slot;\n#define PIDDEF\n#endif\n",
         "struct Slot { int v; };\n#define PIDDEF\n", true},
        {"a class object last in the block", "#ifndef PIDDEF\nstruct Slot { int v; };\n#define PIDDEF\nSlot pid_slot;\n#endif\n",
         "struct Slot { int v; };\n#define PIDDEF\n", true},
        {"an unnamed class in the block", guarded + "struct { int v; };\n#endif\n", "typedef int pid_type;\n#define PIDDEF\n",
         true},
    };
    setup.flags = parser_flags_from_letters("Cfv");
    int n = 0;
    for (const Case &c : cases) {
        symcache_clear();
        std::string root = "p" + std::to_string(n++);
        std::string inc = dir.path() + "/" + root + "/inc/";
        write(root + "/inc/pids.h", c.header + "int pid_of(pid_type p);\n");
        write(root + "/inc/ids.h", c.ids);
        write(root + "/inc/both.h", "#include <ids.h>\n#include <pids.h>\n");
        setup.include_dirs = {dir.path() + "/" + root + "/inc"};
        const char *tops[] = {"#include <pids.h>\n", "#include <ids.h>\n#include <pids.h>\n", "#include <both.h>\n",
                              "#include <both.h>\n"};
        int pids_read = 0, both_read = 0;
        for (size_t i = 0; i < std::size(tops); ++i) {
            parse_top_alone(root, i, std::string(tops[i]) + "int own;\n", c.what);
            pids_read += said("   parsing include " + inc + "pids.h");
            both_read += said("   parsing include " + inc + "both.h");
        }
        EXPECT_EQ(pids_read, c.read_again ? 2 : 1) << c.what;
        EXPECT_EQ(both_read, 1) << c.what;
    }
}

TEST_F(CxxParseCache, ALimitOfZeroPrunesEveryRecord)
{
    setup.flags = parser_flags_from_letters("Cv");
    setup.cache_limit = 0;
    RecordingBuilder b1, b2;
    EXPECT_EQ(parse("one.cpp", b1), 0);
    EXPECT_EQ(symcache_records(), 0);
    EXPECT_TRUE(said("    cache size exceeded!"));
    std::set<std::string> removed;
    for (const std::string &i : infos)
        if (i.rfind("    cache size exceeded, removing ", 0) == 0)
            removed.insert(i.substr(strlen("    cache size exceeded, removing ")));
    EXPECT_EQ(removed, (std::set<std::string>{"common.h from cache", "deep.h from cache"}));
    EXPECT_EQ(parse("two.cpp", b2), 0);
    EXPECT_EQ(count(b2, "class Base"), 1) << "a pruned header is read again";
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
}

}  // namespace

namespace {

TEST_F(CxxParseCache, IncludeIndexFindsHeadersInTheSourceDirectories)
{
    write("a/x.h", "class FromA { int a; };\n");
    write("b/x.h", "class FromB { int b; };\n");
    write("lib/sub/y.h", "class FromSub { int s; };\n");
    write("c/x.h", "class FromC { int c; };\n");
    write("top/t.cpp", "#include \"x.h\"\n#include <sub/y.h>\nFromA a; FromSub s;\n");
    setup.include_dirs = {};
    setup.source_dirs = {dir.path() + "/a", dir.path() + "/b", dir.path() + "/lib/sub"};
    RecordingBuilder b;
    EXPECT_EQ(parse("top/t.cpp", b), 0);
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
    EXPECT_EQ(count(b, "class FromA"), 1);
    EXPECT_EQ(count(b, "class FromB"), 0);
    EXPECT_EQ(count(b, "class FromSub"), 1);

    Includer index;
    index.process_path(setup.source_dirs);
    ASSERT_NE(index.find("x.h"), nullptr);
    EXPECT_EQ(index.find("x.h")->current_dir(), dir.path() + "/a");
    EXPECT_EQ(index.find("other/x.h"), nullptr);
    EXPECT_NE(index.find("sub/y.h"), nullptr);
    index.add_override_dir(dir.path() + "/c");
    EXPECT_EQ(index.find("x.h")->current_dir(), dir.path() + "/c");
    index.remove_override_dir();
    EXPECT_EQ(index.find("x.h")->current_dir(), dir.path() + "/a");
}

// Records what the cache holds for the top file and for the header when the
// top file's function body has been read.
class TopRecordBuilder : public RecordingBuilder {
public:
    long top_effects = -1;
    void *addFunctionImpl(const char *name, int line, int number) override
    {
        if (PSymFile *top = symcache_top())
            top_effects = long(top->live_effects());
        return RecordingBuilder::addFunctionImpl(name, line, number);
    }
};

TEST_F(CxxParseCache, ATopFileKeepsNoEffectsTheHeadersKeepTheirs)
{
    // The top file is dropped when it ends: what it defines and the names
    // its body tests are not kept; the header's tested names are.
    write("body.cpp", "#include <common.h>\n#define LOCAL 1\ntypedef int Mine;\n"
                      "int g(Count c) { Mine m = c + LIMIT + LOCAL + undefined_name; return m; }\n");
    setup.flags = parser_flags_from_letters("C");
    TopRecordBuilder b;
    EXPECT_EQ(parse("body.cpp", b), 0);
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
    EXPECT_EQ(b.top_effects, 0);
    RecordingBuilder again;
    infos.clear();
    setup.flags = parser_flags_from_letters("Cf");
    EXPECT_EQ(parse("two.cpp", again), 0);
    EXPECT_TRUE(said("   reinserting common.h")) << "the header's record was not kept";
}

// The effects the reading in progress holds when a function is met.
class ReadingEffectsBuilder : public RecordingBuilder {
public:
    std::map<std::string, long> effects;  // by the function's name, its arguments cut
    void *addFunctionImpl(const char *name, int line, int number) override
    {
        if (PSymFile *r = symcache_current())
            effects[std::string(name, strcspn(name, "("))] = long(r->live_effects());
        return RecordingBuilder::addFunctionImpl(name, line, number);
    }
};

TEST_F(CxxParseCache, AHeaderKeepsNoTestsOfTheNamesItDefinedItself)
{
    // A header's tests of its own macros and types depend on nothing of
    // its includers: its reading keeps the Define effects, not the tests.
    // The same tests of names another header defined are kept.
    write("inc/other.h", "#define THEIRS 1\ntypedef int Theirs;\n");
    write("inc/own.h", "#include <other.h>\n#define OWN 1\ntypedef int Own;\n"
                       "#ifdef OWN\n#if OWN\nOwn own_use(Own x) { return x + OWN; }\n#endif\n#endif\n"
                       "#ifdef THEIRS\n#if THEIRS\nTheirs their_use(Theirs x) { return x + THEIRS; }\n#endif\n#endif\n");
    write("use.cpp", "#include <own.h>\n");
    setup.flags = parser_flags_from_letters("C");
    ReadingEffectsBuilder b;
    EXPECT_EQ(parse("use.cpp", b), 0);
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
    ASSERT_EQ(b.effects.count("own_use"), 1u);
    ASSERT_EQ(b.effects.count("their_use"), 1u);
    // The include, the two Defines and the tests of names the header did
    // not define; its tests of OWN and Own took three more.
    EXPECT_EQ(b.effects["own_use"], 9);
    // Later, THEIRS and Theirs tested besides.
    EXPECT_GT(b.effects["their_use"], b.effects["own_use"] + 1);
}

TEST_F(CxxParseCache, NamesPastABlockOfTheCachesTextsReplayWhole)
{
    // The cache keeps its texts in blocks of 64 KB found by a place: a
    // header whose names fill more than a block, and names longer than a
    // block, must read back as they were written when it is replayed, and
    // so must the names another header tested (its replay looks them up).
    std::string header, last;
    for (int i = 0; i < 4000; ++i) {
        char name[40];
        snprintf(name, sizeof name, "Short_type_number_%06d", i);
        header += std::string("typedef int ") + name + ";\n";
        last = name;
    }
    const std::string long_type = "Long_type_" + std::string(70000, 't');
    const std::string long_macro = "LONG_MACRO_" + std::string(70000, 'M');
    header += "typedef long " + long_type + ";\n#define " + long_macro + " g_by_macro\ntypedef int Closing_type;\n";
    write("inc/many.h", header);
    write("inc/uses.h", "typedef " + last + " Used_type;\ntypedef " + long_type + " Long_used;\n");
    write("first.cpp", "#include <many.h>\n#include <uses.h>\nShort_type_number_000000 a;\n");
    write("second.cpp", "#include <many.h>\n#include <uses.h>\n" + long_type + " u;\nint " + long_macro + "(Short_type_number_000000 s, " +
                            last + " t, Closing_type c) { return 0; }\n");
    setup.flags = parser_flags_from_letters("Cf");
    RecordingBuilder b1, b2;
    EXPECT_EQ(parse("first.cpp", b1), 0);
    infos.clear();
    collect_errors();
    EXPECT_EQ(parse("second.cpp", b2), 0);
    EXPECT_TRUE(said("   reinserting many.h")) << "the header was read again";
    EXPECT_TRUE(said("   reinserting uses.h")) << "the names it tested read back as others";
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0].substr(0, 200);
    EXPECT_EQ(count(b2, "impl g_by_macro(Short_type_number_000000 s," + last + " t,Closing_type c) line 4"), 1);
}

TEST_F(CxxParseCache, AReadingThatFailsItsCheckLeavesNoNameBehindForTheNext)
{
    // The newest reading of guard.h enters W and then fails on B; the
    // older one, tried next, tested W as a macro. W is no macro here, so
    // the older one does not fit either and the header is read: a check
    // that kept W from the failed reading would replay the older one,
    // which enters no W.
    write("inc/guard.h", "#ifndef W\n#define W 1\n#endif\n#ifdef B\nint b_on;\n#endif\n");
    write("old.cpp", "#define W 0\n#include <guard.h>\nint t1;\n");
    write("new.cpp", "#define B 1\n#include <guard.h>\nint t2;\n");
    write("third.cpp", "#include <guard.h>\n#ifdef W\nint w_on;\n#endif\n");
    setup.flags = parser_flags_from_letters("Cv");
    RecordingBuilder b1, b2, b3;
    EXPECT_EQ(parse("old.cpp", b1), 0);
    EXPECT_EQ(parse("new.cpp", b2), 0);
    infos.clear();
    EXPECT_EQ(parse("third.cpp", b3), 0);
    EXPECT_TRUE(said("   parsing include " + dir.path() + "/inc/guard.h")) << "a reading replayed where none fits";
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
}

TEST_F(CxxParseCache, ACheckStartsWithNoViewOfTheChecksBeforeIt)
{
    // b.cpp's check of both.h sees cfg.h make M a macro and user.h's test
    // of M hold, and both replay. c.cpp includes user.h alone, where M is
    // no macro: its check must ask the table, not find M a macro still
    // from the view b.cpp's check laid, or user.h replays its T. With
    // thousands of macros more in cfg.h, b.cpp's log outgrows the room a
    // check keeps past its top file, and is given back at b.cpp's end.
    for (int more : {0, 6000}) {
        SCOPED_TRACE(std::to_string(more) + " more macros");
        symcache_clear();
        std::string round = "r" + std::to_string(more) + "/";
        std::string cfg = "#define M 1\n";
        for (int i = 0; i < more; ++i)
            cfg += "#define M" + std::to_string(i) + " " + std::to_string(i) + "\n";
        write(round + "inc/cfg.h", cfg);
        write(round + "inc/user.h", "#ifdef M\ntypedef int T;\n#endif\n");
        write(round + "inc/both.h", "#include <cfg.h>\n#include <user.h>\n");
        write(round + "a.cpp", "#include <both.h>\nint a;\n");
        write(round + "b.cpp", "#include <both.h>\nT b;\n");
        write(round + "c.cpp", "#include <user.h>\nint c;\n");
        setup.include_dirs = {dir.path() + "/" + round + "inc"};
        setup.flags = parser_flags_from_letters("Cfv");
        RecordingBuilder a, b, c;
        infos.clear();
        EXPECT_EQ(parse(round + "a.cpp", a), 0);
        infos.clear();
        EXPECT_EQ(parse(round + "b.cpp", b), 0);
        EXPECT_TRUE(said("   reinserting user.h"));
        infos.clear();
        EXPECT_EQ(parse(round + "c.cpp", c), 0);
        EXPECT_TRUE(said("    macro [M] changed in user.h, reparsing"));
        EXPECT_FALSE(said("   reinserting user.h"));
        EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
    }
}

TEST_F(CxxParseCache, TextsOfEverySizeReadBackWholeAndAreFoundAgain)
{
    // A text's size is kept in 16 bits and measured past them: a text on
    // either side of that bound must read back whole, be found again as
    // the same text, and not be taken for one that differs only at its end.
    for (size_t size : {size_t(0), size_t(1), size_t(65534), size_t(65535), size_t(65536), size_t(70000)}) {
        std::string text(size, 'n');
        CachedText kept = symcache_text(text);
        EXPECT_EQ(kept->text(), text) << size << " characters";
        EXPECT_EQ(kept->size(), size);
        EXPECT_EQ(symcache_text(text), kept) << size << " characters";
        EXPECT_EQ(symcache_text(kept->id), kept);
        if (size) {
            std::string other = text;
            other.back() = 'm';
            EXPECT_NE(symcache_text(other), kept) << size << " characters";
            EXPECT_EQ(symcache_text(other)->text(), other);
        }
    }
}

}  // namespace
