// The Cluster View's canvas: layout on the ellipse, drawing, the pop-up,
// deleting a cluster, and the calls and returns drawn between clusters.
#include "navcalltree/clusterdisplay.h"

#include <appdb/appdb.h>
#include <appstate/appstate.h>
#include <appdb/apthread.h>
#include <appstate/dbcallbacks.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <model/apdthrd.h>
#include <navbase/fault.h>
#include <navdisplay/displaymgr.h>
#include <navdisplay/portsink.h>
#include <navkit/navkit.h>
#include <navwidgets/listdlg.h>
#include <views/vmenu.h>
#include <views/vnotifier.h>
#include <views/vdraw.h>
#include <views/vprint.h>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>

// Draws one picture per cluster on an ellipse and keeps the arrows and call names between them up
// to date. Trigger handlers pass new calls to push_call and returns to retmsg; both work on
// call_stack, whose entries hold bare pointers into nodes. Arrow directions are computed from node
// positions at the call and again at the return, so nodes must not move while entries are open
// unless create_stack then rebuilds everything. recreateDisplay follows that order when the set of
// clusters changes. Right-button presses, real or simulated, go through execute_rmouseDn, which
// selects a node and asks the owner for the menu.
V_DEFINE_CLASS(ClusterDisplay, VizoDisplay)

namespace {

constexpr double kPi = 3.14159;
constexpr const char *kSection = "ClusterDisplay";
// How far an arrow end reaches out of its node's picture, and the sides of
// its head.
constexpr int kArrowReach = 24, kHeadLength = 8;

bool realized(Widget w) { return w && XtIsRealized(w); }

}  // namespace

// Places n nodes evenly, twice as wide as high, relative to a centre that is worked out last. For
// n = 4 and radius 100 the places are (200, 0), (0, 99), (-199, 0) and (0, -99): the conversion to
// int cuts towards zero and kPi is slightly short. minx is then -199 and miny -99, so the centre
// becomes (249, 149), rightmost is 0 and lowest is 1. With n = 0 there are no places and the given
// centre is kept.
EllipseLayout ellipse_layout(int n, int radius, int cx, int cy)
{
    EllipseLayout out;
    int minx = 0, maxx = 0, miny = 0, maxy = 0;
    for (int i = 0; i < n; ++i) {
        // A single node is put at the left end instead of the right one. With radius 100 its x is
        // -199, which gives a centre of 249 and a final position of 50.
        double a = n == 1 ? kPi : (kPi * 2.0 * i) / n;
        int x = int(std::cos(a) * radius * 2.0), y = int(std::sin(a) * radius);
        out.places.push_back({x, y});
        minx = std::min(minx, x);
        miny = std::min(miny, y);
        // Only places right of the centre count, so rightmost keeps its initial value for a single
        // node; callers have to check it before using it as an index.
        if (x > maxx)
            maxx = x, out.rightmost = i;
        if (y > maxy)
            maxy = y, out.lowest = i;
    }
    // Puts the leftmost node's centre exactly 50 from the edge, since minx + (50 - minx) = 50. The
    // given centre is used only when nothing lies to the left of it; the next line does the same
    // for the height.
    out.cx = minx < 0 ? 50 - minx : cx;
    out.cy = miny < 0 ? 50 - miny : cy;
    return out;
}

ClusterDisplay::ClusterDisplay() = default;

ClusterDisplay::ClusterDisplay(const VFrame &frame, VWindow *parent, ClusterCanvasOwner *o, DisplayMgr *m, int width,
                               int height)
    : VizoDisplay(frame, parent, parent), owner(o), mgr(m)
{
    // The middle of the given size is only a starting value: position_cluster_objects passes it to
    // the layout and stores back the centre it gets.
    shift_x = width / 2;
    shift_y = height / 2;
    // Reads the radius, which the layout below needs.
    getsettings();
    char face[256];
    profile_string("GlobalVizo", "fontname", "Helv", face, sizeof face);
    font_ = std::make_unique<VFont>(face, 12, true, false, 0, 0, pixel_point_size_equal("ClusterView", 0));
    create_cluster_objects();
    position_cluster_objects();
    // Live calls and returns are drawn here, from the records the triggers
    // bring; the base canvas's return registration would look the return
    // up again. Replayed calls are not drawn on this canvas.
    drop_return_trigger();
    if (ApplBase) {
        registered_ = ApplBase;
        // The registry keeps a bare this pointer, so unregister must pass the same trigger,
        // function and pointer before the canvas goes away.
        ApplBase->callbacks().Register(kTrigCallMessages, ClusterDisplayAddMsg, this);
        ApplBase->callbacks().Register(kTrigReturnMessages, ClusterDisplayAddReturn, this);
    }
}

ClusterDisplay::~ClusterDisplay()
{
    // Comes first so that no trigger can reach a canvas that is being taken down.
    unregister();
    savesettings();
}

// Compares the remembered database with the current one and calls only the current one, so a
// database that has gone is never dereferenced. Clearing registered_ makes a second call harmless.
void ClusterDisplay::unregister()
{
    // The database may have gone first (it takes its registry with it).
    if (registered_ && registered_ == ApplBase) {
        ApplBase->callbacks().Unregister(kTrigCallMessages, ClusterDisplayAddMsg, this);
        ApplBase->callbacks().Unregister(kTrigReturnMessages, ClusterDisplayAddReturn, this);
    }
    registered_ = nullptr;
}

void ClusterDisplay::getsettings() { radius = profile_int(kSection, "radius", 100); }

void ClusterDisplay::savesettings() { profile_write(kSection, "radius", std::to_string(radius).c_str()); }

// ---- nodes and layout ----------------------------------------------------------

void ClusterDisplay::create_cluster_objects()
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    ApdClusters *clusters = db ? db->ApdGetClusters() : nullptr;
    for (int i = 0; clusters && i < clusters->count(); ++i) {
        Sp<ApdCluster> &c = clusters->cluster(i);
        // Clusters without an id and ids that already have a node are skipped, so getobject can
        // find a node by id alone. A cluster without a name gets an empty string.
        if (c.id() && !getobject(c.id()))
            nodes.push_back(std::make_unique<ClusterDisplayObject>(c, c->name() ? c->name() : ""));
    }
    delete clusters;
}

// Lays out all nodes afresh and takes over the new centre. Stored positions are relative to that
// centre, and shift_x and shift_y are added when drawing. Arrows already counted are not adjusted,
// so with calls open create_stack has to follow.
void ClusterDisplay::position_cluster_objects()
{
    EllipseLayout l = ellipse_layout(int(nodes.size()), radius, shift_x, shift_y);
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i]->x = nodes[i]->old_x = l.places[i].x;
        nodes[i]->y = nodes[i]->old_y = l.places[i].y;
    }
    shift_x = l.cx;
    shift_y = l.cy;
    // The drawing holds every node with its name and calls.
    int right = 0, bottom = 0;
    for (auto &n : nodes) {
        // Leaves 120 to the right of each picture and 60 below it for text and arrows. A picture
        // 40 wide at x = 200 with a centre of 249 needs 200 + 249 + 20 + 120 = 589.
        right = std::max(right, n->x + shift_x + n->picture_w / 2 + 120);
        bottom = std::max(bottom, n->y + shift_y + n->picture_h / 2 + 60);
    }
    setExtent(std::max(right, 1), std::max(bottom, 1));
    repaint();
    // Scrolls only after the extent has been set. With no node to the right of the centre the view
    // stays where it is.
    if (l.rightmost >= 0)
        shiftdisplay(nodes[size_t(l.rightmost)].get());
}

// Matches nodes to the current clusters by id, reusing the existing objects and creating only the
// new ones. Every node may get a new place, so the calls are replayed at the end.
void ClusterDisplay::recreateDisplay()
{
    // These pointers and the stack entries refer to nodes that may be destroyed below, so they are
    // dropped first.
    selected_node = current_node = nullptr;
    call_stack.clear();
    std::vector<std::unique_ptr<ClusterDisplayObject>> old = std::move(nodes);
    nodes.clear();
    ClusterDisplayObject *newest = nullptr;
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    ApdClusters *clusters = db ? db->ApdGetClusters() : nullptr;
    for (int i = 0; clusters && i < clusters->count(); ++i) {
        Sp<ApdCluster> &c = clusters->cluster(i);
        // A node already moved out of old leaves a null pointer behind, hence the test before its
        // id is read.
        auto kept = std::find_if(old.begin(), old.end(), [&](auto &n) { return n && n->clusterID() == c.id(); });
        if (kept != old.end()) {
            (*kept)->reset();
            nodes.push_back(std::move(*kept));
        } else {
            nodes.push_back(std::make_unique<ClusterDisplayObject>(c, c->name() ? c->name() : ""));
            // Points at the node object and not at the vector's slot, so it stays valid when the
            // vector grows. With several new clusters the last one is scrolled to.
            newest = nodes.back().get();
        }
    }
    delete clusters;
    old.clear();   // the nodes of clusters that are gone
    position_cluster_objects();
    if (newest)
        shiftdisplay(newest);
    // Resets the nodes and counts the arrows again from the threads' stacks, now with the final
    // positions.
    create_stack();
}

ClusterDisplayObject *ClusterDisplay::getobject(long long cluster_id) const
{
    ClusterDisplayObject key(cluster_id);
    for (auto &n : nodes)
        if (n->isEqual(&key))
            return n.get();
    return nullptr;
}

// Tests against the picture rectangle, edges included, with the size that picture last stored.
// Where pictures overlap, the first node in the list wins.
ClusterDisplayObject *ClusterDisplay::getObjAt(int x, int y) const
{
    for (auto &n : nodes) {
        int X = screenX(n.get()), Y = screenY(n.get()), hw = n->picture_w / 2, hh = n->picture_h / 2;
        if (X - hw <= x && x <= X + hw && Y - hh <= y && y <= Y + hh)
            return n.get();
    }
    return nullptr;
}

// Returns what the engine reports as removed, or 0 with nothing else changed. The list of nodes is
// not edited here; recreateDisplay drops nodes whose cluster is no longer listed.
int ClusterDisplay::delete_cluster(ClusterDisplayObject *node)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (!db || !node)
        return 0;
    // A handle of its own, because it is still needed after the engine has removed the cluster.
    Sp<ApdCluster> cluster = node->cluster;
    // The classes are asked for while the engine still knows the cluster.
    ApdClasses *classes = cluster.id() ? cluster->classes() : nullptr;
    // The engine decides: message views, the local record and the classes' links are touched only
    // after it has agreed.
    int removed = db->RemoveCluster(node->clusterID());
    if (!removed)
        return 0;
    if (mgr)
        mgr->deleteClusterMessageViews(node->clusterID());
    db->remove_cluster(cluster);
    for (int i = 0; classes && i < classes->count(); ++i)
        if (ApdClass *c = classes->classp(i).operator->())
            c->set_cluster(Sp<ApdCluster>(0, APD_CLUSTER));   // no cluster, as the engine says it
    return removed;
}

// ---- drawing -------------------------------------------------------------------

BaseBitMap *ClusterDisplay::picture(ClusterDisplayObject *n, int state)
{
    PictureSubject s;
    s.in_cluster = true;
    s.cluster_id = n->clusterID();
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (ApplicationCluster *settings = db && n->cluster.id() ? db->get_cluster(n->cluster) : nullptr) {
        s.cluster_settings = true;
        s.cluster_number = settings->clusterNoD;
        s.cluster_colour = settings->get_colour_name();
    }
    BaseBitMap *b = pictures_.findBitMap(s, state);
    if (b)
        b->sizeOfImage(&n->picture_w, &n->picture_h);
    return b;
}

void ClusterDisplay::draw_node(VPort *p, ClusterDisplayObject *n, int state)
{
    int X = screenX(n), Y = screenY(n);
    if (BaseBitMap *b = picture(n, state)) {
        PortSink sink(p);
        b->draw(&sink, X, Y);
    }
    p->useFont(font_.get());
    p->useColor(VColor(0, 0, 0));
    int tw = 0, th = 0;
    p->textExtents(n->name.c_str(), -1, &tw, &th);
    // The name's place depends on the picture size, so it is worked out after picture has run.
    WindowPlace at = n->name_place(X, Y, n->picture_w, n->picture_h, th);
    p->wrtText(n->name.c_str(), at.x, at.y);
    for (size_t i = 0; i < n->call_names.size(); ++i) {
        WindowPlace m = n->message_place(int(i), X, Y);
        p->wrtText(n->call_names[i].second.c_str(), m.x, m.y);
    }
}

void ClusterDisplay::draw_arrow(VPort *p, int x1, int y1, int x2, int y2)
{
    p->moveTo(x1, y1);
    p->lineTo(x2, y2);
    // The head is two strokes running back from the tip, 0.45 radians to either side of the line.
    // For an arrow pointing right they end 7 back and 3 above or below the tip.
    double a = std::atan2(double(y2 - y1), double(x2 - x1));
    for (double side : {-0.45, 0.45}) {
        p->moveTo(x2, y2);
        p->lineTo(x2 - int(std::lround(kHeadLength * std::cos(a + side))),
                  y2 - int(std::lround(kHeadLength * std::sin(a + side))));
    }
}

// The end of an arrow of direction d at a node: a caller's end leaves the
// picture's edge towards d, a callee's end comes in from the opposite
// side with the head on the edge.
void ClusterDisplay::draw_end(VPort *p, ClusterDisplayObject *n, int d, bool destination)
{
    // Sixteen steps make a full turn, and y grows downwards, so d = 4 points down. With a picture
    // 40 high a caller's line runs from Y + 20 to Y + 44. For a callee the angle is turned by half
    // a circle, and the arrow runs from Y - 44 to its head at Y - 20, still pointing down.
    double a = d * 2.0 * kPi / 16.0;
    if (destination)
        a += kPi;
    int X = screenX(n), Y = screenY(n), hw = n->picture_w / 2, hh = n->picture_h / 2;
    int ex = X + int(std::lround(std::cos(a) * hw)), ey = Y + int(std::lround(std::sin(a) * hh));
    int fx = ex + int(std::lround(std::cos(a) * kArrowReach)), fy = ey + int(std::lround(std::sin(a) * kArrowReach));
    if (destination)
        draw_arrow(p, fx, fy, ex, ey);
    else {
        p->moveTo(ex, ey);
        p->lineTo(fx, fy);
    }
}

void ClusterDisplay::draw_arrows(VPort *p, ClusterDisplayObject *n)
{
    if (!n->arrows())
        return;
    VPen pen(arrow_colour);
    p->usePen(&pen);
    for (int d = 0; d < ClusterDisplayObject::kDirections; ++d) {
        if (n->out_arrows[d])
            draw_end(p, n, d, false);
        if (n->in_arrows[d])
            draw_end(p, n, d, true);
    }
    int X = screenX(n), Y = screenY(n), hw = n->picture_w / 2, hh = n->picture_h / 2;
    // Calls from code in no cluster come in at the top-left corner; calls
    // out to such code leave at the bottom-right one.
    if (n->into_cluster)
        draw_arrow(p, X - hw - kArrowReach, Y - hh - kArrowReach, X - hw, Y - hh);
    if (n->out_of_cluster)
        draw_arrow(p, X + hw, Y + hh, X + hw + kArrowReach, Y + hh + kArrowReach);
    // The pen is a local object, so the port must let go of it before the method ends.
    p->usePen(nullptr);
}

// Ignores the requested area and draws everything.
int ClusterDisplay::drawarea(int, int, int, int, VDisplay *, VPort *p)
{
    if (!p)
        return 0;
    for (auto &n : nodes)
        draw_node(p, n.get(), n.get() == selected_node ? ClusterDisplayObject::Selected : n->state());
    // A second pass, because arrow ends depend on the sizes draw_node has just stored, and so that
    // no picture covers an arrow.
    for (auto &n : nodes)
        draw_arrows(p, n.get());
    return 0;
}

void ClusterDisplay::repaint()
{
    // Makes early calls harmless: the constructor gets here through the layout, possibly before
    // the widget is realized.
    if (!realized(widget()))
        return;
    VPort p;
    if (!p.openOn(static_cast<VWindow *>(this)))
        return;
    // A width and height of 0 clear up to the window's edges, and False keeps the server from
    // sending expose events, as the drawing follows directly.
    XClearArea(XtDisplay(widget()), XtWindow(widget()), 0, 0, 0, 0, False);
    int cw = 0, ch = 0;
    surface()->clipSize(&cw, &ch);
    drawarea(viewX(), viewY(), cw, ch, nullptr, &p);
    p.close();
}

int ClusterDisplay::display(ClusterDisplayObject *)
{
    repaint();
    return 0;
}

void ClusterDisplay::resetClusterBitmaps()
{
    pictures_.clear();
    repaint();
}

void ClusterDisplay::clear()
{
    for (auto &n : nodes)
        n->reset();
    repaint();
}

void ClusterDisplay::reset_selected()
{
    if (!selected_node)
        return;
    selected_node = nullptr;
    repaint();
}

// ---- mouse ---------------------------------------------------------------------

int ClusterDisplay::mouseDn(int x, int y)
{
    if (print_press(x, y))
        return 1;
    if (owner)
        owner->enablemenus();
    return 1;
}

int ClusterDisplay::rmouseDn(int x, int y) { return print_view ? 1 : execute_rmouseDn(x, y, nullptr); }

int ClusterDisplay::mouseMv(int x, int y, int)
{
    // The pointer shape hints at a menu, which opens only while the owner is stopped, so it is
    // left alone otherwise.
    if (owner && owner->stopped())
        change_pointer_for_popup(this, getObjAt(x, y) != nullptr);
    return 1;
}

int ClusterDisplay::mouseEnter(int)
{
    notifier.mouseTracking(true);
    return 1;
}

int ClusterDisplay::mouseExit(int)
{
    notifier.mouseTracking(false);
    return 1;
}

int ClusterDisplay::execute_rmouseDn(int x, int y, ClusterDisplayObject *node)
{
    if (!owner || !owner->stopped())
        return 1;
    // A given node skips the hit test; simulate_rmouseDn relies on this and passes 0, 0 as the
    // position.
    if (!node)
        node = getObjAt(x, y);
    // A click on empty ground clears the selection, but current_node keeps the last node that was
    // hit.
    selected_node = node;
    if (node)
        current_node = node;
    repaint();
    if (node && realized(widget())) {
        Window root, child;
        int rx = 0, ry = 0, wx, wy;
        unsigned int mask;
        // Asks for the pointer's place relative to the root window, as x and y are relative to
        // this canvas and are 0 for a simulated press.
        XQueryPointer(XtDisplay(widget()), XtWindow(widget()), &root, &child, &rx, &ry, &wx, &wy, &mask);
        owner->popupat(node, rx, ry);
    }
    return 1;
}

void ClusterDisplay::simulate_rmouseDn(int kind)
{
    if (kind != 0 || !owner || !owner->stopped())
        return;
    ListDialog d(this);
    d.updating_listbox(1);
    for (auto &n : nodes)
        d.addto_listbox(n->name.c_str());
    d.updating_listbox(0);
    // When choose is set it takes the place of showing the dialog; either way the result is read
    // from the dialog afterwards.
    if (choose)
        choose(&d);
    else
        d.show();
    const char *chosen = d.selected_text();
    // The match is by name, so of two clusters with the same name the first is taken. With nothing
    // chosen no node matches.
    auto n = std::find_if(nodes.begin(), nodes.end(), [&](auto &m) { return chosen && m->name == chosen; });
    if (n == nodes.end())
        return;
    // The menu opens as at a right-button press.
    simulated_popup_window = this;
    execute_rmouseDn(0, 0, n->get());
    simulated_popup_window = nullptr;
}

// ---- calls and returns ---------------------------------------------------------

int ClusterDisplay::ClusterDisplayAddMsg(void *canvas, va_list args)
{
    auto *calls = va_arg(args, VOrdCollect *);
    // Only the first record of the collection is used; an empty collection or another type of
    // record is ignored.
    if (auto *call = calls && calls->count() > 0 ? dynamic_cast<ApdCallMessage *>(calls->idAt(0)) : nullptr)
        static_cast<ClusterDisplay *>(canvas)->displaymsg(call);
    return 1;
}

int ClusterDisplay::ClusterDisplayAddReturn(void *canvas, va_list args)
{
    auto *returns = va_arg(args, VOrdCollect *);
    if (auto *ret = returns && returns->count() > 0 ? dynamic_cast<ApdReturnMessage *>(returns->idAt(0)) : nullptr)
        static_cast<ClusterDisplay *>(canvas)->retmsg(ret);
    return 1;
}

// The node of the cluster an object's class belongs to, or none.
ClusterDisplayObject *ClusterDisplay::node_of_object(Sp<ApdObject> &object, int *has_constructor)
{
    *has_constructor = 0;
    if (!object.id())
        return nullptr;
    ApdObject *o = object.operator->();
    if (!o)
        return nullptr;
    *has_constructor = o->has_constructor();
    ApdClass *c = o->classp().id() ? o->classp().operator->() : nullptr;
    // An id of 0 or below means no cluster. The constructor flag has already been filled in by
    // then, so the caller gets it even when no node is returned.
    if (!c || !c->cluster_known() || c->cluster().id() <= 0)
        return nullptr;
    return getobject(c->cluster().id());
}

void ClusterDisplay::push_call(ApdCallMessage *call, bool draw_now)
{
    StackEntry e;
    e.source = node_of_object(call->sender(), &e.source_flag);
    e.destination = node_of_object(call->receiver(), &e.destination_flag);
    e.thread = call->thread().id();
    e.call = call->id();
    // Pushed before the tests below, even for calls that draw nothing, so that each return finds
    // its own entry and does not take off that of an outer call.
    call_stack.push_back(e);
    ClusterDisplayObject *S = e.source, *D = e.destination;
    if (S == D)
        return;   // within one cluster, or outside every cluster
    // S and D differ here, so at least one is set, and the last branch can use S without a test.
    // Between two clusters both ends get an arrow in the same direction; with one side outside
    // every cluster only a corner arrow is counted.
    if (S && D) {
        int d = arrow_direction(S->x, S->y, D->x, D->y);
        S->active = D->active = 1;
        S->addoutarrow(d);
        D->addinarrow(d);
    } else if (D) {
        D->active = 1;
        D->addintocluster();
    } else {
        S->active = 1;
        S->addoutofcluster();
    }
    // The call's id is stored with its name, so that retmsg removes this very call when several
    // have the same name.
    if (D)
        D->call_names.emplace_back(call->id(), call->name() ? call->name() : "");
    // create_stack passes false and repaints once after the whole replay.
    if (draw_now) {
        repaint();
        if (D)
            shiftdisplay(D);
    }
}

void ClusterDisplay::displaymsg(Sp<ApdCallMessage> call)
{
    if (ApdCallMessage *c = call.id() ? call.operator->() : nullptr)
        displaymsg(c);
}

void ClusterDisplay::displaymsg(ApdCallMessage *call)
{
    if (call)
        push_call(call, true);
}

void ClusterDisplay::retmsg(Sp<ApdReturnMessage> handle)
{
    if (ApdReturnMessage *r = handle.id() ? handle.operator->() : nullptr)
        retmsg(r);
}

void ClusterDisplay::retmsg(ApdReturnMessage *ret)
{
    if (!ret)
        return;
    long long thread = ret->thread().id();
    // Searches from the top, so the thread's innermost open call is found even when calls of other
    // threads lie above it. With entries for threads 1, 2, 1, 2 a return in thread 1 takes the
    // third.
    auto it = std::find_if(call_stack.rbegin(), call_stack.rend(), [&](const StackEntry &e) { return e.thread == thread; });
    if (it == call_stack.rend())
        return;
    // Copied because the erase below destroys the entry.
    StackEntry e = *it;
    // A reverse iterator's base is one past its element, so next(it).base() is the forward
    // iterator to that same element.
    call_stack.erase(std::next(it).base());
    ClusterDisplayObject *S = e.source, *D = e.destination;
    if (S == D)
        return;
    if (D)
        D->call_names.erase(std::remove_if(D->call_names.begin(), D->call_names.end(),
                                           [&](const auto &m) { return m.first == e.call; }),
                            D->call_names.end());
    if (S && D) {
        // Must give the same direction as in push_call, which holds as long as neither node has
        // moved since.
        int d = arrow_direction(S->x, S->y, D->x, D->y);
        D->delinarrow(d);
        S->deloutarrow(d);
    } else if (D) {
        D->delintocluster();
    } else {
        S->deloutofcluster();
    }
    // A node with no arrow left is no longer active.
    for (ClusterDisplayObject *n : {S, D})
        if (n && !n->arrows())
            n->active = 0;
    repaint();
}

int ClusterDisplay::show_this_thread(ApplicationThread *thread) { return thread ? thread->clusterview_setting() : 0; }

// Rebuilds the drawing from the threads' current stacks instead of from triggers. Clearing the
// stack and resetting the nodes first keeps calls from being counted twice. The result counts all
// messages on the stacks used, including those that are not calls.
int ClusterDisplay::create_stack()
{
    call_stack.clear();
    for (auto &n : nodes)
        n->reset();
    int total = 0;
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    for (int i = 0; db && i < db->no_of_threads(); ++i) {
        ApplicationThread *t = db->threadAt(i);
        ApdThread *record = t && t->thread().id() ? t->thread().operator->() : nullptr;
        if (!show_this_thread(t) || !record || !record->value())
            continue;
        ApdMessages *stack = record->filtered_stack();
        // The order of the list matters: later calls end up nearer the top of call_stack, where
        // retmsg finds them first.
        for (int j = 0; stack && j < stack->count(); ++j) {
            Sp<ApdMessage> &m = stack->message(j);
            if (auto *call = m.id() ? dynamic_cast<ApdCallMessage *>(m.operator->()) : nullptr)
                push_call(call, false);
        }
        total += stack ? stack->count() : 0;
    }
    repaint();
    return total;
}
