// The creation and reference tree views.
#include "navrunviews/treeview.h"

#include "navviews/assistantlink.h"
#include "navviewbase/hiddenobj.h"
#include "navviews/menus.h"
#include "navrunviews/replay.h"
#include "navdisplay/viewentry.h"
#include "navviewbase/viewprefs.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <model/apdclass.h>
#include <model/apdref.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/icons.h>
#include <views/vdialog.h>
#include <views/vnotifier.h>

#include <Xm/ScrollBar.h>
#include <Xm/Xm.h>

#include <memory>

// One class serves four kinds of view: creation or reference tree, live or replay. The two flags
// passed to the constructor choose the profile section, the title key and the hidden-object list.
// TreeView answers menus and run-state calls, while the TreeCanvas it makes holds the nodes and
// draws them. Handlers find their target through drawing_area->selected, canvas->current_node or
// canvas->current_reference, and have to cope with null in each.
V_DEFINE_CLASS(TreeView, AppVizoView)

namespace {

constexpr const char *kSource = "treeview";

// These enumerators index the rows of menuMethods(), so a new item must go in at the same position
// in both. For example kClearRefs is 5, and the sixth method in the first row is
// m_clearreferences.
enum FileItem { kClearAll = 0, kClearBrowser, kClearBrowsers, kClearAutos, kClearExpressions, kClearRefs, kClose };
enum ViewItem { kExpandNames = 0, kFullNames, kDirect, kPreferences, kReveal };
// kReferencesItem is 9, one past the nine methods in the object row, so it has no handler there.
// popupat() greys it together with the whole ReferencesMenu.
enum ObjectItem { kData = 0, kShowClass, kEditSource, kEditDefinition, kWhereCreated, kWhereDeleted, kExclude,
                  kAttributes, kClassView, kReferencesItem };

// The base class needs its frame before the constructor body runs, so the saved place is read here
// from the two flags alone, without touching any member.
VFrame saved_frame(int replay, int reference)
{
    int x, y, w, h;
    TreeView::getsize(&x, &y, &w, &h, replay, reference);
    return VFrame(x, y, w, h);
}

// Replay is tested first, so section_of(1, 1) gives "TreeReplayView" and both replay kinds read
// and write the same section. Only a live view tells the two trees apart here.
const char *section_of(int replay, int reference)
{
    return replay ? "TreeReplayView" : reference ? "FRefView" : "TreeView";
}

// Never returns null: a key the table lacks gives a shared empty string. Callers rely on this and
// use the result without a test, as printview() does with chstr().
const GString *table_text(int table, const char *key)
{
    static const GString none("");
    const GString *t = GStringTables::GetGString(table, key);
    return t ? t : &none;
}

}  // namespace

TreeView::TreeView() = default;

// The table is static, built on the first call and shared by all TreeViews, so it holds methods
// but no view. The instance is supplied where the VizoMenuCollection is made.
const VizoMenuMethods &TreeView::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(AppVizoView, clearexpansions), menuMethod(AppVizoView, clearbrowser),
         menuMethod(AppVizoView, clearbrowsers), menuMethod(AppVizoView, clearautos),
         menuMethod(AppVizoView, clearexpressions), menuMethod(TreeView, m_clearreferences), menuMethod(TreeView, m_exit)},
        {menuMethod(TreeView, expand_names), menuMethod(TreeView, full_message_names), menuMethod(TreeView, direct_lines),
         menuMethod(TreeView, view_preferences), menuMethod(TreeView, reveal_hidden_objects)},
        {menuMethod(TreeView, printview), menuMethod(TreeView, printsetup)},
        {menuMethod(AppVizoView, data), menuMethod(AppVizoView, showclass), menuMethod(AppVizoView, editsource),
         menuMethod(AppVizoView, editdefinition), menuMethod(AppVizoView, wherecreated),
         menuMethod(AppVizoView, wheredeleted), menuMethod(AppVizoView, excludeclass),
         menuMethod(AppVizoView, object_attributes), menuMethod(AppVizoView, showclass)},
        {menuMethod(TreeView, references_to), menuMethod(TreeView, references_from)},
        {menuMethod(TreeView, hide_object), menuMethod(TreeView, hide_class), menuMethod(TreeView, hide_branch)},
        {menuMethod(TreeView, what_is_ref)},
    };
    return table;
}

// The order of steps matters. drawing_area->replay is set first because initialise(), section()
// and titleKey() read it; the menus and the canvas must both exist before getsettings(), which
// ticks items and sets canvas flags; and those flags are set before create_objects() builds the
// nodes. halt() and completed() come late since they enable menu items and look at the canvas.
TreeView::TreeView(DisplayMgr *dm, ReplayMgr *rm, VWindow *main, int replay, int reference_)
    : AppVizoView(ApplicationDatabase::ApplBase(), dm, StyleDefault, saved_frame(replay, reference_)), reference(reference_),
      replaymgr(rm), mainview(main)
{
    // Without an error handler there is no dialog to show, so the message key itself goes to the
    // fault log instead of the translated text.
    warn = [this](const char *key) {
        if (error_handler)
            error_handler->warning_dialog(table_text(2, key));
        else
            report_fault(kSource, __LINE__, "%s", key);
    };
    int x, y, w, h;
    getsize(&x, &y, &w, &h, replay, reference);
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    drawing_area->replay = replay;
    if (replay) {
        // The recorded message range of the replay manager decides which objects belong to this
        // view. The set is owned here: reinit_replay() replaces it and the destructor deletes it.
        if (db && rm) {
            replay_objects = db->ApdGetReplayObjects(rm->get_first_msg(), rm->get_last_msg());
            db->set_global_replay_object_id(replay_objects);
        }
        has_objects_ = 1;
    } else {
        has_objects_ = db && db->fetch_objects() ? 1 : 0;
    }
    initialise();
    drawing_area->menus = new VizoMenuCollection("treeview", this, menuMethods());
    // The second argument switches the items on or off and the third says how many item numbers
    // follow. The count must match the list: here 6 and six items. They start grey because there
    // is nothing to clear yet.
    drawing_area->menus->enable(FileMenu, 0, 6, kClearAll, kClearBrowser, kClearBrowsers, kClearAutos,
                                kClearExpressions, kClearRefs);
    set_title(appinfo ? appinfo->get_appname() : nullptr);
    move(x, y, w, h);
    canvas = new TreeCanvas(VFrame(0, 0, w, h), this, reference, replay, w);
    drawing_area->display = canvas;
    // The pop-ups belong to the canvas: made on the frame they would take
    // every later right press from it.
    for (int m : {ObjectMenu, ReferenceMenu})
        if (VizoPopupMenu *popup = drawing_area->menus->menu(m))
            popup->setOwner(canvas);
    drawing_area->iconic = profile_int(section(), "iconic", 0);
    getsettings(has_objects_);
    if (has_objects_)
        canvas->create_objects();
    do_attachments();
    // A minimised view is not moved again; it keeps the place given to it by the earlier move().
    if (drawing_area->iconic)
        addStyle(StyleMinimized);
    else
        move(x, y, w, h);
    // A view opened on existing objects gets no later event to tell it that the program has
    // stopped, so it puts itself in the halted state, and in the completed state if the display
    // manager has already seen the run end.
    if (has_objects_) {
        halt();
        if (dm && dm->completedD)
            completed();
    }
    show();
    if (!has_objects_) {
        // An empty tree starts with its horizontal bar in the middle: the
        // first object is placed at the middle of the drawing.
        if (Widget bar = XtNameToWidget(canvas->outer(), "horizontalScrollBar")) {
            int max = 0, slider = 0, inc = 0, page = 0, value = 0;
            // XmScrollBarSetValues sets the slider size and both increments along with the value,
            // so the present ones are read first and handed back unchanged.
            XtVaGetValues(bar, XmNmaximum, &max, XmNsliderSize, &slider, XmNincrement, &inc, XmNpageIncrement,
                          &page, NULL);
            XmScrollBarGetValues(bar, &value, &slider, &inc, &page);
            // A scroll bar's value can reach only the maximum less the slider size, so the middle
            // is half of that: with a maximum of 1000 and a slider of 200 the value becomes 400.
            // The final True makes the bar call its value-changed callbacks, so that the drawing
            // scrolls along with it.
            XmScrollBarSetValues(bar, (max - slider) / 2, slider, inc, page, True);
        }
    }
    if (view_icons)
        view_icons->setIconForView(this, reference ? 3 : 2);
}

// savesettings() has to run while the widget and canvas still exist, since it returns without
// writing if either is gone. The hidden-object manager is deleted after the base class has
// cleared, and its pointer is set to null so that later tests of it fail cleanly.
TreeView::~TreeView()
{
    if (browsers && browsers->collections())
        browsers->clearexpansions(0);
    hide();
    savesettings();
    AppVizoView::clear();
    delete drawing_area->hidden;
    drawing_area->hidden = nullptr;
    delete replay_objects;
}

// A replay view gets no HiddenObjectManager, so drawing_area->hidden stays null there. The hide
// and clear methods take that null as their cue to do nothing, and the reveal methods skip the
// manager.
void TreeView::initialise()
{
    if (!drawing_area->replay)
        drawing_area->hidden = new HiddenObjectManager(ApplicationDatabase::ApplBase(),
                                                       reference ? HiddenObjectManager::ReferenceTree
                                                                 : HiddenObjectManager::CreationTree);
}

// Depends on drawing_area->replay, so it gives the right answer only once the constructor has set
// that flag. Code that runs earlier passes the flags to section_of() or getsize() itself.
const char *TreeView::section() const { return section_of(drawing_area->replay, reference); }

const char *TreeView::titleKey() const
{
    if (drawing_area->replay)
        return reference ? "REFERENCE_REPLAY_TITLE" : "CREATION_REPLAY_TITLE";
    return reference ? "REFERENCE_VIEW_TITLE" : "CREATION_VIEW_TITLE";
}

void TreeView::set_title(const char *application_name) { set_display_name(application_name); }

void TreeView::getsize(int *x, int *y, int *w, int *h, int replay, int reference)
{
    // The defaults follow the kind, in the replay form too.
    const char *s = section_of(replay, reference);
    *x = profile_int(s, "x", reference ? 570 : 0);
    *y = profile_int(s, "y", reference ? 212 : 75);
    *w = profile_int(s, "w", reference ? 529 : 350);
    *h = profile_int(s, "h", reference ? 605 : 400);
    // Done last, on the values just read, because it may change x and w whether they came from the
    // profile or from the defaults.
    keep_beside_assistant(x, w);
}

void TreeView::getsettings(int)
{
    VizoMenuCollection *m = drawing_area->menus;
    canvas->expandnames = profile_int(section(), "expandnames", 1);
    canvas->fullmessagenames = profile_int(section(), "fullmessagenames", 1);
    int direct = profile_int(section(), "direct", 1);
    m->check(ViewMenu, canvas->expandnames ? 1 : 0, 1, kExpandNames);
    m->check(ViewMenu, canvas->fullmessagenames ? 1 : 0, 1, kFullNames);
    m->check(ViewMenu, direct ? 1 : 0, 1, kDirect);
    // The canvas is told only when the saved choice differs from what it already uses, which
    // avoids a needless change of line style on opening.
    if (direct != canvas->core().settings().direct)
        canvas->direct_lines(direct);
}

// The two name options are kept as flags on the canvas, but the direct-lines choice is read from
// the tick in the View menu, which is also where direct_lines() keeps it. A missing canvas saves
// both name options as off.
void TreeView::saveprefsettings()
{
    profile_write(section(), "expandnames", canvas && canvas->expandnames ? "1" : "0");
    profile_write(section(), "fullmessagenames", canvas && canvas->fullmessagenames ? "1" : "0");
    profile_write(section(), "direct", drawing_area->menus->checked(ViewMenu, kDirect) ? "1" : "0");
}

// Does nothing before the widget and canvas exist. A minimised view writes only its iconic flag
// and options, so the place saved from its last normal state survives and is used when it is
// opened again.
void TreeView::savesettings()
{
    if (!widget() || !canvas)
        return;
    KitProfileBatch batch;
    int iconic = canvas->iconified() ? 1 : 0;
    profile_write(section(), "iconic", iconic ? "1" : "0");
    if (!iconic) {
        int x, y, w, h;
        window_place(this, &x, &y, &w, &h);
        // The place is pulled back onto the screen before it is written, so a window dragged
        // partly off does not reopen there.
        keepOnScreen(&x, &y, w, h);
        for (auto [key, v] : {std::pair{"x", x}, {"y", y}, {"w", w}, {"h", h}})
            profile_write(section(), key, std::to_string(v).c_str());
    }
    saveprefsettings();
}

void TreeView::do_attachments()
{
    for (int side : {AttachLeft, AttachRight, AttachTop, AttachBottom})
        canvas->attachWin(side, AttachFrame, 0);
    frameChildren(-1, -1, 0);
}

// ---------------------------------------------------------------- closing

long TreeView::exit(VObject *)
{
    hide();
    if (browsers && browsers->collections()) {
        clearselected();
        browsers->clearexpansions(0);
    }
    if (drawing_area->replay) {
        // The replay manager retires the view (deleted after this call).
        if (replaymgr)
            reference ? replaymgr->first_ref_view_exit(this) : replaymgr->treeviewexit(this);
    } else if (drawing_area->displaymgr && entry) {
        drawing_area->displaymgr->view_exit(entry);
    }
    return 1;
}

bool TreeView::close()
{
    // Worked out before exit() runs, because the owner's side of the exit can change the state it
    // depends on: retire(), for one, sets replaymgr to null. The result is true only when no
    // manager was there to take the view.
    bool held = drawing_area->replay ? replaymgr != nullptr : entry && drawing_area->displaymgr;
    exit(nullptr);
    return !held;
}

// ---------------------------------------------------------------- name options

long TreeView::expand_names(VObject &)
{
    canvas->expandnames = !canvas->expandnames;
    drawing_area->menus->check(ViewMenu, canvas->expandnames ? 1 : 0, 1, kExpandNames);
    canvas->expand_names();
    return 1;
}

long TreeView::full_message_names(VObject &)
{
    canvas->fullmessagenames = !canvas->fullmessagenames;
    drawing_area->menus->check(ViewMenu, canvas->fullmessagenames ? 1 : 0, 1, kFullNames);
    canvas->full_message_names();
    return 1;
}

long TreeView::direct_lines(VObject &)
{
    // The menu tick is the stored state, so the new value is the opposite of it: ticked gives 0,
    // unticked gives 1. The tick and the canvas must be changed together or the next toggle goes
    // the wrong way.
    int on = drawing_area->menus->checked(ViewMenu, kDirect) ? 0 : 1;
    drawing_area->menus->check(ViewMenu, on, 1, kDirect);
    canvas->direct_lines(on);
    return 1;
}

// The dialog is made on first use and kept, so setup() runs before each showing to refresh it.
// doModal() returns when the dialog closes, and only then do ok_pressed and the chosen values mean
// anything. New scroll settings need no redraw; a layout change does.
long TreeView::view_preferences(VObject &)
{
    static const struct {
        int kind;
        const char *name;
    } forms[2][2] = {{{ViewPreferences::CreationView, "TreeView"}, {ViewPreferences::CreationReplay, "TreeReplayView"}},
                     {{ViewPreferences::ReferenceView, "FRefView"}, {ViewPreferences::ReferenceReplay, "FRefView"}}};
    // The first index picks the tree and the second the live or replay form, so a live reference
    // view uses forms[1][0].
    const auto &form = forms[reference ? 1 : 0][drawing_area->replay ? 1 : 0];
    if (!drawing_area->preferences_dialog)
        drawing_area->preferences_dialog = new ViewPreferences(this, form.kind, form.name, ApplicationDatabase::ApplBase());
    ViewPreferences *d = drawing_area->preferences_dialog;
    d->setup();
    d->doModal();
    if (d->ok_pressed) {
        canvas->set_scroll_method(d->scroll_method);
        canvas->set_scroll_amount(d->scroll_amount);
        if (d->layout_changed)
            canvas->redraw(0);
    }
    return 1;
}

long TreeView::reveal_hidden_objects(VObject &)
{
    if (!drawing_area->reveal_dialog) {
        ViewPreferences::Hooks hooks;
        DisplayMgr *dm = drawing_area->displaymgr;
        // The hook captures the display manager by value and not this view: a reveal goes to the
        // manager with the kind of view and a key, and the manager passes it on. With no manager
        // the hook does nothing.
        hooks.reveal = [dm](int view, const char *key) {
            if (dm)
                dm->reveal(view, key);
        };
        drawing_area->reveal_dialog = new ViewPreferences(
            this, reference ? ViewPreferences::RevealReference : ViewPreferences::RevealCreation,
            reference ? "FRefView" : "TreeView", ApplicationDatabase::ApplBase(), hooks);
    }
    ViewPreferences *d = drawing_area->reveal_dialog;
    d->setup();
    d->doModal();
    if (d->ok_pressed && d->layout_changed)
        canvas->redraw(0);
    return 1;
}

// ---------------------------------------------------------------- pop-ups

void TreeView::popupat(TreeNode *node, int x, int y)
{
    if (drawing_area->replay || !node)
        return;
    drawing_area->selected = node;
    const ModelTreeSource &src = canvas->source();
    std::string name = src.name(node->id), cls = src.class_name(node->id);
    int no_data, no_creation, no_deletion, run_completed;
    getStates(node, no_data, no_creation, no_deletion, run_completed);
    VizoMenuCollection *m = drawing_area->menus;
    // The same menus serve all nodes, so the item texts are rewritten with this node's object or
    // class name each time, before the menu is shown.
    for (int item : {kData, kShowClass, kAttributes, kWhereCreated, kWhereDeleted})
        m->modifyName(ObjectMenu, item, name.c_str());
    m->modifyName(HideMenu, 0, name.c_str());
    m->useAlternateName(ObjectMenu, kExclude, src.class_excluded(node->id));
    for (int item : {kEditSource, kEditDefinition, kClassView, kExclude})
        m->modifyName(ObjectMenu, item, cls.c_str());
    m->modifyName(HideMenu, 1, cls.c_str());
    m->enable(ObjectMenu, no_data ? 0 : 1, 1, kData);
    m->enable(ObjectMenu, 1, 1, kWhereCreated);
    m->enable(ObjectMenu, no_deletion ? 0 : 1, 1, kWhereDeleted);
    m->enable(ObjectMenu, run_completed ? 0 : 1, 1, kReferencesItem);
    m->enableAll(ReferencesMenu, run_completed ? 0 : 1);
    m->popupAt(ObjectMenu, x, y);
}

void TreeView::popup_ref_menu(int x, int y)
{
    VizoMenuCollection *m = drawing_area->menus;
    m->enable(ReferenceMenu, completed_ ? 0 : 1, 1, 0);
    m->popupAt(ReferenceMenu, x, y);
}

// Drops the selection if it is this node, so that no menu command acts on a node that has left the
// tree. The pointer is only compared, as the CanvasItem base that selected is kept as, and never
// followed.
void TreeView::node_gone(TreeNode *node)
{
    if (drawing_area->selected == static_cast<const CanvasItem *>(node))
        drawing_area->selected = nullptr;
}

// ---------------------------------------------------------------- references

namespace {
// Asks the database for the references of one node and hands them to the canvas as lines. Each
// line holds the object at the other end, the direction and the reference's own id. Returns 0 when
// there is nothing to draw, which the callers turn into a message; a null node counts as that too.
int show_references(TreeView *view, TreeNode *node, int from)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (!node || !db || !view->canvas)
        return 0;
    EggTimerPeriod busy;
    std::unique_ptr<ApdReferences> refs(db->ApdGetReferences(Sp<ApdObject>(node->id, APD_OBJECT), from));
    if (!refs || refs->count() == 0)
        return 0;
    std::vector<TreeDisplayCore::RefLine> lines;
    for (int i = 0; i < refs->count(); ++i) {
        Sp<ApdReference> &r = refs->element(i);
        lines.push_back({r->other().id(), from != 0, r.id()});
    }
    view->canvas->references(node, lines);
    return 1;
}
}  // namespace

int TreeView::show_references_from(TreeNode *node) { return show_references(this, node, 1); }

int TreeView::show_references_to(TreeNode *node) { return show_references(this, node, 0); }

long TreeView::references_from(VObject &)
{
    // Clear References is enabled only after lines have really been drawn; otherwise it would be
    // offered with nothing to clear.
    if (show_references_from(canvas ? canvas->current_node : nullptr))
        enable_clearrefs(1);
    else
        warn("NO_OUTWARD_REFERENCES_MSG");
    return 1;
}

long TreeView::references_to(VObject &)
{
    if (show_references_to(canvas ? canvas->current_node : nullptr))
        enable_clearrefs(1);
    else
        warn("NO_INWARD_REFERENCES_MSG");
    return 1;
}

void TreeView::clearreferences()
{
    if (canvas)
        canvas->remove_references();
    enable_clearrefs(0);
}

void TreeView::enable_clearrefs(int on) { drawing_area->menus->enable(FileMenu, on, 1, kClearRefs); }

// Describes the reference line the pointer was last on. The record is looked up by its id and read
// only after the database call has succeeded; with no current reference, or no database, the
// command ends quietly.
long TreeView::what_is_ref(VObject &)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    const TreeNode::Reference *r = canvas ? canvas->current_reference : nullptr;
    if (!r || !db)
        return 1;
    Sp<ApdReference> ref(r->reference_id, APD_REFERENCE);
    EggTimerPeriod busy;
    if (!db->ApdWhatIsReference(ref)) {
        report_fault(kSource, __LINE__, "What is reference failed");
        return 1;
    }
    ApdReference *rec = ref.operator->();
    if (!error_handler)
        return 1;
    GString title;
    title.gsprintf(table_text(0, "WHAT_IS_REFERENCE_TITLE"));
    // chstr() hands over an array the caller must free, so it is kept until the dialog has used it
    // and then deleted. Missing fields are passed as empty strings because the dialog formats them
    // as text and a null would not do.
    char *value = rec->value() ? rec->value()->chstr() : nullptr;
    error_handler->titled_dialog(&title, table_text(2, "REFERENCE_ATTRIBUTES_MSG"), rec->object() ? rec->object() : "",
                                 rec->member() ? rec->member() : "", rec->reftype() ? rec->reftype() : "",
                                 value ? value : "");
    delete[] value;
    return 1;
}

// ---------------------------------------------------------------- hiding

ApdObject *TreeView::selected_record()
{
    // The selection is held as a general canvas item, so the cast gives null for anything that is
    // not a tree node, as well as for no selection.
    auto *node = dynamic_cast<const TreeNode *>(drawing_area->selected);
    return node && canvas ? canvas->source().record(node->id) : nullptr;
}

// Shared path of hide_object() and hide_branch(), which differ only in the question put to the
// manager and the canvas call that follows. Order matters: global objects are turned down with a
// message, then the manager must agree, and only then do the canvas and the display manager
// change.
template <class F>
void TreeView::hide_with(int (HiddenObjectManager::*ask)(const char *, const char *, int), F on_canvas)
{
    auto *node = const_cast<TreeNode *>(dynamic_cast<const TreeNode *>(drawing_area->selected));
    HiddenObjectManager *hidden = drawing_area->hidden;
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (!node || !hidden || !canvas)
        return;
    if (db && db->is_global_object_id(Sp<ApdObject>(node->id, APD_OBJECT))) {
        warn("NOT_ON_GLOBAL_OBJECT_MSG");
        return;
    }
    // The names are copied before the canvas is touched, so they stay valid whatever hiding does
    // to the node.
    const ModelTreeSource &src = canvas->source();
    std::string name = src.name(node->id), cls = src.class_name(node->id);
    EggTimerPeriod busy;
    // The engine keeps the hidden lists: what it refuses stays shown, and
    // the filter report is not told of it.
    if (!(hidden->*ask)(name.c_str(), cls.c_str(), src.instance(node->id)))
        return;
    on_canvas(node, cls);
    canvas->redraw(0);
    if (drawing_area->displaymgr)
        drawing_area->displaymgr->hide_update();
}

long TreeView::hide_object(VObject &)
{
    hide_with(&HiddenObjectManager::hide_object, [this](TreeNode *n, const std::string &) { canvas->hide_object(n); });
    return 1;
}

long TreeView::hide_branch(VObject &)
{
    hide_with(&HiddenObjectManager::hide_branch, [this](TreeNode *n, const std::string &) { canvas->hide_branch(n); });
    return 1;
}

// Follows the same steps as hide_with() but cannot use it: the manager's hide_class() takes a
// class name alone, with no object name or instance.
long TreeView::hide_class(VObject &)
{
    auto *node = dynamic_cast<const TreeNode *>(drawing_area->selected);
    HiddenObjectManager *hidden = drawing_area->hidden;
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (!node || !hidden || !canvas)
        return 1;
    if (db && db->is_global_object_id(Sp<ApdObject>(node->id, APD_OBJECT))) {
        warn("NOT_ON_GLOBAL_OBJECT_MSG");
        return 1;
    }
    std::string cls = canvas->source().class_name(node->id);
    EggTimerPeriod busy;
    if (!hidden->hide_class(cls.c_str()))
        return 1;
    canvas->hide_class(cls.c_str());
    canvas->redraw(0);
    if (drawing_area->displaymgr)
        drawing_area->displaymgr->hide_update();
    return 1;
}

// Takes the object off the hidden list first and then brings its node back, so the list and the
// canvas agree by the time of the redraw. The list is given the object name too; the canvas finds
// the node by class and instance.
void TreeView::reveal_object(const char *object_name, const char *class_name, int instance)
{
    if (!canvas)
        return;
    if (drawing_area->hidden)
        drawing_area->hidden->reveal_object(object_name, class_name, instance);
    EggTimerPeriod busy;
    canvas->reveal_object(class_name, instance);
    canvas->redraw(0);
}

void TreeView::reveal_branch(const char *object_name, const char *class_name, int instance)
{
    if (!canvas)
        return;
    if (drawing_area->hidden)
        drawing_area->hidden->reveal_branch(object_name, class_name, instance);
    EggTimerPeriod busy;
    canvas->reveal_branch(class_name, instance);
    canvas->redraw(0);
}

void TreeView::reveal_class(const char *class_name)
{
    if (!canvas)
        return;
    if (drawing_area->hidden)
        drawing_area->hidden->reveal_class(class_name);
    EggTimerPeriod busy;
    canvas->reveal_class(class_name);
    canvas->redraw(0);
}

void TreeView::clear_hiding()
{
    HiddenObjectManager *hidden = drawing_area->hidden;
    if (!hidden || !canvas)
        return;
    // Read before clear(), which empties the lists. If nothing was hidden the canvas is left alone
    // and no layout work is done.
    int was = hidden->things_hidden();
    hidden->clear();
    if (was)
        canvas->clear_hiding();
}

void TreeView::set_new_hiding()
{
    HiddenObjectManager *hidden = drawing_area->hidden;
    if (!hidden || !canvas)
        return;
    int was = hidden->things_hidden();
    hidden->clear();
    hidden->loaded();
    // The canvas must be updated if anything was hidden before or is hidden now. Going from one
    // hidden object to none still counts, since that node has to come back.
    if (was || hidden->things_hidden())
        canvas->set_new_hiding();
}

void TreeView::loaded()
{
    if (drawing_area->hidden)
        drawing_area->hidden->loaded();
    AppVizoView::loaded();
}

void TreeView::visual_xref(Sp<ApdObject> object)
{
    if (canvas)
        canvas->visual_xref(object.id());
}

// ---------------------------------------------------------------- printing

long TreeView::printview(VObject &)
{
    if (!canvas)
        return 1;
    char *t = table_text(0, titleKey())->chstr();
    // A title missing from the message table arrives as an empty string, so a fixed English one is
    // used instead. The text is copied into a std::string, which lets the array be freed at once.
    std::string title = t && *t ? t : reference ? "Reference Tree" : "Creation Tree";
    delete[] t;
    canvas->printview(this, title);
    return 1;
}

long TreeView::printsetup(VObject &)
{
    VizoDisplay::printsetup(this);
    return 1;
}

// ---------------------------------------------------------------- run states

void TreeView::enablemenus()
{
    VizoMenuCollection *m = drawing_area->menus;
    if (browsers)
        browsers->restore_browser_menus();
    m->enable(FileMenu, 1, 1, kClose);
    m->enable(ViewMenu, 1, 2, kPreferences, kReveal);
    m->enable(PrintMenu, 1, 2, 0, 1);
    // Clear References comes back only if the canvas still has reference lines in either
    // direction; the other items here are enabled whatever the tree holds.
    if (canvas && (!canvas->core().from_nodes().empty() || !canvas->core().to_nodes().empty()))
        m->enable(FileMenu, 1, 1, kClearRefs);
    enable_wm_close(1, this);
}

// Nodes can come and go while the program runs, so the pointers that menu commands rely on are
// dropped at the start. A command used before the next selection then finds null and does nothing,
// or warns.
void TreeView::run()
{
    AppVizoView::run();
    completed_ = 0;
    drawing_area->selected = nullptr;
    if (canvas) {
        canvas->current_node = nullptr;
        canvas->current_reference = nullptr;
    }
}

void TreeView::step()
{
    AppVizoView::step();
    if (canvas)
        canvas->current_node = nullptr;
}

void TreeView::halt()
{
    AppVizoView::halt();
    enablemenus();
}

// Sets the halted flag itself and does not go through halt(). From here completed_ keeps the
// reference pop-up's item grey until run() resets it.
void TreeView::completed()
{
    halted = 1;
    completed_ = 1;
    enablemenus();
}

// ---------------------------------------------------------------- replays

void TreeView::reinit_replay(ReplayMgr *rm)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (!canvas)
        return;
    // The selection is cleared before the canvas throws its nodes away, so it never points at a
    // deleted one. The new replay set is in place before create_objects() fills the tree again,
    // and the canvas is hidden meanwhile so the rebuilding is not seen.
    drawing_area->selected = nullptr;
    canvas->clear();
    delete replay_objects;
    replay_objects = nullptr;
    if (db && rm) {
        replay_objects = db->ApdGetReplayObjects(rm->get_first_msg(), rm->get_last_msg());
        db->set_global_replay_object_id(replay_objects);
    }
    canvas->hide();
    canvas->create_objects();
    canvas->redraw(0);
    canvas->show();
}

void TreeView::retire()
{
    if (canvas)
        canvas->detach();
    // With no replay manager left, a later exit() only hides the view and close() returns true.
    replaymgr = nullptr;
}

void TreeView::replayend()
{
    halt();
    enable_wm_close(1, this);
    drawing_area->menus->enable(FileMenu, 1, 1, kClose);
}

// ---------------------------------------------------------------- the display manager's entries

namespace {
// Lets the display manager drive a TreeView through its general entry interface. Most calls go
// straight to the view; redraw() goes to the canvas, and redraw_references() does nothing for
// trees.
class TreeViewEntry : public AppViewEntry<TreeView> {
public:
    using AppViewEntry::AppViewEntry;
    void clear() override { view->clear(); }
    void loaded() override { view->loaded(); }
    void unload() override { view->unload(); }
    void savesettings() override { view->savesettings(); }
    // The canvas's Source Views go after the view as it closes.
    void save_places() override
    {
        view->savesettings();
        if (view->canvas)
            view->canvas->fileviews_save_places();
    }
    void visual_xref(Sp<ApdObject> o) override { view->visual_xref(o); }
    void clear_hiding() override { view->clear_hiding(); }
    void set_new_hiding() override { view->set_new_hiding(); }
    bool things_are_hidden() const override { return view->things_are_hidden(); }
    void reveal_object(const char *o, const char *c, int i) override { view->reveal_object(o, c, i); }
    void reveal_branch(const char *o, const char *c, int i) override { view->reveal_branch(o, c, i); }
    void reveal_class(const char *c) override { view->reveal_class(c); }
    void set_display_name(const char *name) override { view->set_title(name); }
    void redraw(int keep) override { view->canvas->redraw(keep); }
    void redraw_references() override {}
};

DisplayView *open_creation_tree(DisplayMgr &mgr, const DisplayViewRequest &)
{
    // The last two arguments are the replay and reference flags: 0, 0 is the live creation tree,
    // while the reference opener passes 0, 1. A manager without a host gives a null main window.
    auto *v = new TreeView(&mgr, nullptr, mgr.host() ? mgr.host()->main_window() : nullptr, 0, 0);
    return new TreeViewEntry(v);
}

DisplayView *open_reference_tree(DisplayMgr &mgr, const DisplayViewRequest &)
{
    auto *v = new TreeView(&mgr, nullptr, mgr.host() ? mgr.host()->main_window() : nullptr, 0, 1);
    return new TreeViewEntry(v);
}
}  // namespace

// Must be called before the display manager is asked for either kind. Only the live forms are
// registered; a replay view needs a ReplayMgr, and these openers pass none.
void register_tree_views()
{
    DisplayMgr::register_view(kViewCreationTree, open_creation_tree);
    DisplayMgr::register_view(kViewFirstReference, open_reference_tree);
}
