// Painting the timeline: ruler, names, state bars and switch lines.
#include "timeline.h"

#include "axis.h"
#include "ctxpoint.h"
#include "dispctrl.h"

#include "winapi/wndclass.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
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

double JvZoomFactor()
{
    const char *v = WinScriptInterp() ? Tcl_GetVar2(WinScriptInterp(), "jvGlobal", "zoomFactor", TCL_GLOBAL_ONLY)
                                      : nullptr;
    double f;
    if (v && Tcl_GetDouble(nullptr, v, &f) == TCL_OK && f > 0.0)
        return f;
    return 2.0;
}

void viewChangeReport(double start, double end)
{
    Tcl_Interp *interp = WinScriptInterp();
    if (!interp)
        return;
    char interval[80];
    snprintf(interval, sizeof interval, "%8.6lg %8.6lg", start, end);
    Tcl_Obj *words[2] = {Tcl_NewStringObj("intervalChanged", -1), Tcl_NewStringObj(interval, -1)};
    Tcl_Obj *cmd = Tcl_NewListObj(2, words);
    Tcl_IncrRefCount(cmd);
    // a command that changed the view keeps its own result
    Tcl_InterpState state = Tcl_SaveInterpState(interp, TCL_OK);
    if (Tcl_EvalObjEx(interp, cmd, TCL_EVAL_GLOBAL) != TCL_OK) {
        printf("intervalChanged procedure not found!\n");
        fflush(stdout);
    }
    Tcl_RestoreInterpState(interp, state);
    Tcl_DecrRefCount(cmd);
}

BOOL CJevron::CreateTimeline(CWnd *parent, const RECT &rc)
{
    const char *cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
    model_.onIntervalChanged = [this] {
        Invalidate(TRUE);
        ScrollBarAdjust();
        viewChangeReport(model_.viewStart(), model_.viewEnd());
        if (onStatus)
            onStatus(1);  // the chart below follows
    };
    if (!CreateEx(0, cls, "JV Timeline", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rc, parent, 9997))
        return FALSE;
    ctxBar_.Init(this);
    return ctxBar_.CreateEx(0, "STATIC", "JV ContextBar", WS_CHILD | WS_VISIBLE,
                            RECT {0, kAxisHeight, kBarWidth, rc.bottom - rc.top}, this, 9999);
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

void CJevron::prepareClasses()
{
    Tcl_Interp *interp = eb_ ? eb_->tclInterp() : nullptr;
    if (classesPrepared_ || !interp || eb_->numEvents() <= 1)
        return;
    classesPrepared_ = true;
    std::map<std::string, int> index {{"ud", 0}};
    std::vector<std::string> keys {"ud"};
    // (types in their numbers' order: "array names" is empty without the array)
    Tcl_Obj *names = Tcl_EvalEx(interp, "lsort -dictionary [array names ::jvEventInfo *,class]", -1, TCL_EVAL_GLOBAL) == TCL_OK
                         ? Tcl_GetObjResult(interp)
                         : nullptr;
    int n = 0;
    Tcl_Obj **items = nullptr;
    if (names)
        Tcl_IncrRefCount(names);
    if (names && Tcl_ListObjGetElements(nullptr, names, &n, &items) == TCL_OK) {
        for (int i = 0; i < n; i++) {
            const char *key = Tcl_GetString(items[i]);
            unsigned type;
            if (sscanf(key, "%u,", &type) != 1)
                continue;
            const char *cls = Tcl_GetVar2(interp, "jvEventInfo", key, TCL_GLOBAL_ONLY);
            if (!cls)
                continue;
            auto found = index.emplace(cls, (int)keys.size());
            if (found.second)
                keys.push_back(cls);
            typeClass_[type] = found.first->second;
        }
    }
    if (names)
        Tcl_DecrRefCount(names);
    for (const std::string &key : keys) {
        const char *name = Tcl_GetVar2(interp, "jvClass", (key + ",name").c_str(), TCL_GLOBAL_ONLY);
        classNames_.push_back(name ? name : key);
        const char *off = Tcl_GetVar2(interp, "jvClass", (classNames_.back() + ",offByDefault").c_str(),
                                      TCL_GLOBAL_ONLY);
        int isOff = 0;
        classEnabled_.push_back(off && Tcl_GetBoolean(nullptr, off, &isOff) == TCL_OK && isOff ? 0 : 1);
    }
    Tcl_ResetResult(interp);
}

bool CJevron::EventShown(unsigned type) const
{
    int cls = -1;
    if (type >= 40000 && type <= 65535) {
        cls = 0;
    } else {
        auto it = typeClass_.find(type);
        if (it != typeClass_.end())
            cls = it->second;
    }
    return cls < 0 || (size_t)cls >= classEnabled_.size() || classEnabled_[(size_t)cls];
}

void CJevron::DispCtrl()
{
    prepareClasses();
    CDispCtrl dialog(GetTopLevelParent());
    dialog.SetOwner(this);
    bool thin = eb_ && eb_->thinMode();
    if (thin)
        options_[kOptNonExec] = false;
    dialog.nonExecEnabled = !thin;
    dialog.optUserNumbers = Option(kOptUserNumbers);
    dialog.optNonExec = Option(kOptNonExec);
    dialog.optTaskSwitch = Option(kOptTaskSwitch);
    dialog.optInterruptSwitch = Option(kOptIntSwitch);
    DLGTEMPLATE tmpl {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 0, 0, 0};
    dialog.InitModalIndirect(&tmpl, GetTopLevelParent());
    if (dialog.DoModal() == IDOK)
        UpdateDisplaySettings(dialog);
}

void CJevron::UpdateDisplaySettings(const CDispCtrl &dialog)
{
    options_[kOptUserNumbers] = dialog.optUserNumbers != 0;
    // a thin log has no non-executing states to show, whatever the box said
    options_[kOptNonExec] = dialog.optNonExec != 0 && !(eb_ && eb_->thinMode());
    options_[kOptTaskSwitch] = dialog.optTaskSwitch != 0;
    options_[kOptIntSwitch] = dialog.optInterruptSwitch != 0;
    Invalidate(TRUE);
}

void CJevron::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    graph_ = RECT {kBarWidth, kAxisHeight, cx, cy};
    if (ctxBar_.m_hWnd)
        ctxBar_.MoveWindow(0, kAxisHeight, kBarWidth, cy - kAxisHeight);
    graphChanged();
}

void CJevron::graphChanged()
{
    model_.SetGraphWidth(graph_.right - graph_.left);
    ScrollBarAdjust();
    Invalidate(TRUE);
}

namespace {
void setBar(CScrollBar *bar, const TimelineScroll &s)
{
    if (!bar || !bar->m_hWnd)
        return;
    SCROLLINFO si {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, s.min, s.max, s.page, s.pos, 0};
    bar->SetScrollInfo(&si, TRUE);
    bar->EnableWindow(s.enabled);
}
TimelineScroll barState(CScrollBar *bar)
{
    TimelineScroll s;
    SCROLLINFO si {sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    if (bar && bar->m_hWnd && bar->GetScrollInfo(&si)) {
        s.min = si.nMin;
        s.max = si.nMax;
        s.page = si.nPage;
        s.pos = si.nPos;
    }
    return s;
}
}  // namespace

void CJevron::ScrollBarAdjust()
{
    setBar(hbar_, model_.HorizontalScroll());
    setBar(vbar_, model_.VerticalScroll(nDispCtx(), (int)(graph_.bottom - graph_.top) / kRowHeight));
}

void CJevron::OnHScroll(UINT code, int pos)
{
    model_.HScroll((int)code, pos, barState(hbar_));
}

void CJevron::OnVScroll(UINT code, int pos)
{
    if (model_.VScroll((int)code, pos, barState(vbar_))) {
        ScrollBarAdjust();
        Invalidate(TRUE);
    }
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

void CJevron::ExposeAll()
{
    for (auto &ci : contextInfo_)
        if (!(ci.second.flags & kFlagSuppressed))
            ci.second.flags &= ~kFlagHidden;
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
    prepareClasses();
    layoutRows();
    drawAxis(dc, client);
    RowsFrame frame {(int)graph_.left, (int)client.right, model_.secsPerUnit(), kStateHalfHeight,
                     [this](const JVContext &c) { return RowY(c) < 0 ? kNoRow : RowY(c); },
                     [&](int line) { return line > graph_.top && line - kRowHeight < client.bottom; }, true};
    drawRows(dc, frame);
    SelectionLineDraw(dc);
    // the repaint has just wiped the interval's lines: draw them again
    if (intervalPending_) {
        intervalPending_ = false;
        SelectionIntervalDraw(true, dc);
    }
    // the names follow the rows just drawn
    ctxBar_.ContextUpdate();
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

template <class DC> void CJevron::drawRows(DC *dc, const RowsFrame &f)
{
    bool black = jvDisplayStyle == kStyleBlack;
    double spp = f.spp;
    if (spp <= 0.0)
        return;
    auto xOf = [&](double t) -> int { return f.left + (int)((t - model_.viewStart()) / spp); };
    struct Line {
        int x, y0, y1;
        COLORREF colour;
    };
    std::vector<Line> switches;  // drawn over the bars
    Tcl_Interp *interp = eb_->tclInterp();
    if (f.recordPoints)
        eventPoints_.clear();
    for (size_t i = 0; i < eb_->size(); i++) {
        JVContext ctx = (*eb_)[(unsigned)i];
        int line = f.rowOf(ctx);
        if (line == kNoRow)
            continue;
        bool visible = f.visible(line);
        unsigned long n = ctx.size();
        struct Run {
            bool pending;
            COLORREF colour;
            int x1, x2;
            void draw(DC *dc, int line, int half) const
            {
                if (pending)
                    dc->FillSolidRect(RECT {x1, line - half, x2, line + half}, colour);
            }
        } run {false, 0, 0, 0};
        int lastPointX = INT_MIN;
        unsigned lastState = ~0u;
        JvStateColours colours;
        JVCtxIter first = ctx.findEventByTime(model_.viewStart()), end = ctx.findEventByTime(model_.viewEnd());
        if (first.index() > 0)
            --first;
        for (unsigned long k = first.index(); k < end.index() && k < n; k++) {
            JVEvent e = ctx[k];
            double t0 = e.timeStamp(), t1 = k + 1 < n ? ctx[k + 1].timeStamp() : eb_->endTime();
            // one event a pixel column and row is enough to be found
            int x0 = xOf(t0);
            if (f.recordPoints && visible && x0 >= f.left && x0 != lastPointX && EventShown(e.type())) {
                eventPoints_.push_back({POINT {x0, line}, JVCtxIter(ctx, k)});
                lastPointX = x0;
            }
            unsigned state = e.state();
            if (visible && ((state & 0x40) || (Option(kOptNonExec) && ctx.taskId() != (unsigned)-1))) {
                if (state != lastState) {
                    auto found = stateColours_.find(state);
                    if (found == stateColours_.end())
                        found = stateColours_.emplace(state, JvStateColoursOf(interp, state)).first;
                    colours = found->second;
                    lastState = state;
                }
                if (colours.drawn) {
                    int x1 = std::max(xOf(t0), f.left), x2 = std::min(xOf(t1), f.right);
                    if (x2 <= x1)
                        x2 = x1 + 1;
                    COLORREF c = black ? colours.onBlack : colours.onWhite;
                    // bars of one colour that touch or overlap are drawn as one
                    if (run.pending && run.colour == c && x1 <= run.x2) {
                        run.x2 = std::max(run.x2, x2);
                    } else {
                        run.draw(dc, line, f.halfHeight);
                        run = Run {true, c, x1, x2};
                    }
                }
            }
            JVContext other;
            if (e.isContextSwitch(&other) && !!other && f.rowOf(other) != kNoRow) {
                bool interrupt = ctx.isInterrupt() || other.isInterrupt();
                if (Option(interrupt ? kOptIntSwitch : kOptTaskSwitch)) {
                    static const COLORREF pens[8] = {RGB(0, 255, 0),   RGB(0, 128, 0), RGB(255, 0, 255),
                                                     RGB(128, 0, 128), RGB(0, 0, 255), RGB(0, 0, 128),
                                                     RGB(0, 255, 255), RGB(0, 128, 128)};
                    int pen = (ctx.processorNumber() % 4) * 2 + (jvDisplayStyle == kStyleWhite ? 1 : 0);
                    COLORREF c = jvDisplayStyle == kStyleMono ? RGB(0, 0, 0) : pens[pen];
                    switches.push_back({xOf(t0), line, f.rowOf(other), c});
                }
            }
        }
        run.draw(dc, line, f.halfHeight);
    }
    for (const Line &l : switches)
        if (l.x >= f.left && l.x < f.right)
            dc->DrawLine(l.x, l.y0, l.x, l.y1, l.colour);
}

JVCtxIter CJevron::FindNearestEventToPoint(POINT p, int maxDistance) const
{
    long long best = -1;
    JVCtxIter found;
    for (const EventPoint &e : eventPoints_) {
        long long dx = p.x - e.at.x, dy = p.y - e.at.y, d = dx * dx + dy * dy;
        if (best < 0 || d < best) {
            best = d;
            found = e.event;
        }
    }
    if (best < 0 || (maxDistance >= 1 && best > (long long)maxDistance * maxDistance))
        return JVCtxIter();
    return found;
}

LRESULT CJevron::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_MOUSEMOVE) {
        OnMouseMove((UINT)w, CPoint((short)LOWORD(l), (short)HIWORD(l)));
        return CWnd::WindowProc(msg, w, l);
    }
    if (msg == WM_RBUTTONDOWN) {
        contextMenu(POINT {(short)LOWORD(l), (short)HIWORD(l)});
        return 0;
    }
    return CWnd::WindowProc(msg, w, l);
}

void CJevron::contextMenu(POINT p)
{
    menuPoint_ = p;
    HMENU bar = AfxLoadMenu(431);
    HMENU popup = GetSubMenu(bar, 0);
    if (!popup)
        return;
    CheckMenuItem(popup, 32917, MF_BYCOMMAND | (tooltips ? MF_CHECKED : MF_UNCHECKED));
    bool empty = !eb_ || eb_->numEvents() == 0;
    static const UINT needEvents[] = {32912, 32909, 32941, 32911, 32916, 32927, 32931, 32932, 32933,
                                      32939, 32938, 32934, 32930, 32936, 32937};
    static const UINT fineZoom[] = {32939, 32938, 32934};
    if (empty) {
        for (UINT id : needEvents)
            EnableMenuItem(popup, id, MF_BYCOMMAND | MF_GRAYED);
    } else if (eb_->secsPerTick() == 1.0) {
        // numbered events: no fractions of a second to zoom to
        for (UINT id : fineZoom)
            EnableMenuItem(popup, id, MF_BYCOMMAND | MF_GRAYED);
    }
    POINT screen = p;
    ClientToScreen(&screen);
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    DestroyMenu(bar);
}

BOOL CJevron::OnCommand(WPARAM w, LPARAM l)
{
    static const struct {
        UINT id;
        TimelinePreset preset;
    } presets[] = {{32930, kZoomAll}, {32936, kZoom10pc}, {32937, kZoom1pc},  {32931, kZoom10s},  {32932, kZoom5s},
                   {32933, kZoom1s},  {32934, kZoom100ms}, {32938, kZoom10ms}, {32939, kZoom1ms}};
    UINT id = LOWORD(w);
    for (auto &p : presets)
        if (p.id == id) {
            model_.ZoomPreset(p.preset);
            return TRUE;
        }
    switch (id) {
    case 32912:
    case 32909: {
        int at = menuPoint_.x - (int)graph_.left;
        TimelineModel::ZoomFocus focus;
        focus.atX = &at;
        model_.Zoom(id == 32909, JvZoomFactor(), focus);
        return TRUE;
    }
    case 32914: Invalidate(TRUE); return TRUE;
    case 32915:
        if (WinScriptInterp())
            Tcl_EvalEx(WinScriptInterp(), "jevronHelpShow Legend", -1, TCL_EVAL_GLOBAL);
        return TRUE;
    case 32916: HelpOnEvent(); return TRUE;
    case 32911: {
        JVCtxIter it = FindNearestEventToPoint(menuPoint_, 0);
        if (it) {
            SelectionSetEvent(it);
            ShowInSearch(it);
        }
        return TRUE;
    }
    case 32917:
        tooltips = !tooltips;
        if (WinScriptInterp())
            Tcl_EvalEx(WinScriptInterp(), tooltips ? "showTooltips 1" : "showTooltips 0", -1, TCL_EVAL_GLOBAL);
        return TRUE;
    case 32927: ExposeAll(); return TRUE;
    case 32941: OnContextState(); return TRUE;
    default: return CWnd::OnCommand(w, l);
    }
}

void CJevron::OnContextState()
{
    if (!eb_ || eb_->size() == 0)
        return;
    // the displayed context whose row is nearest the menu point, the first
    // of equals; the base's first context when none is displayed
    JVContext ctx = (*eb_)[0];
    long best = LONG_MAX;
    for (size_t i = 0; i < eb_->size(); i++) {
        JVContext c = (*eb_)[(unsigned)i];
        int row = RowY(c);
        if (row < 0)
            continue;
        long d = std::labs((long)row - menuPoint_.y);
        if (d < best) {
            best = d;
            ctx = c;
        }
    }
    if (ctx.size() == 0)
        return;
    // the event that set the state in effect at the point: the one before
    // the first at or after it (the first event itself before it)
    double t = WindowPointToTime(CPoint(menuPoint_.x, menuPoint_.y));
    unsigned long k = ctx.findEventByTime(t).index();
    if (k > 0)
        k--;
    JVEvent e = ctx[k];
    double start = e.timeStamp(), next = k + 1 < ctx.size() ? ctx[k + 1].timeStamp() : eb_->endTime();
    CContextPointInfo dialog;
    if (Tcl_Interp *interp = eb_->tclInterp()) {
        char cmd[64];
        snprintf(cmd, sizeof cmd, "jvState %#x %d", e.state(), ctx.isInterrupt() ? 1 : 0);
        // whatever the procedure answers, an error's message too, is the state's text
        Tcl_EvalEx(interp, cmd, -1, TCL_EVAL_GLOBAL);
        dialog.state = Tcl_GetStringResult(interp);
        Tcl_ResetResult(interp);
    }
    dialog.context = ctx.name();
    dialog.stateStart = FormatTime(start, eb_);
    dialog.pointTime = FormatTime(t, eb_);
    dialog.duration = FormatTime(next - start, eb_);
    DLGTEMPLATE tmpl {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 0, 0, 0};
    dialog.InitModalIndirect(&tmpl, GetTopLevelParent());
    dialog.DoModal();
}

void CJevron::HelpOnEvent()
{
    JVCtxIter it = FindNearestEventToPoint(menuPoint_, 0);
    if (!eb_ || !it || !WinScriptInterp())
        return;
    std::string text = eb_->eventApplyTclCmd(it, "eventFormat2");
    Tcl_Obj *words[2] = {Tcl_NewStringObj("jevronHelpShow", -1), Tcl_NewStringObj(text.c_str(), (int)text.size())};
    Tcl_Obj *cmd = Tcl_NewListObj(2, words);
    Tcl_IncrRefCount(cmd);
    // a failing help procedure is the scripts' own affair
    Tcl_EvalObjEx(WinScriptInterp(), cmd, TCL_EVAL_GLOBAL);
    Tcl_DecrRefCount(cmd);
}

void CJevron::OnLButtonDown(UINT flags, CPoint p)
{
    CWnd::OnLButtonDown(flags, p);
    SetFocus();
    SelectionSetEvent(FindNearestEventToPoint(POINT {p.x, p.y}, kClickDistance));
    anchor_ = JVCtxIter();
    SelectionIntervalDraw(false);
    selTime0_ = WindowPointToTime(p);
    selTime1_ = -1.0;
    lastPoint_ = p;
    buttonDown_ = true;
    dragging_ = false;
    // the drag goes on outside the window
    SetCapture();
}

void CJevron::OnMouseMove(UINT, CPoint p)
{
    if (p.x == lastPoint_.x && p.y == lastPoint_.y)
        return;
    if (buttonDown_) {
        if (dragging_) {
            SelectionIntervalDraw(false);
        } else if (selected_) {
            // an interval is being dragged: the click's event is not the selection
            SelectionSetEvent(JVCtxIter());
        }
        dragging_ = true;
        selTime1_ = WindowPointToTime(p);
        SelectionIntervalDraw(true);
        if (onStatus)
            onStatus(3);
    }
    lastPoint_ = p;
}

void CJevron::OnLButtonUp(UINT flags, CPoint p)
{
    if (buttonDown_)
        ReleaseCapture();
    if (dragging_) {
        if (!(flags & MK_SHIFT)) {
            if (selTime1_ != -1.0 && selTime1_ != selTime0_) {
                if (selTime1_ < selTime0_)
                    std::swap(selTime0_, selTime1_);
                if (onStatus)
                    onStatus(3);
            } else {
                // dragged along no time (only up or down): a click at the release point
                SelectionIntervalDraw(false);
                IntervalClear();
                SelectionSetEvent(FindNearestEventToPoint(POINT {p.x, p.y}, kClickDistance));
            }
        } else {
            SelectionIntervalDraw(false);
            if (IntervalPoints() == 2) {
                double a, b;
                GetSelInterval(a, b);
                IntervalClear();
                model_.SetViewInterval(a, b);
            }
            if (onStatus)
                onStatus(3);
        }
    }
    buttonDown_ = false;
    dragging_ = false;
    lastPoint_ = p;
    CWnd::OnLButtonUp(flags, p);
}

int CJevron::IntervalPoints() const
{
    if (selTime0_ == -1.0)
        return 0;
    return selTime1_ == -1.0 || selTime1_ == selTime0_ ? 1 : 2;
}

void CJevron::GetSelInterval(double &a, double &b) const
{
    // one point: both ends at it
    double other = selTime1_ == -1.0 ? selTime0_ : selTime1_;
    a = std::min(selTime0_, other);
    b = std::max(selTime0_, other);
}

void CJevron::IntervalClear()
{
    selTime0_ = selTime1_ = -1.0;
}

double CJevron::WindowPointToTime(CPoint p) const
{
    return model_.viewStart() + (p.x - graph_.left) * model_.secsPerUnit();
}

int CJevron::timeToX(double t) const
{
    // the drawing's rule, but a time taken from a pixel comes back to that
    // pixel even when the division lands a hair below it
    double spp = model_.secsPerUnit();
    return spp > 0.0 ? (int)graph_.left + (int)std::floor((t - model_.viewStart()) / spp + 1e-6) : (int)graph_.left;
}

void CJevron::SelectionLineDraw(CDC *dc)
{
    if (!selected_ || !eb_)
        return;
    int x = timeToX((*selected_).timeStamp());
    RECT client;
    GetClientRect(&client);
    if (x < graph_.left || x >= client.right)
        return;
    std::unique_ptr<CClientDC> own;
    if (!dc) {
        own = std::make_unique<CClientDC>(this);
        dc = own.get();
    }
    int old = dc->SetROP2(R2_XORPEN);
    dc->DrawDottedLine(x, graph_.top, x, client.bottom - 1, kSelectPen);
    dc->SetROP2(old);
}

void CJevron::SelectionIntervalDraw(bool on, CDC *dc)
{
    if (on == intervalPending_ || selTime0_ == -1.0)
        return;
    int x1 = timeToX(selTime0_), x2 = selTime1_ == -1.0 || selTime1_ == selTime0_ ? x1 + 1 : timeToX(selTime1_);
    if (x2 < x1)
        std::swap(x1, x2);
    RECT client;
    GetClientRect(&client);
    std::unique_ptr<CClientDC> own;
    if (!dc) {
        own = std::make_unique<CClientDC>(this);
        dc = own.get();
    }
    int old = dc->SetROP2(R2_XORPEN);
    // only over the graph, under the ruler: the names' column is a window
    // of its own, painted after the timeline, so a line drawn there in
    // painting would not be in the picture for the next XOR to take away
    for (int x : {x1, x2})
        if (x >= graph_.left && x < client.right)
            dc->DrawLine(x, graph_.top, x, client.bottom, kIntervalPen);
    dc->SetROP2(old);
    intervalPending_ = on;
}

void CJevron::SelectionSetEvent(const JVCtxIter &it)
{
    if (it) {
        // an event out of view brings the view to it, its width kept
        double t = (*it).timeStamp(), w = model_.viewEnd() - model_.viewStart();
        if (t < model_.viewStart() || t > model_.viewEnd())
            model_.SetViewInterval(t - w * 0.5, t - w * 0.5 + w);
    }
    // the old mark goes (drawn once more), the new one comes
    SelectionLineDraw();
    selected_ = it;
    SelectionLineDraw();
    if (onStatus)
        onStatus(4);
}

void CJevron::OnKeyDown(UINT vk, UINT rep, UINT flags)
{
    int direction = vk == VK_LEFT ? -1 : vk == VK_RIGHT ? 1 : 0;
    if (direction && eb_ && GetKeyState(VK_SHIFT) < 0) {
        if (selected_) {
            // the selected event becomes the anchor of an interval of one point
            anchor_ = selected_;
            SelectionIntervalDraw(false);
            SelectionSetEvent(JVCtxIter());
            selTime0_ = (*anchor_).timeStamp();
            selTime1_ = -1.0;
        } else if (IntervalPoints() >= 1 && anchor_) {
            // the far end steps from event to event, within the locks
            JVCtxIter next = StepFrom(anchor_, direction);
            if (next) {
                SelectionIntervalDraw(false);
                anchor_ = next;
                double t = (*next).timeStamp(), w = model_.viewEnd() - model_.viewStart();
                selTime1_ = t == selTime0_ ? -1.0 : t;
                if (t < model_.viewStart() || t > model_.viewEnd())
                    model_.SetViewInterval(t - w * 0.5, t - w * 0.5 + w);
                SelectionIntervalDraw(true);
                if (onStatus)
                    onStatus(3);
            }
        }
        return;
    }
    if (direction && selected_ && eb_) {
        JVCtxIter next = StepFrom(selected_, direction);
        if (next)
            SelectionSetEvent(next);
        return;
    }
    CWnd::OnKeyDown(vk, rep, flags);
}

JVCtxIter CJevron::StepFrom(const JVCtxIter &from, int direction) const
{
    JVEvent e0 = *from;
    const double T = e0.timeStamp();
    const unsigned type = e0.type();
    const JVContext own = from.context();
    // the parser's own state records are not drawn: never a stop
    auto stop = [&](const JVEvent &e) { return e.type() != JV_EV_STATE && (!lockEventType || e.type() == type); };
    JVCtxIter best;
    double bestDistance = 0.0;
    auto take = [&](const JVContext &c, unsigned long i) {
        double d = direction > 0 ? c[i].timeStamp() - T : T - c[i].timeStamp();
        if (!best || d < bestDistance) {
            best = JVCtxIter(c, i);
            bestDistance = d;
        }
    };
    // the selected event's own context first, by position, so that events
    // sharing its time stamp are stepped through one by one
    unsigned long n = own.size();
    for (long i = (long)from.index() + direction; i >= 0 && (unsigned long)i < n; i += direction)
        if (stop(own[(unsigned long)i])) {
            take(own, (unsigned long)i);
            break;
        }
    if (lockContext)
        return best;
    // every other context: its nearest stop strictly after or before T
    for (size_t k = 0; k < eb_->size(); k++) {
        JVContext c = (*eb_)[(unsigned)k];
        if (c == own || c.size() == 0)
            continue;
        long i = (long)c.findEventByTime(T).index();
        if (direction > 0) {
            while ((unsigned long)i < c.size() && c[(unsigned long)i].timeStamp() <= T)
                i++;
        } else {
            do
                i--;
            while (i >= 0 && c[(unsigned long)i].timeStamp() >= T);
        }
        for (; i >= 0 && (unsigned long)i < c.size(); i += direction)
            if (stop(c[(unsigned long)i])) {
                take(c, (unsigned long)i);
                break;
            }
    }
    return best;
}

void CJevron::ShowInSearch(const JVCtxIter &it)
{
    search_.SetEventBase(eb_);
    search_.SetEvent(it);
}

void CJevron::OnJvEventShow()
{
    if (!selected_) {
        AfxMessageBox("Please select an event before the information can be displayed.");
        return;
    }
    SelectionSetEvent(selected_);
    ShowInSearch(selected_);
}

void CJevron::OnPrint(CPrinterDC *dc, CPrintInfo *info, const std::string &title)
{
    RECT rect = info->m_rectDraw;
    const COLORREF ink = RGB(0, 0, 0);
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    RECT axis {};
    POINT textPoint {};
    if (info->m_nCurPage == 1) {
        // the header: the title, the interval's duration under it, a line,
        // then the ruler over the graph's columns
        dc->TextOut(rect.left, rect.top - 50, ("Jevron graph - " + title).c_str(), ink);
        textPoint = POINT {rect.left, rect.top - 50 - (tm.tmHeight + 10)};
        int y = textPoint.y - (tm.tmHeight + 30);
        dc->DrawLine(rect.left, y, rect.right, y, ink);
        rect.top = y - 50;
        axis = RECT {rect.left + kPrintNames, rect.top, rect.right, rect.top - 100};
        rect.top -= 100;
    }
    // rows continue from where the last page ended: logical y 0 is the
    // rows' top on the first page, printOffset_ above this page's top
    CPoint origin = dc->SetWindowOrg(0, -(rect.top + printOffset_));
    // a row is printed on the page its line falls on (the others' switch
    // lines to it are clipped at the page's edge)
    int pageTop = -printOffset_, pageBottom = rect.bottom - rect.top - printOffset_;
    auto onPage = [&](int line) { return line <= pageTop && line > pageBottom; };
    dc->IntersectClipRect(RECT {rect.left, pageTop, rect.right, pageBottom});
    std::map<unsigned, int> rows;
    int k = 0;
    for (size_t i = 0; eb_ && i < eb_->size(); i++) {
        JVContext ctx = (*eb_)[(unsigned)i];
        if (flagsOf(ctx) & (kFlagHidden | kFlagComputed))
            continue;
        int line = -kPrintRowHeight * (k++ + 1);
        rows[ctx.uniqueId()] = line;
        if (onPage(line))
            dc->TextOut(rect.left, line + tm.tmHeight / 2, ctx.name().c_str(), ink);
    }
    int left = rect.left + kPrintNames;
    if (eb_ && !busy && rect.right > left) {
        RowsFrame frame {left, (int)rect.right, (model_.viewEnd() - model_.viewStart()) / (rect.right - left),
                         kPrintBarHalf,
                         [&rows](const JVContext &c) {
                             auto it = rows.find(c.uniqueId());
                             return it == rows.end() ? kNoRow : it->second;
                         },
                         onPage, false};
        drawRows(dc, frame);
    }
    dc->SelectClipRgn(nullptr);
    dc->SetWindowOrg(origin.x, origin.y);
    printOffset_ += rect.top - rect.bottom;
    // every row printed: the whole drawing is one pitch below the last row
    if (printOffset_ >= kPrintRowHeight * (k + 1))
        info->m_bLastPage = TRUE;
    if (info->m_nCurPage == 1) {
        dc->TextOut(textPoint.x, textPoint.y, FormatDuration("View", model_.viewStart(), model_.viewEnd()).c_str(),
                    ink);
        auto width = [dc](const char *s) { return (int)dc->GetTextExtent(s).cx; };
        for (const AxisTick &t : AxisLayout(axis.left, axis.right, model_.viewStart(), model_.viewEnd(), 0, 20, 10,
                                            30, width)) {
            dc->DrawLine(t.x, axis.bottom, t.x, axis.bottom + t.length, ink);
            if (!t.label.empty())
                dc->TextOut(t.x, axis.bottom + t.length + tm.tmHeight, t.label.c_str(), ink);
        }
        dc->DrawLine(axis.left, axis.bottom, axis.right, axis.bottom, ink);
    }
}

bool CJevron::PrintToFile(const std::string &path, const std::string &title, std::string &error)
{
    CPrinterDC dc;
    DOCINFO di {sizeof(DOCINFO), title.c_str(), path.c_str()};
    if (dc.StartDoc(&di) <= 0) {
        error = dc.Error();
        return false;
    }
    dc.SetMapMode(MM_LOMETRIC);
    // an A4 sheet with 1 cm margins
    CPrintInfo info;
    info.m_rectDraw = RECT {100, -100, 2000, -2870};
    printOffset_ = 0;
    for (; !info.m_bLastPage; info.m_nCurPage++) {
        dc.StartPage();
        OnPrint(&dc, &info, title);
        dc.EndPage();
    }
    if (dc.EndDoc() <= 0) {
        error = dc.Error();
        return false;
    }
    return true;
}
