/*
 * Checks name patterns, the text records of classes, hierarchy listings, member lookups and the
 * exclusion of classes. Most tests build a fresh World, change it through the class table or a
 * class, and compare the text gathered in a Reply. Expected texts are put together from the ids of
 * the same records, because ids depend on what was made earlier in the process. The exclusion
 * tests also read the fault log and pass the stored section through a file and back.
 */
#include "dbtest.h"

#include <memory>

namespace {

std::string H(const Class *c) { return hex_id(c->id); }

// A small class world: Shape <- Circle (public), Named <- Circle (private),
// and the diamond Top <- Left, Top <- Right, Left/Right <- Bottom.
struct World {
    Classes classes;
    FlookUp functions;
    SourceFile file{"shapes.h"};
    // Held by pointer so that a position's address, kept in a class's definition, stays valid when
    // the vector grows. Declared after file, so the positions are destroyed before the file they
    // point to.
    std::vector<std::unique_ptr<SourcePosition>> positions;
    Class *shape, *named, *circle, *top, *left, *right, *bottom;

    SourcePosition *at(int line)
    {
        positions.push_back(std::make_unique<SourcePosition>(&file, line));
        return positions.back().get();
    }
    Class *make(const char *name, std::vector<std::pair<Class *, unsigned>> bases, int line)
    {
        Class *c = classes.add(name);
        c->definition = at(line);
        for (auto &[base, prot] : bases) {
            BaseClass b;
            b.name = base->name;
            b.cls = base;
            b.protection = prot;
            c->add_baseclass(b);
        }
        return c;
    }
    World()
    {
        shape = make("Shape", {}, 1);
        named = make("Named", {}, 5);
        circle = make("Circle", {{shape, 0}, {named, 2}}, 9);
        top = make("Top", {}, 20);
        left = make("Left", {{top, 0}}, 21);
        right = make("Right", {{top, 1}}, 22);
        bottom = make("Bottom", {{left, 0}, {right, 0}}, 23);
    }
};

}  // namespace

TEST(EngineDbPatterns, WildcardsMatchWholeNames)
{
    // A pattern must cover the whole name. "?" takes exactly one character, so "get?" refuses
    // "get" and "getter"; "@" repeats the character before it zero or more times, so "ab@" takes
    // "a" and "abbb" but fails at the c of "abc"; "." takes an x as well as a dot.
    struct Case {
        const char *pattern, *name;
        bool match;
    } cases[] = {
        {"*Impl", "ShapeImpl", true}, {"*Impl", "ImplShape", false}, {"*Impl", "Impl", true},
        {"get?", "gets", true},        {"get?", "get", false},         {"get?", "getter", false},
        {"a.b", "a.b", true},          {"a.b", "axb", true},           {"ab@", "a", true},
        {"ab@", "ab", true},           {"ab@", "abbb", true},          {"ab@", "abc", false},
        {"Foo*", "foobar", false},     {"Foo*", "Foobar", true},       {"*", "", true},
        // The matcher's own characters keep their meaning: a group, and an
        // escaped parenthesis for one written in the name.
        {"(get|set)*", "setX", true},  {"(get|set)*", "putX", false},
        {"f\\(int\\)", "f(int)", true}, {"f(int)", "f(int)", false}, {"f(int)", "fint", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MRegExp(c.pattern).match(c.name) != 0, c.match) << c.pattern << " / " << c.name;
    // Long patterns and names are kept whole, not cut at a work-area size.
    std::string long_name(2000, 'x');
    EXPECT_TRUE(MRegExp((std::string(1500, 'x') + "*").c_str()).match((long_name).c_str()));
    // The two patterns differ only past their 1500th character, and the name has no y, so this one
    // must fail.
    EXPECT_FALSE(MRegExp((std::string(1500, 'x') + "y*").c_str()).match((long_name).c_str()));
}

TEST(EngineDbPatterns, ListFormAndFindReachTheFirstOfTwins)
{
    MRegExps list;
    EXPECT_EQ(list.format_list(), "0");
    MRegExp *first = list.append("A*");
    list.append("B*");
    list.append("A*");
    EXPECT_EQ(list.format_list(), "A*;B*;A*;0");
    EXPECT_EQ(list.find("A*"), first);
    EXPECT_EQ(list.find("C*"), nullptr);
}

TEST_F(EngineDb, ClassRecordsInTheirExactText)
{
    World w;
    Reply r;
    // The global class prints ffffffff where the others print the id of their definition. The
    // fourth field is 1 for an included class and turns 0 with CL_IGNORE; the last one is the
    // anonymous mark.
    w.classes.global_class->format(&r);
    w.circle->anonymous = 1;
    w.circle->format(&r);
    w.named->flags |= CL_IGNORE;
    w.named->format(&r);
    EXPECT_EQ(r.text(), H(w.classes.global_class) + ";[Global];0;1;ffffffff;0;" +                    //
                            H(w.circle) + ";Circle;0;1;" + hex_id(w.circle->definition->id()) + ";1;" +  //
                            H(w.named) + ";Named;0;0;" + hex_id(w.named->definition->id()) + ";0;");
}

TEST_F(EngineDb, HierarchyRecordsCarryLevelsAndBases)
{
    World w;
    Reply r;
    // Levels are worked out first, since the records print them as the fifth field: 1 for Circle,
    // 0 for the global class. After the definition id and a 0, each base adds its id and its
    // protection.
    w.classes.set_derivation_levels();
    w.circle->print_hierarchy(&r);
    w.classes.global_class->print_hierarchy(&r);
    EXPECT_EQ(r.text(), "[" + H(w.circle) + ";Circle;0;1;1;0;" + hex_id(w.circle->definition->id()) + ";0;" + H(w.shape) +
                            ";0;" + H(w.named) + ";2;]" + "[" + H(w.classes.global_class) +
                            ";[Global];0;1;0;0;ffffffff;0;]");
    struct Level {
        Class *c;
        int level;
    } levels[] = {{w.shape, 0}, {w.circle, 1}, {w.top, 0}, {w.left, 1}, {w.right, 1}, {w.bottom, 2}};
    for (const Level &l : levels)
        EXPECT_EQ(l.c->derivation_level, l.level) << l.c->name;
}

TEST_F(EngineDb, FullHierarchyInTableOrderWithoutListEnd)
{
    World w;
    Reply r, expect;
    // The listing runs before the walk, so both texts use the levels it leaves. Building the
    // expected text with walk keeps the test independent of the order the table happens to have.
    w.classes.print_hierarchy(&r);
    w.classes.walk([&](Class *c) { c->print_hierarchy(&expect); });
    EXPECT_EQ(r.text(), expect.text());
    EXPECT_EQ(r.text().back(), ']');
    EXPECT_NE(r.text().find(";Bottom;0;1;2;"), std::string::npos);
}

TEST_F(EngineDb, LimitedHierarchyBeforeAndAfterAFullListing)
{
    World w;
    // Collects the second field of each record, as Left from "[1a;Left;0;", and sorts, so table
    // order does not matter. A name with its own bracket, such as [Global], would count as a
    // further record.
    auto names = [](const std::string &text) {
        std::vector<std::string> out;
        for (size_t p = 0; (p = text.find('[', p)) != std::string::npos; p++) {
            size_t a = text.find(';', p) + 1;
            out.push_back(text.substr(a, text.find(';', a) - a));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    Reply before;
    w.classes.print_limited_hierarchy("Left", &before);
    EXPECT_EQ(names(before.text()), (std::vector<std::string>{"Left", "Top"}));
    Reply full, after;
    // A full listing changes what the limited one reaches: Left and its base Top before, and now
    // also Bottom, derived from Left, and Right, tied to Left only through Top and Bottom.
    w.classes.print_hierarchy(&full);
    w.classes.print_limited_hierarchy("Left", &after);
    EXPECT_EQ(names(after.text()), (std::vector<std::string>{"Bottom", "Left", "Right", "Top"}));
    Reply none;
    w.classes.print_limited_hierarchy("Nowhere", &none);
    EXPECT_EQ(none.text(), "");
}

TEST_F(EngineDb, DataMembersAndLookups)
{
    World w;
    auto *radius = new MemberVariable("radius", 0, 2);
    radius->position = w.at(11);
    ASSERT_TRUE(w.circle->add_member_variable(radius));
    auto *label = new MemberVariable("label", 0, 0);
    label->position = w.at(6);
    w.named->add_member_variable(label);
    Reply r;
    // Lists the class's own members only, so label of Named is absent here though the lookup below
    // finds it.
    w.circle->format_data_members_list(&r);
    EXPECT_EQ(r.text(), hex_id(radius->id) + "; radius;2;" + hex_id(radius->position->id()) + ";0");
    EXPECT_EQ(w.circle->find_member_variable("label"), label);   // through the private base
    EXPECT_EQ(w.circle->find_member_variable("none"), nullptr);

    Function *area = w.functions.add("Shape::area()", w.shape);
    EXPECT_EQ(w.circle->find_member_function("area"), area);
    long off = 0;
    EXPECT_EQ(w.bottom->find_baseclass("Top", 0, &off)->cls, w.top);
    EXPECT_EQ(Class("Vizo", 0).flags & CL_VIZO, unsigned(CL_VIZO));
    EXPECT_EQ(Class("Vizor", 0).flags & CL_VIZO, 0u);
}

TEST_F(EngineDb, ClassExclusionByPatternAndId)
{
    World w;
    // Mode 2 lists the classes excluded by id, mode 3 those held by a pattern; Top shows in the
    // first and not in the second.
    auto listed = [&](int mode) {
        Reply r;
        w.classes.format_excluded(&r, mode);
        return r.text();
    };
    w.classes.exclude_regexp("*e");        // Shape, Circle
    w.classes.exclude_regexp("Circ*");     // Circle again
    w.classes.limit({H(w.top), "zz", hex_id(w.file.id)}, 1);   // by id; junk and wrong kind skipped
    EXPECT_FALSE(w.shape->included());
    EXPECT_FALSE(w.circle->included());
    EXPECT_FALSE(w.top->included());
    EXPECT_NE(faults().find("Unable to translate zz"), std::string::npos);
    EXPECT_NE(faults().find("Unable to translate " + hex_id(w.file.id)), std::string::npos);
    EXPECT_EQ(listed(2), H(w.top) + ";Top;0;0;" + hex_id(w.top->definition->id()) + ";0;0");
    std::string three = listed(3);
    EXPECT_NE(three.find(";Shape;"), std::string::npos);
    EXPECT_NE(three.find(";Circle;"), std::string::npos);
    EXPECT_EQ(three.find(";Top;"), std::string::npos);
    EXPECT_TRUE(w.classes.filtered());

    w.classes.include_regexp("*e");        // Circle stays: "Circ*" still holds it
    EXPECT_TRUE(w.shape->included());
    EXPECT_FALSE(w.circle->included());
    w.classes.include_regexp("never");
    EXPECT_NE(faults().find("mre never not found"), std::string::npos);
    // Mode 0 takes back an exclusion by id, as include_regexp does for a pattern.
    w.classes.limit({H(w.top)}, 0);
    EXPECT_TRUE(w.top->included());
}

TEST_F(EngineDb, ClassesSectionRoundTripAndPlaceholders)
{
    World w;
    w.classes.limit({H(w.named)}, 1);
    w.classes.exclude_regexp("Circ*");
    std::string first = stored([&](FILE *f) { w.classes.store(f); });
    // Patterns come first, then the names excluded one by one. Circle is not named, as only its
    // pattern Circ* holds it.
    EXPECT_EQ(first, "#ClassesStart1\nCirc*\n#ClassesREsEnd\nNamed\n#ClassesEnd\n");
    // Clearing first makes sure that the state compared below comes from the file alone. The junk
    // line ahead of the section must be passed over.
    w.classes.clean();
    EXPECT_TRUE(w.named->included());
    EXPECT_TRUE(w.circle->included());
    EXPECT_EQ(stored([&](FILE *f) { w.classes.store(f); }), "#ClassesStart1\n#ClassesREsEnd\n#ClassesEnd\n");
    FILE *in = open_text("junk\n" + first);
    w.classes.retrieve(in);
    fclose(in);
    EXPECT_EQ(stored([&](FILE *f) { w.classes.store(f); }), first);

    // Old form without patterns; a name with no class becomes a placeholder
    // that no listing shows and the next clean removes.
    in = open_text("#ClassesStart\nGhost\nShape\n");   // truncated: no end line
    w.classes.retrieve(in);
    fclose(in);
    EXPECT_FALSE(w.shape->included());
    Class *ghost = w.classes.find("Ghost");
    ASSERT_NE(ghost, nullptr);
    // The placeholder stays included although the section names it, unlike Shape, which exists.
    EXPECT_TRUE(ghost->included());
    Reply all, hier;
    w.classes.format_excluded(&all, 1);
    w.classes.print_hierarchy(&hier);
    EXPECT_EQ(all.text().find("Ghost"), std::string::npos);
    EXPECT_EQ(hier.text().find("Ghost"), std::string::npos);
    w.classes.clean();
    EXPECT_EQ(w.classes.find("Ghost"), nullptr);
}

TEST_F(EngineDb, IncludeByIdAsksBeforeBreakingPatterns)
{
    World w;
    static std::string asked;
    static int answer;
    set_broken_REs_exchange([](const char *list) {
        asked = list;
        return answer;
    });
    w.classes.exclude_regexp("S*");
    w.classes.exclude_regexp("T*");
    w.classes.exclude_regexp("Ci*");
    answer = 0;   // the navigator keeps them: they move to the end
    // Only S* and T* hold the given classes, so only they are asked about; refused, they go behind
    // Ci* and nothing is removed.
    EXPECT_EQ(w.classes.break_regexps({H(w.shape), H(w.top)}), 0);
    EXPECT_EQ(asked, "S*;T*;0");
    EXPECT_EQ(w.classes.patterns.format_list(), "Ci*;S*;T*;0");
    answer = 1;
    // With consent, S* goes because it holds Shape; the "0" entry breaks no further pattern.
    EXPECT_EQ(w.classes.break_regexps({H(w.shape), "0"}), 1);
    EXPECT_EQ(w.classes.patterns.format_list(), "Ci*;T*;0");
    // The handler is not part of World and would outlive this test, so it is taken out here.
    set_broken_REs_exchange(nullptr);
}
