// The run-time model class by class, on the real engine-core types: event
// texts, the store and its limit, queries, stacks, value formatting and
// parsing, observers and the page index, replay, and the request handlers
// on a started run (the engine itself never starts one).
#include "engine.h"
#include "obuff.h"
#include "progrecords.h"
#include "rtmodel.h"
#include "startedrun.h"

#include "navbase/strlist.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

using celvane::test::TempDir;

namespace {

using rttest::hex;

// A controller, a reply record and the two output definitions, as the
// engine has them once it is connected, and a started run.
struct Model : rttest::StartedRun {
    // The two output definitions are built over xdp->payload, so the controller and its reply
    // record have to exist first. startRun comes last, when both definitions are in place for
    // whatever the run writes.
    void SetUp() override
    {
        makeController();
        message_loutdef = new Loutdef(xdp->payload);
        expand_loutdef = new Loutdef(xdp->payload);
        expand_loutdef->flags |= 0x9C;
        startRun();
    }
    // Takes things down in the reverse order of SetUp: the run ends while the output definitions
    // and the reply record still exist. The two pointers are then set to null, so that nothing
    // reached through them later is a deleted definition.
    void TearDown() override
    {
        endRun();
        delete message_loutdef;
        delete expand_loutdef;
        message_loutdef = expand_loutdef = nullptr;
        dropController();
    }
    // Ends the step: every event of it gets its thread and depth.
    void endStep()
    {
        // The payload is emptied before the set is processed, so that old reply text is not taken
        // for output of this step. The top call descriptor supplies the thread whose event_depth
        // the events receive, which is why tests set that depth before calling endStep. Starting a
        // new set afterwards keeps the next events apart from the processed ones.
        xdp->payload[0] = 0;
        events->current_set->process(messages->value(0), events);
        events->start_set(nullptr);
    }
    // A message format made of its one string argument, so an event's text is exactly what the
    // test passes in. The object is a function-local static because the returned pointer must stay
    // valid after the call. Being a static member, the function can also be used in the
    // captureless lambdas that the test tables hold as plain function pointers.
    static GString *verbatim()
    {
        static GString g("%1#s");
        return &g;
    }
};

// Answers an event's list item as a string. The buffer is cleared first, so an event that writes
// nothing gives "" and not the item of the call before. The result is a copy, which lets the next
// call reuse the static buffer.
std::string listed(ProgramEvent *e)
{
    static char area[4096];
    area[0] = 0;
    Opbuff out(area, sizeof area, 100);
    e->list_format(&out);
    return area;
}

// Answers the text a find looks at in one pane of an event; `returns` adds a return event's value
// to it. As in listed(), the buffer is cleared first, so a pane with nothing to search gives "".
std::string found(ProgramEvent *e, int pane, int returns = 0)
{
    static char area[4096];
    area[0] = 0;
    Opbuff out(area, sizeof area, 100);
    FindOpts o;
    o.pane = pane;
    o.return_values = returns;
    e->find_str(&out, &o);
    return area;
}

TEST_F(Model, NextCycleLeavesAnEmptyCurrentStack)
{
    // After the reset the message stack still exists but holds no descriptor, whereas threads and
    // observers are gone altogether. Code that runs between two cycles may therefore ask for the
    // top of the stack, but must accept null as the answer.
    runtime_reset_for_next_cycle();
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(messages->value(0), nullptr);
    EXPECT_EQ(threads, nullptr);
    EXPECT_EQ(observers, nullptr);
    // The run requests of the controller read the top of that stack.
    control->run_into();
    // Starts a run again, so that endRun in TearDown meets a started run here as it does after the
    // other tests.
    Tmonitor->start_run();
}

TEST_F(Model, StartRunMakesGlobalObjectThreadAndStore)
{
    ASSERT_NE(global_observer, nullptr);
    EXPECT_STREQ(global_observer->residual->name, "[Global]");
    EXPECT_EQ(global_observer->object(), 0u);
    EXPECT_EQ(global_observer->residual->creation_level, 0);
    ASSERT_NE(threads, nullptr);
    EXPECT_EQ(threads->current()->id(), DefaultThread);
    // The stack of a fresh run is not empty: a base descriptor with no function lies at the
    // bottom, so the depth is 1 before any call. A search for a descriptor with a function has to
    // pass over it and ends with null.
    EXPECT_EQ(messages->depth(), 1);
    EXPECT_EQ(messages->value(0)->function, nullptr);
    EXPECT_EQ(messages->find_first_nonzero_function(), nullptr);
    char tb[64];
    EXPECT_EQ(messages->traceback(100, tb, sizeof tb), tb);   // the base writes nothing
    // Event numbers begin at 1, and max_eventsD is the number the next stored event will get, one
    // past the newest. Equal minimum and maximum therefore mean an empty store.
    EXPECT_EQ(events->store->min_event(), 1u);
    EXPECT_EQ(events->store->max_eventsD, 1u);
    EXPECT_EQ(objpages->entries(), 0u);
}

// Every stored text kind's list item, with texts holding "%" and ";".
TEST_F(Model, TextEventsListAndFindTheirTextUnchanged)
{
    // One way to create an event and the start of the list item it must give. The makers are
    // captureless lambdas, so the table can hold them as plain function pointers and compare them
    // later.
    struct Case {
        void (*make)(const char *);
        const char *item_kind;
    };
    // All six kinds list under the same "vizoout" tag, so a list item alone does not tell a
    // warning from an output.
    const Case cases[] = {
        {[](const char *t) { WarnEvent::create(1, Model::verbatim(), t); }, "vizoout;"},
        {[](const char *t) { DWAEvent::create(2, Model::verbatim(), t); }, "vizoout;"},
        {[](const char *t) { DWCEvent::create(3, Model::verbatim(), t); }, "vizoout;"},
        {[](const char *t) { OutputEvent::create(4, Model::verbatim(), t); }, "vizoout;"},
        {[](const char *t) { ErrorEvent::create(5, Model::verbatim(), t); }, "vizoout;"},
        {[](const char *t) { VizoOutEvent::create(t); }, "vizoout;"},
    };
    // Eight characters, listed behind the prefix "000008;". The prefix lets a reader take the text
    // by length, so the ";" inside does not end the field. The "%s" and "%n" show that the text is
    // never used as a format on its way out.
    const char *text = "50%s;d%n";
    // The number the next stored event will get, read before the event is created so that the
    // event can be fetched by it after the step.
    unsigned long n = events->store->max_eventsD;
    for (const Case &c : cases) {
        c.make(text);
        endStep();
        ProgramEvent *e = events->store->at(n);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(listed(e), std::string(c.item_kind) + std::to_string(n) + ";0;10101010;000008;" + text + ";");
        // The last entry, VizoOutEvent, is the exception: it lists its text like the others but
        // offers nothing to a find.
        EXPECT_EQ(found(e, 0), c.make == cases[5].make ? "" : text);
        // DWA adds an unstored information event behind it.
        n = events->store->max_eventsD;
    }
    // Not stored: information, break, exception.
    unsigned long before = events->store->max_eventsD;
    // These three kinds still go through create, yet take no number: the store's next number is
    // the same before and after.
    InfoEvent::create(0, verbatim(), "x");
    ExceptionEvent::create(0, verbatim(), "y");
    BreakEvent::create(verbatim(), "z");
    EXPECT_EQ(events->store->max_eventsD, before);
}

TEST_F(Model, ExcludedWarningCodesAndSwitches)
{
    // Excluded codes are kept as text, so the number 17 given to the event has to match the entry
    // "17". A match drops the warning before it is stored and before it sets error_event_occurred;
    // code 18 is not in the list and sets it.
    excluded_warnings = new StrList;
    excluded_warnings->add("17");
    // The switch is a static member that keeps its value between tests, so it is cleared here
    // before its change is checked.
    ProgramEvent::error_event_occurred = 0;
    unsigned long before = events->store->max_eventsD;
    WarnEvent::create(17, verbatim(), "gone");
    EXPECT_EQ(events->store->max_eventsD, before);
    EXPECT_EQ(ProgramEvent::error_event_occurred, 0);
    WarnEvent::create(18, verbatim(), "kept");
    EXPECT_EQ(ProgramEvent::error_event_occurred, 1);
    // The list is reached through a shared pointer that outlasts the test. Without the null, the
    // next warning created would be looked up in a deleted list.
    delete excluded_warnings;
    excluded_warnings = nullptr;
    // With only objects logged, CallEvent::create makes no event and answers null, so callers must
    // not use its result unchecked. The switch is static as well and has to go back to 0, or later
    // tests would get no call events.
    ProgramEvent::only_objects = 1;
    Mdesc m;
    EXPECT_EQ(CallEvent::create(&m), nullptr);
    ProgramEvent::only_objects = 0;
}

TEST_F(Model, CallsAndReturnsTextsDepthAndFind)
{
    Function f("area(int)");
    Class c("Shape", 16);
    Observer obj(nullptr, 0x2000, &c);
    obj.residual->set_name("sq");
    // This constructor puts the descriptor on the message stack by itself, as the next check
    // shows, and takes its source from the descriptor below: with only the base there, the source
    // is [Global]. A default-constructed Mdesc does not enter the stack.
    auto *m = new Mdesc(&obj, &f, nullptr, nullptr, 0x100, 0x104, 0x7000, 0x6ff0);
    ASSERT_EQ(messages->value(0), m);
    EXPECT_EQ(m->source, global_observer);
    CallEvent *call = CallEvent::create(m);
    ASSERT_NE(call, nullptr);
    // No program runs here to keep the depth, so it is set by hand. endStep carries it into the
    // event.
    threads->current()->stack->event_depth = 1;
    endStep();
    // The fields that the call's item has both before and after its return: source, target,
    // function id and name, thread, depth 1 and event number. What follows is the number of the
    // return, which changes from 0 once that event exists.
    std::string callText = hex(global_observer->residual->id()) + ";" + hex(obj.residual->id()) + ";" +
                           hex(f.id) + ";" + f.um_name() + ";10101010;1;" + std::to_string(call->number) + ";";
    // Before its return exists the return-number field is 0.
    EXPECT_EQ(listed(call), "msg;" + callText + "0;;");
    // For a call, pane 0 searches the name of the source and pane 1 that of the target. The other
    // two panes asked for here have nothing to search.
    EXPECT_EQ(found(call, 0), "[Global]");
    EXPECT_EQ(found(call, 1), "sq");
    EXPECT_EQ(found(call, 2), "");
    EXPECT_EQ(found(call, 7), "");
    ReturnEvent::create(m);
    endStep();
    ReturnEvent *ret = call->return_event;
    ASSERT_NE(ret, nullptr);
    // A return counts one deeper than its call although event_depth was not touched in between:
    // the call has depth 1 and its return 2. Queries by level and collapsing both depend on this.
    EXPECT_EQ(ret->depth, call->depth + 1);
    EXPECT_EQ(listed(call), "msg;" + callText + std::to_string(ret->number) + ";;");
    EXPECT_EQ(listed(ret), "ret;" + std::to_string(call->number) + ";10101010;2;" + std::to_string(ret->number) + ";;");
    // The value keeps its length prefix in the searched text: "000001;0;" is a one-character "0".
    // Without the option the brackets stay, but with nothing between them.
    EXPECT_EQ(found(ret, 0, 1), "return ( 000001;0;)");   // the value part as written
    EXPECT_EQ(found(ret, 0, 0), "return ( )");
    // The replay stack line of the call.
    char area[512];
    Opbuff out(area, sizeof area, 100);
    call->format_replay_stack(&out);
    EXPECT_EQ(std::string(area), hex(call->id()) + ";" + hex(global_observer->residual->id()) + ";" +
                                     hex(obj.residual->id()) + ";" + hex(f.id) + ";" + f.um_name() +
                                     ";10101010;1;" + std::to_string(call->number) + ";;");
    // The descriptor points at the function and the observer, which are locals of this test and
    // die before TearDown runs. It has to leave the stack and be deleted while they still exist.
    delete messages->pop();
    // An event whose thread does not exist gets depth 0.
    Mdesc other;
    // This descriptor never goes onto the stack, so the step is processed by hand below: endStep
    // would use the top of the stack, whose thread does exist.
    other.thread = 0x55;
    OutputEvent::create(0, verbatim(), "t");
    xdp->payload[0] = 0;
    events->current_set->process(&other, events);
    events->start_set(nullptr);
    // max_eventsD is one past the newest event, so the event just stored is found at one less.
    EXPECT_EQ(events->store->at(events->store->max_eventsD - 1)->depth, 0);
}

TEST_F(Model, EventMessagePartsAndTheAnimationSwitch)
{
    // partNames gives the names of the parts an event adds to the event message, each followed by
    // a blank. A warning produces two parts, its text and an information part.
    EXPECT_EQ(partNames([] { OutputEvent::create(0, Model::verbatim(), "o"); }), "vizoout ");
    EXPECT_EQ(partNames([] { WarnEvent::create(0, Model::verbatim(), "w"); }), "vizoout information ");
    EXPECT_EQ(partNames([] { DisplayEvent::create("v"); }), "showview ");
    // Switching the animation off silences the plain output event, but a warning still sends both
    // its parts and an exclusion still goes out.
    ProgramEvent::active = 0;
    EXPECT_EQ(partNames([] { OutputEvent::create(0, Model::verbatim(), "o"); }), "");
    EXPECT_EQ(partNames([] { WarnEvent::create(0, Model::verbatim(), "w"); }), "vizoout information ");
    EXPECT_EQ(partNames([] { ExcludeEvent::create(0, 3, 0x7fffffffffffULL); }), "exclude ");
    // The exclude part keeps the whole pointer-sized item.
    EXPECT_NE(std::string(xdp->payload + 14 + 8 + 7), "");
    // The offset is 14 bytes before the first part, 8 for "exclude" with its NUL, and 7 for a
    // six-digit length with its ";". The item needs 47 bits, so a passage through a 32-bit value
    // would show up as lost digits.
    EXPECT_EQ(std::string(xdp->payload + 14 + 8 + 7), "3;7fffffffffff;0");
    ProgramEvent::active = 1;
    // The rule's explanation has a placeholder that its values fill: with "Shape" given, "copies
    // of %1#s" goes out as "copies of Shape".
    WizRule rule("NoCopy", "copies of %1#s");
    rule.values = {"Shape"};
    WizardEvent *w = nullptr;
    EXPECT_EQ(partNames([] {}), "");
    // The event message is begun by hand, since partNames creates and processes in one go, while
    // here the definition has to be completed between those two steps.
    xdata_app_init_eventM(xdp);
    w = WizardEvent::create(0, &rule, verbatim());
    // Completing with 0 before the event is processed turns its text into "Cancelled". The part
    // still goes out, with the rule's id in front.
    w->complete_defn(0);
    EXPECT_EQ(w->text, "Cancelled");
    events->current_set->process(messages->value(0), events);
    std::string part(xdp->payload + 14 + 7 + 7);
    EXPECT_EQ(part.substr(0, part.find(';')), hex(rule.id()));
    EXPECT_NE(part.find("000006;NoCopy;"), std::string::npos);
    EXPECT_NE(part.find("copies of Shape"), std::string::npos);
    events->start_set(nullptr);
    // Completed with 1, the event adds nothing when it is formatted again: the count in the
    // freshly begun message stays 0.
    w->complete_defn(1);
    xdata_app_init_eventM(xdp);
    w->active_format();
    EXPECT_EQ(xdp->event_count, 0);
}

// The object events' parts go out only for objects the navigator knows,
// and each string kind's log line carries its level name.
TEST_F(Model, ObjectEventPartsAndLogLines)
{
    Class c("Cell", 4);
    // Neither object is known to the navigator at first, so the four events below write no part.
    // Setting RO_NOTIFIED on both is what lets their parts through afterwards.
    Observer o(nullptr, 0x8000, &c), q(nullptr, 0x9000, &c);
    EXPECT_EQ(partNames([&] { CreateEvent::create(&o); }), "");
    EXPECT_EQ(partNames([&] { DeleteEvent::create(&o); }), "");
    EXPECT_EQ(partNames([&] { ZombieDeleteEvent::create(&o); }), "");
    EXPECT_EQ(partNames([&] { ReparentEvent::create(global_observer, &q, &o); }), "");
    o.residual->flags |= RO_NOTIFIED;
    q.residual->flags |= RO_NOTIFIED;
    // A deletion goes out only for an object whose record was written.
    EXPECT_EQ(partNames([&] { DeleteEvent::create(&q); }), "");
    EXPECT_EQ(partNames([&] { CreateEvent::create(&o); }), "create ");
    // Writing the create part marks the object RO_FORMATTED. q was notified but its record was
    // never written, and its deletion above produced no part; for o the same request now does.
    EXPECT_TRUE(o.residual->flags & RO_FORMATTED);
    EXPECT_EQ(partNames([&] { DeleteEvent::create(&o); }), "delete ");
    EXPECT_EQ(partNames([&] { ZombieDeleteEvent::create(&o); }), "zombie_delete ");
    EXPECT_EQ(partNames([&] { ReparentEvent::create(global_observer, &q, &o); }), "reparent ");
    // Both name their objects by id, as the navigator reads them: the
    // re-parenting old parent, new parent and object, the marking a list.
    EXPECT_EQ(std::string(xdp->payload + 14 + 9 + 7),
              hex(global_observer->residual->id()) + ";" + hex(q.residual->id()) + ";" + hex(o.residual->id()) + ";0");
    EXPECT_EQ(partNames([&] { MarkObjectEvent::create(&o); }), "mark_object ");
    // The marking is a list of object ids ended by "0", here with a single id. The offset allows
    // 12 bytes for "mark_object" and its NUL.
    EXPECT_EQ(std::string(xdp->payload + 14 + 12 + 7), hex(o.residual->id()) + ";0");
    std::string log = dir.path() + "/levels.log";
    // While this static file pointer is set, each processed event also writes a line to the log.
    ProgramEvent::fp = fopen(log.c_str(), "w");
    struct L {
        void (*make)();
        const char *line;
    };
    // Each line is a newline, the level, the kind's name and the text. Texts such as "i%d" and
    // "w;" must arrive as they are. The lines are joined and compared with the whole file, so an
    // extra line would fail as surely as a missing one.
    const L lines[] = {
        {[] { InfoEvent::create(0, Model::verbatim(), "i%d"); }, "\n  0 Information: i%d"},
        {[] { WarnEvent::create(0, Model::verbatim(), "w;"); }, "\n  0 Warning: w;"},
        {[] { ErrorEvent::create(0, Model::verbatim(), "e"); }, "\n  0 Error: e"},
        {[] { DWCEvent::create(0, Model::verbatim(), "c"); }, "\n  0 DeletedWithChildren: c"},
        {[] { ExceptionEvent::create(0, Model::verbatim(), "x"); }, "\n  0 Exception: x"},
        {[] { VizoOutEvent::create("v"); }, "\n  0 Adhoc: v"},
    };
    std::string all;
    for (const L &l : lines) {
        l.make();
        endStep();
        all += l.line;
    }
    // Closing flushes the lines, which must happen before the file is read back. The pointer is
    // set to null because later events, those of TearDown included, would otherwise write to a
    // closed file.
    fclose(ProgramEvent::fp);
    ProgramEvent::fp = nullptr;
    EXPECT_EQ(celvane::test::readFile(log), all);
}

TEST_F(Model, StoreNumbersLimitsAndRemoves)
{
    // With a limit of 100, the 101 events take the numbers 1 to 101 and the next number is 102.
    // Event 1 goes only when the step ends, which leaves 102 - 2 = 100 events.
    events->limit_messages(100);
    for (int i = 0; i < 101; i++)
        OutputEvent::create(0, verbatim(), "m");
    EXPECT_EQ(events->store->max_eventsD, 102u);
    endStep();   // the removal waits for the end of the step
    EXPECT_EQ(events->store->min_event(), 2u);
    EXPECT_EQ(events->store->at(1), nullptr);
    EXPECT_EQ(events->message_count(nullptr), 100u);
    EXPECT_EQ(events->max_message(nullptr), 101u);
    // A lower limit given between steps takes effect at once: the newest ten are kept, so the
    // oldest number becomes 102 - 10 = 92.
    events->limit_messages(10);
    EXPECT_EQ(events->store->min_event(), 92u);
    EXPECT_EQ(events->store->at(91), nullptr);
    ASSERT_NE(events->store->at(92), nullptr);
    events->limit_messages(0);   // lifts the limit, restores nothing
    EXPECT_EQ(events->store->min_event(), 92u);
    char area[64];
    Opbuff out(area, sizeof area, 10);
    // The range starts at 91, which has been removed. Formatting answers 0 and turns the reply
    // into an error, and does not go on with the part of the range that still exists.
    EXPECT_EQ(events->store->format(&out, 91, 92), 0);
    EXPECT_EQ(xdp->code, R_ERROR);
}

TEST_F(Model, ReturnRemovesItsCallAndUnstoredEventsFollowTheirChain)
{
    Function f("g()");
    auto *m = new Mdesc(global_observer, &f, nullptr, nullptr, 0, 0, 0, 0);
    CallEvent *call = CallEvent::create(m);
    InfoEvent::create(0, verbatim(), "chained");
    // An event that is not stored hangs on the stored event before it, through `next`. It has no
    // number of its own, so it stays or goes with that event.
    EXPECT_EQ(call->next != nullptr, true);
    ReturnEvent::create(m);
    endStep();
    // The numbers are copied first. Removing the return takes its call out of the store too, so
    // neither event pointer may be followed afterwards.
    unsigned long cn = call->number, rn = call->return_event->number;
    events->store->remove(events->store->at(rn));
    EXPECT_EQ(events->store->at(cn), nullptr);
    EXPECT_EQ(events->store->at(rn), nullptr);
    delete messages->pop();
}

TEST_F(Model, QueryCriteriaExpandCollapseAndFind)
{
    Function f("h()");
    // Depths: call at 1 with a warning inside at 2, then its return.
    auto *m = new Mdesc(global_observer, &f, nullptr, nullptr, 0, 0, 0, 0);
    // The depth is set before each step to play a call at 1, a warning at 2 and the return at 1.
    // Since a return counts one deeper, the stored depths are 1, 2 and 2.
    threads->current()->stack->event_depth = 1;
    CallEvent::create(m);
    endStep();
    threads->current()->stack->event_depth = 2;
    WarnEvent::create(0, verbatim(), "inside");
    endStep();
    threads->current()->stack->event_depth = 1;
    ReturnEvent::create(m);
    endStep();
    delete messages->pop();
    struct Case {
        const char *criterion;
        unsigned long count;
    };
    // All three events belong to the default thread, so the list [1a,2b] leaves none and
    // [10101010] leaves three. In the last entry a second level criterion does not narrow the
    // first: with "all" already given, "1" removes nothing.
    const Case cases[] = {
        {"level;==;all;", 3}, {"level;==;1;", 1},   // the return counts one deeper
        {"thread;==;[1a,2b];", 0}, {"thread;==;[10101010];", 3}, {"thread;==;all;", 3},
        {"thread;==;10101010;", 3},   // no "]": unchanged, with a fault line
        {"level;==;all;level;==;1;", 3},
    };
    for (const Case &c : cases) {
        // StrList takes a writable character pointer, so it is given a copy of the criterion and
        // not the string literal. The copy lives as long as the list that was built on it.
        std::string t = c.criterion;
        StrList l(t.data(), ';');
        MsgVQuery *q = events->add_query(&l);
        EXPECT_EQ(events->message_count(q), c.count) << c.criterion;
        events->remove_query(q);
    }
    // An object criterion leaves only calls and returns.
    std::string t = "object;==;" + hex(global_observer->residual->id()) + ";";
    StrList ol(t.data(), ';');
    MsgVQuery *oq = events->add_query(&ol);
    EXPECT_EQ(events->message_count(oq), 2u);   // the call on [Global] and its return
    // A level-1 view: the call and nothing else; expanding shows the inside.
    std::string lv = "level;==;1;";
    StrList ll(lv.data(), ';');
    MsgVQuery *q = events->add_query(&ll);
    char area[256];
    {
        Opbuff out(area, sizeof area, 10);
        // The answer has the query's id, one state for each row asked for, and a closing "0". Once
        // row 1 is expanded its state changes from 3 to 4, and the two rows that appear report 1
        // each.
        events->format_collapse_states(&out, q, 1, 1);
        EXPECT_EQ(std::string(area), hex(q->id()) + ";3;0");   // something hidden, not the newest
    }
    // Opens row 1 by one level. The warning and the return both have depth 2, one more than the
    // call's, so both come into view and the count goes from 1 to 3.
    q->view->expand(1, 0);
    EXPECT_EQ(events->message_count(q), 3u);
    EXPECT_EQ(q->view->shown(2), 2u);
    {
        Opbuff out(area, sizeof area, 10);
        events->format_collapse_states(&out, q, 1, 3);
        EXPECT_EQ(std::string(area), hex(q->id()) + ";4;1;1;0");
    }
    q->view->expand(1, 0);   // already expanded: nothing changes
    EXPECT_EQ(events->message_count(q), 3u);
    EXPECT_EQ(q->view->index(3), 3u);
    q->view->contract(1, 0);   // the return counts one deeper: it goes too
    EXPECT_EQ(events->message_count(q), 1u);
    // Find: the warning's text, case and whole words.
    {
        Opbuff out(area, sizeof area, 10);
        // The first setting is for matching case, the second for whole words. With both off,
        // "INSIDE" finds the text "inside" in event 2, and the answer starts with that number.
        // With case on it starts with 0, as it does with whole words on, because "ins" is only
        // part of a word.
        events->find_settings(0, 0);
        events->find(&out, nullptr, 0, 1, "INSIDE");
        EXPECT_STREQ(area, "2;0;0");
    }
    {
        Opbuff out(area, sizeof area, 10);
        events->find_settings(1, 0);
        events->find(&out, nullptr, 0, 1, "INSIDE");
        EXPECT_STREQ(area, "0;0;0");
    }
    {
        Opbuff out(area, sizeof area, 10);
        events->find_settings(0, 1);
        events->find(&out, nullptr, 0, 3, "ins");
        EXPECT_STREQ(area, "0;1;0");
    }
}

// A call nested two deep: outer() at depth 1 calls inner() at 2, which
// warns at 3; inner's return counts at 3 and outer's at 2. A one-level
// collapse of outer hides only what lies exactly one level deeper before
// the first deeper event; collapsing all hides the rest up to outer's
// return.
TEST_F(Model, CollapsingOneLevelStopsAtTheFirstDeeperEvent)
{
    Function outer("outer()"), inner("inner()");
    auto *mo = new Mdesc(global_observer, &outer, nullptr, nullptr, 0, 0, 0, 0);
    // Sets the depth that the next endStep gives to its events.
    auto at = [&](int depth) { threads->current()->stack->event_depth = depth; };
    at(1);
    CallEvent::create(mo);
    endStep();
    auto *mi = new Mdesc(global_observer, &inner, nullptr, nullptr, 0, 0, 0, 0);
    at(2);
    CallEvent::create(mi);
    endStep();
    at(3);
    WarnEvent::create(0, verbatim(), "deep");
    endStep();
    at(2);
    ReturnEvent::create(mi);
    endStep();
    // The inner descriptor leaves the stack before outer's return is processed, so that step sees
    // outer's descriptor on top.
    delete messages->pop();
    at(1);
    ReturnEvent::create(mo);
    endStep();
    delete messages->pop();

    std::string all = "level;==;all;";
    StrList l(all.data(), ';');
    MsgVQuery *q = events->add_query(&l);
    // The rows shown, by depth.
    auto shownDepths = [&] {
        std::vector<long> d;
        for (unsigned long p = 1; p <= events->message_count(q); p++) {
            ProgramEvent *e = events->store->at(q->view->shown(p));
            // A row without a stored event is recorded as -1, so a hole in the view shows in the
            // comparison and the test does not follow a null pointer.
            d.push_back(e ? e->depth : -1);
        }
        return d;
    };
    // The depths of the five events in order: outer's call 1, inner's call 2, the warning 3,
    // inner's return 2 + 1 = 3, outer's return 1 + 1 = 2.
    ASSERT_EQ(shownDepths(), (std::vector<long>{1, 2, 3, 3, 2}));
    q->view->contract(1, 0);
    EXPECT_EQ(shownDepths(), (std::vector<long>{1, 3, 3, 2}));   // only inner's call went
    q->view->contract(1, 1);
    EXPECT_EQ(shownDepths(), (std::vector<long>{1}));
    events->remove_query(q);
}

TEST_F(Model, MessageStackSearchesReverseAndTraceback)
{
    Function f1("one()"), f2("two()");
    Class c("Box", 8);
    Observer a(nullptr, 0x3000, &c), b(nullptr, 0x4000, &c);
    a.residual->set_name("a");
    b.residual->set_name("b");
    // The last four arguments are told apart by the searches below: 0x20 is found as a return
    // address and 0x900 as a base pointer. The values of the two descriptors differ, so a search
    // that compared the wrong field would fail.
    auto *m1 = new Mdesc(&a, &f1, nullptr, nullptr, 0x10, 0x20, 0x900, 0x800);
    auto *m2 = new Mdesc(&b, &f2, nullptr, nullptr, 0x30, 0x40, 0x700, 0x600);
    EXPECT_EQ(m2->source, &a);
    // Positions count from the top: m2 is at 0, m1 at 1 and the base at 2.
    EXPECT_EQ(messages->position(m1), 1);
    EXPECT_EQ(messages->find_return_address(0x20), m1);
    EXPECT_EQ(messages->find_target(0, &a), m1);
    EXPECT_EQ(messages->find_bp(0x700), m2);
    // The search goes from the top to the first base pointer that is not below the one given.
    // 0x700 is less than 0x800, so m2 is passed over, and m1 with 0x900 is the answer.
    EXPECT_EQ(messages->find_gte_bp(0x800), m1);
    EXPECT_EQ(messages->find_function(&f1), m1);
    EXPECT_EQ(messages->find_call(&f2, 0x700), m2);
    EXPECT_EQ(messages->find_last_function(&f2), m2);
    char tb[512];
    // The answer points just behind the text written, so the text is taken from start to end and
    // an unchanged pointer means that nothing was written. Entries come newest first, the first
    // argument limits how many, and the base descriptor is left out.
    char *end = messages->traceback(100, tb, sizeof tb);
    std::string all(tb, end);
    // The instance number of the global object is read and not assumed, since it need not be the
    // same in each test.
    std::string g = std::to_string(global_observer->residual->instance);
    EXPECT_EQ(all, "{Box_1;a->;Box_2;b;two();()}\n{[Global]_" + g + ";[Global]->;Box_1;a;one();()}\n");
    end = messages->traceback(1, tb, sizeof tb);
    EXPECT_EQ(std::string(tb, end), "{Box_1;a->;Box_2;b;two();()}\n");
    // Too little room: the entry is left out whole.
    end = messages->traceback(100, tb, 10);
    EXPECT_EQ(end, tb);
    // This stack only passes the descriptors through and must not own them. The first reversal
    // empties the message stack into it; the second puts them back in their first order, with m2
    // on top and a depth of 3.
    Message_stack other;
    other.owns = 0;
    messages->reverse(&other);
    EXPECT_EQ(messages->depth(), 0);
    other.reverse(messages);
    EXPECT_EQ(messages->value(0), m2);
    EXPECT_EQ(messages->depth(), 3);
    char area[16];
    Opbuff out(area, sizeof area, 2);
    messages->format(&out);
    EXPECT_STREQ(area, "0");
    delete messages->pop();
    delete messages->pop();
}

// One value of every type class over host memory.
TEST_F(Model, ValuesOfEveryTypeClass)
{
    struct Case {
        int ptype;
        const char *decl;
        long size;
        uint64_t bytes;
        Prtype kind;
        const char *expected;
    };
    // An expected value is a six-digit length, ";", the text and ";", so "65 'A'" with its six
    // characters has "000006". A display kind without a form of its own, such as 9, falls back to
    // the natural one. A character without a printable form shows its number alone, and 0xfd reads
    // as -3 because char is signed here.
    const Case cases[] = {
        {rtm::T_LONG, "long", 4, uint32_t(-7), PR_NATURAL, "000002;-7;"},
        {rtm::T_ULONG, "unsigned long", 4, 255, PR_HEX, "000002;ff;"},
        {rtm::T_INT, "int", 4, 42, PR_NATURAL, "000002;42;"},
        {rtm::T_UINT, "unsigned", 4, 255, PR_NATURAL, "000003;255;"},
        {rtm::T_UINT, "unsigned", 4, 255, PR_OCTAL, "000003;377;"},
        {rtm::T_UINT, "unsigned", 4, 255, PR_DECIMAL, "000003;255;"},
        {rtm::T_UINT, "unsigned", 4, 255, PR_HEX, "000002;FF;"},
        {rtm::T_UINT, "unsigned", 4, 255, Prtype(9), "000003;255;"},
        {rtm::T_SHORT, "short", 2, 0xfffe, PR_NATURAL, "000002;-2;"},
        {rtm::T_USHORT, "unsigned short", 2, 0xfffe, PR_HEX, "000004;FFFE;"},
        {rtm::T_CHAR, "char", 1, 65, PR_NATURAL, "000006;65 'A';"},
        {rtm::T_CHAR, "char", 1, 10, PR_NATURAL, "000002;10;"},
        {rtm::T_CHAR, "char", 1, 0xfd, PR_NATURAL, "000002;-3;"},
        {rtm::T_UCHAR, "unsigned char", 1, 0x25, PR_NATURAL, "000006;37 '%';"},
        {rtm::T_TEN, "", 4, 1, PR_NATURAL, "000001;0;"},
        {rtm::T_FUNCTION, "f()", 4, 1, PR_NATURAL, "000001;0;"},
        {rtm::T_PTR3, "p", 4, 1, PR_NATURAL, "000000;;"},
        {rtm::T_WCHAR, "w", 4, 1, PR_NATURAL, "000000;;"},
        {rtm::T_SEGMENT, "seg", 2, 0xab, PR_NATURAL, "000004;00ab;"},
    };
    for (const Case &c : cases) {
        rtm::DType t(7);
        t.known(c.ptype, c.decl, c.size);
        // The value fills eight bytes, while a type reads as many as it needs from the start of
        // them. On a little-endian host those are the low bytes, so a short made from 0xfffe gives
        // -2.
        uint64_t value = c.bytes;
        rtm::GPtr p;
        p.set_pm_ptr(&value);
        char area[256];
        area[0] = 0;
        Opbuff out(area, sizeof area, 20);
        expand_loutdef->format_an_item(&out, 1, &t, c.kind, p, "", &expand_loutdef->flags);
        EXPECT_EQ(std::string(area), c.expected) << c.ptype << " " << c.kind;
    }
    // Floats and doubles by display kind.
    double d = 1.5;
    float fl = 0.25f;
    struct F {
        int ptype;
        void *where;
        Prtype kind;
        const char *expected;
    };
    const F floats[] = {{rtm::T_DOUBLE, &d, PR_NATURAL, "000008;1.500000;"},
                        {rtm::T_DOUBLE, &d, PR_GENERAL, "000003;1.5;"},
                        {rtm::T_FLOAT, &fl, PR_EXPONENT, "000012;2.500000e-01;"},
                        {rtm::T_FLOAT, &fl, Prtype(3), "000008;0.250000;"}};
    for (const F &c : floats) {
        rtm::DType t(3);
        // The size is 8 for the float too. The type class, not this size, decides how the bytes
        // are read, and so 0.25 comes out right from a four-byte variable.
        t.known(c.ptype, "x", 8);
        rtm::GPtr p;
        p.set_pm_ptr(c.where);
        char area[64];
        Opbuff out(area, sizeof area, 10);
        Flags f;
        expand_loutdef->format_an_item(&out, 1, &t, c.kind, p, "", &f);
        EXPECT_EQ(std::string(area), c.expected);
    }
}

TEST_F(Model, BitFieldsEnumsClassesPointersAndStrings)
{
    // Bit positions count from the most significant bit. 0x60000000 starts with the bits 0110, so
    // skipping one and taking three gives 110, which is 6.
    EXPECT_EQ(Loutdef::getbitval(0x60000000u, 1, 3), 6u);
    rtm::DType bits(4);
    bits.known(rtm::T_BITFIELD, "unsigned", 4).bits(1, 3);
    uint32_t word = 0x60000000u;
    rtm::GPtr p;
    p.set_pm_ptr(&word);
    char area[512];
    // Formats one value in its natural form. The shared buffer is cleared for each call, so an
    // expected text never holds a rest of the value before.
    auto one = [&](rtm::DType &t, rtm::GPtr at, Flags f) {
        area[0] = 0;
        Opbuff out(area, sizeof area, 20);
        expand_loutdef->format_an_item(&out, 1, &t, PR_NATURAL, at, "", &f);
        return std::string(area);
    };
    EXPECT_EQ(one(bits, p, Flags()), "000001;6;");
    rtm::DType colour(5);
    colour.known(rtm::T_ENUM, "colour", 4).enumerator(1, "red");
    word = 1;
    EXPECT_EQ(one(colour, p, Flags()), "000003;red;");
    word = 9;
    EXPECT_EQ(one(colour, p, Flags()), "000020;[Invalid Enum Value];");
    Class shape("Shape", 8);
    rtm::DType cls(6);
    cls.known(rtm::T_CLASS, "Shape", 8);
    // The link to the class record is what makes the contents available, shown as "@". The type
    // below has the declared name "Gone" but no link, and its message says "[no class]", so the
    // name comes from the record and not from the declaration.
    cls.set_classp(&shape);
    EXPECT_EQ(one(cls, p, Flags(FL_CONTENTS)), "000001;@;");
    rtm::DType unknownCls(8);
    unknownCls.known(rtm::T_CLASS, "Gone", 8);
    EXPECT_EQ(one(unknownCls, p, Flags(FL_CONTENTS)),
              "000073;debugging information defining class [no class] not included in this .exe;");
    // A host pointer to a character pointer: address and string, string
    // only, or the address alone; one "0x" each time.
    rtm::DType ch(9);
    ch.known(rtm::T_CHAR, "char", 1);
    rtm::DType sp(10);
    sp.known(rtm::T_PTR, "char *", 8, &ch);
    const char *hello = "a%s;b";
    rtm::GPtr pp;
    pp.set_pp_ptr(&hello);
    std::string addr = "0x" + hex((unsigned long)hello);
    // The length prefix is cut off here because the number of digits in a host address varies from
    // run to run.
    EXPECT_EQ(one(sp, pp, Flags(FL_ADDRESS_AND_STRING)).substr(7), addr + "  \"a%s;b\";");
    EXPECT_EQ(one(sp, pp, Flags(FL_STRINGS)), "000009;  \"a%s;b\";");
    // The expected prefix is put together from four zeros and the length, which works while the
    // address text has two digits' worth of characters: twelve hex digits and "0x" make 14, and so
    // "000014".
    EXPECT_EQ(one(sp, pp, Flags()), "0000" + std::to_string(addr.size()) + ";" + addr + ";");
    // A remote pointer below 512 is invalid: no string is read.
    rtm::GPtr remote;
    remote.set_rm_ptr(0x10);
    EXPECT_EQ(one(sp, remote, Flags(FL_STRINGS)), "000019;  <Invalid Pointer>;");
    // The value part of a three-character text.
    Opbuff out(area, sizeof area, 20);
    char text[] = "abc";
    rtm::DType arr(11);
    arr.known(rtm::T_ARRAY, "char [4]", 4, &ch);
    rtm::GPtr ap;
    ap.set_pm_ptr(text);
    // The array takes up four bytes with its NUL, but the string ends at the NUL. Two blanks, two
    // quotes and three letters give the length 7.
    EXPECT_EQ(one(arr, ap, Flags(FL_STRINGS)), "000007;  \"abc\";");
}

TEST_F(Model, FullBufferStillWritesWholeParts)
{
    char area[64];
    Opbuff out(area, sizeof area, 40);
    rtm::DType t(1);
    t.known(rtm::T_INT, "int", 4);
    int v = 5;
    rtm::GPtr p;
    p.set_pm_ptr(&v);
    Flags f;
    // One item, "000001;5;", takes 9 characters, so twenty would need 180 in a buffer of 64.
    // Formatting has to stop adding without running over the end and without damaging what is
    // already there.
    for (int i = 0; i < 20; i++)
        expand_loutdef->format_an_item(&out, 1, &t, PR_NATURAL, p, "", &f);
    EXPECT_LT(out.used(), sizeof area);
    EXPECT_EQ(std::string(area).substr(0, 9), "000001;5;");
}

TEST_F(Model, NewlineAndLogLines)
{
    Loutdef l(nullptr);
    // The indent is four blanks for each level plus one: 1, 5 and 9 blanks for the levels 0, 1 and
    // 2. Level 300 would need 1201, so the line is cut at 1023 characters.
    EXPECT_EQ(std::string(l.newline(0)), "\n  0 ");
    EXPECT_EQ(std::string(l.newline(2)), "\n  2" + std::string(9, ' '));
    EXPECT_EQ(strlen(l.newline(300)), 1023u);
    EXPECT_EQ(std::string(l.newline(1)), "\n  1" + std::string(5, ' '));
    char area[256];
    Opbuff out(area, sizeof area, 10);
    l.level = 0;
    l.stringformat(&out, "Output", "50%s");
    EXPECT_EQ(std::string(area), "\n  0 Output: 50%s");
    Class c("Box", 4);
    Observer o(nullptr, 0x500, &c);
    o.residual->set_name("bx");
    Opbuff out2(area, sizeof area, 10);
    l.onformat(&out2, o.residual);
    EXPECT_EQ(std::string(area), "  ON bx,Box_1,");
    // In dense form this method writes nothing. The buffer still holds the "ON" text from above
    // and has to be cleared for the check to mean anything.
    l.dense = 1;
    Opbuff out3(area, sizeof area, 10);
    area[0] = 0;
    l.bformat(&out3);
    EXPECT_STREQ(area, "");
}

TEST_F(Model, ValueParsersAndChange)
{
    struct P {
        int (*parse)(const char *);
        const char *text;
        int ok;
    };
    // The parsers differ on purpose-free details that callers meet: empty text passes valid_int
    // but not valid_double, and trailing letters stop valid_double but not valid_float. For
    // valid_int, blanks may come before the number but not after it.
    const P parsers[] = {
        {valid_int, "42", 1}, {valid_int, "+42", 1}, {valid_int, "-42", 1}, {valid_int, "0x2A", 1},
        {valid_int, "052", 1}, {valid_int, "  42", 1}, {valid_int, "42 ", 0}, {valid_int, "4 2", 0},
        {valid_int, "", 1}, {valid_double, "0", 0}, {valid_double, "0.0", 0}, {valid_double, "", 0},
        {valid_double, "1e3", 1}, {valid_double, "1.5x", 0}, {valid_float, "0", 1}, {valid_float, "1.5x", 1},
        {valid_float, "x1.5", 0},
    };
    for (const P &p : parsers)
        EXPECT_EQ(p.parse(p.text), p.ok) << p.text;
    struct V {
        int ptype;
        const char *text;
        int accepted;
    };
    // Enums, classes, bit fields and functions refuse a new value whatever the text. A number is
    // checked for its form and not for its range, so 70000 is accepted for an unsigned short.
    const V values[] = {
        {rtm::T_INT, "42", 1}, {rtm::T_INT, "4 2", 0}, {rtm::T_USHORT, "70000", 1}, {rtm::T_CHAR, "'A'", 1},
        {rtm::T_CHAR, "65", 1}, {rtm::T_DOUBLE, "0", 0}, {rtm::T_ENUM, "1", 0}, {rtm::T_CLASS, "1", 0},
        {rtm::T_BITFIELD, "1", 0}, {rtm::T_FUNCTION, "1", 0}, {rtm::T_FARPTR, "zz", 1}, {rtm::T_ARRAY, "7", 1},
        {rtm::T_PTR, "abc\"def\"", 1}, {rtm::T_PTR, "notanumber", 0},
    };
    rtm::DType ch(9);
    ch.known(rtm::T_CHAR, "char", 1);
    for (const V &v : values) {
        rtm::DType t(2);
        t.known(v.ptype, "t", 4, v.ptype == rtm::T_PTR ? &ch : nullptr);
        uint64_t word = 0;   // wide enough for a host pointer
        rtm::GPtr p;
        p.set_pm_ptr(&word);
        char area[64];
        area[0] = 0;
        Opbuff out(area, sizeof area, 10);
        EXPECT_EQ(expand_loutdef->set_new_value(&out, &t, p, v.text, PR_NATURAL, 1), v.accepted) << v.text;
        if (!v.accepted) {
            // A refused value must leave the output empty, so that the caller can write an error
            // reply in its place.
            EXPECT_STREQ(area, "");
        }
    }
}

TEST_F(Model, ObserverTreesAndPageIndex)
{
    Class big("Big", 300), part("Part", 8);
    auto *o = new Observer(nullptr, 0x10F0, &big);
    observers->add(o);
    // Created with no function, the object gets the global object as its creator and so lies one
    // level below it.
    EXPECT_EQ(o->creation_parent, global_observer);
    EXPECT_EQ(o->residual->creation_level, 1);
    EXPECT_EQ(o->residual->instance, 1);
    // The index works in pages of 0x100 bytes. The object covers 0x10F0 up to but not including
    // 0x10F0 + 300 = 0x121C, which touches three pages. The lookups below try its last byte,
    // 0x121B, and the first address behind it.
    objpages->add(o);
    EXPECT_EQ(objpages->entries(), 3u);   // pages 0x10, 0x11, 0x12
    EXPECT_EQ(objpages->lookup(0x121B, 0), o);
    EXPECT_EQ(objpages->lookup(0x121C, 0), nullptr);
    objpages->add(o);   // twice: refused page by page, one entry each
    EXPECT_EQ(objpages->entries(), 3u);
    // A member part inside the object, created by the object's code.
    Function ctor("Part()");
    ctor.flags |= 4;
    // With this descriptor on top of the stack, its target counts as the creator of whatever is
    // constructed. It is a local variable, so it is popped again without being deleted.
    Mdesc running;
    running.target = o;
    messages->push(&running);
    auto *member = new Observer(&ctor, 0x1100, &part);
    messages->pop();
    EXPECT_EQ(member->creation_parent, o);
    EXPECT_TRUE(member->has_ancestor(global_observer));
    observers->add(member);
    objpages->add(member);
    EXPECT_EQ(objpages->lookup(0x1104, 0), o);        // the first added
    EXPECT_EQ(objpages->lookup(0x1104, 1), member);   // the deepest
    EXPECT_EQ(observers->object_which_contains(0x1104), member);   // newest first
    // Pages 1 and 0x401 share a bucket and stay apart.
    Class small("Small", 16);
    // Address 0x40100 lies on page 0x401. Sharing a bucket must not mix the two objects up, so a
    // lookup has to compare the page and not just the bucket.
    auto *x = new Observer(nullptr, 0x100, &small), *y = new Observer(nullptr, 0x40100, &small);
    objpages->add(x);
    objpages->add(y);
    EXPECT_EQ(objpages->lookup(0x104, 0), x);
    EXPECT_EQ(objpages->lookup(0x40104, 0), y);
    objpages->remove(x);
    objpages->remove(x);   // never there now: a fault line per page
    EXPECT_EQ(objpages->lookup(0x104, 0), nullptr);
    EXPECT_EQ(x->has_base_object(0x100), 2);
    // The object record and its children.
    char area[512];
    Opbuff out(area, sizeof area, 10);
    // An object without a name is written as "NotSet". [Global] is both of its parents, and the
    // member appears in both child lists.
    o->format(&out);
    std::string id = hex(o->residual->id());
    EXPECT_EQ(std::string(area), id + ";NotSet;" + hex(big.id) + ";1;0;0;" + hex(global_observer->residual->id()) +
                                     ";1;" + hex(global_observer->residual->id()) + ";1;0;[" +
                                     hex(member->residual->id()) + ";];[" + hex(member->residual->id()) + ";];0");
    // remove_child takes the first occurrence only.
    o->add_child(member);
    o->remove_child(member);
    EXPECT_EQ(o->creation_children.size(), 1u);
    // x was never a child of this object, so removing it changes nothing and the count of current
    // children stays 1.
    o->remove_child(x);
    EXPECT_EQ(o->curr_children, 1);
    // An object has to leave the page index before it is deleted, or a later lookup could answer
    // with a freed pointer. x was taken out earlier.
    objpages->remove(y);
    delete x;
    delete y;
    // A residual outlives its observer: parents "0;1;0;1;" and its state.
    ResidualObserver *r = member->residual;
    r->flags |= RO_DESTROYED | RO_REFERENCE_CHILDREN;
    objpages->remove(member);
    dll_remove(member);
    delete member;
    Opbuff out2(area, sizeof area, 10);
    r->format(&out2);
    EXPECT_EQ(std::string(area), hex(r->id()) + ";NotSet;" + hex(part.id) + ";1;0;0;0;1;0;1;3;[];[];0");
}

TEST_F(Model, ObjectReferenceListsNeverPassTheirRoom)
{
    ObjectRefs refs;
    Class c("K", 4);
    for (int i = 0; i < 50; i++)
        refs.add(new MvObjectRef(global_observer, nullptr, nullptr));
    char area[64];
    // Fifty references do not fit in 64 bytes. The answer is null and not a shortened list, so a
    // caller can tell that it needs more room.
    EXPECT_EQ(refs.format_from(area, sizeof area), nullptr);
    char big[4096];
    // On success the answer points just behind the closing NUL. The last two bytes are therefore
    // the "0" that ends the list and the NUL, and an empty list takes exactly two bytes.
    char *end = refs.format_to(big, sizeof big);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end[-1], 0);
    EXPECT_EQ(end[-2], '0');
    ObjectRefs none;
    EXPECT_EQ(none.format_to(area, sizeof area), area + 2);
    EXPECT_STREQ(area, "0");
}

TEST_F(Model, ReplayBackAndForthOverObjectsAndCalls)
{
    Class c("Node", 8);
    global_observer->residual->flags |= RO_NOTIFIED;
    auto *a = new Observer(nullptr, 0x5000, &c);
    observers->add(a);
    a->residual->flags |= RO_NOTIFIED;
    // Created before the first stored event, a belongs to the time before the call and outlives
    // the rewinding below. b is created after the call and so is undone.
    CreateEvent::create(a);   // unstored: hangs on the run's head
    Function f("run()");
    auto *m = new Mdesc(a, &f, nullptr, nullptr, 0, 0, 0, 0);
    CallEvent *call = CallEvent::create(m);
    endStep();
    auto *b = new Observer(nullptr, 0x6000, &c);
    b->residual->flags |= RO_NOTIFIED;
    observers->add(b);
    CreateEvent::create(b);   // chained behind the call
    endStep();
    char area[2048];
    Opbuff out(area, sizeof area, 100);
    // Takes the objects back to their state before the first event of the range and writes them as
    // the answer. The text is copied because the buffer is used again for the stacks.
    events->replay_start(call->number, call->number, &out);
    std::string start = area;
    // b did not exist before the call: undone, so only [Global] and a remain.
    EXPECT_EQ(start.find(hex(b->residual->id()) + ";NotSet"), std::string::npos);
    EXPECT_NE(start.find(hex(a->residual->id()) + ";NotSet"), std::string::npos);
    EXPECT_NE(start.find(hex(global_observer->residual->id()) + ";[Global];"), std::string::npos);
    // The replay thread's stack is back to before the call.
    Opbuff s1(area, sizeof area, 100);
    events->format_replay_stack(&s1, DefaultThread);
    EXPECT_STREQ(area, "0");
    // The replayed events write their parts as live ones do, so a fresh event message has to be
    // started before the run.
    xdata_app_init_eventM(xdp);
    // The answer 1 means that there was something to replay. The call is now on the replay
    // thread's stack; the next run finds nothing left and answers 0.
    EXPECT_EQ(events->replay_run(&out), 1);
    Opbuff s2(area, sizeof area, 100);
    events->format_replay_stack(&s2, DefaultThread);
    EXPECT_EQ(std::string(area).substr(0, hex(call->id()).size() + 1), hex(call->id()) + ";");
    Opbuff t(area, sizeof area, 100);
    events->replay_format_threads(&t);
    EXPECT_EQ(std::string(area), "10101010;1;0");
    EXPECT_EQ(events->replay_run(&out), 0);   // the end frees the replay
    EXPECT_EQ(events->replay_observers, nullptr);
    // A thread without a replay thread answers "0" and is then listed.
    Opbuff s3(area, sizeof area, 100);
    events->format_replay_stack(&s3, 0x77);
    EXPECT_STREQ(area, "0");
    delete messages->pop();
}

// A replayed re-parenting goes out as the live one does, the old parent's,
// the new parent's and the object's ids: a replay's objects keep their
// ids, and the navigator reads the three ids in both.
TEST_F(Model, AReplayedReparentingNamesItsObjectsByTheirIds)
{
    Class c("Node", 8);
    global_observer->residual->flags |= RO_NOTIFIED;
    auto *p = new Observer(nullptr, 0x5000, &c), *o = new Observer(nullptr, 0x6000, &c);
    for (Observer *x : {p, o}) {
        observers->add(x);
        x->residual->flags |= RO_NOTIFIED;
        CreateEvent::create(x);
    }
    Function f("run()");
    // The constructor puts the new descriptor on the message stack, which is how the last line of
    // the test can pop and delete it without a variable for it.
    CallEvent *call = CallEvent::create(new Mdesc(p, &f, nullptr, nullptr, 0, 0, 0, 0));
    ReparentEvent::create(global_observer, p, o);   // chained behind the call
    endStep();
    const std::string ids =
        hex(global_observer->residual->id()) + ";" + hex(p->residual->id()) + ";" + hex(o->residual->id()) + ";0";
    char area[2048];
    Opbuff out(area, sizeof area, 100);
    events->replay_start(call->number, call->number, &out);
    xdata_app_init_eventM(xdp);
    ASSERT_EQ(events->replay_run(&out), 1);
    std::map<std::string, std::string> parts;
    // Walks the parts of the event message. After 14 bytes each part is a name with its NUL, a
    // six-digit length with ";", and that many bytes of data. Adding 7 + n leads to the next name,
    // and event_cursor marks the end.
    for (char *q = xdp->payload + 14; q < xdp->event_cursor;) {
        std::string name = q;
        q += name.size() + 1;
        int n = atoi(q);
        parts[name] = std::string(q + 7);   // the length counts its NUL
        q += 7 + n;
    }
    ASSERT_EQ(parts.count("reparent"), 1u) << "the call's chain replayed with it";
    EXPECT_EQ(parts["reparent"], ids);
    EXPECT_EQ(events->replay_run(&out), 0);
    delete messages->pop();
}

TEST_F(Model, RemovedReplayEntryLeavesNoParentLinks)
{
    ResidualObserver p, k1, k2;
    ReplayObservers set;
    auto *rp = set.add(new ReplayObserver(&p));
    auto *r1 = set.add(new ReplayObserver(&k1));
    auto *r2 = set.add(new ReplayObserver(&k1));   // same residual: the first kept
    // add answers the entry that is in the set, which for a known residual is the earlier one.
    // Callers have to go on with the answer and not with the object they passed in.
    EXPECT_EQ(r2, r1);
    auto *r3 = new ReplayObserver(&k2);
    set.add(r3);
    r1->set_cparent(&set, &p);
    r1->set_rparent(&set, &p);
    r3->set_rparent(&set, &p);
    rp->add_rchild(r3);   // listed twice: removal takes the first only
    rp->remove_rchild(r3);
    // r1 and r3 were entered by set_rparent and r3 once more by hand, which makes three. Removing
    // r3 once leaves two.
    EXPECT_EQ(rp->rchildren.size(), 2u);
    // Removing the parent's entry clears the links its children hold to it. Without that they
    // would go on pointing at an entry that is no longer in the set.
    set.remove(&p);
    EXPECT_EQ(r1->cparent, nullptr);
    EXPECT_EQ(r1->rparent, nullptr);
    EXPECT_EQ(r3->rparent, nullptr);
    char area[256];
    Opbuff out(area, sizeof area, 10);
    r1->set_deleted(1);
    r1->set_zombie(1);
    r1->format(&out);
    EXPECT_NE(std::string(area).find(";0;1;0;1;3;[];[];"), std::string::npos) << area;
}

TEST_F(Model, ThreadsListAndInclusion)
{
    // Making an unknown thread current also creates it, with a stack that already has its base
    // descriptor and with the next local id.
    threads->set_current(0x1a);
    Thread *t = threads->current();
    EXPECT_EQ(t->stack->depth(), 1);
    EXPECT_EQ(t->local_id, threads->thread(DefaultThread)->local_id + 1);
    threads->add(0x2b);
    // "zz" names no thread and is passed over, while 2b is excluded and lists with 0.
    std::string ids = "2b;zz;";
    StrList l(ids.data(), ';');
    threads->set_included(&l, 0);
    char out[128];
    threads->format(out, sizeof out);
    // The default thread exists but is left out of the list, which has an id and an inclusion mark
    // for each other thread and then the closing "0".
    EXPECT_STREQ(out, "1a;1;2b;0;0");
    threads->format_current(out, sizeof out);
    EXPECT_STREQ(out, "1a;1;0");
    // "1a;1;0" with its NUL takes exactly 7 bytes. With 6 the item no longer fits, so it is
    // dropped whole and just the closing "0" is written.
    threads->format(out, 7);
    EXPECT_STREQ(out, "1a;1;0");
    threads->format(out, 6);   // too small: cut before an item, still ended
    EXPECT_STREQ(out, "0");
    threads->set_current(DefaultThread);
    EXPECT_EQ(threads->find(messages->value(0)), threads->thread(DefaultThread));
}

TEST_F(Model, FullStackIsCachedUntilAMessage)
{
    Thread *t = threads->current();
    char area[16];
    Opbuff out(area, sizeof area, 2);
    Tmonitor->create_full_stack(t, 0, &out);
    EXPECT_STREQ(area, "0");
    FullStack *first = t->full_stack;
    ASSERT_NE(first, nullptr);
    Opbuff out2(area, sizeof area, 2);
    Tmonitor->create_full_stack(t, 0, &out2);
    // No message has passed since the first request, so the same object answers again.
    EXPECT_EQ(t->full_stack, first);
    Tmonitor->message_count++;
    Opbuff out3(area, sizeof area, 2);
    Tmonitor->create_full_stack(t, 0, &out3);
    // The stamp is compared and not the address, since a newly made stack may take the place of a
    // freed one and have the same address.
    EXPECT_EQ(t->full_stack->stamp_messages, Tmonitor->message_count);
}

TEST_F(Model, ExpansionsOfArraysAndRanges)
{
    static int numbers[25];
    rtm::DType i4(1);
    i4.known(rtm::T_INT, "int", 4);
    // Declares a global int array of the given length. The list is static because module_extvars
    // keeps a pointer to it, and it is entered there once, on the first call, with later arrays
    // added to the same list.
    auto add = [&](const char *name, long count) {
        rtm::DType t(2);
        t.known(rtm::T_ARRAY, "int []", 4 * count, &i4);
        static rtm::ExtVars vars;
        auto *v = new rtm::ExtVar(name, rtm::ExtVar::Global, 0x9000, t);
        vars.push_back(v);
        if (rtm::module_extvars().empty())
            rtm::module_extvars().push_back(&vars);
    };
    add("twenty", 20);
    add("many", 21);
    add("none", 0);
    (void)numbers;
    // An expansion by name of a global needs no parent. Twenty elements, 0 to 19, are still listed
    // without asking; the array of 21 below asks for a range first.
    auto *e20 = new Expansion(5, nullptr, "twenty", "");
    EXPECT_EQ(e20->error, nullptr);
    EXPECT_EQ(e20->first, 0);
    EXPECT_EQ(e20->last, 19);
    char area[8192];
    Opbuff out(area, sizeof area, 100);
    e20->format(&out);
    std::string t = area;
    EXPECT_EQ(t.substr(0, t.find(';') + 1), hex(e20->id()) + ";");
    EXPECT_NE(t.find("1;1;int [];twenty    @0x9000;000001;@;"), std::string::npos) << t;
    EXPECT_NE(t.find("1;1;int;twenty[19]   @0x9000;000001;0;0"), std::string::npos) << t;
    auto *e21 = new Expansion(5, nullptr, "many", "");
    EXPECT_EQ(e21->range_asked, 1);
    // Both bounds are included: 5 to 7 shows the elements 5, 6 and 7.
    e21->array_continue(5, 7);
    Opbuff out2(area, sizeof area, 100);
    e21->items_format(&out2);
    t = area;
    EXPECT_NE(t.find("many[5]"), std::string::npos);
    EXPECT_NE(t.find("many[7]"), std::string::npos);
    EXPECT_EQ(t.find("many[8]"), std::string::npos);
    e21->array_continue(3, 2);   // first past last: the header alone
    Opbuff out3(area, sizeof area, 100);
    e21->items_format(&out3);
    // The address in the header follows the first index asked for: 0x9000 + 3 * 4 = 0x900c.
    EXPECT_EQ(std::string(area), "1;1;int [];many    @0x900c;000001;@;0");
    auto *e0 = new Expansion(5, nullptr, "none", "");
    ASSERT_NE(e0->error, nullptr);
    auto *ranged = new Expansion(5, nullptr, "twenty", "[2..3]");
    // A range in the path makes the expansion ask even for an array short enough to be listed
    // whole.
    EXPECT_EQ(ranged->range_asked, 1);
    auto *nopath = new Expansion(5, nullptr, "twenty", "0abc");
    EXPECT_EQ(nopath->path, "");
    // Constructing an expansion enters it among the data views, even one that ended in an error,
    // so all five count. free_all is therefore what releases them, and the test deletes none
    // itself.
    EXPECT_EQ(dataviews->count(), 5);
    dataviews->free_all();
    EXPECT_EQ(dataviews->count(), 0);
    // The lists and their variables outlast the test, so they are emptied by hand; otherwise the
    // next test that expands a global would find these arrays.
    for (rtm::ExtVars *vars : rtm::module_extvars()) {
        for (rtm::ExtVar *v : *vars)
            delete v;
        vars->clear();
    }
    rtm::module_extvars().clear();
}

// The program database's module variables in the globals list and as
// the items of an expansion of a global.
TEST_F(Model, GlobalsOfTheModules)
{
    module_lookup = new MlookUp;
    Module *m = module_lookup->add("shapes");
    m->variables.add(new Global("total", 0x2000));
    m->variables.add(new Static("noaddress", 0));   // left out: no address
    m->variables.add(new Const("limit", 42));
    m->variables.add(new Global("@hidden", 0x3000));   // left out: "@"
    char area[512];
    Opbuff out(area, sizeof area, 20);
    auto *g = new GlobalsList(&out);
    // Each variable follows the [Global] header as an item of its own, in the order of the module,
    // and the closing "0" comes once at the end.
    EXPECT_EQ(std::string(area), hex(g->id()) + ";1;1;Globals;*[Global];000001;@;" +
                                     "1;1;;total;000001;0;1;1;const ;limit;000001;0;0");
    // "total" is found; having no type it expands no further.
    auto *e = new Expansion(5, nullptr, "total", "");
    ASSERT_NE(e->error, nullptr);
    EXPECT_NE(std::string(e->error->text()).find("MM_CannotExpandAnyFurther"), std::string::npos);
    auto *missing = new Expansion(5, nullptr, "nothing", "");
    EXPECT_NE(std::string(missing->error->text()).find("MM_UnableToExpandDataItem"), std::string::npos);
    // The views go first, while the module records they were built from still exist. The pointer
    // is then set to null so that later tests find no module database.
    dataviews->free_all();
    delete module_lookup;
    module_lookup = nullptr;
}

TEST_F(Model, LogModeOptionsAndTheRunLog)
{
    dir.write("vizolog.ini", "DenseFormat = on\nArguments = off\nStringExpand = off\nWarnings = off\n"
                             "Indent = 2\nOnlyLogObjects = yes\nArgValidation = on\n");
    events->read_log_options((dir.path() + "/vizolog.ini").c_str());
    EXPECT_EQ(message_loutdef->dense, 1);
    EXPECT_EQ(message_loutdef->show_arguments, 0);
    EXPECT_FALSE(message_loutdef->flags.has(FL_STRINGS));
    EXPECT_TRUE(message_loutdef->flags.has(FL_HIDDEN_ARGS));
    EXPECT_EQ(message_loutdef->indent, 2);
    EXPECT_EQ(ProgramEvent::warnings, 0);
    EXPECT_EQ(ProgramEvent::only_objects, 0);   // only "on" switches it
    EXPECT_TRUE(Tmonitor->flags & MON_VALIDATE_POINTERS);
    // Both settings are put back: `warnings` is a static member and would stay off for the tests
    // that follow.
    ProgramEvent::warnings = 1;
    Tmonitor->flags &= ~unsigned(MON_VALIDATE_POINTERS);
    // The log file gets each event's line, and the run's end mark.
    std::string log = dir.path() + "/run.log";
    ProgramEvent::fp = fopen(log.c_str(), "w");
    events->log_file = ProgramEvent::fp;
    OutputEvent::create(0, verbatim(), "50%s");
    endStep();
    // Ending the run writes the end mark, closes the file and clears the pointer. The test must
    // not close it again, and can read the complete text straight away.
    events->end_run();
    EXPECT_EQ(celvane::test::readFile(log), "\n  0 Output: 50%s\n[EndOfRun]");
    EXPECT_EQ(ProgramEvent::fp, nullptr);
}

// The handlers on a started run, in process.
TEST_F(Model, HandlersAnswerFromTheStartedRun)
{
    std::string g = hex(global_observer->residual->id());
    std::string record = g + ";[Global];" + hex(runtime_global_class()->id) + ";" +
                         std::to_string(global_observer->residual->instance) + ";0;1;0;1;0;1;0;[];[];";
    // Object lists carry objects the navigator has been told about, so the global object needs
    // this flag before it can appear in the replies below.
    global_observer->residual->flags |= RO_NOTIFIED;
    // The default thread does not appear in the list, though the next request names it as the
    // current one.
    EXPECT_EQ(call(runtime_requests::list_threads, ""), std::make_pair(std::string("threads_list"), std::string("0")));
    EXPECT_EQ(call(runtime_requests::current_thread, ""),
              std::make_pair(std::string("current_thread_is"), std::string("10101010;1;0")));
    EXPECT_EQ(call(runtime_requests::get_object, g + ";"), std::make_pair(std::string("object_is"), record + "0"));
    EXPECT_EQ(call(runtime_requests::list_objects, "0;").first, "object_list");
    // The objects are written to the transfer file and not into the reply itself, so the content
    // is checked there.
    EXPECT_EQ(celvane::test::readFile(transfer), record + "0");
    EXPECT_EQ(call(runtime_requests::list_objects, hex(runtime_global_class()->id) + ";").first, "error");
    EXPECT_EQ(call(runtime_requests::created_where, g + ";").first, "error");
    EXPECT_EQ(call(runtime_requests::object_refs_to, g + ";"),
              std::make_pair(std::string("object_refs_to_are"), std::string("0")));
    EXPECT_EQ(call(runtime_requests::object_refs_from, g + ";"),
              std::make_pair(std::string("object_refs_from_are"), std::string("0")));
    EXPECT_EQ(call(runtime_requests::deleted_where, g + ";").first, "error");
    EXPECT_EQ(call(runtime_requests::replay_start, "1;1;"), std::make_pair(std::string("replay_started"), record + "0"));
    EXPECT_EQ(call(runtime_requests::replay_list_threads, ""),
              std::make_pair(std::string("replay_threads_list"), std::string("10101010;1;0")));
    EXPECT_EQ(call(runtime_requests::replay_run, "").first, "replay_completed");
    EXPECT_EQ(call(runtime_requests::stack, "10101010;"), std::make_pair(std::string("stack"), std::string("0")));
    control->state = 4;
    EXPECT_EQ(call(runtime_requests::stack, "10101010;"), std::make_pair(std::string("stack"), std::string("0")));
    // A plain stack request refuses a thread that is not known. A full stack request for the same
    // id answers an empty stack and creates the thread; ids are read as hex, so "99" becomes 0x99.
    EXPECT_EQ(call(runtime_requests::stack, "99;").first, "error");
    EXPECT_EQ(call(runtime_requests::full_stack, "99;"), std::make_pair(std::string("full_stack"), std::string("0")));
    EXPECT_NE(threads->thread(0x99), nullptr);
    control->state = 0;
    // An object's expansion of the global object is refused by name.
    EXPECT_EQ(call(runtime_requests::expand_data, "2;" + g + ";x;;").first, "error");
    // A call descriptor that no thread holds is out of scope.
    Mdesc loose;
    EXPECT_EQ(call(runtime_requests::list_autos, hex(loose.id()) + ";").first, "error");
    // The base descriptor is on a stack, but it has no function whose variables could be listed,
    // so this request fails as well.
    EXPECT_EQ(call(runtime_requests::list_autos, hex(messages->value(0)->id()) + ";").first, "error");
    // Excluding a thread shows in the list.
    EXPECT_EQ(call(runtime_requests::exclude_threads, "99;").first, "threads_excluded");
    // 99 is the thread the full stack request added. It is listed with 0 for excluded, and the
    // default thread is still left out.
    EXPECT_EQ(call(runtime_requests::list_threads, ""), std::make_pair(std::string("threads_list"), std::string("99;0;0")));
}

}  // namespace
