// Token tables: a text, scanned as a C or C++ file, gives these codes and
// values.
#include "parsertest.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

using namespace parsertest;
using namespace std::string_literals;

namespace {

// Each token's name, its value in parentheses, and with `lines` "@" and the
// line count after it.
std::string render(const std::vector<Token> &tokens, bool lines = false)
{
    std::string s;
    for (const Token &t : tokens) {
        if (!s.empty())
            s += ' ';
        s += token_name(t.code);
        if (!t.value.empty())
            s += "(" + t.value + ")";
        if (lines)
            s += "@" + std::to_string(t.line);
    }
    return s;
}

struct LexCase {
    const char *text;
    const char *ext;
    const char *tokens;
};

const LexCase lex_cases[] = {
    {"A::*", ".cpp", "MEMBER_POINTER"},
    {"A \n :: \n *", ".cpp", "MEMBER_POINTER"},
    // An unknown name before "::" is a class (namespace names are dropped).
    {"a::b", ".cpp", "CLASS_NAME(a) SCOPE IDENTIFIER(b)"},
    // A named cast to a plain type reads as the C cast, bracketed as it binds.
    {"static_cast<const Foo*>(x)", ".cpp", "LPAREN LPAREN CONST TYPEDEF_NAME(Foo) STAR RPAREN LPAREN IDENTIFIER(x) RPAREN RPAREN"},
    {"reinterpret_cast < char * > (p)", ".cpp", "LPAREN LPAREN CHAR STAR RPAREN LPAREN IDENTIFIER(p) RPAREN RPAREN"},
    // One to another type, its operand alone.
    {"static_cast<std::vector<int> *>(v)", ".cpp", "LPAREN IDENTIFIER(v) RPAREN"},
    {"int(x)", ".cpp", "IDENTIFIER(int(x))"},
    {"int ( 12 )", ".cpp", "INTEGER_CONSTANT"},
    {"int(1.5)", ".cpp", "INT LPAREN FLOAT_CONSTANT RPAREN"},
    {"double(x)", ".cpp", "DOUBLE LPAREN IDENTIFIER(x) RPAREN"},
    {"float(2.5)", ".cpp", "FLOAT_CONSTANT"},
    {"10l", ".c", "INTEGER_CONSTANT IDENTIFIER(l)"},
    {"10LU", ".c", "INTEGER_CONSTANT IDENTIFIER(U)"},
    {"0x1fUL 077 1e5 .5f 3. 'a' '\\n' '\\x41' L'b'", ".c",
     "INTEGER_CONSTANT INTEGER_CONSTANT FLOAT_CONSTANT FLOAT_CONSTANT FLOAT_CONSTANT CHAR_CONSTANT CHAR_CONSTANT "
     "CHAR_CONSTANT CHAR_CONSTANT"},
    {"class volatile inline const struct", ".c",
     "IDENTIFIER(class) IDENTIFIER(volatile) IDENTIFIER(inline) CONST STRUCT"},
    {"class volatile inline virtual bool this new operator", ".cpp",
     "CLASS VOLATILE INLINE VIRTUAL BOOL THIS NEW OPERATOR"},
    {"explicit x", ".cpp", "IDENTIFIER(x)"},
    {"explicit x", ".c", "IDENTIFIER(explicit) IDENTIFIER(x)"},
    {"_far __far _cdecl __stdcall __export _pascal int", ".c", "INT"},
    {"\"a \\\" b\" \"\"", ".c", "STRING_LITERAL STRING_LITERAL"},
    {"a /* b { */ c // d\n e", ".c", "IDENTIFIER(a) IDENTIFIER(c) IDENTIFIER(e)"},
    {"typedef int T; T x;", ".c", "TYPEDEF INT IDENTIFIER(T) SEMICOLON IDENTIFIER(T) IDENTIFIER(x) SEMICOLON"},
    // Macros that expand to nothing, also last in the text and inside another's expansion.
    {"#define E\n#define F(a)\n#define G E y F(E) E\nE int E x F(1) G E;\nE", ".c",
     "INT IDENTIFIER(x) IDENTIFIER(y) SEMICOLON"},
};

TEST(CxxParseScanner, TextsGiveTheirTokens)
{
    for (const LexCase &c : lex_cases)
        EXPECT_EQ(render(lex_text(c.text, c.ext)), c.tokens) << c.text << " as " << c.ext;
}

// Every keyword is a word to the scanner's rules and is told apart by its
// text: each gives its token (the C++ ones only in C++), alone, before a
// punctuator and with blanks or colons after it, and a word that merely
// begins, ends or nearly spells like one is a name. A macro named like a
// keyword is not expanded ("explicit" in C being a name like any other).
TEST(CxxParseScanner, KeywordsAreToldApartFromNamesByTheirText)
{
    const struct {
        const char *word;
        const char *token;
        bool cplusplus_only;
    } keywords[] = {
        {"extern", "EXTERN", false},     {"return", "RETURN", false},     {"static", "STATIC", false},
        {"typedef", "TYPEDEF", false},   {"enum", "ENUM", false},         {"asm", "ASM", false},
        {"_asm", "ASM", false},          {"auto", "AUTO", false},         {"register", "REGISTER", false},
        {"const", "CONST", false},       {"if", "IF", false},             {"while", "WHILE", false},
        {"case", "CASE", false},         {"break", "BREAK", false},       {"continue", "CONTINUE", false},
        {"goto", "GOTO", false},         {"for", "FOR", false},           {"do", "DO", false},
        {"else", "ELSE", false},         {"switch", "SWITCH", false},     {"default", "DEFAULT", false},
        {"__int64", "INT64", false},     {"unsigned", "UNSIGNED", false}, {"signed", "SIGNED", false},
        {"int", "INT", false},           {"long", "LONG", false},         {"short", "SHORT", false},
        {"char", "CHAR", false},         {"float", "FLOAT", false},       {"double", "DOUBLE", false},
        {"void", "VOID", false},         {"wchar_t", "WCHAR_T", false},   {"struct", "STRUCT", false},
        {"union", "UNION", false},       {"sizeof", "SIZEOF", false},     {"operator", "OPERATOR", true},
        {"friend", "FRIEND", true},      {"private", "PRIVATE", true},    {"protected", "PROTECTED", true},
        {"public", "PUBLIC", true},      {"virtual", "VIRTUAL", true},    {"volatile", "VOLATILE", true},
        {"inline", "INLINE", true},      {"__inline", "INLINE", true},    {"new", "NEW", true},
        {"delete", "DELETE", true},      {"try", "TRY", true},            {"throw", "THROW", true},
        {"catch", "CATCH", true},        {"namespace", "NAMESPACE", true},
        // (The token filter drops a using declaration, its USING token with it.)
        {"using", "", true},
        {"bool", "BOOL", true},          {"class", "CLASS", true},        {"template", "TEMPLATE", true},
        {"typename", "TYPENAME", true},  {"this", "THIS", true},
    };
    // The keywords' codes by name, the rest as the tests' rendering names them.
    auto name = [](int code) -> std::string {
        switch (code) {
#define T(x) \
    case x: \
        return #x;
            T(RETURN) T(STATIC) T(ENUM) T(ASM) T(AUTO) T(REGISTER) T(IF) T(WHILE) T(CASE) T(BREAK) T(CONTINUE)
            T(GOTO) T(FOR) T(DO) T(ELSE) T(SWITCH) T(DEFAULT) T(INT64) T(UNSIGNED) T(SIGNED) T(LONG) T(SHORT)
            T(VOID) T(WCHAR_T) T(UNION) T(SIZEOF) T(FRIEND) T(PRIVATE) T(PROTECTED) T(PUBLIC) T(DELETE) T(TRY)
            T(THROW) T(CATCH) T(NAMESPACE) T(USING) T(TEMPLATE) T(TYPENAME)
#undef T
        default:
            return token_name(code);
        }
    };
    auto scanned = [&](const std::string &text, const char *ext) {
        std::string s;
        for (const Token &t : lex_text(text, ext))
            s += (s.empty() ? "" : " ") + name(t.code) + (t.value.empty() ? "" : "(" + t.value + ")");
        return s;
    };
    for (const auto &k : keywords) {
        const std::string w = k.word;
        const std::string as_name = "IDENTIFIER(" + w + ")";
        for (const char *ext : {".cpp", ".c"}) {
            const std::string token = k.cplusplus_only && ext == std::string(".c") ? as_name : k.token;
            EXPECT_EQ(scanned(w, ext), token) << w << " as " << ext;
            EXPECT_EQ(scanned(w + ";", ext), token + (token.empty() ? "" : " ") + "SEMICOLON") << w << " as " << ext;
            EXPECT_EQ(scanned(w + " \n\t", ext), token) << w << " as " << ext;
        }
        // A word with one letter more or less, or a capital.
        std::string capital = w;
        capital[capital.find_first_not_of('_')] = char(toupper(static_cast<unsigned char>(capital[capital.find_first_not_of('_')])));
        for (const std::string &other : {w + "x", "x" + w, w.substr(0, w.size() - 1), w + "_", capital})
            EXPECT_EQ(scanned(other + ";", ".cpp"), "IDENTIFIER(" + other + ") SEMICOLON") << other;
    }
    const struct {
        const char *text;
        const char *ext;
        const char *tokens;
    } cases[] = {
        {"int ::x", ".cpp", "INT SCOPE IDENTIFIER(x)"},
        {"_near __near _far __far _ss __ss _cdecl __cdecl _pascal __pascal _interrupt __interrupt _export __export "
         "_stdcall __stdcall explicit x",
         ".cpp", "IDENTIFIER(x)"},
        {"__cdecl\n__stdcall x", ".c", "IDENTIFIER(x)"},
        {"#define int long\n#define class struct\nint class x", ".cpp", "INT CLASS IDENTIFIER(x)"},
        {"#define inline __inline__\ninline", ".c", "IDENTIFIER(inline)"},
        {"#define explicit y\nexplicit", ".c", "IDENTIFIER(y)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scanned(c.text, c.ext), c.tokens) << c.text << " as " << c.ext;
}

TEST(CxxParseScanner, UnrecognisedCharactersAreReportedAndPassedOver)
{
    const struct {
        const char *text;
        const char *error;
        const char *tokens;
    } cases[] = {
        {"a @ b", "Unrecognised Character: [64] @\n", "IDENTIFIER(a) IDENTIFIER(b)"},
        {"a # b", "Unrecognised Character: [35] #\n", "IDENTIFIER(a) IDENTIFIER(b)"},
        {"#unknown x\n", "Unrecognised Character: [35] #\n", "IDENTIFIER(unknown) IDENTIFIER(x)"},
        {"a \x01 b", "Unrecognised Character: [1] \x01\n", "IDENTIFIER(a) IDENTIFIER(b)"},
        {"'ab'", "Unrecognised Character: [39] '\n", "IDENTIFIER(ab)"},
    };
    for (const auto &c : cases) {
        collect_errors();
        EXPECT_EQ(render(lex_text(c.text, ".c")), c.tokens) << c.text;
        ASSERT_FALSE(errors().messages.empty()) << c.text;
        EXPECT_EQ(errors().messages[0], c.error) << c.text;
    }
    error_hook = nullptr;
}

// The tables' columns are classes of bytes, and every byte from 128 up
// (a UTF-8 sequence's) is in the letters' one: at a name's start, inside
// it and last, and inside a string or a character constant, where a byte
// put in another class would end the name or the literal there.
TEST(CxxParseScanner, EveryByteFrom128UpIsALetterOfAName)
{
    for (int b = 128; b < 256; ++b) {
        const std::string c(1, char(b));
        const struct {
            std::string text;
            std::string tokens;
        } cases[] = {
            {c + "x = 1;", "IDENTIFIER(" + c + "x) ASSIGN INTEGER_CONSTANT SEMICOLON"},
            {"a" + c + "b" + c + c, "IDENTIFIER(a" + c + "b" + c + c + ")"},
            {"int " + c + ";", "INT IDENTIFIER(" + c + ") SEMICOLON"},
            {"\"" + c + "\" '" + c + "'", "STRING_LITERAL CHAR_CONSTANT"},
        };
        for (const auto &k : cases)
            ASSERT_EQ(render(lex_text(k.text.c_str(), ".cpp")), k.tokens) << "byte " << b;
    }
}

TEST(CxxParseScanner, LineCountFollowsNewlinesInTokensAndComments)
{
    auto t = lex_text("a\n/* x\n y */ b \"s\\\n\" A\n::\n* c\n// z\nd", ".c");
    ASSERT_EQ(t.size(), 6u);
    std::vector<int> lines;
    for (const Token &k : t)
        lines.push_back(k.line);
    EXPECT_EQ(lines, (std::vector<int>{1, 3, 4, 6, 6, 8}));
}

// A text that begins as a longer rule's match and stops short of it (a
// member pointer's "A ::" before something else, "int (" that is no cast,
// "1e" with no exponent, a directive with no name, a comment's closing
// stars) scans as the shorter rules it holds, line by line, with the same
// faults; the token's line is the line count after it.
std::string scan_with_lines(const std::string &text, const char *ext)
{
    collect_errors();
    std::string s = render(lex_text(text, ext), true);
    for (const std::string &m : errors().messages)
        s += " ! " + m.substr(0, m.find('\n'));
    error_hook = nullptr;
    return s;
}

TEST(CxxParseScanner, TextsCutShortOfALongerRuleScanAsTheShorterRules)
{
    const struct {
        const char *text;
        const char *ext;
        const char *scanned;
    } cases[] = {
        {"a :b a ::b a :: b c\n:: d e \n ::\n *f g\t: h", ".cpp",
         "IDENTIFIER(a)@1 ?@1 TYPEDEF_NAME(b)@1 CLASS_NAME(a)@1 SCOPE@1 TYPEDEF_NAME(b)@1 CLASS_NAME(a)@1 SCOPE@1 TYPEDEF_NAME(b)@1 CLASS_NAME(c)@2 SCOPE@4 IDENTIFIER(d)@4 MEMBER_POINTER@4 TYPEDEF_NAME(f)@4 IDENTIFIER(g)@4 ?@4 IDENTIFIER(h)@4"},
        {"return x; public : int y; extern\n\"C\" int z", ".cpp",
         "?@1 IDENTIFIER(x)@1 SEMICOLON@1 ?@1 ?@1 INT@1 IDENTIFIER(y)@1 SEMICOLON@1 EXTERN@1 STRING_LITERAL@2 INT@2 IDENTIFIER(z)@2"},
        {"int x; int (x; int ( 5 + 1); float (1.5e+ 1); char(c d); short(0x); long (x y)", ".cpp",
         "INT@1 IDENTIFIER(x)@1 SEMICOLON@1 INT@1 LPAREN@1 IDENTIFIER(x)@1 SEMICOLON@1 INT@1 LPAREN@1 INTEGER_CONSTANT@1 PLUS@1 INTEGER_CONSTANT@1 RPAREN@1 SEMICOLON@1 FLOAT@1 LPAREN@1 FLOAT_CONSTANT@1 IDENTIFIER(e)@1 PLUS@1 INTEGER_CONSTANT@1 RPAREN@1 SEMICOLON@1 CHAR@1 LPAREN@1 TYPEDEF_NAME(c)@1 IDENTIFIER(d)@1 RPAREN@1 SEMICOLON@1 ?@1 LPAREN@1 INTEGER_CONSTANT@1 IDENTIFIER(x)@1 RPAREN@1 SEMICOLON@1 ?@1 LPAREN@1 TYPEDEF_NAME(x)@1 IDENTIFIER(y)@1 RPAREN@1"},
        {"long\n(x) int  \t(\n7)", ".c",
         "IDENTIFIER(long\n(x))@2 INTEGER_CONSTANT@3"},
        {"/* a **/ b /* c ***/d /** e\n **/ f /* g * h */ i", ".c",
         "IDENTIFIER(b)@1 IDENTIFIER(d)@1 IDENTIFIER(f)@2 IDENTIFIER(i)@2"},
        {"a /* b **", ".c",
         "IDENTIFIER(a)@1 ! end of file in comment"},
        {"a..b 0x 0xg 1e 1e+x 2.5e- .5E 1.e y", ".c",
         "IDENTIFIER(a)@1 ?@1 ?@1 IDENTIFIER(b)@1 INTEGER_CONSTANT@1 IDENTIFIER(x)@1 INTEGER_CONSTANT@1 IDENTIFIER(xg)@1 INTEGER_CONSTANT@1 IDENTIFIER(e)@1 INTEGER_CONSTANT@1 IDENTIFIER(e)@1 PLUS@1 IDENTIFIER(x)@1 FLOAT_CONSTANT@1 IDENTIFIER(e)@1 MINUS@1 FLOAT_CONSTANT@1 IDENTIFIER(E)@1 FLOAT_CONSTANT@1 IDENTIFIER(e)@1 IDENTIFIER(y)@1"},
        {"x ' y", ".c",
         "IDENTIFIER(x)@1 IDENTIFIER(y)@1 ! Unrecognised Character: [39] '"},
        {"x 'a y", ".c",
         "IDENTIFIER(x)@1 IDENTIFIER(a)@1 IDENTIFIER(y)@1 ! Unrecognised Character: [39] '"},
        {"x '\\", ".c",
         "IDENTIFIER(x)@1 ! Unrecognised Character: [39] ' ! Unrecognised Character: [92] \\"},
        {"L'a L'\\x4 L' z", ".c",
         "IDENTIFIER(L)@1 IDENTIFIER(a)@1 IDENTIFIER(L)@1 IDENTIFIER(x4)@1 IDENTIFIER(L)@1 IDENTIFIER(z)@1 ! Unrecognised Character: [39] ' ! Unrecognised Character: [39] ' ! Unrecognised Character: [92] \\ ! Unrecognised Character: [39] '"},
        {"#warning w\n x", ".c",
         "IDENTIFIER(warning)@1 IDENTIFIER(w)@1 IDENTIFIER(x)@2 ! Unrecognised Character: [35] #"},
        {"  #warning w\n x", ".c",
         "IDENTIFIER(warning)@1 IDENTIFIER(w)@1 IDENTIFIER(x)@2 ! Unrecognised Character: [35] #"},
        {"#define\n x", ".c",
         ""},
        {"#define (a)\n x", ".c",
         "IDENTIFIER(define)@1 LPAREN@1 IDENTIFIER(a)@1 RPAREN@1 IDENTIFIER(x)@2 ! Unrecognised Character: [35] #"},
        {"#ifdef\n\n x\n#endif\n y", ".c",
         "IDENTIFIER(y)@3"},
        {"#ifdefx 1\n a\n#endif\n b", ".c",
         "IDENTIFIER(b)@4 ! Unrecognised preprocessor character: [49] 1"},
        {"#pragmatic x\n y", ".c",
         "IDENTIFIER(y)@2"},
        {"#include\n x", ".c",
         "IDENTIFIER(include)@1 IDENTIFIER(x)@2 ! Unrecognised Character: [35] #"},
        {"a\n#else", ".c",
         "IDENTIFIER(a)@1 ?@2 ! Unrecognised Character: [35] #"},
        {"#if 0\n#define X\n  #includex\n#ifdefq\n#endif\n#endif\n z", ".c",
         "IDENTIFIER(z)@7"},
        {"#if 0\n#elifx 1\n a\n#else\n b\n#endif\n c", ".c",
         "IDENTIFIER(b)@5 IDENTIFIER(c)@7 ! Unrecognised preprocessor character: [49] 1"},
        {"#if 0\n#elif 1\n a\n#elif 1\n b\n#endif\n c", ".c", "IDENTIFIER(a)@3 IDENTIFIER(c)@7"},
        {"#if 0\n#ifdef\n#endif\n a\n#endif\n b", ".c",
         "IDENTIFIER(b)@6"},
        {"#if 1 #lint(o\n a\n#endif\n b", ".c",
         "IDENTIFIER(b)@4 ! Unrecognised preprocessor character: [35] #"},
        {"#if 0 #machine( FOO \n a\n#endif\n b", ".c",
         "IDENTIFIER(b)@4 ! Unrecognised preprocessor character: [35] #"},
        {"#if 1 \\\r 2\n a\n#endif", ".c",
         " ! Unrecognised preprocessor character: [92] \\"},
        {"#define A ..\nA", ".c",
         "?@2 ?@2"},
        {"#define B x\\\ry\nB", ".c",
         "IDENTIFIER(x)@2 IDENTIFIER(y)@2 ! Unrecognised Character: [92] \\"},
        {"#define S \"a\\\rb\"\nS", ".c",
         "STRING_LITERAL@2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scan_with_lines(c.text, c.ext), c.scanned) << c.text;
}

// A comment is skipped by a search for its end in the buffer, not by the
// tables: it ends at the first "*/" after its own "/*" (not the "*" of
// "/*/"), or at its line's end, wherever that falls (stars and slashes of
// licence blocks and addresses, a NUL, the file's end); the lines it
// spans are counted, and a directive right after a line comment is at its
// line's start while one right after "*/" is not.
TEST(CxxParseScanner, CommentsEndAtTheirOwnCloseWithTheirLinesCounted)
{
    const struct {
        const char *name;
        std::string text;
        const char *scanned;
    } cases[] = {
        {"opener's star closes nothing", "a /*/ b */ c", "IDENTIFIER(a)@1 IDENTIFIER(c)@1"},
        {"empty and starred", "a /**/ b /***/ c /* * / */ d", "IDENTIFIER(a)@1 IDENTIFIER(b)@1 IDENTIFIER(c)@1 IDENTIFIER(d)@1"},
        {"licence block",
         "/****\n**\n** http://x.y/z\n**\n****/\nq /*\n*\n/ still */ r",
         "IDENTIFIER(q)@6 IDENTIFIER(r)@8"},
        {"NUL inside", "a /* x\0y */ b // c\0d\ne"s, "IDENTIFIER(a)@1 IDENTIFIER(b)@1 IDENTIFIER(e)@2"},
        {"line comment at the file's end", "a // b", "IDENTIFIER(a)@1"},
        {"block comment left open", "a /* b\n c", "IDENTIFIER(a)@1 ! end of file in comment"},
        {"open right after its opener", "a /*", "IDENTIFIER(a)@1 ! end of file in comment"},
        {"directive after a line comment", "// x\n#define X y\nX", "IDENTIFIER(y)@3"},
        {"no directive after a block comment", "/* x */#define X y\nX",
         "IDENTIFIER(define)@1 IDENTIFIER(X)@1 IDENTIFIER(y)@1 IDENTIFIER(X)@2 ! Unrecognised Character: [35] #"},
        {"comment in a macro's body", "#define M a /* b\n c */ d\nM e", "IDENTIFIER(a)@3 IDENTIFIER(d)@3 IDENTIFIER(e)@3"},
        {"comment in a condition", "#if 0 /* x\n */ || 1 // y\nz\n#endif\nw", "IDENTIFIER(z)@3 IDENTIFIER(w)@5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scan_with_lines(c.text, ".c"), c.scanned) << c.name;
}

// A line's end is read with the blank lines and the indentation after it
// as one match: an indented directive after them is still at its line's
// start, lines are counted over every line end, and a skipped part's lines
// are read whole; punctuators before blanks are their tokens alone.
TEST(CxxParseScanner, LineEndsTakeTheBlankLinesAndIndentationAfterThem)
{
    const struct {
        const char *text;
        const char *scanned;
    } cases[] = {
        {"a\n\n   #define X 1\n \t\n\t X ,  y\n", "IDENTIFIER(a)@1 INTEGER_CONSTANT@5 COMMA@5 IDENTIFIER(y)@5"},
        {"a ;\n  #ifdef X\n b\n  #else\n c\n  #endif\n d", "IDENTIFIER(a)@1 SEMICOLON@1 IDENTIFIER(c)@5 IDENTIFIER(d)@7"},
        {"#if 0\n a b\n   c # d\n\n  #endif\n e", "IDENTIFIER(e)@6"},
        {"x\n   #  include\n y", "IDENTIFIER(x)@1 IDENTIFIER(include)@2 IDENTIFIER(y)@3 ! Unrecognised Character: [35] #"},
        // ("?": a token the rendering has no name for.)
        {"{ } ( ) [ ] = == != < > << & && || + - * ? : :: ;  \t,\n z",
         "LBRACE@1 RBRACE@1 LPAREN@1 RPAREN@1 ?@1 ?@1 ASSIGN@1 ?@1 ?@1 LT@1 GT@1 ?@1 ?@1 ?@1 ?@1 PLUS@1 MINUS@1 "
         "STAR@1 ?@1 ?@1 SCOPE@1 SEMICOLON@1 COMMA@1 IDENTIFIER(z)@2"},
        {"a = - -b, c -> d <= e", "IDENTIFIER(a)@1 ASSIGN@1 MINUS@1 MINUS@1 IDENTIFIER(b)@1 COMMA@1 IDENTIFIER(c)@1 ?@1 IDENTIFIER(d)@1 ?@1 IDENTIFIER(e)@1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scan_with_lines(c.text, ".c"), c.scanned) << c.text;
}

// The scanner's tables never back up to an earlier match (their inner loop
// notes no last match): flex itself, asked for its report on the scanner's
// rules, finds no text that needs it. A rule that brings backing up back in
// needs a rule of its own for the texts cut short of it.
TEST(CxxParseScanner, RulesNeverNeedTheScannerToBackUp)
{
    using namespace celvane::test;
    TempDir dir;
    int status = 0;
    std::string out = pipeOutput("cd '" + dir.path() + "' && flex -b -o scanner.cpp '" +
                                     sourcePath("navigator/engine/parser/scanner.l") + "' 2>&1",
                                 &status);
    ASSERT_EQ(status, 0) << out;
    std::string report = readFile(dir.file("lex.backup"));
    EXPECT_EQ(report.substr(0, report.find('\n')), "No backing up.") << report.substr(0, 2000);
}

}  // namespace
