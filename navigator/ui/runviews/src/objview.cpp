// The objects view and its place in the display manager.
#include "navrunviews/objview.h"

#include "navviews/assistantlink.h"
#include "navviewbase/hiddenobj.h"
#include "navviews/menus.h"
#include "navrunviews/replay.h"
#include "navrunviews/textwindow.h"
#include "navdisplay/viewentry.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <model/apdclass.h>
#include <model/apdobj.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/icons.h>
#include <navwidgets/ltoolbar.h>
#include <views/vdialog.h>
#include <views/vnotifier.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

// Shows an application's objects on a canvas inside a frame, for the live run or for a replayed
// range of messages, and turns menu commands into layout, hiding and printing work on that canvas.
// The constructor builds the menus, then the canvas, then applies the saved settings; menu
// commands do nothing while there is no canvas. Hiding goes to the hidden-object manager first and
// reaches the canvas only once that has agreed. The display manager drives a live view through the
// entry class at the end, while the replay manager holds a replay view, and closing goes through
// whichever holds it.
V_DEFINE_CLASS(ObjView, AppVizoView)

namespace {

enum Table { Titles = 0, Texts = 1, Messages = 2 };

// The window kinds of the call-message and the name windows.
constexpr int kMessageWindowKind = 100, kNameWindowKind = 101;

// An empty string from the table counts as no entry, so the English text appears in its place.
std::string text(int table, const char *key, const char *english)
{
    std::string t = table_string(table, key);
    return t.empty() ? english : t;
}

// Runs in the constructor's initialiser list, before the view's members exist; it can do so
// because getsize() needs no object.
VFrame saved_frame(int replay)
{
    int x, y, w, h;
    ObjView::getsize(&x, &y, &w, &h, replay);
    return VFrame(x, y, w, h);
}

// The answer of the objects-per-row dialog: the whole text a number above
// 0, as strtol reads it (leading blanks and a sign allowed); 0 otherwise.
int objects_per_row(const std::string &answer)
{
    const char *s = answer.c_str();
    char *end = nullptr;
    // strtol sets errno on overflow but never clears it, so an ERANGE left by an earlier call
    // would refuse a good number.
    errno = 0;
    long v = strtol(s, &end, 10);
    // "12" gives 12. An empty answer leaves end at s, "12a" and "12 " stop short of the
    // terminating zero, and "-3" fails the sign test. The INT_MAX test keeps the cast below exact
    // where long is wider than int.
    if (end == s || *end || errno == ERANGE || v <= 0 || v > INT_MAX)
        return 0;
    return int(v);
}

}  // namespace

ObjView::ObjView() = default;

const VizoMenuMethods &ObjView::menuMethods()
{
    // The positions here are the numbers used in the enable, check and modifyName calls: group 1,
    // item 3 is expand_names, so check(1, on, 1, 3) marks that item. Moving a row means changing
    // those calls too. The table is static, so the reference handed out stays valid after a view
    // has gone.
    static const VizoMenuMethods table = {
        {menuMethod(AppVizoView, clearexpansions), menuMethod(AppVizoView, clearbrowser),
         menuMethod(AppVizoView, clearbrowsers), menuMethod(AppVizoView, clearautos),
         menuMethod(AppVizoView, clearexpressions), menuMethod(ObjView, m_exit)},
        {menuMethod(ObjView, temporal), menuMethod(ObjView, byclass), menuMethod(ObjView, configure),
         menuMethod(ObjView, expand_names), menuMethod(ObjView, full_message_names), menuMethod(ObjView, view_preferences),
         menuMethod(ObjView, reveal_hidden_objects)},
        {menuMethod(ObjView, printview), menuMethod(ObjView, printsetup)},
        {menuMethod(AppVizoView, data), menuMethod(AppVizoView, showclass), menuMethod(AppVizoView, editsource),
         menuMethod(AppVizoView, editdefinition), menuMethod(AppVizoView, wherecreated),
         menuMethod(AppVizoView, wheredeleted), menuMethod(AppVizoView, excludeclass),
         menuMethod(AppVizoView, object_attributes), menuMethod(AppVizoView, showclass)},
        {menuMethod(ObjView, hide_object), menuMethod(ObjView, hide_class)},
    };
    return table;
}

// The order of the steps matters. The replay flag comes before initialise(), which reads it; the
// canvas comes before getsettings(), which returns at once without one; and the menus come before
// both getsettings() and initmenus(), which set check marks in them.
ObjView::ObjView(ApplicationDatabase *db, DisplayMgr *dm, ReplayMgr *rm, int replay)
    : AppVizoView(db, dm, StyleDefault, saved_frame(replay)), replay_mgr(rm), db_(db)
{
    // configure() asks its question through this callable. False means the dialog gave no text
    // back, and *answer is then left as it was.
    ask = [this](const char *title, const char *prompt, const char *initial, std::string *answer) {
        set_motif_resource(116);
        char *got = VInput::dialog(title, prompt, initial, this);
        if (!got)
            return false;
        *answer = got;
        // The text is an array that belongs to the caller, so it is copied into the string before
        // it is freed.
        delete[] got;
        return true;
    };
    tell = [](const GString *message) {
        if (error_handler)
            error_handler->error_dialog(message);
    };
    int x, y, w, h;
    getsize(&x, &y, &w, &h, replay);
    drawing_area->menus = new VizoMenuCollection("objview", this, menuMethods());
    // Nothing to clear yet.
    drawing_area->menus->enable(0, 0, 5, 0, 1, 2, 3, 4);
    drawing_area->replay = replay ? 1 : 0;
    int has_objects = 0;
    if (replay) {
        // A replay counts as having objects whatever the fetch brings; a live view takes the
        // database's word for it.
        fetch_replay_objects(rm);
        has_objects = 1;
    } else {
        has_objects = db && db->fetch_objects() ? 1 : 0;
    }
    const char *app = appinfo ? appinfo->get_appname() : nullptr;
    // An empty application name is passed on as null, the same as no name at all.
    set_display_name(app && *app ? app : nullptr);
    initialise();
    canvas = new ObjDisplay(VFrame(0, 0, w, h), this, this, dm, has_objects);
    canvas->attachWin(AttachLeft, AttachFrame, 0);
    canvas->attachWin(AttachRight, AttachFrame, 0);
    canvas->attachWin(AttachTop, AttachFrame, 0);
    canvas->attachWin(AttachBottom, AttachFrame, 0);
    frameChildren(-1, -1, 0);
    drawing_area->display = canvas;
    // The pop-up belongs to the canvas: made on the frame it would take
    // the right button from the canvas for good.
    if (VizoPopupMenu *popup = drawing_area->menus->menu(popupMenuIndex()))
        popup->setOwner(canvas);
    drawing_area->iconic = profile_int(section(), "iconic", 0) ? 1 : 0;
    if (drawing_area->iconic)
        addStyle(StyleMinimized);
    getsettings();
    // getsettings() only stores the two name flags and ticks the menu items; these calls make the
    // canvas act on them.
    if (has_objects) {
        canvas->expand_names();
        canvas->full_message_names();
    }
    initmenus();
    if (has_objects) {
        // Opened on a run that already has objects, the view starts as halted. completed() follows
        // halt() so that the completed state is the last one applied.
        halt();
        if (dm && dm->completedD)
            completed();
    }
    show();
    if (view_icons)
        view_icons->setIconForView(this, 4);
    if (has_objects)
        canvas->create_stack_later();
}

ObjView::~ObjView()
{
    // Open browsers are cleared while the canvas and the drawing area are still there to be used.
    if (browsers && browsers->collections()) {
        VObject none;
        clearexpansions(none);
    }
    // Has to come before the canvas pointer is cleared: the objects per row and the layout are
    // read from the canvas.
    savesettings();
    delete drawing_area->hidden;
    drawing_area->hidden = nullptr;
    delete drawing_area->preferences_dialog;
    delete drawing_area->reveal_dialog;
    drawing_area->preferences_dialog = drawing_area->reveal_dialog = nullptr;
    AppVizoView::clear();
    // The canvas goes with the drawing area; the view's state goes first.
    canvas = nullptr;
    delete replay_objects;
}

void ObjView::initialise()
{
    // A replay view gets no manager of hidden objects, which is why the hiding methods test the
    // pointer for null. The second test keeps the present manager if this is called again.
    if (!drawing_area->replay && !drawing_area->hidden)
        drawing_area->hidden = new HiddenObjectManager(db_, HiddenObjectManager::OrderedObjects);
}

void ObjView::fetch_replay_objects(ReplayMgr *rm)
{
    // The old list goes and the pointer is cleared before the early return, so a missing database
    // or replay manager leaves null and not a pointer to a deleted list.
    delete replay_objects;
    replay_objects = nullptr;
    if (!db_ || !rm)
        return;
    replay_objects = db_->ApdGetReplayObjects(rm->get_first_msg(), rm->get_last_msg());
    db_->set_global_replay_object_id(replay_objects);
}

// ---------------------------------------------------------------- settings

void ObjView::getsize(int *x, int *y, int *w, int *h, int replay)
{
    *x = 0, *y = 75, *w = 320, *h = 400;
    // The defaults are set first and passed by pointer, so the profile can replace them. The step
    // after it is handed x and w alone, so y and the height stay as they are here.
    profile_geometry(replay ? "ObjReplayView" : "ObjView", x, y, w, h);
    keep_beside_assistant(x, w);
}

void ObjView::getsettings()
{
    if (!canvas)
        return;
    // Only the by-class case needs a call here; initmenus() settles the menus for either layout
    // when the view is built.
    if (canvas->layout().by_class)
        enablebyclassmens();
    const char *s = section();
    // Any value but 0 becomes 1, so the flag can serve as the menu's check state as well. With
    // nothing stored, names are expanded.
    canvas->expandnames = profile_int(s, "expandnames", 1) ? 1 : 0;
    canvas->fullmessagenames = profile_int(s, "fullmessagenames", 1) ? 1 : 0;
    if (VizoMenuCollection *m = drawing_area->menus) {
        m->check(1, canvas->expandnames, 1, 3);
        m->check(1, canvas->fullmessagenames, 1, 4);
    }
}

void ObjView::saveprefsettings()
{
    if (!canvas)
        return;
    profile_write(section(), "expandnames", canvas->expandnames ? "1" : "0");
    profile_write(section(), "fullmessagenames", canvas->fullmessagenames ? "1" : "0");
}

void ObjView::savesettings()
{
    // Without a widget nothing is written, so the values stored earlier stay as they are.
    if (!widget())
        return;
    // Lives to the end of the method, so the writes made by saveprefsettings() at the bottom fall
    // within the same batch.
    KitProfileBatch batch;
    const char *s = section();
    // An icon keeps the place it had as a window.
    profile_write(s, "iconic", isIconic() ? "1" : "0");
    save_profile_geometry(this, s);
    if (canvas) {
        profile_write(s, "objects per row", std::to_string(canvas->layout().settings.objects_per_row).c_str());
        profile_write(s, "class_layout", canvas->layout().by_class ? "1" : "0");
    }
    saveprefsettings();
}

// ---------------------------------------------------------------- closing

long ObjView::exit(VObject *)
{
    hide();
    if (browsers && browsers->collections()) {
        clearselected();
        VObject none;
        clearexpansions(none);
    }
    DisplayMgr *dm = drawing_area->displaymgr;
    // Set before either manager is called: the destructor of the entry reads it to choose between
    // leaving the view alone and hiding it for a later delete.
    exiting = true;
    if (replayView()) {
        if (replay_mgr)
            replay_mgr->objviewexit(this);
    } else if (dm && entry) {
        dm->view_exit(entry);
    } else {
        // Nobody holds the view, so the flag is taken back; close() then returns true and the kit
        // does the deleting.
        exiting = false;
    }
    return 1;
}

bool ObjView::close()
{
    // Held by the display manager or the replay manager, it goes through
    // them; a view of neither lets the kit delete it.
    bool held = (replayView() && replay_mgr) || (entry && drawing_area->displaymgr);
    // Whether the view is held must be worked out before this call. exit() can end in retire(),
    // which clears replay_mgr, or in the destructor of the entry, which clears entry. Asked
    // afterwards, a held view would look free, and the kit would delete one already queued for
    // deletion.
    exit(nullptr);
    return !held;
}

// ---------------------------------------------------------------- layout commands

long ObjView::temporal(VObject &)
{
    if (!canvas)
        return 1;
    EggTimerPeriod busyPeriod(!canvas->layout().empty());
    canvas->temporal_layout();
    // The menus follow the canvas: Temporal is ticked, By class unticked, and the objects-per-row
    // command comes back on.
    enabletemporalmens();
    return 1;
}

long ObjView::byclass(VObject &)
{
    if (!canvas)
        return 1;
    EggTimerPeriod busyPeriod(!canvas->layout().empty());
    canvas->class_layout();
    enablebyclassmens();
    return 1;
}

long ObjView::configure(VObject &)
{
    if (!canvas)
        return 1;
    // A reference into the canvas's own settings, so a new number is in place before reconfigure()
    // runs.
    ObjLayoutSettings &l = canvas->layout().settings;
    std::string answer;
    if (ask(text(Titles, "CONFIGURE_LAYOUT_TITLE", "Configure layout").c_str(),
            text(Texts, "OBJECTS_PER_ROW_TXT", "Objects per row").c_str(), std::to_string(l.objects_per_row).c_str(),
            &answer)) {
        // Zero stands for an answer that is not a usable number. Typing 8 stores 8; typing 0 or
        // "8x" keeps the old number and reports the error.
        if (int n = objects_per_row(answer))
            l.objects_per_row = n;
        else if (tell)
            tell(table_text(Messages, "INVALID_NUMERIC_VALUE_MSG"));
    }
    if (!canvas->layout().empty()) {
        EggTimerPeriod busyPeriod;
        canvas->reconfigure();
    }
    return 1;
}

long ObjView::expand_names(VObject &)
{
    if (!canvas)
        return 1;
    VizoMenuCollection *m = drawing_area->menus;
    // The new state is the opposite of the menu's check mark, not of the canvas's flag: ticked
    // gives 0, unticked gives 1. The mark and the flag are therefore always set together.
    int on = m && m->checked(1, 3) ? 0 : 1;
    if (m)
        m->check(1, on, 1, 3);
    canvas->expandnames = on;
    canvas->expand_names();
    return 1;
}

long ObjView::full_message_names(VObject &)
{
    if (!canvas)
        return 1;
    VizoMenuCollection *m = drawing_area->menus;
    int on = m && m->checked(1, 4) ? 0 : 1;
    if (m)
        m->check(1, on, 1, 4);
    // The flag is stored first because the canvas call takes no argument.
    canvas->fullmessagenames = on;
    canvas->full_message_names();
    return 1;
}

ViewPreferences::Hooks ObjView::dialogHooks()
{
    ViewPreferences::Hooks hooks;
    DisplayMgr *dm = drawing_area->displaymgr;
    // With a display manager the reveal is passed to it; without one, this view's own canvas is
    // redrawn. The hook keeps a pointer to the view, which is sound because the view's destructor
    // deletes the dialogs that hold it.
    hooks.reveal = [this, dm](int view, const char *key) {
        if (dm)
            dm->reveal(view, key);
        else if (canvas)
            canvas->redraw(0);
    };
    return hooks;
}

long ObjView::view_preferences(VObject &)
{
    if (!canvas)
        return 1;
    // A reference to the stored pointer, so the dialog made on first use is kept for the next time
    // and deleted with the view. setup() runs before each showing because the same dialog is used
    // again.
    ViewPreferences *&d = drawing_area->preferences_dialog;
    if (!d)
        d = new ViewPreferences(this, replayView() ? ViewPreferences::OrderedReplay : ViewPreferences::OrderedView,
                                section(), db_, dialogHooks());
    d->setup();
    d->doModal();
    if (d->ok_pressed) {
        canvas->set_scroll_method(d->scroll_method);
        canvas->set_scroll_amount(d->scroll_amount);
        // Scrolling takes effect at once, but the objects are touched only if the layout choices
        // changed. The settings are read again first, then applied to the objects, then drawn.
        if (d->layout_changed) {
            canvas->getappropriatesettings();
            canvas->update_object_settings();
            canvas->redraw(0);
        }
    }
    return 1;
}

long ObjView::reveal_hidden_objects(VObject &)
{
    if (!canvas)
        return 1;
    // Kept apart from the preferences dialog, as it is built in a different mode; both can exist
    // side by side.
    ViewPreferences *&d = drawing_area->reveal_dialog;
    if (!d)
        d = new ViewPreferences(this, ViewPreferences::RevealOrdered, "ObjView", db_, dialogHooks());
    d->setup();
    d->doModal();
    if (d->ok_pressed && d->layout_changed)
        canvas->redraw(0);
    return 1;
}

long ObjView::printview(VObject &)
{
    if (canvas)
        canvas->printview();
    return 1;
}

long ObjView::printsetup(VObject &)
{
    ObjDisplay::printsetup(this);
    return 1;
}

// ---------------------------------------------------------------- the pop-up and hiding

ObjObject *ObjView::selectedNode() const
{
    const CanvasItem *s = drawing_area ? drawing_area->selected : nullptr;
    // Looked up again by the object's id: the canvas may have let it go.
    return s && canvas ? canvas->getobject(s->itemObjectId()) : nullptr;
}

// Called with the node that is about to go, or with null to drop whatever is selected. Without it
// the selection would point at a deleted item, which selectedNode() reads to get its id.
void ObjView::objects_going(ObjObject *node)
{
    if (!drawing_area)
        return;
    if (!node || drawing_area->selected == static_cast<const CanvasItem *>(node))
        drawing_area->selected = nullptr;
}

void ObjView::popupat(ObjObject *node, int x, int y)
{
    if (replayView() || !node)
        return;
    VizoMenuCollection *m = drawing_area->menus;
    // Stored before the menu appears, because the hide commands take no object of their own and
    // find it through selectedNode().
    drawing_area->selected = node;
    if (!m)
        return;
    const char *name = node->name.c_str(), *cls = node->class_name.c_str();
    int no_data = 0, no_creation = 0, no_deletion = 0, run_completed = 0;
    getStates(node, no_data, no_creation, no_deletion, run_completed);
    const int menu = popupMenuIndex();
    // The class is reached only for an id above 0; otherwise c is null and the ordinary name of
    // the exclude item is used.
    ApdClass *c = node->classp().id() > 0 ? node->classp().operator->() : nullptr;
    m->useAlternateName(menu, excludeClassIndex(), c && !c->included() ? 1 : 0);
    // These items carry the object's name and the next group carries the class name; together they
    // cover items 0 to 8 once each. Menu 4 follows the same split, with the object in item 0 and
    // the class in item 1.
    for (int item : {0, 1, 7, 4, 5})
        m->modifyName(menu, item, name);
    m->modifyName(4, 0, name);
    for (int item : {2, 3, 8, 6})
        m->modifyName(menu, item, cls);
    m->modifyName(4, 1, cls);
    // The states are negative, so they are turned round here: no_data of 1 switches item 0 off.
    // Items 4 and 5 follow the creation and deletion states in the same way.
    m->enable(menu, no_data ? 0 : 1, 1, 0);
    m->enable(menu, no_creation ? 0 : 1, 1, 4);
    m->enable(menu, no_deletion ? 0 : 1, 1, 5);
    m->popupAt(menu, x, y);
    // The dismiss menu's item for one object's browsers follows the object last pointed at. It is
    // on, with that object's name, only if the object has browsers open; enablemenus() restores
    // the plain name.
    if (browsers && browsers->findcollection(node->id)) {
        m->modifyName(dismissMenuIndex(), clearBrowsersIndex(), name);
        m->enable(dismissMenuIndex(), 1, 1, clearBrowsersIndex());
    } else {
        m->enable(dismissMenuIndex(), 0, 1, clearBrowsersIndex());
    }
}

long ObjView::hide_object(VObject &) { return hide_selected(false); }

long ObjView::hide_class(VObject &) { return hide_selected(true); }

long ObjView::hide_selected(bool whole_class)
{
    ObjObject *node = selectedNode();
    HiddenObjectManager *hidden = drawing_area->hidden;
    // A replay view stops here, since it has no manager of hidden objects.
    if (!node || !canvas || !hidden)
        return 1;
    // The global object can't be hidden. The test comes before the choice between object and
    // class, so hiding its class from that node is refused too.
    if (db_ && db_->is_global_object_id(Sp<ApdObject>(node->id, node->type))) {
        if (error_handler)
            error_handler->warning_dialog(table_text(Messages, "NOT_ON_GLOBAL_OBJECT_MSG"));
        return 1;
    }
    EggTimerPeriod busyPeriod;
    // The engine keeps the hidden lists: what it does not confirm stays
    // shown, and the filter report stays as it was.
    const char *name = node->name.c_str(), *cls = node->class_name.c_str();
    if (!(whole_class ? hidden->hide_class(cls) : hidden->hide_object(name, cls, node->instance))) {
        if (whole_class)
            report_fault("objview", __LINE__, "the engine did not hide class %s", cls);
        else
            report_fault("objview", __LINE__, "the engine did not hide %s (%s %d)", name, cls, node->instance);
        return 1;
    }
    if (whole_class)
        canvas->hide_class(node);
    else
        canvas->hide_object(node);
    // One redraw serves both cases. The display manager is told after it, when the manager, the
    // canvas and the screen agree.
    canvas->redraw(0);
    if (drawing_area->displaymgr)
        drawing_area->displaymgr->hide_update();
    return 1;
}

void ObjView::reveal_object(const char *object_name, const char *class_name, int instance)
{
    if (!canvas)
        return;
    // The manager is told the class and the instance, the canvas the object's name as well. With
    // no manager the canvas still reveals the object.
    if (HiddenObjectManager *hidden = drawing_area->hidden)
        hidden->reveal_object(class_name, instance);
    EggTimerPeriod busyPeriod;
    canvas->reveal_object(object_name, class_name, instance);
    canvas->redraw(0);
}

void ObjView::reveal_class(const char *class_name)
{
    if (!canvas)
        return;
    if (HiddenObjectManager *hidden = drawing_area->hidden)
        hidden->reveal_class(class_name);
    EggTimerPeriod busyPeriod;
    canvas->reveal_class(class_name);
    canvas->redraw(0);
}

void ObjView::clear_hiding()
{
    HiddenObjectManager *hidden = drawing_area->hidden;
    if (!hidden)
        return;
    // Read before clear(), which empties the lists; with nothing hidden the canvas is spared a
    // redraw.
    const int was = hidden->things_hidden();
    hidden->clear();
    if (was && canvas) {
        canvas->clear_hiding();
        canvas->redraw(0);
    }
}

void ObjView::set_new_hiding()
{
    HiddenObjectManager *hidden = drawing_area->hidden;
    if (!hidden)
        return;
    // Copies, not references: they have to outlast the clear() and loaded() calls below to be
    // compared with the new lists. Going from {A} to {A, B} updates the canvas; {A} to {A} does
    // not.
    const std::set<std::string> objects = hidden->objects(), classes = hidden->classes();
    const int was = hidden->things_hidden();
    hidden->clear();
    hidden->loaded();
    // Nothing hidden before or after: the canvas stays as it is.
    if ((was || hidden->things_hidden()) && canvas &&
        (objects != hidden->objects() || classes != hidden->classes())) {
        canvas->set_new_hiding();
        canvas->redraw(0);
    }
}

// ---------------------------------------------------------------- run states

void ObjView::loaded()
{
    AppVizoView::loaded();
    if (HiddenObjectManager *hidden = drawing_area->hidden)
        hidden->loaded();
}

void ObjView::unload()
{
    // The canvas lets its file views go first, then the hidden lists are emptied, and the base
    // class clears last.
    if (canvas)
        canvas->remove_fileviews();
    if (HiddenObjectManager *hidden = drawing_area->hidden)
        hidden->clear();
    AppVizoView::clear();
}

void ObjView::run()
{
    AppVizoView::run();
    completed_ = 0;
}

void ObjView::step()
{
    AppVizoView::step();
    completed_ = 0;
}

void ObjView::visual_xref(Sp<ApdObject> object)
{
    if (!canvas)
        return;
    // The object is reached only for an id above 0, and a missing name becomes an empty string, so
    // the canvas is never given a null name.
    ApdObject *o = object.id() > 0 ? object.operator->() : nullptr;
    canvas->visual_xref(object.id(), o && o->name() ? o->name() : "");
}

void ObjView::reinit_replay(ReplayMgr *rm)
{
    // A null argument keeps the manager the view already has.
    if (rm)
        replay_mgr = rm;
    fetch_replay_objects(replay_mgr);
    if (!canvas)
        return;
    canvas->clear();
    // Hidden while its objects are made anew and drawn, so the half-built picture is not seen. The
    // new range was fetched above, before create_objects() needs it.
    canvas->hide();
    canvas->create_objects();
    canvas->redraw(0);
    canvas->show();
}

void ObjView::retire()
{
    if (canvas)
        canvas->detach();
    // With this cleared, a further close() or exit() no longer reaches the replay manager, which
    // has already let the view go.
    replay_mgr = nullptr;
}

void ObjView::replayend()
{
    halt();
    enable_wm_close(1, this);
    if (VizoMenuCollection *m = drawing_area->menus)
        m->enable(0, 1, 1, 5);
}

// ---------------------------------------------------------------- the canvas's windows

LabelWindow *ObjView::make_name_window(ObjDisplay *on, const char *label, int room, int x, int y)
{
    // Set just before the window is made, since the kind applies to what is created next. The
    // window is returned hidden, leaving it to the caller to show it.
    set_motif_resource(kNameWindowKind);
    auto *w = new NameWindow(on, this, label, 0, room, x, y);
    w->hide();
    return w;
}

LabelWindow *ObjView::make_message_window(ObjDisplay *on, ApdCallMessage *call, int x, int y)
{
    set_motif_resource(kMessageWindowKind);
    // The two name flags come from the canvas passed in, so a new message window matches the names
    // shown there.
    auto *w = new TextWindow(on, this, call, short(on->expandnames), short(on->fullmessagenames), x, y, 0);
    w->hide();
    return w;
}

// ---------------------------------------------------------------- menus

void ObjView::initmenus()
{
    enable_wm_close(1, this);
    VizoMenuCollection *m = drawing_area->menus;
    if (!m)
        return;
    m->enable(0, 1, 1, 5);
    if (canvas && canvas->layout().by_class)
        enablebyclassmens();
    else
        enabletemporalmens();
}

void ObjView::enablemenus()
{
    VizoMenuCollection *m = drawing_area->menus;
    if (!m)
        return;
    // Takes back the object name that popupat() put into this item.
    m->restoreName(dismissMenuIndex(), clearBrowsersIndex());
    if (browsers)
        browsers->restore_browser_menus();
    enable_wm_close(1, this);
    m->enable(0, 1, 1, 5);
    // Menu 1, on, five items: 0, 1, 2, 5 and 6. It must come before the layout calls below,
    // because the by-class one switches item 2 off again.
    m->enable(1, 1, 5, 0, 1, 2, 5, 6);
    if (canvas && canvas->layout().by_class)
        enablebyclassmens();
    else
        enabletemporalmens();
    m->enable(2, 1, 2, 0, 1);
}

void ObjView::enabletemporalmens()
{
    if (VizoMenuCollection *m = drawing_area->menus) {
        // The arguments are the menu, the state, the number of items and the items. Items 0 and 1
        // behave as a pair, so each layout method ticks one and unticks the other.
        m->check(1, 1, 1, 0);
        m->check(1, 0, 1, 1);
        m->enable(1, 1, 1, 2);
    }
}

void ObjView::enablebyclassmens()
{
    if (VizoMenuCollection *m = drawing_area->menus) {
        m->check(1, 0, 1, 0);
        m->check(1, 1, 1, 1);
        // The objects per row matter in the temporal layout only.
        m->enable(1, 0, 1, 2);
    }
}

// ---------------------------------------------------------------- the display manager's entry

namespace {

// Passes the display manager's calls on to the view or straight to its canvas. Those that go to
// the view get its own checks and its bookkeeping of hidden objects.
class ObjViewEntry : public AppViewEntry<ObjView> {
public:
    using AppViewEntry::AppViewEntry;
    ~ObjViewEntry() override
    {
        // The link is cut first, so the view can't hand a dying entry back to the display manager.
        view->entry = nullptr;
        // Closed from its own call-back: the kit deletes it once that has
        // returned, and it is no one's view meanwhile.
        if (view->exiting) {
            view->hide();
            view->deleteLater();
            // The base class's destructor runs after this body and so finds no view to deal with.
            view = nullptr;
        }
    }
    void clear() override { view->clear(); }
    void loaded() override { view->loaded(); }
    void unload() override { view->unload(); }
    void remove_fileviews() override { view->canvas->remove_fileviews(); }
    void savesettings() override { view->savesettings(); }
    // The canvas's Source Views go after the view as it closes.
    void save_places() override
    {
        view->savesettings();
        if (view->canvas)
            view->canvas->fileviews_save_places();
    }
    void set_display_name(const char *name) override { view->set_display_name(name); }
    void visual_xref(Sp<ApdObject> object) override { view->visual_xref(object); }
    void enable_buttons_and_menus(int on) override { view->canvas->enable_buttons_and_menus(on); }
    void clear_hiding() override { view->clear_hiding(); }
    void set_new_hiding() override { view->set_new_hiding(); }
    void clear_filtering() override { view->canvas->clear_filtering(); }
    bool things_are_hidden() const override { return view->things_are_hidden() != 0; }
    void reveal_object(const char *object, const char *cls, int instance) override
    {
        view->reveal_object(object, cls, instance);
    }
    void reveal_class(const char *cls) override { view->reveal_class(cls); }
    void set_cursor(int shape, int on) override { view->canvas->set_cursor(shape, on); }
    void redraw(int keep) override { view->canvas->redraw(keep); }
    void redraw_for_threads() override { view->canvas->redraw(1); }
    void resetClusterBitmaps() override { view->canvas->resetClusterBitmaps(); }
};

DisplayView *open_objview(DisplayMgr &mgr, const DisplayViewRequest &)
{
    // No replay manager and a replay flag of 0 make this a live view; open_ordered_replay() below
    // passes both.
    return new ObjViewEntry(new ObjView(ApplicationDatabase::ApplBase(), &mgr, nullptr, 0));
}

AppVizoView *open_ordered_replay(DisplayMgr *dm, ReplayMgr *rm, VWindow *)
{
    return new ObjView(ApplicationDatabase::ApplBase(), dm, rm, 1);
}

}  // namespace

// Has to run before a view of either sort is asked for. Until then the replay manager has no
// factory for the ordered form and reports that view as unavailable.
void register_objview()
{
    DisplayMgr::register_view(kViewOrdered, open_objview);
    ReplayMgr::register_ordered_view(open_ordered_replay);
}
