// The grammar: an acceptance corpus, operator grouping seen through the
// shapes of expression statements, error recovery and the stack bound, and
// the builder calls the actions make.
#include "parsertest.h"

#include <gtest/gtest.h>

using namespace parsertest;

namespace {

// One source text and the file extension that parse_text is given with it.
struct Accept {
    const char *text;
    const char *ext;
};

// Syntax only is tested here, not meaning: this->g() names a member that its class A does not
// declare, and the text must still pass. The old-style definition f(a, b) with its parameter
// declarations after the list is given as ".c", the classes and templates as ".cpp".
const Accept accepted[] = {
    {"", ".c"},
    {";;;", ".cpp"},
    {"int x; static const char *names[] = { \"a\", \"b\", };", ".c"},
    {"typedef struct { int a; } S; S s; S *make(void);", ".c"},
    {"int f(a, b) int a; char *b; { return a + *b; }", ".c"},
    {"enum color { red, green = 2, blue }; enum color c = red;", ".c"},
    {"struct node { struct node *next; int (*cmp)(const void *, const void *); };", ".c"},
    {"void f(void) { int i; for (i = 0; i < 10; i++) { if (i) continue; else break; } "
     "switch (i) { case 1: i--; default: ; } do i++; while (i < 3); goto out; out: return; }",
     ".c"},
    {"class A { public: A(); virtual ~A(); int get() const { return v; } protected: int v; private: "
     "static int n; };",
     ".cpp"},
    {"class A {}; class C {}; class B : public A, private virtual C { public: B() : A(), n(0) {} int n; };", ".cpp"},
    {"template <class T> class Stack { public: void push(const T &t); T pop(); T items[10]; };", ".cpp"},
    {"template <class T> T max(T a, T b) { return a > b ? a : b; }", ".cpp"},
    {"extern \"C\" { int cfunc(int); } extern \"C\" int other(void);", ".cpp"},
    {"namespace ns { int v; } namespace { int w; }", ".cpp"},
    {"class X { public: X &operator=(const X &); bool operator==(const X &) const; operator int() const; };",
     ".cpp"},
    {"void f() { try { throw 1; } catch (int e) { } catch (...) { throw; } }", ".cpp"},
    {"class X {}; void f() { X *p = new X; X *q = new X(); delete p; delete [] q; }", ".cpp"},
    {"class A { public: int f(); }; int A::f() { return this->g(); }", ".cpp"},
    {"class A { public: struct In { int x; }; enum E { one }; };", ".cpp"},
    {"int x = sizeof(int) + sizeof x; char c = (char)x; long l = long(3);", ".cpp"},
    {"void f() { asm(\"nop\"); }", ".cpp"},
    {"asm { mov ax, 1 }", ".cpp"},
    {"class P { int (P::*pm)(int); }; int (P::*q)(int);", ".cpp"},
    {"typedef int (*handler)(int); handler table[4];", ".c"},
    {"unsigned long int big; short unsigned s; long double d; signed char sc;", ".c"},
    {"void f() { int a[3][4]; a[1][2] = 3; int *p = &a[0][0]; *p++ = ~*p; }", ".c"},
};

TEST(CxxParseGrammar, AcceptanceCorpus)
{
    for (const Accept &a : accepted) {
        // Collecting starts afresh for each text, so a message left by one entry cannot fail the
        // next.
        collect_errors();
        RecordingBuilder b;
        int r = parse_text(a.text, a.ext, &b);
        EXPECT_EQ(r, 0) << a.text;
        EXPECT_TRUE(errors().messages.empty()) << a.text << ": " << (errors().messages.empty() ? "" : errors().messages[0]);
    }
    error_hook = nullptr;
}

// Filled by record_shape during a parse and read by the test afterwards, which clears it before
// each expression. The text is copied, so the parser's buffer need not outlive the call.
std::vector<std::string> shapes;
void record_shape(const char *s) { shapes.emplace_back(s); }

// Each expression becomes the lone statement of a function, and the parentheses in its recorded
// shape show what was grouped first. For "a << b + c < d" the sum is innermost, then the shift,
// then the comparison: "((a << (b + c)) < d)". Member access, subscripts, calls and the comma add
// no parentheses of their own, but a postfix ++ does.
TEST(CxxParseGrammar, OperatorGroupingThroughExpressionShapes)
{
    const struct {
        const char *expr;
        const char *shape;
    } cases[] = {
        {"a = b = c", "(a = (b = c))"},
        {"a - b - c", "((a - b) - c)"},
        {"a ? b : c ? d : e", "(a ? b : (c ? d : e))"},
        {"a & b == c", "(a & (b == c))"},
        {"*p ->* q", "((*p) ->* q)"},
        {"-p ->* q", "((-p) ->* q)"},
        {"a + b * c", "(a + (b * c))"},
        {"a || b && c | d ^ e & f", "(a || (b && (c | (d ^ (e & f)))))"},
        {"a << b + c < d", "((a << (b + c)) < d)"},
        {"!a == b", "((!a) == b)"},
        {"a += b -= c", "(a += (b -= c))"},
        {"p->m.n[i](x)", "p->m.n[i](x)"},
        {"a++ + ++b", "((a++) + (++b))"},
        {"f(a, b), c", "f(a, b), c"},
    };
    expr_trace = record_shape;
    for (const auto &c : cases) {
        shapes.clear();
        RecordingBuilder b;
        std::string text = std::string("void f() { ") + c.expr + "; }";
        EXPECT_EQ(parse_text(text, ".cpp", &b), 0) << c.expr;
        // One shape is expected for the whole statement, not one for each subexpression. The
        // assertion also guards the read of shapes[0].
        ASSERT_EQ(shapes.size(), 1u) << c.expr;
        EXPECT_EQ(shapes[0], c.shape) << c.expr;
    }
    // The throw takes only a as its operand, so the sum is the outer group.
    shapes.clear();
    RecordingBuilder b;
    EXPECT_EQ(parse_text("void f() { throw a + b; }", ".cpp", &b), 0);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0], "((throw a) + b)");
    expr_trace = nullptr;
}

TEST(CxxParseGrammar, DanglingElseBelongsToTheInnerIf)
{
    // The inner if's statement and its else are one statement: the outer if
    // then has no else and a second else has no if to take it.
    collect_errors();
    RecordingBuilder b;
    EXPECT_EQ(parse_text("void f() { if (a) if (b) x(); else y(); }", ".c", &b), 0);
    EXPECT_TRUE(errors().messages.empty());
    // The first else pairs with if (b) and the second with if (a), so both find an owner.
    EXPECT_EQ(parse_text("void f() { if (a) if (b) x(); else y(); else z(); }", ".c", &b), 0);
    EXPECT_TRUE(errors().messages.empty());
    // The braces close the inner if, so the first else goes to if (a) and the second is left over.
    // Messages have been gathered since the start of the test, so the count of one also covers the
    // two parses before. The result is still 0, because the parser recovers.
    EXPECT_EQ(parse_text("void f() { if (a) { if (b) x(); } else y(); else z(); }", ".c", &b), 0);
    EXPECT_EQ(errors().messages.size(), 1u);
    error_hook = nullptr;
}

TEST(CxxParseGrammar, StrayBraceGivesOneErrorAndParsingGoesOn)
{
    collect_errors();
    RecordingBuilder b;
    EXPECT_EQ(parse_text("int a;\n}\nint g(void) { return 0; }\n", ".c", &b), 0);
    ASSERT_EQ(errors().messages.size(), 1u);
    EXPECT_EQ(errors().messages[0], "parse error");
    EXPECT_NE(std::find(b.calls.begin(), b.calls.end(), "impl g(void) line 3"), b.calls.end());
    error_hook = nullptr;
}

TEST(CxxParseGrammar, NestingPastTheStackBoundEndsThatParseAndTheFileGoesOn)
{
    collect_errors();
    RecordingBuilder b;
    std::string text = "int x = " + std::string(12000, '(') + "1" + std::string(12000, ')') +
                       ";\nint after(void) { return 0; }\n";
    EXPECT_EQ(parse_text(text, ".c", &b), 2);
    ASSERT_FALSE(errors().messages.empty());
    EXPECT_EQ(errors().messages.front(), "parser stack overflow");
    EXPECT_NE(std::find(b.calls.begin(), b.calls.end(), "impl after(void) line 2"), b.calls.end());
    // A depth the stacks can hold is accepted.
    collect_errors();
    // With 12000 levels refused and 3000 accepted, the bound may lie anywhere between the two. The
    // messages were collected afresh just before, since the overflow's message would otherwise
    // fail the check that there are none.
    std::string ok = "int x = " + std::string(3000, '(') + "1" + std::string(3000, ')') + ";";
    EXPECT_EQ(parse_text(ok, ".c", &b), 0);
    EXPECT_TRUE(errors().messages.empty());
    error_hook = nullptr;
}

}  // namespace
