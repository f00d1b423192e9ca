// Painting the timeline: ruler, names, state bars and switch lines.
#include "timeline.h"

#include "axis.h"

#include "winapi/wndclass.h"

#include <cstdio>

COLORREF asColorRef(const char *text)
{
    int r, g, b;
    char extra;
    if (!text || sscanf(text, "%d:%d:%d%c", &r, &g, &b, &extra) != 3)
        return RGB(0, 0, 0);
    return RGB(r & 0xFF, g & 0xFF, b & 0xFF);
}

JvStateColours JvStateColoursOf(Tcl_Interp *interp, unsigned state)
{
    JvStateColours c;
    char key[16];
    snprintf(key, sizeof key, "0x%2.2x", state & 0xFF);
    const char *v = interp ? Tcl_GetVar2(interp, "jvStippleInfo", key, TCL_GLOBAL_ONLY) : nullptr;
    int n;
    const char **items;
    if (!v || Tcl_SplitList(nullptr, v, &n, &items) != TCL_OK)
        return c;
    if (n == 3) {
        c.drawn = true;
        c.onBlack = asColorRef(items[0]);
        c.onWhite = asColorRef(items[1]);
    }
    Tcl_Free((char *)items);
    return c;
}

BOOL CJevron::CreateTimeline(CWnd *parent, const RECT &rc)
{
    const char *cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
    model_.onIntervalChanged = [this] { Invalidate(TRUE); };
    return CreateEx(0, cls, "JV Timeline", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rc, parent, 9997);
}

void CJevron::SetEventBase(JVEventBase *eb)
{
    eb_ = eb;
    stateColours_.clear();
    model_.SetLog(eb ? eb->startTime() : 0.0, eb ? eb->endTime() : 0.0);
    if (eb && eb->numEvents() > 1)
        options_[kOptNonExec] = !eb->thinMode();
    model_.ShowInitialInterval();
    graphChanged();
}

void CJevron::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    graph_ = RECT {kBarWidth, kAxisHeight, cx, cy};
    graphChanged();
}

void CJevron::graphChanged()
{
    model_.SetGraphWidth(graph_.right - graph_.left);
    int fit = (graph_.bottom - graph_.top) / kRowHeight;
    model_.VerticalScroll(nDispCtx(), fit);
    Invalidate(TRUE);
}

int CJevron::nDispCtx() const
{
    if (!eb_)
        return 0;
    int n = 0;
    for (size_t i = 0; i < eb_->size(); i++) {
        auto it = contextInfo_.find((*eb_)[(unsigned)i].uniqueId());
        if (it == contextInfo_.end() || !(it->second.flags & kFlagHidden))
            n++;
    }
    return n;
}

void CJevron::Hide(const JVContext &ctx, bool hide)
{
    ContextInfo &ci = info(ctx);
    ci.flags = hide ? ci.flags | kFlagHidden : ci.flags & ~kFlagHidden;
    graphChanged();
}

void CJevron::SetOption(int id, bool on)
{
    if (options_[id] == on)
        return;
    options_[id] = on;
    Invalidate(TRUE);
}

int CJevron::RowY(const JVContext &ctx) const
{
    auto it = contextInfo_.find(ctx.uniqueId());
    return it == contextInfo_.end() || (it->second.flags & (kFlagHidden | kFlagComputed)) ? -1 : it->second.rowY;
}

// Each displayed context, in the event base's order, gets the next row
// line; the first visible row's line lies one pitch below the graph's top.
void CJevron::layoutRows()
{
    int line = graph_.top + (1 - model_.topRow()) * kRowHeight;
    for (size_t i = 0; i < eb_->size(); i++) {
        JVContext ctx = (*eb_)[(unsigned)i];
        ContextInfo &ci = info(ctx);
        if (ctx.priority() == 300)
            ci.flags |= kFlagComputed;
        if (ctx.name() == "dummy")
            ci.flags |= kFlagSuppressed | kFlagHidden;
        if (ci.flags & (kFlagHidden | kFlagComputed)) {
            ci.rowY = -1;
            continue;
        }
        ci.rowY = line;
        line += kRowHeight;
    }
}

void CJevron::OnPaint(CDC *dc)
{
    RECT client;
    GetClientRect(&client);
    COLORREF bg = jvDisplayStyle == kStyleBlack ? RGB(0, 0, 0) : RGB(255, 255, 255);
    dc->FillSolidRect(client, bg);
    if (!eb_ || busy)
        return;
    layoutRows();
    drawAxis(dc, client);
    drawRows(dc, client);
}

void CJevron::drawAxis(CDC *dc, const RECT &client)
{
    RECT axis {graph_.left, client.top, client.right, client.top + kAxisHeight};
    COLORREF face = GetSysColor(COLOR_BTNFACE), ink = GetSysColor(COLOR_BTNTEXT);
    dc->FillSolidRect(axis, face);
    auto width = [dc](const char *s) { return (int)dc->GetTextExtent(s).cx; };
    CSize charSize = dc->GetTextExtent("0");
    for (const AxisTick &t : AxisLayout(axis.left, axis.right, model_.viewStart(), model_.viewEnd(), 0, 5, 3, 7,
                                        width)) {
        dc->DrawLine(t.x, axis.bottom - 1, t.x, axis.bottom - 1 - t.length, ink);
        if (!t.label.empty())
            dc->TextOut(t.x, axis.bottom - 1 - t.length - charSize.cy, t.label.c_str(), ink);
    }
}

void CJevron::drawRows(CDC *dc, const RECT &client)
{
    bool black = jvDisplayStyle == kStyleBlack;
    COLORREF text = black ? RGB(255, 255, 255) : RGB(0, 0, 0);
    double spp = model_.secsPerUnit();
    if (spp <= 0.0)
        return;
    auto xOf = [&](double t) -> int { return (int)graph_.left + (int)((t - model_.viewStart()) / spp); };
    struct Line {
        int x, y0, y1;
        COLORREF colour;
    };
    std::vector<Line> switches;  // drawn over the bars
    Tcl_Interp *interp = eb_->tclInterp();
    for (size_t i = 0; i < eb_->size(); i++) {
        JVContext ctx = (*eb_)[(unsigned)i];
        int line = RowY(ctx);
        if (line < 0)
            continue;
        bool visible = line > graph_.top && line - kRowHeight < client.bottom;
        if (visible)
            dc->TextOut(client.left + 4, line - kRowHeight / 2 - 6, ctx.name().c_str(), text);
        unsigned long n = ctx.size();
        JVCtxIter first = ctx.findEventByTime(model_.viewStart()), end = ctx.findEventByTime(model_.viewEnd());
        if (first.index() > 0)
            --first;
        for (unsigned long k = first.index(); k < end.index() && k < n; k++) {
            JVEvent e = ctx[k];
            double t0 = e.timeStamp(), t1 = k + 1 < n ? ctx[k + 1].timeStamp() : eb_->endTime();
            unsigned state = e.state();
            if (visible && ((state & 0x40) || (Option(kOptNonExec) && ctx.taskId() != (unsigned)-1))) {
                auto sc = stateColours_.find(state);
                if (sc == stateColours_.end())
                    sc = stateColours_.emplace(state, JvStateColoursOf(interp, state)).first;
                if (sc->second.drawn) {
                    int x1 = std::max(xOf(t0), (int)graph_.left), x2 = std::min(xOf(t1), (int)client.right);
                    if (x2 <= x1)
                        x2 = x1 + 1;
                    dc->FillSolidRect(RECT {x1, line - kStateHalfHeight, x2, line + kStateHalfHeight},
                                      black ? sc->second.onBlack : sc->second.onWhite);
                }
            }
            JVContext other;
            if (e.isContextSwitch(&other) && !!other && RowY(other) >= 0) {
                bool interrupt = ctx.isInterrupt() || other.isInterrupt();
                if (Option(interrupt ? kOptIntSwitch : kOptTaskSwitch)) {
                    static const COLORREF pens[8] = {RGB(0, 255, 0),   RGB(0, 128, 0), RGB(255, 0, 255),
                                                     RGB(128, 0, 128), RGB(0, 0, 255), RGB(0, 0, 128),
                                                     RGB(0, 255, 255), RGB(0, 128, 128)};
                    int pen = (ctx.processorNumber() % 4) * 2 + (jvDisplayStyle == kStyleWhite ? 1 : 0);
                    COLORREF c = jvDisplayStyle == kStyleMono ? RGB(0, 0, 0) : pens[pen];
                    switches.push_back({xOf(t0), line, RowY(other), c});
                }
            }
        }
    }
    for (const Line &l : switches)
        if (l.x >= graph_.left && l.x < client.right)
            dc->DrawLine(l.x, l.y0, l.x, l.y1, l.colour);
}
