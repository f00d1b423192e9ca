// One cluster of classes on the Cluster View's canvas: its picture in one
// of three states, its name above the picture, the names of the calls that
// entered it below, and the ends of the call arrows that join it to other
// clusters or to code in no cluster.
//
// The node keeps the bookkeeping; the canvas draws from it. Each end of a
// call is counted under its direction (sixteenths of a turn, 0 to 16), or
// under "into the cluster" or "out of the cluster" when the other side is
// in no cluster. An end is drawn while its count is above 0, so calls that
// share a direction share one drawn arrow, which stays until the last of
// them has returned.
#pragma once

#include <model/pio.h>
#include <navdisplay/dispobj.h>
#include <navdisplay/vizodisplay.h>

#include <string>

class ApdCluster;

// The direction from (x1, y1) to (x2, y2) in sixteenths of a turn, 0 to the
// right and counted the way the window's y axis turns (clockwise on the
// screen), rounded to the nearest: 0 to 16 (16 is a direction just short
// of a full turn).
int arrow_direction(int x1, int y1, int x2, int y2);

class ClusterDisplayObject : public DisplayObject, public CanvasItem {
public:
    static constexpr int kDirections = 17;
    // Picture states drawn for a node.
    enum { Active = 0, NotActive = 1, Selected = 2 };

    // A node of the canvas for a cluster and its name.
    ClusterDisplayObject(Sp<ApdCluster> cluster, std::string name);
    // A search key: only the id is set, nothing is drawn.
    explicit ClusterDisplayObject(long long cluster_id);

    long long clusterID() const { return id; }
    long long hash_value() const { return id; }
    int hash() const { return int(id & 0xffffffffLL); }
    // Same cluster: the whole 64-bit id is compared.
    int isEqual(const ClusterDisplayObject *other) const { return other && other->hash_value() == id; }

    // The picture state a display draws: active while a call is drawn at
    // the node.
    int state() const { return active ? Active : NotActive; }

    // One more end of a call in direction d (or into or out of the
    // cluster): true when it is the first, so that the end must be drawn.
    bool addoutarrow(int d) { return bump(out_arrows[clamp(d)]); }
    bool addinarrow(int d) { return bump(in_arrows[clamp(d)]); }
    bool addoutofcluster() { return bump(out_of_cluster); }
    bool addintocluster() { return bump(into_cluster); }
    // One end fewer (never below 0): true when none is left, so that the
    // end must be erased.
    bool deloutarrow(int d) { return drop(out_arrows[clamp(d)]); }
    bool delinarrow(int d) { return drop(in_arrows[clamp(d)]); }
    bool deloutofcluster() { return drop(out_of_cluster); }
    bool delintocluster() { return drop(into_cluster); }
    // How many ends of calls are counted at the node.
    int arrows() const;
    // Clears the arrow counts.
    void initarrows();
    // Back to the state after construction (name and picture stay): no
    // call names, not active, no arrows.
    void reset();

    // Where the call names stand: the i-th (from 0) 4 pixels right of and
    // below the one before, from (sx, sy + half height + gap), the sixth and
    // later on the last step. (sx, sy) is the node's screen point.
    WindowPlace message_place(int i, int sx, int sy) const;
    // The name's top-left corner for a picture of w x h and a name
    // text_h high: 15 left of the picture, its foot 4 above the picture.
    // (Placed a full 30 above the picture's height, as the drawn objects'
    // names are, the topmost cluster's name would start above the canvas,
    // whose layout puts that picture's centre 50 pixels from the top.)
    WindowPlace name_place(int sx, int sy, int w, int h, int text_h) const;

    // CanvasItem
    int itemX() const override { return x; }
    int itemY() const override { return y; }
    Kind itemKind() const override { return ClusterNode; }
    int msgSize() const override;
    void pictureSize(int *w, int *h) const override;

    Sp<ApdCluster> cluster;
    std::string name;
    int active = 0;
    int out_arrows[kDirections] = {}, in_arrows[kDirections] = {};
    int into_cluster = 0, out_of_cluster = 0;
    // The call names below the node, oldest first.
    std::vector<std::pair<long long, std::string>> call_names;
    // The size of the picture drawn last (the built-in cloud's until then).
    int picture_w = 54, picture_h = 42;

private:
    static int clamp(int d) { return d < 0 ? 0 : d >= kDirections ? kDirections - 1 : d; }
    static bool bump(int &n) { return ++n == 1; }
    static bool drop(int &n)
    {
        if (n > 0)
            --n;
        return n == 0;
    }
};
