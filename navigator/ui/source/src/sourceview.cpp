// The source window: construction, showing a position, markers, the
// pop-up and its stop-point commands, run control and the display
// manager's entry.
#include "navsource/sourceview.h"
#include "navsource/condbpdialog.h"
#include <prefs/sourceprefs.h>

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appstate/appstate.h>
#include <appdb/apthread.h>
#include <link/vizo.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>
#include <model/apdsrc.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navdisplay/displrecs.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <navdisplay/viewentry.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/ltoolbar.h>
#include <navwidgets/statusbar.h>
#include <navwidgets/tbars.h>
#include <views/vcollect.h>
#include <views/vnotifier.h>

#include <Xm/List.h>
#include <X11/Intrinsic.h>

#include <algorithm>
#include <cstring>

V_DEFINE_CLASS(SourceView, AppVizoView)

namespace {
// The active view and the plain file views keep their places apart, so moving one kind does not
// move the next window of the other.
const char *section_for(int active) { return active ? "SourceView" : "FileView"; }

// Gives the frame for the base class before the view has a window. When either coordinate differs
// from kSavedPosition both given ones are used, with the saved size: x = 200, y = 100 over a saved
// 0, 75 gives 200, 100. Without a profile the size is 320 by 400.
VFrame saved_frame(int active, int x, int y)
{
    const char *s = section_for(active);
    int sx = profile_int(s, "x", 0), sy = profile_int(s, "y", 75);
    if (x != SourceView::kSavedPosition || y != SourceView::kSavedPosition)
        sx = x, sy = y;
    return VFrame(sx, sy, profile_int(s, "w", 320), profile_int(s, "h", 400));
}

// Put in front of each line of text, so that markers can be written into these columns without
// touching the source.
const char *const kBlanks = "     ";
static_assert(viewfile::kMarkerColumns == 5, "the blank prefix has one blank per marker column");
}  // namespace

SourceView::SourceView() = default;

// Makes the active view, the one that follows the running program. saved_frame() is given a
// literal 1 because `active` cannot be set until the base class is built.
SourceView::SourceView(ApplicationDatabase *db, DisplayMgr *dm)
    : AppVizoView(db, dm, StyleDefault, saved_frame(1, kSavedPosition, kSavedPosition))
{
    // Must come before getsize() and build(), which choose the profile section, menus, toolbar and
    // resources by it.
    active = 1;
    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    build(x, y, w, h);
    enableoptions(1);
}

// Makes a plain file view. `opener` is told when the view goes, and may be null, as it is for
// views opened through open_file_view().
SourceView::SourceView(ApplicationDatabase *db, DisplayMgr *dm, SourceViewKeeper *opener, int x, int y)
    : AppVizoView(db, dm, StyleDefault, saved_frame(0, x, y)), display(opener)
{
    int sx, sy, w, h;
    getsize(&sx, &sy, &w, &h);
    build(sx, sy, w, h);
}

namespace {
// A static inside a function exists from the first call on, so views can register whatever order
// the program's globals are built in.
std::vector<SourceView *> &all_views()
{
    static std::vector<SourceView *> v;
    return v;
}
}  // namespace

const std::vector<SourceView *> &SourceView::open_views() { return all_views(); }

// Rows and items are used by number elsewhere, so their order matters: Exit is item 5 of row 0,
// and up and down the stack are items 4 and 5 of row 3, as enable_upstack() and enable_downstack()
// expect.
const VizoMenuMethods &SourceView::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(AppVizoView, clearexpansions), menuMethod(SourceView, m_clearbrowser),
         menuMethod(AppVizoView, clearbrowsers), menuMethod(AppVizoView, clearautos),
         menuMethod(AppVizoView, clearexpressions), menuMethod(SourceView, m_exit)},
        {menuMethod(SourceView, m_preferences)},
        {menuMethod(SourceView, m_objectdata), menuMethod(SourceView, m_globaldata), menuMethod(SourceView, m_showautos),
         menuMethod(SourceView, m_eval_expr), menuMethod(SourceView, m_edit)},
        {menuMethod(SourceView, m_step_on), menuMethod(SourceView, m_step_in), menuMethod(SourceView, m_step_out),
         menuMethod(SourceView, m_remove_all), menuMethod(SourceView, m_up_stack), menuMethod(SourceView, m_down_stack),
         menuMethod(SourceView, m_current_line)},
        {menuMethod(SourceView, m_find), menuMethod(SourceView, m_repeat_find)},
        {menuMethod(SourceView, m_break_on_line), menuMethod(SourceView, m_conditional), menuMethod(SourceView, m_entry),
         menuMethod(SourceView, m_exit_break)},
    };
    return table;
}

// Builds what the two kinds of view share; only the width and height are used, as the base class
// already has the position. Attachments come last because they tie the finished children to each
// other.
void SourceView::build(int, int, int w, int h)
{
    all_views().push_back(this);
    register_triggers();
    // Menus 0-5: dismiss, options, display, actions, find, pop-up. The
    // data, automatics and expression commands belong to the stack and
    // data windows of the running program.
    drawing_area->menus = new VizoMenuCollection(active ? "srcview" : "ssrcview", this, menuMethods());
    // Reads as menu, state, number of items, then the items: five items, 0 to 4, are turned off
    // and only Exit, item 5, is left.
    drawing_area->menus->enable(kDismissMenu, 0, 5, 0, 1, 2, 3, 4);

    if (active)
        tool_bar = new SVToolBar;
    else
        tool_bar = new PSVToolBar;
    tool_bar->frame = VFrame(0, 0, w, kBarHeight);
    tool_bar->setup_data();
    tool_bar->create(this);
    const struct {
        const char *name;
        method m;
    } buttons[] = {
        {"SVStepBtn", methodOf(SourceView, m_step_on)},       {"SVRunInBtn", methodOf(SourceView, m_step_in)},
        {"SVRunOutBtn", methodOf(SourceView, m_step_out)},    {"SVRmBpsBtn", methodOf(SourceView, m_remove_all)},
        {"SVUpStackBtn", methodOf(SourceView, m_up_stack)},   {"SVDnStackBtn", methodOf(SourceView, m_down_stack)},
        {"SVCurrPosnBtn", methodOf(SourceView, m_current_line)},
    };
    // One table serves both toolbars: a name the toolbar at hand does not have gives null and is
    // passed over.
    for (auto &b : buttons)
        if (LToolBarButton *button = tool_bar->button(b.name))
            button->set_callback(this, b.m);

    set_motif_resource(114);   // "StatusBar"
    status_bar = new StatusBar(VFrame(0, kBarHeight, w, kBarHeight), this);
    // The file's path: its name at the end is what tells it apart.
    status_bar->cut_at_start(true);
    set_motif_resource(active ? 10 : 30);   // "ActiveSourceView" / "SourceView"
    // The list starts two bar heights down, below the toolbar and the status bar, and loses the
    // same amount of height.
    list = new QRKListBox(0, 2 * kBarHeight, w, h - 2 * kBarHeight, this, viewfile::kMarkerColumns, 0,
                          OwnerSourceView);
    list->set_font(QRKListBox::default_fontname(), QRKListBox::default_fontsize());
    list->allow_popup_menu(this, OwnerSourceView);
    list->uponClick(this, methodOf(SourceView, m_list_click), methodOf(SourceView, m_list_activate));
    do_attachments();
    set_title();
}

// Chains the children from the top: the status bar hangs under the toolbar, the list under the
// status bar and down to the frame. When the window grows the list takes the extra height, and
// both stretch in width.
void SourceView::do_attachments()
{
    for (VWindow *win : {static_cast<VWindow *>(status_bar), static_cast<VWindow *>(list)}) {
        win->attachWin(AttachLeft, AttachFrame, 0);
        win->attachWin(AttachRight, AttachFrame, 0);
    }
    if (tool_bar && tool_bar->window())
        status_bar->attachWin(AttachTop, tool_bar->window(), AttachWindow, 0);
    list->attachWin(AttachTop, status_bar, AttachWindow, 0);
    list->attachWin(AttachBottom, AttachFrame, 0);
    frameChildren(-1, -1, 0);
}

const char *SourceView::titleKey() const { return active ? "ACTIVE_SOURCE_VIEW_TITLE" : "SOURCE_VIEW_TITLE"; }

// Without an application name a null is passed rather than an empty text.
void SourceView::set_title()
{
    set_display_name(appinfo && appinfo->get_appname() ? appinfo->get_appname() : nullptr);
}

// Asks the database to report changed entry, exit and line stops and each new source position.
// Which database was used is kept in `registered_`, so that the same one is left later; without a
// database the view simply gets no reports.
void SourceView::register_triggers()
{
    if (!ApplBase)
        return;
    registered_ = ApplBase;
    ApplBase->callbacks().Register(kTrigEntryStops, SourceViewUpdateFunctions, this);
    ApplBase->callbacks().Register(kTrigExitStops, SourceViewUpdateFunctions, this);
    ApplBase->callbacks().Register(kTrigSourceStops, SourceViewUpdateSources, this);
    ApplBase->callbacks().Register(kTrigSourceLine, SourceViewViewFile, this);
}

// Leaves the registry only if the database is still the one registered with; clearing
// `registered_` makes a second call do nothing.
void SourceView::unregister_triggers()
{
    // The database may have gone first (it takes its registry with it).
    if (!registered_ || registered_ != ApplBase)
        return;
    ApplBase->callbacks().Unregister(kTrigEntryStops, SourceViewUpdateFunctions, this);
    ApplBase->callbacks().Unregister(kTrigExitStops, SourceViewUpdateFunctions, this);
    ApplBase->callbacks().Unregister(kTrigSourceStops, SourceViewUpdateSources, this);
    ApplBase->callbacks().Unregister(kTrigSourceLine, SourceViewViewFile, this);
    registered_ = nullptr;
}

// The view leaves the list of open views and the triggers first, so that no report can reach it
// while it is being taken apart.
SourceView::~SourceView()
{
    all_views().erase(std::remove(all_views().begin(), all_views().end(), this), all_views().end());
    unregister_triggers();
    // exit() clears `display` once the opener has been told, so it is told once whichever way the
    // view goes.
    if (display)
        display->delete_fileview(this);
    // The place can be read only while the window still exists.
    if (widget())
        savesettings();
    delete tool_bar;
}

// ---------------------------------------------------------------- geometry

void SourceView::getsize(int *x, int *y, int *w, int *h)
{
    if (widget()) {
        // The place a move takes: the window manager's frame's, not the
        // inside's (a view placed 10 pixels from another lands 10 pixels
        // from it, and a saved place opens the window where it was).
        window_place(this, x, y, w, h);
        return;
    }
    // Before there is a window the size comes from the profile, with the same defaults as
    // saved_frame(), so that the frame and its contents agree.
    const char *s = section_for(active);
    *x = profile_int(s, "x", 0);
    *y = profile_int(s, "y", 75);
    *w = profile_int(s, "w", 320);
    *h = profile_int(s, "h", 400);
}

// Writes the place to the section of this kind of view. An iconified window is not saved, nor is
// one without a widget. The place is first brought onto the screen, so the window does not reopen
// out of reach.
void SourceView::savesettings()
{
    if (!widget() || drawing_area->iconic)
        return;
    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    keepOnScreen(&x, &y, w, h);
    const char *s = section_for(active);
    for (auto [key, v] : {std::pair{"x", x}, {"y", y}, {"w", w}, {"h", h}})
        profile_write(s, key, std::to_string(v).c_str());
}

// Another height means another number of visible rows, so the current line is placed again. Before
// the first showing there is nothing to place.
int SourceView::resized(int w, int h)
{
    AppVizoView::resized(w, h);
    if (shown && file_shown_)
        position_current_line(line_);
    return 1;
}

// The two kinds close differently: the active view is given back to the display manager, which
// holds its entry, while a file view arranges its own deletion.
long SourceView::exit(VObject *)
{
    if (active) {
        // Only while the program is stopped; the display manager deletes
        // the view.
        if (!halted)
            return 1;
        hide();
        if (drawing_area->displaymgr && entry)
            drawing_area->displaymgr->view_exit(entry);
        return 1;
    }
    hide();
    // The opener must forget the view now, because the deletion itself comes later. Clearing the
    // pointer stops the destructor from telling it again.
    if (display) {
        display->delete_fileview(this);
        display = nullptr;
    }
    savesettings();
    // sourceline() is still at work in this view, further up the call stack. The request is only
    // noted, and sourceline() carries it out when it has finished.
    if (busy) {
        delete_requested = 1;
        return 1;
    }
    // Deleted at the loop's next turn: the menu item or close that got
    // here is still on the stack.
    notifier.deferDelete(this);
    return 1;
}

long SourceView::m_exit(VObject &) { return exit(nullptr); }

// ---------------------------------------------------------------- showing

int SourceView::list_rows() const
{
    int x, y, w, h;
    list->getAbs(&x, &y, &w, &h);
    // Whole rows only: a row that is partly visible at the bottom is not counted.
    return h / kRowPixels;
}

void SourceView::put_status(const std::string &text)
{
    status_ = text;
    status_bar->putText(text.c_str());
}

// Takes the position apart for the main viewfile(). A negative id means no known place and empties
// the view; a position without a file passes an empty name.
int SourceView::viewfile(Sp<ApdFilePosn> position, int stack_move)
{
    if (position.id() < 0)
        return viewfile(-1, "", 0, stack_move);
    ApdFilePosn *p = position.operator->();
    Sp<ApdFile> &file = p->file();
    const char *name = file.id() ? file->fullname() : nullptr;
    return viewfile(file.id(), name ? name : "", p->line(), stack_move);
}

// Looks the file up among the database's files by short or full name and takes the first match.
// Without a match, or with nothing loaded, the id stays 0: the text is still shown, but stop
// points need an id above 0.
bool SourceView::viewfile(const char *file, int line)
{
    long long id = 0;
    ApplicationDatabase *db = model();
    if (db && file && (db->project_loaded() || db->executable_loaded())) {
        if (ApdFiles *files = db->ApdGetFiles("*")) {
            // An id other than 0 ends the search, so 0 can serve as "not found yet".
            for (int i = 0; i < files->count() && !id; ++i) {
                Sp<ApdFile> &f = files->file(i);
                const char *full = f->fullname();
                if ((f->name() && !strcmp(f->name(), file)) || (full && !strcmp(full, file)))
                    id = f.id();
            }
            delete files;
        }
    }
    return viewfile(id, file, line, 0) != 0;
}

// Shows a line of a file, and all other ways of showing one end here. A negative `file_id` empties
// the view, and `stack_move` tells a walk along the call stack from a new stop. Returns 0 when the
// user declines a large file or a file view cannot read its file; the active view stays up with a
// message instead.
int SourceView::viewfile(long long file_id, const char *fullname, int line, int stack_move)
{
    bool reload = false;
    // A known file without a line is shown from its first one.
    if (active && file_id >= 0 && line < 0)
        line = 1;
    if (active) {
        // A new stop begins at the innermost call, so the depth returns to 0 and going up is
        // possible again. A move along the stack keeps the depth its caller has just set.
        if (!stack_move) {
            stack_depth = 0;
            enable_upstack(1);
        }
        enable_downstack(stack_depth != 0);
    }
    if (file_id >= 0) {
        std::string name = fullname ? fullname : "";
        reload = !file_shown_ || name != fullname_ || (file_id == 0 && file_id_ == 0);
        file_id_ = file_id;
        fullname_ = name;
        line_ = line;
        file_shown_ = true;
    } else {
        file_shown_ = false;
    }
    std::string status;
    // No file: the list is emptied and the known stop points go with it, so that no later command
    // meets those of the last file.
    if (!file_shown_) {
        list->hide_updates(1);
        list->clearList();
        list->hide_updates(0);
        line_stops_.clear();
    } else if (reload) {
        std::vector<std::string> lines;
        // A very large file is read only when the user says so.
        if (!large_file_allowed(fullname_.c_str(), this)) {
            // `fullname_` already names the refused file, so clearing this flag is what makes the
            // next request for it count as a reload.
            file_shown_ = false;
            return 0;
        }
        EggTimerPeriod busy_cursor(halted != 0);
        // Cleared so that the reason given below comes from this read and not from some earlier
        // call.
        errno = 0;
        if (viewfile::read_lines(fullname_.c_str(), lines)) {
            // The list is taken off the screen while it is filled, and shown again further down
            // once the line is in place.
            list->hide();
            list->hide_updates(1);
            list->clearList();
            for (std::string &l : lines) {
                std::string text = kBlanks + l;
                list->appendString(text.data(), 0);
            }
            list->hide_updates(0);
            // A new file starts at its top (appending leaves the list at
            // its bottom), and nothing is centred in it yet.
            list->set_to_top();
            scroll = viewfile::ScrollKeeper{};
            status = active ? table_format(2, "SRC_KNOWN_POSN_MSG", thread_name, std::to_string(line_),
                                           std::to_string(lines.size()), fullname_)
                            : fullname_;
        } else if (active) {
            // The active view does not fail here: where the program stopped is still worth telling
            // when its source cannot be read.
            status = table_format(2, "SRC_UNKNOWN_POSN_MSG", thread_name, std::to_string(line_), fullname_);
        } else {
            // Told as it is: missing, or there and not readable (the reason).
            std::string why = strerror(errno);
            report_fault("sourceview", __LINE__, "cannot read %s: %s", fullname_.c_str(), why.c_str());
            if (error_handler)
                error_handler->cannot_access_file(fullname_.c_str(), 1, 1, why.c_str());
            // A file view has nothing to offer without its file; the 0 tells the opener so, and
            // open_file_view() then deletes the view.
            file_shown_ = false;
            return 0;
        }
    } else {
        status = active ? thread_name + " line " + std::to_string(line_) + " of " + std::to_string(list->count()) +
                              ": " + fullname_
                        : fullname_;
    }
    put_status(status);
    if (file_shown_) {
        // The line is placed before the list is shown again, so the user does not see the top of
        // the file first and then a jump.
        position_current_line(line_);
        if (reload) {
            list->show();
            set_breakpoints();
        }
        if (active)
            colour_lines(reload);
    }
    // Without a usable line the first one is selected; in an empty list that does nothing.
    if (file_shown_ && line_ > 0)
        select_line(line_);
    else
        select_line(1);
    // The window is mapped only once there is something to show, so a view whose first file fails
    // never appears.
    if (!shown) {
        show();
        list->takeFocus();
        shown = 1;
    }
    return 1;
}

// Asks the scroll keeper for the top row, given the window's height in rows. An answer of 0 or
// less leaves the list where it is.
void SourceView::position_current_line(int line)
{
    int top = scroll.place(file_shown_ ? line_ : -1, line, list_rows());
    if (top > 0)
        list->setPos(top);
}

void SourceView::select_line(int line)
{
    if (line < 0) {
        if (list->list())
            XmListDeselectAllItems(list->list());
        return;
    }
    if (line >= 1 && line <= list->count())
        list->selectItem(line - 1, true);
}

void SourceView::select_current_line()
{
    if (file_shown_ && line_ > 0)
        select_line(line_);
}

// For the user's own command to go to the line: forgetting the last placing makes
// position_current_line() work the place out anew, even when the line is the same as before.
void SourceView::move_to_current_line()
{
    if (!file_shown_)
        return;
    select_current_line();
    scroll.last_line = scroll.last_top = -1;
    position_current_line(line_);
}

// Goes through viewfile() as a new stop, so the stack depth is reset as well as the text.
void SourceView::clear() { viewfile(-1, "", 0, 0); }

// ---------------------------------------------------------------- markers

void SourceView::mark(int index, int column, char marker)
{
    // The marker's line keeps the thread colour the lines have.
    if (index >= 0 && index < list->count())
        list->place_marker(marker, index, column, line_colour_.get());
}

// Gives a copy of the colour of the thread shown, owned by the caller. Null means no colour: a
// file view, no database, thread id 0, or a thread not found even after the list was updated.
std::unique_ptr<VColor> SourceView::colour() const
{
    ApplicationDatabase *db = model();
    if (!active || !db || !thread_id)
        return nullptr;
    // The list already fetched is tried first, and the update is asked for only when the thread is
    // missing from it.
    db->fetch_threads();
    ApplicationThread *t = db->find_thread(thread_id);
    if (!t) {
        // A thread the program started since the list was fetched.
        db->update_threads();
        t = db->find_thread(thread_id);
    }
    if (!t)
        return nullptr;
    if (!t->get_colour_name()[0]) {
        // Not given its settings yet: as a new thread takes them, its
        // colour from the profile, else its number's.
        Thread(t).getsettings();
        if (!t->get_colour_name()[0])
            t->set_colour(t->default_colour());
    }
    Thread settings(t);
    return settings.colour() ? std::make_unique<VColor>(*settings.colour()) : nullptr;
}

// Gives the lines the thread's colour. The colour is compared as text such as "255,0,0", and
// nothing is redrawn if it matches the last one, unless the lines are new and have no colour yet.
void SourceView::colour_lines(bool reread)
{
    std::unique_ptr<VColor> c = colour();
    if (!c)
        return;
    std::string id = std::to_string(c->red()) + "," + std::to_string(c->green()) + "," + std::to_string(c->blue());
    if (!reread && id == last_colour)
        return;
    list->hide();
    // Each row is coloured without an update of its own, and the hidden list shows the whole
    // result at once.
    for (int i = 0, n = list->count(); i < n; ++i)
        list->colourStringNoSync(c.get(), i);
    last_colour = id;
    // Moved only after the loop has used it; mark() needs it later, so that a marked line keeps
    // its colour.
    line_colour_ = std::move(c);
    list->show();
}

// Tells whether a row carries the given marker in a column. The answer comes from the text in the
// list, so it is what the user sees that decides between setting and clearing.
int SourceView::marker_at(int index, int column, char marker)
{
    if (index < 0 || index >= list->count())
        return 0;
    GString *g = list->getline(index);
    if (!g)
        return 0;
    char *text = g->chstr();
    // The length is tested first, so a short row is not read past its end: with column 2 a row of
    // two characters gives 0.
    int on = int(strlen(text)) > column && text[column] == marker;
    delete[] text;
    return on;
}

int SourceView::is_breakpoint_on_line(int index) { return marker_at(index, viewfile::kLineStop, '$'); }
int SourceView::is_entry_breakpoint_on_line(int index) { return marker_at(index, viewfile::kEntryStop, '>'); }
int SourceView::is_exit_breakpoint_on_line(int index) { return marker_at(index, viewfile::kExitStop, '<'); }

// Takes a line counted from 1. The pointer leads into `line_stops_` and must not be kept across
// fetch_line_stops(), which empties the map.
const LineStop *SourceView::line_stop(int line) const
{
    auto it = line_stops_.find(line);
    return it == line_stops_.end() ? nullptr : &it->second;
}

namespace {
// Copies a stop point into plain values, because the engine's records are deleted with their
// collection. `has_threads` keeps "no threads given" apart from an empty list, which the text
// alone cannot.
LineStop copy_of(ApdSource *s)
{
    LineStop l;
    l.id = s->id();
    l.state = s->set();
    l.has_condition = s->condition() != nullptr;
    if (s->condition() && s->condition()->text())
        l.condition = s->condition()->text();
    l.brk = s->break_flag();
    l.log = s->display_flag();
    l.count = s->break_count();
    l.has_threads = s->threads() != nullptr;
    l.threads = s->threads() ? s->threads() : "";
    return l;
}
}  // namespace

// Replaces the view's records with those of the shown file. A file without an id above 0 is
// unknown to the database and ends up with none.
void SourceView::fetch_line_stops()
{
    line_stops_.clear();
    ApplicationDatabase *db = model();
    if (!db || file_id_ <= 0)
        return;
    ApdSources *stops = db->ApdGetSourceBreakPoints(Sp<ApdFile>(file_id_, APD_FILE));
    for (int i = 0; stops && i < stops->count(); ++i) {
        ApdSource *s = stops->source(i).operator->();
        // The line is the key, so a second record for the same line replaces the first.
        if (s->fileid() == file_id_)
            line_stops_[s->line()] = copy_of(s);
    }
    delete stops;
}

// Marks all stops of a file that has just been read. It only adds markers and never blanks one, so
// it relies on fresh lines without any.
void SourceView::set_breakpoints()
{
    if (!file_shown_)
        return;
    fetch_line_stops();
    list->hide_updates(1);
    // A record may be known but not set; only those in force get a '$'.
    for (auto &[line, stop] : line_stops_)
        if (stop.state)
            mark(line - 1, viewfile::kLineStop, '$');
    ApplicationDatabase *db = model();
    ApdFunctions *functions =
        db && file_id_ > 0 ? db->ApdGetFunctionsWithBreakPoints(Sp<ApdFile>(file_id_, APD_FILE)) : nullptr;
    for (int i = 0; functions && i < functions->count(); ++i) {
        ApdFunction *f = functions->function(i).operator->();
        // Entry and exit marks stand on the function's own line; a function without a known line
        // cannot be marked.
        int line = function_marker_line(functions->function(i).id());
        if (line <= 0)
            continue;
        if (f->stop_on_entry())
            mark(line - 1, viewfile::kEntryStop, '>');
        if (f->stop_on_exit())
            mark(line - 1, viewfile::kExitStop, '<');
    }
    delete functions;
    list->hide_updates(0);
    select_current_line();
}

// Takes the engine's report of changed line stops and brings markers and records up to date. The
// view's commands do not draw markers themselves, so a refused request leaves the display as it
// was.
void SourceView::update_sources(ApdSources *sources)
{
    if (!file_shown_ || !sources)
        return;
    for (int i = 0; i < sources->count(); ++i) {
        ApdSource *s = sources->source(i).operator->();
        if (s->fileid() != file_id_)
            continue;
        // Record lines count from 1 and rows from 0; a blank takes the marker away.
        mark(s->line() - 1, viewfile::kLineStop, s->set() ? '$' : ' ');
        // The confirmed record replaces the one the view held for the
        // line (a changed stop point's old record stays until then, so a
        // refused change keeps it); a cleared record stays as the last
        // thing known, the markers telling whether the line stops.
        auto it = line_stops_.find(s->line());
        if (it == line_stops_.end() || s->set() != 0)
            line_stops_[s->line()] = copy_of(s);
        else
            it->second.state = 0;
    }
    select_current_line();
}

// Reports carry one kind of change at a time: 2 for stops on entry, 3 for stops on exit. Only that
// kind's column is touched, so a function's other marker stays.
void SourceView::update_functions(ApdFunctions *functions, int kind)
{
    if (!file_shown_ || !functions || (kind != 2 && kind != 3))
        return;
    for (int i = 0; i < functions->count(); ++i) {
        Sp<ApdFunction> &h = functions->function(i);
        ApdFunction *f = h.operator->();
        Sp<ApdFilePosn> &where = f->file();
        // A function without a position, or in another file, has no line in this list.
        if (where.id() <= 0 || where->file().id() != file_id_)
            continue;
        int line = where->line();
        if (line <= 0)
            continue;
        if (kind == 2)
            mark(line - 1, viewfile::kEntryStop, f->stop_on_entry() ? '>' : ' ');
        else
            mark(line - 1, viewfile::kExitStop, f->stop_on_exit() ? '<' : ' ');
    }
}

// Blanks every stop marker in the list. This changes the display only: nothing is sent to the
// engine, and the records in `line_stops_` stay.
void SourceView::clear_filtering()
{
    list->hide_updates(1);
    for (int i = 0; i < list->count(); ++i) {
        if (is_breakpoint_on_line(i))
            mark(i, viewfile::kLineStop, ' ');
        if (is_entry_breakpoint_on_line(i))
            mark(i, viewfile::kEntryStop, ' ');
        if (is_exit_breakpoint_on_line(i))
            mark(i, viewfile::kExitStop, ' ');
    }
    list->hide_updates(0);
}

// Serves both the entry and the exit trigger; the integer after the collection tells them apart.
// The arguments must be read in the order and with the types the trigger passes.
int SourceView::SourceViewUpdateFunctions(void *view, va_list args)
{
    auto *functions = va_arg(args, ApdFunctions *);
    int kind = va_arg(args, int);
    static_cast<SourceView *>(view)->update_functions(functions, kind);
    return 1;
}

int SourceView::SourceViewUpdateSources(void *view, va_list args)
{
    static_cast<SourceView *>(view)->update_sources(va_arg(args, ApdSources *));
    return 1;
}

// Expects a collection of positions, then the object and the thread as long long values. Only the
// first position is used; an empty collection or an element of another type is ignored.
int SourceView::SourceViewViewFile(void *view, va_list args)
{
    auto *positions = va_arg(args, VOrdCollect *);
    long long object = va_arg(args, long long);
    long long thread = va_arg(args, long long);
    auto *p = positions && positions->count() > 0 ? dynamic_cast<ApdFilePosn *>(positions->idAt(0)) : nullptr;
    if (!p)
        return 1;
    static_cast<SourceView *>(view)->sourceline(p, object, thread);
    return 1;
}

// Shows where the program has stopped. `busy` is set for the whole of it, so a close that comes
// meanwhile only leaves a request, and the view is deleted after the work is done.
void SourceView::sourceline(ApdFilePosn *position, long long object, long long thread)
{
    busy = 1;
    // Kept because current_object() answers with it for the innermost call, without asking the
    // engine.
    notice_object = Sp<ApdObject>(object, APD_OBJECT);

    thread_id = thread;
    if (thread == 0) {
        thread_name = " ";
    } else {
        char id[32];
        // The id is shown in hexadecimal: thread 26 appears as "1a" after the word for a thread or
        // a task.
        snprintf(id, sizeof id, "%llx", thread);
        thread_name = table_string(2, ApplicationThread::task_support() ? "SRC_TASK_MSG" : "SRC_THREAD_MSG") +
                      " " + id;
    }
    Sp<ApdFile> &file = position->file();
    const char *name = position->id() >= 0 && file.id() ? file->fullname() : nullptr;
    // A position with a negative id has no file; -1 empties the view, though the thread has been
    // recorded all the same.
    viewfile(position->id() < 0 ? -1 : file.id(), name ? name : "", position->line(), 0);
    busy = 0;
    if (delete_requested)
        notifier.deferDelete(this);
}

// ---------------------------------------------------------------- the pop-up

bool SourceView::has_menus() const { return drawing_area && drawing_area->menus; }
VizoPopupMenu *SourceView::menu(int n) const { return has_menus() ? drawing_area->menus->menu(n) : nullptr; }

// Nonzero forbids the pop-up: stop points can be changed from the list only while the view is
// halted and the display manager's model is not running.
int SourceView::popup_blocked(QRKListBox *)
{
    DisplayMgr *dm = drawing_area ? drawing_area->displaymgr : nullptr;
    return (dm && dm->model().running()) || !halted;
}

// Prepares the menu for the row under the pointer. On a line with code the names follow its
// markers; otherwise they go back to normal and the whole menu is turned off, so the wording of
// the last line does not linger.
void SourceView::list_popup(QRKListBox *, int line, int, int sx, int sy)
{
    if (!has_menus())
        return;
    drawing_area->menus->enableAll(kPopupMenu, 1);
    set_popup_line(line);
    if (sourceline_has_code(line)) {
        alter_function_menu(line);
        alter_sourceline_menu(line);
    } else {
        set_function_menu();
        set_sourceline_menu();
        drawing_area->menus->enableAll(kPopupMenu, 0);
    }
    popupAt(sx, sy);
}

int SourceView::sourceline_has_code(int index)
{
    ApplicationDatabase *db = model();
    if (!file_shown_ || !db || file_id_ <= 0)
        return 0;
    return db->FetchSourceLineHasCode(file_id_, index + 1);
}

// On a line with a '$' both items take their alternate names, matching what the commands will then
// do: clear the stop, or change it.
void SourceView::alter_sourceline_menu(int index)
{
    int on = is_breakpoint_on_line(index);
    drawing_area->menus->enable(kPopupMenu, 1, 2, kBreakOnLine, kConditionalBreak);
    drawing_area->menus->useAlternateName(kPopupMenu, kBreakOnLine, on);
    drawing_area->menus->useAlternateName(kPopupMenu, kConditionalBreak, on);
}

// Gives the id of the function the row belongs to, or 0 when the file is unknown; callers take 0
// to mean no function.
long long SourceView::file_function(int index)
{
    ApplicationDatabase *db = model();
    return db && file_shown_ && file_id_ > 0 ? db->FetchFunctionSourceLine(file_id_, index + 1) : 0;
}

// Gives the function's line counted from 1, or 0 when there is no function or no position for it.
int SourceView::function_marker_line(long long function)
{
    if (!function)
        return 0;
    Sp<ApdFunction> f(function, APD_FUNCTION);
    Sp<ApdFilePosn> &where = f->file();
    return where.id() > 0 ? where->line() : 0;
}

void SourceView::alter_function_menu(int index)
{
    if (!file_shown_)
        return;
    int line = function_marker_line(file_function(index));
    if (!line)
        return;
    drawing_area->menus->useAlternateName(kPopupMenu, kEntryBreak, is_entry_breakpoint_on_line(line - 1));
    drawing_area->menus->useAlternateName(kPopupMenu, kExitBreak, is_exit_breakpoint_on_line(line - 1));
}

void SourceView::set_function_menu()
{
    drawing_area->menus->useAlternateName(kPopupMenu, kEntryBreak, 0);
    drawing_area->menus->useAlternateName(kPopupMenu, kExitBreak, 0);
}

void SourceView::set_sourceline_menu()
{
    drawing_area->menus->useAlternateName(kPopupMenu, kBreakOnLine, 0);
    drawing_area->menus->useAlternateName(kPopupMenu, kConditionalBreak, 0);
}

void SourceView::popupAt(int x, int y)
{
    if (VizoPopupMenu *m = menu(kPopupMenu))
        m->popupAt(x, y);
}

// ---------------------------------------------------------------- stop points

void SourceView::break_on_line()
{
    ApplicationDatabase *db = model();
    if (!file_shown_ || !db || popup_line < 0)
        return;
    EggTimerPeriod busy_cursor;
    // The application database's cache takes the record over.
    auto *record = new ApdSource(file_id_, fullname_.c_str(), popup_line + 1, 0);
    // Asks for the opposite of what the marker shows: 0 clears the stop, 1 sets it. The marker
    // changes when the engine's answer reaches update_sources().
    db->ApdSetSource(record, 1, 4, is_breakpoint_on_line(popup_line) ? 0 : 1);
}

// Decides what a click means by its column. The pointer's place is asked of the X server; if the
// pointer is on another screen the query fails and the click is ignored.
long SourceView::m_list_click(VObject &)
{
    Widget w = list->list();
    if (!w || !XtIsRealized(w))
        return 1;
    Window root, child;
    int rx, ry, x, y;
    unsigned int mask;
    if (!XQueryPointer(XtDisplay(w), XtWindow(w), &root, &child, &rx, &ry, &x, &y, &mask))
        return 1;
    int line = -1, chr = -1, left = 0, top = 0, right = 0, bottom = 0;
    list->lineAndCharAt(x, y, &line, &chr, 0, &left, &top, &right, &bottom);
    // The first five columns hold markers, so columns 0 to 4 toggle a stop; from column 5 on the
    // click is in the source and goes on to the text selection.
    if (line >= 0 && chr >= 0 && chr < viewfile::kMarkerColumns)
        marker_click(line);
    else
        m_list_activate(*this);
    return 1;
}

// Uses the clicked row as `popup_line`, so that a click in the margin and the menu item share
// break_on_line(). The menu's block applies here too, as no menu has checked it.
void SourceView::marker_click(int index)
{
    if (popup_blocked(list) || !file_shown_ || index < 0 || index >= list->count())
        return;
    popup_line = index;
    break_on_line();
}

// Offers the dialog with values that suit the line: an unmarked one starts with break on, log off,
// a count of 1 and no condition, a marked one with the settings last confirmed.
void SourceView::set_conditional_break_on_line()
{
    if (!file_shown_ || popup_line < 0)
        return;
    if (!is_breakpoint_on_line(popup_line)) {
        conditional_break_on_line(1, 0, 1, "", nullptr, 0);
        return;
    }
    // A "$" line is changed (never cleared by this command); without a
    // known record (the view keeps the old one until a change is
    // confirmed, so only a failed fetch leaves none) the defaults are
    // offered.
    const LineStop *old = line_stop(popup_line + 1);
    if (old)
        conditional_break_on_line(old->brk, old->log, old->count, old->condition.c_str(),
                                  old->has_threads ? old->threads.c_str() : nullptr, 1);
    else
        conditional_break_on_line(1, 0, 1, "", nullptr, 1);
}

// Runs the dialog and sends its result as a new record. `modify` is 1 when the line already stops,
// so that the engine changes the stop instead of toggling it.
void SourceView::conditional_break_on_line(int brk, int log, int count, const char *condition, const char *threads,
                                           int modify)
{
    ApplicationDatabase *db = model();
    int px = 0, py = 0;
    list->getxy(&px, &py);
    std::vector<std::string> names;
    // The hook, when set, supplies the names in place of the database.
    if (thread_names) {
        names = thread_names();
    } else if (db) {
        db->fetch_threads();
        // Threads without an id or a name are left out, since there would be nothing to offer for
        // them.
        for (int i = 0; i < db->no_of_threads(); ++i)
            if (ApplicationThread *t = db->threadAt(i))
                if (t->thread().id() && t->thread()->name())
                    names.push_back(t->thread()->name());
    }
    set_motif_resource(22);   // "ConditionalBreakPoint"
    auto *d = new CondBpDialog(this, px, py, ApplicationThread::thread_support() != 0,
                               ApplicationThread::task_support() != 0);
    d->initialise_dialog(brk, log, count, condition, threads, names);
    if (run_dialog)
        run_dialog(d);
    else
        d->modal();
    if (!d->ok_flag) {
        delete d;
        return;
    }
    // The results are copied out because the dialog is deleted before they are used. An empty
    // condition becomes null, meaning none.
    GString *cond = d->condition.empty() ? nullptr : new GString(d->condition.c_str());
    std::string thr = d->threads;
    bool has_threads = d->has_threads_result;
    int b = d->brk, l = d->log, c = d->count;
    report_fault("sourceview", __LINE__, "Threads are %s", thr.c_str());
    delete d;
    // No record will take the condition over on this path, so it is freed here.
    if (!db || !file_shown_) {
        delete cond;
        return;
    }
    EggTimerPeriod busy_cursor;
    // The old record stays the view's until the engine confirms the
    // change (trigger 5 then brings the new one); a refused change keeps
    // it, so the dialog offers it again.
    // The record takes the condition over.
    auto *record = new ApdSource(file_id_, fullname_.c_str(), popup_line + 1, cond, b, l, c,
                                 has_threads ? thr.c_str() : nullptr, 0);
    // The request is 2 for a change to an existing stop, 1 to set a new one.
    db->ApdSetSource(record, 1, 4, modify ? 2 : (is_breakpoint_on_line(popup_line) ? 0 : 1));
}

namespace {
// Reverses one function's stop: attribute 2 is entry and 3 is exit, the numbers update_functions()
// gets back as its kind. With entry already set, 0 is sent and clears it.
void toggle_function(ApplicationDatabase *db, long long function, int attribute)
{
    if (!function || !db)
        return;
    Sp<ApdFunction> h(function, APD_FUNCTION);
    int now = attribute == 2 ? h->stop_on_entry() : h->stop_on_exit();
    ApdFunctions one(1);
    one.set(h, 0);
    db->ApdSetFunctions(&one, 1, attribute, now ? 0 : 1);
}
}  // namespace

// Acts on the function around the pop-up's line, not on the line itself; a line outside any
// function gives 0 and nothing is sent.
void SourceView::break_on_function_entry()
{
    EggTimerPeriod busy_cursor;
    toggle_function(model(), file_function(popup_line), 2);
}

void SourceView::break_on_function_exit()
{
    EggTimerPeriod busy_cursor;
    toggle_function(model(), file_function(popup_line), 3);
}

// Clears the stops of the shown file only: first those on lines, then those on function entry and
// exit. The markers go as the engine reports each change.
void SourceView::remove_all_breakpoints()
{
    ApplicationDatabase *db = model();
    if (!file_shown_ || !db || file_id_ <= 0)
        return;
    EggTimerPeriod busy_cursor;
    if (ApdSources *stops = db->ApdGetSourceBreakPoints(Sp<ApdFile>(file_id_, APD_FILE))) {
        db->ApdSetSources(stops, 1, 4, 0);   // nothing is sent for none
        delete stops;
    }
    ApdFunctions *functions = db->ApdGetFunctionsWithBreakPoints(Sp<ApdFile>(file_id_, APD_FILE));
    if (!functions)
        return;
    // Entry and exit are sent apart, each for just the functions that have it. If f stops on entry
    // and g on both, the first request names f and g, the second only g.
    for (int attribute : {2, 3}) {
        std::vector<int> which;
        for (int i = 0; i < functions->count(); ++i) {
            ApdFunction *f = functions->function(i).operator->();
            if (attribute == 2 ? f->stop_on_entry() : f->stop_on_exit())
                which.push_back(i);
        }
        // With no function of this kind there is nothing to ask the engine for.
        if (which.empty())
            continue;
        ApdFunctions some(int(which.size()));
        for (size_t k = 0; k < which.size(); ++k)
            some.set(functions->function(which[k]), int(k));
        db->ApdSetFunctions(&some, 1, attribute, 0);
    }
    delete functions;
}

// ---------------------------------------------------------------- run control

void SourceView::go(int kind)
{
    // A hook, when set, takes the command in place of the engine connection.
    if (go_hook) {
        go_hook(kind);
        return;
    }
    ApplicationDatabase *db = model();
    if (db && db->vizo())
        db->vizo()->go(kind, 1, 0, 0);
}

// Turns the commands on or off as the program stops or runs. Whatever `on` says, moving down the
// stack stays off at depth 0, since the innermost call has nothing below it.
void SourceView::enableoptions(int on)
{
    if (tool_bar) {
        for (const char *b : {"SVStepBtn", "SVRunInBtn", "SVRunOutBtn", "SVRmBpsBtn", "SVUpStackBtn",
                              "SVDnStackBtn", "SVCurrPosnBtn"})
            if (LToolBarButton *button = tool_bar->button(b))
                button->set_enabled(on);
        // Has to follow the loop, which has just enabled this button along with the rest.
        if (LToolBarButton *down = tool_bar->button("SVDnStackBtn"))
            down->set_enabled(on && stack_depth != 0);
    }
    if (has_menus()) {
        // Turning on enables Exit alone, item 5, because the other items of this menu stay off
        // until there is data to dismiss; showdata() enables one such set.
        if (on)
            drawing_area->menus->enable(kDismissMenu, 1, 1, 5);
        else
            drawing_area->menus->enableAll(kDismissMenu, 0);
        for (int m = kOptionsMenu; m <= kFindMenu; ++m)
            drawing_area->menus->enableAll(m, on);
        // Likewise after the loop over the menus, which switched the whole actions menu.
        drawing_area->menus->enable(kActionsMenu, on && stack_depth != 0, 1, 5);
    }
    ::enable_wm_close(on, this);
}

void SourceView::enable_run_options(int on)
{
    for (const char *b : {"SVStepBtn", "SVRunInBtn", "SVRunOutBtn"})
        if (LToolBarButton *button = tool_bar ? tool_bar->button(b) : nullptr)
            button->set_enabled(on);
    if (has_menus())
        drawing_area->menus->enableAll(kOptionsMenu, on);
}

// The view's own database comes first, and the application's one stands in when it has none; it
// can still be null, so callers test it.
ApplicationDatabase *SourceView::model() const
{
    return drawing_area && drawing_area->db ? drawing_area->db : ApplicationDatabase::ApplBase();
}

// Without a database nothing can be running, so that counts as stopped.
bool SourceView::program_stopped() const
{
    ApplicationDatabase *db = model();
    return !db || !db->running();
}

// Enabling is refused while the program runs, as there is no settled stack to walk; disabling
// always goes through. Button and menu item are switched together.
void SourceView::enable_upstack(int on)
{
    if (on && !program_stopped())
        return;
    if (LToolBarButton *b = tool_bar ? tool_bar->button("SVUpStackBtn") : nullptr)
        b->set_enabled(on);
    if (has_menus())
        drawing_area->menus->enable(kActionsMenu, on, 1, 4);
}

// The same rule as for going up, applied to item 5 of the actions menu.
void SourceView::enable_downstack(int on)
{
    if (on && !program_stopped())
        return;
    if (LToolBarButton *b = tool_bar ? tool_bar->button("SVDnStackBtn") : nullptr)
        b->set_enabled(on);
    if (has_menus())
        drawing_area->menus->enable(kActionsMenu, on, 1, 5);
}

void SourceView::halt()
{
    AppVizoView::halt();
    enableoptions(1);
}

void SourceView::run()
{
    AppVizoView::run();
    enableoptions(0);
}

// The program has ended: everything is turned off, then Exit alone is given back. That order
// matters, as enableoptions(0) turns the dismiss menu off too. `halted` is set because exit()
// refuses to close an active view without it.
void SourceView::completed()
{
    AppVizoView::completed();
    halted = 1;
    enableoptions(0);
    if (has_menus()) {
        drawing_area->menus->enable(kDismissMenu, 1, 1, 5);
        drawing_area->menus->enableAll(kDisplayMenu, 0);
    }
    enable_upstack(0);
    enable_downstack(0);
}

void SourceView::terminate()
{
    AppVizoView::terminate();
    halted = 1;
    completed();
}

// Switches everything one way, without regard to the stack depth or the state of the program.
void SourceView::enable_buttons_and_menus(int on)
{
    if (tool_bar)
        tool_bar->set_all_buttons_enabled(on);
    if (has_menus())
        drawing_area->menus->enableAll(on);
    ::enable_wm_close(on, this);
}

void SourceView::hide_updates(int on) { list->hide_updates(on); }

// ---------------------------------------------------------------- commands

long SourceView::m_edit(VObject &)
{
    // Opens the editor at the line the view is showing, not at the one last clicked.
    if (file_shown_ && drawing_area->edit_source_file)
        drawing_area->edit_source_file(fullname_.c_str(), line_);
    return 1;
}

long SourceView::m_find(VObject &)
{
    list->find();
    return 1;
}

long SourceView::m_repeat_find(VObject &)
{
    list->repeat_find();
    return 1;
}

long SourceView::m_preferences(VObject &)
{
    run_source_preferences(this);
    return 1;
}

// ---------------------------------------------------------------- the display manager

namespace {
// Passes the display manager's calls on to the view. busy_showing_file() and close_later() belong
// together: while sourceline() is at work the view must not be deleted, so a close is left as a
// request that sourceline() carries out.
class SourceViewEntry : public AppViewEntry<SourceView> {
public:
    using AppViewEntry::AppViewEntry;
    void clear() override { view->clear(); }
    void savesettings() override { view->savesettings(); }
    void set_display_name(const char *name) override { view->set_display_name(name); }
    void enable_options(int on) override { view->enableoptions(on); }
    void enable_run_options(int on) override { view->enable_run_options(on); }
    void enable_buttons_and_menus(int on) override { view->enable_buttons_and_menus(on); }
    void clear_filtering() override { view->clear_filtering(); }
    void select_msg_on_stack() override { view->select_msg_on_stack(); }
    bool busy_showing_file() const override { return view->busy != 0; }
    void close_later() override { view->delete_requested = 1; }
};

// Makes the view without showing it; its window appears with the first viewfile().
DisplayView *open_source_view(DisplayMgr &mgr, const DisplayViewRequest &)
{
    auto *v = new SourceView(ApplicationDatabase::ApplBase(), &mgr);
    return new SourceViewEntry(v);
}

// A file view of its own for another window's source place; it goes
// when its window is closed.
bool open_file_view(DisplayMgr &mgr, const char *file, int line)
{
    set_motif_resource(30);   // "SourceView"
    auto *v = new SourceView(ApplicationDatabase::ApplBase(), &mgr, nullptr, SourceView::kSavedPosition,
                             SourceView::kSavedPosition);
    // A file that could not be shown leaves a view that was never mapped and that nobody else
    // holds, so it is deleted here.
    if (v->viewfile(file, line))
        return true;
    delete v;
    return false;
}
}  // namespace

// Registers the three ways to get a source view: the active one, a file view for another window,
// and one kept by a SourceViewKeeper.
void register_source_view()
{
    DisplayMgr::register_view(kViewSource, open_source_view);
    DisplayMgr::register_file_view(open_file_view);
    SourceViewKeeper::setSourceViewOpener([](SourceViewKeeper *keeper, int x, int y) -> CanvasSourceView * {
        // Views made for a keeper get no display manager here. The typed null also picks the
        // constructor that takes one.
        DisplayMgr *dm = nullptr;
        return new SourceView(ApplicationDatabase::ApplBase(), dm, keeper, x, y);
    });
}
