// What real trees that no one here wrote ask of the parser: Qt's headers
// with the include paths qmake gives, macro calls and expansions of any
// length, headers that fail. Each case is a small fixture of a fault once
// met there, or the real headers themselves where Debian installs them.
#include "parsertest.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace parsertest;

namespace {

bool has(const RecordingBuilder &b, const std::string &call)
{
    return std::find(b.calls.begin(), b.calls.end(), call) != b.calls.end();
}

size_t count_prefix(const RecordingBuilder &b, const std::string &prefix)
{
    return size_t(std::count_if(b.calls.begin(), b.calls.end(),
                                [&](const std::string &c) { return c.rfind(prefix, 0) == 0; }));
}

std::string joined(const RecordingBuilder &b)
{
    std::string s;
    for (const std::string &c : b.calls)
        s += c + "\n";
    return s;
}

// Debian's Qt 5 headers, with the include paths qmake gives a widgets
// program: the include folder and its QtCore, QtGui and QtWidgets.
const std::string kQt = "/usr/include/x86_64-linux-gnu/qt5";

ParseSetup qmake_setup()
{
    ParseSetup s;
    s.include_dirs = {kQt, kQt + "/QtCore", kQt + "/QtGui", kQt + "/QtWidgets"};
    return s;
}

TEST(CxxParseRealCode, QtModuleHeadersParseAndTheFileGoesOn)
{
    // The module headers once ended the engine ("flex scanner push-back
    // overflow"): a macro call's arguments read past a macro text that had
    // been cut, then pushed back into a full buffer.
    for (const char *module : {"QtGui/QtGui", "QtWidgets/QtWidgets"}) {
        celvane::test::TempDir dir;
        std::string path = write_at(dir, "main.cpp",
                                    std::string("#include <") + module +
                                        ">\nclass After : public QWidget { int x; };\nint g() { return 1; }\n");
        RecordingBuilder b;
        EXPECT_EQ(parse_file(path.c_str(), &b, qmake_setup()), 0) << module;
        EXPECT_TRUE(has(b, "class After line 2")) << module;
        EXPECT_TRUE(has(b, "base After : QWidget 0")) << module;
        EXPECT_TRUE(has(b, "impl g() line 3")) << module;
        EXPECT_EQ(count_prefix(b, "class QOpenGLExtraFunctions line "), 1u) << module;
    }
}

TEST(CxxParseRealCode, ArgumentsReadPastAMacroTextNeverOverflowItsBuffer)
{
    // "G" expands to a call whose arguments begin in its text and go on in
    // the file, longer than any fixed bound: they are read where they lie,
    // never pushed back into a buffer (the file's, full, had no room for
    // what came from the macro's text).
    std::string b(200, 'b'), a(20000, 'a');
    std::string text = "#define F(x) x\n#define G F(" + b + "\nG\n" + a + ")\nz\n";
    auto t = lex_text(text, ".c");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].value, b);
    EXPECT_EQ(t[1].value, a);
    EXPECT_EQ(t[2].value, "z");
    EXPECT_EQ(t[2].line, 5);
}

TEST(CxxParseRealCode, LongExpansionsKeepTheirBraces)
{
    // A 12 KB list of declarations written by an X macro inside a struct:
    // cut in the middle, the struct's brace never closed and everything
    // after it (here and in its includers) became its inline members.
    celvane::test::TempDir dir;
    std::string list = "#define LIST \\\n";
    for (int i = 0; i < 1200; ++i)
        list += "    X(field" + std::to_string(i) + ") \\\n";
    list += "\n#define X(n) int n;\nstruct Table { LIST };\n";
    write_at(dir, "xlist.h", list);
    std::string user = write_at(dir, "user.cpp",
                                "#include \"xlist.h\"\nclass W { void f(); };\nvoid W::f() {}\nint g() { return 0; }\n");
    RecordingBuilder b;
    EXPECT_EQ(parse_file(user.c_str(), &b, {}), 0);
    EXPECT_EQ(count_prefix(b, "member Table field"), 1200u);
    EXPECT_TRUE(has(b, "mimpl W f() line 3")) << joined(b).substr(0, 2000);
    EXPECT_TRUE(has(b, "impl g() line 4"));
    EXPECT_EQ(count_prefix(b, "minline Table"), 0u);
}

TEST(CxxParseRealCode, LongMacroArgumentsKeepTheNextDeclaration)
{
    // A property declaration of 330 characters, read by a macro that
    // expands to nothing: past a fixed bound on an argument's text it was
    // left unexpanded and the declaration after it was lost.
    std::string property = "int value READ value WRITE setValue NOTIFY valueChanged";
    while (property.size() < 330)
        property += " DESIGNABLE true";
    std::string text = "#define Q_PROPERTY(...)\nclass Dial {\n    Q_PROPERTY(" + property +
                       ")\npublic:\n    int value() const;\n};\n";
    RecordingBuilder b;
    parse_text(text, ".cpp", &b);
    EXPECT_TRUE(has(b, "mdecl Dial value() 0 line 5")) << joined(b);
}

}  // namespace
