#include "dbtest.h"

#include <memory>

namespace {

struct Program {
    Classes classes;
    FlookUp functions;
    SourceFile file{"main.cpp"};
    std::vector<std::unique_ptr<SourcePosition>> positions;
    SourcePosition *at(int line)
    {
        positions.push_back(std::make_unique<SourcePosition>(&file, line));
        return positions.back().get();
    }
};

std::string H(unsigned long id) { return hex_id(id); }

long semicolons(const std::string &text) { return std::count(text.begin(), text.end(), ';'); }

}  // namespace

TEST_F(EngineDb, FunctionRecordsInTheirExactText)
{
    Program p;
    Class *shape = p.classes.add("Shape");
    Function *f = p.functions.add("f", p.classes.global_class);
    f->implementation = p.at(3);
    Function *area = p.functions.add("Shape::area(int)", shape);
    area->flags |= FN_VIRTUAL;
    area->protection = 1;
    area->declaration = p.at(7);
    EXPECT_EQ(f->arguments(), "()");
    EXPECT_EQ(f->full_um_name(), "f()");
    Reply r;
    f->format(&r);
    area->format(&r);
    EXPECT_EQ(r.text(), H(f->id) + "; ;f;();0;1;0;0;0;1;" + H(p.classes.global_class->id) + ";" +
                            H(f->implementation->id()) + ";0;" +   //
                            H(area->id) + ";virtual  ;Shape::area;(int);1;1;0;0;0;1;" + H(shape->id) + ";" +
                            H(area->declaration->id()) + ";1;");
    // The same name and arguments give the one record; overloads are two.
    EXPECT_EQ(p.functions.add("Shape::area(int)", shape), area);
    EXPECT_NE(p.functions.add("Shape::area(long)", shape), area);
    Reply members;
    shape->format_member_functions_RE_list(&members, "*area");
    EXPECT_EQ(semicolons(members.text()), 2 * 13);
    EXPECT_EQ(members.text().back(), '0');
    // The call operator's own brackets are its name's, not its arguments.
    for (const char *given : {"Eq::operator ()(const A &a)", "Eq::operator()(const A &a)"}) {
        Function *call = p.functions.add(given, shape);
        EXPECT_EQ(call->arguments(), "(const A &a)") << given;
        EXPECT_EQ(call->name.str().substr(call->name.size() - 2), "()") << given;
    }
}

TEST_F(EngineDb, CallsAndCallersListEachFunctionOnce)
{
    Program p;
    Function *main_ = p.functions.add("main", p.classes.global_class);
    Function *g = p.functions.add("g(int)", p.classes.global_class);
    Function *h = p.functions.add("h", p.classes.global_class);
    add_function_call(main_, g, p.at(2));
    add_function_call(main_, h, p.at(3));
    add_function_call(main_, g, p.at(4));
    Reply calls, callers;
    main_->list_function_calls(&calls);
    g->list_function_callers(&callers);
    EXPECT_EQ(calls.text(), H(g->id) + ";" + H(h->id) + ";");
    EXPECT_EQ(callers.text(), H(main_->id) + ";");
    EXPECT_FALSE(g->listed);
    EXPECT_FALSE(h->listed);
    EXPECT_EQ(g->callers().size(), 2u);
}

TEST_F(EngineDb, InheritedMemberListTakesADiamondBaseOnce)
{
    Program p;
    Class *top = p.classes.add("Top"), *left = p.classes.add("Left"), *right = p.classes.add("Right"),
          *bottom = p.classes.add("Bottom");
    for (auto [c, b] : {std::pair{left, top}, {right, top}, {bottom, left}, {bottom, right}}) {
        BaseClass base;
        base.name = b->name;
        base.cls = b;
        c->add_baseclass(base);
    }
    p.functions.add("Top::run()", top);
    Function *ctor = p.functions.add("Left::Left()", left);
    ctor->flags |= FN_CONSTRUCTOR;
    p.functions.add("Bottom::go()", bottom);
    Reply own, all;
    bottom->format_member_functions_list(&own, 0);
    bottom->format_member_functions_list(&all, 1);
    EXPECT_EQ(own.text().find("Top::run"), std::string::npos);
    size_t first = all.text().find(";Top::run;");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(all.text().find(";Top::run;", first + 1), std::string::npos);
    EXPECT_EQ(all.text().find("Left::Left"), std::string::npos);   // base constructors are not inherited
}

TEST_F(EngineDb, FunctionListingsAndCounts)
{
    Program p;
    for (const char *n : {"getA()", "getB(int)", "setA(int)", "run", "Dialog::move(int)", "Dialog::move(QPoint)"})
        p.functions.add(n, p.classes.global_class);
    EXPECT_EQ(p.functions.count(nullptr), 6);
    EXPECT_EQ(p.functions.count("get*"), 2);
    EXPECT_EQ(p.functions.count("getB*"), 1);
    // An exact name finds every function of that name.
    EXPECT_EQ(p.functions.count("getB"), 1);
    EXPECT_EQ(p.functions.count("Dialog::move"), 2);
    EXPECT_EQ(p.functions.count("Dialog::mov"), 0);
    Reply exact;
    p.functions.list(&exact, "Dialog::move");
    EXPECT_EQ(semicolons(exact.text()), 2 * 13);
    Reply plain, matching;
    p.functions.list(&plain, "*A*");
    p.functions.list_RE_matches(&matching, "*A*");
    EXPECT_EQ(matching.text(), plain.text() + "0");
    EXPECT_EQ(semicolons(plain.text()), 2 * 13);
}

// Function patterns and ids exclude the records they name, include takes
// back only what no remaining pattern holds, and the section reads back.
TEST_F(EngineDb, FunctionExclusionAppliesAndReadsBack)
{
    Program p;
    Function *getA = p.functions.add("getA()", p.classes.global_class);
    Function *getB = p.functions.add("getB(int)", p.classes.global_class);
    Function *setA = p.functions.add("setA(int)", p.classes.global_class);
    Function *run = p.functions.add("run", p.classes.global_class);
    p.functions.exclude_regexp("get*");
    p.functions.exclude_regexp("g?tA*");
    EXPECT_TRUE(getA->excluded());
    EXPECT_TRUE(getB->excluded());
    EXPECT_FALSE(setA->excluded());
    p.functions.limit({H(run->id), "nothex", H(p.classes.global_class->id)}, 1);
    EXPECT_TRUE(run->excluded());
    EXPECT_NE(faults().find("Unable to translate nothex"), std::string::npos);
    EXPECT_TRUE(p.functions.global_filtered());

    Reply by_one, by_pattern;
    p.functions.list_excluded(&by_one, 2);
    p.functions.list_excluded(&by_pattern, 3);
    EXPECT_EQ(by_one.text(), [&] { Reply r; run->format(&r); return r.text(); }() + "0");
    EXPECT_NE(by_pattern.text().find(";getA;"), std::string::npos);
    EXPECT_EQ(by_pattern.text().find(";run;"), std::string::npos);

    std::string first = stored([&](FILE *f) { p.functions.store(f); });
    EXPECT_EQ(first, "#FunctionsStart1\nget*\ng?tA*\n#FunctionsREsEnd\nrun\n#FunctionsEnd\n");

    p.functions.include_regexp("get*");   // getA stays under "g?tA*"
    EXPECT_TRUE(getA->excluded());
    EXPECT_FALSE(getB->excluded());
    p.functions.include_regexp("nothing");
    EXPECT_NE(faults().find("mre nothing not found"), std::string::npos);

    // Cleared and read back: the same state, the same section.
    p.functions.clean();
    p.functions.de_ignore();
    EXPECT_FALSE(p.functions.filtered());
    FILE *in = open_text(first);
    p.functions.retrieve(in);
    fclose(in);
    EXPECT_TRUE(getA->excluded());
    EXPECT_TRUE(getB->excluded());
    EXPECT_TRUE(run->excluded());
    EXPECT_FALSE(setA->excluded());
    EXPECT_EQ(stored([&](FILE *f) { p.functions.store(f); }), first);

    // The older form has names only.
    p.functions.clean();
    p.functions.de_ignore();
    in = open_text("#FunctionsStart\nsetA\n");
    p.functions.retrieve(in);
    fclose(in);
    EXPECT_TRUE(setA->excluded());
    EXPECT_FALSE(getA->excluded());

    p.functions.exclude_ordinary(1);
    EXPECT_TRUE(getB->excluded());
    p.functions.exclude_ordinary(0);
    EXPECT_FALSE(p.functions.filtered());
}

// A record is made only when the table takes it: finding an equal record
// or adopting one made elsewhere spends no id, so the ids of a load stay
// dense and each function keeps the one it was made with.
TEST_F(EngineDb, EnteringAFunctionSpendsOneId)
{
    Program p;
    Function *first = p.functions.add("g(int)", nullptr);
    for (const char *again : {"g(int)", "g(int)"})
        EXPECT_EQ(p.functions.add(again, nullptr), first);
    Function *next = p.functions.add("g(long)", nullptr);
    EXPECT_EQ(next->id, first->id + 1);

    auto made = std::make_unique<Function>("h(char *s)");
    Function *raw = made.get();
    unsigned long id = raw->id;
    EXPECT_EQ(p.functions.adopt(std::move(made)), raw);
    EXPECT_EQ(p.functions.find("h", "(char *s)"), raw);
    EXPECT_EQ(recordids::find_as<Function>(id, RecordKind::Function), raw);
    // An equal record there already is the one kept; the new one goes.
    auto twin = std::make_unique<Function>("h(char *s)");
    unsigned long twin_id = twin->id;
    EXPECT_EQ(p.functions.adopt(std::move(twin)), raw);
    EXPECT_EQ(recordids::find(twin_id, RecordKind::Function), nullptr);
    EXPECT_EQ(p.functions.count(), 3u);
}

// A function table deletes with itself the records it made or adopted (the
// records themselves say so), and only those: a record entered with
// `insert` stays its maker's. Each of the table's records reads back until
// then, at every size of the table.
TEST(EngineDbFunctions, ATableDeletesTheRecordsItOwnsAndNoOthers)
{
    for (int count : {1, 30, 3000}) {
        std::vector<unsigned long> owned_ids;
        auto kept = std::make_unique<Function>("kept(int)");
        unsigned long kept_id = kept->id;
        {
            FlookUp table(64);
            for (int i = 0; i < count; ++i) {
                std::string name = "f" + std::to_string(i) + "(int)";
                Function *f = i % 2 ? table.add(name.c_str(), nullptr)
                                    : table.adopt(std::make_unique<Function>(name.c_str()));
                owned_ids.push_back(f->id);
            }
            EXPECT_TRUE(table.insert(kept.get()));
            for (int i = 0; i < count; ++i) {
                Function *f = recordids::find_as<Function>(owned_ids[size_t(i)], RecordKind::Function);
                ASSERT_NE(f, nullptr) << count << " " << i;
                EXPECT_EQ(table.find("f" + std::to_string(i), "(int)"), f);
            }
        }
        for (unsigned long id : owned_ids)
            EXPECT_EQ(recordids::find(id, RecordKind::Function), nullptr) << count << ": the table's record outlived it";
        EXPECT_EQ(recordids::find_as<Function>(kept_id, RecordKind::Function), kept.get()) << count;
        EXPECT_EQ(kept->name, "kept");
    }
}

// A function's name is kept as the part before its last "::" and the part
// after it; every reader sees the name as one text, and the tables find a
// record by that text.
TEST(EngineDbFunctions, ANameInTwoPartsReadsAndIsFoundAsItsWholeText)
{
    FlookUp table(64);
    Classes classes;
    Class *shape = classes.add("Shape");
    const char *names[] = {"f",           "Shape::area",   "ns::Shape::area", "area",       "Shape",
                           "::f",         "::ns::f",       "f<A::B>",         "A::B<C::D>::g", "A::operator<<",
                           "Eq::operator ()", "A::",       "::",              "A::B::",     "a::b::c::d"};
    std::vector<Function *> made;
    for (const char *n : names) {
        std::string given = std::string(n) + "(int)";
        Function *f = table.add(given.c_str(), shape);
        made.push_back(f);
        EXPECT_EQ(f->name.str(), n);
        EXPECT_EQ(f->name.size(), strlen(n)) << n;
        EXPECT_TRUE(f->name == std::string_view(n)) << n;
        EXPECT_FALSE(f->name == std::string(n) + "x") << n;
        EXPECT_FALSE(f->name == std::string("x") + n) << n;
        // The same size with one character other, at each end and at the
        // middle (the scope, the "::", the last part).
        for (size_t at : {size_t(0), strlen(n) / 2, strlen(n) - 1}) {
            if (!*n)
                break;
            std::string other = n;
            other[at] = other[at] == 'q' ? 'r' : 'q';
            EXPECT_FALSE(f->name == other) << n << " / " << other;
        }
        EXPECT_EQ(f->full_um_name(), given);
        EXPECT_TRUE(FunctionName::maybe_given(n)) << n;
    }
    for (size_t i = 0; i < made.size(); ++i) {
        const char *n = names[i];
        EXPECT_EQ(table.find_name(n), made[i]) << n;
        EXPECT_EQ(table.find(n, "(int)"), made[i]) << n;
        EXPECT_EQ(table.add((std::string(n) + "(int)").c_str(), shape), made[i]) << n;
        for (size_t j = 0; j < made.size(); ++j)
            EXPECT_EQ(made[i]->name == made[j]->name, i == j) << n << " / " << names[j];
    }
    // Names that split alike but join otherwise, or not at all.
    for (const char *other : {"Shape:area", "Shapearea", "Shape::are", "hape::area", "ns::Shape", "Shape::area::"})
        EXPECT_EQ(table.find_name(other), nullptr) << other;
    EXPECT_FALSE(FunctionName::maybe_given("never::given_to_any_function"));
}

// Past its small list a table makes its chains, reading every record's key
// again, while the record that made it spread waits: a key joined in the
// one buffer must not be read after the others took it.
TEST(EngineDbFunctions, QualifiedNamesAreFoundOnEitherSideOfATablesChains)
{
    for (unsigned buckets : {64u, 4096u}) {
        FlookUp table(buckets);
        Classes classes;
        Class *owners[] = {classes.add("Class0"), classes.add("ns::Class1"), classes.add("Class2")};
        struct Made {
            std::string name, member;
            Class *owner;
            Function *f;
        };
        std::vector<Made> made;
        for (int i = 0; i < 600; ++i) {
            Class *c = owners[i % 3];
            std::string member = "member" + std::to_string(i);
            std::string name = c->name + "::" + member;
            made.push_back({name, member, c, table.add((name + "(int)").c_str(), c)});
        }
        for (const Made &m : made) {
            EXPECT_EQ(table.find_name(m.name), m.f) << buckets << " " << m.name;
            EXPECT_EQ(table.find(m.name, "(int)"), m.f) << buckets << " " << m.name;
            EXPECT_EQ(m.owner->find_member_function(m.member), m.f) << buckets << " " << m.name;
        }
    }
}
