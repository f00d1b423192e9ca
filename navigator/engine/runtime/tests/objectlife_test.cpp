// The life of observed objects, driven in process as a run-time event
// source would: deletion with its parts, warnings and zombies, scopes of
// automatic objects, active references moving reference parents, the
// automatic-object records of a function, and exceptions. The same tests
// run under AddressSanitizer, which catches any freed observer still read.
#include "activerefs.h"
#include "deletion.h"
#include "engine.h"
#include "obuff.h"
#include "progrecords.h"
#include "rtmodel.h"
#include "startedrun.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

using celvane::test::TempDir;

namespace {

using rttest::hex;

struct Life : rttest::StartedRun {
    Function ctor{"Make()"};
    void SetUp() override
    {
        makeController();
        ProgramEvent::warnings = 1;
        startRun();
        global_observer->residual->flags |= RO_NOTIFIED;
        ctor.flags |= FN_CONSTRUCTOR;
    }
    void TearDown() override
    {
        endRun();
        forget_member_types();
        dropController();
    }
    // An object of that kind, notified; made by `parent`'s code when given,
    // else a global one.
    Observer *make(Class *c, uintptr_t address, int type, Observer *parent = nullptr, bool notify = true)
    {
        Observer *o;
        if (parent) {
            Mdesc running;
            running.target = parent;
            messages->push(&running);
            o = new Observer(&ctor, address, c);
            messages->pop();
        } else {
            o = new Observer(nullptr, address, c);
        }
        observers->add(o);
        o->residual->creation_type = type;
        if (notify)
            o->residual->flags |= RO_NOTIFIED;
        return o;
    }
    static void destroy(Observer *o)
    {
        o->destroy1();
        o->destroy2();
    }
    template <class T> static std::vector<T *> recorded()
    {
        std::vector<T *> found;
        for (ProgramEvent *e : events->current_set->events)
            if (auto *t = dynamic_cast<T *>(e))
                found.push_back(t);
        return found;
    }
    static std::string record(ResidualObserver *r)
    {
        char area[1024];
        Opbuff out(area, sizeof area, 10);
        r->format(&out);
        return area;
    }
    static std::string text(const char *key, const char *a = nullptr, const char *b = nullptr,
                            const char *c = nullptr)
    {
        GString g;
        g.gsprintf(rt_text(key), a, b, c);
        return g.text();
    }
};

TEST_F(Life, PartsGoFirstAndAZombieWaitsForItsLastChild)
{
    Class box("Box", 64), part("Lid", 8), item("Item", 16);
    Observer *a = make(&box, 0x10000, 1);
    Observer *lid = make(&part, 0x10008, 4, a);
    Observer *h = make(&item, 0x20000, 1, a);
    a->residual->set_name("box");
    h->residual->set_name("item");
    h->set_reference_parent(global_observer);   // shown elsewhere: a creation child only
    ResidualObserver *ra = a->residual, *rlid = lid->residual, *rh = h->residual;
    std::string ida = hex(ra->id()), idg = hex(global_observer->residual->id());

    destroy(a);
    // The part's deletion comes before the container's.
    auto deletions = recorded<DeleteEvent>();
    ASSERT_EQ(deletions.size(), 2u);
    EXPECT_EQ(deletions[0]->object, rlid);
    EXPECT_EQ(deletions[1]->object, ra);
    EXPECT_EQ(rlid->observer, nullptr);
    EXPECT_EQ(rlid->state(), 1);
    auto warnings = recorded<DWCEvent>();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0]->text, text(MM_ObjectDeletedWithCreationChildren, "box", "item"));
    EXPECT_EQ(ra->state(), 4);
    EXPECT_TRUE(zobservers->valid_observer(a));
    EXPECT_FALSE(observers->valid_observer(a));
    EXPECT_EQ(observers_index->lookup(0x10000, nullptr), nullptr);
    // Still listed, still linked to its child.
    EXPECT_EQ(call(runtime_requests::list_objects, "0;").first, "object_list");
    std::ifstream in(transfer);
    std::string listed((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(listed.find(ida + ";box;" + hex(box.id) + ";1;1;1;" + idg + ";1;" + idg + ";1;4;[" + hex(rh->id()) +
                          ";];[];"),
              std::string::npos)
        << listed;

    // Where it was deleted: the source line of its deletion position.
    std::string source = dir.path() + "/box.cpp";
    std::ofstream(source) << "int x;\n";
    MlookUp *saved = module_lookup;
    module_lookup = new MlookUp;
    Module *m = module_lookup->add("box");
    auto *sf = new SourceFile(source.c_str(), m);
    m->files.push_back(sf);
    sf->lines.add(1, 17, 0x400);
    a->deletion_segment = 1;
    a->deletion_address = 0x404;
    EXPECT_EQ(call(runtime_requests::deleted_where, ida + ";"),
              std::make_pair(std::string("deleted_in"), hex(sf->id) + ";" + source + ";17;0"));
    // No position: the second one is tried, and its reason answers.
    a->deletion_address = 0x10;
    EXPECT_EQ(call(runtime_requests::deleted_where, ida + ";"),
              std::make_pair(std::string("error"), text(MM_PointNotFound, "deletion")));
    // A live object has not been deleted.
    EXPECT_EQ(call(runtime_requests::deleted_where, hex(rh->id()) + ";").first, "error");
    delete module_lookup;
    module_lookup = saved;

    // Its last child goes: the zombie is freed and reads as deleted.
    destroy(h);
    auto zombies = recorded<ZombieDeleteEvent>();
    ASSERT_EQ(zombies.size(), 1u);
    EXPECT_EQ(zombies[0]->object, ra);
    EXPECT_EQ(ra->observer, nullptr);
    EXPECT_EQ(ra->state(), 1);
    EXPECT_EQ(record(ra), ida + ";box;" + hex(box.id) + ";1;1;1;0;1;0;1;1;[];[];0");
    EXPECT_EQ(call(runtime_requests::deleted_where, ida + ";"),
              std::make_pair(std::string("error"), text(MM_ObjectNotFound)));
    EXPECT_TRUE(global_observer->creation_children.empty());
}

TEST_F(Life, ObjectsDeletedWhileTheirCodeRuns)
{
    Class c("Worker", 16);
    Function run("run()");
    Observer *busy = make(&c, 0x3000, 1), *self = make(&c, 0x4000, 1);
    busy->residual->set_name("busy");
    self->residual->set_name("self");
    ResidualObserver *rbusy = busy->residual, *rself = self->residual;
    // busy's run() is below the top frame; self's is the top frame.
    auto *below = new Mdesc(busy, &run, nullptr, nullptr, 0, 0, 0, 0);
    auto *top = new Mdesc(self, &run, nullptr, nullptr, 0, 0, 0, 0);
    ASSERT_EQ(messages->value(0), top);

    destroy(busy);
    auto dwa = recorded<DWAEvent>();
    ASSERT_EQ(dwa.size(), 1u);
    EXPECT_EQ(dwa[0]->text, text(MM_ObjectDeletedWhilstStillOnStack, "busy", run.um_name().c_str()));
    EXPECT_EQ(rbusy->state(), 2);
    EXPECT_TRUE(zobservers->valid_observer(busy));
    EXPECT_EQ(call(runtime_requests::deleted_where, hex(rbusy->id()) + ";"),
              std::make_pair(std::string("error"), text(MM_PointNotFound, "deletion")));

    // The deleting call itself runs on self: freed at once, and the frame
    // keeps its record, not the freed observer.
    destroy(self);
    EXPECT_EQ(rself->observer, nullptr);
    EXPECT_EQ(top->target, nullptr);
    EXPECT_EQ(top->gone_target, rself);
    // A call made from that frame is told apart, reading nothing freed.
    Function late("late()");
    auto *after = new Mdesc(global_observer, &late, nullptr, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(after->source, global_observer);
    auto warns = recorded<WarnEvent>();
    ASSERT_FALSE(warns.empty());
    EXPECT_EQ(warns.back()->text, text(MM_FunctionCalledAfterObjectDestroyed, late.um_name().c_str(),
                                       run.um_name().c_str(), "self"));
    delete messages->pop();
    delete messages->pop();

    // busy's frame ends: nothing runs it any more, the zombie is freed.
    messages->pop();
    frame_ended(below);
    delete below;
    EXPECT_EQ(rbusy->observer, nullptr);
    EXPECT_EQ(rbusy->state(), 1);
    EXPECT_EQ(recorded<ZombieDeleteEvent>().size(), 1u);
}

// Events of a step are sent when the step ends: an object freed within the
// step is named by its record.
TEST_F(Life, AStepsEventsOutliveAnObjectFreedInIt)
{
    Class c("Walker", 8);
    Observer *o = make(&c, 0x7000, 1);
    std::string id = hex(o->residual->id());
    xdata_app_init_eventM(xdp);
    LineEvent::create(nullptr, nullptr, o);
    destroy(o);
    events->current_set->process(messages->value(0), events);
    events->start_set(nullptr);
    std::string sent(xdp->payload, size_t(xdp->event_cursor - xdp->payload));
    EXPECT_NE(sent.find(std::string("sourceline") + '\0'), std::string::npos);
    EXPECT_NE(sent.find("0;;0;" + id + ";"), std::string::npos);
}

TEST_F(Life, AFrameEndDeletesItsAutomaticObjectsAndTemporaries)
{
    Class c("Val", 8);
    auto *frame = new Mdesc(global_observer, nullptr, nullptr, nullptr, 0, 0, 0, 0);
    Observer *autoObj = make(&c, 0x100, 2), *temp = make(&c, 0x200, 5), *heap = make(&c, 0x300, 1);
    ResidualObserver *ra = autoObj->residual, *rt = temp->residual;
    autoObj->set_scope(0);
    temp->set_scope(frame);
    heap->set_scope(frame);
    ASSERT_NE(frame->scope, nullptr);
    EXPECT_EQ(frame->scope->count, 3);
    messages->pop();
    frame_ended(frame);
    EXPECT_EQ(frame->scope, nullptr);
    EXPECT_EQ(ra->observer, nullptr);
    EXPECT_EQ(rt->observer, nullptr);
    EXPECT_EQ(ra->state(), 1);
    EXPECT_TRUE(observers->valid_observer(heap));
    EXPECT_EQ(heap->scope, nullptr);
    delete frame;

    // A frame that goes with its thread list ends nothing; whichever of
    // the two goes first, neither reads the other once freed.
    auto *kept = new Mdesc(global_observer, nullptr, nullptr, nullptr, 0, 0, 0, 0);
    Observer *survivor = make(&c, 0x400, 2);
    survivor->set_scope(kept);
    messages->pop();
    delete kept;
    EXPECT_TRUE(observers->valid_observer(survivor));
    EXPECT_EQ(survivor->scope, nullptr);
    auto *again = new Mdesc(global_observer, nullptr, nullptr, nullptr, 0, 0, 0, 0);
    survivor->set_scope(again);
    (void)again;   // left on the stack: the run's teardown frees the observers first
    Tmonitor->start_run();
}

TEST_F(Life, ALongChainOfZombiesIsFreedWithoutDeepRecursion)
{
    Class c("Node", 0);
    const int n = 100000;
    std::vector<Observer *> chain;
    // Each node made by the code of the one before it.
    for (int i = 0; i < n; i++)
        chain.push_back(make(&c, 0x1000 + uintptr_t(i), 1, i ? chain.back() : nullptr, false));
    for (int i = 0; i < n - 1; i++)
        destroy(chain[size_t(i)]);
    ResidualObserver *first = chain[0]->residual;
    EXPECT_EQ(first->state(), 5);
    destroy(chain.back());
    EXPECT_EQ(first->observer, nullptr);
    EXPECT_EQ(first->state(), 1);
    EXPECT_EQ(zobservers->length(), 0);
}

// The writer W holds a pointer member "next" at offset 0 and an array of
// four pointers "links" at 8; objects A and B lie elsewhere.
struct Refs : Life {
    Class node{"Node", 32}, part{"Part", 8};
    MemberVariable *next = nullptr, *links = nullptr, *counts = nullptr;
    rtm::DType nodeType{31}, pointer{32}, pointers{33}, ints{34}, intType{35};
    Observer *w = nullptr, *a = nullptr, *b = nullptr;
    void SetUp() override
    {
        Life::SetUp();
        next = new MemberVariable("next", 0, 0);
        links = new MemberVariable("links", 8, 0);
        counts = new MemberVariable("counts", 24, 0);
        node.add_member_variable(next);
        node.add_member_variable(links);
        node.add_member_variable(counts);
        nodeType.known(rtm::T_CLASS, "Node", 32);
        nodeType.set_classp(&node);
        pointer.known(rtm::T_PTR, "Node *", 4, &nodeType);
        pointers.known(rtm::T_ARRAY, "Node *[4]", 16, &pointer);
        intType.known(rtm::T_INT, "int", 4);
        ints.known(rtm::T_ARRAY, "int[2]", 8, &intType);
        set_member_type(next, pointer);
        set_member_type(links, pointers);
        set_member_type(counts, ints);
        w = make(&node, 0x10000, 1);
        a = make(&node, 0x20000, 1);
        b = make(&node, 0x30000, 1);
    }
    void setting(unsigned bit, bool on)
    {
        if (on)
            *control->settings |= bit;
        else
            *control->settings &= ~bit;
    }
};

TEST_F(Refs, WritesMoveReferenceParents)
{
    for (bool lref : {false, true}) {
        SCOPED_TRACE(lref ? "LRef on" : "LRef off");
        setting(REF_LREF, lref);
        EXPECT_TRUE(w->process_possible_reference_change(0x10000, 0x20000));
        EXPECT_EQ(a->reference_parent, w);
        EXPECT_EQ(w->references_from_list->count, 1);
        auto moves = recorded<ReparentEvent>();
        ASSERT_FALSE(moves.empty());
        EXPECT_EQ(moves.back()->object, a->residual);
        EXPECT_EQ(moves.back()->new_parent, w->residual);
        // The same member now points at B: one link, to B.
        EXPECT_TRUE(w->process_possible_reference_change(0x10000, 0x30000));
        EXPECT_EQ(w->references_from_list->count, 1);
        EXPECT_EQ(b->reference_parent, w);
        EXPECT_EQ(a->references_to_list->count, 0);
        EXPECT_EQ(a->reference_parent, lref ? global_observer : w);
        // An invalid pointer ends the link; B stays or goes back likewise.
        w->process_possible_reference_change(0x10000, 0x10);
        EXPECT_EQ(w->references_from_list->count, 0);
        EXPECT_EQ(b->reference_parent, lref ? global_observer : w);
        a->set_reference_parent(global_observer);
        b->set_reference_parent(global_observer);
        a->references_to_list->parent_ref = b->references_to_list->parent_ref = nullptr;
    }
}

// A second object writing a reference to A: with "LRef" off the first
// referrer stays A's reference parent, with it on the latest takes over.
// Either way both links stay, and dropping the second one leaves the
// parent as the first write made it.
TEST_F(Refs, ASecondReferrerTakesOverOnlyWithLRef)
{
    Observer *v = make(&node, 0x40000, 1);
    struct Row {
        bool lref;
        const char *parentAfterSecond;   // "w" or "v"
    };
    const Row rows[] = {{false, "w"}, {true, "v"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.lref ? "LRef on" : "LRef off");
        setting(REF_LREF, r.lref);
        ASSERT_TRUE(w->process_possible_reference_change(0x10000, 0x20000));
        ASSERT_EQ(a->reference_parent, w);
        size_t movesBefore = recorded<ReparentEvent>().size();
        EXPECT_TRUE(v->process_possible_reference_change(0x40000, 0x20000));
        Observer *second = std::string(r.parentAfterSecond) == "w" ? w : v;
        EXPECT_EQ(a->reference_parent, second);
        EXPECT_EQ(a->references_to_list->parent_ref, second->references_from_list->find(a));
        EXPECT_EQ(a->references_to_list->count, 2);
        EXPECT_EQ(recorded<ReparentEvent>().size(), movesBefore + (second == v ? 1 : 0));
        // Both links end: A is nobody's any more.
        v->process_possible_reference_change(0x40000, 0x10);
        w->process_possible_reference_change(0x10000, 0x10);
        EXPECT_EQ(a->references_to_list->count, 0);
        a->set_reference_parent(global_observer);
        a->references_to_list->parent_ref = nullptr;
    }
}

TEST_F(Refs, MembersPartsAddressesAndCycles)
{
    setting(REF_LREF, true);
    // An element of the pointer array, then a pointer to a member part of A.
    Observer *lid = make(&part, 0x20010, 4, a);
    EXPECT_TRUE(w->process_possible_reference_change(0x10000 + 12, 0x20010));
    EXPECT_EQ(a->reference_parent, w);
    EXPECT_EQ(lid->reference_parent, a);
    ActiveReferenceFrom *f = w->references_from_list->find(a);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->member.member, links);
    EXPECT_EQ(f->member.element, 4);
    // A valid address where no object lies keeps the link.
    EXPECT_TRUE(w->process_possible_reference_change(0x10000 + 12, 0x90000));
    EXPECT_EQ(w->references_from_list->count, 1);
    // Words that hold no pointer: an int array counts with "RefLevel" 1.
    EXPECT_FALSE(w->process_possible_reference_change(0x10000 + 24, 5));
    setting(REF_LEVEL_ONE, true);
    EXPECT_TRUE(w->process_possible_reference_change(0x10000 + 24, 5));
    EXPECT_FALSE(w->process_possible_reference_change(0x10000 + 40, 5));   // past the members
    // A pointing back at W may not take W: W would be its own ancestor.
    EXPECT_TRUE(a->process_possible_reference_change(0x20000, 0x10000));
    EXPECT_EQ(a->references_from_list->count, 1);
    EXPECT_EQ(w->reference_parent, global_observer);
    EXPECT_FALSE(a->graphically_ok_to_parent(w));
    // Never its own parent.
    EXPECT_FALSE(a->set_reference_parent(a));
    EXPECT_EQ(a->reference_parent, w);
    // The object requests list the links.
    std::string refTo = call(runtime_requests::object_refs_to, hex(a->residual->id()) + ";").second;
    EXPECT_EQ(refTo.substr(refTo.size() - (hex(w->residual->id()).size() + 2)), hex(w->residual->id()) + ";0");
    std::string refFrom = call(runtime_requests::object_refs_from, hex(w->residual->id()) + ";").second;
    EXPECT_EQ(refFrom.substr(refFrom.size() - (hex(a->residual->id()).size() + 2)), hex(a->residual->id()) + ";0");
    // The reference just listed can be asked about, also once its holder
    // has gone; a list asked for later replaces it.
    std::string ref = refFrom.substr(0, refFrom.find(';'));
    w->residual->set_name("writer");
    EXPECT_EQ(call(runtime_requests::what_is_ref, ref + ";"), std::make_pair(std::string("ref_is"), std::string("writer;")));
    ResidualObserver *rw = w->residual;
    setting(REF_MOVE_ON_DELETE, true);   // A leaves W's children: W is freed at once
    destroy(w);
    EXPECT_EQ(rw->observer, nullptr);
    EXPECT_EQ(a->reference_parent, global_observer);
    EXPECT_EQ(call(runtime_requests::what_is_ref, ref + ";"), std::make_pair(std::string("ref_is"), std::string("writer;")));
    EXPECT_EQ(call(runtime_requests::object_refs_to, hex(a->residual->id()) + ";").second, "0");
    EXPECT_EQ(call(runtime_requests::what_is_ref, ref + ";").first, "error");
}

// What a run-time source reports: a written word and a deleted object.
TEST_F(Refs, WritesAndDeletionsFromTheProgram)
{
    objpages->add(w);
    EXPECT_TRUE(monitor_memory_write(0x10000, 0x20000));   // W's "next" now points at A
    EXPECT_EQ(a->reference_parent, w);
    EXPECT_FALSE(monitor_memory_write(0x10000 + 28, 0x20000));   // an int of W
    EXPECT_FALSE(monitor_memory_write(0x80000, 0x20000));        // no object there
    ResidualObserver *ra = a->residual;
    EXPECT_TRUE(monitor_object_deleted(0x20000, &node, 2, 0x404));
    EXPECT_EQ(ra->observer, nullptr);
    EXPECT_EQ(w->references_from_list->count, 0);
    EXPECT_FALSE(monitor_object_deleted(0x20000, &node, 2, 0x404));   // gone: no longer found
    // The deletion position is kept while the object is a zombie.
    Observer *kid = make(&part, 0x50000, 1, w);
    EXPECT_TRUE(monitor_object_deleted(0x10000, nullptr, 3, 0x808));
    EXPECT_EQ(w->deletion_segment, 3);
    EXPECT_EQ(w->deletion_address, 0x808u);
    EXPECT_TRUE(zobservers->valid_observer(w));
    destroy(kid);
}

// A check over the objects an object's members refer to: an object without
// a reference parent that the checked one really refers to moves under it.
TEST_F(Refs, ReparentCheckOverReferredObjects)
{
    w->process_possible_reference_change(0x10000, 0x20000);   // W -> A
    ASSERT_EQ(a->reference_parent, w);
    a->set_reference_parent(nullptr);
    b->set_reference_parent(nullptr);
    AutoObjectRefs check;
    check.add(0x20000, &node);
    check.add(0x30000, &node);   // B: W holds no reference to it
    check.add(0x90000, &node);   // nothing there
    check.check_reparent(observers_index->lookup_oi(0x10000, &node));
    EXPECT_EQ(a->reference_parent, w);
    EXPECT_EQ(b->reference_parent, nullptr);
    EXPECT_EQ(recorded<ReparentEvent>().back()->object, a->residual);
    // One that already has a reference parent stays where it is.
    a->set_reference_parent(global_observer);
    check.check_reparent(observers_index->lookup_oi(0x10000, &node));
    EXPECT_EQ(a->reference_parent, global_observer);
    b->set_reference_parent(global_observer);
}

TEST_F(Refs, DeletingTheReferrerHandsObjectsBack)
{
    struct Case {
        bool move_on_delete, maintain_first, creator_zombie;
        const char *where;   // "creator", "global" or "writer"
    };
    const Case cases[] = {
        {true, false, false, "creator"},
        {true, false, true, "global"},
        {false, false, false, "creator"},   // the hand-back step: an automatic object
        {false, true, false, "zombie"},     // stays under the deleted writer
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.where) + (k.move_on_delete ? " MovRefOnDel" : "") +
                     (k.maintain_first ? " maintain" : ""));
        setting(REF_LREF, true);
        setting(REF_MOVE_ON_DELETE, k.move_on_delete);
        setting(REF_MAINTAIN_FIRST_VALID, k.maintain_first);
        Observer *creator = make(&node, 0x40000, 1);
        Observer *writer = make(&node, 0x50000, 1);
        Observer *x = make(&part, 0x60000, 2, creator);
        Observer *keepCreator = make(&part, 0x70000, 1, creator);   // keeps a deleted creator a zombie
        ResidualObserver *rw = writer->residual, *rx = x->residual;
        if (k.maintain_first) {
            x->set_reference_parent(writer);
        } else {
            writer->process_possible_reference_change(0x50000, 0x60000);
            ASSERT_EQ(x->reference_parent, writer);
        }
        if (k.creator_zombie)
            destroy(creator);
        destroy(writer);
        if (!strcmp(k.where, "creator")) {
            EXPECT_EQ(x->reference_parent, creator);
            EXPECT_EQ(rw->observer, nullptr);
        } else if (!strcmp(k.where, "global")) {
            EXPECT_EQ(x->reference_parent, global_observer);
        } else {
            EXPECT_EQ(x->reference_parent, writer);
            EXPECT_EQ(rw->state(), 3);
            destroy(x);   // its last child: the writer is freed
            EXPECT_EQ(rw->observer, nullptr);
        }
        if (rx->observer)
            destroy(x);
        destroy(keepCreator);
        if (!k.creator_zombie)
            destroy(creator);
        EXPECT_EQ(zobservers->length(), 0);
    }
}

TEST_F(Life, AutomaticRecordsOfAFunction)
{
    rtm::DType ch(11), sh(12), in(13), cls(14), ptr(15);
    ch.known(rtm::T_CHAR, "char", 1);
    sh.known(rtm::T_SHORT, "short", 2);
    in.known(rtm::T_INT, "int", 4);
    Class shape("Shape", 8);
    cls.known(rtm::T_CLASS, "Shape", 8);
    cls.set_classp(&shape);
    ptr.known(rtm::T_PTR, "Shape *", 4, &cls);
    auto rec = [](const char *name, rtm::DType *t, int offset) {
        auto *a = new Auto;
        a->name = name;
        a->type = t;
        a->frame_offset = offset;
        a->borland_set_hidden();
        return a;
    };
    Autos list;
    char out[64];
    EXPECT_STREQ((list.decllist(out, sizeof out), out), "()");
    list.add(rec("this", &ptr, 8));
    list.add(rec("c", &ch, 8));
    list.add(rec("s", &sh, 12));
    EXPECT_EQ(list.number(), 3);
    EXPECT_EQ(list.find(1)->name, std::string("c"));   // "this" is hidden
    EXPECT_EQ(list.find(0)->name, std::string("this"));
    EXPECT_EQ(list.find(3), nullptr);
    char *end = list.decllist(out, sizeof out);
    EXPECT_STREQ(out, "(char,short)");
    EXPECT_EQ(end, out + strlen(out));
    // Never past the room given: whole types only.
    char small[9];
    list.decllist(small, sizeof small);
    EXPECT_STREQ(small, "(char)");
    // Narrow values sit at the end of their slot; a second call keeps it.
    Auto *c = list.find("c");
    c->adjust_offset();
    EXPECT_EQ(c->frame_offset, 11);
    c->adjust_offset();
    EXPECT_EQ(c->frame_offset, 11);
    list.find("s")->adjust_offset();
    EXPECT_EQ(list.find("s")->frame_offset, 14);
    DTypes same{&ch, &sh}, other{&ch, &in}, shorter{&ch};
    EXPECT_EQ(list.have_types(&same), 1);
    EXPECT_EQ(list.have_types(&other), 0);
    EXPECT_EQ(list.have_types(&shorter), 0);
    // Copies keep their fields; new names join at the end with new numbers.
    Autos more;
    more.add(rec("s", &sh, 12));
    more.add(rec("n", &in, 16));
    list.add_non_duplicates(&more);
    EXPECT_EQ(list.number(), 4);
    EXPECT_EQ(list.find("n")->index, 3);
    EXPECT_EQ(list.find("n")->frame_offset, 16);
    std::unique_ptr<Autos> copy(list.copy());
    EXPECT_EQ(copy->number(), 4);
    EXPECT_EQ(copy->find("c")->type, &ch);
    const char *name = nullptr;
    EXPECT_EQ(list.rt_includes(0x1000, 0x1000 + 16, &name), 1);
    EXPECT_STREQ(name, "n");
    rtm::DType *t = nullptr;
    rtm::GPtr p;
    EXPECT_EQ(list.type_and_ptr("n", 0x1000, 0, &t, &p), 1);
    EXPECT_EQ(t, &in);
    EXPECT_EQ(p.rm_ptr(), 0x1010u);
    EXPECT_EQ(list.type_and_ptr("none", 0x1000, 0, &t, &p), 0);
    EXPECT_EQ(t, nullptr);
    // One shown parameter referring to the class: the copy constructor's.
    Autos single;
    single.add(rec("this", &ptr, 8));
    single.add(rec("from", &ptr, 12));
    EXPECT_EQ(single.find_object_copy_parameter(&shape), single.find("from"));
    EXPECT_EQ(list.find_object_copy_parameter(&shape), nullptr);
    Autos wnd;
    for (rtm::DType *k : {&in, &in, &sh, &in})
        wnd.add(rec("w", k, 0));
    EXPECT_EQ(wnd.WndProcArgs(), 0);
    rtm::DType lng(16);
    lng.known(rtm::T_LONG, "long", 4);
    Autos wnd2;
    for (rtm::DType *k : {&in, &sh, &in, &lng})
        wnd2.add(rec("w", k, 0));
    EXPECT_EQ(wnd2.WndProcArgs(), 1);
    // A record named after a class initialises a virtual base: hidden.
    Classes *savedClasses = classes;
    classes = new Classes;
    classes->add("Base");
    Autos vb;
    vb.add(rec("Base", &in, 4));
    vb.add(rec("v", &in, 8));
    vb.mark_vb_initialisers();
    EXPECT_EQ(vb.find(1)->name, std::string("v"));
    delete classes;
    classes = savedClasses;
}

TEST_F(Life, AutomaticRecordsWrittenByGroup)
{
    rtm::DType in(41);
    in.known(rtm::T_INT, "int", 4);
    Autos list;
    for (const char *n : {"p", "q"}) {
        auto *a = new Auto;
        a->name = n;
        a->type = &in;
        a->frame_offset = 8;
        list.add(a);
    }
    list.find("q")->group = 0;
    char scratch[4096], area[1024];
    Loutdef ld(scratch);
    for (int group : {1, 0}) {
        SCOPED_TRACE(group);
        area[0] = 0;
        Opbuff out(area, sizeof area, 100);
        list.format(&ld, group, 0x1000, 0, 1, &out);
        std::string written = area;
        EXPECT_EQ(written.find(";int;p;") != std::string::npos, group == 1) << written;
        EXPECT_EQ(written.find(";int;q;") != std::string::npos, group == 0) << written;
    }
}

TEST_F(Life, PointerParametersAndUnknownPointers)
{
    Class shape("Shape", 8);
    rtm::DType cls(21), ptr(22);
    cls.known(rtm::T_CLASS, "Shape", 8);
    cls.set_classp(&shape);
    ptr.known(rtm::T_PTR, "Shape *", 4, &cls);
    Observer *caller = make(&shape, 0x1000, 1), *callee = make(&shape, 0x2000, 1), *arg = make(&shape, 0x3000, 1);
    Function f("take(Shape *)");
    Mdesc call;
    call.source = caller;
    call.target = callee;
    call.function = &f;
    Auto p;
    p.name = "s";
    p.type = &ptr;
    // Only objects without a reference parent take part.
    p.save_reference_value(&call, 0x3000);
    EXPECT_TRUE(call.parameter_refs.empty());
    arg->set_reference_parent(nullptr);
    // No reference from the caller to it: kept as a parameter reference.
    p.save_reference_value(&call, 0x3000);
    ASSERT_EQ(call.parameter_refs.size(), 1u);
    EXPECT_EQ(call.parameter_refs[0].first, 0x3000u);
    // The callee itself never moves.
    callee->set_reference_parent(nullptr);
    p.save_reference_value(&call, 0x2000);
    EXPECT_EQ(call.parameter_refs.size(), 1u);
    // A pointer naming no observed object of the class: a warning.
    p.frame_offset = 8;
    p.observer_check(0x9000, 0, &shape);
    auto warns = recorded<WarnEvent>();
    ASSERT_EQ(warns.size(), 1u);
    EXPECT_EQ(warns[0]->text, text(MM_UnrecognisedObjectPointerPassed, "s", "(nil)"));
}

TEST_F(Life, AnExceptionKeepsTheThreadsFullStack)
{
    Tmonitor->message_count = 7;
    Inferior *saved = inferior;
    inferior = new NullInferior;
    inferior->value_word = 0x55;
    Tmonitor->setup_handlers();
    ASSERT_EQ(Inferior::interruptX_rtn, &X_monitor);
    Thread *t = threads->current();
    ExceptionDesc d;
    Tmonitor->initialise_exception(&d);
    EXPECT_EQ(Tmonitor->processing_exception, 1);
    EXPECT_EQ(Tmonitor->processing_interrupt, 1);
    EXPECT_EQ(d.stack, t->full_stack);
    EXPECT_EQ(d.stack->stamp_messages, 7u);
    EXPECT_EQ(d.value, 0x55u);
    EXPECT_EQ(d.function, nullptr);
    Tmonitor->complete_exception();
    EXPECT_EQ(Tmonitor->processing_exception, 0);
    // Through the hook, on another thread made current.
    int here = 0;
    Inferior::interruptX_rtn(&here, 3);
    EXPECT_EQ(monitor_current_frame(), &here);
    win32X_monitor(&d, 4, 0x77);
    EXPECT_EQ(threads->current()->id(), 0x77u);
    EXPECT_NE(threads->current()->full_stack, nullptr);
    EXPECT_EQ(monitor_current_frame(), &d);
    EXPECT_EQ(Tmonitor->processing_exception, 0);
    // A thread interrupt is counted and makes its thread current; an
    // ad-hoc transit runs its routine on its thread.
    unsigned long before = mmonitor_count();
    Inferior::interrupt_rtn(nullptr, 0x88);
    EXPECT_EQ(mmonitor_count(), before + 1);
    EXPECT_EQ(monitor_interrupt_text(), "T" + hex(before));
    EXPECT_EQ(threads->current()->id(), 0x88u);
    static unsigned long ranOn;
    ranOn = 0;
    Inferior::ad_hoc_transit([](void *) { ranOn = threads->current()->id(); }, nullptr, DefaultThread);
    EXPECT_EQ(ranOn, DefaultThread);
    delete inferior;
    inferior = saved;
}

}  // namespace
