// The editor's text logic on plain strings: undo ring, indenting, search,
// go to line, bracket matching, titles, request blocks and client arguments.
#include "indent.h"
#include "request.h"
#include "search.h"
#include "undo.h"

#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace rivuv;

namespace {

// A text whose changes feed an undo ring, as the editor's widget does;
// undo and redo replacements bypass the ring like the editor's no_undo.
struct Doc {
    StringText t;
    UndoRing ring;
    bool noUndo = false;
    explicit Doc(int entries = 20, std::string s = "") : t(std::move(s)), ring(entries)
    {
        t.onModify = [this](int s, int e, const std::string &ins, int c) {
            if (!noUndo)
                ring.store(t, s, e, ins, c);
        };
    }
    void type(const std::string &s)
    {
        for (char c : s) {
            int p = t.cursor();
            t.replace(p, p, std::string(1, c));
            t.setCursor(p + 1);
        }
    }
    void backspace(int n)
    {
        while (n--) {
            int p = t.cursor();
            t.replace(p - 1, p, "");
            t.setCursor(p - 1);
        }
    }
    bool undo()
    {
        noUndo = true;
        bool r = ring.undo(t, 0);
        noUndo = false;
        return r;
    }
    std::string sel() const
    {
        int l, r;
        return t.selection(l, r) ? t.range(l, r) : "";
    }
};

TEST(UndoRing, MergesTypingAndTakesBackRuns)
{
    Doc d;
    d.type("abc");
    EXPECT_TRUE(d.undo());
    EXPECT_EQ(d.t.text(), "");
    EXPECT_EQ(d.sel(), "");
    EXPECT_EQ(d.ring.redoCount(), 1);
    EXPECT_TRUE(d.ring.redo(d.t, 0));
    EXPECT_EQ(d.t.text(), "abc");
    EXPECT_EQ(d.sel(), "abc");

    Doc b;
    b.type("abc");
    b.backspace(2);
    EXPECT_EQ(b.t.text(), "a");
    b.undo();
    EXPECT_EQ(b.t.text(), "");

    Doc m;
    m.type("ab");
    m.t.setCursor(0);
    m.type("x");
    EXPECT_EQ(m.t.text(), "xab");
    m.undo();
    EXPECT_EQ(m.t.text(), "ab");
    m.undo();
    EXPECT_EQ(m.t.text(), "");
    EXPECT_TRUE(m.ring.empty());
}

TEST(UndoRing, PastesOfOneCharacterMergeLongerOnesDoNot)
{
    Doc d;
    d.type("a");
    d.t.replace(1, 1, "b");   // a pasted character counts as typing
    d.t.setCursor(2);
    d.t.replace(2, 2, "cd");  // two characters: a record of its own
    d.undo();
    EXPECT_EQ(d.t.text(), "ab");
    d.undo();
    EXPECT_EQ(d.t.text(), "");
}

TEST(UndoRing, HoldsOneRecordLessThanItsEntries)
{
    Doc d(20);
    for (int i = 0; i < 25; i++) {
        d.t.setCursor(0);
        d.t.replace(0, 0, "xy");
    }
    int undone = 0;
    while (d.undo())
        undone++;
    EXPECT_EQ(undone, 19);
    EXPECT_EQ(d.t.text().size(), 12u);   // 25 - 19 changes of two characters left
}

TEST(UndoRing, SmallRingsAreRaisedToTwoEntries)
{
    UndoRing r(0);
    EXPECT_EQ(r.entries(), kMinUndoEntries);
    Doc d(1);
    d.type("ab");
    EXPECT_TRUE(d.undo());
    EXPECT_EQ(d.t.text(), "");
}

TEST(UndoRing, NewChangeAfterUndoDropsRedo)
{
    Doc d;
    d.type("ab");
    d.undo();
    EXPECT_EQ(d.ring.redoCount(), 1);
    d.type("c");
    EXPECT_EQ(d.ring.redoCount(), 0);
    EXPECT_FALSE(d.ring.redo(d.t, 0));
}

TEST(UndoRing, UndoOfAReplacedSelectionRestoresAndSelectsIt)
{
    Doc d(20, "hello world");
    d.t.replace(0, 5, "bye");
    EXPECT_EQ(d.t.text(), "bye world");
    d.undo();
    EXPECT_EQ(d.t.text(), "hello world");
    EXPECT_EQ(d.sel(), "hello");
    ASSERT_TRUE(d.ring.redo(d.t, 0));
    EXPECT_EQ(d.t.text(), "bye world");
    d.undo();
    EXPECT_EQ(d.t.text(), "hello world");
}

// "|" marks the cursor in the texts below; "[" and "]" a selection.
struct Marked {
    StringText t;
    explicit Marked(const std::string &m)
    {
        std::string s;
        int cur = -1, l = -1, r = -1;
        for (char c : m) {
            if (c == '|')
                cur = int(s.size());
            else if (c == '[')
                l = int(s.size());
            else if (c == ']')
                r = int(s.size());
            else
                s += c;
        }
        t = StringText(s);
        t.setCursor(cur >= 0 ? cur : (r >= 0 ? r : int(s.size())));
        if (l >= 0)
            t.select(l, r, 0);
    }
    std::string shown() const
    {
        std::string s = t.text();
        int l, r;
        if (t.selection(l, r)) {
            s.insert(size_t(r), "]");
            s.insert(size_t(l), "[");
            return s;
        }
        s.insert(size_t(t.cursor()), "|");
        return s;
    }
};

IndentSettings mode(int style, int open = 2, int close = 0, bool lead = false, bool trail = true,
                    bool icase = false)
{
    IndentSettings s;
    s.style = style;
    s.openBrace = open;
    s.closeBrace = close;
    s.leadingTabs = lead;
    s.trailingTabs = trail;
    s.indentCase = icase;
    return s;
}

enum Key { Return, Tab, ShiftTab, LBrace, RBrace };

struct KeyCase {
    const char *name;
    IndentSettings s;
    Key key;
    const char *before;
    const char *after;
};

// Places in the widget's letters and in the text's bytes, and where a text
// stops being valid, in UTF-8 and in a locale of single-byte letters.
TEST(LocaleText, PlacesInLettersAndBytes)
{
    const std::string text = "a\xc3\xa9" "b\xe2\x82\xac" "c";   // a é b € c: 5 letters, 8 bytes
    struct Case {
        const char *locale;
        int letters, bytes;
    } cases[] = {
        {"C.UTF-8", 0, 0}, {"C.UTF-8", 1, 1}, {"C.UTF-8", 2, 3}, {"C.UTF-8", 3, 4},
        {"C.UTF-8", 4, 7}, {"C.UTF-8", 5, 8}, {"C", 2, 2},         {"C", 7, 7},
    };
    std::string saved = setlocale(LC_CTYPE, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.letters));
        ASSERT_NE(setlocale(LC_CTYPE, c.locale), nullptr);
        EXPECT_EQ(bytesAt(text, c.letters), c.bytes);
        EXPECT_EQ(charactersAt(text, c.bytes), c.letters);
    }
    ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(bytesAt(text, 99), 8);
    EXPECT_EQ(invalidByteAt(text), -1);
    EXPECT_EQ(invalidByteAt("caf\xe9 ok"), 3);           // a Latin-1 letter
    EXPECT_EQ(invalidByteAt("cut \xe2\x82"), 4);         // a letter cut short at the end
    ASSERT_NE(setlocale(LC_CTYPE, "C"), nullptr);
    EXPECT_EQ(invalidByteAt("caf\xe9 ok"), -1);
    setlocale(LC_CTYPE, saved.c_str());
}

// A text as the widget holds it: letters, each its bytes in UTF-8.
struct Letters {
    std::vector<std::string> l;
    long read = 0;   // letters handed out, to see how far each answer reaches
    std::string bytes(long from, long count)
    {
        from = std::clamp(from, 0L, long(l.size()));
        count = std::clamp(count, 0L, long(l.size()) - from);
        read += count;
        std::string r;
        for (long i = from; i < from + count; i++)
            r += l[size_t(i)];
        return r;
    }
    std::string all() { return bytes(0, long(l.size())); }
};

// The places of a text in letters, bytes and lines agree with counting
// from the start, through edits before, after and across the place the
// cache knows; and moving on by one letter reads one letter, not the text.
TEST(LocaleText, PlaceCacheFollowsEditsAndReadsOnlyNearby)
{
    std::string saved = setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    const char *pieces[] = {"a", "\n", "\xc3\xa9", "\xe2\x82\xac", "b", "\t", "\xf0\x9f\x99\x82"};
    std::mt19937 rnd(7);
    auto pick = [&](long n) { return long(rnd() % unsigned(n)); };
    Letters t;
    for (int i = 0; i < 300; i++)
        t.l.push_back(pieces[pick(7)]);
    PlaceCache cache([&](long f, long n) { return t.bytes(f, n); }, [&] { return long(t.l.size()); });
    for (int step = 0; step < 3000; step++) {
        SCOPED_TRACE("step " + std::to_string(step));
        long n = long(t.l.size());
        long c = pick(n + 1);
        std::string text = t.all();
        std::string before = t.bytes(0, c);
        switch (pick(4)) {
        case 0:
            ASSERT_EQ(cache.byteOf(c), int(before.size()));
            break;
        case 1:
            ASSERT_EQ(cache.lineOf(c), 1 + int(std::count(before.begin(), before.end(), '\n')));
            break;
        case 2:
            ASSERT_EQ(cache.characterOf(int(before.size())), c);
            ASSERT_EQ(cache.bytes(), int(text.size()));
            break;
        default: {   // a change: up to three letters out, up to three in
            long to = std::min(n, c + pick(4));
            std::vector<std::string> in;
            for (long k = pick(4); k > 0; k--)
                in.push_back(pieces[pick(7)]);
            std::string ins;
            for (auto &x : in)
                ins += x;
            cache.changing(c, to, ins);
            t.l.erase(t.l.begin() + c, t.l.begin() + to);
            t.l.insert(t.l.begin() + c, in.begin(), in.end());
        }
        }
    }
    // Typing at the end of a long text, a step back and on again between
    // the keys, reads the letters passed over, not the text.
    t.l.assign(100000, "\xc3\xa9");
    cache.forget();
    EXPECT_EQ(cache.lineOf(100000), 1);
    for (long c = 100000; c < 100010; c++) {
        int back = int(t.bytes(0, c - 1).size());
        t.read = 0;
        EXPECT_EQ(cache.byteOf(c - 1), back);
        EXPECT_EQ(cache.byteOf(c), 200000 + int(c - 100000));
        cache.changing(c, c, "x");
        t.l.push_back("x");
        EXPECT_EQ(cache.lineOf(c + 1), 1);
        EXPECT_LE(t.read, 2);
    }
    setlocale(LC_CTYPE, saved.c_str());
}

TEST(Indenting, KeysFollowModeAndStyles)
{
    const IndentSettings reg = mode(kRegular), smart = mode(kSmart), syn = mode(kSyntax);
    const KeyCase cases[] = {
        {"tab at line start: spaces to the stop", reg, Tab, "x\n|", "x\n    |"},
        {"tab after six spaces: two", reg, Tab, "      |", "        |"},
        {"tab after a letter: a tab character", reg, Tab, "a|", "a\t|"},
        {"both tab settings: always a tab", mode(kRegular, 2, 0, true, true), Tab, "  |", "  \t|"},
        {"shift-tab after six spaces: two", reg, ShiftTab, "      |", "    |"},
        {"shift-tab after a leading tab", reg, ShiftTab, "\t|", "|"},
        {"shift-tab after a letter: nothing", reg, ShiftTab, "a|", "a|"},
        {"regular return", reg, Return, "    foo();|", "    foo();\n|"},
        {"smart return keeps indentation", smart, Return, "    foo();|", "    foo();\n    |"},
        {"smart skips blank and comment lines", smart,
         Return, "  a;\n\n/* c\n * d|", "  a;\n\n/* c\n * d\n  |"},
        {"syntax: after if (x) { one step", syn, Return, "if (x) {|", "if (x) {\n    |"},
        {"syntax: unbraced if body goes back", syn, Return, "if (x)\n    foo();|",
         "if (x)\n    foo();\n|"},
        {"syntax: a trailing comment counts as ';'", syn, Return, "if (x)\n    x = 1; /* c */|",
         "if (x)\n    x = 1; /* c */\n|"},
        {"syntax brace 0: if indents", mode(kSyntax, 0), Return, "if (x)|", "if (x)\n    |"},
        {"syntax brace 0: brace goes back", mode(kSyntax, 0), LBrace, "if (x)\n    |", "if (x)\n{|"},
        {"syntax brace 0: after the brace", mode(kSyntax, 0), Return, "if (x)\n{|", "if (x)\n{\n    |"},
        {"syntax brace 1: brace stays in", mode(kSyntax, 1), Return, "if (x)\n    {|",
         "if (x)\n    {\n    |"},
        {"syntax close 0: brace outdents", syn, RBrace, "if (x) {\n    a;\n    |", "if (x) {\n    a;\n}|"},
        {"syntax close 1: brace stays", mode(kSyntax, 2, 1), RBrace, "if (x) {\n    a;\n    |",
         "if (x) {\n    a;\n    }|"},
        {"syntax close 1: return after it goes back", mode(kSyntax, 2, 1), Return,
         "if (x) {\n    a;\n    }|", "if (x) {\n    a;\n    }\n|"},
        {"case label indents", syn, Return, "switch (x) {\ncase 1:|", "switch (x) {\ncase 1:\n    |"},
        {"break in a switch goes back", syn, Return, "switch (x) {\ncase 1:\n    break;|",
         "switch (x) {\ncase 1:\n    break;\n|"},
        {"close after break in a switch stays", syn, RBrace, "switch (x) {\ncase 1:\n    break;\n|",
         "switch (x) {\ncase 1:\n    break;\n}|"},
        {"return splits a line", syn, Return, "if (x) {|foo();", "if (x) {\n    |foo();"},
        {"} else indents", syn, Return, "} else|", "} else\n    |"},
        {"brace on the first line never moves", mode(kSyntax, 0), LBrace, "    |", "    {|"},
        {"return at text start", syn, Return, "|", "\n|"},
    };
    for (const auto &c : cases) {
        Marked m(c.before);
        switch (c.key) {
        case Return: newLine(m.t, c.s); break;
        case Tab: indentText(m.t, c.s, 0); break;
        case ShiftTab: outdentText(m.t, c.s, 0); break;
        case LBrace: leftBrace(m.t, c.s); break;
        case RBrace: rightBrace(m.t, c.s); break;
        }
        EXPECT_EQ(m.shown(), c.after) << c.name;
    }
}

// Keys whose indenting looks at no other line do not take the whole text
// out of the widget, which costs a pass over every letter of a long file.
TEST(Indenting, KeysThatLookAtNoOtherLineReadNoWholeText)
{
    struct Counting : StringText {
        using StringText::StringText;
        mutable int reads = 0;
        std::string text() const override
        {
            reads++;
            return StringText::text();
        }
    };
    struct Case {
        int style, openBrace, closeBrace;
        Key key;
        const char *after;
    } cases[] = {
        {kRegular, 2, 0, Return, "\tint a;\n\n"}, {kRegular, 0, 0, LBrace, "\tint a;\n{"},
        {kRegular, 2, 0, RBrace, "\tint a;\n}"},   {kSmart, 0, 0, LBrace, "\tint a;\n{"},
        {kSmart, 2, 0, RBrace, "\tint a;\n}"},     {kSyntax, 2, 1, RBrace, "\tint a;\n}"},
        {kRegular, 2, 0, Tab, "\tint a;\n\t"},    {kSyntax, 2, 0, Tab, "\tint a;\n\t"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + " " + std::to_string(int(c.key)));
        Counting t("\tint a;\n");
        t.setCursor(t.length());
        IndentSettings s;
        s.style = c.style;
        s.openBrace = c.openBrace;
        s.closeBrace = c.closeBrace;
        s.leadingTabs = s.trailingTabs = true;   // Tab always a tab, as the shipped defaults have it
        if (c.key == Return)
            newLine(t, s);
        else if (c.key == Tab)
            indentText(t, s, 0);
        else if (c.key == LBrace)
            leftBrace(t, s);
        else
            rightBrace(t, s);
        EXPECT_EQ(t.StringText::text(), c.after);
        EXPECT_EQ(t.reads, 0);
    }
}

TEST(Indenting, SelectionsIndentEachLineAndStaySelected)
{
    const IndentSettings reg = mode(kRegular);
    Marked a("[a\nb\nc]\nd");
    indentText(a.t, reg, 0);
    EXPECT_EQ(a.shown(), "[    a\n    b\n    c]\nd");
    Marked b("[a\nb\n]c");   // ending with a line end leaves the next line alone
    indentText(b.t, reg, 0);
    EXPECT_EQ(b.shown(), "[    a\n    b\n]c");
    Marked c("[    a\n      b]");
    outdentText(c.t, reg, 0);
    EXPECT_EQ(c.shown(), "[a\n    b]");
}

TEST(Indenting, ReferenceLinesAndSwitches)
{
    PrevLine r = getPrevLine("  x = 1; /* c */\n\n * more\n", 27);
    EXPECT_EQ(r.content, "x = 1;");
    EXPECT_EQ(r.indent, "\n  ");
    EXPECT_EQ(r.pos, 0);
    EXPECT_TRUE(inSwitch("switch (a) {\ncase 1:\n", 20));
    EXPECT_FALSE(inSwitch("switch (a) { } { {\n", 19));
    EXPECT_FALSE(inSwitch("int a;", 6));
}

TEST(Indenting, OutOfRangeStepsAreClamped)
{
    IndentSettings s = mode(kRegular);
    s.tabSpaces = 0;   // would divide by zero
    Marked m("|");
    indentText(m.t, s, 0);
    EXPECT_EQ(m.shown(), " |");
    s.tabSpaces = 99;
    Marked n("|");
    indentText(n.t, s, 0);
    EXPECT_EQ(n.shown(), std::string(kMaxTabSpaces, ' ') + "|");
}

TEST(Search, FindReplaceAndTheirErrors)
{
    SearchOptions plain, icase{true, false}, re{false, true};
    Marked a("|x Foo foo");
    EXPECT_EQ(findString(a.t, "FOO", icase, 0), Found::Yes);
    EXPECT_EQ(a.shown(), "x [Foo] foo");
    EXPECT_EQ(a.t.cursor(), 5);
    EXPECT_EQ(findString(a.t, "Foo", plain, 0), Found::No);   // no wrap, case kept
    EXPECT_EQ(a.shown(), "x Foo| foo");   // cursor stays, selection cleared

    Marked b("int a; in|t b;");
    EXPECT_EQ(findString(b.t, "^t b", re, 0), Found::Yes);   // ^ matches at the cursor
    EXPECT_EQ(b.shown(), "int a; in[t b];");

    std::string err;
    Marked c("|abc");
    EXPECT_EQ(findString(c.t, "[a-", re, 0, &err), Found::BadPattern);
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(c.shown(), "|abc");
    Found last;
    EXPECT_EQ(replaceAll(c.t, "[a-", "z", re, 0, &last), 0);
    EXPECT_EQ(last, Found::BadPattern);

    Marked d("|aaa");
    EXPECT_EQ(replaceAll(d.t, "a", "aa", plain, 0), 3);
    EXPECT_EQ(d.t.text(), "aaaaaa");

    Marked e("ab|c");
    EXPECT_EQ(replaceAll(e.t, "x*", "y", re, 0), 0);   // stops at the empty match
    EXPECT_EQ(e.t.text(), "abc");

    Marked f("[ab]c");
    f.t.setCursor(0);
    EXPECT_TRUE(replaceSelection(f.t, "XYZ"));
    EXPECT_EQ(f.shown(), "XYZ|c");
    Marked g("x[ab]|c");
    EXPECT_TRUE(replaceSelection(g.t, "Q"));
    EXPECT_EQ(g.shown(), "xQ|c");
}

// Replace and Replace All take only matches: a selection that is no match
// of the search text is the user's own text and stays as it was.
TEST(Search, ReplaceTakesOnlyMatches)
{
    SearchOptions plain, icase{true, false}, re{false, true};
    struct {
        const char *name, *before, *pattern, *with;
        SearchOptions o;
        bool all;
        const char *after;
        int replaced;   // Replace All: the count; Replace: 1 or 0
    } cases[] = {
        {"all: a selection that is no match stays", "int [foo]|;\nint bar;\nfoo bar;\n", "bar", "baz", plain, true,
         "int foo;\nint baz;\nfoo baz;\n", 2},
        {"all: a selected match is replaced first", "int [foo]|;\nfoo;\n", "foo", "x", plain, true, "int x;\nx;\n", 2},
        {"all: a selected match in other case", "[Foo]| FOO", "foo", "x", icase, true, "x x", 2},
        {"all: a selection matching only in part stays", "[foo ]|foo", "foo", "x", plain, true, "foo x", 1},
        {"all: a regular expression match selected", "[a1]| b2 a3", "a[0-9]", "z", re, true, "z b2 z", 2},
        {"all: a selection the expression would take longer stays", "[a]|aa b", "a*", "z", re, true, "az b", 1},
        {"all: an empty search text replaces nothing", "int [foo]|;", "", "x", plain, true, "int foo;", 0},
        {"all: an empty expression replaces nothing", "[ab]|c", "", "x", re, true, "abc", 0},
        {"all: a replacement holding the search text ends", "|a a a", "a", "aa", plain, true, "aa aa aa", 3},
        {"all: a replacement that builds the text anew ends", "|ab ab", "ab", "aab", plain, true, "aab aab", 2},
        {"all: ignoring case, a longer replacement", "|Ab x aB AB", "ab", "xyzw", icase, true,
         "xyzw x xyzw xyzw", 3},
        {"all: an expression ignoring case", "|B1 b22 c3", "b[0-9]*", "Q", SearchOptions{true, true}, true,
         "Q Q c3", 2},
        {"all: \"^\" holds at the cursor only", "x|ab ab\nab", "^ab", "Z", re, true, "xZ ab\nab", 1},
        {"one: a selection that is no match stays", "x [bar]| foo", "foo", "y", plain, false, "x bar foo", 0},
        {"one: a match in other case without Ignore case stays", "[Foo]| FOO", "FOO", "y", plain, false,
         "Foo FOO", 0},
        {"one: the selected match is replaced", "x [foo]| foo", "foo", "y", plain, false, "x y foo", 1},
        {"one: with an empty search text nothing", "[x]|", "", "y", plain, false, "x", 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Marked m(c.before);
        int n = c.all ? replaceAll(m.t, c.pattern, c.with, c.o, 0) : int(replaceMatch(m.t, c.pattern, c.with, c.o));
        EXPECT_EQ(m.t.text(), c.after);
        EXPECT_EQ(n, c.replaced);
    }
    // What stays selected after a Replace All that did nothing is the
    // user's selection, untouched.
    Marked k("int [foo]|;");
    replaceAll(k.t, "", "x", plain, 0);
    EXPECT_EQ(k.shown(), "int [foo];");
}

// Replace All tells once that it starts (a total of 0), then how far it
// has come after each replacement: the place in the text as it was
// (growing, never past its length, whatever the replacement's length
// does to the text), of the whole length, and the count so far; a search
// that finds nothing tells only its start.
TEST(Search, ReplaceAllTellsItsProgress)
{
    struct {
        const char *name, *text, *pattern, *with;
        std::vector<long> places;   // where each report stands
    } cases[] = {
        {"a longer replacement", "|ab ab ab", "ab", "xyzw", {2, 5, 8}},
        {"a shorter replacement", "|abc abc", "abc", "", {3, 7}},
        {"from the cursor on", "ab |ab ab", "ab", "q", {5, 8}},
        {"nothing found", "|abc", "x", "y", {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Marked m(c.text);
        std::vector<long> places;
        long whole = -1;
        int last = 0, starts = 0;
        int n = replaceAll(m.t, c.pattern, c.with, SearchOptions{}, 0, nullptr, nullptr,
                           [&](long done, long total, int replaced) {
                               if (total == 0) {
                                   EXPECT_TRUE(places.empty()) << "the start told after a replacement";
                                   starts++;
                                   return;
                               }
                               places.push_back(done);
                               whole = total;
                               EXPECT_EQ(replaced, last + 1);
                               last = replaced;
                           });
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(places, c.places);
        EXPECT_EQ(n, int(c.places.size()));
        if (!c.places.empty()) {
            EXPECT_EQ(whole, long(strlen(c.text) - 1));   // the text without its cursor mark
        }
    }
}

// Each replacement of a Replace All is two changes of the ring (the match
// out, the replacement in): undoing them in turn brings the text back,
// and one more Undo does nothing.
TEST(Search, ReplaceAllIsUndoneStepByStep)
{
    Doc d(20, "int a; int b; int c;");
    d.t.setCursor(0);
    ASSERT_EQ(replaceAll(d.t, "int", "long", SearchOptions{}, 0), 3);
    EXPECT_EQ(d.t.text(), "long a; long b; long c;");
    std::vector<std::string> seen;
    while (d.undo())
        seen.push_back(d.t.text());
    ASSERT_EQ(seen.size(), 6u);
    // The last replacement goes first: the match comes back, then the
    // replacement (inserted behind the match) goes.
    EXPECT_EQ(seen[0], "long a; long b; intlong c;");
    EXPECT_EQ(seen[1], "long a; long b; int c;");
    EXPECT_EQ(seen[5], "int a; int b; int c;");
}

TEST(Search, GotoLine)
{
    struct {
        const char *text, *line;
        GotoResult r;
        int cursor;
    } cases[] = {
        {"a\nb\nc\n", "3", GotoResult::Moved, 4},   {"a\nb\nc\n", "4", GotoResult::Nothing, 0},
        {"a\nb\nc\n", "9", GotoResult::Nothing, 0}, {"a\nb", "3", GotoResult::Bell, 0},
        {"a\nb\nc\n", "0", GotoResult::Moved, 0},   {"a\nb\nc\n", "-M", GotoResult::Nothing, 0},
        {"a\nb\nc\n", "2x", GotoResult::Moved, 2},
    };
    for (auto &c : cases) {
        StringText t(c.text);
        EXPECT_EQ(gotoString(t, c.line), c.r) << c.line;
        EXPECT_EQ(t.cursor(), c.cursor) << c.line;
    }
}

TEST(Search, MatchBrackets)
{
    struct {
        const char *before, *after;
    } cases[] = {
        {"f|(a(b))", "f[(a(b))]"},
        {"f(a(b)|)", "f[(a(b))]"},
        {"|{ (", "|{ ("},
        {"a|b", "a|b"},
        {"x|(1)(2)", "x[(1)](2)"},
    };
    for (auto &c : cases) {
        Marked m(c.before);
        int before = m.t.cursor();
        matchBracket(m.t, 0);
        EXPECT_EQ(m.shown(), c.after) << c.before;
        EXPECT_EQ(m.t.cursor(), before);
    }
}

TEST(Requests, BlocksAndTitles)
{
    char block[kRequestSize];
    ASSERT_TRUE(buildRequest("/src/a.c", "42", block));
    EXPECT_STREQ(block, "/src/a.c 42");
    for (size_t i = strlen(block); i < sizeof block; i++)
        ASSERT_EQ(block[i], 0);
    EXPECT_TRUE(buildRequest(std::string(1020, 'f'), "42", block));    // 1023 bytes and the NUL
    EXPECT_FALSE(buildRequest(std::string(1021, 'f'), "42", block));

    std::string file = "x", line = "y";
    parseRequest(block, sizeof block, file, line);   // cleared by the refused build
    EXPECT_EQ(file, "");
    EXPECT_EQ(line, "");
    const char sent[] = "/src/a.c 42";
    parseRequest(sent, sizeof sent, file, line);
    EXPECT_EQ(file, "/src/a.c");
    EXPECT_EQ(line, "42");
    // What the client sends arrives whole: names with blanks, long paths.
    for (std::string name : {std::string("/src/my file \u00e9.c"), "/" + std::string(900, 'p') + ".c"}) {
        ASSERT_TRUE(buildRequest(name, "7", block));
        parseRequest(block, sizeof block, file, line);
        EXPECT_EQ(file, name);
        EXPECT_EQ(line, "7");
    }

    // A title longer than 59 loses whole folders from the front of the
    // path, marked by "...", never a part of the file name.
    std::string host(10, 'h'), d(19, 'd'), longName(60, 'f');
    struct {
        std::string host, name, title;
    } titles[] = {
        {"box", "/a/b.c", "box:/a/b.c"},
        {host, "/" + std::string(43, 'd') + "/f.c", host + ":/" + std::string(43, 'd') + "/f.c"},  // 59: whole
        {host, "/" + d + "/" + d + "/" + d + "/f.c", host + ":.../" + d + "/" + d + "/f.c"},
        {host, "/src/" + std::string(61, 'd') + "/f.c", host + ":.../f.c"},
        {host, "/" + std::string(44, 'd') + "/f.c", host + ":.../f.c"},  // 60: one over
        {host, "/src/" + longName + ".c", host + ":.../" + longName + ".c"},       // the file name stays whole
        {host, "/" + longName + ".c", host + ":/" + longName + ".c"},             // nothing to drop
        {host, longName + ".c", host + ":" + longName + ".c"},
        {std::string(50, 'h'), "/a/b/c.c", std::string(40, 'h') + ":/a/b/c.c"},  // 49: the host name is cut
    };
    for (auto &c : titles) {
        std::string t = windowTitle(c.host, c.name);
        EXPECT_EQ(t, c.title) << c.name;
        if (t.find("...") != std::string::npos)
            EXPECT_LE(t.size(), std::max<size_t>(59, c.host.size() + 5 + iconName(c.name).size())) << c.name;
    }
    EXPECT_EQ(iconName("/a/b.c"), "b.c");
    EXPECT_EQ(iconName("rivuv"), "rivuv");
}

// The title counts letters of the locale, not bytes: a name of "ö"s that
// fits in 59 letters stays whole (in bytes it lost its folder), and a cut
// host name ends on a letter's boundary. In the C locale each byte is a
// letter, as the text area has it there.
TEST(Requests, TitlesCountLetters)
{
    auto times = [](int n, const std::string &letter) {
        std::string r;
        for (int i = 0; i < n; i++)
            r += letter;
        return r;
    };
    std::string host(10, 'h'), o43 = times(43, "\u00f6"), a19 = times(19, "\u00e4");
    struct {
        const char *locale;
        std::string host, name, title;
    } cases[] = {
        {"C.UTF-8", host, "/" + o43 + "/f.c", host + ":/" + o43 + "/f.c"},               // 59 letters: whole
        {"C.UTF-8", host, "/" + o43 + "\u00f6/f.c", host + ":.../f.c"},                  // 60: one over
        {"C.UTF-8", host, "/" + a19 + "/" + a19 + "/" + a19 + "/f.c", host + ":.../" + a19 + "/" + a19 + "/f.c"},
        {"C.UTF-8", host, "/\u4e2d/" + times(60, "x") + ".c", host + ":/\u4e2d/" + times(60, "x") + ".c"},
        {"C.UTF-8", times(50, "\u00e9"), "/a.c", times(40, "\u00e9") + ":/a.c"},
        {"C", host, "/" + o43 + "/f.c", host + ":.../f.c"},
        {"C", times(50, "\u00e9"), "/a.c", times(20, "\u00e9") + ":/a.c"},
    };
    std::string saved = setlocale(LC_CTYPE, nullptr);
    for (auto &c : cases) {
        ASSERT_NE(setlocale(LC_CTYPE, c.locale), nullptr) << c.locale;
        EXPECT_EQ(windowTitle(c.host, c.name), c.title) << c.locale << " " << c.name;
    }
    setlocale(LC_CTYPE, saved.c_str());
}

TEST(Requests, ClientArguments)
{
    struct {
        std::vector<const char *> argv;
        ClientRequest::Kind kind;
        const char *file, *line;
    } cases[] = {
        {{"zivovodoz"}, ClientRequest::Start, "", ""},
        {{"zivovodoz", "--M"}, ClientRequest::Start, "", ""},
        {{"zivovodoz", "x-M"}, ClientRequest::Start, "", ""},
        {{"zivovodoz", "a.c"}, ClientRequest::Open, "a.c", "1"},
        {{"zivovodoz", "--M", "a.c"}, ClientRequest::Open, "a.c", "1"},
        {{"zivovodoz", "-M", "a.c"}, ClientRequest::Open, "a.c", "-M"},
        {{"zivovodoz", "42", "a.c"}, ClientRequest::Open, "a.c", "42"},
        {{"zivovodoz", "anything", "42", "a.c"}, ClientRequest::Open, "a.c", "42"},
        {{"zivovodoz", "a", "b", "c", "d"}, ClientRequest::Nothing, "", ""},
    };
    for (auto &c : cases) {
        ClientRequest r = parseClientArgs(int(c.argv.size()), c.argv.data());
        EXPECT_EQ(r.kind, c.kind) << c.argv.size();
        EXPECT_EQ(r.file, c.file);
        EXPECT_EQ(r.line, c.line);
    }
    EXPECT_EQ(exeDirOf("/opt/x/bin/zivovodoz", "/self"), "/opt/x/bin/");
    EXPECT_EQ(exeDirOf("./zivovodoz", "/self"), "./");
    EXPECT_EQ(exeDirOf("bin/zivovodoz", "/self"), "bin/");
    EXPECT_EQ(exeDirOf("zivovodoz", "/self/bin"), "/self/bin/");
}

}  // namespace
