// The Class View window and its place in the display manager.
#include "navclasses/classview.h"
#include "navclasses/companions.h"
#include "navclasses/memberview.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appstate/appstate.h>
#include <appdb/apthread.h>
#include <model/apdclass.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdmsg.h>
#include <model/apdthrd.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navbase/vgstring.h>
#include <navbase/fault.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <navdisplay/viewentry.h>
#include <navviewbase/viewprefs.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/panel.h>
#include <navwidgets/tbars.h>
#include <views/vstring.h>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <functional>
#include <set>

V_DEFINE_CLASS(AppClassView, AppVizoView)

std::vector<LatticeClass> lattice_input(ApdClasses *classes)
{
    std::vector<LatticeClass> out;
    for (int i = 0; classes && i < classes->count(); ++i) {
        Sp<ApdClass> &c = classes->classp(i);
        if (!c.id() || !c->name() || std::string(c->name()) == "[Global]")
            continue;
        LatticeClass l;
        l.name = c->name();
        l.level = c->level();
        l.included = c->included();
        l.excluded_mfs = c->excluded_mfs();
        l.anonymous = c->anonymous();
        l.id = c.id();
        ApdBaseClasses *bases = c->baseclasses();
        for (int j = 0; bases && j < bases->count(); ++j) {
            Sp<ApdClass> &b = bases->baseclass(j)->classp();
            if (b.id() && b->name())
                l.bases.push_back(b->name());
        }
        out.push_back(l);
    }
    // The collection comes in name order; the canvas places each root and
    // each derived class above the one it placed before (the first at the
    // bottom), so it is handed the names from the last: the drawing reads
    // in name order from the top, as the class list does. Classes of one
    // name keep their order (the first of them is the one drawn).
    std::reverse(out.begin(), out.end());
    for (auto run = out.begin(); run != out.end();) {
        auto end = std::find_if(run, out.end(), [&](const LatticeClass &c) { return c.name != run->name; });
        std::reverse(run, end);
        run = end;
    }
    return out;
}

std::vector<LatticeClass> limited_input(const std::vector<LatticeClass> &all, const std::string &name)
{
    std::set<std::string> keep{name};
    std::function<void(const std::string &)> up = [&](const std::string &n) {
        for (const LatticeClass &c : all)
            if (c.name == n)
                for (const std::string &b : c.bases)
                    if (keep.insert(b).second)
                        up(b);
    };
    std::function<void(const std::string &)> down = [&](const std::string &n) {
        for (const LatticeClass &c : all)
            if (std::find(c.bases.begin(), c.bases.end(), n) != c.bases.end() && keep.insert(c.name).second)
                down(c.name);
    };
    up(name);
    down(name);
    std::vector<LatticeClass> out;
    for (const LatticeClass &c : all)
        if (keep.count(c.name))
            out.push_back(c);
    return out;
}

namespace {
// A message with the name in its place "%1#s", or after it.
std::string with_name(std::string text, const std::string &name)
{
    if (size_t at = text.find("%1#s"); at != std::string::npos)
        return text.replace(at, 4, name);
    return text + ": " + name;
}

const char *section_for(bool limited) { return limited ? "LimitedClassView" : "ClassView"; }

VFrame saved_frame(bool limited)
{
    int x, y, w, h;
    AppClassView::getsize(&x, &y, &w, &h, limited);
    return VFrame(x, y, w, h);
}

std::string title_for(bool limited)
{
    const char *view = static_cast<const char *>(
        GStringTables::GetString(0, limited ? "LIMITED_CLASS_VIEW_TITLE" : "CLASS_VIEW_TITLE"));
    std::string v = view ? view : limited ? "Limited class view" : "Class view";
    const char *app = appinfo && appinfo->get_appname() ? appinfo->get_appname() : "";
    return v + " - " + app;
}
}  // namespace

AppClassView::AppClassView() = default;

const VizoMenuMethods &AppClassView::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(AppClassView, m_nonpopup_edit), menuMethod(AppClassView, m_nonpopup_member_functions),
         menuMethod(AppClassView, m_nonpopup_data_members), menuMethod(AppClassView, m_nonpopup_limited_view),
         menuMethod(AppClassView, m_preferences)},
        {menuMethod(AppClassView, m_find), menuMethod(AppClassView, m_repeat_find)},
        {menuMethod(AppClassView, m_print), menuMethod(AppClassView, m_print_setup)},
        {menuMethod(AppClassView, m_edit_definition), menuMethod(AppClassView, m_member_functions),
         menuMethod(AppClassView, m_data_members), menuMethod(AppClassView, m_limited_view),
         menuMethod(AppClassView, m_object_list)},
        {menuMethod(AppClassView, m_nonpopup_enum_symbol), menuMethod(AppClassView, m_nonpopup_const_symbol)},
        {menuMethod(AppClassView, m_enum_symbol), menuMethod(AppClassView, m_const_symbol)},
        {menuMethod(AppClassView, m_nonpopup_file)},
        {menuMethod(AppClassView, m_file)},
        {menuMethod(AppClassView, m_exit)},
        {menuMethod(AppClassView, m_view_preferences)},
        {menuMethod(AppClassView, m_exclude_all), menuMethod(AppClassView, m_include_all),
         menuMethod(AppClassView, m_include_selected), menuMethod(AppClassView, m_exclude_selected),
         menuMethod(AppClassView, m_exclude_re), menuMethod(AppClassView, m_create_cluster)},
        {menuMethod(AppClassView, m_select_all), menuMethod(AppClassView, m_invert_selection),
         menuMethod(AppClassView, m_select_re)},
        {menuMethod(AppClassView, m_include_this_class), menuMethod(AppClassView, m_include_from_here),
         menuMethod(AppClassView, m_exclude_from_here)},
    };
    return table;
}

const VizoMenuMethods &AppClassView::vizoMenuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(AppClassView, m_exit)},
        {menuMethod(AppClassView, m_view_preferences), menuMethod(AppClassView, m_preferences)},
        {menuMethod(AppClassView, m_exclude_all), menuMethod(AppClassView, m_include_all),
         menuMethod(AppClassView, m_include_selected), menuMethod(AppClassView, m_exclude_selected),
         menuMethod(AppClassView, m_exclude_re), menuMethod(AppClassView, m_create_cluster)},
        {menuMethod(AppClassView, m_select_all), menuMethod(AppClassView, m_invert_selection),
         menuMethod(AppClassView, m_select_re)},
        {menuMethod(AppClassView, m_find), menuMethod(AppClassView, m_repeat_find)},
        {menuMethod(AppClassView, m_print), menuMethod(AppClassView, m_print_setup)},
        {menuMethod(AppClassView, m_edit_definition), menuMethod(AppClassView, m_not_yet),
         menuMethod(AppClassView, m_member_functions), menuMethod(AppClassView, m_data_members),
         menuMethod(AppClassView, m_include_this_class), menuMethod(AppClassView, m_include_from_here),
         menuMethod(AppClassView, m_exclude_from_here), menuMethod(AppClassView, m_source),
         menuMethod(AppClassView, m_object_list), menuMethod(AppClassView, m_limited_view)},
    };
    return table;
}

AppClassView::AppClassView(ApplicationDatabase *db, DisplayMgr *dm, std::vector<LatticeClass> classes,
                           const std::string &limited)
    : AppVizoView(db, dm, StyleDefault, saved_frame(!limited.empty())), limited_class(limited),
      all_classes(std::move(classes))
{
    setTitle(title_for(!limited.empty()).c_str());
    std::vector<LatticeClass> shown = limited.empty() ? all_classes : limited_input(all_classes, limited);
    int x, y, w, h;
    getsize(&x, &y, &w, &h, !limited.empty());
    // The edition layout (the flag start-up sets) keeps the top of the
    // window for the tool bar; the find box takes the bottom either way.
    if (Ruduvoz)
        create_toolbar(w);
    int top = toolbar ? kToolBarHeight : 0;
    canvas = new ClassDisplay(VFrame(0, top, w, h - top - kFindBoxHeight), this, shown,
                              section_for(!limited.empty()));
    // The find box along the bottom: what is typed selects the first class
    // whose name begins with it. The canvas takes the rest of the window
    // as it is resized.
    find_box = new ReFilterBox(this, "", nullptr, nullptr, 0, h - kFindBoxHeight, w, kFindBoxHeight, 0, 1, nullptr,
                               canvas);
    attach_canvas_and_box(canvas, find_box, toolbar ? toolbar->window() : nullptr);
    frameChildren(-1, -1, 0);
    // Opened with no size of the user's kept: as large as the lattice, up
    // to two thirds of the screen each way. Up to the screen's edges it
    // covered the main window and every other one on a small screen
    // (1024 x 768); the canvas scrolls to the rest.
    if (profile_int(section_for(!limited.empty()), "w", -1) < 0) {
        int sw = 0, sh = 0;
        notifier.getScreenSize(&sw, &sh);
        const int bars = 16 + 8, menus = 40;   // the scroll bars and frame, the menu bar
        int fw = std::clamp(canvas->extentWidth() + bars, w, std::max(w, std::min(sw - x - 20, sw * 2 / 3)));
        int fh = std::clamp(canvas->extentHeight() + bars + top + kFindBoxHeight + menus, h,
                            std::max(h, std::min(sh - y - 40, sh * 2 / 3)));
        // The frame too stays on the screen: the lattice's width alone
        // would run the scroll bar past the right edge.
        int fx = x, fy = y;
        fitOnScreen(&fx, &fy, &fw, &fh);
        if (fx != x || fy != y || fw != w || fh != h)
            move(fx, fy, fw, fh);
    }
    canvas->on_current_class = [this](CDisplayObject *n) { current_class = n; };
    canvas->on_popup = [this](CDisplayObject *n, int x, int y) { popupat(n, x, y); };
    // A limited view's menus and tool bar follow the Class View's.
    canvas->on_enable = [this](int on) {
        for (AppClassView *v : limited_views) {
            if (v->drawing_area && v->drawing_area->menus)
                v->drawing_area->menus->enableAll(on);
            if (v->toolbar)
                v->toolbar->set_all_buttons_enabled(on);
            v->canvas->enable_buttons_and_menus(on);
        }
    };
    // The busy cursor and its end reach every window opened from here.
    canvas->on_cursor = [this](int shape, int on) {
        auto apply = [&](VWindow *w) { on ? notifier.setCursorFor(w, shape) : notifier.restoreCursorFor(w); };
        for (ClassMembersWindow *w : member_windows)
            apply(w);
        for (VWindow *w : class_windows)
            apply(w);
        for (AppClassView *v : limited_views) {
            v->canvas->set_cursor(shape, on);
            apply(v);
        }
    };
    // A burst of changes: the member windows' lists and the limited views'
    // canvases hold their drawing too.
    canvas->on_hide_updates = [this](int on) {
        for (ClassMembersWindow *w : member_windows)
            if (w->list)
                w->list->hideUpdates(on != 0);
        for (AppClassView *v : limited_views)
            v->canvas->hide_updates(on);
    };
    // The windows opened from here that follow the run (the class's
    // objects with their browsers).
    canvas->run_state_windows = [this] {
        std::vector<CompanionRunStates *> out;
        for (VWindow *w : class_windows)
            if (auto *r = dynamic_cast<CompanionRunStates *>(w))
                out.push_back(r);
        return out;
    };
    drawing_area->display = canvas;
    if (Ruduvoz) {
        // "clasvwj": menus 0-7 are the edition's; 8-12 keep the commands
        // of the full layout that it lacks (dismiss, view preferences,
        // include and exclude, selection) in the menu bar and, for one
        // class, in a cascade of the pop-up (menu 3).
        drawing_area->menus = new VizoMenuCollection("clasvwj", this, menuMethods());
        popup_menu = 3;
    } else {
        drawing_area->menus = new VizoMenuCollection("clasview", this, vizoMenuMethods());
        popup_menu = 6;
    }
    if (ApplBase) {
        registered_ = ApplBase;
        ApplBase->callbacks().Register(kTrigClassInclusion, ClassViewUpdateClasses, this);
    }
}

int AppClassView::ClassViewUpdateClasses(void *view, va_list args)
{
    static_cast<AppClassView *>(view)->update_classes(va_arg(args, ApdClasses *));
    return 1;
}

void AppClassView::update_classes(ApdClasses *classes)
{
    for (int i = 0; classes && i < classes->count(); ++i) {
        Sp<ApdClass> &c = classes->classp(i);
        if (!c.id() || !c->name())
            continue;
        CDisplayObject *node = canvas->lattice()->find(c->name());
        if (!node)
            continue;
        canvas->include_this_class(node, c->included() ? 1 : 0);
        // The member views that show the class redraw their copy.
        for (ClassMembersWindow *w : member_windows)
            c->included() ? w->view->include_this_class(node) : w->view->exclude_this_class(node);
    }
}

AppClassView::~AppClassView()
{
    // The database may have gone first (it takes its registry with it).
    if (registered_ && registered_ == ApplBase)
        ApplBase->callbacks().Unregister(kTrigClassInclusion, ClassViewUpdateClasses, this);
    for (AppClassView *v : limited_views) {
        v->main_view = nullptr;   // it must not come back to a view going away
        delete v;
    }
    if (main_view) {
        auto &kept = main_view->limited_views;
        kept.erase(std::remove(kept.begin(), kept.end(), this), kept.end());
    }
    while (!class_windows.empty()) {
        VWindow *w = class_windows.back();
        class_windows.pop_back();
        delete w;
    }
    while (!member_windows.empty())
        delete member_windows.back();   // each leaves the list as it goes
    savesize();
    delete toolbar;
}

void AppClassView::getsize(int *x, int *y, int *w, int *h, bool limited)
{
    const char *s = section_for(limited);
    *x = profile_int(s, "x", 0);
    *y = profile_int(s, "y", 75);
    *w = profile_int(s, "w", 320);
    *h = profile_int(s, "h", 400);
    fitOnScreen(x, y, w, h);
}

void save_window_geometry(VAppView *window, const char *section)
{
    if (!window->widget())
        return;
    int x, y, w, h;
    window_place(window, &x, &y, &w, &h);
    keepOnScreen(&x, &y, w, h);
    KitProfileBatch batch;
    profile_write(section, "iconic", "0");
    for (auto [key, v] : {std::pair{"x", x}, {"y", y}, {"w", w}, {"h", h}})
        profile_write(section, key, std::to_string(v).c_str());
}

void AppClassView::savesize() { save_window_geometry(this, section_for(!limited_class.empty())); }

long AppClassView::m_exit(VObject &) { return exit(nullptr); }
// The view preferences of this view's section, one dialog kept for the
// window's life: confirmed, the scrolling takes the dialog's choice and a
// changed layout number rebuilds the lattice.
long AppClassView::m_view_preferences(VObject &)
{
    ViewPreferences *&d = drawing_area->preferences_dialog;
    if (!d)
        d = new ViewPreferences(this, ViewPreferences::ClassView,
                                                 section_for(!limited_class.empty()), ApplicationDatabase::ApplBase());
    d->setup();
    d->doModal();
    if (!d->ok_pressed)
        return 1;
    canvas->set_scroll_method(d->scroll_method);
    canvas->set_scroll_amount(d->scroll_amount);
    if (d->layout_changed)
        redraw_display();
    return 1;
}

void AppClassView::redraw_display()
{
    notifier.setCursorFor(this, VNotifier::CursorBusy);
    canvas->redraw_display();
    notifier.restoreCursorFor(this);
}
long AppClassView::m_preferences(VObject &) { return canvas->preferences(), 1; }
long AppClassView::m_exclude_all(VObject &) { return canvas->exclude_all(), 1; }
long AppClassView::m_include_all(VObject &) { return canvas->include_all(), 1; }
long AppClassView::m_include_selected(VObject &) { return canvas->include_exclude_selected(1), 1; }
long AppClassView::m_exclude_selected(VObject &) { return canvas->include_exclude_selected(0), 1; }
long AppClassView::m_create_cluster(VObject &)
{
    // The lists and canvases of clusters show the new one at once.
    if (canvas->create_cluster() && drawing_area && drawing_area->displaymgr)
        drawing_area->displaymgr->updateClusters();
    return 1;
}
long AppClassView::m_select_all(VObject &) { return canvas->select_all(), 1; }
long AppClassView::m_invert_selection(VObject &) { return canvas->invert_selection(), 1; }
long AppClassView::m_select_re(VObject &) { return canvas->select_re(), 1; }
long AppClassView::m_include_from_here(VObject &) { return canvas->from_here(current_class, 1), 1; }
long AppClassView::m_exclude_from_here(VObject &) { return canvas->from_here(current_class, 0), 1; }

long AppClassView::m_exclude_re(VObject &)
{
    std::string expression;
    if (canvas->ask && canvas->ask("Regular exp", "Enter regular expression", "", &expression)) {
        canvas->select_matching(expression.c_str());
        canvas->include_exclude_selected(0);
    }
    return 1;
}

long AppClassView::m_find(VObject &)
{
    set_motif_resource(109);
    Find dialog(this, this, &find_dialog);
    find_dialog = nullptr;
    set_motif_resource(0);
    return 1;
}

long AppClassView::m_repeat_find(VObject &o)
{
    if (canvas->find_text.empty())
        return m_find(o);
    canvas->repeat_find(canvas->find_text.c_str(), find_case, find_whole);
    return 1;
}

void AppClassView::find_string(const char *text, int match_case, int whole_word)
{
    canvas->find_text = text ? text : "";
    find_case = match_case, find_whole = whole_word;
    last_hit = canvas->find_string(canvas->find_text.c_str(), match_case, whole_word);
}

bool AppClassView::found_on_screen(int *x, int *y, int *w, int *h)
{
    CDisplayObject *hit = last_hit;
    last_hit = nullptr;
    return hit && canvas->on_screen(hit, x, y, w, h);
}

void AppClassView::repeat_find(const char *text, int match_case, int whole_word)
{
    canvas->find_text = text ? text : "";
    find_case = match_case, find_whole = whole_word;
    last_hit = canvas->repeat_find(canvas->find_text.c_str(), match_case, whole_word);
}

void AppClassView::reset_find() { canvas->reset_find(); }

long AppClassView::m_print(VObject &)
{
    if (canvas)
        canvas->printview(this, title_for(!limited_class.empty()));
    return 1;
}

long AppClassView::m_print_setup(VObject &)
{
    VizoDisplay::printsetup(this);
    return 1;
}

long AppClassView::m_not_yet(VObject &) { return not_yet("This command"); }

long AppClassView::not_yet(const char *operation)
{
    report_fault("classview", __LINE__, "%s: not available in this release of the navigator", operation);
    if (canvas->tell)
        canvas->tell((std::string(operation) + ": not available in this release").c_str());
    return 0;
}

long AppClassView::on_current(VObject &o, long (AppClassView::*command)(VObject &))
{
    if (!current_class) {
        if (canvas->tell)
            canvas->tell(table_string(2, "NO_CLASS_SELECTED_MSG").c_str());
        return 0;
    }
    return (this->*command)(o);
}

// The definition of the current class, for the editor and the file list;
// none (with a warning) for the file-scope pseudo-class, which has no
// source of its own, and none for a class the engine knows no definition
// of. The position is asked of the engine when first wanted.
Sp<ApdFilePosn> *AppClassView::current_definition()
{
    if (!current_class || !current_class->class_id || !current_class->label)
        return nullptr;
    if (*current_class->label == "[Global]") {
        if (canvas->tell)
            canvas->tell(table_string(2, "NOT_ON_GLOBAL_CLASS_MSG").c_str());
        return nullptr;
    }
    definition_ = Sp<ApdClass>(current_class->class_id, APD_CLASS);
    if (!definition_->defn_known())
        return nullptr;
    Sp<ApdFilePosn> &at = definition_->defn();
    return at.id() > 0 && at.operator->() && at->file().id() ? &at : nullptr;
}

// The member functions show in the member view's window, the data members
// and symbols in the windows of their openers (the data members in the
// member view's window when no opener is registered).
long AppClassView::m_edit_definition(VObject &)
{
    EggTimerPeriod busy;
    Sp<ApdFilePosn> *at = current_definition();
    DisplayMgr *dm = drawing_area ? drawing_area->displaymgr : nullptr;
    return at && dm && dm->edit_source_at(*at) ? 1 : 0;
}
long AppClassView::m_member_functions(VObject &) { return display_members(current_class, false, false), 1; }
long AppClassView::m_data_members(VObject &)
{
    if (!class_window_opener(DataMembers))
        return display_members(current_class, true, false), 1;
    return open_class_window(DataMembers, "Data members");
}
long AppClassView::m_enum_symbol(VObject &) { return open_class_window(Enumerations, "Enumerations"); }
long AppClassView::m_object_list(VObject &) { return open_class_window(ObjectList, "Objects"); }
long AppClassView::m_const_symbol(VObject &) { return open_class_window(Constants, "Constants"); }

AppClassView::ClassWindowOpener &AppClassView::class_window_opener(ClassWindow what)
{
    static ClassWindowOpener openers[ClassWindowKinds] = {};
    return openers[what];
}

AppClassView::ClassWindowSaver &AppClassView::class_window_saver(ClassWindow what)
{
    static ClassWindowSaver savers[ClassWindowKinds] = {};
    return savers[what];
}

void AppClassView::save_places()
{
    for (AppClassView *v : limited_views)
        v->save_places();
    for (auto w = class_windows.rbegin(); w != class_windows.rend(); ++w)
        for (int what = 0; what < ClassWindowKinds; ++what)
            if (ClassWindowSaver save = class_window_saver(ClassWindow(what)); save && save(*w))
                break;
    // The member windows write nothing as they close: the next one opens
    // where the last one stood when it was opened.
    savesize();
    // The canvas's Source Views go with the canvas, after the view.
    if (canvas)
        canvas->fileviews_save_places();
}

long AppClassView::open_class_window(ClassWindow what, const char *operation)
{
    ClassWindowOpener open = class_window_opener(what);
    if (!open)
        return not_yet(operation);
    if (!current_class || !current_class->label)
        return 0;
    // Beside this view, clear of the windows shown, placed as it maps (it
    // stood at the pointer, over this view); a place the user kept stands.
    navwidgets::BesideWhenMapped beside(this, DisplayMgr::in_sight_of(displaymgr));
    VWindow *w = open(this, what, current_class->class_id, current_class->label->c_str());
    if (w)
        class_windows.push_back(w);
    return w ? 1 : 0;
}

void AppClassView::forget_class_window(VWindow *w)
{
    class_windows.erase(std::remove(class_windows.begin(), class_windows.end(), w), class_windows.end());
}
// The application's file list, brought up with the file of the class's
// definition selected.
long AppClassView::m_file(VObject &)
{
    EggTimerPeriod busy;
    Sp<ApdFilePosn> *at = current_definition();
    DisplayMgr *dm = drawing_area ? drawing_area->displaymgr : nullptr;
    if (!at || !dm)
        return 0;
    dm->showfile((*at)->file().id());
    return 1;
}
long AppClassView::m_nonpopup_edit(VObject &o) { return on_current(o, &AppClassView::m_edit_definition); }
long AppClassView::m_nonpopup_member_functions(VObject &o)
{
    return on_current(o, &AppClassView::m_member_functions);
}
long AppClassView::m_nonpopup_data_members(VObject &o) { return on_current(o, &AppClassView::m_data_members); }
long AppClassView::m_nonpopup_limited_view(VObject &o) { return on_current(o, &AppClassView::m_limited_view); }
long AppClassView::m_nonpopup_enum_symbol(VObject &o) { return on_current(o, &AppClassView::m_enum_symbol); }
long AppClassView::m_nonpopup_const_symbol(VObject &o) { return on_current(o, &AppClassView::m_const_symbol); }
long AppClassView::m_nonpopup_file(VObject &o) { return on_current(o, &AppClassView::m_file); }

// The tool bar's eight buttons, each bound by name to its command.
void AppClassView::create_toolbar(int w)
{
    toolbar = new JCVVToolBar;
    toolbar->frame = VFrame(0, 0, w, kToolBarHeight);
    toolbar->setup_data();
    toolbar->create(this);
    toolbar->bind(this, {
        {"EditBtn", methodOf(AppClassView, m_nonpopup_edit)},
        {"SubFuncBtn", methodOf(AppClassView, m_nonpopup_member_functions)},
        {"SubDataBtn", methodOf(AppClassView, m_nonpopup_data_members)},
        {"SymbEnumBtn", methodOf(AppClassView, m_nonpopup_enum_symbol)},
        {"SymbConstBtn", methodOf(AppClassView, m_nonpopup_const_symbol)},
        {"LimitedClassViewBtn", methodOf(AppClassView, m_nonpopup_limited_view)},
        {"XRefFileListBtn", methodOf(AppClassView, m_nonpopup_file)},
        {"PrefsBtn", methodOf(AppClassView, m_preferences)},
    });
}

// The class's place in a Source View the canvas keeps, cascaded after the
// one it opened last; a class whose place the engine does not know is
// told.
long AppClassView::m_source(VObject &)
{
    if (!current_class || !current_class->label)
        return 0;
    EggTimerPeriod busy;
    if (canvas->source(current_class))
        return 1;
    if (canvas->tell)
        canvas->tell(with_name(table_string(2, "FAILED_TO_FIND_FILE_MSG"), *current_class->label).c_str());
    return 0;
}

long AppClassView::m_include_this_class(VObject &)
{
    if (current_class)
        canvas->include_exclude_one(current_class);
    return 1;
}

long AppClassView::m_limited_view(VObject &)
{
    if (current_class && current_class->label)
        limited_view(*current_class->label);
    return 1;
}

void AppClassView::popupat(CDisplayObject *node, int x, int y)
{
    current_class = node;
    if (drawing_area->menus && drawing_area->menus->menu(popup_menu))
        drawing_area->menus->menu(popup_menu)->popupAt(x, y);
}

void AppClassView::showclass(const char *name)
{
    std::string n = name ? name : "";
    CDisplayObject *node = canvas->lattice() ? canvas->lattice()->find(n) : nullptr;
    if (node)
        canvas->selectclass(node);
    else if (limited_class.empty() && canvas->tell)
        canvas->tell(table_format(2, "CLASS_NOT_IN_VIEW_MSG", n).c_str());
    for (AppClassView *v : limited_views)
        v->showclass(n.c_str());
}

void AppClassView::show_active_class(const char *name)
{
    canvas->select_active_class(canvas->lattice() && name ? canvas->lattice()->find(name) : nullptr);
    for (AppClassView *v : limited_views)
        v->show_active_class(name);
}

std::string AppClassView::class_of_call(const std::string &qualified)
{
    size_t last = qualified.rfind("::");
    if (last == std::string::npos || last == 0)
        return qualified;
    size_t before = qualified.rfind("::", last - 1);
    size_t from = before == std::string::npos ? 0 : before + 2;
    return qualified.substr(from, last - from);
}

void AppClassView::mark_active_calls(const std::vector<std::string> &called)
{
    for (size_t i = 0; i < called.size(); ++i) {
        std::string cls = class_of_call(called[i]);
        if (i + 1 == called.size())
            show_active_class(cls.c_str());
        canvas->active_stack.push_back(canvas->lattice() ? canvas->lattice()->find(cls) : nullptr);
    }
}

void AppClassView::identify_active_classes()
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    ApplicationThread *t = db ? db->current_thread() : nullptr;
    ApdMessages *stack = t ? t->thread()->filtered_stack() : nullptr;
    if (!stack)
        return;
    std::vector<std::string> called;
    for (int i = 0; i < stack->count(); ++i) {
        auto *call = dynamic_cast<ApdCallMessage *>(stack->message(i).operator->());
        called.push_back(call && call->name() ? call->name() : "");
    }
    mark_active_calls(called);
}

long AppClassView::exit(VObject *)
{
    if (drawing_area && drawing_area->displaymgr && entry) {
        drawing_area->displaymgr->view_exit(entry);
        return 1;
    }
    // A Limited Class View (or one no display manager holds) goes by
    // itself, at the loop's next turn: the menu item or the close that got
    // here is still on the stack.
    hide();
    deleteLater();
    return 1;
}

void AppClassView::step()
{
    AppVizoView::step();
    if (in_run_)
        return;
    for (AppClassView *v : limited_views)
        v->step();
    canvas->pass_run_state(&CompanionRunStates::step);
}

void AppClassView::run()
{
    in_run_ = true;   // the base's run steps this view alone
    AppVizoView::run();
    in_run_ = false;
    canvas->pass_run_state(&CompanionRunStates::run);
}

void AppClassView::terminate()
{
    AppVizoView::terminate();
    canvas->terminate();
}

void AppClassView::completed()
{
    AppVizoView::completed();
    canvas->completed();
}


AppClassView *AppClassView::limited_view(const std::string &name)
{
    if (main_view)
        return main_view->limited_view(name);
    bool first = limited_views.empty();
    if (!first)
        limited_views.back()->savesize();   // the new one opens where the last one is
    long mark = profile_place_mark();
    auto *v = new AppClassView(nullptr, nullptr, all_classes, name);
    v->main_view = this;
    limited_views.push_back(v);
    v->show();
    // The first one stood at its first place over whatever was there (the
    // class list, the console's lines): it goes beside this view, clear of
    // the main window and the views shown. A place the user kept stands.
    if (first && !profile_place_kept_since(mark))
        navwidgets::place_beside(v, this, displaymgr ? displaymgr->windows_in_sight() : std::vector<VWindow *>{});
    if (canvas->active_node && canvas->active_node->label)
        v->show_active_class(canvas->active_node->label->c_str());
    return v;
}

namespace {
class ClassViewEntry : public AppViewEntry<AppClassView> {
public:
    using AppViewEntry::AppViewEntry;
    void showclass(const char *name) override { view->showclass(name); }
    void save_places() override { view->save_places(); }
    void highlight_classes(const std::vector<std::string> &names, int replace) override
    {
        view->canvas->select_named(names, replace);
    }
};

DisplayView *open_class_view(DisplayMgr &mgr, const DisplayViewRequest &)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    auto *v = new AppClassView(db, &mgr, lattice_input(db ? db->class_hierarchy() : nullptr));
    v->show();
    if (mgr.model().running())
        v->identify_active_classes();
    return new ClassViewEntry(v);
}
}  // namespace

void register_class_view() { DisplayMgr::register_view(kViewClass, open_class_view); }
