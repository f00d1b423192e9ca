/*
 * Shows the application's clusters by name in a list window and runs commands on one of them:
 * highlighting its classes, showing its messages, deleting it. fill_listbox takes a new collection
 * from the database, and list line i stands for clusters->cluster(i), so list and collection must
 * be refilled together, as updateList does. The message and delete commands act on the selected
 * line, highlighting on the line under the pop-up menu. ClusterInfoEntry ties the window to the
 * display manager, which refreshes and closes it through that entry.
 */
#include "navcalltree/clusterinfo.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navbase/vgstring.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navwidgets/ltoolbar.h>
#include <views/vnotifier.h>
#include <views/vstring.h>


#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

extern VClass InfoCls;
V_DEFINE_CLASS(ClusterInfo, Info)

namespace {
const char kSource[] = "clusinfo";
const char kGeometry[] = "Cluster Information";
const int kIndentation = 5;
}  // namespace

ClusterInfo::ClusterInfo() = default;

// The table is a function static, built on the first call and kept until the program ends, so the
// returned reference stays valid for the menu collection.
const VizoMenuMethods &ClusterInfo::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(ClusterInfo, m_exit)},
        {menuMethod(ClusterInfo, m_find), menuMethod(ClusterInfo, m_repeat_find)},
        {menuMethod(ClusterInfo, m_highlight_classes)},
        {menuMethod(ClusterInfo, m_messages_from), menuMethod(ClusterInfo, m_messages_to)},
        {menuMethod(ClusterInfo, m_delete_cluster)},
    };
    return table;
}

// The frame comes first because the list is created to its size, and the list must exist before
// its font, attachments and lines are set.
ClusterInfo::ClusterInfo(VWindow *parent, DisplayMgr *dm) : Info(parent, dm, OwnerClusterInfo), displaymgr(dm)
{
    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    (*this)(VFrame(x, y, w, h), StyleCaption | StyleSizable | StyleCloseBox);
    const GString *format = GStringTables::GetGString(0, "TITLE_FORMAT_APP");   // the table's own
    std::string kind = table_string(0, "CLUSTERLIST_TITLE");
    // Without an appinfo or an application name this is an empty string, so the formatter is not
    // handed a null pointer.
    const char *app = appinfo && appinfo->get_appname() ? appinfo->get_appname() : "";
    if (format) {
        // The formatted string belongs to this function and is freed by the unique_ptr, unlike the
        // format, which must not be deleted here.
        std::unique_ptr<VString> title(VGString::gsprintf(format, kind.c_str(), app));
        if (title)
            setTitle(title->gets());
    }
    menus = new VizoMenuCollection("clusinfo", this, menuMethods());
    create_listbox(parent, dm, 0, w, h, 0, OwnerClusterInfo);
    list->allow_popup_menu(this, OwnerClusterInfo);
    list->set_indentation(kIndentation);
    list->set_selection_method(3);
    list->set_font(QRKListBox::default_fontname(), QRKListBox::default_fontsize());
    do_attachments();
    // The filling runs between refresh(0) and refresh(1). A return added between them would leave
    // the list in the first state.
    list->refresh(0);
    fill_listbox();
    list->refresh(1);
}

ClusterInfo::~ClusterInfo()
{
    if (!list)
        return;   // the registry's empty instance
    free_clusters();
    // A window closed through its entry was saved and hidden there already, so it arrives here
    // hidden and its geometry is not written a second time.
    if (!isHidden())
        savesize();
    hide();
}

// The window owns the collection ApdGetClusters gave it. Setting the pointer to null makes a
// second call harmless and lets chosen() answer -1 until the next filling.
void ClusterInfo::free_clusters()
{
    delete clusters;
    clusters = nullptr;
}

void ClusterInfo::getsize(int *x, int *y, int *w, int *h)
{
    // Room for a dozen lines of the list in its font, whatever the
    // screen's resolution.
    int dw = 0, dh = 0;
    QRKListBox::roomy_size(12, QRKListBox::kListChrome, 520, &dw, &dh);
    *x = 100, *y = 100, *w = dw, *h = dh;
    // The size worked out from the font goes in as the starting value, together with the position
    // 100, 100.
    profile_geometry(kGeometry, x, y, w, h);
}

void ClusterInfo::savesize() { save_profile_geometry(this, kGeometry); }

void ClusterInfo::fill_listbox()
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    clusters = db ? db->ApdGetClusters() : nullptr;
    if (clusters) {
        list->expand_strTable(clusters->count());
        for (int i = 0; i < clusters->count(); ++i) {
            Sp<ApdCluster> &c = clusters->cluster(i);
            add(c.id() && c->name() ? c->name() : "");
        }
        // The blank line stands for no cluster. Selecting it gives index 0 against a count of 0,
        // so chosen() returns -1 and the commands do nothing.
        if (clusters->count() == 0) {
            std::vector<char> blank(BlankListBoxLine, BlankListBoxLine + strlen(BlankListBoxLine) + 1);
            list->appendString(blank.data(), 0);
        }
    }
    list->set_to_top();
}

// The list is emptied before its collection is freed, so no line outlives the cluster it stands
// for. The hide_updates pair encloses the whole exchange.
void ClusterInfo::updateList()
{
    hide_updates(1);
    list->clearList();
    free_clusters();
    fill_listbox();
    hide_updates(0);
}

// The window does not delete itself: the manager is asked to end the entry, whose destructor
// disposes of the window. Once entry is null this does nothing.
void ClusterInfo::exit(VMenuItem *)
{
    if (displaymgr && entry)
        displaymgr->view_exit(entry);
}

// Returns the selected line as an index into clusters, or -1 when there is no list, selection or
// collection, or when the line lies beyond the collection. Callers may index clusters without
// checking again.
int ClusterInfo::chosen() const
{
    int i = list ? list->selectedItem() : -1;
    if (i < 0 || !clusters || i >= clusters->count())
        return -1;
    return i;
}

void ClusterInfo::highlight_classes()
{
    // Control held passes 0, which adds to the present highlighting instead of replacing it.
    highlight_classes(notifier.keyStatus(VNotifier::KeyControl) ? 0 : 1);
}

void ClusterInfo::highlight_classes(int replace)
{
    if (!clusters || popup_line < 0 || popup_line >= clusters->count() || !displaymgr)
        return;
    if (strcmp(list->stringAt(popup_line).gets(), BlankListBoxLine) == 0)
        return;
    Sp<ApdCluster> &c = clusters->cluster(popup_line);
    ApdClasses *classes = c.id() ? c->classes() : nullptr;
    if (classes && classes->count() > 0)
        displaymgr->highlight_classes(classes, replace);
}

// from is 1 for the messages the cluster sends and 0 for those it receives; messagesFrom and
// messagesTo differ in nothing else.
void ClusterInfo::messages(int from)
{
    int i = chosen();
    if (i < 0 || !displaymgr)
        return;
    Sp<ApdCluster> &c = clusters->cluster(i);
    if (c.id())
        displaymgr->showmsgs(&c, from);
}

void ClusterInfo::messagesFrom() { messages(1); }

void ClusterInfo::messagesTo() { messages(0); }

// Returns 1 when the cluster was removed, and 0 when nothing was selected, there is no database or
// the engine refused.
int ClusterInfo::delete_cluster()
{
    int i = chosen();
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (i < 0 || !db)
        return 0;
    Sp<ApdCluster> cluster = clusters->cluster(i);
    // The name is copied before the removal so that the fault report can still print it.
    std::string name = cluster.id() && cluster->name() ? cluster->name() : "";
    // Its classes while the engine still knows the cluster.
    ApdClasses *classes = cluster->classes();
    // The engine first: a cluster it keeps keeps its views and settings
    // too, so nothing later finds a live cluster without them.
    if (db->RemoveCluster(cluster.id()) != 1) {
        report_fault(kSource, __LINE__, "tried unsuccessfully to remove cluster %s", name.c_str());
        return 0;
    }
    if (displaymgr)
        displaymgr->deleteClusterMessageViews(cluster.id());
    // RemoveCluster above asked the engine by id and could be refused; this second step takes the
    // handle and runs only after the engine agreed.
    db->remove_cluster(cluster);
    for (int k = 0; classes && k < classes->count(); ++k)
        if (classes->classp(k).id())
            classes->classp(k)->clear_cluster();
    // Refills this list (and frees the collection the cluster came from).
    if (displaymgr)
        displaymgr->updateClusters();
    else
        updateList();
    return 1;
}

// A refusal does not stop the loop: the cluster is counted and keeps its views and settings, the
// others still go, and one report at the end covers all the failures.
void ClusterInfo::deleteAllClusters()
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (!clusters || clusters->count() == 0 || !db)
        return;
    int failed = 0;
    for (int i = 0; i < clusters->count(); ++i) {
        Sp<ApdCluster> cluster = clusters->cluster(i);
        if (db->RemoveCluster(cluster.id()) != 1) {
            ++failed;
            continue;
        }
        if (displaymgr)
            displaymgr->deleteClusterMessageViews(cluster.id());
        db->remove_cluster(cluster);
    }
    if (failed)
        report_fault(kSource, __LINE__, "Delete clusters unsuccessful");
}

void ClusterInfo::delete_class()
{
    fputs("delete class from cluster\n", stdout);
    fflush(stdout);
}

void ClusterInfo::not_yet_implemented()
{
    if (error_handler)
        error_handler->error_dialog(GStringTables::GetGString(2, "NOT_YET_IMPLEMENTED_MSG"));
}

void ClusterInfo::list_popup(QRKListBox *, int line, int, int sx, int sy)
{
    // The line is recorded before the menu is altered and shown, because highlight_classes reads
    // popup_line when its item is chosen.
    set_popup_line(line);
    altermenu(line);
    if (menus)
        menus->popupAt(kMenuPopup, sx, sy);
}

namespace {
// Links the window to the display manager for as long as the manager keeps the entry. The
// constructor sets the window's back pointer, which exit() needs.
class ClusterInfoEntry : public DisplayView {
public:
    explicit ClusterInfoEntry(ClusterInfo *w) : info(w) { info->entry = this; }
    // The window may be closing from its own call-back (its menu, the
    // window manager's close): it goes at the loop's next turn, its
    // geometry saved now while it is still on the screen.
    ~ClusterInfoEntry() override
    {
        // Cleared first, so that an exit() arriving before the delayed deletion no longer hands
        // the manager an entry that is being destroyed.
        info->entry = nullptr;
        info->savesize();
        info->hide();
        info->deleteLater();
    }
    VWindow *window() override { return info; }
    void save_places() override { info->savesize(); }
    void recreate_clusters() override { info->updateList(); }
    void enable_buttons_and_menus(int on) override { info->enable_buttons_and_menus(on); }
    void clear_filtering() override { info->clear_filtering(); }
    ClusterInfo *info;
};

DisplayView *open_cluster_info(DisplayMgr &mgr, const DisplayViewRequest &)
{
    VWindow *parent = mgr.host() ? mgr.host()->main_window() : nullptr;
    auto *w = new ClusterInfo(parent, &mgr);
    w->show();
    return new ClusterInfoEntry(w);
}
}  // namespace

void register_cluster_info() { DisplayMgr::register_view(kViewClusterList, open_cluster_info); }
