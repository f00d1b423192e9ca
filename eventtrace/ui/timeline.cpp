// The timeline window: geometry, the visible interval and its scroll bars,
// painting, the mouse and the keys, the context menu and printing. The
// drawing resources and the drawing are in graph.cpp.
#include "timeline.h"

#include "ctxpoint.h"
#include "document.h"
#include "dispctrl.h"

#include "winapi/wndclass.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>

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

// ---------------------------------------------------------------- making
CJevron::CJevron()
{
    model_.onIntervalChanged = [this] {
        ScrollBarAdjust();
        if (axis_.m_hWnd)
            axis_.SetInterval(model_.viewStart(), model_.viewEnd());
        Invalidate(TRUE);
        viewChangeReport(model_.viewStart(), model_.viewEnd());
        postStatus(1);
    };
}

CJevron::~CJevron()
{
    if (m_graphPrepared)
        UnprepareGraph();
}

BOOL CJevron::CreateTimeline(CWnd *parent, const RECT &rc)
{
    const char *cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
    if (!CreateEx(0, cls, "JV Control", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rc, parent, 9999))
        return FALSE;
    RECT client;
    GetClientRect(&client);
    ctxBar_.Init(this);
    if (!axis_.CreateEx(0, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW), "JV Axis", WS_CHILD | WS_VISIBLE,
                        RECT {client.left + kBarWidth, client.top, client.right, client.top + kAxisHeight}, this, 9998) ||
        !ctxBar_.CreateEx(0, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW), "JV ContextBar", WS_CHILD | WS_VISIBLE,
                          RECT {client.left, client.top, client.left + kBarWidth, client.bottom}, this, 9999))
        return FALSE;
    axis_.SetInterval(model_.viewStart(), model_.viewEnd());
    ScrollBarAdjust();
    return TRUE;
}

void CJevron::postStatus(int code)
{
    if (CWnd *parent = m_hWnd ? GetParent() : nullptr)
        parent->PostMessage(kStatusUpdate, (WPARAM)code, 0);
}

namespace {
// The bounds the timeline shows of a log. A log whose events all share one
// time stamp spans no time: its ruler had nothing to mark and every place
// of the graph stood for that one time. It is shown as the second (the
// event, for a log that counts events) starting there, as a longer log
// shows its first.
void showLogOf(TimelineModel &model, JVEventBase *eb)
{
    double start = eb ? eb->startTime() : 0.0, end = eb ? eb->endTime() : 0.0;
    if (eb && eb->numEvents() > 0 && !(end > start))
        end = start + 1.0;
    model.SetLog(start, end);
}
}  // namespace

void CJevron::SetEventBase(JVEventBase *eb)
{
    eb_ = eb;
    eventCache_.clear();
    search_.SetEventBase(eb);
    showLogOf(model_, eb);
    prepareForBase();
    model_.ShowInitialInterval();
}

void CJevron::prepareForBase()
{
    if (!eb_ || basePrepared_ || eb_->numEvents() <= 1)
        return;
    if (!m_graphPrepared) {
        PrepareGraph(eb_->tclInterp());
        m_graphPrepared = 1;
    }
    // a thin log has no non-executing states: the view starts without them
    options_[kOptNonExec] = !eb_->thinMode();
    basePrepared_ = true;
}

void CJevron::EventBaseChanged()
{
    if (!eb_)
        return;
    eventCache_.clear();
    showLogOf(model_, eb_);
    prepareForBase();
    graphChanged();
}

void CJevron::DispCtrl()
{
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

// ---------------------------------------------------------------- geometry
void CJevron::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    graph_ = RECT {0, 0, cx, cy};
    bool bar = ctxBar_.m_hWnd != nullptr;
    if (axis_.m_hWnd) {
        axis_.MoveWindow(bar ? kBarWidth : 0, 0, cx - (bar ? kBarWidth : 0), kAxisHeight);
        graph_.top = kAxisHeight;
    }
    if (bar) {
        ctxBar_.MoveWindow(0, 0, kBarWidth, cy);
        graph_.left = kBarWidth;
    }
    graphChanged();
}

void CJevron::graphChanged()
{
    // the patterns' offset as it stands: the next paint need not start over for it
    if (m_hWnd)
        m_fillAdjust = BitmapFillAdjustGet();
    model_.SetGraphWidth((int)viewSize().cx);
    ScrollBarAdjust();
    Invalidate(TRUE);
}

RECT CJevron::logicalGraph() const
{
    CDC dc;
    prepareDC(dc);
    RECT r = graph_;
    dc.DPtoLP((POINT *)&r, 2);
    return r;
}

void CJevron::prepareDC(CDC &dc) const
{
    dc.SetMapMode(MM_LOMETRIC);
    RECT r = graph_;
    dc.DPtoLP((POINT *)&r, 2);
    dc.SetWindowOrg(-(int)r.left, -(int)r.top);
}

CSize CJevron::viewSize() const
{
    CDC dc;
    dc.SetMapMode(MM_LOMETRIC);
    RECT r = graph_;
    dc.DPtoLP((POINT *)&r, 2);
    return CSize(r.right - r.left, nDispCtx() * 65);
}

CPoint CJevron::WindowPointToLogical(CPoint p) const
{
    CDC dc;
    dc.SetMapMode(MM_LOMETRIC);
    POINT pts[2] = {{p.x, p.y}, {graph_.left, graph_.top}};
    dc.DPtoLP(pts, 2);
    return CPoint(pts[0].x - pts[1].x, pts[0].y - pts[1].y);
}

double CJevron::WindowPointToTime(CPoint p) const
{
    LONG w = graph_.right - graph_.left;
    if (w <= 0)
        return model_.viewStart();
    return model_.viewStart() + (model_.viewEnd() - model_.viewStart()) * (double)(p.x - graph_.left) / (double)w;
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
    RECT r = logicalGraph();
    // the rows that fit the graph: its logical height by the row pitch
    setBar(vbar_, model_.VerticalScroll(nDispCtx(), (int)(r.top - r.bottom) / m_rowHeight));
    model_.SetGraphWidth((int)(r.right - r.left));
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

// ---------------------------------------------------------------- contexts shown
int CJevron::nDispCtx() const
{
    if (!eb_)
        return 0;
    int n = 0;
    for (size_t i = 0; i < eb_->size(); i++)
        n += !(flagsOf((*eb_)[(unsigned)i]) & kFlagHidden);
    return n;
}

int CJevron::nHiddenCtx() const
{
    int n = 0;
    for (size_t i = 0; eb_ && i < eb_->size(); i++)
        n += (flagsOf((*eb_)[(unsigned)i]) & (kFlagHidden | kFlagSuppressed)) == kFlagHidden;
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
    for (size_t i = 0; eb_ && i < eb_->size(); i++) {
        JVContext c = (*eb_)[(unsigned)i];
        if (!(flagsOf(c) & kFlagSuppressed))
            info(c).flags &= ~kFlagHidden;
    }
    graphChanged();
}

void CJevron::HideNonEx(bool hide)
{
    SetOption(kOptNonExec, !hide);
}

void CJevron::SetOption(int id, bool on)
{
    if (options_[id] == on)
        return;
    options_[id] = on;
    Invalidate(TRUE);
}

int CJevron::RowLine(const JVContext &ctx) const
{
    auto it = contextInfo_.find(ctx.uniqueId());
    return it == contextInfo_.end() || (it->second.flags & (kFlagHidden | kFlagComputed)) ? kNoRow : it->second.rowY;
}

int CJevron::RowDeviceY(const JVContext &ctx) const
{
    auto it = contextInfo_.find(ctx.uniqueId());
    return it == contextInfo_.end() || (it->second.flags & (kFlagHidden | kFlagComputed)) ? kNoRow
                                                                                        : it->second.rowDeviceY;
}

// ---------------------------------------------------------------- painting
void CJevron::OnPaint(CDC *dc)
{
    RECT client;
    GetClientRect(&client);
    // the background, black or white by the display style
    dc->FillSolidRect(client, DisplayStyle() == kStyleBlack ? RGB(0, 0, 0) : RGB(255, 255, 255));
    if (!eb_ || busy)
        return;
    prepareForBase();
    // the patterns line up with the top-level window: a move under it repaints all
    int adjust = BitmapFillAdjustGet();
    if (adjust != m_fillAdjust) {
        m_fillAdjust = adjust;
        Invalidate(TRUE);
        return;
    }
    if (nDispCtx() != m_lastDispCount) {
        m_lastDispCount = nDispCtx();
        ScrollBarAdjust();
    }
    if (m_printDC)
        return;
    prepareDC(*dc);
    for (size_t i = 0; i < eb_->size(); i++) {
        JVContext c = (*eb_)[(unsigned)i];
        if (c.priority() == 300)
            info(c).flags |= kFlagComputed;
    }
    RECT rect = logicalGraph();
    DrawGraph(dc);
    SelectionLineDraw(dc, rect);
    // the repaint has just wiped the interval's lines: draw them again
    if (intervalPending_) {
        intervalPending_ = false;
        SelectionIntervalDraw(true, dc, rect);
    }
    // the names follow the rows just drawn
    ctxBar_.ContextUpdate();
}

int CJevron::OnQueryNewPalette()
{
    JV_DISP_STYLE style = DisplayStyle();
    if (style != kStyleBlack && style != kStyleWhite)
        return 0;
    CClientDC dc(this);
    CPalette *old = dc.SelectPalette(style == kStyleBlack ? &m_paletteB : &m_paletteW, FALSE);
    if (dc.RealizePalette() > 0)
        Invalidate(TRUE);
    dc.SelectPalette(old, FALSE);
    dc.RealizePalette();
    return 0;
}

JVCtxIter CJevron::FindNearestEventToPoint(POINT p, int maxDistance) const
{
    long long best = -1;
    JVCtxIter found;
    for (const auto &[q, event] : m_eventPoints) {
        long long dx = p.x - q.x, dy = p.y - q.y, d = dx * dx + dy * dy;
        if (best < 0 || d < best) {
            best = d;
            found = event;
        }
    }
    if (best < 0 || (maxDistance >= 1 && best > (long long)maxDistance * maxDistance))
        return JVCtxIter();
    return found;
}

LRESULT CJevron::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    CPoint p((short)LOWORD(l), (short)HIWORD(l));
    switch (msg) {
    case WM_MOUSEMOVE:
        OnMouseMove((UINT)w, p);
        return CWnd::WindowProc(msg, w, l);
    case WM_RBUTTONDOWN: contextMenu(p); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk((UINT)w, p); return 0;
    default: return CWnd::WindowProc(msg, w, l);
    }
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
        // about the menu point's x in the graph's units
        int at = (int)WindowPointToLogical(CPoint(menuPoint_.x, 0)).x;
        Zoom(id == 32909, &at);
        return TRUE;
    }
    case 32914: Invalidate(TRUE); return TRUE;
    case 32915: {
        Tcl_Obj *cmd = Tcl_NewStringObj("jevronHelpShow Legend", -1);
        Tcl_IncrRefCount(cmd);
        RunScriptChoice(cmd, "No help shown: ");
        Tcl_DecrRefCount(cmd);
        return TRUE;
    }
    case 32916: HelpOnEvent(); return TRUE;
    case 32911: {
        JVCtxIter it = FindNearestEventToPoint(WindowPointToLogical(CPoint(menuPoint_.x, menuPoint_.y)), 0);
        if (it) {
            SelectionSetEvent(it);
            ShowInSearch(it);
        }
        return TRUE;
    }
    case 32917: {
        // The tips are the scripts' showTooltips: when it is missing or
        // fails nothing changed, so the check mark keeps telling the truth.
        tooltips = !tooltips;
        Tcl_Obj *cmd = Tcl_NewStringObj(tooltips ? "showTooltips 1" : "showTooltips 0", -1);
        Tcl_IncrRefCount(cmd);
        if (!RunScriptChoice(cmd, "Tool tips not switched: "))
            tooltips = !tooltips;
        Tcl_DecrRefCount(cmd);
        return TRUE;
    }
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
    CPoint q = WindowPointToLogical(CPoint(menuPoint_.x, menuPoint_.y));
    JVContext ctx = (*eb_)[0];
    long best = LONG_MAX;
    for (size_t i = 0; i < eb_->size(); i++) {
        JVContext c = (*eb_)[(unsigned)i];
        int row = RowLine(c);
        if (row == kNoRow)
            continue;
        long d = std::labs((long)row - q.y);
        if (d < best) {
            best = d;
            ctx = c;
        }
    }
    if (ctx.size() == 0)
        return;
    // the event that set the state in effect at the point: the one before
    // the first at or after it (the first event itself before it)
    double t = q.x * model_.secsPerUnit() + model_.viewStart();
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
    JVCtxIter it = FindNearestEventToPoint(WindowPointToLogical(CPoint(menuPoint_.x, menuPoint_.y)), 0);
    if (!eb_ || !it || !WinScriptInterp())
        return;
    std::string text = eb_->eventApplyTclCmd(it, "eventFormat2");
    Tcl_Obj *words[2] = {Tcl_NewStringObj("jevronHelpShow", -1), Tcl_NewStringObj(text.c_str(), (int)text.size())};
    Tcl_Obj *cmd = Tcl_NewListObj(2, words);
    Tcl_IncrRefCount(cmd);
    RunScriptChoice(cmd, "No help shown: ");
    Tcl_DecrRefCount(cmd);
}

bool CJevron::RunScriptChoice(Tcl_Obj *cmd, const char *failed)
{
    Tcl_Interp *interp = WinScriptInterp();
    if (!interp)
        return false;
    // Help and tool tips are the scripts' procedures (jevronHelpShow,
    // showTooltips). One that is missing or fails would leave the user's
    // menu choice unanswered: the reason goes to the frame's message pane
    // and to standard error.
    if (Tcl_EvalObjEx(interp, cmd, TCL_EVAL_GLOBAL) == TCL_OK)
        return true;
    std::string why = failed + std::string(Tcl_GetStringResult(interp));
    Tcl_ResetResult(interp);
    fprintf(stderr, "Jevron: %s\n", why.c_str());
    if (JvDocFrame *frame = JvFrameOf(this))
        frame->SetStatus(why.c_str());
    return false;
}

// ---------------------------------------------------------------- mouse and keys
bool CJevron::IsAppActive() const
{
    CWnd *active = CWnd::GetActiveWindow();
    for (const CWnd *w = this; w && active; w = w->GetParent())
        if (w->m_hWnd == active->m_hWnd)
            return true;
    return false;
}

void CJevron::OnLButtonDown(UINT flags, CPoint p)
{
    CWnd::OnLButtonDown(flags, p);
    SetFocus();
    SelectionSetEvent(JVCtxIter());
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
    if (IsAppActive()) {
        m_hover = FindNearestEventToPoint(WindowPointToLogical(p), kHoverDistance);
        if (m_hover)
            postStatus(2);
    }
    if (buttonDown_) {
        if (dragging_)
            SelectionIntervalDraw(false);
        dragging_ = true;
        selTime1_ = WindowPointToTime(p);
        SelectionIntervalDraw(true);
        postStatus(3);
    }
    lastPoint_ = p;
}

void CJevron::OnLButtonUp(UINT flags, CPoint p)
{
    if (buttonDown_)
        ReleaseCapture();
    if (buttonDown_ && !dragging_) {
        // a click: the event drawn nearest to it
        SelectionSetEvent(FindNearestEventToPoint(WindowPointToLogical(p), kClickDistance));
    } else if (dragging_) {
        if (!(flags & MK_SHIFT)) {
            if (selTime1_ != -1.0 && selTime1_ != selTime0_) {
                if (selTime1_ < selTime0_)
                    std::swap(selTime0_, selTime1_);
                postStatus(3);
            } else {
                // dragged along no time (only up or down): a click at the release point
                IntervalClear();
                SelectionIntervalDraw(false);
                SelectionSetEvent(FindNearestEventToPoint(WindowPointToLogical(p), kClickDistance));
            }
        } else {
            SelectionIntervalDraw(false);
            if (IntervalPoints() == 2) {
                double a, b;
                GetSelInterval(a, b);
                IntervalClear();
                model_.SetViewInterval(a, b);
            }
            postStatus(3);
        }
    }
    buttonDown_ = false;
    dragging_ = false;
    lastPoint_ = p;
    CWnd::OnLButtonUp(flags, p);
}

void CJevron::OnLButtonDblClk(UINT, CPoint p)
{
    JVCtxIter it = FindNearestEventToPoint(WindowPointToLogical(p), kClickDistance);
    if (it) {
        SelectionSetEvent(it);
        ShowInSearch(it);
    }
    IntervalClear();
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

void CJevron::Zoom(bool out, const int *at)
{
    m_zoomFactor = JvZoomFactor();
    TimelineModel::ZoomFocus focus;
    focus.intervalPoints = IntervalPoints();
    focus.selTime0 = selTime0_;
    focus.selTime1 = selTime1_;
    focus.atX = at;
    double selectedTime = selected_ ? (*selected_).timeStamp() : 0.0;
    if (selected_)
        focus.selectedEvent = &selectedTime;
    if (focus.intervalPoints) {
        // the interval goes with the zoom: its lines first
        SelectionIntervalDraw(false);
    }
    if (model_.Zoom(out, m_zoomFactor, focus))
        IntervalClear();
}

void CJevron::EventShow(const JVCtxIter &it)
{
    // an event out of view brings the view to it, its width kept
    double t = (*it).timeStamp(), w = model_.viewEnd() - model_.viewStart();
    if (t < model_.viewStart() || t > model_.viewEnd())
        model_.SetViewInterval(t - w * 0.5, t - w * 0.5 + w);
    info(it.context());
}

void CJevron::SelectionSetEvent(const JVCtxIter &it)
{
    if (it)
        EventShow(it);
    // the old mark goes (drawn once more), the new one comes
    SelectionLineDraw();
    selected_ = it;
    SelectionLineDraw();
    postStatus(4);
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
                double t = (*next).timeStamp();
                selTime1_ = t == selTime0_ ? -1.0 : t;
                EventShow(anchor_);
                SelectionIntervalDraw(true);
                postStatus(3);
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

HFONT CJevron::DescriptionFont()
{
    if (!m_descFont.m_hObject) {
        LOGFONT lf {};
        lf.lfHeight = -12;
        lf.lfWeight = FW_BOLD;
        lf.lfPitchAndFamily = 0x31;
        snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", AfxLoadString(32949).c_str());
        m_descFont.CreateFontIndirect(&lf);
    }
    return m_descFont.m_hObject;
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

// ---------------------------------------------------------------- printing
template <class DC> void CJevron::printVertAxis(DC *dc, int x, int pageTop, int pageBottom)
{
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    int k = 0;
    for (size_t i = 0; eb_ && i < eb_->size(); i++) {
        JVContext ctx = (*eb_)[(unsigned)i];
        if (flagsOf(ctx) & (kFlagHidden | kFlagComputed))
            continue;
        // each name once, on the page its row falls on
        int line = -m_rowHeight * (k + 1);
        if (line <= pageTop && line > pageBottom)
            dc->TextOut(x, line + (int)tm.tmHeight / 2, ctx.name().c_str(), RGB(0, 0, 0));
        k++;
    }
}

void CJevron::OnPrint(CPrinterDC *dc, CPrintInfo *info, const std::string &title)
{
    const COLORREF ink = RGB(0, 0, 0);
    m_printDC = dc;
    RECT rect = info->m_rectDraw, axis {};
    POINT textPoint {};
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    if (info->m_nCurPage == 1) {
        // the header: the title, the interval's duration under it, a line,
        // then the ruler over the graph's columns
        dc->TextOut(rect.left, rect.top - 50, ("Jevron graph - " + title).c_str(), ink);
        textPoint = POINT {rect.left, rect.top - 50 - (tm.tmHeight + 10)};
        int y = (int)(textPoint.y - (tm.tmHeight + 30));
        dc->DrawLine(rect.left, y, rect.right, y, ink);
        rect.top = y - 50;
        axis = RECT {rect.left + kPrintNames, rect.top, rect.right, rect.top - 100};
        rect.top -= 100;
    }
    // The drawing's units: x from the page's left margin, y 0 at the rows'
    // top, this page showing what lies printOffset_ below it; the names in
    // the first 30 mm, the graph right of them (the drawing's x is 300 on).
    CPoint origin = dc->SetWindowOrg(-(int)rect.left, -(int)(rect.top + printOffset_));
    const int height = (int)(rect.top - rect.bottom), pageTop = -printOffset_, pageBottom = -printOffset_ - height;
    printVertAxis(dc, 0, pageTop, pageBottom);
    RECT page {kPrintNames, pageTop, rect.right - rect.left, pageBottom};
    dc->IntersectClipRect(page);
    RECT keptGraph = graph_;
    int keptTop = model_.topRow();
    RECT device = page;
    dc->LPtoDP((POINT *)&device, 2);
    graph_ = device;
    model_.SetTopRow(0);
    model_.SetGraphWidth((int)(page.right - page.left));
    if (!busy)
        DrawGraph(dc);
    graph_ = keptGraph;
    model_.SetTopRow(keptTop);
    dc->SelectClipRgn(nullptr);
    dc->SetWindowOrg(origin.x, origin.y);
    printOffset_ += height;
    if (info->m_nCurPage == 1) {
        dc->TextOut(textPoint.x, textPoint.y, FormatDuration("View", model_.viewStart(), model_.viewEnd()).c_str(), ink);
        DrawAxis(dc, axis, model_.viewStart(), model_.viewEnd(), 0, 20, 10, 30, nullptr, ink);
        dc->DrawLine(axis.left, axis.bottom, axis.right, axis.bottom, ink);
    }
    m_printDC = nullptr;
    model_.SetGraphWidth((int)viewSize().cx);
    // every row printed: the whole drawing is one pitch below the last row
    int rows = 0;
    for (size_t i = 0; eb_ && i < eb_->size(); i++)
        rows += !(flagsOf((*eb_)[(unsigned)i]) & (kFlagHidden | kFlagComputed));
    if (printOffset_ >= m_rowHeight * (rows + 1))
        info->m_bLastPage = TRUE;
    Invalidate(TRUE);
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
