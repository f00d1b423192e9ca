// The context state report (dialog 464) and its tally.
#include "statereport.h"

#include "axis.h"
#include "eventsearch.h"
#include "timeline.h"

#include <tcl.h>

#include <cstdio>
#include <cstdlib>

void JvStateAddPeriod(JvStateTotals &totals, unsigned state, double from, double to)
{
    // The lookup creates the entry before the length is checked, so a negative period can leave a
    // state with a count of 0. The averaging in JvStateTally and the zero-total check in showEnd
    // both allow for such entries.
    JvStateInfo &s = totals[(unsigned char)state];
    double d = to - from;
    if (d < 0)
        return;
    s.total += d;
    if (d > s.maximum)
        s.maximum = d;
    // A minimum of 0.0 doubles as "none yet". Periods of 0, 3, 2 and 0 seconds give minima of 0,
    // 3, 2 and 2, with a count of 4.
    if (s.minimum == 0.0 || (d > 0 && d < s.minimum))
        s.minimum = d;
    s.count++;
}

// Walks the events once, closing a period whenever the state changes, so consecutive events of one
// state form one period. With events at 1 (state 3), 4 (state 5), 6 (state 5) and 9 (state 3), the
// interval 2 to 8 gives state 3 the time 2 to 4 and state 5 the time 4 to 8.
void JvStateTally(const JVContext &ctx, double start, double end, JvStateTotals &totals, std::atomic<int> &periods,
                  const std::atomic<bool> &stop, const std::function<void(int)> &progress)
{
    unsigned long size = ctx.size();
    if (start == end || !ctx || size == 0)
        return;
    unsigned long first = ctx.findEventByTime(start).index();
    unsigned long last = ctx.findEventByTime(end).index();
    if (first >= size)
        first = size - 1;
    // Steps back to the event whose state holds at the start; it stops at event 0 even if that one
    // is later than the start.
    while (first > 0 && ctx[first].timeStamp() > start)
        first--;
    JVEvent at = ctx[first];
    // An event exactly at the start also begins as unknown. That opens a zero-length unknown
    // period, which is counted but has no total, so the report leaves it out.
    unsigned current = at.timeStamp() >= start ? kJvStateUnknown : at.state();
    double periodStart = start;
    // Clipped to the end: if the first event is at 9 and the interval is 2 to 5, the unknown state
    // gets 2 to 5 and no more.
    double periodEnd = at.timeStamp() < end ? at.timeStamp() : end;
    // Moves the exclusive bound past events still inside the interval. It can equal first, in
    // which case the loop below still looks at that one event and n is 0.
    while (last < size && ctx[last].timeStamp() < end)
        last++;
    long n = (long)last - (long)first;
    bool stopped = false;
    if (!stop) {
        for (unsigned long i = first;;) {
            JVEvent e = ctx[i];
            if (e.state() != current) {
                JvStateAddPeriod(totals, current, periodStart, periodEnd);
                // The share is by event index, not by time: event 150 of a range from 100 to 300
                // reports 25. The n > 0 test guards the division.
                if (++periods % 100 == 0 && progress && n > 0)
                    progress((int)((long)(i - first) * 100 / n));
                periodStart = periodEnd;
                current = e.state();
            }
            if (++i >= last)
                break;
            // Set before the stop check and used on the next pass, where this event's time closes
            // the running period if its state differs.
            periodEnd = ctx[i].timeStamp();
            if (stop) {
                stopped = true;
                break;
            }
        }
    } else {
        stopped = true;
    }
    // The loop closes periods only at a change of state, so the one still open is closed here, at
    // the end of the interval.
    if (!stopped)
        JvStateAddPeriod(totals, current, periodStart, end);
    for (auto &t : totals)
        if (t.second.count)
            t.second.average = t.second.total / t.second.count;
}

// ---------------------------------------------------------------- dialog
CCtxStateReport::~CCtxStateReport()
{
    stop_ = true;
    std::unique_lock<std::mutex> lock(runMutex_);
    runEnded_.wait(lock, [this] { return running_ == 0; });
}

BOOL CCtxStateReport::OnInitDialog()
{
    CZrvJVDialog::OnInitDialog();
    if (!AfxCreateDialogItems(this, 464, [this](UINT id) -> CWnd * {
            switch (id) {
            case 1083: return &name_;
            case 1081: return &progressText_;
            case 1022: return &recalc_;
            case 1108: return &close_;
            case 1073: return &bar_;
            case 1065: return &contexts_;
            case 1082: return &times_;
            case 1062: return &list_;
            case 1066: return &from_;
            case 1067: return &to_;
            }
            return nullptr;
        }))
        return FALSE;
    eb_ = context_.eventBase();
    bar_.SetRange(0, 100);
    bar_.ShowWindow(SW_HIDE);
    FillContextCombo(&contexts_, eb_, context_, false);
    // The order matters: the positions 0 to 3 are the values of timeSelection_ that
    // timeSelectionChanged switches on.
    for (const char *t : {"Whole log", "Selection", "Visible interval", "As typed"})
        times_.SendMessage(CB_ADDSTRING, 0, (LPARAM)t);
    RECT r;
    list_.GetClientRect(&r);
    int width = r.right - r.left, narrow = width * 7 / 50;
    list_.InsertColumn(0, "State", LVCFMT_LEFT, width * 3 / 10);
    int col = 1;
    for (const char *h : {"Count", "Min", "Max", "Average"})
        list_.InsertColumn(col++, h, LVCFMT_RIGHT, narrow);
    // The last column takes what remains after rounding: a width of 500 gives 150, four times 70,
    // and 70.
    list_.InsertColumn(col, "Total", LVCFMT_RIGHT, width - width * 3 / 10 - 4 * narrow);
    progressText_.SetWindowText("");
    // the interval selected on the timeline when there is one, else the visible one
    timeSelection_ = view_ && view_->IntervalPoints() == 2 ? 1 : 2;
    // The choice must reach the combo box first, because timeSelectionChanged starts by reading it
    // back from there.
    putFields();
    timeSelectionChanged();
    // finish leaves the flag set, so without this reset a dialog shown again would have its tally
    // stop at once.
    stop_ = false;
    Recalculate();
    return TRUE;
}

namespace {
std::string number(double v)
{
    char text[64];
    snprintf(text, sizeof text, "%.9g", v);
    return text;
}
}  // namespace

// Text that is no number reads as 0, since strtod reports no error here.
void CCtxStateReport::takeFields()
{
    start_ = strtod(from_.GetWindowText().c_str(), nullptr);
    end_ = strtod(to_.GetWindowText().c_str(), nullptr);
    timeSelection_ = times_.GetCurSel();
}

void CCtxStateReport::putFields()
{
    from_.SetWindowText(number(start_).c_str());
    to_.SetWindowText(number(end_).c_str());
    times_.SetCurSel(timeSelection_);
}

void CCtxStateReport::timeSelectionChanged()
{
    // Reading the fields first keeps typed times for choice 3; the other choices overwrite them.
    takeFields();
    double viewStart = view_ ? view_->Model().viewStart() : 0.0, viewEnd = view_ ? view_->Model().viewEnd() : 0.0;
    switch (timeSelection_) {
    case 0:
        start_ = eb_ ? eb_->startTime() : 0.0;
        end_ = eb_ ? eb_->endTime() : 0.0;
        break;
    case 3: break;  // as typed
    case 1:
        if (view_ && view_->IntervalPoints() == 2) {
            view_->GetSelInterval(start_, end_);
            break;
        }
        [[fallthrough]];  // no interval selected: the visible one
    default:
        start_ = viewStart;
        end_ = viewEnd;
        break;
    }
    putFields();
}

void CCtxStateReport::Recalculate()
{
    {
        std::lock_guard<std::mutex> lock(runMutex_);
        // One worker at a time: it reads context_ and the interval and writes totals_ without a
        // lock, so none of these may change while it runs.
        if (running_)
            return;  // a computation still runs
        running_++;
    }
    // The tally uses the times as the fields show them, to nine significant digits: 123.4567891
    // becomes 123.456789.
    takeFields();
    int chosen = contexts_.GetCurSel();
    if (chosen >= 0 && eb_)
        context_ = eb_->contextFromUniqueId((unsigned)contexts_.SendMessage(CB_GETITEMDATA, chosen));
    bar_.ShowWindow(SW_SHOW);
    list_.DeleteAllItems();
    totals_.clear();
    periods_ = 0;
    // Stays disabled until showEnd has put the results in the list.
    recalc_.EnableWindow(FALSE);
    if (view_)
        view_->busy = true;  // the worker reads the event base now
    if (!AfxBeginThread(&CCtxStateReport::computeThread, this, THREAD_PRIORITY_BELOW_NORMAL)) {
        std::lock_guard<std::mutex> lock(runMutex_);
        running_--;
        runEnded_.notify_all();
    }
}

UINT CCtxStateReport::computeThread(LPVOID p)
{
    auto *self = (CCtxStateReport *)p;
    HWND dialog = self->m_hWnd;
    // Messages are posted, not sent: the window thread may be waiting in finish for this worker,
    // and a sent message would leave each waiting for the other.
    JvStateTally(self->context_, self->start_, self->end_, self->totals_, self->periods_, self->stop_,
                 [dialog](int percent) { ::PostMessage(dialog, kProgress, (WPARAM)percent, 0); });
    ::PostMessage(dialog, kEnd, 0, 0);
    std::lock_guard<std::mutex> lock(self->runMutex_);
    self->running_--;
    // Notified with the mutex held, so a waiter cannot go on to destroy the condition variable
    // during the call.
    self->runEnded_.notify_all();
    return 0;
}

LRESULT CCtxStateReport::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg == kProgress) {
        showProgress((int)w);
        return 0;
    }
    if (msg == kEnd) {
        showEnd();
        return 0;
    }
    return CZrvJVDialog::WindowProc(msg, w, l);
}

void CCtxStateReport::showProgress(int percent)
{
    bar_.SetPos(percent);
    char text[64];
    snprintf(text, sizeof text, "%d events processed", periods_.load());
    progressText_.SetWindowText(text);
    name_.SetWindowText(context_.name().c_str());
}

void CCtxStateReport::showEnd()
{
    {
        // the worker has posted its end; what it wrote is complete once it has left
        std::unique_lock<std::mutex> lock(runMutex_);
        runEnded_.wait(lock, [this] { return running_ == 0; });
    }
    if (view_)
        view_->busy = false;
    bar_.SetPos(0);
    bar_.ShowWindow(SW_HIDE);
    list_.DeleteAllItems();
    double sum = 0.0;
    int row = 0;
    Tcl_Interp *interp = eb_ ? eb_->tclInterp() : nullptr;
    for (auto &t : totals_) {
        const JvStateInfo &s = t.second;
        if (s.total == 0.0)
            continue;
        std::string name = "<status unknown>";
        if (t.first != kJvStateUnknown && interp) {
            char cmd[32];
            snprintf(cmd, sizeof cmd, "jvState 0x%x 0", t.first);
            // Saves the interpreter's result and error state around the naming command, so the
            // report leaves them as they were.
            Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
            // The name is copied out before the restore replaces the result. If the command fails,
            // its own text, such as "jvState 0x1f 0", serves as the name.
            name = Tcl_Eval(interp, cmd) == TCL_OK ? Tcl_GetStringResult(interp) : cmd;
            Tcl_RestoreInterpState(interp, saved);
        }
        list_.InsertItem(row, name.c_str());
        list_.SetItemText(row, 1, std::to_string(s.count).c_str());
        list_.SetItemText(row, 2, FormatTime(s.minimum, eb_).c_str());
        list_.SetItemText(row, 3, FormatTime(s.maximum, eb_).c_str());
        list_.SetItemText(row, 4, FormatTime(s.average, eb_).c_str());
        list_.SetItemText(row, 5, FormatTime(s.total, eb_).c_str());
        sum += s.total;
        row++;
    }
    list_.InsertItem(row, "Total");
    // The periods adjoin, so after a full tally over events in time order this sum is the length
    // of the interval, apart from rounding.
    list_.SetItemText(row, 5, sum != 0.0 ? FormatTime(sum, eb_).c_str() : "");
    recalc_.EnableWindow(TRUE);
    char text[64];
    snprintf(text, sizeof text, "%d events processed", periods_.load());
    progressText_.SetWindowText(text);
    name_.SetWindowText(context_.name().c_str());
}

BOOL CCtxStateReport::OnCommand(WPARAM w, LPARAM l)
{
    switch (LOWORD(w)) {
    case 1022: Recalculate(); return TRUE;
    case 1108: finish(IDCANCEL); return TRUE;
    case 1082:
        if (HIWORD(w) == CBN_SELCHANGE)
            timeSelectionChanged();
        return TRUE;
    }
    return CZrvJVDialog::OnCommand(w, l);
}

// Ending the dialog stops a running tally and waits for its worker first.
void CCtxStateReport::finish(int result)
{
    stop_ = true;
    {
        std::unique_lock<std::mutex> lock(runMutex_);
        runEnded_.wait(lock, [this] { return running_ == 0; });
    }
    // Once the dialog ends, the worker's end message may not be handled, so the flag showEnd would
    // clear is cleared here, after the wait.
    if (view_)
        view_->busy = false;
    EndDialog(result);
}
