// The hierarchy model on its own: structures read into entries, values and
// their changed flags, array levels grown and shrunk from values, and the
// visible counts through expansion changes.
#include "../WinScriptCtl/hierarchy.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct Interp {
    Tcl_Interp *interp = Tcl_CreateInterp();
    ~Interp() { Tcl_DeleteInterp(interp); }
};

// one level written out: name[=value][*marked][!changed][-collapsed] and
// {children}, entries separated by blanks
std::string show(const CHierarchy &h)
{
    std::string out;
    for (int i = 0; i < h.entryCount(); i++) {
        const auto &e = h.entry(i);
        if (i)
            out += ' ';
        out += e.name;
        if (e.hasValue)
            out += "=" + e.value;
        if (e.marked)
            out += '*';
        if (e.changed)
            out += '!';
        if (e.collapsed)
            out += '-';
        if (e.child)
            out += "{" + show(*e.child) + "}";
    }
    return out;
}

// the visible count worked out from the entries, as a check of the count
// the model keeps up to date step by step
int countVisible(const CHierarchy &h)
{
    int n = h.entryCount();
    for (int i = 0; i < h.entryCount(); i++)
        if (h.entry(i).child && !h.entry(i).collapsed)
            n += countVisible(*h.entry(i).child);
    return n;
}

TEST(HierarchyModel, StructuresAreReadIntoEntries)
{
    struct Case {
        const char *structure, *shown;
        int visible;
        bool array;
    } cases[] = {
        {"a {b {c d}} e", "a b{c d} e", 5, false},
        {"{*:x y}", "x*{y}", 2, false},
        {"*:x", "x*", 1, false},
        {"{a b c}", "a b c", 1, false},  // three words: a leaf named by all of them
        {"{a {b {c {d e}}}}", "a{b c{d e}}", 5, false},
        {"{x \"y}", "*error*", 1, false},
        {"", "", 0, false},
        {"{", "", 0, false},
        {"+ {u v}", "", 0, true},
        {"+", "", 0, true},
        {"+ a b", "+ a b", 3, false},  // three elements: no array
    };
    Interp t;
    for (const auto &c : cases) {
        CHierarchy h(t.interp, c.structure, nullptr, 0, 0);
        EXPECT_EQ(show(h), c.shown) << c.structure;
        EXPECT_EQ(h.visibleCount(), c.visible) << c.structure;
        EXPECT_EQ(h.isArray(), c.array) << c.structure;
        EXPECT_EQ(std::string(Tcl_GetStringResult(t.interp)), "") << c.structure;
    }
}

TEST(HierarchyModel, ValuesSetLeavesAndMarkChanges)
{
    struct Step {
        const char *values, *shown;
        int answer;
    } steps[] = {
        // the first values are no change
        {"1 {2 3} 4", "a=1 b{c=2 d=3} e=4", 1},
        {"1 {2 3} 4", "a=1 b{c=2 d=3} e=4", 1},
        {"1 {2 5} 4", "a=1 b{c=2 d=5!} e=4", 1},
        // fewer values: the remaining leaves lose theirs; the levels with
        // no values left keep what they had
        {"9", "a=9! b{c=2 d=5!} e", 1},
        // no list: nothing changes
        {"{", "a=9! b{c=2 d=5!} e", 0},
        {"9 {2 5} 7", "a=9 b{c=2 d=5} e=7", 1},
    };
    Interp t;
    CHierarchy h(t.interp, "a {b {c d}} e", nullptr, 0, 0);
    for (const auto &s : steps) {
        EXPECT_EQ(h.setTerminalValues(s.values), s.answer) << s.values;
        EXPECT_EQ(show(h), s.shown) << s.values;
    }
    h.setTerminalValues("1 {2 6} 4");
    h.setAllUnchanged();
    EXPECT_EQ(show(h), "a=1 b{c=2 d=6} e=4");
}

TEST(HierarchyModel, ArrayLevelsFollowTheirValues)
{
    Interp t;
    CHierarchy h(t.interp, "{top {+ {u v}}} z", nullptr, 0, 0);
    // an array below the top: its entries count in the levels above
    struct Step {
        const char *values, *shown;
        int visible;
    } steps[] = {
        {"{{1 2} {3 4}} 0", "top{0{u=1 v=2} 1{u=3 v=4}} z=0", 8},
        {"{{1 2} {3 5} {6 7}} 0", "top{0{u=1 v=2} 1{u=3 v=5!} 2{u=6 v=7}} z=0", 11},
        {"{{1 2}} 0", "top{0{u=1 v=2}} z=0", 5},
        {"{} 0", "top{} z=0", 2},
    };
    for (const auto &s : steps) {
        h.setTerminalValues(s.values);
        EXPECT_EQ(show(h), s.shown) << s.values;
        EXPECT_EQ(h.visibleCount(), s.visible) << s.values;
        EXPECT_EQ(h.visibleCount(), countVisible(h)) << s.values;
    }
    CHierarchy bare(t.interp, "+", nullptr, 0, 0);
    bare.setTerminalValues("x y");
    EXPECT_EQ(show(bare), "0=x 1=y");
    EXPECT_EQ(bare.visibleCount(), 2);
}

TEST(HierarchyModel, ExpansionKeepsTheVisibleCounts)
{
    Interp t;
    CHierarchy h(t.interp, "a {b {c {d e}}} f", nullptr, 0, 0);
    ASSERT_EQ(h.visibleCount(), 6);
    CHierarchy &b = *h.entry(1).child;
    struct Step {
        CHierarchy *level;
        int entry, visible;
    } steps[] = {
        {&b, 1, 5},   // close d: e goes
        {&h, 1, 3},   // close b
        {&b, 1, 3},   // open d inside the closed b: nothing shows yet
        {&h, 1, 6},   // open b: c, d and e again
        {&h, 0, 6},   // a leaf: nothing
        {&h, 7, 6},   // no such entry: nothing
        {&h, -1, 6},
    };
    for (const auto &s : steps) {
        s.level->toggleExpansion(s.entry);
        EXPECT_EQ(h.visibleCount(), s.visible) << s.entry;
        EXPECT_EQ(h.visibleCount(), countVisible(h)) << s.entry;
    }
}

TEST(HierarchyModel, CollapsedEntriesStartClosedBelowTheTop)
{
    Interp t;
    CHierarchy h(t.interp, "{a {{b {c {d e}}}}} f", nullptr, 0, 1);
    // the top's entries are open, those below start closed
    EXPECT_EQ(show(h), "a{b-{c- d-{e-}}} f");
    EXPECT_EQ(h.visibleCount(), 3);
    CHierarchy &a = *h.entry(0).child;
    a.toggleExpansion(0);  // open b
    EXPECT_EQ(h.visibleCount(), 5);
    a.toggleExpansion(0);  // and close it again
    EXPECT_EQ(h.visibleCount(), 3);
    EXPECT_EQ(h.visibleCount(), countVisible(h));
    // array entries made later start closed too
    CHierarchy arr(t.interp, "{top {+ {u v}}}", nullptr, 0, 1);
    arr.setTerminalValues("{{1 2}}");
    EXPECT_EQ(show(arr), "top{0-{u=1- v=2-}}");
    EXPECT_EQ(arr.visibleCount(), 2);
}
}  // namespace
