/*
 * Shows the call stack of one thread as a list of calls, in a filtered and a full variant that
 * share all the code and differ by full_stack_view. refill() is the path the constructor, the
 * options dialog and a thread redraw share: it empties the list, asks the thread for its stack
 * again and builds an entry for each call, with pane rows for just the last viewable_lines. From
 * then on first_line ties the two together, pane row r being entry first_line + r. Placement and
 * pane choices are read from the profile on opening and written back by savesettings(), which has
 * to run while the view is still visible. The display manager reaches the view through
 * StackViewEntry.
 */
#include "navmessages/stackview.h"

#include "navmessages/msgoptions.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appdb/apthread.h>
#include <model/apdthrd.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/icons.h>
#include <views/vbars.h>

#include <algorithm>

V_DEFINE_CLASS(StackView, MsgView)

namespace {

constexpr int kStackIcon = 6, kFullStackIcon = 7;

// The result is never null, so callers can use ->text() directly. An unknown key gives an empty
// text, held in a static so that the pointer stays valid after the return.
const GString *title_text(const char *key)
{
    static const GString none("");
    const GString *t = GStringTables::GetGString(0, key);
    return t ? t : &none;
}

// A null appinfo, a null path and an empty path all count as having no application profile. Code
// here calls appinfo->get_appini() without further checks only after this has returned true.
bool has_appini() { return appinfo && appinfo->get_appini() && appinfo->get_appini()[0]; }

}  // namespace

StackView::StackView() = default;

StackView::StackView(DisplayMgr *dm, ApplicationThread *thread, int x_offset, int y_offset, int full)
    : MsgView(dm, StackBase{}), stack_thread(thread), full_stack_view(full ? 1 : 0), stack_x_offset(x_offset),
      stack_y_offset(y_offset)
{
    // getsize() uses stack_thread and both offsets, so it can run only because the initialiser
    // list has already set them.
    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    (*this)(VFrame(x, y, w, h), StyleCloseBox | StyleSizable | StyleMaximize | StyleMinimize | StyleCaption);
    // Every item runs the message view's command; the options are the
    // stack view's own (reconfigure is virtual).
    menus = new VizoMenuCollection("stckview", this, menuMethods());
    menus->enable(DismissMenu, 0, 5, 0, 1, 2, 3, 4);
    // The level option is never offered and stays 0.
    msg_options = read_msgmode(full_stack_view ? kFullStackOptions : kStackOptions);
    msg_options.msglevel = 0;
    const char *s = stack_section();
    // An iconic view gets the minimized style and is not moved; the frame above already carries
    // its restored position.
    bool iconic = profile_int(s, "iconic", 0) != 0;
    if (iconic)
        addStyle(StyleMinimized);
    else
        move(x, y, w, h);
    create_scrollbar();
    create_displays(profile_int(s, "source", 1) != 0, profile_int(s, "destination", 1) != 0);
    set_title();
    show();
    laying_out = 0;
    // This has to be known before refill(), because fill_stack() uses it to decide which calls get
    // pane rows and which become list entries only.
    viewable_lines = message_pane->rows_in(client_rows_height());
    page_increment = viewable_lines;
    refill();
    if (view_icons)
        view_icons->setIconForView(this, full_stack_view ? kFullStackIcon : kStackIcon);
    register_triggers(true);
}

StackView::~StackView()
{
    // The display manager's entry saves the settings before it hides the
    // view; a view deleted directly saves them here.
    if (menus && !isHidden())
        savesettings();
}

// ---- the stack -----------------------------------------------------------------

ApdMessages *StackView::apdstack()
{
    // Without a thread, or with one whose data is not loaded, there is no stack to ask for.
    // Callers must accept a null result as an empty stack.
    if (!stack_thread)
        return nullptr;
    Sp<ApdThread> &t = stack_thread->thread();
    if (!t.pio())
        return nullptr;
    // The kept stack is the one of the last stop: asked for anew.
    if (full_stack_view) {
        // The thread's stored stack is freed on each request, so use the returned pointer at once
        // and do not hold it across another call of apdstack().
        t->free_full_stack();
        return t->full_stack();
    }
    t->free_filtered_stack();
    return t->filtered_stack();
}

void StackView::fill_stack()
{
    ApdMessages *stack = apdstack();
    int n = stack ? stack->count() : 0;
    if (n == 0)
        return;
    EggTimerPeriod busy;
    // The innermost calls fill the panes; those above them are entries
    // the scroll bar brings back.
    int first = std::max(0, n - std::max(viewable_lines, 1));
    // With 30 calls and 12 viewable lines, first is 18: calls 0 to 17 become entries without rows,
    // calls 18 to 29 get both. With 5 calls first is 0 and all of them get rows. A viewable_lines
    // of 0 counts as 1, so the innermost call still gets a row.
    for (int i = 0; i < n; ++i) {
        Sp<ApdMessage> &m = stack->message(i);
        Sp<ApdMessage> call(m.id(), m.type(), m.pio());
        if (i < first)
            create_mdisplobject(call, 0, kStateNeither);
        else
            add(call, 0, kStateNeither);
    }
    // Set only after the loop, when the entry that forms the top row exists. select_message() and
    // fill_side() compute rows and entries from it.
    first_line = first;
    set_scrollbar_pos(first_line);
    scroll_pos = first_line;
}

// Threads are compared by id, not by pointer. A view without a thread takes no record.
bool StackView::takes(ApdMessage &record) const
{
    // Calls and returns of other threads are other stacks'.
    return stack_thread && record.thread().id() == stack_thread->thread().id();
}

void StackView::fill_side(MsgPane *pane, int which)
{
    if (!pane || !stack_thread)
        return;
    EggTimerPeriod busy;
    // Covers the same window as the message pane, so that the rows of the panes line up. The
    // second bound matters for short stacks: with 5 entries and 12 viewable lines the loop ends
    // after entry 4.
    for (int i = first_line; i < first_line + viewable_lines && i < no_of_lines; ++i) {
        Sp<ApdMessage> m = messageAt(i);
        // Type -1 marks an index that yields no message; nothing is appended for it.
        if (m.type() != -1)
            pane->append_object(m, which, 0);
    }
}

void StackView::fillsource() { fill_side(source_pane, 1); }

void StackView::filldest() { fill_side(dest_pane, 0); }

void StackView::addreturn()
{
    // A return can arrive when no call is listed; there is then no last entry to delete.
    if (no_of_lines == 0)
        return;
    for (MsgPane *p : {source_pane, dest_pane, message_pane})
        if (p)
            p->stack_return();
    // The innermost call is the last entry, and it is the one that returns. With 13 entries and 12
    // rows, the 12 entries left fit the window exactly, starting at entry 0.
    delete_mdisplobjectAt(no_of_lines - 1);
    // The window moves up by a line when the list was longer than it.
    scroll_to_bottom();
    set_to_bottom();
}

void StackView::refill()
{
    EggTimerPeriod busy(stack_thread != nullptr);
    // Must come before fill_stack(), which only appends; without it the old calls would stay above
    // the new ones.
    clear();
    hide_panes();
    fill_stack();
    show_panes();
    changeScroll();
    // fill_stack() returns early on an empty stack without touching the scroll bar, so the
    // position is set here for that case too, and after changeScroll() so that bar, scroll_pos and
    // first_line agree.
    set_scrollbar_pos(first_line);
    scroll_pos = first_line;
}

void StackView::reconfigure()
{
    set_motif_resource(107);   // "MessageOptions"
    msgmode mode;
    // A cancelled dialog leaves msg_options and the panes as they were.
    if (!MsgOptions::ask(this, full_stack_view ? kFullStackOptions : kStackOptions, &mode))
        return;
    mode.msglevel = 0;
    msg_options = mode;
    message_pane->reconfigure(mode);
    // The pane already has the new options, so rows built by refill() follow them. An empty pane
    // has no rows to rebuild.
    if (message_pane->row_count() > 0)
        refill();
}

void StackView::select_message(Sp<ApdCallMessage> call)
{
    if (!call.id() || !stack_thread)
        return;
    // Calls are matched by stackid(), not by message id. If no entry matches, the selection and
    // the scroll position stay unchanged.
    long long wanted = call->stackid();
    for (int i = 0; i < no_of_lines; ++i) {
        Sp<ApdCallMessage> c = call_at(i);
        if (!c.id() || c->stackid() != wanted)
            continue;
        // The target is clamped so that the last page stays full. With 30 entries and 12 lines,
        // entry 3 scrolls to 3 and is row 0, while an entry 15 above a window would scroll to 15.
        // An entry already in the window causes no scrolling.
        if (i < first_line || i >= first_line + viewable_lines) {
            hide_panes();
            scroll_to_position(std::max(0, std::min(i, no_of_lines - viewable_lines)));
            show_panes();
        }
        deselectallitems();
        // first_line is read again here because the scrolling above may have changed it.
        message_pane->select_row(i - first_line);
        return;
    }
}

void StackView::redraw_for_threads() { refill(); }

void StackView::clear_stack()
{
    // With the thread gone, later refills find no stack, and set_thread_and_title() is free to
    // adopt the current thread.
    stack_thread = nullptr;
    clear_view();
}

Sp<ApdCallMessage> StackView::call_at(int index)
{
    Sp<ApdMessage> m = messageAt(index);
    // An index without a message gives an empty handle, which callers detect by a zero id().
    return m.type() == -1 ? Sp<ApdCallMessage>() : m.as<ApdCallMessage>();
}

std::vector<std::string> StackView::lines() const
{
    // Collects the message pane's rows only; entries scrolled out of the window are not included.
    // Without a pane the result is empty.
    std::vector<std::string> out;
    for (int i = 0; message_pane && i < message_pane->count(); ++i)
        out.push_back(message_pane->stringAt(i).gets());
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
    const char *plain = full_stack_view ? "FULL_STACK_VIEW_TITLE" : "STACK_VIEW_TITLE";
    GString title;
    const char *thread = get_thread_name();
    // The thread is named only if it is not the default one. A non-null name implies that
    // stack_thread is set, which the last condition relies on.
    if (app && thread && ApplicationThread::thread_support() && stack_thread->thread().id() != kApdDefaultThread) {
        const char *key = ApplicationThread::task_support()
                              ? (full_stack_view ? "FULL_STACK_VIEW_FOR_TASK_TITLE" : "STACK_VIEW_FOR_TASK_TITLE")
                              : (full_stack_view ? "FULL_STACK_VIEW_FOR_THREAD_TITLE" : "STACK_VIEW_FOR_THREAD_TITLE");
        title.gsprintf(title_text("TITLE_FORMAT_APP_FOR"), title_text(key)->text(), thread, app);
    } else if (app) {
        title.gsprintf(title_text("TITLE_FORMAT_APP"), title_text(plain)->text(), app);
    } else {
        title.gsprintf(title_text("TITLE_FORMAT"), title_text(plain)->text());
    }
    if (title.text())
        setTitle(title.text());
}

void StackView::set_display_name(const char *appname)
{
    // A full stack view keeps its title.
    if (full_stack_view)
        return;
    // This title never names a thread, so it replaces one that set_title() may have put there.
    GString title;
    if (appname)
        title.gsprintf(title_text("TITLE_FORMAT_APP"), title_text("STACK_VIEW_TITLE")->text(), appname);
    else
        title.gsprintf(title_text("TITLE_FORMAT"), title_text("STACK_VIEW_TITLE")->text());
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
    // A view that already has a thread keeps it, whatever name was passed. Only an unbound view,
    // such as one after clear_stack(), adopts the database's current thread.
    if (!stack_thread)
        if (ApplicationDatabase *d = ApplicationDatabase::ApplBase())
            stack_thread = d->current_thread();
}

// ---- settings ------------------------------------------------------------------

std::string StackView::thread_section() const
{
    // An empty result tells getsize() and savesize() to use the common section. Otherwise the
    // thread's number is appended to the section name, giving each thread its own placement.
    if (!stack_thread || !ApplicationThread::thread_support() || !has_appini())
        return "";
    return std::string(stack_section()) + stack_thread->number();
}

void StackView::getsize(int *x, int *y, int *w, int *h)
{
    std::string per_thread = thread_section();
    if (!per_thread.empty()) {
        // Per-thread positions are stored as absolute values, so the offset goes into the default
        // only. In the common section it is added to the stored value instead: a stored x of 100
        // with an offset of 20 opens at 120.
        const char *ini = appinfo->get_appini();
        *x = GetQRKPrivateProfileInt(per_thread.c_str(), "x", stack_x_offset + kX, ini);
        *y = GetQRKPrivateProfileInt(per_thread.c_str(), "y", stack_y_offset + kY, ini);
        *w = GetQRKPrivateProfileInt(per_thread.c_str(), "w", kWidth, ini);
        *h = GetQRKPrivateProfileInt(per_thread.c_str(), "h", kHeight, ini);
        return;
    }
    *x = profile_int(stack_section(), "x", kX) + stack_x_offset;
    *y = profile_int(stack_section(), "y", kY) + stack_y_offset;
    *w = profile_int(stack_section(), "w", kWidth);
    *h = profile_int(stack_section(), "h", kHeight);
}

void StackView::savesize()
{
    // Only the state is written for an icon, so the last normal placement survives in the profile.
    if (isIconic()) {
        profile_write(stack_section(), "iconic", "1");
        return;
    }
    KitProfileBatch batch;
    profile_write(stack_section(), "iconic", "0");
    int x, y, w, h;
    window_place(this, &x, &y, &w, &h);
    std::string per_thread = thread_section();
    // Undoes what getsize() adds for the common section: a view at 120 with offset 20 is stored as
    // 100. Otherwise each save and reopening would shift the view by the offset again.
    if (per_thread.empty()) {
        x -= stack_x_offset;
        y -= stack_y_offset;
    }
    keepOnScreen(&x, &y, w, h);
    for (auto [key, v] : {std::pair{"x", x}, {"y", y}, {"w", w}, {"h", h}}) {
        if (per_thread.empty())
            profile_write(stack_section(), key, std::to_string(v).c_str());
        else
            WriteQRKPrivateProfileString(per_thread.c_str(), key, std::to_string(v).c_str(), appinfo->get_appini());
    }
}

void StackView::savedisplayopts()
{
    // Items 0 and 1 of the view menu hold the pane choices; the constructor reads the same two
    // keys and takes a missing one as on.
    profile_write(stack_section(), "source", menus->checked(ViewMenu, 0) ? "1" : "0");
    profile_write(stack_section(), "destination", menus->checked(ViewMenu, 1) ? "1" : "0");
}

void StackView::savesettings()
{
    // Without a widget there is no placement to read, so nothing is written.
    if (!widget())
        return;
    savesize();
    savedisplayopts();
    if (has_appini())
        FlushProfile(appinfo->get_appini());
}

// ---- the display manager ---------------------------------------------------------

namespace {
// Adapts a StackView to the calls the display manager makes on its entries; each override forwards
// to the view.
class StackViewEntry : public MsgViewEntry {
public:
    explicit StackViewEntry(StackView *v) : MsgViewEntry(v) {}
    // The settings saved while the view is still on the screen (the
    // message view's entry then hides it).
    ~StackViewEntry() override { stack()->savesettings(); }
    // The cast holds because the constructor accepts nothing but a StackView.
    StackView *stack() const { return static_cast<StackView *>(view); }
    ApplicationThread *thread() const override { return stack()->stack_thread; }
    const char *thread_name() const override { return stack()->get_thread_name(); }
    void set_thread_and_title(const char *name) override { stack()->set_thread_and_title(name); }
    void select_message(Sp<ApdCallMessage> call) override { stack()->select_message(call); }
    void redraw_for_threads() override { stack()->redraw_for_threads(); }
    void clear() override { stack()->clear_stack(); }
};

// Full is a template argument so that each variant is a plain function with the signature
// register_view() takes.
template <int Full>
DisplayView *open_stack_view(DisplayMgr &mgr, const DisplayViewRequest &r)
{
    return new StackViewEntry(new StackView(&mgr, r.thread, r.x, r.y, Full));
}
}  // namespace

void register_stack_views()
{
    DisplayMgr::register_view(kViewStack, open_stack_view<0>);
    DisplayMgr::register_view(kViewFullStack, open_stack_view<1>);
}
