// The cluster information window: one line per cluster of the current
// application (the engine's named groups of classes), sorted by name, and
// the commands on a chosen cluster: highlight its classes in the Class
// View, open the message views of calls from or to it, delete it. The
// display manager opens it (at most one), refreshes it whenever the set of
// clusters changes and closes it through the main window's switch.
#pragma once

#include <navinfo/info.h>
#include <navwidgets/listbox.h>
#include <navviews/menus.h>

class ApdClusters;
class DisplayMgr;
class DisplayView;

class ClusterInfo : public Info, public ListBoxOwner {
    V_DECLARE_CLASS(ClusterInfo)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    ClusterInfo();
    ClusterInfo(VWindow *parent, DisplayMgr *dm);
    ~ClusterInfo() override;
    int free() override { return 1; }   // only the display manager deletes it

    // The clusters asked of the engine and listed; refilled from scratch.
    void fill_listbox();
    void updateList();

    void exit(VMenuItem *item) override;
    void include_exclude_list(int, int) override {}

    // The cluster commands. highlight_classes takes the Control key's state
    // (held: the classes join the Class View's selection).
    void highlight_classes();
    void highlight_classes(int replace);
    void messagesFrom();
    void messagesTo();
    // The engine is asked to remove the chosen cluster first; only when it
    // confirms are the cluster's message views closed, its display
    // settings dropped and its classes left without a cluster. 1 when the
    // cluster went.
    int delete_cluster();
    // Every listed cluster, by the same rule; one fault line when any
    // removal was refused.
    void deleteAllClusters();
    void delete_class();
    void new_cluster_set() { not_yet_implemented(); }
    void unload() { not_yet_implemented(); }
    void saveas() { not_yet_implemented(); }
    void cluster_re() { not_yet_implemented(); }

    // Geometry: section "Cluster Information", defaults 100, 100 and a size
// that shows a dozen lines of the list.
    static void getsize(int *x, int *y, int *w, int *h);
    // Nothing is written while the window is iconified.
    void savesize();

    // The list's right button: the line recorded, the pop-up menu opened.
    void list_popup(QRKListBox *list, int line, int lineTop, int sx, int sy) override;
    void altermenu(int) {}

    // Menu call-backs (the method table of the "clusinfo" description).
    long m_exit(VObject &) { return exit(nullptr), 1; }
    long m_find(VObject &) { return list->find(), 1; }
    long m_repeat_find(VObject &) { return list->repeat_find(), 1; }
    long m_highlight_classes(VObject &) { return highlight_classes(), 1; }
    long m_messages_from(VObject &) { return messagesFrom(), 1; }
    long m_messages_to(VObject &) { return messagesTo(), 1; }
    long m_delete_cluster(VObject &) { return delete_cluster(), 1; }

    // The menus of the description, by number.
    enum { kMenuDismiss = 0, kMenuFind = 1, kMenuPopup = 2, kMenuMessages = 3, kMenuDelete = 4 };
    // The collection last listed (owned), null before the first fill.
    ApdClusters *clusters = nullptr;
    DisplayMgr *displaymgr = nullptr;
    // The display manager's entry for this window, told of an exit.
    DisplayView *entry = nullptr;

private:
    void not_yet_implemented();
    void free_clusters();
    // The collection index of the selected line; -1 for none or the blank
    // line of an empty collection.
    int chosen() const;
    void messages(int from);
};

extern VClass ClusterInfoCls;

// Registers the cluster information window with the display manager's table
// of views.
void register_cluster_info();
