// The Cluster View window and its place in the display manager.
#include "navcalltree/clusterview.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appdb/apthread.h>
#include <model/apdclust.h>
#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <navdisplay/viewentry.h>
#include <navwidgets/ltoolbar.h>
#include <views/vdialog.h>
#include <views/vnotifier.h>

V_DEFINE_CLASS(ClusterView, AppVizoView)

namespace {

// The window's geometry, iconic state and name options are all read and written under this one
// profile section.
constexpr const char *kSection = "ClusterView";

// The string-table keys of the colours a cluster number draws, in number
// order (the order of the cluster settings' colour table), and of the grey
// levels of a monochrome screen.
const char *const kColourKeys[15] = {
    "COL_RED_TXT",       "COL_BLUE_TXT",         "COL_GREEN_TXT",     "COL_MAGENTA_TXT",       "COL_CYAN_TXT",
    "COL_TURQUOISE_TXT", "COL_SKYBLUE_TXT",      "COL_PALEGREEN_TXT", "COL_NAVYBLUE_TXT",      "COL_DARKGREEN_TXT",
    "COL_DARKSLATEGREY_TXT", "COL_ORANGE_TXT",   "COL_BLACK_TXT",     "COL_YELLOW_TXT",        "COL_WHITE_TXT"};
// Five levels, so the colour numbers run from 0 to 4 on a monochrome screen and from 0 to 14
// otherwise; setClusterColour applies the same limits.
const char *const kGreyKeys[5] = {"COL_WHITE_TXT", "COL_LIGHTGREY_TXT", "COL_GREY_TXT", "COL_MIDGREY_TXT",
                                  "COL_DARKGREY_TXT"};

// Called while the base class is being constructed, so it can use only the static getsize and no
// member of the view.
VFrame saved_frame()
{
    int x, y, w, h;
    ClusterView::getsize(&x, &y, &w, &h);
    return VFrame(x, y, w, h);
}

// Serves the window's caption and the printout. For an application called demo the built-in
// fallback gives "Cluster view - demo"; without a name the view's title stands alone.
std::string title()
{
    std::string view = table_string(0, "CLUSTER_VIEW_TITLE");
    if (view.empty())
        view = "Cluster view";
    const char *app = appinfo ? appinfo->get_appname() : nullptr;
    return app && *app ? view + " - " + app : view;
}

// As the cluster settings count colours: the start-up's choice when it
// made one, else the screen's.
bool monochrome_screen()
{
    // A negative value means the start-up made no choice and the screen decides; 0 means colour
    // and a positive value monochrome. The menu's labels and the limit in setClusterColour both go
    // through here, so they agree.
    int m = ApplicationCluster::monochrome();
    return m >= 0 ? m != 0 : notifier.isScreenMonochrome();
}

}  // namespace

// The position of a label is its colour number, so the order must follow the key tables. The
// constructor pairs label i with the handler colour i.
std::vector<std::string> ClusterView::colour_labels(bool monochrome)
{
    std::vector<std::string> out;
    if (monochrome)
        for (const char *k : kGreyKeys)
            out.push_back(table_string(1, k));
    else
        for (const char *k : kColourKeys)
            out.push_back(table_string(1, k));
    return out;
}

ClusterView::ClusterView() = default;

// A row's position is the menu's number and the position within it the item's number, which check
// and enable use: menu 1, item 0 is expand_names. The empty row keeps the rows after it at their
// numbers, so new items belong at the end of a row unless those calls change too.
const VizoMenuMethods &ClusterView::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(ClusterView, m_exit)},
        {menuMethod(ClusterView, expand_names), menuMethod(ClusterView, full_message_names),
         menuMethod(ClusterView, settings)},
        {menuMethod(ClusterView, printview), menuMethod(ClusterView, printsetup)},
        {menuMethod(ClusterView, highlight_classes)},
        {},
        {menuMethod(ClusterView, messagesFrom), menuMethod(ClusterView, messagesTo)},
        {menuMethod(ClusterView, delete_cluster)},
    };
    return table;
}

// The canvas and the menus must both exist before getsettings and enablemenus run, since these set
// the canvas's options and the state of menu items.
ClusterView::ClusterView(ApplicationDatabase *db, DisplayMgr *dm) : AppVizoView(db, dm, StyleDefault, saved_frame())
{
    // The function captures this view and shows its text in a message box over it, so it must not
    // be called after the view is gone.
    tell = [this](const char *text) { VReport::message(1, warning_title(), text, this); };
    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    drawing_area->iconic = profile_int(kSection, "iconic", 0);
    canvas = new ClusterDisplay(VFrame(0, 0, w, h), this, this, dm, w, h);
    canvas->attachWin(AttachLeft, AttachFrame, 0);
    canvas->attachWin(AttachRight, AttachFrame, 0);
    canvas->attachWin(AttachTop, AttachFrame, 0);
    canvas->attachWin(AttachBottom, AttachFrame, 0);
    frameChildren(-1, -1, 0);
    drawing_area->display = canvas;
    drawing_area->replay = 0;
    drawing_area->menus = new VizoMenuCollection("clusview", this, menuMethods());
    // The colour items: one per colour number the screen can show.
    static const method colours[15] = {
        methodOf(ClusterView, colour0),  methodOf(ClusterView, colour1),  methodOf(ClusterView, colour2),
        methodOf(ClusterView, colour3),  methodOf(ClusterView, colour4),  methodOf(ClusterView, colour5),
        methodOf(ClusterView, colour6),  methodOf(ClusterView, colour7),  methodOf(ClusterView, colour8),
        methodOf(ClusterView, colour9),  methodOf(ClusterView, colour10), methodOf(ClusterView, colour11),
        methodOf(ClusterView, colour12), methodOf(ClusterView, colour13), methodOf(ClusterView, colour14)};
    if (VizoPopupMenu *menu = drawing_area->menus->menu(kColourMenu)) {
        // At most 15 labels come back, which is the length of the handler table, so colours[i]
        // stays in range; a monochrome screen uses the first five.
        std::vector<std::string> labels = colour_labels(monochrome_screen());
        for (size_t i = 0; i < labels.size(); ++i)
            menu->addItem(int(i), labels[i].c_str(), "", this, colours[i], 1);
    }
    // The pop-up belongs to the canvas: a pop-up menu holds on to the
    // right button over the window it is made on, so made on the frame it
    // would take every later press from the canvas.
    if (VizoPopupMenu *popup = drawing_area->menus->menu(kPopupMenu))
        popup->setOwner(canvas);
    setTitle(title().c_str());
    getsettings();
    enablemenus();
    // While the program runs the canvas starts from the threads' stacks.
    if (db && db->running())
        canvas->create_stack_later();
}

// Saves while the window and its canvas can still be asked for their place and options.
ClusterView::~ClusterView()
{
    savesettings();
}

// Gives the stored geometry, or the defaults here when nothing has been stored. It needs no view
// object, which lets saved_frame call it early.
void ClusterView::getsize(int *x, int *y, int *w, int *h)
{
    *x = profile_int(kSection, "x", 0);
    *y = profile_int(kSection, "y", 75);
    *w = profile_int(kSection, "w", 320);
    *h = profile_int(kSection, "h", 400);
}

// Reads the two name options into the canvas and sets the ticks in the menu to match. Both are on
// by default.
void ClusterView::getsettings()
{
    if (!canvas)
        return;
    canvas->expandnames = profile_int(kSection, "expandnames", 1);
    canvas->fullmessagenames = profile_int(kSection, "fullmessagenames", 1);
    if (VizoMenuCollection *m = drawing_area->menus) {
        // The second argument is the tick and the last one the item in menu 1, in the order of the
        // menuMethods table.
        m->check(1, canvas->expandnames ? 1 : 0, 1, 0);
        m->check(1, canvas->fullmessagenames ? 1 : 0, 1, 1);
    }
}

void ClusterView::saveprefsettings()
{
    if (!canvas)
        return;
    profile_write(kSection, "expandnames", canvas->expandnames ? "1" : "0");
    profile_write(kSection, "fullmessagenames", canvas->fullmessagenames ? "1" : "0");
}

void ClusterView::savesettings()
{
    // The batch lives until the function returns, so it spans the geometry as well as the options
    // written by saveprefsettings.
    KitProfileBatch batch;
    if (!widget())
        return;
    int iconic = canvas && canvas->iconified() ? 1 : 0;
    profile_write(kSection, "iconic", iconic ? "1" : "0");
    // An iconified window has no useful geometry, so the values stored earlier stay in the profile
    // and serve when it is opened at normal size again.
    if (!iconic) {
        int x, y, w, h;
        window_place(this, &x, &y, &w, &h);
        // The place is corrected before it is written, so the next window does not open where it
        // cannot be reached.
        keepOnScreen(&x, &y, w, h);
        for (auto [key, v] : {std::pair{"x", x}, {"y", y}, {"w", w}, {"h", h}})
            profile_write(kSection, key, std::to_string(v).c_str());
    }
    saveprefsettings();
}

// ---- menu commands -----------------------------------------------------------

long ClusterView::exit(VObject *)
{
    // The manager ends the view through its entry. Without an entry or a manager nothing happens,
    // yet the command still returns 1 as handled.
    if (drawing_area && drawing_area->displaymgr && entry)
        drawing_area->displaymgr->view_exit(entry);
    return 1;
}

// Returns false when the manager holds the view, because the manager then does the closing and the
// caller must not do it as well. True lets the caller close the window itself.
bool ClusterView::close()
{
    // Worked out before exit(), so the answer does not depend on what view_exit leaves behind.
    bool held = entry && drawing_area && drawing_area->displaymgr;
    exit(nullptr);
    return !held;
}

// Flips the option, moves the tick with it and repaints. The profile is written only with the
// other settings, by saveprefsettings.
long ClusterView::expand_names(VObject &)
{
    canvas->expandnames = !canvas->expandnames;
    drawing_area->menus->check(1, canvas->expandnames ? 1 : 0, 1, 0);
    canvas->repaint();
    return 1;
}

long ClusterView::full_message_names(VObject &)
{
    canvas->fullmessagenames = !canvas->fullmessagenames;
    drawing_area->menus->check(1, canvas->fullmessagenames ? 1 : 0, 1, 1);
    canvas->repaint();
    return 1;
}

long ClusterView::printview(VObject &)
{
    if (canvas)
        canvas->printview(this, title());
    return 1;
}

long ClusterView::printsetup(VObject &)
{
    VizoDisplay::printsetup(this);
    return 1;
}

long ClusterView::settings(VObject &)
{
    // Shift and Control: the clusters' pop-ups from the keyboard.
    if (notifier.keyStatus(VNotifier::KeyShift) && notifier.keyStatus(VNotifier::KeyControl))
        canvas->simulate_rmouseDn(0);
    else
        open_settings_dialog();
    return 1;
}

void ClusterView::open_settings_dialog()
{
    // One row for each cluster the application keeps settings for.
    std::vector<ApplicationCluster *> rows;
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    // The rows point at the database's own records, which the dialog changes in place. Empty slots
    // are skipped, and without a database the dialog opens with no rows.
    for (int i = 0; db && i < db->no_of_clusters(); ++i)
        if (ApplicationCluster *s = db->clusterAt(i))
            rows.push_back(s);
    std::string name = table_string(0, "CLUSTERS_TITLE");
    // The view is passed twice, once as the parent window and once as the object that supplies and
    // receives the spacing radius.
    dialog = new Clusters(this, this, drawing_area->displaymgr, name.empty() ? "Clusters" : name.c_str(),
                          std::move(rows));
    dialog->create_controls();
    // Holds here until a button ends the modal state, so the dialog may be deleted straight
    // afterwards. An Apply meanwhile calls back into this view through set_radius_and_place.
    dialog->modal();
    delete dialog;
    dialog = nullptr;
}

// Called by the settings dialog when its radius has changed. The canvas stores the new radius at
// once and then places its clusters again with it.
void ClusterView::set_radius_and_place(int r)
{
    if (!canvas)
        return;
    canvas->radius = r;
    canvas->savesettings();
    canvas->position_cluster_objects();
}

// Works on the canvas's current node. Without a node, a manager or a valid cluster, or with a
// cluster that has no classes, the highlighting stays as it is.
long ClusterView::highlight_classes(VObject &)
{
    ClusterDisplayObject *node = canvas->current_node;
    DisplayMgr *dm = drawing_area->displaymgr;
    if (!node || !dm || !node->cluster.id())
        return 1;
    // Read before the Class View comes up: Control held adds to its
    // selection instead of replacing it.
    int replace = notifier.keyStatus(VNotifier::KeyControl) ? 0 : 1;
    ApdClasses *classes = node->cluster->classes();
    if (classes && classes->count() > 0)
        dm->highlight_classes(classes, replace);
    return 1;
}

long ClusterView::messagesFrom(VObject &)
{
    if (drawing_area->selected && drawing_area->displaymgr)
        drawing_area->displaymgr->showmsgs(&canvas->current_node->cluster, 1);
    return 1;
}

long ClusterView::messagesTo(VObject &)
{
    if (drawing_area->selected && drawing_area->displaymgr)
        drawing_area->displaymgr->showmsgs(&canvas->current_node->cluster, 0);
    return 1;
}

long ClusterView::delete_cluster(VObject &)
{
    ClusterDisplayObject *node = canvas->current_node;
    if (!node)
        return 1;
    // The id is taken first because the node may be gone after the canvas has tried to delete it,
    // and the fault report still needs it.
    long long id = node->clusterID();
    if (canvas->delete_cluster(node)) {
        // The manager lets the other views follow the removal; without one this view rebuilds only
        // its own canvas.
        if (drawing_area->displaymgr)
            drawing_area->displaymgr->updateClusters();
        else
            recreateDisplay();
    } else {
        report_fault("clusterview", __LINE__, "tried unsuccessfully to remove cluster %llx", id);
    }
    return 1;
}

// Records a new colour number for the current cluster and redraws where it shows. Choosing the
// colour it already has ends early and spares the other views a redraw.
void ClusterView::setClusterColour(int colour)
{
    ClusterDisplayObject *node = canvas->current_node;
    if (!node)
        return;
    int most = monochrome_screen() ? 4 : 14;
    // A number the screen cannot show becomes 0 instead of being refused: on a monochrome screen 7
    // gives 0, while 4 is kept.
    if (colour < 0 || colour > most)
        colour = 0;
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    ApplicationCluster *settings = db && node->cluster.id() ? db->get_cluster(node->cluster) : nullptr;
    if (!settings || settings->clusterNoD == colour)
        return;
    settings->clusterNoD = colour;
    // Only the one node is redrawn on this canvas; the request to the manager below is for the
    // three other kinds of view.
    canvas->display(node);
    // The other canvases draw the cluster's objects in its colour too.
    if (drawing_area->displaymgr) {
        ClusterSettingsChange others;
        others.reference = others.creation = others.ordered = true;
        drawing_area->displaymgr->redraw_for_new_cluster_settings(others);
    }
}

// ---- the canvas's side --------------------------------------------------------

void ClusterView::popupat(ClusterDisplayObject *node, int x, int y)
{
    // Remembers which node the menu was opened on. run, step and recreateDisplay set it back to
    // null, so the message commands then do nothing until a menu is opened again.
    drawing_area->selected = node;
    if (drawing_area->menus)
        drawing_area->menus->popupAt(kPopupMenu, x, y);
}

// Turns on m_exit and settings, the items at menu 0, position 0 and menu 1, position 2 of the
// table. disablemenus must name the same two items.
void ClusterView::enablemenus()
{
    if (VizoMenuCollection *m = drawing_area->menus) {
        m->enable(0, 1, 1, 0);
        m->enable(1, 1, 1, 2);
    }
}

void ClusterView::disablemenus()
{
    if (VizoMenuCollection *m = drawing_area->menus) {
        m->enable(0, 0, 1, 0);
        m->enable(1, 0, 1, 2);
    }
}

void ClusterView::recreateDisplay()
{
    // The node the pop-up was opened on may go with the rebuilding.
    drawing_area->selected = nullptr;
    if (canvas)
        canvas->recreateDisplay();
}

// Called when the program starts to run. The base class goes first, then the state flags, the
// selection and the menu items that belong to a halted program are reset.
void ClusterView::run()
{
    AppVizoView::run();
    halted = completed_ = 0;
    drawing_area->selected = nullptr;
    disablemenus();
    canvas->reset_selected();
}

// A step resets the selection as run does, but leaves halted and the menu items as they are.
void ClusterView::step()
{
    AppVizoView::step();
    completed_ = 0;
    drawing_area->selected = nullptr;
    canvas->reset_selected();
}

// ---- the display manager's entry ---------------------------------------------

namespace {
// Passes the display manager's requests on to the view and its canvas. Apart from save_places,
// which checks for one, the calls to the canvas expect it to exist.
class ClusterViewEntry : public AppViewEntry<ClusterView> {
public:
    using AppViewEntry::AppViewEntry;
    void clear() override { view->canvas->clear(); }
    // Saves the view's own settings only; save_places adds those of the canvas and its Source
    // Views.
    void savesettings() override { view->savesettings(); }
    // Closing also has the canvas write its own (its radius), and its
    // Source Views theirs.
    void save_places() override
    {
        view->savesettings();
        if (view->canvas) {
            view->canvas->savesettings();
            view->canvas->fileviews_save_places();
        }
    }
    void resetClusterBitmaps() override { view->canvas->resetClusterBitmaps(); }
    void recreate_clusters() override { view->recreateDisplay(); }
};

// Makes the view for the application's database, shows it and returns the entry by which the
// manager reaches it from then on.
DisplayView *open_cluster_view(DisplayMgr &mgr, const DisplayViewRequest &)
{
    auto *v = new ClusterView(ApplicationDatabase::ApplBase(), &mgr);
    v->show();
    return new ClusterViewEntry(v);
}
}  // namespace

// Must have run before the manager is asked for a view of kind kViewCluster, since this is what
// ties that kind to its opener.
void register_cluster_view() { DisplayMgr::register_view(kViewCluster, open_cluster_view); }
