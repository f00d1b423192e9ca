// The chart under a timeline: the values of a computed context of the event
// base (what a value analysis pack exported, priority 300, each event's
// first parameter valid from its time until the next event) as a step
// graph over the timeline's visible interval, with a value scale on the
// left, the time and value under the pointer, and a menu of the computed
// contexts to choose from.
//
// The chart draws in 0.1 mm units (y up), as the timeline does: its graph
// starts kLabelWidth pixels right of its left edge and is as wide as the
// timeline's, so the two share their time-to-x rule, x = left + (t -
// start) / seconds a unit (truncated), and y runs from the value minimum
// on the graph's last row of pixels to the maximum on its top edge.
#pragma once

#include "jvapi.h"
#include "winapi/scrollbar.h"
#include "winapi/winapi.h"

#include <string>

class CJevron;

// The value range of a computed context: when its last event has exactly
// two parameters, they are the minimum and the maximum; otherwise the
// smallest and greatest first parameter of its events (0 and 0 without
// events).
void JvChartValueRange(const JVContext &ctx, int &minimum, int &maximum);
// The number of value steps a label area `height` pixels high gets for
// text lines `lineHeight` high: as many as lines fit, but 4 for more than
// 4 and 2 for 3 or 4; 0 when not one line fits.
int JvChartLabelSteps(int height, int lineHeight);
// How far above the bottom of a graph `height` units high value v lies
// for the range [minimum, maximum]: 0 for the minimum, `height` for the
// maximum, kept within the graph; half the height when the range is empty.
int JvChartLevelOf(int value, int minimum, int maximum, int height);
// The value in force at time t: the first parameter of the last event at
// or before t, 0 before the first event (and without events).
int JvChartValueAt(const JVContext &ctx, double t);

class CJvChartCtrl : public CWnd {
public:
    static const int kLabelWidth = 100;
    static const UINT kFirstContextCommand = 8192;
    // the chart's news to its parent (wParam 1: the cursor moved) and the
    // frame's to its chart (2: a pack's results are ready to chart)
    static const UINT kChartUpdate = WM_USER + 206;
    enum { kCursorMoved = 1, kResultsReady = 2 };

    BOOL CreateChart(CWnd *parent, const RECT &rc);
    void SetEventBase(JVEventBase *eb);
    // the last context of priority 300 becomes the one shown (none without)
    void FindComputedCtx();
    // the interval shown; nothing happens when it is the same unless forced
    void SetInterval(double start, double end, bool force);
    // the time and value under the pointer's last place in the graph
    void GetCursorPos(double &time, int &value) const;
    const JVContext &Shown() const { return shown_; }
    // the menu of computed contexts (command 8192 + the context's index;
    // a greyed "<empty>" when there is none); the caller destroys it
    HMENU ContextMenu() const;

    void OnPaint(CDC *dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;

private:
    void drawGraph(CDC *dc, const RECT &graph, const RECT &labels);
    void mouseMove(POINT p);
    RECT graph_ {kLabelWidth, 0, kLabelWidth, 0}, labels_ {0, 0, kLabelWidth, 0};
    double start_ = 0.0, end_ = 0.0;
    JVContext shown_;
    JVEventBase *eb_ = nullptr;
    // the shown context's event count when its range was last worked out
    unsigned long counted_ = 0;
    const CContext *rangeOf_ = nullptr;
    int min_ = 0, max_ = 0;
    bool captured_ = false;
    POINT last_ {0, 0};
    double secsPerUnit_ = 0.0;
    CFont font_;
};

// The chart's row of a document's frame (the splitter's second row): the
// chart control over its client area, showing the interval of the timeline
// above it (its companion), beside a vertical scroll bar that never
// scrolls, as wide as the timeline's view's, so that the two graphs share
// their width. It goes with its window.
class CJvChartView : public CWnd {
public:
    explicit CJvChartView(CJevron *companion) : companion_(companion) {}
    CJevron *GetCompanion() const { return companion_; }
    CJvChartCtrl &Chart() { return chart_; }
    // gives the chart the companion's visible interval
    void UpdateCtrl(bool force);
    // the results of a pack are ready: the chart looks for its context again
    void ResultsReady();
    int OnCreate(CREATESTRUCT *cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void PostNcDestroy() override { delete this; }

private:
    CJevron *companion_;
    CJvChartCtrl chart_;
    CScrollBar vbar_;
};
