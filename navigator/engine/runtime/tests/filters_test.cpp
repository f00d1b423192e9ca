// Filter conditions, their value sets, show expressions and filter sets
// with their actions, driven directly as a run-time source would: objects,
// classes and calls are made in the test and the results compared with
// values written out by hand.
#include "clif.h"
#include "conditions.h"
#include "gptr.h"
#include "engine.h"
#include "filters.h"
#include "progrecords.h"
#include "rtmodel.h"
#include "showexpr.h"
#include "startedrun.h"
#include "valuesets.h"

#include "navbase/fault.h"
#include "navbase/language.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

using celvane::test::TempDir;

namespace {

// Shared by the whole test program, so lines outlive the step that caused them. Tests clear it
// just before the step they examine; without that an earlier line could satisfy a later check.
std::vector<std::string> faults;
void keepFault(const char *, int, const char *message) { faults.emplace_back(message); }
// Compares whole lines, not parts of them, so an expected text has to be the complete fault
// message as the engine formats it, numbers included.
bool faulted(const std::string &text)
{
    for (const std::string &f : faults)
        if (f == text)
            return true;
    return false;
}

// A controller, a started run and a message table whose texts show their
// arguments in order.
struct Filters : rttest::StartedRun {
    // Owned by the fixture and also held by the message table built from it, so it is deleted
    // after the table.
    Language *lang = nullptr;
    void SetUp() override
    {
        // The controller comes first here and goes last in TearDown. The message file must be on
        // disk before the table is built, and the table before the run starts, since filter
        // reports take their texts from it.
        makeController();
        mkdir((dir.path() + "/lang").c_str(), 0700);
        dir.write("lang/monitor.en",
                  "MM_FilterAddRemoveMessage\t%1#s|%2#s|%3#s|%4#s|%5#s|%6#s|%7#s\n"
                  "MM_FailedToFindPassiveFilterWhenAddingIt\tno inactive %1#s\n"
                  "MM_FailedToFindPassiveFilterWhenRemovingIt\tno active %1#s\n"
                  "MM_FailedToOpen\tcannot open %1#s\n");
        lang = new Language("en", (dir.path() + "/lang").c_str(), 1);
        gstable = new GStringTable("monitor", lang, 64);
        startRun();
        // The list is emptied and the hook set after the run has started, so faults of the start
        // itself do not count as a test's own.
        faults.clear();
        navbase::setFaultCopyHook(keepFault);
    }
    void TearDown() override
    {
        // The hook goes first, so fault lines written while the run ends are not collected for the
        // next test.
        navbase::setFaultCopyHook(nullptr);
        endRun();
        delete gstable;
        gstable = nullptr;
        delete lang;
        dropController();
    }
    // Returns the full path of a file that exists. A filter set needs its file to open even when
    // the filters are passed in by the test; the content has no effect on the set.
    std::string file(const char *name)
    {
        dir.write(name, "whatever the file holds\n");
        return dir.path() + "/" + name;
    }
    // The events of the current set, as "kind:text".
    static std::vector<std::string> recorded()
    {
        std::vector<std::string> out;
        // The first matching class decides the text, and an event of a class not listed here adds
        // nothing to the result. A test that expects a new kind of event needs a branch for it.
        for (ProgramEvent *e : events->current_set->events) {
            if (auto *i = dynamic_cast<InfoEvent *>(e))
                out.push_back("info:" + i->text);
            else if (auto *d = dynamic_cast<DisplayEvent *>(e))
                out.push_back("showview:" + d->view);
            else if (auto *u = dynamic_cast<UndisplayEvent *>(e))
                out.push_back("hideview:" + u->view);
            else if (dynamic_cast<ObjectEvent *>(e))
                out.push_back("object");
            else if (dynamic_cast<AutosEvent *>(e))
                out.push_back("autos");
            else if (dynamic_cast<GlobalsEvent *>(e))
                out.push_back("globals");
        }
        // Emptying the set makes the next call report just what happened in between. Some tests
        // call this with the result dropped, to start from an empty set.
        events->current_set->events.clear();
        return out;
    }
};

// A small program: classes V (virtual base), G and B, and D : B, virtual V;
// objects grand -> parent -> obj by creation; calls on a stack.
struct World {
    // The object addresses and class sizes below matter to the memory tests: obj lies at 0x3000,
    // so a member at offset 8 is read at 0x3008.
    Class v{"V", 4}, g{"G", 4}, b{"B", 8}, d{"D", 16};
    Function ctor{"D::D()"}, draw{"D::draw()"}, dtor{"D::~D()"}, plain{"main()"};
    Observer grand{nullptr, 0x1000, &g}, parent{nullptr, 0x2000, &b}, obj{nullptr, 0x3000, &d};
    Observer loose{nullptr, 0x4000, &b};
    Mdesc base, outer, call;
    World()
    {
        // B goes into D's list before the mark for V. The order is visible in the results: the
        // bases of D come out as G, B, V when followed all the way, and as B, V when direct.
        BaseClass bb;
        bb.name = "B";
        bb.cls = &b;
        d.add_baseclass(bb);
        BaseClass gb;
        gb.name = "G";
        gb.cls = &g;
        b.add_baseclass(gb);
        // A virtual base is entered twice: here among the extras of D, and below as a marked entry
        // in the ordinary base list.
        auto vb = std::make_unique<VirtualBaseClass>();
        vb->cls = &v;
        d.extras_to_set().virtual_bases.push_back(std::move(vb));
        BaseClass vmark;
        vmark.name = "V";
        vmark.cls = &v;
        vmark.is_virtual = 1;
        d.add_baseclass(vmark);
        ctor.cls = draw.cls = dtor.cls = &d;
        ctor.flags |= FN_CONSTRUCTOR;
        dtor.flags |= FN_DESTRUCTOR;
        // PARENT and ANCESTOR follow these links. From obj, PARENT gives parent and ANCESTOR also
        // reaches grand; a third PARENT step finds nothing, because grand has no creation parent.
        parent.creation_parent = &grand;
        obj.creation_parent = &parent;
        grand.residual->set_name("grand");
        parent.residual->set_name("parent");
        obj.residual->set_name("obj");
        loose.residual->set_name("loose");
        // CREATION_NUMBER reads this field and CREATION_LEVEL the next one, so the comparison
        // tests expect 3 and 2 for the target of the call.
        obj.residual->instance = 3;
        obj.residual->creation_level = 2;
        obj.residual->creation_type = 1;   // heap
        // A creation type without a memory word: MEMORY over this object yields no value, so no
        // comparison with it can hold.
        parent.residual->creation_type = 6;
        grand.residual->creation_type = 3;   // static
        // The caller of call. METHOD.METHOD.NAME evaluated for call therefore gives main(), and
        // reports about this call print the global source as [Global].
        outer.function = &plain;
        outer.source = global_observer;
        outer.target = &parent;
        call.function = &draw;
        call.source = &parent;
        call.target = &obj;
        // The stack: the thread's base, then outer, then call on top.
        stack.owns = 0;
        // The stack does not own these descriptors, which are members of World. The base entry is
        // needed below outer: a call is given as a caller only when something still lies beneath
        // it.
        stack.push(&base);
        stack.push(&outer);
        stack.push(&call);
        // Show expressions take the current call from this global and not from an argument, so the
        // test stack has to be installed. The destructor puts the old one back.
        saved = messages;
        messages = &stack;
    }
    ~World()
    {
        // The global is restored while the test stack still exists. The members are destroyed
        // after this body, the stack before the calls and objects it refers to, and the observers
        // are marked destroyed before their own destructors run.
        messages = saved;
        for (Observer *o : {&grand, &parent, &obj, &loose})
            o->residual->flags |= RO_DESTROYED;
    }
    Message_stack stack;
    Message_stack *saved;
};

// An expression: an origin and its qualifiers, first to last.
Robject *expr(Qoitype origin, std::vector<Rqual> chain, const char *member = nullptr, const char *filter = nullptr)
{
    // Stays null for an empty chain without a member name, which gives an expression of the bare
    // origin, such as TO alone.
    Qexpr *q = nullptr;
    if (member)
        q = new Qexpr(member);
    // Qexpr::add puts a qualifier in front of those already there, so the chain is fed in
    // backwards. For {RQ_CLASS, RQ_NAME} the expression starts as NAME and becomes CLASS.NAME. A
    // member name seeds the expression, and RQ_MEMBER is then added in front of it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (q)
            q->add(*it);
        else
            q = new Qexpr(*it);
    }
    return new Robject(new QobjId(origin, filter), q);
}
Robject *num(int n) { return new Robject(n); }
Robject *str(const char *t) { return new Robject(t, RA_STRING); }
// A qualified name, compared by the part after the "::". D::draw equals the plain text draw, but
// not drew.
Robject *qstr(const char *t) { return new Robject(t, RA_QSTRING); }

// Both sides of a comparison are sets of values, and it holds when some value on the left meets
// some value on the right. That is why one ancestor or base among several is enough, and why a
// side that yields nothing makes the result 0.
TEST_F(Filters, ComparisonsOverQualifierChains)
{
    // Must exist before the expressions are evaluated: FROM, TO and METHOD resolve to the source,
    // target and function of w.call.
    World w;
    struct Case {
        const char *what;
        char op;   // '=', '>', '<'
        Robject *left, *right;
        int holds;
        const char *fault;   // a fault line the case must leave, or nullptr
    };
    // A result of 0 has different causes here: a value that differs, a chain that runs out of
    // objects or callers, or kinds that cannot be compared. The last column tells some of them
    // apart by the fault line they leave; null there means the log is not examined, not that it
    // must be empty.
    const std::vector<Case> cases = {
        {"FROM.NAME", '=', expr(QO_FROM, {RQ_NAME}), str("parent"), 1, nullptr},
        {"TO.NAME other", '=', expr(QO_TO, {RQ_NAME}), str("parent"), 0, nullptr},
        {"TO.CLASS.NAME", '=', expr(QO_TO, {RQ_CLASS, RQ_NAME}), str("D"), 1, nullptr},
        {"METHOD.CLASS.NAME", '=', expr(QO_METHOD, {RQ_CLASS, RQ_NAME}), str("D"), 1, nullptr},
        // Deeper bases first, then the virtual one.
        {"TO.CLASS.BASECLASS.NAME G", '=', expr(QO_TO, {RQ_CLASS, RQ_BASECLASS, RQ_NAME}), str("G"), 1, nullptr},
        {"TO.CLASS.BASECLASS.NAME V", '=', expr(QO_TO, {RQ_CLASS, RQ_BASECLASS, RQ_NAME}), str("V"), 1, nullptr},
        {"TO.CLASS.IBASECLASS.NAME G", '=', expr(QO_TO, {RQ_CLASS, RQ_IBASECLASS, RQ_NAME}), str("G"), 0, nullptr},
        {"TO.CLASS.IBASECLASS.NAME B", '=', expr(QO_TO, {RQ_CLASS, RQ_IBASECLASS, RQ_NAME}), str("B"), 1, nullptr},
        {"TO.PARENT.NAME", '=', expr(QO_TO, {RQ_PARENT, RQ_NAME}), str("parent"), 1, nullptr},
        {"TO.ANCESTOR.NAME grand", '=', expr(QO_TO, {RQ_ANCESTOR, RQ_NAME}), str("grand"), 1, nullptr},
        {"TO.PARENT.PARENT.PARENT", '=', expr(QO_TO, {RQ_PARENT, RQ_PARENT, RQ_PARENT, RQ_NAME}), str("grand"), 0,
         nullptr},
        {"TO.CREATION_NUMBER == 3", '=', expr(QO_TO, {RQ_CREATION_NUMBER}), num(3), 1, nullptr},
        {"TO.CREATION_NUMBER > 2", '>', expr(QO_TO, {RQ_CREATION_NUMBER}), num(2), 1, nullptr},
        {"TO.CREATION_NUMBER > 3", '>', expr(QO_TO, {RQ_CREATION_NUMBER}), num(3), 0, nullptr},
        {"TO.CREATION_NUMBER < 4", '<', expr(QO_TO, {RQ_CREATION_NUMBER}), num(4), 1, nullptr},
        {"TO.CREATION_LEVEL < 2", '<', expr(QO_TO, {RQ_CREATION_LEVEL}), num(2), 0, nullptr},
        {"TO.CREATION_LEVEL == -1", '=', expr(QO_TO, {RQ_CREATION_LEVEL}), num(-1), 0, nullptr},
        {"TO.MEMORY", '=', expr(QO_TO, {RQ_MEMORY}), str("HEAP"), 1, nullptr},
        {"FROM.MEMORY (type 6 dropped)", '=', expr(QO_FROM, {RQ_MEMORY}), str("HEAP"), 0, nullptr},
        {"TO.ANCESTOR.MEMORY", '=', expr(QO_TO, {RQ_ANCESTOR, RQ_MEMORY}), str("STATIC"), 1, nullptr},
        {"METHOD.TYPE ORD", '=', expr(QO_METHOD, {RQ_TYPE}), str("ORD"), 1, nullptr},
        {"METHOD.NAME is a qstring", '=', expr(QO_METHOD, {RQ_NAME}), str("draw()"), 1, nullptr},
        {"METHOD.NAME whole", '=', expr(QO_METHOD, {RQ_NAME}), str("D::draw()"), 0, nullptr},
        {"qstring literal on the right", '=', str("draw"), qstr("D::draw"), 1, nullptr},
        {"qstring other member", '=', str("drew"), qstr("D::draw"), 0, nullptr},
        {"qstring without ::", '=', qstr("plain"), str("plain"), 1, "plain is a qstring"},
        {"METHOD.METHOD.NAME caller", '=', expr(QO_METHOD, {RQ_METHOD, RQ_NAME}), str("main()"), 1, nullptr},
        {"METHOD.METHOD.METHOD fails", '=', expr(QO_METHOD, {RQ_METHOD, RQ_METHOD, RQ_NAME}), str(""), 0,
         nullptr},
        {"TO.ID == TO.ID", '=', expr(QO_TO, {RQ_ID}), expr(QO_TO, {RQ_ID}), 1, nullptr},
        {"TO.ID == FROM.ID", '=', expr(QO_TO, {RQ_ID}), expr(QO_FROM, {RQ_ID}), 0, nullptr},
        {"TO.CLASS.ID == METHOD.CLASS.ID", '=', expr(QO_TO, {RQ_CLASS, RQ_ID}), expr(QO_METHOD, {RQ_CLASS, RQ_ID}), 1,
         nullptr},
        // Nothing comes of WMESSAGE: no comparison with it holds.
        {"TO.WMESSAGE", '=', expr(QO_TO, {RQ_WMESSAGE}), num(0), 0, nullptr},
        // Text and number: incompatible, nothing is compared.
        {"TO.NAME == 5", '=', expr(QO_TO, {RQ_NAME}), num(5), 0, nullptr},
        {"TO.NAME > 5", '>', expr(QO_TO, {RQ_NAME}), str("a"), 0, "> check on type 4"},
        {"TO.NAME < a", '<', expr(QO_TO, {RQ_NAME}), str("a"), 0, "< check on type 4"},
        // A chain that ends on PARENT goes on with MATCHED over objects.
        {"TO.PARENT then MATCHED", '=', expr(QO_TO, {RQ_PARENT}), num(0), 0, "Unexpected type of 0"},
        {"TO.TYPE wrong kind", '=', expr(QO_TO, {RQ_TYPE}), str("ORD"), 0, "Unexpected type of 0"},
        {"code without an operation", '=', expr(QO_TO, {RQ_OFFSPRING}), expr(QO_TO, {}), 1, "type is 3"},
        {"FROM.MEMORY other word", '=', expr(QO_FROM, {RQ_MEMORY}), str("AUTO"), 0, nullptr},
        {"MEMBER missing", '=', expr(QO_TO, {RQ_MEMBER}, "count"), num(0), 0, "class D"},
        {"number literals", '>', num(5), num(-7), 1, nullptr},
    };
    for (const Case &k : cases) {
        faults.clear();
        std::unique_ptr<LeafNode> node;
        if (k.op == '=')
            node = std::make_unique<EqualsNode>(k.left, k.right);
        else if (k.op == '>')
            node = std::make_unique<GreaterThNode>(k.left, k.right);
        else
            node = std::make_unique<LessThNode>(k.left, k.right);
        char error[256] = "";
        // Reformat runs before evaluation and must succeed. It can do without a filter set here
        // because no row refers to a filter by name.
        ASSERT_EQ(node->reformat(nullptr, error, sizeof error), 1) << k.what;
        EXPECT_EQ(node->satisfied(nullptr, &w.call), k.holds) << k.what;
        if (k.fault) {
            EXPECT_TRUE(faulted(k.fault)) << k.what << ": no fault line '" << k.fault << "'";
        }
    }
}

// The inspected program's memory as words at addresses.
struct Memory : ProcessReader {
    // Looked up by exact address. A read at 0x300a fails even though a word is stored at 0x3008,
    // so a wrongly computed offset shows up as a failed read.
    std::map<uint32_t, uint32_t> words;
    bool read(uint32_t a, void *into, size_t n) override
    {
        auto it = words.find(a);
        if (it == words.end())
            return false;
        uint32_t v = it->second;
        // Copies no more than the word's four bytes. A two-byte read takes the first two, which on
        // a little-endian host are the low half: 0x12345 gives 0x2345.
        memcpy(into, &v, std::min(n, sizeof v));
        return true;
    }
    bool read_string(uint32_t, std::string *) override { return false; }
};

// The address of a member is the object's address plus the member's offset, and the size of its
// class decides how many bytes are read. For count that is 0x3000 + 8 with 4 bytes.
TEST_F(Filters, MemberValuesReadThroughTheProcess)
{
    World w;
    Class word{"word", 4}, half{"half", 2};
    // The class pointer is where the reader gets the size from, so passing null makes a member
    // whose size is unknown.
    auto member = [](Class *in, const char *name, long offset, Class *type) {
        auto *m = new MemberVariable(name, offset, 0);
        m->type() = DType(7);
        m->type().set_classp(type);
        in->add_member_variable(m);
    };
    member(&w.d, "count", 8, &word);
    member(&w.d, "flags", 12, &half);
    member(&w.d, "blob", 16, nullptr);   // a type of no known size
    Memory mem;
    mem.words[0x3008] = 42;
    mem.words[0x300c] = 0x12345;   // a 2-byte member reads 0x2345
    // The reader is a global and mem lives on this test's stack, so the old reader must be put
    // back before the test ends.
    ProcessReader *was = process_reader();
    set_process_reader(&mem);
    struct Case {
        const char *member;
        char op;
        int value, holds;
        const char *fault;
    };
    // The blob and absent rows differ on purpose. A member of unknown size still yields the value
    // 0, so it equals 0; a member the class does not have yields no value, so even the comparison
    // with 0 fails. The value in the fault line is in hex: 2a is 42.
    const Case cases[] = {
        {"count", '=', 42, 1, "integer value 2a"},
        {"count", '>', 41, 1, nullptr},
        {"count", '<', 42, 0, nullptr},
        {"flags", '=', 0x2345, 1, nullptr},
        {"blob", '=', 0, 1, "size == 0"},
        {"absent", '=', 0, 0, "class D"},
    };
    for (const Case &k : cases) {
        faults.clear();
        std::unique_ptr<LeafNode> n;
        Robject *l = expr(QO_TO, {RQ_MEMBER}, k.member);
        if (k.op == '=')
            n = std::make_unique<EqualsNode>(l, num(k.value));
        else if (k.op == '>')
            n = std::make_unique<GreaterThNode>(l, num(k.value));
        else
            n = std::make_unique<LessThNode>(l, num(k.value));
        EXPECT_EQ(n->satisfied(nullptr, &w.call), k.holds) << k.member << k.op << k.value;
        if (k.fault) {
            EXPECT_TRUE(faulted(k.fault)) << k.member << ": no fault line '" << k.fault << "'";
        }
    }
    // The source object (class B) has no such member: the derivation fails.
    EqualsNode fromSide(expr(QO_FROM, {RQ_MEMBER}, "count"), num(42));
    EXPECT_EQ(fromSide.satisfied(nullptr, &w.call), 0);
    set_process_reader(was);
}

// A member D inherits from B lies at B's position in D plus its own offset
// within B; a base at no known position adds nothing.
TEST_F(Filters, InheritedMembersAreReadAtTheirBasesPosition)
{
    // This World leaves B's offset in D unset, which the first check relies on. The position is
    // filled in halfway through the test.
    World w;
    Class word{"word", 4};
    auto *m = new MemberVariable("level", 4, 0);
    m->type() = DType(7);
    m->type().set_classp(&word);
    w.b.add_member_variable(m);
    Memory mem;
    mem.words[0x3004] = 7;    // where an unplaced base would put it
    mem.words[0x300c] = 99;   // B placed at 8 in D: 8 + 4
    ProcessReader *was = process_reader();
    set_process_reader(&mem);
    // A new node is built for each question, so an answer cannot carry over from before the base
    // was moved.
    auto holds = [&](int value) {
        EqualsNode n(expr(QO_TO, {RQ_MEMBER}, "level"), num(value));
        return n.satisfied(nullptr, &w.call);
    };
    // With no position known for B the address is 0x3000 + 4, which holds 7.
    EXPECT_EQ(holds(7), 1);
    // D lists both B and V, so the entry is picked by its class. Once B is placed at 8 the same
    // expression reads 0x3000 + 8 + 4 = 0x300c and finds 99.
    for (BaseClass &b : w.d.bases)
        if (b.cls == &w.b)
            b.offset = 8;
    EXPECT_EQ(holds(99), 1);
    EXPECT_EQ(holds(7), 0);
    set_process_reader(was);
}

// Nodes that count how often they are asked.
struct Counting : QueryNode {
    // The counter belongs to the test, so it can still be read whatever becomes of the node.
    int answer, *asked;
    Counting(int answer, int *asked) : answer(answer), asked(asked) {}
    // Counts the question first and then returns the fixed answer; neither the filter set nor the
    // call is looked at.
    int satisfied(Filterset *, Mdesc *) override { return ++*asked, answer; }
    int reformat(Filterset *, char *, size_t) override { return 1; }
    void print() override {}
};

TEST_F(Filters, AndOrNotShortCutsAndConstantNodes)
{
    World w;
    struct Case {
        char op;
        int left, right;
        int holds, rightAsked;
    };
    // The last column is the short cut: a false left side settles an And and a true one settles an
    // Or, so the right side is asked 0 times. In the other rows the left side leaves the result
    // open and the right one is asked once.
    const Case cases[] = {
        {'&', 0, 1, 0, 0}, {'&', 1, 0, 0, 1}, {'&', 1, 1, 1, 1},
        {'|', 1, 0, 1, 0}, {'|', 0, 1, 1, 1}, {'|', 0, 0, 0, 1},
    };
    for (const Case &k : cases) {
        int l = 0, r = 0;
        std::unique_ptr<QueryNode> n;
        if (k.op == '&')
            n = std::make_unique<AndNode>(new Counting(k.left, &l), new Counting(k.right, &r));
        else
            n = std::make_unique<OrNode>(new Counting(k.left, &l), new Counting(k.right, &r));
        EXPECT_EQ(n->satisfied(nullptr, &w.call), k.holds) << k.op << k.left << k.right;
        // The counts have to be checked before the Not node below, whose evaluation asks the same
        // operands a second time.
        EXPECT_EQ(l, 1);
        EXPECT_EQ(r, k.rightAsked) << k.op << k.left << k.right;
        // The tree is handed on by release, so n is empty from here on and must not be used again.
        NotNode no(n.release());
        EXPECT_EQ(no.satisfied(nullptr, &w.call), 1 - k.holds);
    }
    // A NullNode holds without looking at its arguments, which is what makes it usable as the
    // condition of a filter without a test.
    EXPECT_EQ(NullNode().satisfied(nullptr, nullptr), 1);
    // ModulusNode does not hold even for two equal numbers.
    EXPECT_EQ(ModulusNode(num(1), num(1)).satisfied(nullptr, &w.call), 0);
}

TEST_F(Filters, ValueSetBuffersAndComparisons)
{
    World w;
    QSet a, b;
    a.set_context(&w.call, nullptr);
    // Mapping in place drops what is not written; a new set replaces.
    a.start_new_set(QS_INTEGER);
    // The cast through uint32_t keeps the 32-bit pattern without spreading the sign over the wider
    // word. The set gives -3 back as a negative number, which the mapping below depends on.
    for (int n : {1, 5, -3})
        a.add(uintptr_t(uint32_t(n)));
    a.end_new_set();
    ASSERT_EQ(a.size(), 3);
    a.start_replace_set(QS_INTEGER);
    // The size and the values not yet reached must stay readable while results are written. From
    // 1, 5, -3 the loop writes 10 and 50 and skips -3, and end_replace_set then cuts the set to
    // two.
    for (int i = 0; i < a.size(); i++)
        if (a.integer(i) > 0)
            a.replace(uintptr_t(uint32_t(a.integer(i) * 10)));
    a.end_replace_set();
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a.integer(0), 10);
    EXPECT_EQ(a.integer(1), 50);

    struct Case {
        std::vector<int> left, right;
        int greater, less, includes;
    };
    // Greater and less can both hold for one pair of sets: in {1, 5} against {4}, 5 is greater and
    // 1 is less. An empty side satisfies none of the three.
    const Case cases[] = {
        {{1, 5}, {4}, 1, 1, 0},
        {{5}, {4}, 1, 0, 0},
        {{-1}, {4, -1}, 0, 1, 1},
        {{}, {4}, 0, 0, 0},
    };
    for (const Case &k : cases) {
        a.start_new_set(QS_INTEGER);
        for (int n : k.left)
            a.add(uintptr_t(uint32_t(n)));
        a.end_new_set();
        b.start_new_set(QS_INTEGER);
        for (int n : k.right)
            b.add(uintptr_t(uint32_t(n)));
        b.end_new_set();
        EXPECT_EQ(a.greaterth1of(b), k.greater);
        EXPECT_EQ(a.lessth1of(b), k.less);
        EXPECT_EQ(a.includes1of(b), k.includes);
    }
    // Kinds that may meet, and a text never compared as a word.
    a.atomic("x");
    // The flag marks the text as a qualified name. It then matches the plain x by its member part,
    // whichever of the two sets is asked.
    b.atomic("D::x", 1);
    EXPECT_EQ(a.compatible(b), 1);
    EXPECT_EQ(a.includes1of(b), 1);
    EXPECT_EQ(b.includes1of(a), 1);
    b.atomic(7);
    EXPECT_EQ(a.compatible(b), 0);
    EXPECT_EQ(a.includes1of(b), 0);

    // The memory words by creation type: 1, 6 and 3 give two words.
    w.loose.residual->creation_type = 1;
    // Type 6 has no memory word and drops out, so three objects give two texts, in the order the
    // objects were added.
    w.parent.residual->creation_type = 6;
    w.grand.residual->creation_type = 3;
    a.start_new_set(QS_OBJECT);
    for (Observer *o : {&w.loose, &w.parent, &w.grand})
        a.add(reinterpret_cast<uintptr_t>(o));
    a.end_new_set();
    ASSERT_EQ(a.memory(), 1);
    ASSERT_EQ(a.size(), 2);
    EXPECT_STREQ(a.text(0), "HEAP");
    EXPECT_STREQ(a.text(1), "STATIC");

    // Transitive bases of D: G, B, then V; direct ones: B, then V.
    for (auto [transitive, expected] : {std::pair{true, "G B V"}, std::pair{false, "B V"}}) {
        // The set is refilled in each pass because the base operations and name() replace its
        // content: the class D becomes its bases, and those become their names.
        a.start_new_set(QS_CLASS);
        a.add(reinterpret_cast<uintptr_t>(&w.d));
        a.end_new_set();
        ASSERT_EQ(transitive ? a.baseclass() : a.ibaseclass(), 1);
        a.name();
        std::string names;
        for (int i = 0; i < a.size(); i++)
            names += std::string(i ? " " : "") + a.text(i);
        EXPECT_EQ(names, expected);
    }

    // A base list that leads back to its own class ends the walk.
    Class loop{"Loop", 4};
    // The list of loop now contains loop itself, so a walk that did not notice repeated classes
    // would not end. The checks ask for an end and a result that is not empty, not for a certain
    // count.
    BaseClass self;
    self.name = "Loop";
    self.cls = &loop;
    loop.add_baseclass(self);
    a.start_new_set(QS_CLASS);
    a.add(reinterpret_cast<uintptr_t>(&loop));
    a.end_new_set();
    ASSERT_EQ(a.baseclass(), 1);
    EXPECT_GT(a.size(), 0);

    // Kinds an operation does not serve.
    faults.clear();
    // Refused operations behave differently: classp() returns 0 and leaves a fault line, while
    // name() and id() change the kind and leave the set empty. The number is therefore stored
    // again before each of them.
    a.atomic(4);
    EXPECT_EQ(a.classp(), 0);
    EXPECT_TRUE(faulted("QSet type 6"));
    a.atomic(4);
    a.name();
    EXPECT_EQ(a.kind(), QS_STRING);
    EXPECT_EQ(a.size(), 0);
    a.atomic(4);
    a.id();
    EXPECT_EQ(a.kind(), QS_ID);
    EXPECT_EQ(a.size(), 0);

    // Constructor and destructor calls.
    a.set_context(&w.call, nullptr);
    for (auto [f, word] : {std::pair{&w.ctor, "CTOR"}, std::pair{&w.dtor, "DTOR"}, std::pair{&w.plain, "ORD"}}) {
        // message() loads the call from the context afresh, so changing the function of that same
        // call is enough to get the next word.
        w.call.function = f;
        a.message();
        ASSERT_EQ(a.type(), 1);
        EXPECT_STREQ(a.text(0), word);
    }
    w.call.function = &w.draw;
}

TEST_F(Filters, PreviousNeedsTwoCallsBelow)
{
    World w;
    Mdesc top;
    top.function = &w.ctor;
    // With this push, call has two entries below it and outer has one. That is the border: call
    // gives outer as its caller, while outer gives none although the base entry lies beneath it.
    w.stack.push(&top);
    // Positions from the top: top 0, call 1, outer 2, base 3.
    struct Case {
        Mdesc *m;
        Mdesc *gives;
    };
    Mdesc elsewhere;   // on no stack: it has no caller to give
    const Case cases[] = {
        {&top, &w.call}, {&w.call, &w.outer}, {&w.outer, nullptr}, {&w.base, nullptr}, {&elsewhere, nullptr}};
    for (const Case &k : cases) {
        QSet s;
        // The set starts from the call in its context, and previous() finds that call on the
        // installed stack by its address. This is why a call that was not pushed has no caller.
        s.set_context(k.m, nullptr);
        s.message();
        int ok = s.previous();
        EXPECT_EQ(ok, k.gives ? 1 : 0);
        if (k.gives) {
            EXPECT_EQ(s.element(0), reinterpret_cast<uintptr_t>(k.gives));
        }
    }
    // Taken off while top still exists; w was declared earlier and its stack would outlive it.
    w.stack.pop();
}

TEST_F(Filters, ChainTextsAndKeywords)
{
    Qexpr q(RQ_NAME);
    q.add(RQ_CLASS);
    q.add(RQ_PARENT);
    // The text reads in evaluation order, opposite to the order of the add() calls: the last
    // qualifier added is applied first.
    EXPECT_EQ(q.string(), "PARENT.CLASS.NAME");
    Qexpr m("size");
    m.add(RQ_MEMBER);
    m.add(RQ_MEMORY);
    EXPECT_EQ(m.string(), "MEMORY.MEMBER(size)");
    EXPECT_STREQ(rqual_str(RQ_IBASECLASS), "IBASECLASS");
    faults.clear();
    // An unknown qualifier gives null and a fault line, so callers cannot print the result
    // unchecked. show_rel_string differs: for an unknown relation it gives an empty text.
    EXPECT_EQ(rqual_str(13), nullptr);
    EXPECT_TRUE(faulted("Unexpected rqual of 13"));
    EXPECT_STREQ(rotype_str(RO_ATOM), "ATOM");
    EXPECT_STREQ(ratype_str(RA_STRING), "STRING");
}

TEST_F(Filters, ShowExpressionsCreateDisplayEvents)
{
    World w;
    struct Case {
        std::vector<ShowRel> rels;
        int validStrict, validLoose;
        const char *text;
        std::vector<std::string> shows;
    };
    // The strict check refuses to.autos and the loose one accepts it. Neither is enforced by
    // execute(), which still shows the automatics for to.autos and shows nothing for autos.to.
    const std::vector<Case> cases = {
        {{SR_TO, SR_CONTENTS}, 1, 1, "to.contents", {"object"}},
        {{SR_FROM, SR_CONTENTS}, 1, 1, "from.contents", {"object"}},
        {{SR_FROM, SR_AUTOS}, 1, 1, "from.autos", {"autos"}},
        {{SR_TO, SR_AUTOS}, 0, 1, "to.autos", {"autos"}},
        {{SR_AUTOS, SR_TO}, 0, 0, "autos.to", {}},
    };
    for (const Case &k : cases) {
        auto *list = new ShowRlist(k.rels[0]);
        for (size_t i = 1; i < k.rels.size(); i++)
            list->add(k.rels[i]);
        EXPECT_EQ(list->valid(1), k.validStrict) << k.text;
        EXPECT_EQ(list->valid(0), k.validLoose) << k.text;
        ShowExpr e(list, ST_RELATIONS);
        EXPECT_EQ(e.string(), k.text);
        // Drains events left by earlier steps, so the comparison after execute() sees this
        // expression's events alone.
        recorded();
        e.execute();
        EXPECT_EQ(recorded(), k.shows) << k.text;
    }
    // The global observer as the target: nothing shown. One call on the
    // stack: no caller to show automatics of.
    w.call.target = global_observer;
    ShowExpr toGlobal(new ShowRlist(SR_TO), ST_RELATIONS);
    toGlobal.relations->add(SR_CONTENTS);
    toGlobal.execute();
    EXPECT_TRUE(recorded().empty());
    Message_stack one;
    one.owns = 0;
    one.push(&w.call);
    Message_stack *was = messages;
    // The stack is swapped for one that holds a single call. It is a local that does not own the
    // call, so the global must go back to World's stack before the test leaves.
    messages = &one;
    ShowExpr fromAutos(new ShowRlist(SR_FROM), ST_RELATIONS);
    fromAutos.relations->add(SR_AUTOS);
    fromAutos.execute();
    EXPECT_TRUE(recorded().empty());
    messages = was;

    ShowExpr globals(nullptr, ST_GLOBALS);
    EXPECT_EQ(globals.string(), "show globals");
    globals.execute();
    EXPECT_EQ(recorded(), std::vector<std::string>{"globals"});
    // Equality goes by kind and relations, not by identity: two separately built expressions for
    // the globals are the same, and so are two for to.contents.
    EXPECT_EQ(globals.same_as(ShowExpr(nullptr, ST_GLOBALS)), 1);
    EXPECT_EQ(globals.same_as(toGlobal), 0);
    ShowExpr toGlobal2(new ShowRlist(SR_TO), ST_RELATIONS);
    toGlobal2.relations->add(SR_CONTENTS);
    EXPECT_EQ(toGlobal.same_as(toGlobal2), 1);
    faults.clear();
    EXPECT_STREQ(show_rel_string(9), "");
    EXPECT_TRUE(faulted("Unexpected rel of 9"));
}

// A filter whose condition is a test of the call's function name.
Filter *filterOn(const char *name, const char *function, std::vector<Action *> in, std::vector<Action *> out = {})
{
    // The cast gives both branches one common pointer type, which the conditional operator needs.
    // Without a function name the filter gets a condition that holds for any call.
    QueryNode *cond = function ? static_cast<QueryNode *>(new EqualsNode(expr(QO_METHOD, {RQ_NAME}), str(function)))
                               : new NullNode;
    auto *ins = new Actionlist(nullptr);
    for (Action *a : in)
        ins->add_action(a);
    // Left null when there are no out-actions, while the in-actions become a list even when empty.
    Actionlist *outs = nullptr;
    if (!out.empty()) {
        outs = new Actionlist(nullptr);
        for (Action *a : out)
            outs->add_action(a);
    }
    return new Filter(name, cond, ins, outs);
}

// Keeps the order of the list, and the tests compare it: a filter that is activated or removed is
// appended at the end of its new list.
std::vector<std::string> names(const std::vector<Filter *> &list)
{
    std::vector<std::string> out;
    for (Filter *f : list)
        out.push_back(f->name());
    return out;
}

TEST_F(Filters, FilterSetActivationActionsAndReports)
{
    // Declared before the filter sets, so it outlives them. A set that is destroyed takes its
    // out-filter sets off the calls, which must still exist then.
    World w;
    std::string path = file("calls.flt");
    using V = std::vector<std::string>;

    // A loaded file gives an empty set, whatever it holds.
    Filterset empty(path.c_str());
    ASSERT_EQ(empty.ok(), 1);
    EXPECT_TRUE(empty.active().empty() && empty.inactive().empty() && empty.initial().empty());

    // Defined filters: "watch" starts active (named first), "later" waits.
    Filterset set(path.c_str(),
                  {filterOn("watch", "draw()", {new Action(ACT_ADD, "later"), new Action(ACT_BREAK)},
                            {new Action(ACT_SHOWVIEW, "stack")}),
                   filterOn("later", nullptr, {new Action(ACT_EXCLUDE), new Action(ACT_REMOVE, "watch")}),
                   filterOn("spare", nullptr, {new Action(ACT_LOG)})},
                  {"watch"});
    ASSERT_EQ(set.ok(), 1);
    EXPECT_EQ(names(set.active()), V{"watch"});
    EXPECT_EQ(names(set.inactive()), (V{"later", "spare"}));
    // Nothing reported while the set was built.
    EXPECT_TRUE(recorded().empty());

    // The call to draw(): watch holds, breaks and marks later, which is
    // not tried for this same call.
    MessageAction verdict{1, 0};
    // The verdict comes in as include 1, stop 0 and is changed by the actions. Add and remove
    // merely mark a filter while the active ones are being tried; the lists change and the reports
    // are made afterwards.
    set.process(&w.call, &verdict);
    EXPECT_EQ(verdict.include, 1);
    EXPECT_EQ(verdict.stop, 1);
    EXPECT_EQ(names(set.active()), (V{"watch", "later"}));
    EXPECT_EQ(set.lookup("watch")->matches, 1);
    // The fields are filter, change, call or return, source class, arrow, target class and
    // function, in the order of the arguments of the message text set up by the fixture.
    EXPECT_EQ(recorded(), V{"info:later|added|call|B|->|D|D::draw()"});
    // Created because watch held and has out-actions. It stays with the call until the return,
    // whatever happens to the filter in between.
    ASSERT_NE(w.call.outfiltersets, nullptr);

    // The next call (main()): later holds, leaves it out and removes
    // watch; watch does not hold for it.
    MessageAction next{1, 0};
    set.process(&w.outer, &next);
    EXPECT_EQ(next.include, 0);
    EXPECT_EQ(next.stop, 0);
    EXPECT_EQ(names(set.active()), V{"later"});
    EXPECT_EQ(names(set.inactive()), (V{"spare", "watch"}));
    // The count was 1 after the first call; it is back at 0 once the filter has been removed.
    EXPECT_EQ(set.lookup("watch")->matches, 0);
    EXPECT_EQ(recorded(), V{"info:watch|removed|call|[Global]|->|B|main()"});

    // draw() returns: watch was satisfied by it, so its out-actions run
    // though it is no longer active; reports read "return" and "<-".
    set.add_active("spare");
    OutFilterset *outs = w.call.outfiltersets;
    MessageAction back{1, 0};
    // Out-actions run first and the waiting activation of spare is applied after them, so showview
    // precedes the report. As this is the return, the report names the classes the other way
    // round: B<-D.
    outs->process(&set, &w.call, &back);
    EXPECT_EQ(recorded(), (V{"showview:stack", "info:spare|added|return|B|<-|D|D::draw()"}));

    // Adding a filter that is already active changes nothing and says so.
    Action again(ACT_ADD, "spare");
    again.execute(&set, &w.call, &back);
    Action gone(ACT_REMOVE, "watch");
    gone.execute(&set, &w.call, &back);
    // Called by hand because the two actions ran outside process(), which otherwise applies the
    // marks. The misses are reported here, in the order of the actions.
    set.post_process();
    EXPECT_EQ(recorded(), (V{"info:no inactive spare", "info:no active watch"}));
    EXPECT_EQ(names(set.active()), (V{"later", "spare"}));

    // A set that goes takes the out-filter sets it made off the stack, and
    // only those.
    {
        Filterset scoped(path.c_str(), {filterOn("ret", nullptr, {}, {new Action(ACT_LOG)})}, {});
        MessageAction v{1, 0};
        // No initial filter is named, yet the single filter is active from the start: its
        // out-action is what attaches a set to this call.
        scoped.process(&w.outer, &v);
        ASSERT_NE(w.outer.outfiltersets, nullptr);
    }
    EXPECT_EQ(w.outer.outfiltersets, nullptr);
    EXPECT_NE(w.call.outfiltersets, nullptr);

    // Through the monitor: the set in force, then a waiting change.
    Mon m;
    m.active = new Filterset(path.c_str(), {filterOn("hide", "main()", {new Action(ACT_EXCLUDE)})}, {});
    MessageAction v1{1, 0};
    m.process_filters(&w.outer, &v1);
    EXPECT_EQ(v1.include, 0);
    // Installing puts the new set in waiting. The next call is still decided by the old one, and
    // the exchange takes effect for the call after it, so a set is not replaced while it is
    // deciding.
    ASSERT_TRUE(m.install_filter(path.c_str()));
    MessageAction v2{1, 0};
    m.process_filters(&w.outer, &v2);
    EXPECT_EQ(v2.include, 0);   // the old set still decided this call
    MessageAction v3{1, 0};
    m.process_filters(&w.outer, &v3);
    EXPECT_EQ(v3.include, 1);   // the loaded, empty set
}

TEST_F(Filters, NamesResolveWhenTheSetIsBuilt)
{
    std::string path = file("names.flt");
    struct Case {
        const char *what;
        std::vector<Filter *> filters;
        std::vector<std::string> initial;
        const char *error;   // nullptr: the set is built
    };
    std::vector<Case> cases;
    cases.push_back({"add names no filter", {filterOn("a", nullptr, {new Action(ACT_ADD, "ghost")})}, {},
                     "filter ghost not specified"});
    // A name full of format characters has to come back unchanged in the error text, which shows
    // it is handled as data and not as a format.
    cases.push_back({"remove names no filter", {filterOn("a", nullptr, {new Action(ACT_REMOVE, "%s%n")})}, {},
                     "filter %s%n not specified"});
    cases.push_back({"initial names no filter", {filterOn("a", nullptr, {})}, {"b"}, "initial filter b not specified"});
    {
        // Names inside conditions are resolved as well, not just those in actions and in the
        // initial list.
        auto *cond = new EqualsNode(expr(QO_FILTER, {RQ_MATCHED}, nullptr, "nobody"), num(1));
        cases.push_back({"condition names no filter", {new Filter("a", cond, nullptr, nullptr)}, {},
                         "filter nobody not specified"});
    }
    cases.push_back({"all resolve", {filterOn("a", nullptr, {new Action(ACT_ADD, "b")}), filterOn("b", nullptr, {})},
                     {"b"}, nullptr});
    for (Case &k : cases) {
        // Reset so that the error code of one case cannot pass for that of the next.
        xdp->code = 0;
        Filterset s(path.c_str(), k.filters, k.initial);
        EXPECT_EQ(s.ok(), k.error ? 0 : 1) << k.what;
        if (!k.error)
            continue;
        EXPECT_EQ(xdp->code, R_ERROR) << k.what;
        // Built with the stated length, so the search does not depend on a terminating zero in the
        // payload.
        std::string payload(xdp->payload, xdp->payload_length);
        EXPECT_NE(payload.find(k.error), std::string::npos) << k.what << ": " << payload;
    }

    // A filter's match count read by another filter's condition: MATCHED
    // of "counted" compared with a number.
    World w;
    // The order of activation matters: counted is tried before reader, so reader sees 1, 2, 3 and
    // holds for 2 and 3. The other way round it would see 0, 1, 2 and hold once.
    auto *cond = new GreaterThNode(expr(QO_FILTER, {RQ_MATCHED}, nullptr, "counted"), num(1));
    Filterset s(path.c_str(),
                {filterOn("counted", "draw()", {}), new Filter("reader", cond, new Actionlist(new Action(ACT_BREAK)), nullptr)},
                {"counted", "reader"});
    ASSERT_EQ(s.ok(), 1);
    int stops = 0;
    for (int i = 0; i < 3; i++) {
        // A fresh verdict per call, so stops adds up the calls on which reader held.
        MessageAction v{1, 0};
        s.process(&w.call, &v);
        stops += v.stop;
    }
    // counted reaches 1, 2, 3 before reader looks: reader holds twice.
    EXPECT_EQ(s.lookup("counted")->matches, 3);
    EXPECT_EQ(stops, 2);

    // The set of a file that does not open is not built.
    Filterset none((dir.path() + "/none.flt").c_str(), {filterOn("a", nullptr, {})}, {});
    EXPECT_EQ(none.ok(), 0);
}

TEST_F(Filters, ActionListsAndTextForms)
{
    Actionlist list(new Action(ACT_LOG));
    EXPECT_EQ(list.log_count, 1);
    Action *dupLog = new Action(ACT_LOG);
    // A refused action is not taken over by the list, so the caller still owns it and deletes it.
    EXPECT_EQ(list.add_action(dupLog), 0);
    delete dupLog;
    EXPECT_EQ(list.log_count, 1);
    EXPECT_EQ(list.add_action(new Action(ACT_COMMAND, "print")), 1);
    EXPECT_EQ(list.add_action(new Action(ACT_COMMAND, "store")), 1);
    // Commands count as duplicates by their text: print and store stand side by side, a second
    // print is refused. With the log action the list ends at three.
    Action *dupCmd = new Action(ACT_COMMAND, "print");
    EXPECT_EQ(list.add_action(dupCmd), 0);
    delete dupCmd;
    EXPECT_EQ(list.size(), 3u);

    struct Case {
        Action *a;
        const char *text;
    };
    auto *to = new ShowRlist(SR_TO);
    to->add(SR_CONTENTS);
    // Actions without a text form, exclude and the type 8, give an empty string and not null, so
    // the result can be printed as it is.
    const Case cases[] = {
        {new Action(ACT_LOG), "log"},
        {new Action(ACT_BREAK), "break"},
        {new Action(ACT_ADD, "f"), "add f"},
        {new Action(ACT_REMOVE, "f"), "remove f"},
        {new Action(new ShowExpr(to, ST_RELATIONS)), "to.contents"},
        {new Action(ACT_SELFTEST, "get_class,%T.C"), "get_class,%T.C"},
        {new Action(ACT_COMMAND, "print"), "#print"},
        {new Action(ACT_SHOWVIEW, "message"), "showview message"},
        {new Action(ACT_HIDEVIEW, "message"), "hideview message"},
        {new Action(ACT_EXCLUDE), ""},
        {new Action(8), ""},
    };
    for (const Case &k : cases) {
        char buffer[64];
        EXPECT_STREQ(k.a->string(buffer, sizeof buffer), k.text);
        delete k.a;
    }
    faults.clear();
    Action odd(9);
    MessageAction v{1, 0};
    // An unknown type leaves a fault line and does not touch the verdict: the call stays included
    // and is not stopped.
    odd.execute(nullptr, nullptr, &v);
    EXPECT_TRUE(faulted("Unexpected action type of 9"));
    EXPECT_EQ(v.include, 1);
    EXPECT_EQ(v.stop, 0);
    // A text form cut to the caller's buffer, never past it.
    char small[5];
    Action longer(ACT_SHOWVIEW, "creation");
    // The terminating zero counts towards the size, so five bytes hold the four letters of "show".
    EXPECT_STREQ(longer.string(small, sizeof small), "show");
}

TEST_F(Filters, SelfTestAndCommandActions)
{
    World w;
    // Dropped first so that a non-null pointer after the action proves the action created the list
    // itself.
    delete selftests;
    selftests = nullptr;
    Action test(ACT_SELFTEST, "get_class,%T.C");
    MessageAction v{1, 0};
    test.execute(nullptr, &w.call, &v);
    ASSERT_NE(selftests, nullptr);
    EXPECT_EQ(selftests->tests.size(), 1u);
    delete selftests;
    selftests = nullptr;

    // A command goes to the console as "#" and the text; one that does not
    // fit the console's line is refused whole.
    CLif *was = clif;
    // A console of the test's own, with its line not yet used. The previous one is put back at the
    // end because the pointer is global.
    clif = new CLif;
    Action cmd(ACT_COMMAND, "print");
    cmd.execute(nullptr, &w.call, &v);
    EXPECT_STREQ(clif->input_line, "#print");
    faults.clear();
    // As many characters as the line has bytes; with the "#" and the terminating zero it is two
    // too long. The line must still hold #print afterwards, so nothing of a refused command is
    // stored, and a fault is left.
    Action huge(ACT_COMMAND, std::string(sizeof clif->input_line, 'x').c_str());
    huge.execute(nullptr, &w.call, &v);
    EXPECT_STREQ(clif->input_line, "#print");
    EXPECT_FALSE(faults.empty());
    delete clif;
    clif = was;
}

}  // namespace
