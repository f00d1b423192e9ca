#include "navmessages/stackview.h"

#include <appdb/apdb_model.h>
#include <appdb/appinfo.h>
#include <appdb/apthread.h>
#include <appdb/dbcallbacks.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navdisplay/displaymgr.h>
#include <navdisplay/displrecs.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <navviews/viewentry.h>
#include <navwidgets/eggtimer.h>
#include <views/vcollect.h>
#include <views/vnotifier.h>

#include <algorithm>
#include <cstring>

extern VClass AppVizoViewCls;
V_DEFINE_CLASS(StackView, AppVizoView)

namespace {
const char kSource[] = "stackview";

const GString *title_text(const char *key)
{
    static const GString none("");
    const GString *t = GStringTables::GetGString(0, key);
    return t ? t : &none;
}

bool has_appini() { return appinfo && appinfo->get_appini() && appinfo->get_appini()[0]; }
}  // namespace

StackView::StackView() = default;

StackView::StackView(ModelDatabase *db, DisplayMgr *dm, ApplicationThread *thread, int x_offset, int y_offset,
                     int full)
    : AppVizoView(db, dm, StyleDefault, VFrame(kX + x_offset, kY + y_offset, kWidth, kHeight)),
      stack_thread(thread), full_stack_view(full ? 1 : 0), stack_x_offset(x_offset), stack_y_offset(y_offset)
{
    VizoMenuMethods methods = {
        {methodOf(AppVizoView, clearexpansions), methodOf(AppVizoView, clearbrowser),
         methodOf(AppVizoView, clearbrowsers), methodOf(AppVizoView, clearautos),
         methodOf(AppVizoView, clearexpressions), methodOf(StackView, m_exit)},
        {methodOf(StackView, m_not_yet), methodOf(StackView, m_not_yet), methodOf(StackView, m_not_yet),
         methodOf(StackView, m_not_yet)},
        {methodOf(StackView, m_find), methodOf(StackView, m_repeat_find)},
    };
    drawing_area->menus = new VizoMenuCollection("stckview", this, methods);
    drawing_area->menus->enable(kDismissMenu, 0, 5, 0, 1, 2, 3, 4);
    // The list holds the calls alone: the side panes, the display options
    // and writing to a file are not offered here yet.
    drawing_area->menus->enable(kViewMenu, 0, 4, 0, 1, 2, 3);

    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    move(x, y, w, h);
    set_motif_resource(full_stack_view ? 9 : 8);   // "FullStackView" / "StackView"
    list = new QRKListBox(0, 0, w, h, this, 0, 0, 0);
    list->set_font(QRKListBox::default_fontname(), QRKListBox::default_fontsize());
    for (VAttachSide side : {AttachLeft, AttachRight, AttachTop, AttachBottom})
        list->attachWin(side, AttachFrame, 0);
    frameChildren(-1, -1, 0);
    set_title();
    fill_stack();
    list->set_to_bottom();

    if (ApplBase) {
        registered_ = ApplBase;
        ApplBase->callbacks().Register(kTrigCallMessages, StackViewAddMessage, this);
        ApplBase->callbacks().Register(kTrigReturnMessages, StackViewAddReturn, this);
    }
}

StackView::~StackView()
{
    unregister();
    if (widget())
        savesettings();
}

void StackView::unregister()
{
    // The database may have gone first (it takes its registry with it).
    if (registered_ && registered_ == ApplBase) {
        ApplBase->callbacks().Unregister(kTrigCallMessages, StackViewAddMessage, this);
        ApplBase->callbacks().Unregister(kTrigReturnMessages, StackViewAddReturn, this);
    }
    registered_ = nullptr;
}

// ---- the stack -----------------------------------------------------------------

ApdMessages *StackView::apdstack()
{
    if (!stack_thread)
        return nullptr;
    Sp<ApdThread> &t = stack_thread->thread();
    if (!t.pio())
        return nullptr;
    // The kept stack is the one of the last stop: asked for anew.
    if (full_stack_view) {
        t->free_full_stack();
        return t->full_stack();
    }
    t->free_filtered_stack();
    return t->filtered_stack();
}

void StackView::append_line(Sp<ApdCallMessage> &call, const char *name)
{
    std::string text = name ? name : "";
    Thread colour(stack_thread);
    colour.set_colour_and_pen();
    list->appendString(text.data(), 1, colour.colour());
    calls_.push_back(call);
}

void StackView::fill_stack()
{
    ApdMessages *stack = apdstack();
    EggTimerPeriod busy(stack != nullptr);
    list->hide_updates(1);
    for (int i = 0, n = stack ? stack->count() : 0; i < n; ++i) {
        Sp<ApdMessage> &m = stack->message(i);
        Sp<ApdCallMessage> call(m.id(), m.type(), m.pio());
        append_line(call, call.pio() ? call->name() : nullptr);
    }
    list->hide_updates(0);
}

bool StackView::own_thread(const Sp<ApdThread> &thread) const
{
    return stack_thread && thread.id() == stack_thread->thread().id();
}

void StackView::addcall(ApdCallMessage *record)
{
    if (!record || !own_thread(record->thread()))
        return;
    // The notice's record goes with the notice: the line keeps a handle
    // that finds the call in the message cache.
    Sp<ApdCallMessage> call(record->id(), record->thing_type());
    append_line(call, record->name());
    list->set_to_bottom();
}

void StackView::addreturn()
{
    if (calls_.empty())
        return;
    calls_.pop_back();
    list->deleteString(list->count() - 1);
    list->set_to_bottom();
}

int StackView::StackViewAddMessage(void *view, va_list args)
{
    auto *calls = va_arg(args, VOrdCollect *);
    if (auto *call = calls && calls->count() > 0 ? dynamic_cast<ApdCallMessage *>(calls->idAt(0)) : nullptr)
        static_cast<StackView *>(view)->addcall(call);
    return 1;
}

int StackView::StackViewAddReturn(void *view, va_list args)
{
    auto *returns = va_arg(args, VOrdCollect *);
    auto *ret = returns && returns->count() > 0 ? dynamic_cast<ApdReturnMessage *>(returns->idAt(0)) : nullptr;
    auto *v = static_cast<StackView *>(view);
    if (ret && v->own_thread(ret->thread()))
        v->addreturn();
    return 1;
}

void StackView::select_message(Sp<ApdCallMessage> call)
{
    ApdCallMessage *wanted = call.operator->();
    if (!wanted)
        return;
    for (size_t i = 0; i < calls_.size(); ++i) {
        ApdCallMessage *c = calls_[i].pio() ? calls_[i].operator->() : nullptr;
        if (c && c->stackid() == wanted->stackid()) {
            list->selectPos(int(i) + 1);
            return;
        }
    }
}

void StackView::redraw_for_threads()
{
    EggTimerPeriod busy;
    calls_.clear();
    list->clearList();
    fill_stack();
    list->set_to_bottom();
}

void StackView::clear()
{
    stack_thread = nullptr;
    calls_.clear();
    list->clearList();
    AppVizoView::clear();
}

std::vector<std::string> StackView::lines() const
{
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->stringAt(i).gets());
    return out;
}

// ---- title and thread ------------------------------------------------------------

const char *StackView::get_thread_name() const
{
    if (!stack_thread)
        return nullptr;
    Sp<ApdThread> &t = stack_thread->thread();
    return t.pio() ? t->name() : nullptr;
}

void StackView::set_title()
{
    const char *app = appinfo ? appinfo->get_appname() : nullptr;
    GString title;
    const char *thread = get_thread_name();
    if (app && thread && ApplicationThread::thread_support() && stack_thread->thread().id() != kApdDefaultThread) {
        const char *key = ApplicationThread::task_support()
                              ? (full_stack_view ? "FULL_STACK_VIEW_FOR_TASK_TITLE" : "STACK_VIEW_FOR_TASK_TITLE")
                              : (full_stack_view ? "FULL_STACK_VIEW_FOR_THREAD_TITLE" : "STACK_VIEW_FOR_THREAD_TITLE");
        title.gsprintf(title_text("TITLE_FORMAT_APP_FOR"), title_text(key)->text(), thread, app);
    } else if (app) {
        title.gsprintf(title_text("TITLE_FORMAT_APP"), title_text(titleKey())->text(), app);
    } else {
        title.gsprintf(title_text("TITLE_FORMAT"), title_text(titleKey())->text());
    }
    if (title.text())
        setTitle(title.text());
}

void StackView::set_thread_and_title(const char *name)
{
    const char *app = appinfo ? appinfo->get_appname() : nullptr;
    if (ApplicationThread::thread_support() && app) {
        const char *key = ApplicationThread::task_support()
                              ? (full_stack_view ? "FULL_STACK_VIEW_FOR_TASK_TITLE" : "STACK_VIEW_FOR_TASK_TITLE")
                              : (full_stack_view ? "FULL_STACK_VIEW_FOR_THREAD_TITLE" : "STACK_VIEW_FOR_THREAD_TITLE");
        GString title;
        title.gsprintf(title_text("TITLE_FORMAT_APP_FOR"), title_text(key)->text(), name ? name : "", app);
        if (title.text())
            setTitle(title.text());
    }
    if (!stack_thread)
        if (ModelDatabase *db = ModelDatabase::instance())
            stack_thread = db->current_thread();
}

// ---- settings ------------------------------------------------------------------

std::string StackView::thread_section() const
{
    if (!stack_thread || !ApplicationThread::thread_support() || !has_appini())
        return "";
    return std::string(section()) + stack_thread->number();
}

void StackView::getsize(int *x, int *y, int *w, int *h)
{
    std::string per_thread = thread_section();
    if (!per_thread.empty()) {
        const char *ini = appinfo->get_appini();
        *x = GetQRKPrivateProfileInt(per_thread.c_str(), "x", stack_x_offset + kX, ini);
        *y = GetQRKPrivateProfileInt(per_thread.c_str(), "y", stack_y_offset + kY, ini);
        *w = GetQRKPrivateProfileInt(per_thread.c_str(), "w", kWidth, ini);
        *h = GetQRKPrivateProfileInt(per_thread.c_str(), "h", kHeight, ini);
        return;
    }
    *x = profile_int(section(), "x", kX) + stack_x_offset;
    *y = profile_int(section(), "y", kY) + stack_y_offset;
    *w = profile_int(section(), "w", kWidth);
    *h = profile_int(section(), "h", kHeight);
}

void StackView::savesize()
{
    if (isIconic()) {
        profile_write(section(), "iconic", "1");
        return;
    }
    profile_write(section(), "iconic", "0");
    int x, y, w, h;
    getAbs(&x, &y, &w, &h);
    std::string per_thread = thread_section();
    if (per_thread.empty()) {
        x -= stack_x_offset;
        y -= stack_y_offset;
    }
    keepOnScreen(&x, &y, w, h);
    for (auto [key, v] : {std::pair{"x", x}, {"y", y}, {"w", w}, {"h", h}}) {
        if (per_thread.empty())
            profile_write(section(), key, std::to_string(v).c_str());
        else
            WriteQRKPrivateProfileString(per_thread.c_str(), key, std::to_string(v).c_str(), appinfo->get_appini());
    }
}

void StackView::savedisplayopts()
{
    // The side panes are not built: both stay as the profile holds them.
    for (const char *key : {"source", "destination"})
        profile_write(section(), key, std::to_string(profile_int(section(), key, 1)).c_str());
}

void StackView::savesettings()
{
    if (!widget())
        return;
    savesize();
    savedisplayopts();
    if (has_appini())
        FlushProfile(appinfo->get_appini());
}

long StackView::exit(VObject *)
{
    hide();
    if (drawing_area->displaymgr && entry)
        drawing_area->displaymgr->view_exit(entry);
    return 1;
}

bool StackView::close()
{
    // The display manager deletes a view it holds; the kit must not.
    bool held = drawing_area->displaymgr && entry;
    exit(nullptr);
    return !held;
}

long StackView::m_find(VObject &)
{
    list->find();
    return 1;
}

long StackView::m_repeat_find(VObject &)
{
    list->repeat_find();
    return 1;
}

long StackView::m_not_yet(VObject &)
{
    report_fault(kSource, __LINE__, "This command: not available in this release of the navigator");
    return 0;
}

// ---- the display manager ---------------------------------------------------------

namespace {
class StackViewEntry : public AppViewEntry<StackView> {
public:
    using AppViewEntry::AppViewEntry;
    ApplicationThread *thread() const override { return view->stack_thread; }
    const char *thread_name() const override { return view->get_thread_name(); }
    void set_thread_and_title(const char *name) override { view->set_thread_and_title(name); }
    void select_message(Sp<ApdCallMessage> call) override { view->select_message(call); }
    void redraw_for_threads() override { view->redraw_for_threads(); }
    void clear() override { view->clear(); }
    void savesettings() override { view->savesettings(); }
    void set_display_name(const char *name) override { view->set_display_name(name); }
};

template <int Full>
DisplayView *open_stack_view(DisplayMgr &mgr, const DisplayViewRequest &r)
{
    auto *v = new StackView(ModelDatabase::instance(), &mgr, r.thread, r.x, r.y, Full);
    v->show();
    return new StackViewEntry(v);
}
}  // namespace

void register_stack_views()
{
    DisplayMgr::register_view(kViewStack, open_stack_view<0>);
    DisplayMgr::register_view(kViewFullStack, open_stack_view<1>);
}
