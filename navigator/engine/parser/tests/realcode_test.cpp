// What real trees that no one here wrote ask of the parser: Qt's headers
// with the include paths qmake gives, macro calls and expansions of any
// length, headers that fail. Each case is a small fixture of a fault once
// met there, or the real headers themselves where Debian installs them.
#include "parsertest.h"
#include "symparser.h"

#include <navbase/strlist.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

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
        EXPECT_TRUE(has(b, "class QOpenGLExtraFunctions line 282")) << module;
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

TEST(CxxParseRealCode, AHeaderThatFailsCostsOnlyItsOwnDeclarations)
{
    // The system's string.h with only the system's include folder as the
    // include path: its own headers of the machine's folder are missing,
    // so its macros are unknown and the grammar ends deep inside one of
    // its declarations. The includer's declarations are read all the same.
    celvane::test::TempDir dir;
    std::string path = write_at(dir, "t.cpp", "#include <string.h>\nclass Mine { int m; };\nint mine() { return 0; }\n");
    ParseSetup setup;
    setup.include_dirs = {"/usr/include"};
    RecordingBuilder b;
    parse_file(path.c_str(), &b, setup);
    EXPECT_TRUE(has(b, "class Mine line 2"));
    EXPECT_TRUE(has(b, "member Mine m [int] 2 line 2"));
    EXPECT_TRUE(has(b, "impl mine() line 3")) << joined(b);
}

TEST(CxxParseRealCode, WhatAHeaderLeavesOpenIsClosedAtItsEnd)
{
    celvane::test::TempDir dir;
    // Included in a namespace: a namespace, a class, a function body and a
    // block left open; then a header that ends inside an enumeration's
    // body with a parenthesis open.
    write_at(dir, "open.h", "namespace n {\nclass Open {\n    int x;\n    void f() { if (x) {\n");
    write_at(dir, "list.def", "RED, GREEN, (BLUE\n");
    std::string path = write_at(dir, "user.cpp",
                                "namespace outer {\n#include \"open.h\"\nclass After { int a; };\n"
                                "int g() { return 0; }\n}\nenum Colour {\n#include \"list.def\"\n};\n"
                                "int h() { return 1; }\n");
    FaultDir faults;
    RecordingBuilder b;
    parse_file(path.c_str(), &b, {});
    EXPECT_TRUE(has(b, "minline Open f() 2 line 4"));
    EXPECT_TRUE(has(b, "class After line 3"));
    EXPECT_TRUE(has(b, "impl g() line 4")) << joined(b);
    EXPECT_TRUE(has(b, "impl h() line 9")) << joined(b);
    EXPECT_EQ(count_prefix(b, "minline Open"), 1u);
    EXPECT_NE(faults.log().find("open.h line 5: ends inside a declaration (4 brackets open): closed at its end"),
              std::string::npos)
        << faults.log();
    EXPECT_NE(faults.log().find("list.def line 2: ends inside a declaration (1 brackets open)"), std::string::npos)
        << faults.log();
}

TEST(CxxParseRealCode, AHeadersErrorsAreToldOncePerLoad)
{
    // Two top files include a header with an error: with errors written to
    // the fault log, it is written once in the load, not once per includer.
    celvane::test::TempDir dir;
    write_at(dir, "src/bad.h", "int broken = ;\nint fine;\n");
    write_at(dir, "src/a.cpp", "#include \"bad.h\"\nint a;\n");
    write_at(dir, "src/b.cpp", "#include \"bad.h\"\nint b;\n");
    std::string sources = "cpp;";
    StrList extensions(sources.data(), ';'), directories, macros;
    directories.add((dir.path() + "/src").c_str());
    SymParser::source_extensions = &extensions;
    auto count = [](const std::string &log, const std::string &what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++n;
        return n;
    };
    std::string error = "parse error line 1 token ; inputfile " + dir.path() + "/src/bad.h";
    for (int load = 1; load <= 2; ++load) {
        FaultDir faults;
        RecordingBuilder b;
        SymParser parser;
        parser.parse(&directories, &b, &macros, "f", 4 << 20);
        EXPECT_EQ(count(faults.log(), error), 1u) << "load " << load << "\n" << faults.log();
    }
    SymParser::source_extensions = nullptr;
}

TEST(CxxParseRealCode, NamesAreSpeltAsTheCompilerSpellsThem)
{
    const struct {
        const char *what, *text;
        std::vector<std::string> calls;
    } cases[] = {
        {"UTF-8 letters in names", "class Caf\xc3\xa9 { int gr\xc3\xb6\xc3\x9f\x65(); };\nint Caf\xc3\xa9::gr\xc3\xb6\xc3\x9f\x65() { return 1; }\n",
         {"class Caf\xc3\xa9 line 1", "mimpl Caf\xc3\xa9 gr\xc3\xb6\xc3\x9f\x65() line 2"}},
        {"a byte-order mark before the first name",
         "\xEF\xBB\xBFstruct Caf\xc3\xa9 { int n; };\nint f() { return 0; }\n",
         {"class Caf\xc3\xa9 line 1", "impl f() line 2"}},
        {"specialisations with their blanks",
         "template <class X> struct TypeHierarchy { void g(); };\n"
         "template <> struct TypeHierarchy<unsigned long long> { void g(); };\n"
         "void TypeHierarchy<unsigned long long>::g() {}\ntemplate <class X> struct Impl;\n"
         "template <> struct Impl<const char *> { };\ntemplate <class A, class B> struct Pair;\n"
         "template <> struct Pair<int, long> { };\n",
         {"class TypeHierarchy<unsigned long long> line 2", "mimpl TypeHierarchy<unsigned long long> g() line 3",
          "class Impl<const char*> line 5", "class Pair<int, long> line 7"}},
        {"specialisations on a type named from the global namespace",
         "template <class X> class Limits { };\nclass Half { };\n"
         "template <> class Limits<::Half> { };\ntemplate <> class Limits<const ::Half> : public Limits<::Half> { };\n"
         "template <> class Limits<const volatile ::Half> { };\n",
         {"class Limits<Half> line 3", "class Limits<const Half> line 4", "base Limits<const Half> : Limits<Half> 0",
          "class Limits<const volatile Half> line 5"}},
        {"constructors named without their specifiers",
         "struct Holder {\n    inline Holder(int x) : v(x) {}\n    inline explicit Holder(char c);\n    int v;\n};\n"
         "inline Holder::Holder(char c) : v(c) {}\n",
         {"minline Holder Holder(int x) 0 line 2", "mdecl Holder Holder(char c) 0 line 3",
          "mimpl Holder Holder(char c) line 6"}},
        {"a member of an explicit specialisation",
         "template <int N> class T { bool f(); };\ntemplate <> class T<4> { bool f(); };\n"
         "template <> bool T<4>::f() { return true; }\n",
         {"class T<4> line 2", "mimpl T<4> f() line 3"}},
        {"a class and an enumerator named like an enumeration elsewhere",
         "namespace Qt { enum Edge { TopEdge }; enum Type { A }; }\nclass Edge {\n    enum { Type = 2 };\n"
         "    int type() const { return Type; }\n};\nEdge *make() { return new Edge; }\n",
         {"class Edge line 2", "minline Edge type() 2 line 4", "impl make() line 6"}},
        {"an operator _Pragma in a class body",
         "class W {\n    _Pragma(\"GCC diagnostic push\") int a;\n    _Pragma(\"GCC diagnostic pop\")\npublic:\n"
         "    int f() { return a; }\n};\n",
         {"member W a [int] 2 line 2", "minline W f() 0 line 5"}},
    };
    for (const auto &c : cases) {
        RecordingBuilder b;
        collect_errors();
        parse_text(c.text, ".cpp", &b);
        for (const std::string &call : c.calls)
            EXPECT_TRUE(has(b, call)) << c.what << ": no \"" << call << "\" in\n" << joined(b);
        EXPECT_TRUE(errors().messages.empty()) << c.what << ": " << errors().messages.front();
    }
    error_hook = nullptr;
}

TEST(CxxParseRealCode, LinesAreTheNamesLinesAsCtagsGivesThem)
{
    // Heads written over several lines: each class, function and member is
    // at the line of its name, where ctags puts it (and the compiler's
    // diagnostics).
    celvane::test::TempDir dir;
    std::string path = write_at(dir, "lines.cpp",
                                "class Base {};\ntemplate <class T>\nclass\nWidget\n    : public Base\n{\npublic:\n"
                                "    Widget(int x,\n           int y)\n        : x_(x)\n    {\n    }\n    virtual\n"
                                "    int\n    area() const;\n    void\n    inlined()\n    {\n    }\n    int\n    x_;\n};\n"
                                "int\nWidget::area() const\n{\n    return 0;\n}\nenum\nMode\n{\n    On\n};\n"
                                "static int\nhelper(int a,\n       int b)\n{\n    return a + b;\n}\n"
                                "Widget::\n~Widget()\n{\n}\nvoid Widget\n::\ninlined2()\n{\n}\n");
    RecordingBuilder b;
    parse_file(path.c_str(), &b, {});
    // Every name the builder was given, with the line it was given.
    std::multimap<std::string, int> ours;
    for (const std::string &c : b.calls) {
        size_t at = c.rfind(" line ");
        if (at == std::string::npos)
            continue;
        std::stringstream words(c.substr(0, at));
        std::string kind, a, name;
        words >> kind >> a >> name;
        if (kind == "class" || kind == "impl" || kind == "enum")
            name = a;
        name = name.substr(0, name.find('('));
        ours.emplace(name, std::stoi(c.substr(at + 6)));
    }
    std::stringstream tags(run("ctags --languages=C++ --kinds-C++=+p --output-format=json --fields=+n -o - " + path));
    size_t compared = 0;
    for (std::string line; std::getline(tags, line);) {
        std::string name = field(line, "name");
        if (field(line, "kind") == "enumerator")
            continue;  // not recorded
        int at = std::stoi(field(line, "line"));
        auto range = ours.equal_range(name);
        bool found = false;
        for (auto it = range.first; it != range.second; ++it)
            found = found || it->second == at;
        EXPECT_TRUE(found) << field(line, "kind") << " " << name << " at line " << at << " in ctags, not so here:\n"
                           << joined(b);
        ++compared;
    }
    EXPECT_GE(compared, 10u);
}

}  // namespace
