// A cluster's node on the Cluster View's canvas: its identity, its arrow
// counts and where its name and call names stand.
#include "navcalltree/clusterobj.h"

#include <model/apdclust.h>

#include <algorithm>
#include <cmath>

namespace {
// The program's value of pi for the canvases' geometry (the ellipse and
// the sixteen arrow directions), not the exact one.
constexpr double kPi = 3.14159;
}  // namespace

int arrow_direction(int x1, int y1, int x2, int y2)
{
    double a = std::atan2(double(y2 - y1), double(x2 - x1));
    if (a < 0)
        a += 2.0 * kPi;
    int d = int(a / (2.0 * kPi / 16.0) + 0.5);
    return std::clamp(d, 0, ClusterDisplayObject::kDirections - 1);
}

ClusterDisplayObject::ClusterDisplayObject(Sp<ApdCluster> c, std::string n) : cluster(c), name(std::move(n))
{
    id = cluster.id();
    // A cluster canvas is neither a tree nor an ordered-object canvas: its
    // nodes take the drawn objects' default settings.
    int w = 0, h = 0;
    VizoDisplay::largestPicture(&w, &h);
    initialise(DisplaySettings{}, std::max(w, picture_w), std::max(h, picture_h));
}

ClusterDisplayObject::ClusterDisplayObject(long long cluster_id) { id = cluster_id; }

int ClusterDisplayObject::arrows() const
{
    int n = into_cluster + out_of_cluster;
    for (int d = 0; d < kDirections; ++d)
        n += out_arrows[d] + in_arrows[d];
    return n;
}

void ClusterDisplayObject::initarrows()
{
    std::fill(std::begin(out_arrows), std::end(out_arrows), 0);
    std::fill(std::begin(in_arrows), std::end(in_arrows), 0);
    into_cluster = out_of_cluster = 0;
}

void ClusterDisplayObject::reset()
{
    call_names.clear();
    active = 0;
    initarrows();
}

WindowPlace ClusterDisplayObject::message_place(int i, int sx, int sy) const
{
    int k = std::min(i, settings.max_messages);
    return {sx + 4 * k, sy + half_bitmap_height + settings.arrow_length + 4 * k};
}

WindowPlace ClusterDisplayObject::name_place(int sx, int sy, int w, int h, int text_h) const
{
    return {sx - w / 2 - settings.name_dx, sy - h / 2 - 4 - text_h};
}

int ClusterDisplayObject::msgSize() const
{
    return call_names.empty() ? 0 : 4 * std::min(int(call_names.size()) - 1, settings.max_messages) + 16;
}

void ClusterDisplayObject::pictureSize(int *w, int *h) const
{
    *w = picture_w;
    *h = picture_h;
}
