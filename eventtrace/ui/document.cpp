// Opening logs into documents and the frame that shows them.
#include "document.h"
#include "axis.h"
#include "loadprogress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace {
// how long a load runs before its progress dialog shows
constexpr std::chrono::milliseconds kLoadDialogDelay {250};

// the open documents' frames, for redrawing them all
std::vector<JvDocFrame *> frames;

// Every document not yet closed. A live upload's capture copy goes with its
// event base; a script that ends without closing its document never runs
// that destructor, so the copies of the documents still open are removed
// when the process exits (the windows and bases are not torn down then:
// the display may already be gone).
std::set<JvDocument *> &openDocuments()
{
    static auto *docs = new std::set<JvDocument *>;
    return *docs;
}

void removeCaptureCopies()
{
    for (JvDocument *doc : openDocuments()) {
        const char *capture = doc->EventBase() ? doc->EventBase()->capturePath() : "";
        if (*capture)
            unlink(capture);
    }
}

std::string tail(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

// ---------------------------------------------------------------- document
// A document with its event base; the base and its Tcl link are made here,
// on the window thread.
JvDocument *JvDocument::create(std::string &error)
{
    std::unique_ptr<JvDocument> doc(new JvDocument);
    try {
        doc->eb_.reset(new JVEventBase(JvTclInterp()));
    } catch (const jv_error &e) {
        error = e.message();
        return nullptr;
    }
    doc->eb_->tclLinkSet(new JvOwnerThreadLink(JvTclInterp(), &doc->mailbox_));
    static bool cleanupRegistered = atexit(removeCaptureCopies) == 0;
    (void)cleanupRegistered;
    openDocuments().insert(doc.get());
    return doc.release();
}

JvDocument *JvDocument::Open(const std::string &file, std::string &error)
{
    std::unique_ptr<JvDocument> doc(create(error));
    if (!doc || !doc->load(file, error))
        return nullptr;
    if (!doc->makeFrame("Jevron - " + tail(file))) {
        error = "cannot make the document's window";
        return nullptr;
    }
    return doc.release();
}

bool JvDocument::makeFrame(const std::string &title)
{
    auto *frame = new JvDocFrame(this);
    if (!frame->CreateFrame(title)) {
        delete frame;
        return false;
    }
    frame_ = frame;
    frames.push_back(frame);
    frame->Timeline().SetEventBase(eb_.get());
    JvSetActiveView(frame);
    return true;
}

// ---------------------------------------------------------------- live upload
namespace {
std::string scriptSetting(const char *key, const char *fallback)
{
    const char *v = WinScriptInterp() ? Tcl_GetVar2(WinScriptInterp(), "jvGlobal", key, TCL_GLOBAL_ONLY) : nullptr;
    return v && *v ? v : fallback;
}
std::string dotted(const sockaddr_in &a)
{
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return text;
}
}  // namespace

JvDocument *JvDocument::OpenLive(int &port, std::string &error)
{
    std::unique_ptr<JvDocument> doc(create(error));
    if (!doc)
        return nullptr;
    sockaddr_in a {};
    a.sin_family = AF_INET;
    std::string address = scriptSetting("targetAddress", "127.0.0.1");
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
        error = "bad target address " + address;
        return nullptr;
    }
    doc->listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (doc->listen_ < 0) {
        error = "Could not create socket for target communication.";
        return nullptr;
    }
    for (port = 6164; port <= 32766; port++) {
        a.sin_port = htons((uint16_t)port);
        if (bind(doc->listen_, (sockaddr *)&a, sizeof a) == 0)
            break;
    }
    if (port > 32766 || ::listen(doc->listen_, 1) != 0) {
        error = "Could not find free TCP port for target communication.";
        return nullptr;
    }
    doc->collecting_ = true;
    char title[64];
    snprintf(title, sizeof title, "Waiting for connection (port %d)...", port);
    if (!doc->makeFrame(title)) {
        error = "cannot make the document's window";
        return nullptr;
    }
    Tcl_CreateFileHandler(doc->listen_, TCL_READABLE, &JvDocument::socketReady, doc.get());
    return doc.release();
}

void JvDocument::socketReady(ClientData p, int mask)
{
    auto *doc = (JvDocument *)p;
    if (doc->listen_ >= 0)
        doc->acceptTarget();
    else
        doc->readData(mask);
}

void JvDocument::acceptTarget()
{
    sockaddr_in peer {};
    socklen_t len = sizeof peer;
    int fd = accept4(listen_, (sockaddr *)&peer, &len, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // only the listed peers may send a log
    std::string who = dotted(peer);
    int n;
    const char **allowed;
    bool ok = false;
    std::string list = scriptSetting("targetPeers", "127.0.0.1");
    if (Tcl_SplitList(nullptr, list.c_str(), &n, &allowed) == TCL_OK) {
        for (int i = 0; i < n; i++)
            ok = ok || who == allowed[i];
        Tcl_Free((char *)allowed);
    }
    if (!ok) {
        fprintf(stderr, "Jevron: refused a target connection from %s\n", who.c_str());
        close(fd);
        return;
    }
    try {
        eb_->beginCollection(fd);
    } catch (const jv_error &e) {
        fprintf(stderr, "Jevron: %s\n", e.message());
        close(fd);
        return;
    }
    data_ = fd;
    // one target a document: the listening socket goes
    Tcl_DeleteFileHandler(listen_);
    close(listen_);
    listen_ = -1;
    if (frame_)
        frame_->SetWindowText(who.c_str());
    Tcl_CreateFileHandler(data_, TCL_READABLE | TCL_EXCEPTION, &JvDocument::socketReady, this);
}

void JvDocument::readData(int mask)
{
    if (data_ < 0)
        return;
    int r;
    try {
        if (mask & TCL_EXCEPTION)
            eb_->handleException(data_);
        r = eb_->readEventData(data_);
    } catch (const jv_error &e) {
        fprintf(stderr, "Jevron: %s\n", e.message());
        r = -1;
    }
    if (r < 0)
        disconnect();
    if (frame_)
        frame_->Timeline().SetEventBase(eb_.get());
}

void JvDocument::CloseConnection()
{
    if (!collecting_)
        return;
    if (data_ >= 0) {
        try {
            eb_->readEventData(data_);
        } catch (const jv_error &e) {
            fprintf(stderr, "Jevron: %s\n", e.message());
        }
    }
    disconnect();
}

void JvDocument::disconnect()
{
    if (data_ >= 0) {
        Tcl_DeleteFileHandler(data_);
        try {
            eb_->endCollection(data_);
        } catch (const jv_error &e) {
            fprintf(stderr, "Jevron: %s\n", e.message());
        }
        close(data_);
        data_ = -1;
    }
    collecting_ = false;
    if (frame_)
        frame_->Timeline().SetEventBase(eb_.get());
}

bool JvDocument::load(const std::string &file, std::string &error)
{
    if (frame_)
        frame_->Timeline().busy = true;
    JvLoadJob job(eb_.get(), &mailbox_);
    job.Start(file);
    // A load that lasts shows its dialog, served whenever the worker
    // reports: it paints, its Cancel is heard (the worker stops at its next
    // report, with "Aborted") and it goes only once the worker has ended. A
    // short load shows none: a window that flashes up costs more than the
    // load itself. Only window events run meanwhile: a script's timer or
    // channel handler could reach the event base the worker is filling.
    JvLoadProgress dialog(job, file);
    winapi::HooksPaused windowsOnly;
    const auto began = std::chrono::steady_clock::now();
    bool shown = false, tried = false;
    bool ok = job.Wait([&](long done, long total) {
        if (!tried && std::chrono::steady_clock::now() - began >= kLoadDialogDelay) {
            tried = true;
            shown = dialog.Show(AfxGetMainWnd());
        }
        if (!shown)
            return;
        dialog.Progress(done, total);
        while (winapi::pumpOnce(0)) {
        }
    });
    if (shown)
        dialog.DestroyWindow();
    if (frame_)
        frame_->Timeline().busy = false;
    if (!ok)
        error = job.Message();
    return ok;
}

bool JvDocument::Merge(const std::string &file, std::string &error)
{
    bool ok = load(file, error);
    if (frame_)
        frame_->Timeline().SetEventBase(eb_.get());
    return ok;
}

JvDocument::~JvDocument()
{
    openDocuments().erase(this);
    for (int fd : {listen_, data_})
        if (fd >= 0) {
            Tcl_DeleteFileHandler(fd);
            close(fd);
        }
    if (GetJVView() == frame_)
        JvSetActiveView(nullptr);
}

// ---------------------------------------------------------------- frame
BOOL JvDocFrame::CreateFrame(const std::string &title)
{
    if (!CreateEx(0, "AfxFrameOrView", title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT {0, 0, 800, 400},
                  nullptr, 0))
        return FALSE;
    RECT rc {0, 0, 1, 1};
    if (!timeline_.CreateTimeline(this, rc) || !status_.CreateEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, rc, this, 9996) ||
        !hbar_.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, rc, this, 9994) ||
        !vbar_.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, rc, this, 9995))
        return FALSE;
    SetMenu(AfxLoadMenu(301));
    timeline_.SetScrollBars(&hbar_, &vbar_);
    timeline_.onStatus = [this](int code) { showStatus(code); };
    GetClientRect(&rc);
    layout(rc.right, rc.bottom);
    return TRUE;
}

// the timeline with the vertical bar on its right and the horizontal one
// under it, the message pane at the bottom; the chart, once there, takes
// the lower half of the timeline's place, as wide as the timeline
void JvDocFrame::layout(int cx, int cy)
{
    int graphW = cx - kBarThickness, graphH = cy - kStatusHeight - kBarThickness;
    int timelineH = chart_ ? cy / 2 : graphH;
    if (chart_ && chart_->m_hWnd)
        chart_->MoveWindow(0, timelineH, graphW, graphH - timelineH);
    if (timeline_.m_hWnd)
        timeline_.MoveWindow(0, 0, graphW, timelineH);
    if (vbar_.m_hWnd)
        vbar_.MoveWindow(graphW, 0, kBarThickness, timelineH);
    if (hbar_.m_hWnd)
        hbar_.MoveWindow(0, graphH, graphW, kBarThickness);
    if (status_.m_hWnd)
        status_.MoveWindow(0, cy - kStatusHeight, cx, kStatusHeight);
}

LRESULT JvDocFrame::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg == CJvChartCtrl::kChartUpdate) {
        chartNews(w);
        return 0;
    }
    if (msg == WM_HSCROLL || msg == WM_VSCROLL) {
        UINT code = LOWORD(w);
        int pos = (int)HIWORD(w);
        if (msg == WM_HSCROLL)
            timeline_.OnHScroll(code, pos);
        else
            timeline_.OnVScroll(code, pos);
        return 0;
    }
    return CWnd::WindowProc(msg, w, l);
}

bool JvDocFrame::Print(const std::string &file, std::string &error)
{
    std::string title = (const char *)GetWindowText();
    if (title.rfind("Jevron - ", 0) == 0)
        title.erase(0, 9);
    return timeline_.PrintToFile(file, title, error);
}

BOOL JvDocFrame::OnCommand(WPARAM w, LPARAM l)
{
    switch (LOWORD(w)) {
    case ID_FILE_PRINT: {
        Tcl_Interp *interp = WinScriptInterp();
        const char *file = interp ? Tcl_GetVar2(interp, "jvGlobal", "printFile", TCL_GLOBAL_ONLY) : nullptr;
        std::string error;
        if (!Print(file && *file ? file : "jevron.ps", error))
            fprintf(stderr, "Jevron: %s\n", error.c_str());
        if (interp)
            Tcl_SetVar2(interp, "jvGlobal", "printResult", error.c_str(), TCL_GLOBAL_ONLY);
        return TRUE;
    }
    case ID_FILE_CLOSE: SendMessage(WM_CLOSE); return TRUE;
    default:
        // the menu bar's timeline commands
        return timeline_.OnCommand(w, l);
    }
}

// The chart's news: the time and value under the pointer in the message
// pane; a pack's results ready to chart open the chart row, or refresh it.
void JvDocFrame::chartNews(WPARAM kind)
{
    if (kind == CJvChartCtrl::kCursorMoved && chart_ && status_.m_hWnd) {
        double time;
        int value;
        chart_->Chart().GetCursorPos(time, value);
        char text[96];
        snprintf(text, sizeof text, "time %f value %d", time, value);
        status_.SetWindowText(text);
    } else if (kind == CJvChartCtrl::kResultsReady) {
        if (chart_) {
            chart_->ResultsReady();
            return;
        }
        chart_ = std::make_unique<CJvChartView>(&timeline_);
        RECT rc {0, 0, 1, 1};
        if (!chart_->CreateView(this, rc, kChartViewId)) {
            chart_.reset();
            return;
        }
        GetClientRect(&rc);
        layout(rc.right, rc.bottom);
    }
}

void JvDocFrame::Analyze()
{
    if (!analysis_) {
        auto dlg = std::make_unique<CAnalysisDlg>(this);
        dlg->Init(&timeline_, &doc_->mailbox_);
        if (dlg->NumPacks() == 0) {
            AfxMessageBox("No analysis packs loaded!");
            return;
        }
        analysis_ = std::move(dlg);
    }
    analysis_->Show();
}

// The news of the timeline in the message pane: for a selected event its
// time ("Time %.6gs", or "Time %.10g#" when the log numbers its events).
// A new visible interval goes to the chart.
void JvDocFrame::showStatus(int code)
{
    if (code == 1) {
        if (chart_)
            chart_->UpdateCtrl(false);
        return;
    }
    JVEventBase *eb = timeline_.EventBase();
    if (!eb || !status_.m_hWnd)
        return;
    char text[128] = "";
    JVCtxIter it = timeline_.Selected();
    if (code == 4 && it) {
        double t = (*it).timeStamp();
        if (eb->secsPerTick() == 1.0)
            snprintf(text, sizeof text, "Time %.10g#", t);
        else
            snprintf(text, sizeof text, "Time %.6gs", t);
    } else if (code == 3 && timeline_.IntervalPoints() >= 1) {
        double a, b;
        timeline_.GetSelInterval(a, b);
        if (eb->secsPerTick() == 1.0) {
            // numbered events: the ends rounded to whole ticks
            long long ta = (long long)std::floor(a + 0.5), tb = (long long)std::floor(b + 0.5);
            snprintf(text, sizeof text, "Interval [#%lld #%lld] Duration (%lld#)", ta, tb, tb - ta);
        } else {
            snprintf(text, sizeof text, "%s", FormatDuration("Interval", a, b).c_str());
        }
    } else if (code == 3) {
        return;  // no interval: the pane keeps what it showed
    }
    status_.SetWindowText(text);
}

void JvDocFrame::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    layout(cx, cy);
}

void JvDocFrame::OnActivate(UINT state, CWnd *other, BOOL minimized)
{
    CWnd::OnActivate(state, other, minimized);
    if (state)
        JvSetActiveView(this);
}

void JvDocFrame::PostNcDestroy()
{
    frames.erase(std::find(frames.begin(), frames.end(), this));
    if (GetJVView() == this)
        JvSetActiveView(nullptr);
    JvDocument *doc = doc_;
    doc->frame_ = nullptr;
    delete doc;
    delete this;
}

void JvDocFrame::ConnectionClose()
{
    doc_->CloseConnection();
}

void JvDocFrame::Merge(const char *file)
{
    std::string error;
    doc_->Merge(file, error);
}

bool JvDocFrame::Flag(JvViewFlag which)
{
    switch (which) {
    case kFlagTooltips: return timeline_.tooltips;
    case kFlagHideNonExec: return !timeline_.Option(CJevron::kOptNonExec);
    case kFlagTrackIncoming: return tracking_;
    case kFlagLockEvent: return timeline_.lockEventType != 0;
    case kFlagLockContext: return timeline_.lockContext != 0;
    }
    return false;
}

void JvDocFrame::SetFlag(JvViewFlag which, bool on)
{
    switch (which) {
    case kFlagTooltips: timeline_.tooltips = on; break;
    case kFlagHideNonExec: timeline_.SetOption(CJevron::kOptNonExec, !on); break;
    case kFlagTrackIncoming: tracking_ = on; break;
    case kFlagLockEvent: timeline_.lockEventType = on; break;
    case kFlagLockContext: timeline_.lockContext = on; break;
    }
}

void UpdateAllJevronViews()
{
    for (JvDocFrame *f : frames) {
        f->Timeline().Invalidate(TRUE);
        if (f->Chart())
            f->Chart()->Chart().Invalidate(TRUE);
    }
}
