// The timeline's visible interval: which part of the log the rows show,
// how it zooms in steps and to preset widths, and how the scroll bars
// stand for it and move it. Kept apart from the window so that every rule
// is the same for the window, printing and the Tcl commands.
#pragma once

#include <functional>

// Scroll-bar state as the timeline sets it: range, page and position, and
// whether the bar is enabled.
struct TimelineScroll {
    int min = 0, max = 0;
    unsigned page = 0;
    int pos = 0;
    bool enabled = false;
};

// scroll-bar request codes, as the window messages carry them
enum TimelineScrollCode {
    kScrollLineUp = 0, kScrollLineDown = 1, kScrollPageUp = 2, kScrollPageDown = 3, kScrollThumbPosition = 4,
    kScrollThumbTrack = 5, kScrollTop = 6, kScrollBottom = 7, kScrollEnd = 8,
};

// the preset widths of the zoom menu
enum TimelinePreset {
    kZoomAll, kZoom10pc, kZoom1pc, kZoom10s, kZoom5s, kZoom1s, kZoom100ms, kZoom10ms, kZoom1ms,
};

class TimelineModel {
public:
    // The horizontal range of the scroll bar stands for the whole log.
    static const int kScrollRange = 32000;
    // Zooming in stops at this width (seconds).
    static constexpr double kNarrowest = 1e-6;

    // The log's bounds (both 0.0 without a log).
    void SetLog(double start, double end)
    {
        logStart_ = start;
        logEnd_ = end;
    }
    double logStart() const { return logStart_; }
    double logEnd() const { return logEnd_; }
    // The logical width of the graph area, which sets the scale.
    void SetGraphWidth(int units)
    {
        graphWidth_ = units;
        ComputeScale();
    }
    double viewStart() const { return viewStart_; }
    double viewEnd() const { return viewEnd_; }
    double secsPerUnit() const { return secsPerUnit_; }
    void ComputeScale();

    // Called whenever the visible interval was set (the window repaints and
    // tells its parent).
    std::function<void()> onIntervalChanged;

    // Clamps start and end to the log each on its own (a reversed interval
    // is kept as it is), stores them and recomputes the scale.
    int SetViewInterval(double start, double end);
    // the first second of the log, or the whole log when shorter
    void ShowInitialInterval();

    // What a zoom step centres on, besides the middle of the view.
    struct ZoomFocus {
        int intervalPoints = 0;        // 0, 1 or 2 ends of the selected interval set
        double selTime0 = -1.0, selTime1 = -1.0;
        const int *atX = nullptr;      // a logical x in the graph area
        const double *selectedEvent = nullptr;  // time of the selected event
    };
    // One zoom step by factor: in to the selected interval or around the
    // focus, out so that the view shrinks into the interval's part of the
    // window. Answers whether the selected interval is to be cleared.
    bool Zoom(bool out, double factor, const ZoomFocus &focus);
    // An interval of the given width around the view's centre, kept in the log.
    void ZoomHelper(double width);
    void ZoomPreset(TimelinePreset preset);

    // The horizontal bar for the view.
    TimelineScroll HorizontalScroll() const;
    // Moves the view for a request on the horizontal bar; false when it
    // stays where it is.
    bool HScroll(int code, int trackPos, const TimelineScroll &bar);

    // The vertical bar for `rows` displayed rows of which `fit` fit the
    // window; keeps topRow within it.
    TimelineScroll VerticalScroll(int rows, int fit);
    int topRow() const { return topRow_; }
    void SetTopRow(int row) { topRow_ = row; }
    int visibleRows() const { return visibleRows_; }
    // Moves the top row for a request on the vertical bar; false when unchanged.
    bool VScroll(int code, int trackPos, const TimelineScroll &bar);

private:
    double logStart_ = 0.0, logEnd_ = 0.0;
    double viewStart_ = 0.0, viewEnd_ = 0.0;
    double secsPerUnit_ = 0.0;
    int graphWidth_ = 0;
    int topRow_ = 0, visibleRows_ = 0;
};
