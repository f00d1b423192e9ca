// The message view window: frame, tool bar, panes, own scroll bar, menus,
// run states and the trigger call-backs. The list model (MsgList) keeps
// the entries and decides which rows the panes hold; the window gives it
// list boxes and a scroll bar.
#include "navmessages/msgview.h"

#include "navmessages/digitbutton.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appdb/apthread.h>
#include <appstate/dbcallbacks.h>
#include <model/apdthrd.h>
#include <navbase/gtables.h>
#include <navbase/vgstring.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/icons.h>
#include <navwidgets/ltoolbar.h>
#include <views/vbars.h>
#include <views/vdialog.h>
#include <views/vnotifier.h>
#include <views/vstring.h>

#include <X11/IntrinsicP.h>
#include <Xm/List.h>
#include <Xm/ScrollBar.h>

#include <algorithm>
#include <memory>

V_DEFINE_CLASS(MsgView, VAppView)

namespace {

constexpr int kMessageViewKind = 7;   // X resource "MessageView"
constexpr int kMessageViewIcon = 5;
constexpr int kScrollBarWidth = 16;
constexpr int kSashKind = 117;   // X resource "Sash"
constexpr int kSashWidth = 3;
constexpr const char *kSashName = "Sash";
constexpr int kLeastPane = 10;    // a sash stops this far from its neighbours
constexpr int kDigitX[6] = {2, 32, 62, 92, 122, 152};

// Every message view asks the program's one application database.
DatabaseMsgEngine database_engine;

// The string table may lack the key; the built-in English text then stands in, so a title is not
// left without words.
std::string title_of(const char *key, const char *fallback)
{
    const char *t = static_cast<const char *>(GStringTables::GetString(0, key));
    return t ? t : fallback;
}

// A row's colour: an X colour name, empty for the list's own.
struct RowColour {
    explicit RowColour(const std::string &name)
    {
        int r, g, b;
        // An empty or unknown name leaves given false, and get() then returns null, which the list
        // calls take as "no colour of its own".
        if (!name.empty() && lookup_colour(name.c_str(), &r, &g, &b)) {
            colour = VColor(r, g, b);
            given = true;
        }
    }
    // The pointer leads into this object. The pane methods pass it from a temporary, which lives
    // until the end of the list call and no longer.
    const VColor *get() const { return given ? &colour : nullptr; }
    VColor colour;
    bool given = false;
};

}  // namespace

// Each frame is x, y, width and height as fractions of the parent. A missing pane has an all-zero
// frame, and the message pane takes the width that is left: 0.6 beside two side panes, 0.8 beside
// one, 1.0 alone.
MsgPaneFrames msg_pane_frames(bool source, bool destination)
{
    const float h = 0.995f;
    if (source && destination)
        return {{0, 0, 0.2f, h}, {0.2f, 0, 0.2f, h}, {0.4f, 0, 0.6f, h}};
    if (source)
        return {{0, 0, 0.2f, h}, {0, 0, 0, 0}, {0.2f, 0, 0.8f, h}};
    if (destination)
        return {{0, 0, 0, 0}, {0, 0, 0.2f, h}, {0.2f, 0, 0.8f, h}};
    return {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1.0f, h}};
}

ReplayLimitsReceiver *&MsgView::replay_receiver()
{
    // The pointer is one for the whole program and starts null. It is returned by reference, so
    // the receiver can be set or cleared through this call, and users must test it before use.
    static ReplayLimitsReceiver *r = nullptr;
    return r;
}

// ---------------------------------------------------------------- the pane

MsgPane::MsgPane(const float *f, VWindow *parent, MsgList *view, int role)
    : QRKListBox(f[0], f[1], f[2], f[3], parent, 0, 0), ObjListRows(view, role)
{
    // The pane holds the rows it shows and no more: the view's own scroll
    // bar moves the list, so the pane needs no vertical bar of its own.
    if (Widget w = list())
        XtVaSetValues(w, XmNscrollBarDisplayPolicy, XmAS_NEEDED, nullptr);
}

void MsgPane::put_row(int row, const std::string &text, int indent, const std::string &colour)
{
    // Rows come indented by the model; the pane adds nothing.
    (void)indent;
    // The list call is handed a writable buffer, which the const text cannot give, so it gets a
    // copy.
    std::string t = text;
    insertString(t.data(), row, RowColour(colour).get());
}

void MsgPane::add_row(const std::string &text, int indent, const std::string &colour)
{
    (void)indent;
    std::string t = text;
    appendString(t.data(), 0, RowColour(colour).get());
}

void MsgPane::change_row(int row, const std::string &text, const std::string &colour)
{
    std::string t = text;
    replaceString(t.data(), row, RowColour(colour).get());
}

void MsgPane::delete_row(int row)
{
    // A row outside the list is ignored, so the model may ask for the removal of a row that this
    // pane does not hold.
    if (row >= 0 && row < count())
        deleteString(row);
}

// Any row outside the list, -1 above all, means "select nothing"; deselectallitems() relies on
// this.
void MsgPane::select_row(int row)
{
    if (row < 0 || row >= count())
        XmListDeselectAllItems(list());
    else
        selectItem(row, true);
}

int MsgPane::mouseDbl(int x, int y)
{
    // The base class handles the click first and its result is what the caller gets. Only the
    // message pane goes on to expand or collapse; a double click in a side pane ends here.
    int r = QRKListBox::mouseDbl(x, y);
    if (pane_role() == kMessagePane && view()) {
        EggTimerPeriod busy;
        view()->expand_or_collapse(0);
    }
    return r;
}

void MsgPane::pin_top()
{
    // The pane holds the view's window of rows only: its first row is
    // always at the top.
    if (Widget w = list(); w && count() > 0)
        XmListSetPos(w, 1);
}

// The height is read straight from the widget's core record, which is why the private Intrinsic
// header is included. Without a widget it is 0.
int MsgPane::pane_height() const
{
    Widget w = outer();
    return w ? int(w->core.height) : 0;
}

// Works out how many whole rows fit into the given height. At height 200 with no horizontal bar, a
// shadow of 2, highlight 1, no margin or spacing and a line height of 14, the room is 194 and a
// row is 15, which gives 12. The answer is at least 1, so that the window of rows is not empty.
int MsgPane::rows_in(int height)
{
    Widget w = list();
    if (!w)
        return 1;
    Dimension thickness = 0, spacing = 0, shadow = 0, margin = 0;
    int top = 1;
    XtVaGetValues(w, XmNtopItemPosition, &top, XmNlistSpacing, &spacing, XmNhighlightThickness, &thickness,
                  XmNshadowThickness, &shadow, XmNlistMarginHeight, &margin, nullptr);
    int row = lineHeight("list") + thickness + spacing;
    // The horizontal bar under the rows takes its height and the scrolled
    // window's spacing.
    Dimension bar_height = 0, gap = 0;
    Widget bar = nullptr;
    if (Widget scrolled = XtParent(w))
        XtVaGetValues(scrolled, XmNhorizontalScrollBar, &bar, XmNspacing, &gap, nullptr);
    // The bar widget can exist without being shown, so its height counts only while it is managed.
    if (bar && XtIsManaged(bar))
        bar_height = bar->core.height + 2 * bar->core.border_width + gap;
    int room = height - bar_height - 2 * (shadow + margin + thickness);
    // The test on row keeps a line height of 0 from causing a division by zero.
    return std::max(1, row > 0 ? room / row : 1);
}

// ---------------------------------------------------------------- construction

MsgView::MsgView() : VAppView(false), MsgList(&database_engine, kThreadView) {}

// Sets up the browser engine and the browser manager but does not call construct(), so no window,
// menus, panes or triggers come from here.
MsgView::MsgView(DisplayMgr *dm, StackBase)
    : MsgList(&database_engine, kStackView), displaymgr(dm), db(ApplicationDatabase::ApplBase())
{
    if (db)
        engine_ = std::make_unique<ModelBrowserEngine>(*db);
    else
        engine_ = std::make_unique<NullBrowserEngine>();
    browsers = new BrowserMgr(this, engine_.get());
}

MsgView::MsgView(DisplayMgr *dm, ApplicationThread *t, int x_offset, int y_offset)
    : MsgList(&database_engine, kThreadView), displaymgr(dm), db(ApplicationDatabase::ApplBase())
{
    // The thread has to be set before construct(), which asks for it when it picks the profile
    // section and the title. The object and cluster constructors keep the same order.
    set_thread(t);
    construct(x_offset, y_offset);
}

MsgView::MsgView(DisplayMgr *dm, Sp<ApdObject> o)
    : MsgList(&database_engine, kObjectView), displaymgr(dm), db(ApplicationDatabase::ApplBase())
{
    set_object(o);
    construct(0, 0);
}

MsgView::MsgView(DisplayMgr *dm, Sp<ApdCluster> c, int from)
    : MsgList(&database_engine, kClusterView), displaymgr(dm), db(ApplicationDatabase::ApplBase())
{
    set_cluster(c, from);
    construct(0, 0);
}

// Names the profile section that holds the view's geometry and pane choice. With several message
// views allowed, a thread numbered "2" gets "MsgView2" and so keeps settings of its own; otherwise
// thread views share "MsgView". Views of other kinds get "ObjMsgView".
std::string MsgView::section() const
{
    if (!thread_view())
        return "ObjMsgView";
    ApplicationThread *t = thread();
    if (t && t->number() && *t->number() && DisplayMgr::multiple_msgviews)
        return std::string("MsgView") + t->number();
    return "MsgView";
}

// Builds the window from the outside in: settings, frame, menus, tool bar, scroll bar, panes, then
// the rows. Later steps lean on earlier ones: panes_changed() sets check marks in menus,
// relayout() moves the tool bar and the scroll bar, and first_fill() needs the number of rows that
// fit.
void MsgView::construct(int x_offset, int y_offset)
{
    set_multiple_msgviews(DisplayMgr::multiple_msgviews);
    // Read before any pane exists, because make_pane() passes these options to the message pane.
    msg_options = read_msgmode(kMessageOptions);
    set_motif_resource(kMessageViewKind);
    std::string s = section();
    int x = profile_int(s.c_str(), "x", 200) + x_offset, y = profile_int(s.c_str(), "y", 75) + y_offset;
    int w = profile_int(s.c_str(), "w", 450), h = profile_int(s.c_str(), "h", 200);
    if (!thread_view()) {
        // Object and cluster views open at the pointer, kept on the screen.
        notifier.getCursorPos(&x, &y);
        keepOnScreen(&x, &y, w, h);
    }
    (*this)(VFrame(x, y, w, h), StyleCloseBox | StyleSizable | StyleMaximize | StyleMinimize | StyleCaption);
    if (db)
        engine_ = std::make_unique<ModelBrowserEngine>(*db);
    else
        engine_ = std::make_unique<NullBrowserEngine>();
    // The manager keeps working with the engine that engine_ owns, so engine_ must not be replaced
    // or freed while browsers is alive.
    browsers = new BrowserMgr(this, engine_.get());
    menus = new VizoMenuCollection(thread_view() ? "msgview" : "omsgview", this, menuMethods());
    // The arguments are the menu, the new state, the number of items and then that many item
    // indexes. Items 0 to 4, the clear commands, start disabled, while item 5, m_exit, is left
    // alone.
    menus->enable(DismissMenu, 0, 5, 0, 1, 2, 3, 4);
    if (thread_view()) {
        menus->enableAll(ReplayMenu, 0);
        create_toolbar(w);
    }
    create_scrollbar();
    if (thread_view())
        create_displays(profile_int(s.c_str(), "source", 1) != 0, profile_int(s.c_str(), "destination", 1) != 0);
    else
        create_displays(true, cluster_view());
    // An object view is made with a source pane and no destination pane. Disabling item 0 keeps
    // the user from taking the source pane away; set_menus_live() has to repeat this after
    // enabling the whole menu.
    if (kind() == kObjectView)
        menus->enable(ViewMenu, 0, 1, 0);
    set_title();
    if (thread_view() && profile_int(s.c_str(), "iconic", 0))
        addStyle(StyleMinimized);
    else
        move(x, y, w, h);
    show();
    // While laying_out is set, resized() does no more than the base class does. It is cleared once
    // the panes have their places, just before the rows are counted.
    laying_out = 0;
    viewable_lines = message_pane->rows_in(client_rows_height());
    page_increment = viewable_lines;
    first_fill();
    if (view_icons)
        view_icons->setIconForView(this, kMessageViewIcon);
    // Triggers come last, so that no call-back reaches a view whose panes and list are still being
    // set up.
    register_triggers(true);
}

// The position in this table is the item's index in its menu, and other methods use those indexes
// as bare numbers: source is item 0 and destination item 1 of ViewMenu, m_exit is item 5 of
// DismissMenu. Moving an entry means changing these calls too. The table is built once and shared
// by all views.
const VizoMenuMethods &MsgView::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(MsgView, m_clearexpansions), menuMethod(MsgView, m_clearbrowser), menuMethod(MsgView, m_clearbrowsers),
         menuMethod(MsgView, m_clearautos), menuMethod(MsgView, m_clearexpressions), menuMethod(MsgView, m_exit)},
        {menuMethod(MsgView, m_source), menuMethod(MsgView, m_destination), menuMethod(MsgView, m_reconfigure),
         menuMethod(MsgView, m_writeto)},
        {menuMethod(MsgView, m_replayinit), menuMethod(MsgView, m_replayoptions), menuMethod(MsgView, m_goto_replay_start),
         menuMethod(MsgView, m_goto_replay_end)},
        {menuMethod(MsgView, m_find), menuMethod(MsgView, m_repeatfind)},
        {menuMethod(MsgView, m_data), menuMethod(MsgView, m_editlastmethod), menuMethod(MsgView, m_editdefinition),
         menuMethod(MsgView, m_wherecreated), menuMethod(MsgView, m_excludeclass), menuMethod(MsgView, m_visual_xref),
         menuMethod(MsgView, m_object_attributes), menuMethod(MsgView, m_showclass)},
        {menuMethod(MsgView, m_listparameters), menuMethod(MsgView, m_showautos), menuMethod(MsgView, m_eval_expr),
         menuMethod(MsgView, m_excludefunction), menuMethod(MsgView, m_source_code),
         menuMethod(MsgView, m_break_on_function_entry), menuMethod(MsgView, m_break_on_function_exit),
         menuMethod(MsgView, m_editsource), menuMethod(MsgView, m_editclass), menuMethod(MsgView, m_goto_call_or_return),
         menuMethod(MsgView, m_set_replay_start), menuMethod(MsgView, m_set_replay_end)},
    };
    return table;
}

void MsgView::first_fill()
{
    // Without a loaded program there is nothing to query; the bar is still given a range that fits
    // the empty list.
    if (!db || !db->executable_loaded()) {
        changeScroll();
        return;
    }
    EggTimerPeriod busy;
    build_query_for_view();
    std::vector<Sp<ApdMessage>> msgs = fetch_messages(0, 0);
    if (!msgs.empty()) {
        hide_panes();
        // The list opens on its last window: with 120 entries and 20 rows the first one shown is
        // entry 100.
        fill_display(query_count - viewable_lines, msgs);
        show_panes();
        // The quiet form makes the view live and enables its menus without scrolling to the bottom
        // or updating the expansion flags, since the rows have just been placed.
        halt(1);
        if (thread_view())
            enable_replay_menu(1);
    }
    changeScroll();
    // Setting the bar sends no change notice, so scroll_pos is brought level by hand. Otherwise
    // the next move of the bar would be measured from a stale position.
    set_scrollbar_pos(first_line);
    scroll_pos = first_line;
}

// The order matters throughout: outside callers are cut off first, then settings are saved while
// widget and menus still exist, then the list lets go of its panes, and only then are the widgets
// deleted.
MsgView::~MsgView()
{
    // Whatever view goes, the replay manager hears of it first: it must
    // never ask a dead view for its marks or its Replay menu.
    ReplayLimitsReceiver *r = replay_receiver();
    if (r)
        r->message_view_gone(this);
    if (!menus)
        return;   // the registry's empty instance
    // A thread view's replay views close with it.
    if (r && thread_view())
        r->deletereplayviews();
    // From here on no trigger can call back into a view that is being taken apart.
    register_triggers(false);
    browsers->clear_all();
    browsers->delallexprcoll();
    browsers->delallautocoll(0);
    hide();
    // A stack view saves its own settings in sections of its own.
    if (!stack_view())
        savesize();
    clear();
    remove_fileviews();
    destroy_query_for_view();
    // The list drops its pane pointers before the panes are deleted, so that it holds none that
    // dangle.
    set_panes(nullptr, nullptr, nullptr);
    delete message_pane;
    delete source_pane;
    delete dest_pane;
    delete source_sash;
    delete dest_sash;
    delete scrollbar;
    // The buttons are children of the tool bar and are deleted before it.
    for (DigitButton *&b : digit)
        delete b;
    delete all_button;
    delete chunk_button;
    delete toolbar;
    // The manager goes before engine_, which it points to: engine_ is a member and is destroyed
    // only after this body ends.
    delete browsers;
    delete menus;
}

// One table serves both directions, so what is registered with on set is unregistered with the
// same trigger, function and view. The view's kind must therefore not change in between. Data and
// ad hoc messages reach thread views only.
void MsgView::register_triggers(bool on)
{
    if (!db)
        return;
    DBCallbacks &c = db->callbacks();
    struct Registration {
        long trigger;
        int (*cb)(void *, va_list);
    };
    static const Registration thread_cbs[] = {{kTrigCallMessages, MsgViewAddMessage},
                                              {kTrigMessageDeleted, MsgViewDeleteMsg},
                                              {kTrigDataMessage, MsgViewMessageDump},
                                              {kTrigAdhocMessage, MsgViewAdHoc},
                                              {kTrigReturnMessages, MsgViewAddReturn}};
    static const Registration object_cbs[] = {{kTrigCallMessages, MsgViewAddMessage},
                                              {kTrigReturnMessages, MsgViewAddReturn},
                                              {kTrigMessageDeleted, MsgViewDeleteMsg}};
    static const Registration cluster_cbs[] = {{kTrigClusterCallMessages, MsgViewAddMessage},
                                               {kTrigMessageDeleted, MsgViewDeleteMsg},
                                               {kTrigClusterReturnMessages, MsgViewAddReturn}};
    // A generic lambda takes each table as an array of its own length, five entries or three, so
    // the loop needs no separate count.
    auto apply = [&](const auto &table) {
        for (const Registration &e : table) {
            // The view travels as a void pointer and the call-backs cast it back to MsgView. It
            // must be passed as a MsgView pointer, not as one of its bases, whose address can
            // differ.
            if (on)
                c.Register(e.trigger, e.cb, this);
            else
                c.Unregister(e.trigger, e.cb, this);
        }
    };
    if (thread_view())
        apply(thread_cbs);
    else if (cluster_view())
        apply(cluster_cbs);
    else
        apply(object_cbs);
}

void MsgView::savesize()
{
    // A view that has no window has no geometry to save.
    if (!widget())
        return;
    std::string s = section();
    // The check marks stand for the panes, because panes_changed() updates both together. The "1"
    // or "0" written here is what construct() reads back, with 1 as the default for a pane that
    // was not saved.
    profile_write(s.c_str(), "source", menus->checked(ViewMenu, 0) ? "1" : "0");
    profile_write(s.c_str(), "destination", menus->checked(ViewMenu, 1) ? "1" : "0");
    if (thread_view())
        profile_write(s.c_str(), "iconic", isIconic() ? "1" : "0");
    save_profile_geometry(this, s.c_str());
}

void MsgView::savesettings()
{
    if (!stack_view())
        savesize();
}

// Changes the title of a thread view when the program's name changes; a null name selects the
// format without a name. If the string table has no such format, the plain title is used.
void MsgView::set_display_name(const char *appname)
{
    if (!thread_view())
        return;
    std::string what = title_of("MESSAGE_VIEW_TITLE", "Message view");
    const GString *format = GStringTables::GetGString(0, appname ? "TITLE_FORMAT_APP" : "TITLE_FORMAT");
    std::unique_ptr<VString> v;
    if (format)
        v.reset(appname ? VGString::gsprintf(format, what.c_str(), appname) : VGString::gsprintf(format, what.c_str()));
    setTitle(v ? v->gets() : what.c_str());
}

void MsgView::set_title()
{
    const char *app = appinfo && appinfo->get_appname() ? appinfo->get_appname() : nullptr;
    std::string t;
    if (thread_view()) {
        ApplicationThread *th = thread();
        long long id = th ? th->thread().id() : 0;
        // A thread whose id is 0 or 0x10101010 is not asked for its name, and the title then
        // leaves the thread out.
        const char *name = id && id != 0x10101010 ? th->thread()->name() : nullptr;
        // The thread is named only if the program has a name, several message views are allowed
        // and the thread itself has a name. If one of these is missing, the title falls back to
        // the program's name or to the plain text.
        bool named = app && DisplayMgr::multiple_msgviews && name;
        const GString *format = GStringTables::GetGString(0, named ? "TITLE_FORMAT_APP_FOR"
                                                             : app ? "TITLE_FORMAT_APP"
                                                                   : "TITLE_FORMAT");
        std::string what = named ? title_of("MESSAGE_VIEW_FOR_THREAD_TITLE", "Message view for thread")
                                 : title_of("MESSAGE_VIEW_TITLE", "Message view");
        std::unique_ptr<VString> v;
        // The arguments must follow the order of the chosen format: title, thread and program for
        // the named form, title and program for the others. With no program name an empty string
        // is passed in its place.
        if (format)
            v.reset(named ? VGString::gsprintf(format, what.c_str(), name, app)
                          : VGString::gsprintf(format, what.c_str(), app ? app : ""));
        t = v ? v->gets() : what;
    } else if (cluster_view()) {
        t = title_of(from_cluster() ? "CLUSTER_MESSAGE_VIEW_FROM_TITLE" : "CLUSTER_MESSAGE_VIEW_TO_TITLE",
                     from_cluster() ? "Cluster message view from" : "Cluster message view to");
        const char *name = cluster().id() ? cluster()->name() : nullptr;
        t += std::string(" ") + (name ? name : "");
    } else {
        // An object with id 0 is not looked up; its name is left blank.
        const char *name = object().id() ? object()->name() : nullptr;
        t = title_of("OBJECT_MESSAGE_VIEW_TITLE", "Object message view") + " " + (name ? name : "");
    }
    setTitle(t.c_str());
}

// ---------------------------------------------------------------- tool bar, panes, layout

void MsgView::create_toolbar(int w)
{
    toolbar = new VToolBar(VFrame(0, 0, w, kToolBarHeight), this);
    for (int i = 0; i < DigitButton::kCount; ++i) {
        // Buttons are numbered from 1 while the array starts at 0: digit[0] gets id 1, and
        // m_pressNum() passes that id on to pressNum().
        digit[i] = new DigitButton(toolbar, DigitButton::kLeft + i * DigitButton::kStep, DigitButton::kTop,
                                   DigitButton::kSize, DigitButton::kSize, i + 1);
        digit[i]->uponClick(this, methodOf(MsgView, m_pressNum));
    }
    all_button = new VPushButton(VFrame(182, 2, 52, 26), toolbar, nullptr, StyleDefault,
                                 table_string(1, "MSGV_ALL_TXT").c_str());
    all_button->uponClick(this, methodOf(MsgView, m_pressAll));
    chunk_button = new VPushButton(VFrame(238, 2, 52, 26), toolbar, nullptr, StyleDefault,
                                   table_string(1, "MSGV_CHUNK_TXT").c_str());
    chunk_button->uponClick(this, methodOf(MsgView, m_pressChunk));
}

void MsgView::create_scrollbar()
{
    int x, y, w, h;
    getAbs(&x, &y, &w, &h);
    // This frame is provisional; relayout() moves the bar below the tool bar and sets its final
    // height.
    scrollbar = new VScrollBar(VFrame(w - kScrollBarWidth, 0, kScrollBarWidth, h), this, nullptr, StyleVertical);
    scrollbar->uponChange(this, methodOf(MsgView, scrollChangedCB));
}

int MsgView::pane_resource() const { return kMessageViewKind; }

// Makes a pane but does not announce it: the caller stores the pointer and then calls
// panes_changed(). The view is passed twice, once as the parent window and once as the list model.
MsgPane *MsgView::make_pane(const float *f, int role)
{
    set_motif_resource(pane_resource());
    auto *p = new MsgPane(f, this, this, role);
    // The right button on a row opens its pop-up (list_popup); a list of
    // no owner kind would take no right button at all.
    p->allow_popup_menu(this, OwnerMessageView);
    p->set_font(QRKListBox::default_fontname(), QRKListBox::default_fontsize());
    if (role == kMessagePane)
        p->reconfigure(msg_options);
    return p;
}

// Must follow each change of the pane pointers and come before a removed pane is deleted, since it
// replaces the pointers that the list holds. It does not place the panes; the caller lays them out
// afterwards.
void MsgView::panes_changed()
{
    set_panes(source_pane, dest_pane, message_pane);
    menus->check(ViewMenu, source_pane ? 1 : 0, 1, 0);
    menus->check(ViewMenu, dest_pane ? 1 : 0, 1, 1);
    make_sashes();
}

void MsgView::make_sashes()
{
    delete source_sash;
    delete dest_sash;
    source_sash = dest_sash = nullptr;
    // A side pane that comes or goes gives the panes their first shares
    // again: the first side pane to 0.2 of the width, the second to 0.4.
    source_edge = 0.2f;
    // The edge is the right end of the pane, so a destination pane that stands first ends at 0.2.
    // With 500 pixels beside the scroll bar, two side panes get their sashes at 100 and 200.
    dest_edge = source_pane ? 0.4f : 0.2f;
    int w, h;
    clientSize(&w, &h);
    auto make = [&](float edge) {
        set_motif_resource(kSashKind);
        auto *sash = new VSash(VFrame(int(edge * std::max(1, w - kScrollBarWidth)), 0, kSashWidth, std::max(1, h)),
                               this, kSashName, VSash::Upright);
        sash->uponMove(this, methodOf(MsgView, sashMoved));
        return sash;
    };
    if (source_pane)
        source_sash = make(source_edge);
    if (dest_pane)
        dest_sash = make(dest_edge);
}

// Turns the sash's place into a share of the width, so that it holds when the window is resized.
// With 500 pixels of room the least share is 13/500, or 0.026; a source sash beside a destination
// edge at 0.4 stays between 0.026 and 0.374.
long MsgView::sashMoved(VObject &o)
{
    int w, h;
    clientSize(&w, &h);
    int room = std::max(1, w - kScrollBarWidth);
    // Each pane keeps some width: a sash stops short of its neighbours.
    auto *sash = static_cast<VSash *>(&o);
    float at = float(sash->position()) / float(room);
    float least = float(kLeastPane + kSashWidth) / float(room);
    if (sash == source_sash) {
        float right = dest_sash ? dest_edge : 1.0f;
        // The inner max keeps the upper limit from falling below the lower one in a narrow window;
        // std::clamp is undefined for crossed limits.
        source_edge = std::clamp(at, least, std::max(least, right - least));
    } else if (sash == dest_sash) {
        float left = source_sash ? source_edge : 0.0f;
        dest_edge = std::clamp(at, left + least, std::max(left + least, 1.0f - least));
    }
    relayout();
    return 1;
}

void MsgView::create_displays(bool source, bool destination)
{
    MsgPaneFrames f = msg_pane_frames(source, destination);
    // The panes are all made before panes_changed(), so that the list, the check marks and the
    // sashes are set up once for the final set.
    message_pane = make_pane(f.messages, kMessagePane);
    if (source)
        source_pane = make_pane(f.source, kSourcePane);
    if (destination)
        dest_pane = make_pane(f.destination, kDestinationPane);
    panes_changed();
    do_attachments();
}

void MsgView::place_panes() { relayout(); }

void MsgView::do_attachments() { relayout(); }

void MsgView::relayout()
{
    // The window places its children itself: the tool bar across the top,
    // the panes side by side at their fractions of the width left of the
    // scroll bar, each as high as the client area below the tool bar. A
    // list asks for the height of its rows as they come; the panes keep
    // the height the window gives them.
    int w, h;
    clientSize(&w, &h);
    // The size is remembered so that resized() can tell whether the client area has really
    // changed.
    laid_w_ = w, laid_h_ = h;
    int top = toolbar ? kToolBarHeight : 0;
    if (toolbar)
        toolbar->move(0, 0, w, kToolBarHeight);
    // A window narrower than the scroll bar or lower than the tool bar still yields sizes of at
    // least 1.
    int room = std::max(1, w - kScrollBarWidth), high = std::max(1, h - top);
    // From the left: a side pane and its sash, the other side pane and its
    // sash, the message pane. The sashes stand where the user left them
    // (shares of the width), at first at the panes' frames: 0.2 and 0.4.
    int x = 0;
    auto put = [&](MsgPane *p, VSash *sash, float edge) {
        if (!p)
            return;
        // Edges are shares of the whole room, so a sash takes its width from the pane to its
        // right. With 500 pixels and edges 0.2 and 0.4, the source pane covers 0 to 100, the
        // destination pane 103 to 200 and the message pane 203 to 500. The lower bound x + 1 keeps
        // crowded panes from getting a negative width.
        int right = sash ? std::max(x + 1, int(edge * room + 0.5f)) : room;
        p->move(x, top, std::max(1, right - x), int(0.995f * high));
        x = right;
        if (sash) {
            sash->move(x, top, kSashWidth, high);
            x += kSashWidth;
        }
    };
    put(source_pane, source_sash, source_edge);
    put(dest_pane, dest_sash, dest_edge);
    put(message_pane, nullptr, 1.0f);
    for (MsgPane *p : {source_pane, dest_pane, message_pane})
        if (p)
            p->pin_top();
    if (scrollbar)
        scrollbar->move(w - kScrollBarWidth, top, kScrollBarWidth, std::max(1, high - 20));
}

// Fills a side pane that is added while the list already shows rows, going through the same window
// of entries as the message pane.
void MsgView::fillpane(MsgPane *pane)
{
    if (!pane)
        return;
    EggTimerPeriod busy;
    for (int p = first_line; p < first_line + viewable_lines && p < no_of_lines; ++p) {
        Sp<ApdMessage> msg = messageAtPosn(p);
        if (msg.type() == -1)
            continue;
        int k = msg->kind();
        // A message of another kind still takes a row, a blank one, so that the rows after it stay
        // level with the message pane.
        if (k == 0 || k == 2)
            pane->append_object(msg, pane->pane_role() == kSourcePane ? 1 : 0, 0);
        else
            pane->append(SpaceString, 0);
    }
}

void MsgView::fillsource() { fillpane(source_pane); }

void MsgView::filldest() { fillpane(dest_pane); }

void MsgView::addsource()
{
    if (source_pane)
        return;
    // The frame depends on whether the destination pane is there, but it only serves to create the
    // pane; place_panes() sets the real size before the rows go in.
    source_pane = make_pane(msg_pane_frames(true, dest_pane != nullptr).source, kSourcePane);
    panes_changed();
    place_panes();
    fillsource();
    // The window is already on the screen, so a pane made now has to be shown by itself.
    source_pane->show();
}

void MsgView::removesource()
{
    if (!source_pane)
        return;
    MsgPane *gone = source_pane;
    // The pointer is cleared and the list told before the pane is deleted; neither the model nor
    // the layout can then reach a deleted pane. The layout comes last and gives the freed width to
    // the others.
    source_pane = nullptr;
    panes_changed();
    delete gone;
    place_panes();
}

void MsgView::adddestination()
{
    if (dest_pane)
        return;
    dest_pane = make_pane(msg_pane_frames(source_pane != nullptr, true).destination, kDestinationPane);
    panes_changed();
    place_panes();
    filldest();
    dest_pane->show();
}

void MsgView::removedestination()
{
    if (!dest_pane)
        return;
    MsgPane *gone = dest_pane;
    dest_pane = nullptr;
    // The same order as in removesource(): the list has to let go of the pane before it is
    // deleted.
    panes_changed();
    delete gone;
    place_panes();
}

long MsgView::m_source(VObject &)
{
    if (source_pane)
        removesource();
    else
        addsource();
    return 1;
}

long MsgView::m_destination(VObject &)
{
    if (dest_pane)
        removedestination();
    else
        adddestination();
    return 1;
}

// ---------------------------------------------------------------- the model's window hooks

void MsgView::hide_panes()
{
    for (MsgPane *p : {message_pane, source_pane, dest_pane})
        if (p)
            p->refresh(0);
}

void MsgView::show_panes()
{
    for (MsgPane *p : {message_pane, source_pane, dest_pane})
        if (p)
            p->refresh(1);
    // Changed rows can make a list ask for another height, so the panes are put back into their
    // places here.
    relayout();
}

int MsgView::client_rows_height() const
{
    int cw, ch;
    clientSize(&cw, &ch);
    return ch - (toolbar ? kToolBarHeight : 0);
}



// Without a scroll bar the position counts as 0, so the list can ask before the bar has been made.
int MsgView::scrollbar_pos() { return scrollbar ? scrollbar->getPos() : 0; }

// Moves the bar without telling the view: notices are off during the call, and rows change only if
// the caller also runs scrollChanged(). With a maximum of 51 and a slider of 10, a request for 60
// ends at 41; an empty list with a maximum of 0 ends at 0.
void MsgView::set_scrollbar_pos(int pos)
{
    if (!scrollbar)
        return;
    // The list's end is one position beyond its last top line; the Motif
    // bar stops where its slider meets its end.
    pos = std::max(0, std::min(pos, std::max(slider.maximum, 1) - std::min(slider.slider_size, std::max(slider.maximum, 1))));
    scrollbar->notify(false);
    scrollbar->setPos(pos);
    scrollbar->notify(true);
}

void MsgView::set_scrollbar(const SliderValues &v)
{
    // The values are kept even if there is no bar yet, because set_scrollbar_pos() takes its limit
    // from them.
    slider = v;
    if (!scrollbar)
        return;
    scrollbar->notify(false);
    scrollbar->setValues(v.kit_maximum, 0, v.line_increment, v.page_increment);
    if (Widget w = scrollbar->widget()) {
        // The value given with them, so that the bar never holds one beyond
        // its new end.
        int maximum = std::max(v.maximum, 1), size = std::min(v.slider_size, maximum), value = 0;
        XtVaGetValues(w, XmNvalue, &value, nullptr);
        // Slider size, maximum and value go in one call, so that Motif checks them together. Set
        // one by one, a shrinking range could for a moment hold a slider or value beyond its end.
        XtVaSetValues(w, XmNsliderSize, size, XmNmaximum, maximum, XmNvalue,
                      std::max(0, std::min(value, maximum - size)), nullptr);
    }
    scrollbar->notify(true);
}

void MsgView::enable_replay_menu(int on)
{
    // The test on menus covers a view that was made without a window.
    if (thread_view() && menus)
        menus->enableAll(ReplayMenu, on);
}

long MsgView::scrollChangedCB(VObject &)
{
    int pos = scrollbar->getPos();
    // A notice for the position already handled does nothing, nor does one that comes while the
    // program runs. Notices are off during the scroll, since scrollChanged() may move the bar
    // itself and would otherwise be entered again.
    if (pos != scroll_pos && live) {
        scrollbar->notify(false);
        scrollChanged(pos);
        scrollbar->notify(true);
    }
    return 1;
}

int MsgView::resized(int w, int h)
{
    int r = VAppView::resized(w, h);
    // Until the view is built and live, only the base class deals with a new size.
    if (laying_out || !live || !message_pane)
        return r;
    int cw, ch;
    clientSize(&cw, &ch);
    if (cw != laid_w_ || ch != laid_h_)
        relayout();
    // The present top entry is kept where possible. If the same number of rows fits as before,
    // scroll_in_or_out() returns without touching the panes.
    scroll_in_or_out(message_pane->rows_in(client_rows_height()), first_line);
    return r;
}

// ---------------------------------------------------------------- run states

void MsgView::set_menus_live(bool on)
{
    enable_wm_close(on ? 1 : 0, this);
    menus->enableAll(ViewMenu, on ? 1 : 0);
    if (on && kind() == kObjectView)
        menus->enable(ViewMenu, 0, 1, 0);
    menus->enableAll(FindMenu, on ? 1 : 0);
    // Only the exit item follows the run state; the clear commands in this menu are left as they
    // are.
    menus->enable(DismissMenu, on ? 1 : 0, 1, 5);
    if (thread_view())
        menus->enableAll(ReplayMenu, on ? 1 : 0);
}

// Prepares the view for a running program: closing, scrolling and the menus handled by
// set_menus_live() are off until halt() or completed() turns them on again.
void MsgView::run()
{
    // A limited view is opened fully first, while it is still live and its query still exists.
    if (level_limited)
        pressAll();
    destroy_query_for_view();
    live = 0;
    browsers->delallparamlists();
    browsers->run();
    set_menus_live(false);
    if (scrollbar)
        scrollbar->hide();
    selected = nullptr;
}

// Makes the view usable after a run. With quiet set, as first_fill() calls it, neither the
// expansion flags nor the scroll position change.
void MsgView::halt(int quiet)
{
    live = 1;
    if (!quiet && db && db->delay_on_halt() > 0)
        update_collapse_expand_flags();
    set_menus_live(true);
    if (scrollbar)
        scrollbar->show();
    if (!quiet)
        scroll_to_bottom();
    // The range is set after the rows have settled, so that it matches the number of entries now
    // in the list.
    set_scrollbar(slider_values(no_of_lines, viewable_lines));
    browsers->halt();
}

// Unlike halt(), this updates the expansion flags whatever the delay setting says, and it has no
// quiet form.
void MsgView::completed()
{
    live = 1;
    update_collapse_expand_flags();
    set_menus_live(true);
    if (scrollbar)
        scrollbar->show();
    scroll_to_bottom();
}

// Empties the list but keeps window, panes and triggers, so the same view can take the messages of
// another run. The counts are reset before clear(), and the bar is given the range of an empty
// list at the end.
void MsgView::clear_view()
{
    live = 1;
    browser_x_ = browser_y_ = 0;
    query_count = query_last = 0;
    clear();
    for (MsgPane *p : {message_pane, source_pane, dest_pane})
        if (p)
            p->clear_marks();
    set_scrollbar(slider_values(no_of_lines, viewable_lines));
}

void MsgView::updateMessages()
{
    // While the program runs the rows are left alone; the list is rebuilt only for a live view.
    if (!live)
        return;
    EggTimerPeriod busy;
    recreate();
}

// ---------------------------------------------------------------- tool bar

long MsgView::m_pressNum(VObject &o)
{
    // The pressed button says its number.
    if (auto *b = dynamic_cast<DigitButton *>(&o)) {
        // A sender that is not a digit button fails the cast and is ignored.
        EggTimerPeriod busy;
        pressNum(b->getId());
    }
    return 1;
}

long MsgView::m_pressAll(VObject &)
{
    EggTimerPeriod busy;
    pressAll();
    return 1;
}

long MsgView::m_pressChunk(VObject &)
{
    EggTimerPeriod busy;
    expand_or_collapse(1);
    return 1;
}

// ---------------------------------------------------------------- closing

long MsgView::m_exit(VObject &)
{
    // A view cannot be closed while the program runs; the request is dropped, not kept for later.
    if (!live)
        return 1;
    hide();
    browsers->clear_all();
    selected = nullptr;
    browsers->delallexprcoll();
    browsers->delallautocoll(0);
    // The view is only hidden here, and the display manager decides what becomes of it. Nothing of
    // the view is used after this call, and that should stay so.
    if (displaymgr && entry)
        displaymgr->view_exit(entry);
    return 1;
}

// Closing from the window frame takes the same path as the menu item, so the test on live applies
// here too. m_exit() ignores its argument, hence the empty object.
bool MsgView::close()
{
    VObject none;
    m_exit(none);
    return false;
}

// ---------------------------------------------------------------- trigger call-backs

namespace {
// The first record of a trigger's collection (the notice's own, gone
// after the trigger).
ApdMessage *first_message(va_list args)
{
    // Gives null if the collection is missing or empty, or if its first entry is of another class.
    // The record is borrowed, so callers build their own Sp from its id and type instead of
    // keeping the pointer.
    auto *list = va_arg(args, VOrdCollect *);
    return list && list->count() > 0 ? dynamic_cast<ApdMessage *>(list->idAt(0)) : nullptr;
}
}  // namespace

// Follows the adding of a call: the panes get their places back and the bar goes to the end. The
// last expansion marker is set at once only if the program is not running.
void MsgView::arrived()
{
    relayout();
    set_to_bottom();
    if (!stack_view() && (!db || !db->running()))
        set_last_collapse_expand_marker();
}

int MsgView::MsgViewAddMessage(void *view, va_list args)
{
    auto *v = static_cast<MsgView *>(view);
    ApdMessage *r = first_message(args);
    // Records without an id are dropped, and takes() decides whether the message belongs in this
    // view, since one trigger can serve several views.
    if (r && r->id() && v->takes(*r)) {
        // A stack's calls are neither collapsed nor expanded.
        v->add(Sp<ApdMessage>(r->id(), r->thing_type()), 1, v->stack_view() ? kStateNeither : kStateUnknown);
        v->arrived();
    }
    return 1;
}

int MsgView::MsgViewAddReturn(void *view, va_list args)
{
    auto *v = static_cast<MsgView *>(view);
    ApdMessage *r = first_message(args);
    if (!r || !r->id() || !v->takes(*r))
        return 1;
    // A return adds no row to a stack view; stack_return() handles it without being given the
    // message.
    if (v->stack_view()) {
        v->stack_return();
        return 1;
    }
    v->addreturn(Sp<ApdMessage>(r->id(), r->thing_type()), 1);
    v->relayout();
    v->set_to_bottom();
    return 1;
}

int MsgView::MsgViewDeleteMsg(void *view, va_list args)
{
    // This trigger passes the id itself, not a collection. The type read here must match what the
    // trigger sends, as va_arg cannot check it.
    long long id = va_arg(args, long long);
    static_cast<MsgView *>(view)->deletemsg(id);
    return 1;
}

int MsgView::MsgViewMessageDump(void *view, va_list args)
{
    auto *v = static_cast<MsgView *>(view);
    // The record comes directly as an object, so first_message() is not used. An object of another
    // class, or a null one, is ignored, and takes() is not asked.
    if (auto *r = dynamic_cast<ApdMessage *>(va_arg(args, VObject *))) {
        v->add_data(Sp<ApdMessage>(r->id(), r->thing_type()), 1);
        v->relayout();
        v->set_to_bottom();
    }
    return 1;
}

int MsgView::MsgViewAdHoc(void *view, va_list args)
{
    auto *v = static_cast<MsgView *>(view);
    // The arguments have the same form as for a data message; only the list method that receives
    // the record differs.
    if (auto *r = dynamic_cast<ApdMessage *>(va_arg(args, VObject *))) {
        v->add_adhoc(Sp<ApdMessage>(r->id(), r->thing_type()), 1);
        v->relayout();
        v->set_to_bottom();
    }
    return 1;
}
