#include "navdisplay/displaymgr.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appstate/appstate.h>
#include <appdb/apthread.h>
#include <model/apdclass.h>
#include <model/apdfposn.h>
#include <model/apdmsg.h>
#include <model/apdthrd.h>
#include <navbase/fault.h>
#include <navbase/profile.h>
#include <navkit/navkit.h>
#include <navviews/windowidmgr.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/panel.h>
#include <navwidgets/icons.h>
#include <navwidgets/listbox.h>
#include <views/vnotifier.h>
#include <views/vwindow.h>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <string>

DisplayMgr *displaymgr = nullptr;
int DisplayMgr::running = 0;
int DisplayMgr::multiple_msgviews = 0;

V_DEFINE_CLASS(DisplayMgr, VObject)

namespace {

const char kSource[] = "displaymgr";

// The table of view kinds: window kind and X resource name set right
// before a view is made, whether the kind is a collection, the window icon
// of the list windows, whether its opener is a busy period (the per-thread
// views and the Source View are opened from inside other operations that
// bracket themselves) and whether an open view of the kind animates calls.
const DisplayViewKindInfo kKinds[kViewKinds] = {
    {kViewOrdered, "ordered view", 5, "OrderedView", 0, -1, 1, 1},
    {kViewCreationTree, "creation tree view", 1, "CreationView", 0, -1, 1, 1},
    {kViewFirstReference, "first reference view", 2, "ReferenceView", 0, -1, 1, 1},
    {kViewClass, "class view", 11, "AppClassView", 0, -1, 1, 1},
    {kViewCluster, "cluster view", 33, "ClusterView", 0, -1, 1, 1},
    {kViewSource, "source view", 10, "ActiveSourceView", 0, -1, 0, 1},
    {kViewCallTree, "call tree view", 38, "CallTreeView", 1, -1, 1, 0},
    {kViewStack, "stack view", 8, "StackView", 1, -1, 0, 1},
    {kViewFullStack, "full stack view", 9, "FullStackView", 1, -1, 0, 0},
    {kViewMessages, "message view", 7, "MessageView", 1, -1, 0, 1},
    {kViewObjectMessages, "object message view", 7, "MessageView", 1, -1, 1, 1},
    {kViewFunctionList, "function list", 13, "MethodList", 0, 15, 1, 0},
    {kViewFileList, "file list", 15, "FileList", 0, 11, 1, 0},
    {kViewModuleList, "module list", 16, "ModuleList", 0, 12, 1, 0},
    {kViewClassList, "class list", 14, "ClassList", 0, 10, 1, 0},
    {kViewClusterList, "cluster list", 32, "ClusterList", 0, 19, 1, 0},
    {kViewFilter, "filter view", 12, "FilterView", 0, 9, 1, 0},
    {kViewFilterReport, "filter report", 29, "ActivitySet", 0, -1, 1, 0},
};

DisplayViewFactory factories[kViewKinds] = {};


DisplayModel default_model;

// The application database as the navigator made it (null without one).
ApplicationDatabase *db() { return ApplicationDatabase::ApplBase(); }

}  // namespace

// ---- the table and the registry ------------------------------------------

const DisplayViewKindInfo &display_view_kind(DisplayViewKind kind)
{
    return kKinds[kind >= 0 && kind < kViewKinds ? kind : 0];
}

void DisplayHost::replay_finished()
{
    if (ApplicationDatabase *db = ApplicationDatabase::ApplBase())
        db->finish_replay();
    change_button_prompts(0);
}

void DisplayMgr::register_view(DisplayViewKind kind, DisplayViewFactory factory)
{
    if (kind >= 0 && kind < kViewKinds)
        factories[kind] = factory;
}

DisplayViewFactory DisplayMgr::registered_view(DisplayViewKind kind)
{
    return kind >= 0 && kind < kViewKinds ? factories[kind] : nullptr;
}

DisplayView::~DisplayView() = default;

// A view in a kit collection (views are not kit objects themselves: most
// are kit windows already).
class DisplayMgr::Holder : public VObject {
public:
    explicit Holder(DisplayView *v) : view(v) {}
    DisplayView *view;
};

// ---- the main window's defaults --------------------------------------------

void DisplayHost::view_switch_off(DisplayMgr &mgr, DisplayViewKind kind) { mgr.close_kind(kind); }

void DisplayHost::bring_up(DisplayMgr &mgr, DisplayViewKind kind)
{
    if (!mgr.count(kind))
        mgr.open(kind);
}

DisplayView *DisplayHost::bring_up_function_calltree(DisplayMgr &mgr, void *function)
{
    return mgr.count(kViewCallTree) ? nullptr : mgr.functiontree(function);
}

// ---- the application database's defaults -----------------------------------

bool DisplayModel::running() const { return ApplBase && ApplBase->running(); }
bool DisplayModel::replaying() const { return ApplBase && ApplBase->replaying(); }
bool DisplayModel::loaded() const { return db() && db()->executable_loaded(); }

void DisplayModel::update_threads()
{
    if (db())
        db()->update_threads();
}

int DisplayModel::thread_count() const { return db() ? db()->no_of_threads() : 0; }
ApplicationThread *DisplayModel::thread_at(int i) const { return db() ? db()->threadAt(i) : nullptr; }
ApplicationThread *DisplayModel::current_thread() const { return db() ? db()->current_thread() : nullptr; }
bool DisplayModel::live(ApplicationThread *t) const { return t && t->thread()->included(); }
bool DisplayModel::has_filtered_stack(ApplicationThread *t) const { return t && t->thread()->filtered_stack(); }
bool DisplayModel::has_full_stack(ApplicationThread *t) const { return t && t->thread()->full_stack(); }
const char *DisplayModel::thread_name(ApplicationThread *t) const { return t ? t->thread()->name() : nullptr; }

void DisplayModel::save_thread_settings(ApplicationThread *t)
{
    // The thread's view flags in the application's "threads" section: the
    // three views of the display manager are the last three of the six.
    if (!t || !profile_open())
        return;
    const char *name = t->number();
    char old[16] = {};
    GetQRKPrivateProfileString("threads", name, "1;1;1;1;1;1;", old, sizeof old, appinfo->get_appini());
    char value[16];
    snprintf(value, sizeof value, "%c;%c;%c;%d;%d;%d;", old[0] ? old[0] : '1', old[2] ? old[2] : '1',
             old[4] ? old[4] : '1', t->msgview_setting() ? 1 : 0, t->stackview_setting() ? 1 : 0,
             t->fullstackview_setting() ? 1 : 0);
    WriteQRKPrivateProfileString("threads", name, value, appinfo->get_appini());
}

bool DisplayModel::profile_open() const { return appinfo && appinfo->get_appini(); }

void DisplayModel::flush_profile()
{
    if (profile_open())
        FlushProfile(appinfo->get_appini());
}

void DisplayModel::clear_collected(VOrdCollect *returns)
{
    auto *r = dynamic_cast<ApdReturnMessage *>(returns ? returns->idAt(0) : nullptr);
    if (r && db())
        db()->clear_call_and_return(r->call().id(), r->id());
}

const char *DisplayModel::first_call_thread(VOrdCollect *calls) const
{
    auto *c = dynamic_cast<ApdMessage *>(calls ? calls->idAt(0) : nullptr);
    return c ? c->thread()->name() : nullptr;
}

void DisplayModel::configure_animation(int on, int may_empty_cache)
{
    if (db())
        db()->configure_animation(on, may_empty_cache);
}

// ---- construction -----------------------------------------------------------

DisplayMgr::DisplayMgr() = default;

DisplayMgr::DisplayMgr(DisplayHost *host, DisplayModel *model)
    : hostD(host), modelD(model ? model : &default_model)
{
    if (!hostD)
        hostD = ownHostD = new DisplayHost;
    for (int k = 0; k < kViewKinds; ++k)
        if (kKinds[k].many)
            slotsD[k].many = new VOrdCollect;
    windowIdMgrD = std::make_unique<WindowIdMgr>();
    register_callbacks();
    // While the program under study runs, the pointer over a list changes
    // nothing and the right button opens no menu.
    QRKListBox::applicationRunning = [] { return DisplayMgr::running; };
    navkit_hooks().setDisplayCursor = [](int shape) {
        if (displaymgr)
            displaymgr->set_cursor(shape, 1);
    };
    navkit_hooks().resetDisplayCursor = [](int shape) {
        if (displaymgr)
            displaymgr->set_cursor(shape, 0);
    };
}

namespace {
// The windows close in a fixed order: the views, then the lists.
const DisplayViewKind kClosingOrder[] = {
    kViewOrdered,      kViewStack,       kViewFullStack,    kViewMessages,      kViewCreationTree,
    kViewFirstReference, kViewClass,     kViewCallTree,     kViewSource,        kViewFilter,
    kViewFilterReport, kViewFunctionList, kViewFileList,    kViewModuleList,    kViewClassList,
    kViewClusterList,  kViewCluster,     kViewObjectMessages};
}  // namespace

DisplayMgr::~DisplayMgr()
{
    if (!modelD)
        return;   // the registry's empty instance
    unregister_callbacks();
    if (displaymgr == this)
        displaymgr = nullptr;
    for (DisplayViewKind k : kClosingOrder) {
        delete_all(k);
        delete slotsD[k].many;
        slotsD[k].many = nullptr;
    }
    delete ownHostD;
    // The global pseudo-object belongs to the views' run.
    if (db())
        db()->set_global_object_id(0);
}

void DisplayMgr::save_places()
{
    // A collection's views close last to first (delete_all).
    for (DisplayViewKind k : kClosingOrder)
        for (int i = count(k) - 1; i >= 0; --i)
            if (DisplayView *v = view(k, i))
                v->save_places();
}

int DisplayMgr::free()
{
    delete this;
    return 1;
}

void DisplayMgr::register_callbacks()
{
    if (!ApplBase)
        return;
    DBCallbacks &c = ApplBase->callbacks();
    c.Register(kTrigCallMessages, DisplayMgrFirstMessage, this);
    firstMessageCBRegisteredD = 1;
    c.Register(kTrigExpandQuery, DisplayMgrQuery, this);
    c.Register(kTrigCollectCalls, DisplayMgrGarbageCollectMsg, this);
    c.Register(kTrigRedrawReferences, DisplayMgrRedraw, this);
}

void DisplayMgr::unregister_callbacks()
{
    if (!ApplBase)
        return;
    DBCallbacks &c = ApplBase->callbacks();
    c.Unregister(kTrigExpandQuery, DisplayMgrQuery, this);
    c.Unregister(kTrigCollectCalls, DisplayMgrGarbageCollectMsg, this);
    c.Unregister(kTrigRedrawReferences, DisplayMgrRedraw, this);
    // Unregistering what is not registered is a fault of the registry.
    if (firstMessageCBRegisteredD)
        c.Unregister(kTrigCallMessages, DisplayMgrFirstMessage, this);
    firstMessageCBRegisteredD = 0;
}

// ---- the slots ---------------------------------------------------------------

DisplayView *DisplayMgr::view(DisplayViewKind kind, int i) const
{
    if (kind < 0 || kind >= kViewKinds)
        return nullptr;
    const Slot &s = slotsD[kind];
    if (!s.many)
        return i == 0 ? s.single : nullptr;
    auto *h = static_cast<Holder *>(s.many->idAt(i));
    return h ? h->view : nullptr;
}

int DisplayMgr::count(DisplayViewKind kind) const
{
    if (kind < 0 || kind >= kViewKinds)
        return 0;
    const Slot &s = slotsD[kind];
    return s.many ? s.many->count() : s.single ? 1 : 0;
}

DisplayViewKind DisplayMgr::kind_of(const DisplayView *v) const
{
    if (!v)
        return kViewKinds;
    for (int k = 0; k < kViewKinds; ++k)
        for (int i = 0, n = count(DisplayViewKind(k)); i < n; ++i)
            if (view(DisplayViewKind(k), i) == v)
                return DisplayViewKind(k);
    return kViewKinds;
}

DisplayView *DisplayMgr::add(DisplayViewKind kind, DisplayView *v)
{
    if (!v)
        return nullptr;
    Slot &s = slotsD[kind];
    if (s.many)
        s.many->add(new Holder(v));
    else
        s.single = v;
    return v;
}

void DisplayMgr::remove_and_delete(DisplayViewKind kind, DisplayView *v)
{
    Slot &s = slotsD[kind];
    if (s.many) {
        for (int i = 0; i < s.many->count(); ++i) {
            auto *h = static_cast<Holder *>(s.many->idAt(i));
            if (h->view == v) {
                s.many->removeAt(i);
                delete h;
                break;
            }
        }
    } else if (s.single == v) {
        s.single = nullptr;
    }
    delete v;
}

void DisplayMgr::delete_all(DisplayViewKind kind)
{
    Slot &s = slotsD[kind];
    if (!s.many) {
        DisplayView *v = s.single;
        s.single = nullptr;
        delete v;
        return;
    }
    // Last to first; each is out of the collection before it is deleted,
    // so a view's destructor never finds itself listed.
    while (s.many->count() > 0) {
        auto *h = static_cast<Holder *>(s.many->removeAt(s.many->count() - 1));
        DisplayView *v = h->view;
        delete h;
        delete v;
    }
}

void DisplayMgr::each(DisplayViewKind kind, void (DisplayView::*op)(), bool last_first)
{
    int n = count(kind);
    for (int j = 0; j < n; ++j) {
        DisplayView *v = view(kind, last_first ? n - 1 - j : j);
        if (v)
            (v->*op)();
    }
}

void DisplayMgr::switch_off(DisplayViewKind kind)
{
    if (hostD)
        hostD->view_switch_off(*this, kind);
    else
        close_kind(kind);
}

// ---- openers -------------------------------------------------------------------

DisplayView *DisplayMgr::open(DisplayViewKind kind, const DisplayViewRequest &request)
{
    if (kind < 0 || kind >= kViewKinds || !modelD)
        return nullptr;
    const DisplayViewKindInfo &info = kKinds[kind];
    DisplayViewFactory make = factories[kind];
    if (!make) {
        if (hostD)
            hostD->view_unavailable(kind);
        return nullptr;
    }
    // One window per single kind and one per-thread view per thread: asked
    // again, the open one comes forward instead of a second (the first
    // would be lost, and its window with it).
    DisplayView *open_already = nullptr;
    if (!info.many)
        open_already = slotsD[kind].single;
    else if (request.thread && (kind == kViewStack || kind == kViewFullStack || kind == kViewMessages))
        for (int i = 0, n = count(kind); i < n && !open_already; ++i)
            if (view(kind, i)->thread() == request.thread)
                open_already = view(kind, i);
    if (open_already) {
        if (VWindow *w = open_already->window()) {
            deiconiseWindow(w);
            w->bringToTop();
        }
        return open_already;
    }
    EggTimerPeriod busy(info.busy != 0);
    if (info.windowKind >= 0)
        set_motif_resource(info.windowKind);
    DisplayView *v = add(kind, make(*this, request));
    if (!v)
        return nullptr;
    if (info.iconKind >= 0) {
        if (VWindow *w = v->window()) {
            w->show(1);
            if (view_icons)
                if (auto *app = dynamic_cast<VAppView *>(w))
                    view_icons->setIconForView(app, info.iconKind);
        }
    }
    // Defaults give several kinds one place (100, 100): a window opened
    // on another is moved on, so that neither hides the other whole.
    place_clear(v);
    // A per-thread view made after the run completed shows the finished run.
    if (completedD && (kind == kViewMessages || kind == kViewStack)) {
        v->run();
        v->completed();
    }
    if (kind == kViewFullStack && hostD)
        hostD->fullstack_opened();
    if ((kind == kViewStack || kind == kViewFullStack) && slotsD[kViewSource].single)
        slotsD[kViewSource].single->select_msg_on_stack();
    return v;
}

std::vector<VWindow *> DisplayMgr::view_windows_besides(DisplayView *v)
{
    std::vector<VWindow *> others;
    for (int k = 0; k < kViewKinds; ++k)
        for (int i = 0, n = count(DisplayViewKind(k)); i < n; ++i)
            if (DisplayView *o = view(DisplayViewKind(k), i); o && o != v && o->window())
                others.push_back(o->window());
    return others;
}

std::vector<VWindow *> DisplayMgr::windows_in_sight()
{
    std::vector<VWindow *> windows = view_windows_besides(nullptr);
    if (hostD && hostD->main_window())
        windows.insert(windows.begin(), hostD->main_window());
    // The windows the views opened themselves: with the views alone a
    // class's Enumerations window opened right over its Data members
    // window. Those not shown are passed over by the placing.
    for (int i = 0; i < notifier.views().count(); ++i) {
        VWindow *w = static_cast<VAppView *>(notifier.views().idAt(i));
        if (w && std::find(windows.begin(), windows.end(), w) == windows.end())
            windows.push_back(w);
    }
    return windows;
}

std::function<std::vector<VWindow *>()> DisplayMgr::in_sight_of(DisplayMgr *dm)
{
    return [dm] { return dm ? dm->windows_in_sight() : std::vector<VWindow *>{}; };
}

void DisplayMgr::place_clear(DisplayView *v)
{
    VWindow *w = v ? v->window() : nullptr;
    if (!w)
        return;
    std::vector<VWindow *> others = windows_in_sight();
    others.erase(std::remove(others.begin(), others.end(), w), others.end());
    navwidgets::cascade_clear_of(w, others);
}

DisplayView *DisplayMgr::sourcedisplay()
{
    DisplayView *v = open(kViewSource);
    if (v)
        modelD->configure_animation(1, msgviews_are_up() ? 0 : 1);
    return v;
}

DisplayView *DisplayMgr::functiontree(void *function)
{
    DisplayViewRequest r;
    r.subject = function;
    DisplayView *v = open(kViewCallTree, r);
    return v ? v : view(kViewCallTree, 0);
}

namespace {
// Through the main window's switch, so that its entry and button follow (a
// kind with no window says so there); the view raised when it came.
DisplayView *brought_up(DisplayMgr &mgr, DisplayViewKind kind)
{
    mgr.host()->bring_up(mgr, kind);
    DisplayView *v = mgr.view(kind);
    if (v)
        if (VWindow *w = v->window()) {
            DisplayMgr::deiconiseWindow(w);
            w->bringToTop();
        }
    return v;
}
}  // namespace

void DisplayMgr::showclass(const char *name)
{
    // The caller's text may live in a buffer the view's work reuses.
    std::string copy = name ? name : "";
    if (DisplayView *v = brought_up(*this, kViewClass))
        v->showclass(copy.c_str());
}

void DisplayMgr::showfunction(void *function)
{
    DisplayView *v = hostD ? hostD->bring_up_function_calltree(*this, function)
                           : DisplayHost().bring_up_function_calltree(*this, function);
    if (!v)
        v = view(kViewCallTree, 0);
    if (!v)
        return;
    if (VWindow *w = v->window()) {
        deiconiseWindow(w);
        w->bringToTop();
    }
    v->showfunction(function);
}

DisplayView *DisplayMgr::class_view_up() { return brought_up(*this, kViewClass); }

void DisplayMgr::showfile(long long file)
{
    if (DisplayView *v = brought_up(*this, kViewFileList))
        v->showfile(file);
}

void DisplayMgr::highlight_classes(ApdClasses *classes, int replace)
{
    // The names are copied first: bringing the view up may fetch records
    // that replace the collection's.
    std::vector<std::string> names;
    for (int i = 0; classes && i < classes->count(); ++i)
        if (classes->classp(i).id() && classes->classp(i)->name())
            names.push_back(classes->classp(i)->name());
    if (DisplayView *v = class_view_up())
        v->highlight_classes(names, replace);
}

void DisplayMgr::edit_source_file(const char *file, int line) { hostD->edit_source_file(file, line); }

bool DisplayMgr::edit_source_at(Sp<ApdFilePosn> &where)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (!db || !where.id() || !where.operator->())
        return false;
    const char *file = db->ApdGetFullFileName(where->file());
    if (!file || !*file)
        return false;
    std::string name = file;   // the link's buffer is reused
    edit_source_file(name.c_str(), where->line());
    return true;
}

namespace {
DisplayMgr::FileViewOpener fileViewOpener = nullptr;
}

void DisplayMgr::register_file_view(FileViewOpener opener) { fileViewOpener = opener; }

bool DisplayMgr::showfile(const char *file, int line)
{
    return file && *file && fileViewOpener && fileViewOpener(*this, file, line);
}

namespace {
DisplayViewRequest thread_request(ApplicationThread *t, int x, int y)
{
    DisplayViewRequest r;
    r.thread = t;
    r.x = x;
    r.y = y;
    return r;
}
}  // namespace

DisplayView *DisplayMgr::create_msgdisplay(ApplicationThread *t, int x, int y)
{
    return open(kViewMessages, thread_request(t, x, y));
}

DisplayView *DisplayMgr::create_stackdisplay(ApplicationThread *t, int x, int y)
{
    return open(kViewStack, thread_request(t, x, y));
}

DisplayView *DisplayMgr::create_fullstackdisplay(ApplicationThread *t, int x, int y)
{
    return open(kViewFullStack, thread_request(t, x, y));
}

DisplayView *DisplayMgr::showmsgs(void *subject, int direction)
{
    DisplayViewRequest r;
    r.subject = subject;
    r.direction = direction;
    return open(kViewObjectMessages, r);
}

DisplayView *DisplayMgr::functionlist(const char *pattern)
{
    DisplayViewRequest r;
    r.pattern = pattern;
    return open(kViewFunctionList, r);
}

DisplayView *DisplayMgr::list_classes() { return count(kViewClassList) ? nullptr : open(kViewClassList); }

DisplayView *DisplayMgr::list_clusters() { return count(kViewClusterList) ? nullptr : open(kViewClusterList); }

void DisplayMgr::msgdisplay() { open_per_thread(kViewMessages, nullptr); }

void DisplayMgr::stackdisplay() { open_per_thread(kViewStack, nullptr); }

int DisplayMgr::full_stackdisplay()
{
    int result = 0;
    open_per_thread(kViewFullStack, &result);
    return result;
}

namespace {
int setting_of(ApplicationThread *t, DisplayViewKind kind)
{
    switch (kind) {
    case kViewMessages: return t->msgview_setting();
    case kViewStack: return t->stackview_setting();
    default: return t->fullstackview_setting();
    }
}

}  // namespace

int DisplayModel::view_setting(ApplicationThread *t, DisplayViewKind kind) const { return setting_of(t, kind); }

namespace {
void set_setting(ApplicationThread *t, DisplayViewKind kind, int on)
{
    switch (kind) {
    case kViewMessages: t->set_msgview_setting(on); break;
    case kViewStack: t->set_stackview_setting(on); break;
    default: t->set_fullstackview_setting(on); break;
    }
}
}  // namespace

// Opens one view per thread whose setting says it had one when the user
// last closed them, so the views come back as they were. Outside a run (and
// for message views while one view per thread is off) one view without a
// thread opens instead; full-stack views need a run.
void DisplayMgr::open_per_thread(DisplayViewKind kind, int *result)
{
    EggTimerPeriod busy;
    DisplayModel &m = *modelD;
    bool per_thread = m.running() && (kind != kViewMessages || multiple_msgviews);
    if (!per_thread) {
        if (kind != kViewFullStack)
            open(kind, {});
        return;
    }
    m.update_threads();
    ApplicationThread *current = m.current_thread();
    int n = m.thread_count();
    DisplayViewRequest r;
    int opened = 0;
    for (int i = 0; i < n; ++i) {
        ApplicationThread *t = m.thread_at(i);
        if (!t || !setting_of(t, kind) || !m.live(t))
            continue;
        if (kind == kViewStack && !m.has_filtered_stack(t))
            continue;
        if (kind == kViewFullStack && !m.has_full_stack(t)) {
            // The views opened so far stay open, but the answer is "none":
            // the main window's switch stays as it was.
            *result = 0;
            return;
        }
        r.thread = t;
        open(kind, r);
        r.x += 10;
        r.y += 25;
        ++opened;
        if (result)
            *result = 1;
    }
    if (!((current && opened == 0) || n == 0))
        return;
    r.thread = current;
    switch (kind) {
    case kViewMessages:
        open(kind, r);
        if (current)
            current->set_msgview_setting(1);
        m.flush_profile();
        break;
    case kViewStack:
        open(kind, r);
        if (current) {
            current->set_stackview_setting(1);
            m.save_thread_settings(current);
        }
        m.flush_profile();
        break;
    default:
        if (current && m.has_full_stack(current)) {
            if (result)
                *result = 1;
            open(kind, r);
            current->set_fullstackview_setting(1);
            m.save_thread_settings(current);
            m.flush_profile();
        }
        break;
    }
}

// ---- exits ---------------------------------------------------------------------

// The profile afterwards names exactly the threads that had a view of the
// kind open, which the per-thread opener brings back.
void DisplayMgr::record_thread_views(DisplayViewKind kind)
{
    DisplayModel &m = *modelD;
    bool may = m.profile_open() && (kind == kViewFullStack || m.current_thread());
    if (!may)
        return;
    for (int i = 0, n = m.thread_count(); i < n; ++i)
        if (ApplicationThread *t = m.thread_at(i)) {
            set_setting(t, kind, 0);
            m.save_thread_settings(t);
        }
    for (int i = 0, n = count(kind); i < n; ++i)
        if (ApplicationThread *t = view(kind, i)->thread()) {
            set_setting(t, kind, 1);
            m.save_thread_settings(t);
        }
}

void DisplayMgr::close_kind(DisplayViewKind kind)
{
    if (kind < 0 || kind >= kViewKinds || !modelD)
        return;
    switch (kind) {
    case kViewStack:
    case kViewFullStack:
    case kViewMessages:
        record_thread_views(kind);
        delete_all(kind);
        if (modelD->profile_open())
            modelD->flush_profile();
        return;
    case kViewFilter:
        // The filter view keeps its loaded files until the program is
        // unloaded: closing it only hides it.
        if (DisplayView *v = slotsD[kind].single)
            if (VWindow *w = v->window())
                w->hide();
        return;
    case kViewSource:
        // A Source View inside its own handling of a file request closes
        // when that handling ends; it is no longer ours from here on.
        if (DisplayView *v = slotsD[kind].single; v && v->busy_showing_file()) {
            slotsD[kind].single = nullptr;
            v->close_later();
            return;
        }
        delete_all(kind);
        return;
    default:
        delete_all(kind);
        return;
    }
}

void DisplayMgr::source_view_gone(DisplayView *v)
{
    if (slotsD[kViewSource].single == v)
        slotsD[kViewSource].single = nullptr;
}

void DisplayMgr::view_exit(DisplayView *v)
{
    DisplayViewKind kind = kind_of(v);
    switch (kind) {
    case kViewKinds:
        if (slotsD[kViewObjectMessages].many->count() > 0)
            report_fault(kSource, __LINE__, "ObjMsgView not found");
        else if (replayD)
            replayD->view_exit(v);
        return;
    case kViewCallTree:
        remove_and_delete(kind, v);
        if (count(kind) == 0)
            switch_off(kind);
        return;
    case kViewObjectMessages:
        remove_and_delete(kind, v);
        return;
    case kViewStack:
    case kViewFullStack:
    case kViewMessages: {
        for (int i = 0; i < slotsD[kind].many->count(); ++i) {
            auto *h = static_cast<Holder *>(slotsD[kind].many->idAt(i));
            if (h->view == v) {
                slotsD[kind].many->removeAt(i);
                delete h;
                break;
            }
        }
        if (count(kind) == 0) {
            switch_off(kind);
            if (kind == kViewMessages && modelD->loaded())
                hostD->replay_finished();
        } else if (ApplicationThread *t = v->thread()) {
            set_setting(t, kind, 0);
            // A full-stack view's setting changes in memory only.
            if (kind != kViewFullStack)
                modelD->save_thread_settings(t);
        }
        delete v;
        return;
    }
    default:
        switch_off(kind);
        return;
    }
}

// ---- raising -------------------------------------------------------------------

int DisplayMgr::deiconiseWindow(VWindow *w)
{
    Widget widget = w ? w->widget() : nullptr;
    if (!widget || !XtIsRealized(widget))
        return 0;
    Display *d = XtDisplay(widget);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, XtWindow(widget), &a) || a.map_state != IsUnviewable)
        return 0;
    // Mapped but an ancestor is not: the shell is iconified. Unmapping and
    // mapping the top-level shell brings it back under every manager.
    Widget shell = widget;
    while (XtParent(shell) && !XtIsTopLevelShell(shell))
        shell = XtParent(shell);
    XUnmapWindow(d, XtWindow(shell));
    XMapWindow(d, XtWindow(shell));
    XFlush(d);
    return 1;
}

void DisplayMgr::raise(DisplayViewKind kind)
{
    int n = count(kind);
    if (kind == kViewCallTree && n > 1)
        n = 1;
    for (int j = 0; j < n; ++j) {
        DisplayView *v = view(kind, kKinds[kind].many && kind != kViewCallTree ? n - 1 - j : j);
        if (VWindow *w = v ? v->window() : nullptr) {
            deiconiseWindow(w);
            w->bringToTop();
        }
    }
}

// ---- queries -------------------------------------------------------------------

int DisplayMgr::msgviews_are_up() const { return count(kViewMessages) > 0 || count(kViewObjectMessages) > 0; }

int DisplayMgr::animation_required() const
{
    for (int k = 0; k < kViewKinds; ++k)
        if (kKinds[k].animates && count(DisplayViewKind(k)))
            return 1;
    return 0;
}

namespace {
DisplayView *for_thread(const DisplayMgr &m, DisplayViewKind kind, const char *name, bool first_anyway)
{
    if (!name || first_anyway)
        return m.view(kind, 0);
    for (int i = 0, n = m.count(kind); i < n; ++i) {
        DisplayView *v = m.view(kind, i);
        const char *t = v ? v->thread_name() : nullptr;
        if (t && strcmp(t, name) == 0)
            return v;
    }
    return nullptr;
}
}  // namespace

DisplayView *DisplayMgr::stackview_for_thread(const char *name) const
{
    return for_thread(*this, kViewStack, name, false);
}

DisplayView *DisplayMgr::full_stackview_for_thread(const char *name) const
{
    return for_thread(*this, kViewFullStack, name, false);
}

DisplayView *DisplayMgr::msgview_for_thread(const char *name) const
{
    return for_thread(*this, kViewMessages, name, !multiple_msgviews);
}
