// The run-time model's requests through the real engine and the scripted
// navigator: message views, replay, threads, stacks, objects and the data
// browser with no program running, every reply checked byte for byte, the
// error replies and the fault log included. Each test also runs against the
// engine built with AddressSanitizer and UBSan.
#include "fakeNavigator.h"
#include "replytext.h"

#include <fstream>
#include <regex>

using namespace fakenav;

namespace {

// The texts of the model's own message keys in the test language: the key,
// then its arguments, so that a reply shows which key and which values.
const char *const kModelKeys[] = {
    "MM_CannotExpandAnyFurther\tMM_CannotExpandAnyFurther",
    "MM_UnableToExpandDataItem\tMM_UnableToExpandDataItem",
    "MM_InvalidPointer\tMM_InvalidPointer %1#p",
    "MM_FunctionNotOnStack\tMM_FunctionNotOnStack",
};

using rtreply::errorPayload;
using rtreply::text;

class Runtime : public EngineBuilds {
protected:
    void SetUp() override { startNavigator({std::begin(kModelKeys), std::end(kModelKeys)}); }

    // Sends the request and checks the reply; answers the reply's payload.
    std::string run(const Step &s) { return EngineBuilds::run(s).payload; }

    // The id at the start of a reply such as "%lx;0".
    void remember(const std::string &name, const std::string &payload)
    {
        ids[name] = payload.substr(0, payload.find(';'));
    }
};

TEST_P(Runtime, MessageViewsWithNoRun)
{
    std::string q = run({"msgv_query_create", "level;==;all;", "msgv_query_created", "", ""});
    ASSERT_TRUE(!q.empty() && q.back() == '\0' && std::regex_match(q.substr(0, q.size() - 1), std::regex("[0-9a-f]+;0")))
        << q;
    remember("q", q);
    const std::vector<Step> steps = {
        {"message_count", "0;", "message_count_is", text("0;0;0"), ""},
        {"message_count", "{q};", "message_count_is", text("0;0;0"), ""},
        {"limit_messages", "100;", "messages_limited", text(""), ""},
        {"animation", "0;", "animation_set", text(""), ""},
        {"animation", "1;", "animation_set", text(""), ""},
        {"get_message", "0", "error", errorPayload("MM_InvalidId"), ""},
        {"get_message", "-3", "error", errorPayload("MM_InvalidId"), ""},
        {"get_message", "5", "message_is", text("0"), ""},
        {"get_query_index", "0;7;", "query_index_is", text("7;0"), ""},
        {"get_query_index", "{q};0;", "error", errorPayload("MM_InvalidId"), ""},
        {"list_messages", "0;1;1;", "message_list", text("0"), ""},
        {"list_messages", "{q};1;1;", "error", errorPayload("MM_InternalErrorMsgOutOfRange"),
         "end 1 max_eventsD 1"},
        // A text holding ";" and "%" arrives whole: it is length-prefixed.
        {"msgv_find", "0;0;1;5;a;%sx;0;0;0;0;0;", "msgv_found", text("0;0;0"), ""},
        {"msgv_find", "{q};1;4;3;abc;1;1;0;0;1;", "msgv_found", text("0;1;0"), ""},
        {"msgview_set_depth_by_thread", "1;", "msgview_depth_by_thread_set", text(""), ""},
        {"msgv_query_modify", "{q};level;==;2;", "msgv_query_modified", text("{q};0"), ""},
        {"msgv_query_modify", "{q};expand;1;0;", "msgv_query_modified", text("{q};0"), "view empty"},
        {"msgv_query_destroy", "{q};", "msgv_query_destroyed", text(""), ""},
        // The id is gone: refused by the registry, never followed.
        {"msgv_query_destroy", "{q};", "error", errorPayload("MM_InvalidId"), "query {q} not known"},
        {"message_count", "{q};", "error", errorPayload("MM_InvalidId"), ""},
        {"message_count", "7fffff00;", "error", errorPayload("MM_InvalidId"), "query 7fffff00 not known"},
    };
    for (const Step &s : steps)
        run(s);
    // Identifier 0 makes a default query first and answers with its id.
    std::string m = run({"msgv_query_modify", "0;expand;1;0;", "msgv_query_modified", "", ""});
    remember("m", m);
    EXPECT_NE(ids["m"], "0");
    std::string c = run({"msgv_collapse_states", "0;1;1;", "msgv_collapse_states_are", "", "to 1 max_events 1"});
    remember("c", c);
    EXPECT_EQ(c, text(ids["c"] + ";"));
    EXPECT_NE(ids["c"], ids["m"]);
}

TEST_P(Runtime, ReplayThreadsAndStacksWithNoRun)
{
    const std::vector<Step> steps = {
        {"replay_start", "1;10;", "replay_started", text("0"), ""},
        {"replay_list_threads", "", "replay_threads_list", text("0"), ""},
        {"replay_list_stack", "10101010;", "replay_stack", text("0"), ""},
        {"replay_run", "", "replay_completed", text(""), ""},
        {"replay_run", "", "replay_completed", text(""), ""},
        {"replay_terminate", "", "replay_terminated", text(""), ""},
        {"list_threads", "", "threads_list", text(""), ""},
        {"current_thread", "", "current_thread_is", text(""), ""},
        {"exclude_threads", "1a;zz;", "threads_excluded", text(""), "thread 26 not found"},
        {"include_threads", "2b;", "threads_included", text(""), "thread 43 not found"},
        {"list_stack", "10101010;", "stack", text("0"), ""},
        {"list_full_stack", "10101010;", "full_stack", text("0"), ""},
        // The thread filter request is not served: the internal error.
        {"set_threadf", "1;", "error", errorPayload("MM_InternalError"), "Unexpected status == 44"},
    };
    for (const Step &s : steps)
        run(s);
}

TEST_P(Runtime, ObjectRequestsWithNoRun)
{
    const std::vector<Step> steps = {
        {"list_objects", "0;", "object_list", text("@" + nav->transferPath()), ""},
        {"get_object", "0;", "error", errorPayload("MM_InvalidId"), ""},
        {"get_object", "5;", "error", errorPayload("MM_InvalidId"), "object 5 not known"},
        {"created_where", "0;", "error", errorPayload("MM_ObjectDoesNotExist"), "object id of 0"},
        {"created_where", "6;", "error", errorPayload("MM_InvalidId"), "object 6 not known"},
        {"deleted_where", "0;", "error", errorPayload("MM_ObjectDoesNotExist"), ""},
        {"object_refs_to", "1;", "error", errorPayload("MM_ObjectNoLongerExists"), ""},
        {"object_refs_from", "0;", "error", errorPayload("MM_ObjectNoLongerExists"), ""},
        {"what_is_ref", "3;", "error", errorPayload("MM_InvalidId"), "reference 3 not known"},
        {"find_data_xref", "3;x;", "error", errorPayload("MM_InvalidDataViewId"), "data view 3 not known"},
    };
    for (const Step &s : steps)
        run(s);
    EXPECT_EQ(nav->transfer(), "0");
}

TEST_P(Runtime, DataBrowserWithNoRun)
{
    std::string g = run({"list_globals", "", "globals_list", "", ""});
    remember("g", g);
    const std::string globals = "{g};1;1;Globals;*[Global];000001;@;0";
    EXPECT_EQ(g, expand(text(globals)));
    const std::vector<Step> steps = {
        {"update_dataview", "{g};", "dataview_updated", text(globals), ""},
        {"update_dataview", "0;", "error", errorPayload("MM_InvalidDataViewId"), ""},
        {"list_autos", "0;", "error", errorPayload("MM_InvalidMessageId"), ""},
        // A data view's id is not a call descriptor's.
        {"list_autos", "{g};", "error", errorPayload("MM_InvalidMessageId"), "call descriptor {g} not known"},
        {"expand", "5;0;x;;", "error", errorPayload("MM_InvalidId"), ""},
        {"expand", "5;1;no_such_global;;", "error", errorPayload("MM_UnableToExpandDataItem"), ""},
        {"expand", "3;{g};item;;", "error", errorPayload("MM_UnableToExpandDataItem"), ""},
        {"expand", "2;{g};obj;;", "error", errorPayload("MM_InvalidId"), "expansion source {g} not known"},
        {"expand", "9;1;x;;", "error", errorPayload("MM_Unexpected"), "Unexpected expansion type 9"},
        {"expand_query_response", "0;1;2;", "error", errorPayload("MM_InvalidId"), ""},
        {"expand_query_response", "{g};1;2;", "error", errorPayload("MM_InvalidId"), "expansion {g} not known"},
        {"replace_value", "0;{g};x;", "error", errorPayload("MM_InvalidReplacementValue"), ""},
        {"replace_value", "0;{g};x;3;abc;", "error", errorPayload("MM_InvalidReplacementValue"), ""},
        {"replace_value", "0;0;x;1;5;", "error", errorPayload("MM_InvalidDataViewId"), "dv == 0"},
        {"evaluate", "0;4; \t  ;", "error", errorPayload("MM_NoInputSuppliedForExpressionEvaluator"), ""},
        {"evaluate", "0;3;1+2;", "error", errorPayload("MM_InternalError"), "Unexpected status == 4800"},
        {"free_dataview", "0;", "error", errorPayload("MM_InvalidDataViewId"), ""},
        {"free_dataview", "{g};", "dataview_free", text(""), ""},
        {"free_dataview", "{g};", "dataview_free", text(""), "Unable to find dataview {g}"},
        {"update_dataview", "{g};", "error", errorPayload("MM_InvalidDataViewId"), ""},
    };
    for (const Step &s : steps)
        run(s);
    std::string g2 = run({"list_globals", "", "globals_list", "", ""});
    remember("g2", g2);
    EXPECT_NE(ids["g2"], ids["g"]);   // ids are never given twice
    run({"free_all_dataviews", "", "dataviews_all_free", text(""), ""});
    run({"update_dataview", "{g2};", "error", errorPayload("MM_InvalidDataViewId"), ""});
}

// A new run cycle discards the data views: their ids name nothing after
// it, and the run requests that read the current stack find it empty.
TEST_P(Runtime, NextCycleDropsViewsAndKeepsAnEmptyStack)
{
    nav->load("prog");
    std::string g = run({"list_globals", "", "globals_list", "", ""});
    remember("g", g);
    nav->release("continue");
    nav->expect("starting");
    nav->release();
    EXPECT_EQ(nav->expect("information").lpText(), "MM_Loading");
    nav->release();
    EXPECT_EQ(nav->expect("information").lpText(), "MM_FailedToLoad");
    nav->release();
    nav->expect("completed");
    run({"update_dataview", "{g};", "dataview_updated", "", ""});
    nav->release();
    EXPECT_EQ(nav->expect("information").lpText(), "MM_Continuing");
    nav->release();
    nav->expect("starting");
    run({"update_dataview", "{g};", "error", errorPayload("MM_InvalidDataViewId"), "data view {g} not known"});
    run({"message_count", "0;", "message_count_is", text("0;0;0"), ""});
    // "run_into" releases the wait after reading the top of the stack.
    ASSERT_TRUE(nav->sendText("run_into"));
    EXPECT_EQ(nav->expect("information").lpText(), "MM_Reloading");
    nav->release();
    nav->expect("information");
    nav->release();
    nav->expect("completed");
    ASSERT_TRUE(nav->sendText("unload"));
    EXPECT_TRUE(exitedWith(nav->waitExit(), 0));
}

INSTANTIATE_TEST_SUITE_P(Builds, Runtime, testing::Values("kstrndb", "kstrndb_asan"),
                         [](const testing::TestParamInfo<std::string> &i) { return i.param; });

}  // namespace
