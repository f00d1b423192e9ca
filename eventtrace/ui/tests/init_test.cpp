// The library's init in process: the visualiser's commands and the
// tool-exchange commands in every interpreter that attaches it, the
// library's own interpreter with its start-up script, and the commands'
// answers when no view is active.
#include "jevron.h"

#include "jvapi.h"
#include "winscript.h"
#include "zpxtcl.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {
// Checked both ways: each name must be there after the library's init and gone after its deinit. A
// command left out of this list goes unchecked in both tests.
const char *const kCommands[] = {
    "zoomIn", "zoomOut", "zoomMax", "onShowEvent", "jvAnalyze", "filterEvents", "onIntervalChange",
    "jvContextList", "jvEventBaseCommand", "jvEventBaseEval", "jvTooltips", "jvHideNonExecEvents",
    "jvTargetDocCreate", "jvHostIpAddress", "jvTrackIncomingData", "jvLockEvent", "jvLockContext",
    "jvConnectionClose", "jvProgressDialog", "jvDisplaySet", "jvEventBaseMerge", "jvThinMode", "jvPrint",
};

std::set<std::string> commandsOf(Tcl_Interp *interp)
{
    std::set<std::string> out;
    EXPECT_EQ(Tcl_Eval(interp, "info commands"), TCL_OK);
    // The list is the interpreter's own result, so its words are copied out before another
    // evaluation can replace it.
    Tcl_Obj *list = Tcl_GetObjResult(interp);
    int n;
    Tcl_Obj **items;
    Tcl_ListObjGetElements(nullptr, list, &n, &items);
    for (int i = 0; i < n; i++)
        out.insert(Tcl_GetString(items[i]));
    return out;
}

// what zpxTclInit adds to a bare interpreter
std::set<std::string> toolExchangeCommands()
{
    // Taking the commands of a bare interpreter away from those it has after zpxTclInit leaves
    // what the call added, with no list of names to keep in step here.
    Tcl_Interp *bare = Tcl_CreateInterp();
    std::set<std::string> before = commandsOf(bare);
    zpxTclInit(bare);
    std::set<std::string> added;
    for (auto &c : commandsOf(bare))
        if (!before.count(c))
            added.insert(c);
    Tcl_DeleteInterp(bare);
    return added;
}

struct Answer {
    int code;
    std::string text;
};
Answer eval(Tcl_Interp *interp, const char *script)
{
    int code = Tcl_Eval(interp, script);
    return {code, Tcl_GetStringResult(interp)};
}

class JevronInit : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the tests share both interpreters and whatever an earlier
    // test set in them. second attaches after first, which the check of WinScriptInterp() relies
    // on.
    static void SetUpTestSuite()
    {
        WinScriptInitialize();
        first = TclInterpCreate(nullptr, nullptr, 0);
        second = TclInterpCreate(nullptr, nullptr, 0);
        ASSERT_EQ(_Jevron_Init(first), TCL_OK) << Tcl_GetStringResult(first);
        ASSERT_EQ(_Jevron_Init(second), TCL_OK) << Tcl_GetStringResult(second);
    }
    static Tcl_Interp *first, *second;
};
Tcl_Interp *JevronInit::first, *JevronInit::second;

TEST_F(JevronInit, EveryInterpreterHasTheCommandsAndTheToolExchange)
{
    std::set<std::string> tools = toolExchangeCommands();
    // With an empty set the loop below would check no tool-exchange command and still pass.
    ASSERT_GT(tools.size(), 10u) << "zpxTclInit added next to nothing";
    ASSERT_NE(JvTclInterp(), nullptr);
    EXPECT_NE(JvTclInterp(), first);
    // Holds as long as no other interpreter has attached since: the deinit test attaches a third,
    // and by default runs after this one.
    EXPECT_EQ(WinScriptInterp(), second) << "the last interpreter that attached";
    for (Tcl_Interp *in : {first, second, JvTclInterp()}) {
        std::set<std::string> have = commandsOf(in);
        // The library's own interpreter is asked for the tool-exchange commands here; the
        // visualiser's list is not required of it.
        if (in != JvTclInterp()) {
            for (const char *c : kCommands)
                EXPECT_TRUE(have.count(c)) << c;
        }
        for (auto &c : tools)
            EXPECT_TRUE(have.count(c)) << c;
    }
    // the library's interpreter ran its start-up script, and has the
    // scripted window library's commands
    std::set<std::string> lib = commandsOf(JvTclInterp());
    for (const char *c : {"jvState", "jvAnalysisPacksGet", "dllLoad"})
        EXPECT_TRUE(lib.count(c)) << c;
    EXPECT_EQ(eval(JvTclInterp(), "set jvGlobal(zoomFactor)").text, "2.0");
}

// The shipped start-up script names a state by the bits the parser sets
// (0x40 running, 0x10 the preemption lock, the kernel's task-state bits),
// as the state report and the context-point dialog ask for it. State 0, a
// task switched away, used to be named "executing", and 0x40 "state 0x40".
TEST_F(JevronInit, StateNamesSayWhatTheParsersBitsMean)
{
    // States are sums of bits: 0x50 is 0x40 + 0x10 and has a name of its own, 0x3 is 0x1 + 0x2 and
    // joins two names with a plus, and 0x60 keeps the name of 0x40 with the whole number after it.
    // The second argument changes the wording: state 0 is ready with 0 and inactive with 1.
    const struct {
        const char *call, *name;
    } cases[] = {
        {"jvState 0x40 0", "executing"},
        {"jvState 0x50 0", "locked"},
        {"jvState 0x60 0", "executing (0x60)"},
        {"jvState 0 0", "ready"},
        {"jvState 0x1 0", "suspended"},
        {"jvState 0x3 0", "suspended+pended"},
        {"jvState 0x4 0", "delayed"},
        {"jvState 0x8 0", "deleted"},
        {"jvState 0x40 1", "executing"},
        {"jvState 0 1", "inactive"},
        {"jvState 255 0", "<status unknown>"},
    };
    for (auto &c : cases) {
        Answer a = eval(JvTclInterp(), c.call);
        EXPECT_EQ(a.code, TCL_OK) << c.call << ": " << a.text;
        EXPECT_EQ(a.text, c.name) << c.call;
    }
}

TEST_F(JevronInit, CommandsWithoutAnActiveViewAnswerAsDocumented)
{
    // Wrong arguments are reported ahead of the missing view: jvThinMode x and jvPrint a.ps b.ps
    // give their own errors, while the bare commands say that no view is active. Code and text
    // must both match, so an empty text beside TCL_ERROR means a failure without a message. The
    // last row leaves the style checked after the loop.
    const struct {
        const char *script;
        int code;
        const char *text;
    } cases[] = {
        {"zoomIn", TCL_OK, ""},
        {"zoomMax extra words", TCL_OK, ""},
        {"jvConnectionClose", TCL_OK, ""},
        {"jvAnalyze", TCL_OK, ""},
        {"jvAnalyze now", TCL_ERROR, ""},
        {"onIntervalChange {1 2}", TCL_OK, ""},
        {"onIntervalChange {2 1}", TCL_OK, ""},
        {"onIntervalChange", TCL_ERROR, ""},
        {"onIntervalChange a b", TCL_ERROR, ""},
        {"jvContextList", TCL_ERROR, "no active Jevron view"},
        {"jvEventBaseCommand", TCL_ERROR, "no active Jevron view"},
        {"jvTooltips", TCL_ERROR, "no active Jevron view"},
        {"jvLockEvent 1", TCL_ERROR, "no active Jevron view"},
        {"jvHideNonExecEvents", TCL_ERROR, "no active Jevron view"},
        {"jvThinMode", TCL_ERROR, "no active Jevron view"},
        {"jvThinMode x", TCL_ERROR, "thin mode invokation error"},
        {"jvPrint", TCL_ERROR, "no active Jevron view"},
        {"jvPrint a.ps b.ps", TCL_ERROR, "usage: jvPrint ?file?"},
        {"jvEventBaseMerge", TCL_ERROR, ""},
        {"jvEventBaseMerge a.jvr", TCL_OK, ""},
        {"jvEventBaseEval jveb1", TCL_ERROR, "usage: jvEventBaseEval <handle> <code...>"},
        {"jvEventBaseEval nothing set x 1", TCL_ERROR, "Unable to locate Jevron EventBase handle."},
        {"jvProgressDialog", TCL_ERROR, "usage: jvProgressDialog code"},
        {"jvProgressDialog {set p 4; incr p}", TCL_OK, "5"},
        {"jvProgressDialog {error boom}", TCL_ERROR, "boom"},
        {"jvTargetDocCreate a b", TCL_ERROR, "usage: jvTargetDocCreate [file]"},
        {"jvDisplaySet", TCL_OK, ""},
        {"jvDisplaySet bgWhite bogus mono", TCL_OK, ""},
    };
    for (auto &c : cases) {
        Answer a = eval(first, c.script);
        EXPECT_EQ(a.code, c.code) << c.script << ": " << a.text;
        EXPECT_EQ(a.text, c.text) << c.script;
    }
    // bgWhite is overridden, and the unknown word bogus neither fails nor stops the rest.
    EXPECT_EQ(jvDisplayStyle, kStyleMono) << "the last style word wins";
    eval(first, "jvDisplaySet bgBlack");
    EXPECT_EQ(jvDisplayStyle, kStyleBlack);
}

TEST_F(JevronInit, EventBaseEvalRunsTheWordsAsOneCommandInTheBasesInterpreter)
{
    JVEventBase eb(JvTclInterp());
    // The base works in the library's interpreter while the command is given in another; the
    // handle is the text that leads from one to the other.
    std::string h = JVEventBase::handleFromPtr(&eb);
    Answer a = eval(first, ("jvEventBaseEval " + h + " set x 1").c_str());
    EXPECT_EQ(a.code, TCL_OK) << a.text;
    EXPECT_EQ(a.text, "1");
    EXPECT_EQ(Tcl_GetVar(first, "x", TCL_GLOBAL_ONLY), nullptr) << "set in the caller";
    EXPECT_STREQ(Tcl_GetVar(JvTclInterp(), "x", TCL_GLOBAL_ONLY), "1");
    // a word with brackets stays a word: nothing in it runs
    a = eval(first, ("jvEventBaseEval " + h + " set y {a [exit 3] b}").c_str());
    EXPECT_EQ(a.code, TCL_OK) << a.text;
    EXPECT_EQ(a.text, "a [exit 3] b");
    a = eval(first, ("jvEventBaseEval " + h + " error {went wrong}").c_str());
    EXPECT_EQ(a.code, TCL_ERROR);
    EXPECT_EQ(a.text, "went wrong");
}

TEST_F(JevronInit, IntervalsAreTwoNumbersRising)
{
    // The second number must be greater, not equal: 1 1 is refused, while -3 -2.5 rises and is
    // accepted.
    const struct {
        const char *text;
        bool ok;
    } cases[] = {{"1 2", true}, {"0.5 1e3", true}, {"2 1", false}, {"1 1", false},
                 {"1", false},  {"a b", false},    {"", false},     {"-3 -2.5", true}};
    for (auto &c : cases) {
        // -7 is in none of the texts, so a value written before a failure would show.
        double a = -7, b = -7;
        EXPECT_EQ(ValidateInterval(c.text, &a, &b), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(a, -7) << c.text << ": changed on failure";
        }
    }
    // Both results may be null when only the answer is wanted.
    EXPECT_TRUE(ValidateInterval("1 2", nullptr, nullptr));
}

TEST_F(JevronInit, DeinitRemovesOnlyTheVisualisersCommands)
{
    // An interpreter of its own, because the other tests need the commands in the shared two.
    Tcl_Interp *third = TclInterpCreate(nullptr, nullptr, 0);
    ASSERT_EQ(_Jevron_Init(third), TCL_OK);
    _Jevron_Deinit(third);
    std::set<std::string> have = commandsOf(third);
    for (const char *c : kCommands)
        EXPECT_FALSE(have.count(c)) << c;
    EXPECT_TRUE(have.count("execl")) << "the tool-exchange commands stay";
    TclInterpDelete(third);
}
}  // namespace
