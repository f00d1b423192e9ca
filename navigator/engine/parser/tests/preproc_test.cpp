// Preprocessor tables: "#if" values checked against GNU cpp on the same
// text, conditional branches, macro expansion texts and the bounds.
#include "parsertest.h"
#include "pp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace parsertest;

namespace {

std::string idents(const std::vector<Token> &tokens)
{
    std::string s;
    for (const Token &t : tokens) {
        if (!s.empty())
            s += ' ';
        s += t.value.empty() ? token_name(t.code) : t.value;
    }
    return s;
}

const char *const kIfPrelude =
    "#define VERSION 0x0500\n"
    "#define PAREN (3)\n"
    "#define CHAIN PAREN\n"
    "#define NEG -2\n"
    "#define EMPTY\n"
    "#define TWICE(x) ((x) * 2)\n"
    "#define PICK(a, b) b\n";

const char *const kIfExpressions[] = {
    "1 + 1 == 2", "0x10", "0x10 == 16", "PAREN", "PAREN == 3", "VERSION >= 0x0400", "VERSION < 0x0400",
    "CHAIN * 2 == 6", "defined(VERSION)", "defined VERSION && !defined(NOPE)", "NOPE", "NOPE == 0",
    "2 - 1 - 1", "8 / 2 / 2 == 2", "1 ? 0 : 1", "0 ? 1 : 0 ? 0 : 1", "-1 < 0", "-1 > 0u", "'A' == 65",
    "'\\n' == 10", "'\\x41' == 65", "010 == 8", "1 << 4 == 16", "(1 | 2) == 3", "1 | 2 == 3", "3 & 1 && 0",
    "!0 + 1 == 2", "~0 == -1", "10 % 3 == 1", "1L + 2UL == 3", "0xffffffffffffffff == -1", "(2 + 3) * 4 == 20",
    "2 + 3 * 4 == 14", "NEG < -1", "NEG * NEG == 4", "1 /* comment */ + 0", "0 // trailing comment",
    "5 > 3 > 0", "(VERSION & 0xff00) >> 8 == 5", "1 - -1 == 2", "0 || 2 && 3", "-VERSION < 0",
    "TWICE(3) == 6", "PICK(1, (2, 0)) == 0", "TWICE(PAREN) + 1 == 7", "TWICE", "EMPTY + 1 == 1",
};

// All expressions in one text, each choosing between two names of its own,
// so one run of cpp answers for the whole table.
std::string branch_text()
{
    std::string text = kIfPrelude;
    int i = 0;
    for (const char *expr : kIfExpressions) {
        text += std::string("#if ") + expr + "\nyes" + std::to_string(i) + "\n#else\nno" + std::to_string(i) + "\n#endif\n";
        ++i;
    }
    return text;
}

std::vector<std::string> run_cpp(const std::string &text)
{
    celvane::test::TempDir dir;
    std::string in = dir.write("in.c", text);
    std::string out = dir.file("out.txt");
    std::string cmd = "cpp -P -x c " + in + " > " + out;
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    std::stringstream ss(slurp(out));
    std::vector<std::string> words;
    std::string w;
    while (ss >> w)
        words.push_back(w);
    return words;
}

TEST(CxxParsePreproc, IfExpressionsAgreeWithGnuCpp)
{
    std::string text = branch_text();
    std::vector<std::string> theirs = run_cpp(text);
    auto tokens = lex_text(text, ".c");
    ASSERT_EQ(tokens.size(), std::size(kIfExpressions));
    ASSERT_EQ(theirs.size(), std::size(kIfExpressions));
    for (size_t i = 0; i < tokens.size(); ++i)
        EXPECT_EQ(tokens[i].value, theirs[i]) << "#if " << kIfExpressions[i];
}

TEST(CxxParsePreproc, IfExpressionValues)
{
    // Independent of any peer: the values the old evaluator got wrong.
    const struct {
        const char *expr;
        long value;
    } cases[] = {
        {"1 + 1 == 2", 1}, {"0x10", 16}, {"PAREN", 3}, {"2 + 3 * 4", 14}, {"7 - 2 - 1", 4},
        {"defined(PAREN) + defined NOPE", 1}, {"CHAIN + 1", 4}, {"'a'", 97}, {"017", 15},
    };
    pp_reset();
    pp_define_text("PAREN", "(3)");
    pp_define_text("CHAIN", "PAREN");
    for (const auto &c : cases)
        EXPECT_EQ(pp_evaluate(c.expr), c.value) << c.expr;
    pp_reset();
}

TEST(CxxParsePreproc, IfExpressionLimitsAndErrors)
{
    collect_errors();
    // Any number of terms; nesting past the evaluator's bound is refused.
    std::string many = "1";
    for (int i = 0; i < 5000; ++i)
        many += " + 1";
    EXPECT_EQ(pp_evaluate(many.c_str()), 5001);
    std::string deep = std::string(200, '(') + "7" + std::string(200, ')');
    EXPECT_EQ(pp_evaluate(deep.c_str()), 7);
    std::string too_deep = std::string(5000, '(') + "7" + std::string(5000, ')');
    EXPECT_EQ(pp_evaluate(too_deep.c_str()), 0);
    EXPECT_EQ(pp_evaluate("1 $ 2"), 0);
    ASSERT_FALSE(errors().messages.empty());
    EXPECT_EQ(errors().messages.back(), "Unrecognised preprocessor character: [36] $\n");
    error_hook = nullptr;
    // A class name is not a macro: "defined" and "#ifdef" are false for it.
    EXPECT_EQ(idents(lex_text("#if defined(C) || C\nyes\n#endif\n#ifdef C\nyes2\n#endif\nend", ".cpp")), "end");
    // Special forms count 0.
    EXPECT_EQ(idents(lex_text("#if #machine(sparc) || #lint(on)\nyes\n#else\nno\n#endif\n", ".c")), "no");
}

struct BranchCase {
    const char *text;
    const char *tokens;
};

const BranchCase branch_cases[] = {
    {"#if 2\na\n#else\nb\n#endif\n", "a"},
    {"#ifdef UNDEF\na\n#elif 1\nb\n#else\nc\n#endif\n", "b"},
    {"#ifndef UNDEF\na\n#elif 1\nb\n#else\nc\n#endif\n", "a"},
    {"#if 0\na\n#elif 0\nb\n#elif 1\nc\n#else\nd\n#endif\n", "c"},
    {"#define D\n#if 0\n#ifdef D\na\n#else\nb\n#endif\n#endif\nc\n", "c"},
    {"#if 0\na\n#else // comment\nb\n#endif\n", "b"},
    {"#if 0\na\n#elsewhere\nb\n#endif\n", "b"},
    {"#endif\na\n", "a"},
    {"#define X 1\n#ifdefX\na\n#else\nb\n#endif\n", "b"},
    {"#if 0\n/*\n#else\n*/ a\n#endif\nb\n", "STAR SLASH a b"},
    {"#define P\n  #  ifdef  P\na\n  #  endif\n", "a"},
    {"#ifdef\nP\na\n#endif\nb\n", "b"},
    {"#if 1\na\n#else\nb\n#else\nc\n#endif\n", "a c"},
};

TEST(CxxParsePreproc, ConditionalBranches)
{
    for (const BranchCase &c : branch_cases)
        EXPECT_EQ(idents(lex_text(c.text, ".c")), c.tokens) << c.text;
}

const BranchCase expansion_cases[] = {
    {"#define ID(x) x\nID(a)\n", "a"},
    {"#define CAT(a, b) a ## b\nCAT(x , y)\n", "xy"},
    {"#define CAT3(a, b, c) a##b##c\nCAT3(p, q, r)\n", "pqr"},
    // Only the tokens next to "##" meet; the words around keep their blanks.
    {"#define PRE(x) go pre ## x more words\nPRE(fix)\n", "go prefix more words"},
    {"#define MID(x) one two ## three four x\nMID(z)\n", "one twothree four z"},
    {"#define SECOND(a, b) b\nSECOND((1, 2), z)\n", "z"},
    {"#define SECOND(a, b) b\nSECOND(\"a,b\", z) SECOND(',', w)\n", "z w"},
    {"#define X X\nX\n", "X"},
    {"#define F(a) a\nF\nq\n", "F q"},
    {"#define G (1)\nG\n", "LPAREN INTEGER_CONSTANT RPAREN"},
    {"#define S(x) #x\nS(abc)\n", "STRING_LITERAL"},
    {"#define E()\nE() a\n", "a"},
    {"#define TWO(a, b) a b\nTWO(1)\n", "TWO LPAREN INTEGER_CONSTANT RPAREN"},
    {"#define A B\n#define B 7 A\nA\n", "INTEGER_CONSTANT A"},
    {"#define M 1 // note\nM\n", "INTEGER_CONSTANT"},
    {"#define L a \\\n b\nL\n", "a b"},
    {"#define U 1\n#undef U\nU\n", "U"},
    {"#define CALL(f) f(f)\nCALL(g)\n", "g LPAREN g RPAREN"},
    // A function-like name ending an expansion takes its arguments from
    // the input after the expansion, across lines too.
    {"#define F(x) x+1\n#define G F\nG(2)\n", "INTEGER_CONSTANT PLUS INTEGER_CONSTANT"},
    {"#define F(x) -x\n#define G a F\nG\n(q) z\n", "a MINUS q z"},
    {"#define F(x) x\n#define G F\nG z\n", "F z"},
    // A name met inside its own expansion is expanded again when it came
    // in through an argument of that expansion.
    {"#define F(x) x\nF(F(1))\n", "INTEGER_CONSTANT"},
    {"#define F(x) x F(2)\nF(1)\n", "INTEGER_CONSTANT F LPAREN INTEGER_CONSTANT RPAREN"},
    // A variadic macro takes more arguments than it names.
    {"#define V(a, ...) a __VA_ARGS__\nV(p, q, r)\n", "p q COMMA r"},
    {"#define W(a, b) a b\nW(p, q, r)\n", "W LPAREN p COMMA q COMMA r RPAREN"},
    // Calls one after the other, of other counts and lengths, and one that
    // fails its count: each call's arguments are its own alone.
    {"#define P(a, b, c) c b a\n#define Q(a) a\nP(a_first_argument_longer_than_most, y, z) Q(w) P(u, (v, v), )\n",
     "z y a_first_argument_longer_than_most w LPAREN v COMMA v RPAREN u"},
    {"#define W(a, b) a b\nW(p, q, r) W(s, t) W(, x)\n", "W LPAREN p COMMA q COMMA r RPAREN s t x"},
};

TEST(CxxParsePreproc, ExpansionTextsKeepTheSeparatorAfterAParameter)
{
    // The texts as the scanner gets them: parts joined by one blank, none
    // across "##", and one after a body that ends in a parameter.
    lex_text("#define J(a, b) a ## b\n#define I(a) (b)a\n#define K 1 2\n", ".c");
    struct {
        const char *name;
        std::vector<std::string> args;
        const char *text;
    } cases[] = {
        {"J", {"x ", " y"}, "xy "},
        {"I", {"q"}, "(b) q "},
        {"K", {}, "1 2"},
    };
    for (const auto &c : cases) {
        PPDefine *d = pp_macro_find(c.name);
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(PPD_expand(d, c.args), c.text) << c.name;
    }
}

// What is inside a string or character literal of a body is the
// literal's own: its blanks, quotes, "/*" and "//" go into the expansion
// as written, as GNU cpp gives them, and a quote in a character literal
// opens no string that would run into the lines after it.
TEST(CxxParsePreproc, ALiteralInABodyExpandsAsWritten)
{
    struct {
        const char *define;  // "#define " and the macro's name left out
        std::vector<std::string> args;
        const char *use;  // the macro used so in cpp's text
        const char *text;
    } cases[] = {
        {"S \"a b\"", {}, "S", "\"a b\""},
        {"T \"two  blanks\tand a tab \"", {}, "T", "\"two  blanks\tand a tab \""},
        {"C ' '", {}, "C", "' '"},
        {"Q '\"' + 1", {}, "Q", "'\"' + 1"},
        {"E \"say \\\"hi there\\\"\" x", {}, "E", "\"say \\\"hi there\\\"\" x"},
        {"B \"a\\\\\" b", {}, "B", "\"a\\\\\" b"},
        {"M \"/* kept */ and // kept\"", {}, "M", "\"/* kept */ and // kept\""},
        {"N '/' + '*'", {}, "N", "'/' + '*'"},
        {"W(x) L ## x", {"\"a b\""}, "W(\"a b\")", "L\"a b\""},
    };
    std::string text, cpp_text;
    for (const auto &c : cases) {
        text += std::string("#define ") + c.define + "\n";
        cpp_text += std::string("#define ") + c.define + "\n";
    }
    // A character literal holding a quote left the next definition unread.
    text += "#define AFTER 1\n";
    for (const auto &c : cases)
        cpp_text += std::string(c.use) + "\n";
    std::vector<std::string> cpp_lines;
    {
        celvane::test::TempDir dir;
        std::string in = dir.write("in.c", cpp_text);
        std::stringstream ss(run("cpp -P -x c " + in));
        std::string line;
        while (std::getline(ss, line))
            if (!line.empty())
                cpp_lines.push_back(line);
    }
    ASSERT_EQ(cpp_lines.size(), std::size(cases));
    lex_text(text, ".c");
    size_t i = 0;
    for (const auto &c : cases) {
        std::string name(c.define, strcspn(c.define, " ("));
        EXPECT_EQ(cpp_lines[i++], c.text) << name;
        PPDefine *d = pp_macro_find(name.c_str());
        ASSERT_NE(d, nullptr) << name;
        std::string out = PPD_expand(d, c.args);
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        EXPECT_EQ(out, c.text) << name;
    }
    EXPECT_NE(pp_macro_find("AFTER"), nullptr);
    // An unclosed string ends with its line, as the definition does.
    EXPECT_EQ(idents(lex_text("#define U \"open\n#define V 2\nV z\n", ".c")), "INTEGER_CONSTANT z");
}

TEST(CxxParsePreproc, AMacroCopyReadsAsItsOriginal)
{
    // The header cache keeps copies of what a header defined and enters
    // them in later top files: a copy outlives its original and expands
    // alike, with the arguments of the original's last expansion.
    const char *defines =
        "#define J(a, b) a ## b\n#define I(a) (b)a\n#define K 1 2\n#define E\n#define V(x, ...) x __VA_ARGS__\n"
        "#define P() 3\n#define Q()\n";
    struct {
        const char *name;
        std::vector<std::string> args;
        const char *lead;  // an argument's text before "(", which args_find finds
        int nparams;       // 0 without parentheses, 1 for "()"
    } cases[] = {
        {"J", {"x ", "f(y)"}, "f", 2},
        {"I", {"g(q)"}, "g", 1},
        {"K", {}, nullptr, 0},
        {"E", {}, nullptr, 0},
        {"V", {"h(1)", "2"}, "h", 2},
        {"P", {}, nullptr, 1},  // parentheses without names
        {"Q", {}, nullptr, 1},  // and without a body
    };
    for (const auto &c : cases) {
        lex_text(defines, ".c");
        PPDefine *d = pp_macro_find(c.name);
        ASSERT_NE(d, nullptr) << c.name;
        std::string text = PPD_expand(d, c.args);
        std::unique_ptr<PSymbol> copy(d->clone());
        auto *m = static_cast<PPDefine *>(copy.get());
        size_t parts = d->parts();
        int size = d->size();
        EXPECT_EQ(d->nparams(), c.nparams) << c.name;
        lex_text("\n", ".c");  // the table lets the originals go
        d = nullptr;
        EXPECT_EQ(m->parts(), parts) << c.name;
        EXPECT_EQ(m->size(), size) << c.name;
        EXPECT_EQ(m->nparams(), c.nparams) << c.name;
        EXPECT_EQ(m->variadic(), std::string(c.name) == "V") << c.name;
        EXPECT_EQ(m->args_find(c.lead ? c.lead : "x"), c.lead != nullptr) << c.name;
        EXPECT_FALSE(m->args_find("zz")) << c.name;
        EXPECT_EQ(PPD_expand(m, c.args), text) << c.name;
    }
}

TEST(CxxParsePreproc, MacroExpansionTexts)
{
    for (const BranchCase &c : expansion_cases)
        EXPECT_EQ(idents(lex_text(c.text, ".c")), c.tokens) << c.text;
}

TEST(CxxParsePreproc, ArgumentListsOfAnyLengthAreRead)
{
    // Long, spread over lines, with comments, literals and their escapes,
    // and read through the end of the macro text that names the macro.
    std::string arg(300, 'a');
    auto t = lex_text("#define F(x) x\nF(" + arg + ")\nz\n", ".c");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].value, arg);
    EXPECT_EQ(t[1].value, "z");
    EXPECT_EQ(t[1].line, 3);
    std::string many = std::string(20000, 'b');
    auto t2 = lex_text("#define F(x, y) y x\n#define G F\nG /* ) */ (\n" + many +
                           ", /* , */ \"(\\\", \" // )\n)\nz\n",
                       ".c");
    ASSERT_EQ(t2.size(), 3u);
    EXPECT_EQ(t2[0].code, STRING_LITERAL);
    EXPECT_EQ(t2[1].value, many);
    EXPECT_EQ(t2[2].value, "z");
    EXPECT_EQ(t2[2].line, 6);
    // An argument list the file does not close is no call: the name stays.
    auto t3 = lex_text("#define F(x) x\nF(a, (b\n", ".c");
    EXPECT_EQ(idents(t3), "F LPAREN a COMMA LPAREN b");
}

// A call's argument text is taken in runs up to the characters read one at
// a time: each case needs one of them read as such (a missing one joins or
// splits arguments, or loses a line), with the line of the token after.
TEST(CxxParsePreproc, ArgumentRunsStopWhereTheCallsMarksAre)
{
    struct Case {
        const char *text;
        const char *tokens;
        int last_line;
    };
    const Case cases[] = {
        {"#define S(a, b) b\nS(one two, z)\nq\n", "z q", 3},
        {"#define S(a, b) b\nS(f(x, y) g, z)\nq\n", "z q", 3},
        {"#define S(a, b) b\nS(x[1], (z))\nq\n", "LPAREN z RPAREN q", 3},
        {"#define S(a, b) b\nS(\"x, \\\" y)\", z)\nq\n", "z q", 3},
        {"#define S(a, b) b\nS('\\'', ')') S(',', w)\nq\n", "CHAR_CONSTANT w q", 3},
        {"#define S(a, b) b\nS(x /* ), */, z)\nq\n", "z q", 3},
        {"#define S(a, b) b\nS(x // ),\n, z)\nq\n", "z q", 4},
        {"#define S(a, b) b\nS(x\n y\n\n, z\n)\nq\n", "z q", 7},
        {"#define S(a, b) b\nS(\"x\n, z)\nq\n", "z q", 4},
        {"#define S(a, b) b\n#define T S(a\nT, z)\nq\n", "z q", 4},
    };
    for (const Case &c : cases) {
        auto t = lex_text(c.text, ".c");
        EXPECT_EQ(idents(t), c.tokens) << c.text;
        ASSERT_FALSE(t.empty()) << c.text;
        EXPECT_EQ(t.back().line, c.last_line) << c.text;
    }
}

// The name a "#define", "#undef", "#ifdef" or "#ifndef" names, past the
// blanks its line may have anywhere before it and with the bytes of a UTF-8
// name: each case reads the name at the place where a fault would cut it.
TEST(CxxParsePreproc, DirectivesNameTheirMacroPastAnyBlanks)
{
    const BranchCase cases[] = {
        {"  #  define  A 1\nA\n", "INTEGER_CONSTANT"},
        {"#\tdefine\tF(x) x\nF(q)\n", "q"},
        {"#define G(x) x\n#define H G\nH(r)\n", "r"},
        {"#define Caf\xc3\xa9 1\nCaf\xc3\xa9\n", "INTEGER_CONSTANT"},
        {"#define A\n#  ifdef \t A\na\n#endif\n", "a"},
        {"#define A\n#ifdef\nA\na\n#endif\n", "a"},
        {"#ifndef\tB\nb\n#endif\n", "b"},
        {"#define AB\n#ifndef A\nc\n#endif\n", "c"},
        {"#define A 1\n # undef  A \nA\n", "A"},
        {"#define A 1\n#define AB 2\n#undef AB\nA AB\n", "INTEGER_CONSTANT AB"},
    };
    for (const BranchCase &c : cases)
        EXPECT_EQ(idents(lex_text(c.text, ".c")), c.tokens) << c.text;
}

TEST(CxxParsePreproc, MalformedIncludeLinesAreLoggedAndIgnored)
{
    FaultDir faults;
    EXPECT_EQ(idents(lex_text("#include foo.h\n#include \"open.h\na\n", ".c")), "a");
    EXPECT_NE(faults.log().find("Failed to find lh file delimiter in include line #include foo.h"), std::string::npos)
        << faults.log();
    EXPECT_NE(faults.log().find("Failed to find rh file delimiter in include line open.h"), std::string::npos)
        << faults.log();
}

TEST(CxxParsePreproc, LongExpansionsAreReadWhole)
{
    FaultDir faults;
    std::string body;
    for (int i = 0; i < 6000; ++i)
        body += " a";
    auto t = lex_text("#define BIG" + body + "\nBIG z\n", ".c");
    ASSERT_EQ(t.size(), 6001u);
    EXPECT_EQ(t.back().value, "z");
    EXPECT_EQ(faults.log(), "");
}

TEST(CxxParsePreproc, ConditionalsNestWithoutBound)
{
    // Deeper than any fixed stack, with syntax checking on: each level's
    // branches as written.
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += i == 299 ? "#if 0\n" : "#if 1\n";
    text += "a\n#else\nb\n#endif\n";
    for (int i = 0; i < 299; ++i)
        text += "#endif\n";
    text += "#if 0\nc\n#endif\nd\n";
    ParseSetup setup;
    setup.flags = SYMP_SYNTAX_CHECKING;
    EXPECT_EQ(idents(lex_text(text, ".c", setup)), "b d");
    EXPECT_EQ(ifdef_index_index(), 0);
}

TEST(CxxParsePreproc, MacroExpansionDepthHasABudget)
{
    // A chain of macros, each expanding to the next one's name: every
    // expansion is still open when the next starts. 250 levels are read
    // whole; past the budget's 256 the rest of the expansion goes, with a
    // fault line naming the macro written in the file.
    auto chain = [](int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + "\n";
        return text + "M0 after\n";
    };
    {
        FaultDir faults;
        EXPECT_EQ(idents(lex_text(chain(250), ".c")), "M250 after");
        EXPECT_EQ(faults.log(), "");
    }
    FaultDir faults;
    EXPECT_EQ(idents(lex_text(chain(300), ".c")), "after");
    EXPECT_NE(faults.log().find("expansion of macro M0 stopped (expansions nested 256 deep)"), std::string::npos)
        << faults.log();
}

}  // namespace
