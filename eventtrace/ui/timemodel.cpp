// The timeline's visible interval, zoom and scrolling.
#include "timemodel.h"

void TimelineModel::ComputeScale()
{
    secsPerUnit_ = graphWidth_ > 0 ? (viewEnd_ - viewStart_) / graphWidth_ : 0.0;
}

int TimelineModel::SetViewInterval(double start, double end)
{
    if (start < logStart_)
        start = logStart_;
    if (end > logEnd_)
        end = logEnd_;
    viewStart_ = start;
    viewEnd_ = end;
    ComputeScale();
    if (onIntervalChanged)
        onIntervalChanged();
    return 1;
}

void TimelineModel::ShowInitialInterval()
{
    double end = logStart_ + 1.0;
    SetViewInterval(logStart_, logEnd_ < end ? logEnd_ : end);
}

bool TimelineModel::Zoom(bool out, double factor, const ZoomFocus &focus)
{
    double width = 0.0, c;
    bool clear = false;
    double w = viewEnd_ - viewStart_;
    if (focus.intervalPoints == 2) {
        double a = focus.selTime0, b = focus.selTime1;
        if (a > b) {
            double t = a;
            a = b;
            b = t;
        }
        if (!out) {
            width = b - a;
            c = (a + b) * 0.5;
        } else {
            double k = b > a ? w / (b - a) : factor;
            width = k * w;
            c = (viewStart_ - (a - viewStart_) * k) + 0.5 * k * w;
        }
        clear = true;
    } else if (focus.intervalPoints == 1) {
        c = focus.selTime0;
        clear = true;
    } else if (focus.atX) {
        c = *focus.atX * secsPerUnit_ + viewStart_;
    } else {
        c = (viewStart_ + viewEnd_) * 0.5;
        if (focus.selectedEvent && *focus.selectedEvent >= viewStart_ && *focus.selectedEvent <= viewEnd_)
            c = *focus.selectedEvent;
    }
    if (width == 0.0)
        width = out ? w * factor : w / factor;
    if (!out && width < kNarrowest)
        width = kNarrowest;
    double start = c - width * 0.5;
    if (start < logStart_)
        start = logStart_;
    double end = start + width;
    if (end > logEnd_) {
        end = logEnd_;
        start = end - width;
        if (start < logStart_)
            start = logStart_;
    }
    SetViewInterval(start, end);
    return clear;
}

void TimelineModel::ZoomHelper(double width)
{
    double c = viewStart_ + (viewEnd_ - viewStart_) * 0.5;
    double start = c - width * 0.5, end = start + width;
    if (start < logStart_) {
        start = logStart_;
        end = start + width;
    }
    if (end > logEnd_) {
        end = logEnd_;
        start = end - width;
    }
    SetViewInterval(start, end);
}

void TimelineModel::ZoomPreset(TimelinePreset preset)
{
    double all = logEnd_ - logStart_;
    static const double fixed[] = {0, 0, 0, 10.0, 5.0, 1.0, 0.1, 0.01, 0.001};
    double width = preset == kZoomAll ? all : preset == kZoom10pc ? 0.1 * all : preset == kZoom1pc ? 0.01 * all
                                                                                                      : fixed[preset];
    ZoomHelper(width);
}

TimelineScroll TimelineModel::HorizontalScroll() const
{
    TimelineScroll s;
    s.max = kScrollRange;
    double total = logEnd_ - logStart_;
    // An empty log (or none) has nothing to scroll: the whole range is one page.
    if (total > 0.0) {
        double page = (viewEnd_ - viewStart_) * kScrollRange / total;
        s.page = page >= (double)kScrollRange ? (unsigned)kScrollRange : page > 0.0 ? (unsigned)page : 0u;
        s.pos = (int)((viewStart_ - logStart_) * kScrollRange / total);
    } else {
        s.page = kScrollRange;
    }
    s.enabled = s.page < (unsigned)kScrollRange;
    if (s.page >= (unsigned)kScrollRange)
        s.page = kScrollRange - 1;
    return s;
}

bool TimelineModel::HScroll(int code, int trackPos, const TimelineScroll &bar)
{
    double width = viewEnd_ - viewStart_, line = width / 10, start;
    switch (code) {
    case kScrollLineUp: start = viewStart_ - line; break;
    case kScrollLineDown: start = viewStart_ + line; break;
    case kScrollPageUp: start = viewStart_ - width; break;
    case kScrollPageDown: start = viewStart_ + width; break;
    case kScrollThumbTrack:
        start = bar.max > 0 ? logStart_ + trackPos * (logEnd_ - logStart_) / bar.max : logStart_;
        break;
    case kScrollTop: start = logStart_; break;
    case kScrollBottom: start = logEnd_; break;
    default: return false;
    }
    if (start + width > logEnd_)
        start = logEnd_ - width;
    if (start < logStart_)
        start = logStart_;
    if (start == viewStart_)
        return false;
    SetViewInterval(start, start + width);
    return true;
}

TimelineScroll TimelineModel::VerticalScroll(int rows, int fit)
{
    TimelineScroll s;
    s.max = rows - 1;
    visibleRows_ = fit;
    if (fit < rows) {
        s.enabled = true;
    } else {
        visibleRows_ = rows;
        topRow_ = 0;
    }
    s.page = visibleRows_ > 0 ? (unsigned)visibleRows_ : 0u;
    if (topRow_ > rows - visibleRows_)
        topRow_ = rows - visibleRows_;
    s.pos = topRow_;
    return s;
}

bool TimelineModel::VScroll(int code, int trackPos, const TimelineScroll &bar)
{
    int top = topRow_, last = bar.max + 1 - (int)bar.page;
    switch (code) {
    case kScrollLineUp: top--; break;
    case kScrollLineDown: top++; break;
    case kScrollPageUp: top -= (int)bar.page; break;
    case kScrollPageDown: top += (int)bar.page; break;
    case kScrollThumbTrack: top = trackPos; break;
    case kScrollTop: top = 0; break;
    case kScrollBottom: top = last; break;
    default: break;
    }
    if (top > last)
        top = last;
    if (top < 0)
        top = 0;
    if (top == topRow_)
        return false;
    topRow_ = top;
    return true;
}
