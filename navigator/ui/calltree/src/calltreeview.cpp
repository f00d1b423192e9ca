// The call-tree window and its place in the display manager.
#include "navcalltree/calltreeview.h"

#include "navcalltree/calltreedisplay.h"

#include <appstate/appinfo.h>
#include <model/apdfunc.h>
#include <navbase/errhand.h>
#include <navbase/gtables.h>
#include <navbase/vgstring.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <navwidgets/icons.h>
#include <navwidgets/refilter.h>
#include <navwidgets/tbars.h>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <string>

// Builds the call-tree window around a CallTreeDisplay canvas and passes tool bar, menu and key
// commands on to it. Both working constructors go through construct, which makes the menus, tool
// bar, canvas and filter box in an order where later parts use earlier ones. A CallTreeEntry ties
// the window to the display manager: it owns the view, and its back pointer lets close hand the
// window back for deletion. The secondary flag selects the profile section and the title, so the
// two kinds of window keep separate places. open_call_tree makes the window and its entry for
// requests that reach it through register_call_tree_view.
V_DEFINE_CLASS(CallTreeView, VAppView)

namespace {

constexpr int kCallTreeIcon = 24;
constexpr int kFirstWidth = 380;

// Runs while the base class is still being constructed, so it may use only the static section and
// getsize, never a member of the view.
VFrame saved_frame(int secondary)
{
    int x, y, w, h;
    CallTreeView::getsize(CallTreeView::section(secondary), &x, &y, &w, &h);
    return VFrame(x, y, w, h);
}

// Does nothing without an error handler. If the string table has no text, the local fallback is
// shown, so the user still gets a message.
void warn_no_function()
{
    if (!error_handler)
        return;
    GString *text = GStringTables::GetGString(2, "NO_FUNCTION_SELECTED_MSG");
    GString fallback("No function selected");
    error_handler->warning_dialog(text ? text : &fallback);
}

}  // namespace

CallTreeView::CallTreeView() : VAppView(false) {}

CallTreeView::CallTreeView(DisplayMgr *dm)
    : VAppView(saved_frame(0), StyleCloseBox | StyleSizable | StyleMaximize | StyleMinimize | StyleCaption),
      displaymgr(dm)
{
    construct(nullptr, nullptr);
}

// secondary has to be set before the body runs, because construct reads it to choose the profile
// section. Passing the address of f, even of an empty handle, is what makes construct build the
// canvas with a function and a list.
CallTreeView::CallTreeView(DisplayMgr *dm, Sp<ApdFunction> f, ApdFunctions *list)
    : VAppView(saved_frame(1), StyleCloseBox | StyleSizable | StyleMaximize | StyleMinimize | StyleCaption),
      displaymgr(dm), secondary(1)
{
    construct(&f, list);
}

const VizoMenuMethods &CallTreeView::menuMethods()
{
    // The handlers are matched to the fields of VizoMenuMethods by position, so the groups and
    // their entries must keep this order. The nonpopup_ handlers and their plain counterparts sit
    // in different groups, while display_secondary_viewCB serves two groups because it looks only
    // at the canvas's selected node.
    static const VizoMenuMethods table = {
        {menuMethod(CallTreeView, nonpopup_edit), menuMethod(CallTreeView, nonpopup_show_calls),
         menuMethod(CallTreeView, nonpopup_hide_calls), menuMethod(CallTreeView, nonpopup_show_callers),
         menuMethod(CallTreeView, nonpopup_hide_callers), menuMethod(CallTreeView, nonpopup_show_parameters),
         menuMethod(CallTreeView, display_secondary_viewCB), menuMethod(CallTreeView, clear_all),
         menuMethod(CallTreeView, add_function), menuMethod(CallTreeView, preferences)},
        {menuMethod(CallTreeView, find), menuMethod(CallTreeView, repeat_find)},
        {menuMethod(CallTreeView, printview), menuMethod(CallTreeView, printsetup)},
        {menuMethod(CallTreeView, edit), menuMethod(CallTreeView, show_calls), menuMethod(CallTreeView, hide_calls),
         menuMethod(CallTreeView, show_callers), menuMethod(CallTreeView, hide_callers),
         menuMethod(CallTreeView, show_parameters), menuMethod(CallTreeView, display_secondary_viewCB)},
        {menuMethod(CallTreeView, nonpopup_class_hierarchy), menuMethod(CallTreeView, nonpopup_file)},
        {menuMethod(CallTreeView, class_hierarchy), menuMethod(CallTreeView, file)},
    };
    return table;
}

void CallTreeView::construct(Sp<ApdFunction> *f, ApdFunctions *list)
{
    // The menus come before the canvas because the pop-up is given the canvas as its owner below,
    // and before show_parameters_prompts, which relabels menu entries only if the collection
    // exists.
    menus = new VizoMenuCollection("ctreej", this, menuMethods());
    int x, y, w, h;
    getsize(section(secondary), &x, &y, &w, &h);
    create_toolbar(w);
    // The canvas gets what the tool bar above and the filter box below leave of the saved height.
    VFrame area(0, kToolBarHeight, w, h - kToolBarHeight - kFilterBoxHeight);
    canvas = f ? new CallTreeDisplay(area, this, this, displaymgr, *f, list)
               : new CallTreeDisplay(area, this, this, displaymgr);
    // The node pop-up is made over the canvas: the button grab that Motif
    // sets on the window a pop-up belongs to then sends the next right
    // click to the canvas, not past it to the frame.
    if (VizoPopupMenu *popup = menus->menu(PopupMenu))
        popup->setOwner(canvas);
    // Needs the canvas, whose settings hold the saved choice, and the tool bar and menus, whose
    // labels it changes.
    show_parameters_prompts(canvas->settings.ShowParameters);
    create_filterbox(0, h - kFilterBoxHeight, w);
    do_attachments();
    // A window last saved as an icon starts minimized and is not moved here. Its saved geometry
    // has already gone to the base class through saved_frame.
    if (profile_int(section(secondary), "iconic", 0))
        addStyle(StyleMinimized);
    else
        move(x, y, w, h);
    setTitle(title().c_str());
    show();
    if (view_icons)
        view_icons->setIconForView(this, kCallTreeIcon);
}

CallTreeView::~CallTreeView()
{
    hide();
    // The place is read from the live widget, so this has to happen before the window is torn
    // down.
    savesize(section(secondary));
    delete canvas;
    delete menus;
    delete toolbar;
}

void CallTreeView::getsize(const char *s, int *x, int *y, int *w, int *h)
{
    *x = profile_int(s, "x", 0);
    *y = profile_int(s, "y", 75);
    // A first opening shows the whole tool bar: its twelve buttons end at
    // 375 pixels, past the 320 that cut off Limited call tree and
    // Preferences.
    *w = profile_int(s, "w", kFirstWidth);
    *h = profile_int(s, "h", 400);
}

// Saves without closing: the window's place goes to the section for its kind, and the canvas's
// settings go to the section that the canvas names itself.
void CallTreeView::save_places()
{
    savesize(section(secondary));
    if (canvas) {
        canvas->savesettings(canvas->section());
        canvas->fileviews_save_places();
    }
}

void CallTreeView::savesize(const char *s)
{
    // With no widget there is no geometry to read, and the stored values stay as they are.
    if (!widget())
        return;
    if (isIconic()) {
        // The last normal geometry stays for the next opening.
        profile_write(s, "iconic", "1");
        return;
    }
    int x, y, w, h;
    window_place(this, &x, &y, &w, &h);
    // The position is corrected before it is written, so the next opening starts from the
    // corrected one.
    keepOnScreen(&x, &y, w, h);
    // The batch object lives to the end of the function, so all five writes below fall within its
    // lifetime.
    KitProfileBatch batch;
    // Written explicitly, since a "1" left from an earlier save would make construct open the
    // window minimized again.
    profile_write(s, "iconic", "0");
    for (auto [key, v] : {std::pair{"x", x}, {"y", y}, {"w", w}, {"h", h}})
        profile_write(s, key, std::to_string(v).c_str());
}

void CallTreeView::create_toolbar(int w)
{
    toolbar = new JCTVToolBar;
    toolbar->frame = VFrame(0, 0, w, kToolBarHeight);
    toolbar->setup_data();
    toolbar->create(this);
    // Pairs tool bar button names with handlers. A name that the tool bar does not know is skipped
    // by the loop below without a message, so a misspelt name shows up only as a button that does
    // nothing.
    const struct {
        const char *name;
        method m;
    } buttons[] = {
        {"EditBtn", methodOf(CallTreeView, nonpopup_edit)},
        {"ShowCallsBtn", methodOf(CallTreeView, nonpopup_show_calls)},
        {"HideCallsBtn", methodOf(CallTreeView, nonpopup_hide_calls)},
        {"ShowCallersBtn", methodOf(CallTreeView, nonpopup_show_callers)},
        {"HideCallersBtn", methodOf(CallTreeView, nonpopup_hide_callers)},
        {"ShowParamsBtn", methodOf(CallTreeView, nonpopup_show_parameters)},
        {"XRefClassViewBtn", methodOf(CallTreeView, nonpopup_class_hierarchy)},
        {"XRefFileListBtn", methodOf(CallTreeView, nonpopup_file)},
        {"ClearAllCallBtn", methodOf(CallTreeView, clear_all)},
        {"AddFuncCallBtn", methodOf(CallTreeView, add_function)},
        {"LimitedCallTreeBtn", methodOf(CallTreeView, display_secondary_viewCB)},
        {"PrefsBtn", methodOf(CallTreeView, preferences)},
    };
    for (auto &b : buttons)
        if (LToolBarButton *button = toolbar->button(b.name))
            button->set_callback(this, b.m);
}

void CallTreeView::create_filterbox(int x, int y, int w)
{
    // Takes the canvas as its last argument, so it can only be made once the canvas exists.
    filterbox = new ReFilterBox(this, "", nullptr, nullptr, x, y, w, kFilterBoxHeight, 0, 1, nullptr, canvas);
}

void CallTreeView::do_attachments()
{
    attach_canvas_and_box(canvas, filterbox, toolbar ? toolbar->window() : nullptr);
    frameChildren(-1, -1, 0);
}

void CallTreeView::set_function(Sp<ApdFunction> f, int fresh) { canvas->set_function(f, fresh); }
void CallTreeView::get_functions(int initial) { canvas->get_functions(initial); }
void CallTreeView::showfunction(Sp<ApdFunction> f) { canvas->showfunction(f); }

// Keeps the button and the two menu entries in step with one flag; it changes labels only, not the
// setting. construct calls it with the canvas's general setting and popupat with the setting of
// one node, so after a pop-up the labels reflect that node.
void CallTreeView::show_parameters_prompts(int flag)
{
    if (toolbar)
        if (LToolBarButton *b = toolbar->button("ShowParamsBtn")) {
            if (flag)
                b->set_altern_prompt();
            else
                b->set_orig_prompt();
        }
    if (menus) {
        menus->useAlternateName(ActionsMenu, kParametersEntry, flag ? 1 : 0);
        menus->useAlternateName(PopupMenu, kParametersEntry, flag ? 1 : 0);
    }
}

void CallTreeView::popupat(FDisplayObject *node, int x, int y)
{
    // Nodes marked as hidden library get no menu, and neither does a click that hit no node.
    if (!node || node->hidden_library)
        return;
    // The entry's label depends on this node's own setting, so it is set before the menu opens.
    show_parameters_prompts(node->show_parameters);
    if (menus)
        menus->popupAt(PopupMenu, x, y);
}

void CallTreeView::reset_find_text()
{
    if (filterbox)
        filterbox->reset_find_text();
}

void CallTreeView::enable_all(int flag)
{
    if (menus)
        menus->enableAll(flag);
}

long CallTreeView::display_secondary_viewCB(VObject &)
{
    if (canvas && canvas->selected_node)
        display_secondary_view(canvas->selected_node);
    else
        warn_no_function();
    return 1;
}

// Opens the window through the display manager rather than constructing it here, so that it gets
// an entry and close works for it. Returns null without a manager or a node, or when the manager's
// window is not a CallTreeView.
CallTreeView *CallTreeView::display_secondary_view(FDisplayObject *node)
{
    if (!displaymgr || !node)
        return nullptr;
    Sp<ApdFunction> f(node->function_id, APD_FUNCTION);
    DisplayViewRequest r;
    // The request holds the address of a local handle, which is valid only until this method
    // returns.
    r.subject = &f;
    r.secondary = 1;
    r.functions = canvas->function_list;
    DisplayView *v = displaymgr->open(kViewCallTree, r);
    auto *view = v ? dynamic_cast<CallTreeView *>(v->window()) : nullptr;
    // open_call_tree returns a secondary view without showing a function, so that is done here.
    if (view)
        view->showfunction(f);
    return view;
}

// The display manager forgets the window and deletes it: the kit must not
// delete it a second time (a true answer would have it do so).
bool CallTreeView::close()
{
    if (displaymgr && entry) {
        // The view may be deleted inside this call, so no member may be touched after it.
        displaymgr->view_exit(entry);
        return false;
    }
    return true;
}

// The comma expression moves the canvas and then yields 1; without a canvas the answer is 0.
int CallTreeView::leftHit() { return canvas ? (canvas->horizontal_keymove(-10), 1) : 0; }
int CallTreeView::rightHit() { return canvas ? (canvas->horizontal_keymove(10), 1) : 0; }
int CallTreeView::upHit() { return canvas ? (canvas->vertical_keymove(-15), 1) : 0; }
int CallTreeView::downHit() { return canvas ? (canvas->vertical_keymove(15), 1) : 0; }
int CallTreeView::givenFocus() { return canvas ? canvas->takeFocus() : 0; }

// The one-line handlers from here on forward to the canvas and answer 1. They rely on the canvas
// that construct makes.
long CallTreeView::nonpopup_edit(VObject &) { return canvas->nonpopup_edit(), 1; }
long CallTreeView::nonpopup_show_calls(VObject &) { return canvas->nonpopup_show_calls(), 1; }
long CallTreeView::nonpopup_hide_calls(VObject &) { return canvas->nonpopup_hide_calls(), 1; }
long CallTreeView::nonpopup_show_callers(VObject &) { return canvas->nonpopup_show_callers(), 1; }
long CallTreeView::nonpopup_hide_callers(VObject &) { return canvas->nonpopup_hide_callers(), 1; }
long CallTreeView::nonpopup_show_parameters(VObject &) { return canvas->nonpopup_show_parameters(), 1; }
long CallTreeView::nonpopup_class_hierarchy(VObject &) { return canvas->nonpopup_class_hierarchy(), 1; }
long CallTreeView::nonpopup_file(VObject &) { return canvas->nonpopup_file(), 1; }
long CallTreeView::clear_all(VObject &) { return canvas->clear_all(), 1; }
long CallTreeView::add_function(VObject &) { return canvas->add_function(), 1; }
long CallTreeView::preferences(VObject &) { return canvas->preferences(), 1; }
long CallTreeView::find(VObject &) { return canvas->find(), 1; }

// Each part has a fallback: with no table text and an application called demo the result is "Call
// tree view - demo", and without an application name it ends after the dash.
std::string CallTreeView::title() const
{
    const char *view = static_cast<const char *>(
        GStringTables::GetString(0, secondary ? "SECONDARY_CALLTREE_VIEW_TITLE" : "CALLTREE_VIEW_TITLE"));
    const char *app = appinfo && appinfo->get_appname() ? appinfo->get_appname() : "";
    return std::string(view ? view : "Call tree view") + " - " + app;
}

long CallTreeView::printview(VObject &)
{
    if (canvas)
        canvas->printview(this, title());
    return 1;
}

long CallTreeView::printsetup(VObject &)
{
    VizoDisplay::printsetup(this);
    return 1;
}
long CallTreeView::repeat_find(VObject &) { return canvas->repeat_find(), 1; }
long CallTreeView::edit(VObject &) { return canvas->edit(), 1; }
long CallTreeView::show_calls(VObject &) { return canvas->show_calls(1), 1; }
long CallTreeView::hide_calls(VObject &) { return canvas->hide_calls(), 1; }
long CallTreeView::show_callers(VObject &) { return canvas->show_callers(1), 1; }
long CallTreeView::hide_callers(VObject &) { return canvas->hide_callers(), 1; }
long CallTreeView::show_parameters(VObject &) { return canvas->show_parameters(), 1; }
long CallTreeView::class_hierarchy(VObject &) { return canvas->class_hierarchy(), 1; }
long CallTreeView::file(VObject &) { return canvas->file(), 1; }

namespace {

// Owns the view: deleting the entry deletes the window, whose destructor saves its place. The
// constructor sets view->entry, which close needs to find its way to the manager.
class CallTreeEntry : public DisplayView {
public:
    explicit CallTreeEntry(CallTreeView *v) : view(v) { view->entry = this; }
    ~CallTreeEntry() override { delete view; }
    VWindow *window() override { return view; }
    void showfunction(void *function) override
    {
        // The untyped pointer must point to an Sp<ApdFunction>, not to the function itself.
        if (function)
            view->showfunction(*static_cast<Sp<ApdFunction> *>(function));
    }
    void save_places() override { view->save_places(); }
    CallTreeView *view;
};

// The subject is a function handle; the main window's call-tree command
// hands a bare id of -1 (no function: the user chooses one). Only the id
// is read before it is known to be a handle.
DisplayView *open_call_tree(DisplayMgr &mgr, const DisplayViewRequest &request)
{
    const long long *id = static_cast<const long long *>(request.subject);
    bool none = !id || *id == -1;
    CallTreeView *v;
    if (request.secondary) {
        // Without a usable subject an empty handle is passed, but the function list still reaches
        // the canvas.
        v = new CallTreeView(&mgr, none ? Sp<ApdFunction>() : *static_cast<Sp<ApdFunction> *>(request.subject),
                             static_cast<ApdFunctions *>(request.functions));
        return new CallTreeEntry(v);
    }
    v = new CallTreeView(&mgr);
    // The entry is made before any function is chosen or shown, so close already goes through the
    // manager during those steps.
    auto *entry = new CallTreeEntry(v);
    if (none) {
        v->get_functions(1);
    } else {
        Sp<ApdFunction> f = *static_cast<Sp<ApdFunction> *>(request.subject);
        v->set_function(f, 1);
        v->showfunction(f);
    }
    return entry;
}

}  // namespace

void register_call_tree_view() { DisplayMgr::register_view(kViewCallTree, open_call_tree); }
