// The Cluster View's canvas: one node for each cluster of classes the
// engine knows, evenly spaced on an ellipse twice as wide as high, each
// drawn as its picture with its name above it. While the application runs,
// every call the engine reports between two clusters is drawn at once as
// an arrow from the caller's cluster to the callee's, with the call's name
// at the callee; its return takes the drawing back. The canvas keeps the
// calls it drew on a stack of its own, so that a return finds its call
// again per thread, and rebuilds that stack from the threads' call stacks
// whenever it is built or rebuilt.
#pragma once

#include "navcalltree/clusterobj.h"

#include <navdisplay/pictures.h>
#include <navdisplay/vizodisplay.h>

#include <cstdarg>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ApdCallMessage;
class ApdObject;
class ApdReturnMessage;
class ApplicationThread;
class DisplayMgr;
class VFont;

// Where the nodes stand: each node's position relative to the centre and
// the centre itself. `rightmost` and `lowest` are the first nodes that
// reached the largest x and y (-1: none beyond 0).
struct EllipseLayout {
    std::vector<WindowPlace> places;
    int cx = 0, cy = 0;
    int rightmost = -1, lowest = -1;
};
// n nodes on the ellipse of the radius (twice as wide as high), the first
// at its right-hand end and the others clockwise on the screen, one node
// alone on the left. A centre that would put a node left of or above the
// drawing moves so that the leftmost and topmost node centres stand 50
// pixels in; otherwise the centre given stays.
EllipseLayout ellipse_layout(int n, int radius, int cx, int cy);

// What the canvas asks of the window that holds it.
class ClusterCanvasOwner {
public:
    virtual ~ClusterCanvasOwner() = default;
    // The application is halted or has completed (the canvas offers no
    // menu while it runs).
    virtual bool stopped() const = 0;
    // The pop-up menu for a node at the pointer (screen coordinates).
    virtual void popupat(ClusterDisplayObject *node, int x, int y) = 0;
    // A left press in the canvas gives the view its menus back.
    virtual void enablemenus() {}
};

class ClusterDisplay : public VizoDisplay {
    V_DECLARE_CLASS(ClusterDisplay)
public:
    ClusterDisplay();
    // Built on the view's saved size (width, height): the centre starts in
    // its middle.
    ClusterDisplay(const VFrame &frame, VWindow *parent, ClusterCanvasOwner *owner, DisplayMgr *mgr, int width,
                   int height);
    ~ClusterDisplay() override;

    // Section "ClusterDisplay", key "radius" (100).
    void getsettings();
    void savesettings();

    // ---- nodes and layout ----
    void create_cluster_objects();
    void position_cluster_objects();
    // The clusters asked for again: nodes of clusters that are gone are
    // deleted, those that stay are reset (not made again), new ones are
    // added and scrolled to; then the calls on the threads' stacks are
    // drawn again.
    void recreateDisplay();
    ClusterDisplayObject *getobject(long long cluster_id) const;
    // The node whose picture holds the window point (its edges included).
    ClusterDisplayObject *getObjAt(int x, int y) const;
    // Removes the node's cluster. The engine is asked first; only when it
    // removed the cluster are its message views closed, its display
    // settings dropped and its classes told they belong to no cluster.
    // The engine's answer (0: not removed, nothing changed).
    int delete_cluster(ClusterDisplayObject *node);

    // ---- drawing ----
    int drawarea(int x, int y, int w, int h, VDisplay *printer, VPort *port) override;
    // The node drawn again (its colour changed).
    int display(ClusterDisplayObject *node);
    // Everything drawn again at once from the nodes' state.
    void repaint();
    // The pictures made again (the cluster picture settings changed).
    void resetClusterBitmaps();
    // Every node reset (no calls drawn) and the canvas drawn again.
    void clear() override;
    void reset_selected() override;
    // Where a node's picture is centred, in window coordinates.
    int screenX(const ClusterDisplayObject *n) const { return toWindowX(n->x + shift_x); }
    int screenY(const ClusterDisplayObject *n) const { return toWindowY(n->y + shift_y); }
    // The picture of a node in a state, from the cluster view's set.
    BaseBitMap *picture(ClusterDisplayObject *n, int state);
    int nodeHeight() const override { return 100; }

    // ---- mouse ----
    int mouseDn(int x, int y) override;
    int rmouseDn(int x, int y) override;
    // Over a node (while the program is stopped) the pointer takes the
    // pop-up shape: a menu is there; the canvas follows the pointer while
    // it is inside.
    int mouseMv(int x, int y, int buttons) override;
    int mouseEnter(int) override;
    int mouseExit(int) override;
    // Selects the node (or the one under the point) and pops up the view's
    // menu for it; a press on empty canvas clears the selection. Nothing
    // while the application runs.
    int execute_rmouseDn(int x, int y, ClusterDisplayObject *node);
    // The pop-up from the keyboard: kind 0 lists the clusters by name and
    // the one chosen gets its pop-up as from the right button. (Kind 1,
    // the menus of the call names, has nothing to offer: the names are
    // drawn, not windows with menus of their own.) `choose` runs the list
    // (a test answers it); by default it is shown modally.
    void simulate_rmouseDn(int kind);
    std::function<void(class ListDialog *)> choose;

    // ---- calls and returns ----
    // The engine's records come with the data model's triggers and go when
    // the triggers are done: they are handed on as they are.
    void addmsg(Sp<ApdCallMessage> call) { displaymsg(call); }
    void displaymsg(Sp<ApdCallMessage> call);
    void displaymsg(ApdCallMessage *call);
    void retmsg(Sp<ApdReturnMessage> ret) override;
    void retmsg(ApdReturnMessage *ret);
    // Whether the user shows the thread in the cluster view.
    int show_this_thread(ApplicationThread *thread);
    // Rebuilds the call stack and its drawing from the stacks of the shown
    // threads; the number of calls taken.
    int create_stack();
    void create_stack_later() { create_stack(); }
    static int ClusterDisplayAddMsg(void *canvas, va_list args);
    static int ClusterDisplayAddReturn(void *canvas, va_list args);

    // One call the canvas was told of.
    struct StackEntry {
        ClusterDisplayObject *source = nullptr;
        int source_flag = 0;
        ClusterDisplayObject *destination = nullptr;
        int destination_flag = 0;
        long long thread = 0;
        long long call = 0;
    };
    std::vector<StackEntry> call_stack;

    // The nodes, in the order the clusters came (owned).
    std::vector<std::unique_ptr<ClusterDisplayObject>> nodes;
    int radius = 100;
    ClusterDisplayObject *selected_node = nullptr;
    // The last node a press chose (the view's colour, highlight and
    // delete commands act on it).
    ClusterDisplayObject *current_node = nullptr;
    ClusterCanvasOwner *owner = nullptr;
    DisplayMgr *mgr = nullptr;
    VColor arrow_colour{0, 0, 255};

private:
    void push_call(ApdCallMessage *call, bool draw_now);
    ClusterDisplayObject *node_of_object(Sp<ApdObject> &object, int *has_constructor);
    void draw_node(VPort *p, ClusterDisplayObject *n, int state);
    void draw_arrows(VPort *p, ClusterDisplayObject *n);
    void draw_end(VPort *p, ClusterDisplayObject *n, int d, bool destination);
    void draw_arrow(VPort *p, int x1, int y1, int x2, int y2);
    void unregister();
    ClusterViewSet pictures_;
    std::unique_ptr<VFont> font_;
    class ApplicationDatabaseIf *registered_ = nullptr;
};

extern VClass ClusterDisplayCls;
