// Token tables: a text, scanned as a C or C++ file, gives these codes and
// values.
#include "parsertest.h"

#include <gtest/gtest.h>

using namespace parsertest;

namespace {

std::string render(const std::vector<Token> &tokens)
{
    std::string s;
    for (const Token &t : tokens) {
        if (!s.empty())
            s += ' ';
        s += token_name(t.code);
        if (!t.value.empty())
            s += "(" + t.value + ")";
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
    {"static_cast<const Foo*>(x)", ".cpp", "LPAREN IDENTIFIER(x) RPAREN"},
    {"reinterpret_cast < char * > (p)", ".cpp", "LPAREN IDENTIFIER(p) RPAREN"},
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
};

TEST(CxxParseScanner, TextsGiveTheirTokens)
{
    for (const LexCase &c : lex_cases)
        EXPECT_EQ(render(lex_text(c.text, c.ext)), c.tokens) << c.text << " as " << c.ext;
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
        {"a \xe9 b", "Unrecognised Character: [233] \xe9\n", "IDENTIFIER(a) IDENTIFIER(b)"},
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

TEST(CxxParseScanner, LineCountFollowsNewlinesInTokensAndComments)
{
    auto t = lex_text("a\n/* x\n y */ b \"s\\\n\" A\n::\n* c\n// z\nd", ".c");
    ASSERT_EQ(t.size(), 6u);
    std::vector<int> lines;
    for (const Token &k : t)
        lines.push_back(k.line);
    EXPECT_EQ(lines, (std::vector<int>{1, 3, 4, 6, 6, 8}));
}

}  // namespace
