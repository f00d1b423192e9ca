// The call animation on a recording canvas: what a call and its return
// draw between drawn, hidden and undrawn objects, which entry a return
// takes off (the newest of its thread), self calls, excluded threads,
// filtered calls, objects deleted while a call on them was open, and the
// re-pointing of arrows after a move.
#include <gtest/gtest.h>

#include "intempdir.h"

#include <appdb/appdb.h>
#include <model/apdfunc.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <model/apdthrd.h>
#include <navdisplay/animation.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

struct Canvas : AnimationCanvas, ArrowSink {
    std::map<long long, std::unique_ptr<DisplayObject>> objects;
    std::map<long long, std::string> names;
    std::map<long long, int> constructed;   // objects not drawn
    Log log;
    int ox = 0, oy = 0;
    bool showThreads = true;

    DisplayObject *add(long long id, const std::string &name, int x, int y)
    {
        auto d = std::make_unique<DisplayObject>();
        DisplaySettings s;
        d->initialise(s, 16, 16);
        d->id = id;
        d->x = d->old_x = x;
        d->y = d->old_y = y;
        names[id] = name;
        return (objects[id] = std::move(d)).get();
    }
    std::string name(DisplayObject *d) { return d ? names[d->id] : "none"; }

    DisplayObject *animated_object(long long id) override
    {
        auto it = objects.find(id);
        return it == objects.end() ? nullptr : it->second.get();
    }
    int has_constructor(long long id, long, DisplayObject *drawn) override
    {
        if (drawn)
            return !drawn->unconstructed;
        auto it = constructed.find(id);
        return it == constructed.end() ? 1 : it->second;
    }
    int show_this_thread(ApplicationThread *t) override { return t && showThreads; }
    void offsets(int *x, int *y, int *sx, int *sy) const override { *x = ox, *y = oy, *sx = *sy = 0; }
    ArrowSink *arrow_sink() override { return this; }
    void segments(const arrows::Segments &, Pen pen) override
    {
        log.push_back(pen == Blue ? "arrow" : pen == Background ? "erase" : "plain");
    }
    void draw_pattern(DisplayObject *d, StatePattern p) override
    {
        static const char *const names_[] = {"active",   "notactive", "deleted", "deleted-active", "self",
                                              "selected", "xref",      "excluded", "marked"};
        if (d->not_hidden())
            log.push_back(std::string(names_[int(p)]) + " " + name(d));
    }
    void unhighlight(DisplayObject *d) override { log.push_back("plain " + name(d)); }
    void add_message(DisplayObject *d, ApdCallMessage *call) override
    {
        if (d->addmsg(call->id(), call->name() != nullptr, 0, 0, 0, 0))
            log.push_back("message " + name(d) + " " + call->name());
    }
    void remove_message(DisplayObject *d, long long call) override
    {
        d->msgreturn(call);
        log.push_back("unmessage " + name(d));
    }
    void free_messages(DisplayObject *d) override { log.push_back("free " + name(d)); }
    void bring_into_view(DisplayObject *) override {}
    void remove_deleted(DisplayObject *d) override
    {
        log.push_back("removed " + name(d));
        animation.remove_obj_from_stack(d);
        objects.erase(d->id);
    }
    CallAnimation animation{*this};
};

class Animation : public InTempDir {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        ApplicationDatabase::CreateApplicationDatabase("animation", 0, 0, 2000, 0);
    }
    void TearDown() override
    {
        ApplicationDatabase::DestroyApplicationDatabase();
        InTempDir::TearDown();
    }

    // A call record of a thread from one object to another, and its return.
    std::unique_ptr<ApdCallMessage> call(long long thread, long long from, long long to, long long id,
                                         const char *name = "draw")
    {
        return std::make_unique<ApdCallMessage>(Sp<ApdThread>(thread, APD_THREAD), 1, 0, Sp<ApdObject>(from, APD_OBJECT),
                                                Sp<ApdObject>(to, APD_OBJECT), Sp<ApdFunction>(),
                                                Sp<ApdReturnMessage>(), name, nullptr, id);
    }
    std::unique_ptr<ApdReturnMessage> ret(long long thread, long long call)
    {
        return std::make_unique<ApdReturnMessage>(Sp<ApdThread>(thread, APD_THREAD), 1,
                                                  Sp<ApdCallMessage>(call, APD_CALL), nullptr, call + 1);
    }
    void callOn(long long thread, long long from, long long to, long long id) { c.animation.displaymsg(call(thread, from, to, id).get()); }
    void returnOn(long long thread, long long id) { c.animation.retmsg(ret(thread, id).get()); }
    std::vector<long long> stackCalls()
    {
        std::vector<long long> out;
        for (const StackObject &e : c.animation.call_stack)
            out.push_back(e.call);
        return out;
    }

    Canvas c;
};

TEST_F(Animation, ACallAndItsReturnBetweenTwoDrawnObjects)
{
    DisplayObject *a = c.add(0xa1, "a", 100, 100), *b = c.add(0xb1, "b", 300, 100);
    callOn(0x2a, 0xa1, 0xb1, 101);
    EXPECT_EQ(c.log, (Log{"active a", "arrow", "message b draw", "arrow", "active b"}));
    ASSERT_EQ(c.animation.call_stack.size(), 1u);
    const StackObject &e = c.animation.call_stack[0];
    EXPECT_EQ(e.source, a);
    EXPECT_EQ(e.destination, b);
    EXPECT_EQ(e.thread, 0x2a);
    EXPECT_EQ(a->arrows_out[0], 1);
    EXPECT_EQ(b->arrows_in[0], 1);
    EXPECT_EQ(c.animation.onstack(b), 1);
    EXPECT_EQ(c.animation.onstack(a), 0) << "a caller alone is not on the stack";

    c.log.clear();
    returnOn(0x2a, 101);
    EXPECT_EQ(c.log, (Log{"unmessage b", "erase", "plain b", "erase", "notactive a"}));
    EXPECT_TRUE(c.animation.call_stack.empty());
    EXPECT_EQ(a->arrows() + b->arrows(), 0);
    EXPECT_TRUE(b->message_windows().empty());
}

TEST_F(Animation, AReturnTakesTheNewestCallOfItsThread)
{
    DisplayObject *a = c.add(0xa1, "a", 100, 100), *b = c.add(0xb1, "b", 300, 100);
    // Two calls a -> b on one thread: the arrows are drawn once; the
    // return of the second leaves one count of each and erases nothing.
    callOn(0x2a, 0xa1, 0xb1, 101);
    callOn(0x2a, 0xa1, 0xb1, 103);
    c.log.clear();
    returnOn(0x2a, 103);
    EXPECT_EQ(stackCalls(), (std::vector<long long>{101}));
    EXPECT_EQ(a->arrows_out[0], 1);
    EXPECT_EQ(b->arrows_in[0], 1);
    EXPECT_EQ(std::count(c.log.begin(), c.log.end(), "erase"), 0);

    // Interleaved threads: a return of 3b takes 3b's entry under 2a's.
    callOn(0x3b, 0xb1, 0xa1, 105);
    callOn(0x2a, 0xa1, 0xb1, 107);
    returnOn(0x3b, 105);
    EXPECT_EQ(stackCalls(), (std::vector<long long>{101, 107}));
    // A return of a thread with no entry draws and removes nothing.
    c.log.clear();
    returnOn(0x4c, 999);
    EXPECT_EQ(stackCalls(), (std::vector<long long>{101, 107}));
    EXPECT_TRUE(c.log.empty());
}

TEST_F(Animation, ExcludedThreadsAndObjectsOffTheCanvas)
{
    c.add(0xa1, "a", 100, 100);
    Sp<ApdThread> excluded(0x3b, APD_THREAD);
    excluded->set_included(0);
    // A call of a thread that is not traced changes nothing; its return
    // is ignored on an empty stack.
    callOn(0x3b, 0xa1, 0xa1, 101);
    EXPECT_TRUE(c.animation.call_stack.empty());
    returnOn(0x3b, 101);
    EXPECT_TRUE(c.log.empty());
    // Nor does a call of a thread the canvas does not show.
    c.showThreads = false;
    callOn(0x2a, 0xa1, 0xa1, 103);
    EXPECT_TRUE(c.animation.call_stack.empty());
    c.showThreads = true;

    // Both objects off the canvas: the entry is kept for the return; with
    // equal constructor flags the return takes it off and draws nothing.
    callOn(0x2a, 0xe1, 0xe2, 105);
    EXPECT_EQ(stackCalls(), (std::vector<long long>{105}));
    EXPECT_TRUE(c.log.empty());
    // With a stack, a return of the untraced thread is processed: it takes
    // the newest entry of its own thread, which is none here.
    returnOn(0x3b, 107);
    EXPECT_EQ(stackCalls(), (std::vector<long long>{105}));
    returnOn(0x2a, 105);
    EXPECT_TRUE(c.animation.call_stack.empty());

    // A filtered call between undrawn objects (flags differ): its return
    // stops and the entry stays.
    c.constructed[0xe3] = 0;
    callOn(0x2a, 0xe3, 0xe2, 109);
    returnOn(0x2a, 109);
    EXPECT_EQ(stackCalls(), (std::vector<long long>{109}));
    EXPECT_TRUE(c.log.empty());
}

TEST_F(Animation, HiddenEndsGetFilterMarksAndSelfCallsAHighlight)
{
    DisplayObject *h = c.add(0xa1, "hidden", 100, 100), *b = c.add(0xb1, "b", 300, 100);
    h->object_hidden = 1;
    // From a hidden object to a shown one: an into-filter mark and a
    // message on the callee, nothing on the caller.
    callOn(0x2a, 0xa1, 0xb1, 101);
    EXPECT_EQ(c.log, (Log{"message b draw", "arrow", "active b"}));
    EXPECT_EQ(b->into_filter_count, 1);
    EXPECT_EQ(b->in_arrows(), 0);
    EXPECT_EQ(h->arrows(), 0);
    c.log.clear();
    returnOn(0x2a, 101);
    EXPECT_EQ(c.log, (Log{"unmessage b", "erase", "plain b"}));
    EXPECT_EQ(b->into_filter_count, 0);

    // A self call: highlighted, a message, one self call; its return takes
    // the message off; the highlight is undone only when the call below is
    // not into the object.
    c.log.clear();
    callOn(0x2a, 0xb1, 0xb1, 103);
    EXPECT_EQ(c.log, (Log{"self b", "message b draw"}));
    EXPECT_EQ(b->self_calls, 1);
    EXPECT_EQ(b->arrows(), 0);
    c.log.clear();
    returnOn(0x2a, 103);
    EXPECT_EQ(c.log, (Log{"unmessage b"}));
    EXPECT_EQ(b->self_calls, 0);
    EXPECT_TRUE(b->message_windows().empty());

    DisplayObject *a = c.add(0xc1, "a", 500, 100);
    callOn(0x2a, 0xc1, 0xb1, 105);   // into b
    callOn(0x2a, 0xb1, 0xb1, 107);
    c.log.clear();
    returnOn(0x2a, 107);
    EXPECT_EQ(c.log, (Log{"unmessage b"})) << "still under a call into b";
    callOn(0x2a, 0xb1, 0xc1, 109);   // b calls a, then itself
    callOn(0x2a, 0xb1, 0xb1, 111);
    c.log.clear();
    returnOn(0x2a, 111);
    EXPECT_EQ(c.log, (Log{"unmessage b", "active b"}));
    EXPECT_EQ(a->arrows_in[0], 1);
}

TEST_F(Animation, AnObjectDeletedWhileActiveGoesWithItsLastCall)
{
    c.add(0xa1, "a", 100, 100);
    DisplayObject *b = c.add(0xb1, "b", 300, 100);
    callOn(0x2a, 0xa1, 0xb1, 101);
    callOn(0x2a, 0xb1, 0xb1, 103);
    b->deleted_while_active = true;
    // The self call's return removes the object; the stack keeps no
    // pointer to it, and the fault log names the entry that held it.
    returnOn(0x2a, 103);
    EXPECT_EQ(c.log.back(), "removed b");
    EXPECT_EQ(c.objects.count(0xb1), 0u);
    ASSERT_EQ(c.animation.call_stack.size(), 1u);
    EXPECT_EQ(c.animation.call_stack[0].destination, nullptr);
    EXPECT_NE(faults().find("remove obj on stack as dest at 0 of 1"), std::string::npos) << faults();
    // Its caller's return still finds the entry and draws no dangling end.
    returnOn(0x2a, 101);
    EXPECT_TRUE(c.animation.call_stack.empty());
}

TEST_F(Animation, ArrowsArePointedAgainOnlyWhenTheirObjectsMovedInX)
{
    DisplayObject *a = c.add(0xa1, "a", 100, 100), *b = c.add(0xb1, "b", 300, 100);
    callOn(0x2a, 0xa1, 0xb1, 101);
    // Both down by 50: the direction (0) stays and x did not change.
    a->y = b->y = 150;
    c.log.clear();
    c.animation.remapangle(0);
    EXPECT_TRUE(c.log.empty());
    // b below a: both arrows move to direction 4, erased where they were.
    b->x = 100;
    b->y = 300;
    c.animation.remapangle(0);
    EXPECT_EQ(c.log, (Log{"erase", "arrow", "erase", "arrow"}));
    EXPECT_EQ(a->arrows_out[0], 0);
    EXPECT_EQ(a->arrows_out[4], 1);
    EXPECT_EQ(b->arrows_in[4], 1);
}

}  // namespace
