// Tick layout of the time ruler and the text forms of times.
#include "axis.h"

#include "jvapi.h"

#include <cmath>
#include <cstdio>

double tlog10(double x)
{
    return x < 0.0 ? 0.0 : std::log10(x);
}

void ComputeTicInterval(double min, double max, int extraDigits, double *interval, int *decimals)
{
    double l = tlog10(max - min);
    int d = 0;
    if (!(l > 1.0)) {
        double want = std::ceil(std::fabs(l) + 0.5) + extraDigits;
        d = want < 0.0 ? 0 : want > 20.0 ? 20 : (int)want;
    }
    *decimals = d;
    *interval = std::pow(10.0, std::floor(l - 0.5));
}

double FindTicStart(double min, double interval)
{
    double v = std::floor(min / interval) * interval;
    while (v < min) {
        double next = v + interval;
        if (next == v)
            break;
        v = next;
    }
    return v;
}

namespace {
// a positive time or duration in the unit that keeps it above 1: ns, µs,
// ms or s; anything else in seconds. The micro sign is written in UTF-8,
// the text of every window and printed page of the window layer: a lone
// Latin-1 byte 0xB5 is no character there and showed as a replacement box.
const char *inUnit(double t, double *scaled)
{
    double l = std::log10(t);
    if (l <= -6) {
        *scaled = t * 1e9;
        return "ns";
    }
    if (l < -3) {
        *scaled = t * 1e6;
        return "\xc2\xb5s";
    }
    if (l < 0) {
        *scaled = t * 1000;
        return "ms";
    }
    *scaled = t;
    return "s";
}

std::string formatValue(const char *format, double v)
{
    char buf[512];
    snprintf(buf, sizeof buf, format, v);
    return buf;
}
}  // namespace

std::vector<AxisTick> AxisLayout(int left, int right, double min, double max, int extraDigits, int midLen,
                                 int minorLen, int majorLen, const std::function<int(const char *)> &textWidth)
{
    std::vector<AxisTick> ticks;
    if (std::fabs(max - min) < 1e-6 || max < min || right - left < 1)
        return ticks;
    double upp = (max - min) / (right - left);
    double scale = std::pow(10.0, extraDigits);
    double interval;
    int decimals;
    ComputeTicInterval(min, max, extraDigits, &interval, &decimals);
    double t = FindTicStart(min, interval);
    if (!(t - interval < min))
        t = min;
    char format[16];
    snprintf(format, sizeof format, "%%.%df", decimals);
    int labelW = textWidth(formatValue(format, max / scale).c_str());
    int gap = textWidth("00");
    // label every n-th tick so that labels keep their width and two digits apart
    int labelEvery = 1;
    double tickUnits = interval / upp;
    while (labelEvery * tickUnits < labelW + gap)
        labelEvery++;
    if (labelEvery > 1 && labelEvery % 2)
        labelEvery++;
    int nMinor = (int)(interval * labelEvery / upp) / 20;
    while (nMinor % 4 != 3)
        nMinor++;
    double minorStep = interval * labelEvery / (nMinor + 1);
    int mid = nMinor / 2 + 1;
    auto xOf = [&](double v) { return left + (int)((v - min) / upp); };
    auto smallTicks = [&](double at, bool withinMax) {
        for (int j = 1; j <= nMinor; j++) {
            double s = at - j * minorStep;
            if (s > min && (!withinMax || s <= max))
                ticks.push_back({xOf(s), j == mid ? midLen : minorLen, ""});
        }
    };
    long k = 0;
    while (t <= max) {
        int x = xOf(t);
        if (k % labelEvery == 0) {
            smallTicks(t, false);
            // A label starts at its tick and runs right: one that would
            // pass the ruler's right edge is left out rather than drawn cut
            // (under the timeline's scroll bar), its tick still drawn.
            std::string label = formatValue(format, t / scale);
            if (x + textWidth(label.c_str()) > right)
                label.clear();
            ticks.push_back({x, majorLen, label});
        }
        double next = t + interval;
        if (next == t)
            return ticks;
        k++;
        t = next;
    }
    // the small ticks after the last label, up to where the next would be
    while (k % labelEvery) {
        k++;
        t += interval;
    }
    smallTicks(t, true);
    return ticks;
}

std::string FormatTime(double t, double secsPerTick)
{
    char buf[64];
    if (secsPerTick == 1.0) {
        snprintf(buf, sizeof buf, "#%.10g", t);
        return buf;
    }
    if (t == 0.0)
        return "0.0";
    double v;
    const char *unit = inUnit(t, &v);
    snprintf(buf, sizeof buf, "%.6g %s", v, unit);
    return buf;
}

std::string FormatTime(double t, const JVEventBase *eb)
{
    return FormatTime(t, eb ? eb->secsPerTick() : 0.0);
}

std::string FormatDuration(const char *label, double t0, double t1)
{
    char buf[256];
    if (t1 - t0 == 0.0) {
        snprintf(buf, sizeof buf, "%s %.6g s", label, t0);
        return buf;
    }
    double v;
    const char *unit = inUnit(t1 - t0, &v);
    snprintf(buf, sizeof buf, "%s [%.6g s - %.6g s] Duration (%.6g %s)", label, t0, t1, v, unit);
    return buf;
}

void CAxis::SetMin(double v)
{
    m_min = v;
    Invalidate(TRUE);
}

void CAxis::SetMax(double v)
{
    m_max = v;
    Invalidate(TRUE);
}

void CAxis::SetInterval(double min, double max)
{
    m_min = min;
    m_max = max;
    Invalidate(TRUE);
}

void CAxis::OnPaint(CDC *dc)
{
    RECT rc;
    GetClientRect(&rc);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    DrawAxis(dc, rc, m_min, m_max, m_extraDigits, m_midTick, m_minorTick, m_majorTick, &face, GetSysColor(COLOR_BTNTEXT));
}
