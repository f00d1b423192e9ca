// The time ruler above the timeline's rows and the text forms of times:
// where its ticks go and what their labels say, apart from the window that
// draws them, so that printing and the window share one layout.
#pragma once

#include "winapi/winapi.h"

#include <functional>
#include <string>
#include <vector>

class JVEventBase;

// log10 of x for x >= 0 (minus infinity for 0), 0.0 for negative x
double tlog10(double x);
// the spacing of the ticks for [min, max] (a power of ten) and the decimals
// of their labels
void ComputeTicInterval(double min, double max, int extraDigits, double *interval, int *decimals);
// the first multiple of interval not below min
double FindTicStart(double min, double interval);

// One tick of a ruler: x in the drawing's units, its length, and its label
// (empty for an unlabelled tick).
struct AxisTick {
    int x;
    int length;
    std::string label;
    bool operator==(const AxisTick &o) const { return x == o.x && length == o.length && label == o.label; }
};
// The ticks of a ruler over x from left to right showing [min, max]:
// labelled ticks at multiples of a power of ten, labels never closer than
// their own width and two digits, three, seven, eleven... small ticks
// between two labels, the middle one longer; a label that would pass the
// right edge is left out, its tick kept. `textWidth` measures a text in
// the drawing's units. Empty for an interval narrower than a microsecond,
// a reversed one or a ruler less than a unit wide.
std::vector<AxisTick> AxisLayout(int left, int right, double min, double max, int extraDigits, int midLen,
                                 int minorLen, int majorLen, const std::function<int(const char *)> &textWidth);

// Fills rc (with `background` when given) and draws the ruler of [min,
// max] along its bottom edge: ticks point into rc (up in MM_TEXT's pixels
// and in MM_LOMETRIC's 0.1 mm alike), a label on top of each labelled tick,
// starting at it.
template <class DC>
void DrawAxis(DC *dc, const RECT &rc, double min, double max, int extraDigits, int midLen, int minorLen, int majorLen,
              const COLORREF *background, COLORREF ink)
{
    if (background)
        dc->FillSolidRect(rc, *background);
    // up is towards smaller y on the screen, larger y on metric paper
    int up = dc->GetMapMode() == MM_TEXT ? -1 : 1;
    int bottom = up < 0 ? (int)rc.bottom - 1 : (int)rc.bottom;
    auto width = [dc](const char *s) { return (int)dc->GetTextExtent(s).cx; };
    int labelHeight = (int)dc->GetTextExtent("0").cy;
    for (const AxisTick &t : AxisLayout(rc.left, rc.right, min, max, extraDigits, midLen, minorLen, majorLen, width)) {
        dc->DrawLine(t.x, bottom, t.x, bottom + up * t.length, ink);
        if (!t.label.empty())
            dc->TextOut(t.x, bottom + up * (t.length + labelHeight), t.label.c_str(), ink);
    }
}

// The ruler above the timeline's rows, 30 pixels high: ticks and labels
// for the visible interval on the button face.
class CAxis : public CWnd {
public:
    int m_majorTick = 7, m_minorTick = 3, m_midTick = 5, m_extraDigits = 0;
    double m_max = 1.0, m_min = 0.0;
    void SetMin(double v);
    void SetMax(double v);
    void SetInterval(double min, double max);
    void OnPaint(CDC *dc) override;
};

// A time as the context-state dialogs show it: "#12" for an event number
// of a log that numbers its events (seconds per tick exactly 1.0), "0.0",
// or the value in ns, µs (Latin-1 0xB5), ms or s with six digits.
std::string FormatTime(double t, double secsPerTick);
std::string FormatTime(double t, const JVEventBase *eb);
// "<label> <t0> s" for an empty interval, else "<label> [t0 s - t1 s]
// Duration (d unit)"
std::string FormatDuration(const char *label, double t0, double t1);
