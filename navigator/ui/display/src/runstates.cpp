// The run states of the traced program passed on to every open view, and
// the data-model call-backs of the display manager. The order in which the
// views hear of a state is fixed by the tables below: views that draw the
// run first, then the lists, then the per-thread and message views.
#include "navdisplay/displaymgr.h"

#include <appstate/appstate.h>
#include <appdb/apthread.h>
#include <navbase/fault.h>
#include <navwidgets/eggtimer.h>

namespace {

const char kSource[] = "displaymgr";

using Op = void (DisplayView::*)();

// One step of a fan-out: an operation on every open view of a kind, first
// to last unless `lastFirst`.
struct Step {
    DisplayViewKind kind;
    Op op;
    bool lastFirst;
};

const Step kToRun[] = {
    {kViewOrdered, &DisplayView::run, false},      {kViewCreationTree, &DisplayView::run, false},
    {kViewFirstReference, &DisplayView::run, false}, {kViewClass, &DisplayView::run, false},
    {kViewClassList, &DisplayView::run, false},    {kViewCluster, &DisplayView::run, false},
    {kViewClusterList, &DisplayView::run, false},  {kViewFilter, &DisplayView::run, false},
    {kViewSource, &DisplayView::run, false},       {kViewFilterReport, &DisplayView::run, false},
};
const Step kToRunMessages[] = {
    {kViewStack, &DisplayView::run, false},
    {kViewMessages, &DisplayView::run, false},
    {kViewObjectMessages, &DisplayView::run, false},
};

const Step kHalt[] = {
    {kViewOrdered, &DisplayView::halt, false},      {kViewCreationTree, &DisplayView::halt, false},
    {kViewFirstReference, &DisplayView::halt, false}, {kViewClass, &DisplayView::halt, false},
    {kViewClassList, &DisplayView::halt, false},    {kViewClusterList, &DisplayView::halt, false},
    {kViewCluster, &DisplayView::halt, false},      {kViewFilter, &DisplayView::halt, false},
    {kViewFilterReport, &DisplayView::halt, false}, {kViewSource, &DisplayView::halt, false},
};
const Step kHaltMessages[] = {
    {kViewStack, &DisplayView::halt, false},
    {kViewMessages, &DisplayView::halt, false},
    {kViewObjectMessages, &DisplayView::halt, false},
};

const Step kCompleted[] = {
    {kViewCreationTree, &DisplayView::halt, false},   {kViewCreationTree, &DisplayView::completed, false},
    {kViewFirstReference, &DisplayView::halt, false}, {kViewFirstReference, &DisplayView::completed, false},
    {kViewOrdered, &DisplayView::halt, false},        {kViewOrdered, &DisplayView::completed, false},
    {kViewFilter, &DisplayView::halt, false},         {kViewFilterReport, &DisplayView::halt, false},
    {kViewCluster, &DisplayView::halt, false},        {kViewCluster, &DisplayView::completed, false},
    {kViewStack, &DisplayView::completed, false},     {kViewMessages, &DisplayView::completed, false},
    {kViewObjectMessages, &DisplayView::completed, false}, {kViewSource, &DisplayView::completed, false},
    {kViewClass, &DisplayView::completed, false},     {kViewClassList, &DisplayView::completed, false},
};

const Step kTerminate[] = {
    {kViewOrdered, &DisplayView::terminate, false},     {kViewCreationTree, &DisplayView::terminate, false},
    {kViewFirstReference, &DisplayView::terminate, false}, {kViewFilterReport, &DisplayView::terminate, false},
    {kViewClass, &DisplayView::terminate, false},       {kViewClassList, &DisplayView::terminate, false},
    {kViewClusterList, &DisplayView::terminate, false}, {kViewCluster, &DisplayView::terminate, false},
    {kViewSource, &DisplayView::terminate, false},
};

const Step kClear[] = {
    {kViewOrdered, &DisplayView::clear, false},     {kViewCreationTree, &DisplayView::clear, false},
    {kViewFirstReference, &DisplayView::clear, false}, {kViewCluster, &DisplayView::clear, false},
    {kViewSource, &DisplayView::clear, false},      {kViewStack, &DisplayView::clear, false},
};

// Closed through the main window's switches when the program goes.
const DisplayViewKind kClosedOnUnload[] = {
    kViewClass,       kViewCallTree,    kViewFunctionList, kViewFileList, kViewModuleList,
    kViewClassList,   kViewClusterList, kViewCluster,      kViewSource,
};
const Step kUnload[] = {
    {kViewCreationTree, &DisplayView::unload, false},
    {kViewFirstReference, &DisplayView::unload, false},
    {kViewOrdered, &DisplayView::unload, false},
    {kViewStack, &DisplayView::remove_fileviews, false},
};

const Step kLoaded[] = {
    {kViewCreationTree, &DisplayView::loaded, false},
    {kViewFirstReference, &DisplayView::loaded, false},
    {kViewOrdered, &DisplayView::loaded, false},
};


}  // namespace

template <size_t N>
static void fan_out(DisplayMgr &m, const Step (&steps)[N])
{
    for (const Step &s : steps) {
        int n = m.count(s.kind);
        for (int j = 0; j < n; ++j) {
            DisplayView *v = m.view(s.kind, s.lastFirst ? n - 1 - j : j);
            if (v)
                (v->*s.op)();
        }
    }
}

void DisplayMgr::set_views_to_run()
{
    if (modelD->replaying()) {
        if (replayD)
            replayD->run();
        return;
    }
    fan_out(*this, kToRun);
    enable_buttons_and_menus(0);
    fan_out(*this, kToRunMessages);
    terminatedD = 0;
    completedD = 0;
}

void DisplayMgr::run()
{
    set_views_to_run();
    if (!modelD->replaying() && count(kViewFullStack)) {
        delete_all(kViewFullStack);
        hostD->fullstack_removed();
    }
    running = 1;
}

void DisplayMgr::halt()
{
    if (modelD->replaying()) {
        if (replayD)
            replayD->halt();
        running = 0;
        return;
    }
    fan_out(*this, kHalt);
    enable_buttons_and_menus(1);
    fan_out(*this, kHaltMessages);
    running = 0;
}

void DisplayMgr::completed()
{
    EggTimerPeriod busy;
    set_views_to_run();
    completedD = 1;
    fan_out(*this, kCompleted);
    running = 0;
    enable_buttons_and_menus(1);
}

void DisplayMgr::terminate()
{
    EggTimerPeriod busy;
    if (terminatedD)
        return;
    fan_out(*this, kTerminate);
    if (count(kViewFullStack))
        switch_off(kViewFullStack);
    // With threads the per-thread views close through the main window's
    // switches, which record which threads had one; without, each is told.
    static const DisplayViewKind perThread[] = {kViewStack, kViewMessages};
    for (DisplayViewKind k : perThread) {
        if (ApplicationThread::thread_support() && count(k))
            switch_off(k);
        else
            each(k, &DisplayView::terminate, true);
    }
    delete_all(kViewObjectMessages);
    if (replayD)
        replayD->deletereplayviews();
    running = 0;
    terminatedD = 1;
    enable_buttons_and_menus(1);
    if (!firstMessageCBRegisteredD && ApplBase) {
        ApplBase->callbacks().Register(kTrigCallMessages, DisplayMgrFirstMessage, this);
        firstMessageCBRegisteredD = 1;
    }
}

void DisplayMgr::clear()
{
    EggTimerPeriod busy;
    fan_out(*this, kClear);
    for (int i = 0, n = count(kViewMessages); i < n; ++i) {
        DisplayView *v = view(kViewMessages, i);
        v->clear();
        v->destroy_query_for_view();
    }
}

void DisplayMgr::unload()
{
    terminate();
    for (DisplayViewKind k : {kViewFilter, kViewFilterReport})
        if (count(k)) {
            switch_off(k);
            delete_all(k);
        }
    for (DisplayViewKind k : kClosedOnUnload)
        if (count(k))
            switch_off(k);
    fan_out(*this, kUnload);
    if (count(kViewStack))
        switch_off(kViewStack);
    each(kViewMessages, &DisplayView::remove_fileviews);
    if (replayD)
        replayD->deletereplayviews();
    completedD = 0;
    // The next program starts with the activity set it loads.
    setChangedD = 0;
}

void DisplayMgr::loaded() { fan_out(*this, kLoaded); }

void DisplayMgr::replay_started(int first, int last, DisplayView *v)
{
    // The source views' run options are the replay's while it lasts.
    enable_sourceview_run_options(0);
    if (replayD)
        replayD->replaycreate(first, last, v);
}

void DisplayMgr::replay_completed()
{
    if (replayD)
        replayD->replayend();
}

void DisplayMgr::replay_terminated()
{
    if (replayD)
        replayD->rerun();
}

void DisplayMgr::firstmsg(VOrdCollect *calls)
{
    if (!firstMessageCBRegisteredD) {
        report_fault(kSource, __LINE__, "DisplayMgrFirstMessage called with firstMessageCBRegisteredD FALSE");
        return;
    }
    hostD->passed_first_message();
    const char *name = modelD->first_call_thread(calls);
    if (DisplayView *s = stackview_for_thread(nullptr))
        s->set_thread_and_title(name);
    if (DisplayView *m = view(kViewMessages, 0))
        m->set_thread_and_title(name);
    firstMessageCBRegisteredD = 0;
}

void DisplayMgr::collect_calls(VOrdCollect *returns)
{
    if (!returns)
        return;
    if (msgviews_are_up() || modelD->replaying()) {
        // The call and its return stay in the message cache for the views
        // and the replay; a view that keeps the list owns it from here, and
        // no second view is asked.
        for (int k = 0; k < kViewKinds; ++k)
            for (int i = 0, n = count(DisplayViewKind(k)); i < n; ++i) {
                DisplayView *v = view(DisplayViewKind(k), i);
                if (v && v->keep_collected_calls(returns))
                    return;
            }
    } else {
        modelD->clear_collected(returns);
    }
    returns->freeContents();
    delete returns;
}

// ---- the data-model call-backs --------------------------------------------------

int DisplayMgrFirstMessage(void *data, va_list args)
{
    auto *calls = va_arg(args, VOrdCollect *);
    static_cast<DisplayMgr *>(data)->firstmsg(calls);
    return -1;
}

int DisplayMgrQuery(void *data, va_list args)
{
    static_cast<DisplayMgr *>(data)->expand_query(va_arg(args, char *));
    return 1;
}

int DisplayMgrGarbageCollectMsg(void *data, va_list args)
{
    // The engine link frees the collection it fired with; the display
    // manager takes its records into a list of its own, which then has
    // exactly one owner whatever the views do with it.
    auto *given = va_arg(args, VOrdCollect *);
    if (!given)
        return 1;
    auto *mine = new VOrdCollect(given->count() > 0 ? given->count() : 1);
    while (given->count() > 0)
        mine->add(given->removeAt(0));
    static_cast<DisplayMgr *>(data)->collect_calls(mine);
    return 1;
}

int DisplayMgrRedraw(void *data, va_list)
{
    static_cast<DisplayMgr *>(data)->redrawReferencesLater();
    return 1;
}
