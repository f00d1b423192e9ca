// The context state report: for one context over an interval, how long it
// spent in each state (count of periods, shortest, longest, average and
// total). The tally runs on a worker thread (it reads the event base only)
// while the dialog stays modal; the window thread reads the totals once
// the worker has posted its end.
#pragma once

#include "dialogbase.h"
#include "jvapi.h"

#include "winapi/combobox.h"
#include "winapi/listctrl.h"
#include "winapi/winapi.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

class CJevron;

struct JvStateInfo {
    double total = 0.0, minimum = 0.0, maximum = 0.0, average = 0.0;
    int count = 0;
};
using JvStateTotals = std::map<unsigned char, JvStateInfo>;

// the state of the time before a context's first event
constexpr unsigned kJvStateUnknown = 255;

// One state period from `from` to `to`: a negative one adds nothing; one
// of zero length is counted and never becomes the shortest (unless every
// period of the state is that short).
void JvStateAddPeriod(JvStateTotals &totals, unsigned state, double from, double to);

// The periods of `ctx` between start and end into `totals` (averages set at
// the end); `periods` counts them, `progress` hears the share done after
// every hundredth period, and `stop`, once set, ends the tally without a
// last period.
void JvStateTally(const JVContext &ctx, double start, double end, JvStateTotals &totals, std::atomic<int> &periods,
                  const std::atomic<bool> &stop, const std::function<void(int)> &progress);

class CCtxStateReport : public CZrvJVDialog {
public:
    enum { kProgress = WM_USER + 204, kEnd = WM_USER + 205 };
    explicit CCtxStateReport(CWnd *parent) : CZrvJVDialog(464, parent) {}
    ~CCtxStateReport() override;
    void SetTimeline(CJevron *view) { view_ = view; }
    void SetContext(const JVContext &ctx) { context_ = ctx; }
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnOK() override { finish(IDOK); }
    void OnCancel() override { finish(IDCANCEL); }
    void Recalculate();

private:
    static UINT computeThread(LPVOID self);
    void timeSelectionChanged();
    void takeFields();
    void putFields();
    void showEnd();
    void showProgress(int percent);
    void finish(int result);

    CJevron *view_ = nullptr;
    JVEventBase *eb_ = nullptr;
    JVContext context_;
    CStatic name_, progressText_;
    CButton recalc_, close_;
    CProgressCtrl bar_;
    CComboBox contexts_, times_;
    CListCtrl list_;
    CEdit from_, to_;
    double start_ = 0.0, end_ = 0.0;
    int timeSelection_ = 2;
    JvStateTotals totals_;
    std::atomic<int> periods_ {0};
    std::atomic<bool> stop_ {false};
    // workers started and not yet ended: the dialog ends only at none
    std::mutex runMutex_;
    std::condition_variable runEnded_;
    int running_ = 0;
};
