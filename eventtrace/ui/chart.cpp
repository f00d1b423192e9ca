// The chart control and its view under the timeline.
#include "chart.h"
#include "jevron.h"
#include "document.h"
#include "timeline.h"

#include "winapi/wndclass.h"

#include <algorithm>
#include <cstdio>

namespace {
const int kPriorityComputed = 300;
const COLORREF kGraphColour = RGB(255, 0, 0), kTickColour = RGB(0, 0, 0);
// in 0.1 mm: the ticks of the value scale and the room between a label and the graph
const int kTickLength = 50, kLabelGap = 40;
}  // namespace

// A last event with two parameters settles the range without a walk over the events. Otherwise
// both ends start at the first event's value and spread: 5, 2, 9 gives 2 and 9.
void JvChartValueRange(const JVContext &ctx, int &minimum, int &maximum)
{
    minimum = maximum = 0;
    unsigned long n = !ctx ? 0 : ctx.size();
    if (n == 0)
        return;
    JVEvent last = ctx[n - 1];
    if (last.numParams() == 2) {
        minimum = (int)last.param(0);
        maximum = (int)last.param(1);
        return;
    }
    minimum = maximum = (int)ctx[0].param(0);
    for (unsigned long i = 1; i < n; i++) {
        int v = (int)ctx[i].param(0);
        if (v > maximum)
            maximum = v;
        else if (v < minimum)
            minimum = v;
    }
}

int JvChartLabelSteps(int height, int lineHeight)
{
    if (lineHeight <= 0 || height <= 0)
        return 0;
    int n = height / lineHeight;
    if (n > 4)
        return 4;
    if (n == 3 || n == 4)
        return 2;
    return n;
}

// Value 25 in the range 0 to 100 on a graph 200 high lies at 25 * 200 / 100 = 50. The test for an
// empty range also keeps the division from a zero divisor.
int JvChartLevelOf(int value, int minimum, int maximum, int height)
{
    if (height <= 0)
        return 0;
    if (maximum <= minimum)
        return height / 2;
    // in 64 bits: a range of the whole int span times a tall graph
    long long up = ((long long)value - minimum) * height / ((long long)maximum - minimum);
    // A range taken from a two-parameter last event need not cover each value: 120 in 0 to 100 at
    // height 200 would give 240 and is held at 200.
    return (int)std::clamp<long long>(up, 0, height);
}

// The search yields the first event at or after t, so unless that one lies exactly at t the event
// before it counts. With 7 at time 1 and 9 at time 3, t = 2 gives 7, t = 3 gives 9, t = 4 finds
// nothing and takes the last event's 9, and t = 0.5 gives 0.
int JvChartValueAt(const JVContext &ctx, double t)
{
    if (!ctx || ctx.size() == 0)
        return 0;
    JVCtxIter it = ctx.findEventByTime(t);
    unsigned long at = it ? it.index() : ctx.size();
    // an event exactly at t is already in force
    if (it && (*it).timeStamp() == t)
        return (int)(*it).param(0);
    return at == 0 ? 0 : (int)ctx[at - 1].param(0);
}

// ---------------------------------------------------------------- control
BOOL CJvChartCtrl::CreateChart(CWnd *parent, const RECT &rc)
{
    const char *cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW);
    if (!CreateEx(0, cls, "JV Chart Control", WS_CHILD | WS_VISIBLE, rc, parent, 9999))
        return FALSE;
    // a bold fixed font; the window's own when the face is not there
    font_.CreateFont(0, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH, "6x9");
    return TRUE;
}

// The base is borrowed, not owned: it must outlive its use here or be replaced by another call.
// Null leaves no context shown.
void CJvChartCtrl::SetEventBase(JVEventBase *eb)
{
    eb_ = eb;
    FindComputedCtx();
}

void CJvChartCtrl::FindComputedCtx()
{
    // Cleared first, so that no context of an earlier base stays on show when the new one has no
    // computed context. The loop runs on past a match, which makes the last one win.
    shown_ = JVContext();
    if (eb_)
        for (size_t i = 0; i < eb_->size(); i++)
            if ((*eb_)[(unsigned)i].priority() == kPriorityComputed)
                shown_ = (*eb_)[(unsigned)i];
    Invalidate(TRUE);
}

void CJvChartCtrl::SetInterval(double start, double end, bool force)
{
    if (!force && start == start_ && end == end_)
        return;
    start_ = start;
    end_ = end;
    Invalidate(TRUE);
}

// Both rectangles stay in pixels, as the mouse code needs them. A window 60 pixels wide is all
// label area; its graph has no width and drawGraph stops before the curve.
void CJvChartCtrl::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    labels_ = RECT {0, 0, std::min(kLabelWidth, cx), cy};
    graph_ = RECT {std::min(kLabelWidth, cx), 0, cx, cy};
    Invalidate(TRUE);
}

void CJvChartCtrl::OnPaint(CDC *dc)
{
    // in 0.1 mm units, y up, both rectangles converted
    dc->SetMapMode(MM_LOMETRIC);
    // Copies, because DPtoLP converts in place. A RECT is passed as its two corner points, and
    // with y up its top is then greater than its bottom.
    RECT graph = graph_, labels = labels_;
    dc->DPtoLP((POINT *)&graph, 2);
    dc->DPtoLP((POINT *)&labels, 2);
    drawGraph(dc, graph, labels);
}

void CJvChartCtrl::drawGraph(CDC *dc, const RECT &graph, const RECT &labels)
{
    CPen red(PS_SOLID, 2, kGraphColour), black(PS_SOLID, 2, kTickColour);
    CFont *old = font_.m_hObject ? dc->SelectObject(&font_) : nullptr;
    CPen *oldPen = dc->SelectObject(&black);
    // Each way out must call this: the pens are locals, deleted at the end of the function, and
    // must not still be selected into dc then.
    auto restore = [&] {
        dc->SelectObject(oldPen);
        if (old)
            dc->SelectObject(old);
    };
    dc->SetBkMode(OPAQUE);
    COLORREF bg = jvDisplayStyle == kStyleWhite ? RGB(255, 255, 255) : RGB(0, 0, 0);
    dc->SetBkColor(bg);
    dc->FillSolidRect(graph, bg);
    dc->FillSolidRect(labels, GetSysColor(COLOR_BTNFACE));
    if (!eb_ || !shown_) {
        restore();
        return;
    }
    // the range is walked again only when the context has grown
    if (rangeOf_ != shown_.internal() || counted_ != shown_.size()) {
        JvChartValueRange(shown_, min_, max_);
        // The context's identity is kept along with the count, so choosing another context with
        // equally many events works out the range anew.
        rangeOf_ = shown_.internal();
        counted_ = shown_.size();
    }
    COLORREF text = GetSysColor(COLOR_BTNTEXT);
    int labelH = (int)(labels.top - labels.bottom);
    dc->TextOut(labels.left, labels.top - labelH / 3, shown_.name().c_str(), text);

    // the value scale: steps from the minimum at the bottom to the maximum at the top
    int lineH = dc->GetTextExtent("0").cy;
    int steps = JvChartLabelSteps(labelH, lineH);
    // The test of steps inside the condition keeps the body, which divides by it, from running at
    // 0. For a range of 10 to 50 in 4 steps the values are 10, 20, 30, 40 and 50.
    for (int i = 0; steps > 0 && i <= steps; i++) {
        int y = (int)labels.bottom + (int)((long long)labelH * i / steps);
        dc->MoveTo(labels.right, y);
        dc->LineTo(labels.right - kTickLength, y);
        char value[16];
        snprintf(value, sizeof value, "%d", (int)(min_ + (long long)(max_ - min_) * i / steps));
        CSize ext = dc->GetTextExtent(value);
        // Text hangs down from ty, so half its height above the tick centres it. The clamp keeps
        // the lowest and highest values inside the label area; the inner max keeps its upper limit
        // from falling under the lower one when the area is less than a line high.
        int ty = std::clamp(y + (int)ext.cy / 2, (int)labels.bottom + (int)ext.cy, std::max((int)labels.top, (int)labels.bottom + (int)ext.cy));
        dc->TextOut(labels.right - (int)ext.cx - kLabelGap, ty, value, text);
    }

    // the values from the graph's last row of pixels up (its bottom edge
    // itself lies below the window)
    SIZE pixel {1, 1};
    dc->DPtoLP(&pixel);
    const int bottom = (int)graph.bottom + (int)pixel.cy;
    int width = (int)(graph.right - graph.left), height = (int)graph.top - bottom;
    // Past this test the divisions by width and by secsPerUnit_ have a divisor above 0, and there
    // is at least one event to index. The interval is empty until SetInterval has been called.
    if (width <= 0 || height <= 0 || !(end_ > start_) || shown_.size() == 0) {
        restore();
        return;
    }
    // Kept for GetCursorPos, which turns a pointer position back into a time by the scale last
    // drawn: 2 seconds over 1000 units is 0.002 a unit.
    secsPerUnit_ = (end_ - start_) / width;
    // from the value in force at the interval's start to the event at or
    // after its end
    JVCtxIter first = shown_.findEventByTime(start_);
    unsigned long from = first ? first.index() : shown_.size();
    if (from > 0)
        from--;
    JVCtxIter endIt = shown_.findEventByTime(end_);
    // The end is exclusive. With events at 1, 3 and 5 and the interval 2 to 4, from is 0 and to is
    // 2: the event at 1 gives the level at the left edge, the one at 3 a step, and the one at 5 is
    // left out.
    unsigned long to = endIt ? endIt.index() : shown_.size();
    auto yOf = [&](unsigned long i) { return bottom + JvChartLevelOf((int)shown_[i].param(0), min_, max_, height); };
    dc->SelectObject(&red);
    int py = yOf(from);
    dc->MoveTo(graph.left, py);
    for (unsigned long i = from; i < to; i++) {
        JVEvent e = shown_[i];
        double offset = (e.timeStamp() - start_) / secsPerUnit_;
        // The event in force at the start lies left of the graph and is pulled to its edge. The
        // limit is applied as a double, before the cast to int.
        int x = offset <= 0 ? (int)graph.left : (int)std::min<double>(graph.left + offset, graph.right - 1);
        int y = yOf(i);
        // Across at the old level up to the event's time, then straight up or down to the new one.
        dc->LineTo(x, py);
        dc->LineTo(x, y);
        py = y;
    }
    dc->LineTo(graph.right, py);
    restore();
}

// Converts in the mapping mode of OnPaint, so the distance from the graph's left edge is in the
// units of secsPerUnit_. Until a curve has been drawn that scale is 0 and the time comes out as
// start_.
void CJvChartCtrl::GetCursorPos(double &time, int &value) const
{
    time = 0.0;
    value = 0;
    if (!shown_)
        return;
    CDC dc;
    dc.SetMapMode(MM_LOMETRIC);
    POINT p[2] = {last_, {graph_.left, graph_.top}};
    dc.DPtoLP(p, 2);
    time = start_ + (p[0].x - p[1].x) * secsPerUnit_;
    value = JvChartValueAt(shown_, time);
}

// The mouse is captured while the pointer is in the graph, since without capture the move that
// leaves the window would not arrive here. The move that enters just takes the capture and notes
// the place; later ones inside also tell the parent. After leaving, last_ keeps the last place
// inside.
void CJvChartCtrl::mouseMove(POINT p)
{
    bool inside = p.x >= graph_.left && p.x < graph_.right && p.y >= graph_.top && p.y < graph_.bottom;
    if (!captured_) {
        if (inside) {
            SetCapture();
            captured_ = true;
            last_ = p;
        }
        return;
    }
    if (inside) {
        last_ = p;
        if (CWnd *parent = GetParent())
            parent->PostMessage(kChartUpdate, kCursorMoved, 0);
    } else {
        ReleaseCapture();
        captured_ = false;
    }
}

HMENU CJvChartCtrl::ContextMenu() const
{
    HMENU menu = CreatePopupMenu();
    int n = 0;
    if (eb_)
        for (size_t i = 0; i < eb_->size(); i++) {
            JVContext c = (*eb_)[(unsigned)i];
            if (c.priority() != kPriorityComputed)
                continue;
            // The command carries the index in the whole base, not among the computed contexts:
            // one at index 5 gets 8197, which OnCommand turns back into 5.
            AppendMenu(menu, MF_STRING, kFirstContextCommand + i, c.name().c_str());
            n++;
        }
    if (!n)
        AppendMenu(menu, MF_STRING | MF_GRAYED, 0, "<empty>");
    return menu;
}

LRESULT CJvChartCtrl::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    // The casts to short keep the sign: under capture the pointer can be left of or above the
    // window, and 0xFFFB must read as -5, not 65531.
    POINT p {(short)LOWORD(l), (short)HIWORD(l)};
    if (msg == WM_MOUSEMOVE) {
        mouseMove(p);
        return CWnd::WindowProc(msg, w, l);
    }
    if (msg == WM_RBUTTONUP) {
        HMENU menu = ContextMenu();
        ClientToScreen(&p);
        // The choice comes back as a WM_COMMAND to this window and is taken up in OnCommand; the
        // position must be in screen coordinates.
        TrackPopupMenu(menu, TPM_RIGHTBUTTON, p.x, p.y, 0, m_hWnd, nullptr);
        DestroyMenu(menu);
        return 0;
    }
    return CWnd::WindowProc(msg, w, l);
}

BOOL CJvChartCtrl::OnCommand(WPARAM w, LPARAM l)
{
    UINT id = LOWORD(w);
    if (eb_ && id >= kFirstContextCommand && id < kFirstContextCommand + eb_->size()) {
        shown_ = (*eb_)[id - kFirstContextCommand];
        Invalidate(TRUE);
        return TRUE;
    }
    return CWnd::OnCommand(w, l);
}

// ---------------------------------------------------------------- view
int CJvChartView::OnCreate(CREATESTRUCT *cs)
{
    if (CWnd::OnCreate(cs) < 0)
        return -1;
    RECT client;
    GetClientRect(&client);
    if (!chart_.CreateChart(this, client) || !vbar_.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, client, this, 9995))
        return -1;
    // A page of 100 over the range 1 to 100 leaves the thumb nowhere to go.
    SCROLLINFO si {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 1, 100, 100, 1, 0};
    vbar_.SetScrollInfo(&si, TRUE);
    chart_.SetEventBase(companion_ ? companion_->EventBase() : nullptr);
    UpdateCtrl(true);
    return 0;
}

void CJvChartView::UpdateCtrl(bool force)
{
    // The window is tested because sizes can arrive before OnCreate has made the chart.
    if (companion_ && chart_.m_hWnd)
        chart_.SetInterval(companion_->Model().viewStart(), companion_->Model().viewEnd(), force);
}

// Looks the context up afresh, so one picked from the menu gives way to the last computed one. The
// update is forced since the interval may be unchanged while the values are new.
void CJvChartView::ResultsReady()
{
    chart_.SetEventBase(companion_ ? companion_->EventBase() : nullptr);
    UpdateCtrl(true);
}

void CJvChartView::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    const int bar = CJevronView::kBarThickness;
    if (chart_.m_hWnd)
        chart_.MoveWindow(0, 0, std::max(0, cx - bar), cy);
    if (vbar_.m_hWnd)
        vbar_.MoveWindow(std::max(0, cx - bar), 0, bar, cy);
    UpdateCtrl(false);
}

// News travels both ways under one message: a cursor move comes up from the chart and is passed on
// to the frame, while ready results come down and are handled here.
LRESULT CJvChartView::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg == CJvChartCtrl::kChartUpdate) {
        // the cursor's news go on to the frame, which shows them
        if (w == CJvChartCtrl::kCursorMoved) {
            if (CWnd *frame = GetTopLevelParent())
                frame->PostMessage(msg, w, l);
        } else if (w == CJvChartCtrl::kResultsReady) {
            ResultsReady();
        }
        return 0;
    }
    if (msg == CJevron::kStatusUpdate) {
        UpdateCtrl(false);
        return 0;
    }
    if (msg == WM_HSCROLL && companion_) {
        // The timeline does the scrolling, and the chart then takes over its new interval, so the
        // two stay in step.
        companion_->OnHScroll(LOWORD(w), (int)(short)HIWORD(w));
        UpdateCtrl(true);
        return 0;
    }
    return CWnd::WindowProc(msg, w, l);
}
