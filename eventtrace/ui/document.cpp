// Documents, their frames and views: logs opened and merged on workers,
// live uploads on the window thread driven by the sockets' notifications.
#include "document.h"
#include "axis.h"
#include "loadprogress.h"

#include "winapi/filedialog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// how long a load runs before its progress dialog shows
constexpr std::chrono::milliseconds kLoadDialogDelay {250};
// the notifications asked for: read, urgent data, accept and close on
// the listening socket; read, urgent data and close on the target's
const long kListenEvents = FD_READ | FD_OOB | FD_ACCEPT | FD_CLOSE, kDataEvents = FD_READ | FD_OOB | FD_CLOSE;

// the open documents' frames, for redrawing them all
std::vector<JvDocFrame *> frames;

// A live upload's capture copy goes with its event base; a script that
// ends without closing its document never runs that destructor, so the
// copies of the documents still open (the template's) are removed when
// the process exits (the windows and bases are not torn down then: the
// display may already be gone).
void removeCaptureCopies()
{
    for (CDocument *open : JvDocTemplate()->docs_) {
        auto *doc = static_cast<JvDocument *>(open);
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

// The event search's names (the start-up script's eventSearchNames), made
// while a log loads: the load's end asks for them (searchListUpdate) and
// would otherwise wait while they are made from the whole dictionary.
void searchNamesEarly(Tcl_Interp *interp)
{
    if (!interp || !Tcl_FindCommand(interp, "eventSearchNames", nullptr, TCL_GLOBAL_ONLY))
        return;
    Tcl_InterpState state = Tcl_SaveInterpState(interp, TCL_OK);
    Tcl_EvalEx(interp, "eventSearchNames", -1, TCL_EVAL_GLOBAL);
    Tcl_RestoreInterpState(interp, state);
}

// The fonts the frame's first picture draws its texts in (the system font
// of the menu bar, the ruler and the labels, and every window's own),
// opened while a log loads, with the printable characters' glyphs made:
// the process's first use of a font opens it and of a glyph renders it.
void fontsEarly(CWnd *frame)
{
    static const std::string printable = [] {
        std::string s;
        for (char c = ' '; c <= '~'; c++)
            s += c;
        return s;
    }();
    std::vector<HFONT> fonts {GetStockFont(SYSTEM_FONT)};
    std::vector<CWnd *> windows {frame};
    while (!windows.empty()) {
        CWnd *w = windows.back();
        windows.pop_back();
        if (!w)
            continue;
        if (HFONT f = w->GetFont(); f && std::find(fonts.begin(), fonts.end(), f) == fonts.end())
            fonts.push_back(f);
        for (CWnd *k = w->GetWindow(GW_CHILD); k; k = k->GetWindow(GW_HWNDNEXT))
            windows.push_back(k);
    }
    CWindowDC dc(nullptr);
    for (HFONT f : fonts) {
        CFont *old = dc.SelectObject(CFont::FromHandle(f));
        dc.GetTextExtent(printable.c_str());
        dc.SelectObject(old);
    }
}

std::string scriptSetting(const char *key, const char *fallback)
{
    const char *v = WinScriptInterp() ? Tcl_GetVar2(WinScriptInterp(), "jvGlobal", key, TCL_GLOBAL_ONLY) : nullptr;
    return v && *v ? v : fallback;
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
    doc->link_ = new JvOwnerThreadLink(JvTclInterp(), &doc->mailbox_);
    doc->eb_->tclLinkSet(doc->link_);
    static bool cleanupRegistered = atexit(removeCaptureCopies) == 0;
    (void)cleanupRegistered;
    JvDocTemplate()->AddDocument(doc.get());
    return doc.release();
}

JvDocument *JvDocument::Open(const std::string &file, std::string &error)
{
    std::unique_ptr<JvDocument> doc(create(error));
    if (!doc)
        return nullptr;
    // What the open needs and the log does not is made on this thread while
    // the worker loads: the frame (hidden until the log has loaded), the
    // timeline's drawing resources, the event search's names and the fonts.
    const std::string title = "Jevron - " + tail(file);
    bool framed = false;
    std::vector<std::function<void()>> meanwhile {
        [&] { framed = doc->buildFrame(title); },
        [&] { CJevron::PrepareGraphEarly(doc->EventBase()->tclInterp()); },
        [&] { searchNamesEarly(doc->EventBase()->tclInterp()); },
        [&] {
            if (framed)
                fontsEarly(doc->frame_);
        },
    };
    bool loaded = doc->load(file, error, &meanwhile);
    for (auto &step : meanwhile)
        step();
    if (!loaded) {
        doc->dropFrame();
        return nullptr;
    }
    if (!framed) {
        error = "cannot make the document's window";
        doc->dropFrame();
        return nullptr;
    }
    doc->SetPathName(file.c_str());
    doc->showFrame();
    // a log cut short opens with what it holds, and says so where the user
    // looks, with the byte where it stops
    doc->tellWarning(file, "");
    // a loaded log leaves no status message behind
    if (Tcl_Interp *scripts = WinScriptInterp()) {
        Tcl_InterpState state = Tcl_SaveInterpState(scripts, TCL_OK);
        Tcl_EvalEx(scripts, "statusMessageSet -normal \"\"", -1, TCL_EVAL_GLOBAL);
        Tcl_RestoreInterpState(scripts, state);
    }
    return doc.release();
}

bool JvDocument::makeFrame(const std::string &title)
{
    if (!buildFrame(title))
        return false;
    showFrame();
    return true;
}

bool JvDocument::buildFrame(const std::string &title)
{
    title_ = title;
    auto *frame = new JvDocFrame(this);
    if (!frame->CreateFrame(title)) {
        // the window takes the frame with it; without one it goes here
        if (frame->m_hWnd)
            frame->DestroyWindow();
        else
            delete frame;
        return false;
    }
    frame_ = frame;
    frames.push_back(frame);
    return true;
}

void JvDocument::showFrame()
{
    frame_->ShowWindow(SW_SHOW);
    frame_->View()->OnInitialUpdate();
    frame_->View()->OnActivateView(TRUE);
    JvSetActiveView(frame_);
}

void JvDocument::dropFrame()
{
    // the frame goes without this document, which its caller deletes
    if (JvDocFrame *frame = frame_) {
        frame_ = nullptr;
        frame->DestroyWindow();
    }
}

void JvDocument::setTitle(const std::string &title)
{
    title_ = title;
    if (frame_)
        frame_->SetWindowText(title.c_str());
}

void JvDocument::updateViews()
{
    if (!frame_)
        return;
    CJevron &t = frame_->Timeline();
    t.EventBaseChanged();
    if (CJvChartView *chart = frame_->Chart())
        chart->Chart().Invalidate(TRUE);
}

// ---------------------------------------------------------------- live upload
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
    doc->listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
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
    doc->port_ = port;
    doc->live_ = doc->collecting_ = true;
    char title[64];
    snprintf(title, sizeof title, "Waiting for connection (port %d)...", port);
    if (!doc->makeFrame(title)) {
        error = "cannot make the document's window";
        return nullptr;
    }
    return doc.release();
}

int JvDocument::RequestDataNotification(HWND window, UINT message)
{
    notifyWnd_ = window;
    notifyMsg_ = message;
    if (data_ >= 0)
        WSAAsyncSelect(data_, window, message, kDataEvents);
    else if (listen_ >= 0)
        WSAAsyncSelect(listen_, window, message, kListenEvents);
    return 1;
}

void JvDocument::AcceptConnection(HWND window, UINT message)
{
    if (listen_ < 0)
        return;
    socklen_t len = sizeof peer_;
    int fd = accept4(listen_, (sockaddr *)&peer_, &len, SOCK_CLOEXEC);
    if (fd < 0) {
        // the peer went again before its connection was taken: wait on
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED)
            AfxMessageBox("Could not accept target connection");
        return;
    }
    // only the listed peers may send a log; the others are closed at once
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &peer_.sin_addr, text, sizeof text);
    std::string who = text;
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
        AfxMessageBox(e.message());
        close(fd);
        return;
    }
    data_ = fd;
    // the address, highest byte first, until the host name is known
    uint32_t host = ntohl(peer_.sin_addr.s_addr);
    char dotted[32];
    snprintf(dotted, sizeof dotted, "%d.%d.%d.%d", host >> 24 & 0xFF, host >> 16 & 0xFF, host >> 8 & 0xFF, host & 0xFF);
    address_ = dotted;
    setTitle(address_);
    if (window) {
        if (hostRequest_)
            WSACancelAsyncRequest(hostRequest_);
        hostRequest_ = WSAAsyncGetHostByAddr(window, message, (const char *)&peer_.sin_addr, 4, AF_INET, hostEntry_,
                                             sizeof hostEntry_);
    }
    // one target a document: the listening socket goes
    closesocket(listen_);
    listen_ = -1;
    WSAAsyncSelect(data_, notifyWnd_, notifyMsg_, kDataEvents);
    // what it sends is worth saving
    modified_ = true;
}

void JvDocument::HostnameResolved()
{
    auto *h = (hostent *)hostEntry_;
    hostRequest_ = nullptr;
    if (!h->h_name)
        return;
    snprintf(hostName_, sizeof hostName_, "%.63s", h->h_name);
    setTitle(hostName_);
}

int JvDocument::readEventData()
{
    int r;
    try {
        r = eb_->readEventData(data_);
    } catch (const jv_error &e) {
        AfxMessageBox(e.message());
        r = -1;
    }
    updateViews();
    return r;
}

void JvDocument::ReadData()
{
    if (data_ < 0)
        return;
    // no notifications while reading; asked again after, a long stream is
    // read in chunks between the other window messages
    WSAAsyncSelect(data_, nullptr, 0, 0);
    int r = readEventData();
    if (data_ >= 0)
        WSAAsyncSelect(data_, notifyWnd_, notifyMsg_, kDataEvents);
    if (r < 0)
        disconnect();
}

void JvDocument::UrgentData()
{
    if (data_ < 0)
        return;
    try {
        eb_->handleException(data_);
    } catch (const jv_error &e) {
        AfxMessageBox(e.message());
    }
    CloseConnection();
}

void JvDocument::CloseConnection()
{
    if (!collecting_)
        return;
    if (data_ >= 0)
        readEventData();
    disconnect();
}

void JvDocument::disconnect()
{
    if (data_ >= 0) {
        WSAAsyncSelect(data_, nullptr, 0, 0);
        try {
            eb_->endCollection(data_);
        } catch (const jv_error &e) {
            AfxMessageBox(e.message());
        }
        closesocket(data_);
        data_ = -1;
    }
    collecting_ = false;
    updateViews();
}

bool JvDocument::load(const std::string &file, std::string &error, std::vector<std::function<void()>> *meanwhile)
{
    if (frame_)
        frame_->Timeline().busy = true;
    // the worker reads the event dictionary from a copy made here (it does
    // not change while the load runs)
    link_->Snapshot("jvEventInfo");
    JvLoadJob job(eb_.get(), &mailbox_);
    job.Start(file);
    link_->SnapshotFill();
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
    bool ok = job.Wait(
        [&](long done, long total) {
            if (!tried && std::chrono::steady_clock::now() - began >= kLoadDialogDelay) {
                tried = true;
                shown = dialog.Show(AfxGetMainWnd());
            }
            if (!shown)
                return;
            dialog.Progress(done, total);
            while (winapi::pumpOnce(0)) {
            }
        },
        meanwhile, kLoadDialogDelay);
    link_->DropSnapshot();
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
    std::string before = eb_ ? eb_->warning() : "";
    bool ok = load(file, error);
    updateViews();
    if (ok)
        tellWarning(file, before);
    return ok;
}

void JvDocument::tellWarning(const std::string &file, const std::string &before)
{
    std::string w = eb_ ? eb_->warning() : "";
    if (!frame_ || w.empty() || w == before)
        return;
    // what this load added to the base's warnings
    if (!before.empty() && w.compare(0, before.size(), before) == 0)
        w = w.substr(std::min(w.size(), before.size() + 2));
    frame_->SetNotice(tail(file) + ": " + w);
}

bool JvDocument::Save(const std::string &path, std::string &error)
{
    if (live_ && collecting_) {
        error = "Cannot save event log until collection is complete.";
        return false;
    }
    if (AfxGetApp())
        AfxGetApp()->BeginWaitCursor();
    bool ok = true;
    try {
        eb_->saveAs(path);
    } catch (const jv_error &e) {
        error = e.message();
        ok = false;
    }
    if (AfxGetApp())
        AfxGetApp()->EndWaitCursor();
    if (ok)
        modified_ = false;
    return ok;
}

JvDocument::~JvDocument()
{
    closing_ = true;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
    for (int fd : {listen_, data_})
        if (fd >= 0)
            closesocket(fd);
    if (hostRequest_)
        WSACancelAsyncRequest(hostRequest_);
    if (frame_ && GetJVView() == frame_)
        JvSetActiveView(nullptr);
}

BOOL JvDocument::SaveModified()
{
    if (!modified_ || !frame_)
        return TRUE;
    std::string ask = "Save changes to " + std::string((const char *)frame_->GetWindowText()) + "?";
    int answer = AfxMessageBox(ask.c_str(), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    return answer == IDNO || (answer == IDYES && frame_->SaveAs());
}

void JvDocument::OnCloseDocument()
{
    closing_ = true;
    // the frame's end deletes its document
    if (frame_)
        frame_->DestroyWindow();
    else
        delete this;
}

void JvDocument::ActivateFrame()
{
    if (!frame_)
        return;
    frame_->ShowWindow(SW_SHOW);
    frame_->SetActiveWindow();
    JvSetActiveView(frame_);
}

// ---------------------------------------------------------------- template
CJevronDocTemplate *JvDocTemplate()
{
    static auto *tmpl = new CJevronDocTemplate;
    return tmpl;
}

void RegisterJevronTemplate()
{
    static bool registered = false;
    if (registered || !AfxGetApp())
        return;
    AfxGetApp()->AddDocTemplate(JvDocTemplate());
    registered = true;
}

CDocument *CJevronDocTemplate::OpenDocumentFile(const char *path, BOOL)
{
    std::string error;
    if (!path) {
        int port;
        JvDocument *doc = JvDocument::OpenLive(port, error);
        if (!doc)
            AfxMessageBox(error.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return doc;
    }
    JvDocument *doc = JvDocument::Open(path, error);
    if (!doc) {
        std::string said = std::string("Cannot open ") + path + ": " + (error.empty() ? "not an event log" : error);
        AfxMessageBox(said.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    return doc;
}

// ---------------------------------------------------------------- view
int CJevronView::OnCreate(CREATESTRUCT *cs)
{
    if (CWnd::OnCreate(cs) < 0)
        return -1;
    RECT rc {0, 0, 1, 1};
    if (!timeline_.CreateTimeline(this, rc) || !hbar_.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, rc, this, 9994) ||
        !vbar_.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, rc, this, 9995))
        return -1;
    timeline_.SetScrollBars(&hbar_, &vbar_);
    return 0;
}

// the timeline with the vertical bar on its right and the horizontal one under it
void CJevronView::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    int w = std::max(0, cx - kBarThickness), h = std::max(0, cy - kBarThickness);
    if (timeline_.m_hWnd)
        timeline_.MoveWindow(0, 0, w, h);
    if (vbar_.m_hWnd)
        vbar_.MoveWindow(w, 0, kBarThickness, h);
    if (hbar_.m_hWnd)
        hbar_.MoveWindow(0, h, w, kBarThickness);
    timeline_.ScrollBarAdjust();
}

JvDocFrame *JvFrameOf(CWnd *w)
{
    for (; w; w = w->GetParent())
        if (auto *f = dynamic_cast<JvDocFrame *>(w))
            return f;
    return nullptr;
}

std::string JvAbsolutePath(const std::string &file)
{
    char where[4096];
    if (!file.empty() && file[0] != '/' && getcwd(where, sizeof where))
        return std::string(where) + "/" + file;
    return file;
}

JvDocFrame *CJevronView::frame() const
{
    return JvFrameOf(GetParent());
}

CJvChartView *CJevronView::GetCompanion() const
{
    for (CWnd *w = GetParent(); w; w = w->GetParent())
        if (auto *split = dynamic_cast<CJvSplit *>(w)) {
            if (split->GetPane(0, 0) == this && split->GetRowCount() > 1)
                return dynamic_cast<CJvChartView *>(split->GetPane(1, 0));
            return nullptr;
        }
    return nullptr;
}

void CJevronView::OnInitialUpdate()
{
    if (doc_->Live())
        doc_->RequestDataNotification(m_hWnd, kTargetNotify);
    else if (JvDocFrame *f = frame())
        f->SetDocStateIndicator("");
}

void CJevronView::OnActivateView(BOOL activate)
{
    if (!ebGiven_) {
        ebGiven_ = true;
        timeline_.SetEventBase(doc_->EventBase());
    }
    ToolBarUpdate(activate);
    if (activate)
        timeline_.OnQueryNewPalette();
}

void CJevronView::ToolBarUpdate(int active)
{
    Tcl_Interp *scripts = WinScriptInterp();
    JVEventBase *eb = timeline_.EventBase();
    if (!scripts || !eb)
        return;
    double start = timeline_.viewStart(), end = timeline_.viewEnd();
    int zoomIn = (end - start) / timeline_.m_zoomFactor >= 1e-06;
    int whole = !(start == eb->startTime() && end == eb->endTime());
    char cmd[128];
    snprintf(cmd, sizeof cmd, "jvViewActive %d { %d %d %d %d %d %d %d }", active ? 1 : 0, zoomIn, whole, whole,
             timeline_.Option(CJevron::kOptNonExec) ? 0 : 1, tracking ? 1 : 0, 1, (int)eb->thinMode());
    // what the scripts do with it is their affair; a command's result stays
    Tcl_InterpState state = Tcl_SaveInterpState(scripts, TCL_OK);
    Tcl_EvalEx(scripts, cmd, -1, TCL_EVAL_GLOBAL);
    Tcl_RestoreInterpState(scripts, state);
}

void CJevronView::ConnectionClose()
{
    doc_->CloseConnection();
    if (JvDocFrame *f = frame())
        f->SetDocStateIndicator("COMPLETE");
    if (GetJVView() == frame())
        ToolBarUpdate(1);
}

void CJevronView::onTargetNotify(LPARAM l)
{
    int event = WSAGETSELECTEVENT(l), error = WSAGETSELECTERROR(l);
    JvDocFrame *f = frame();
    if (error) {
        char text[64];
        snprintf(text, sizeof text, "ERROR: 0x%08x.0x%08x", event, error);
        if (f)
            f->SetDocStateIndicator(text);
        ConnectionClose();
    }
    switch (event) {
    case FD_ACCEPT:
        if (f)
            f->SetDocStateIndicator("CONNECTING");
        doc_->AcceptConnection(m_hWnd, kHostnameResolved);
        break;
    case FD_READ:
    case FD_CLOSE:
    case FD_OOB: {
        if (event == FD_READ) {
            if (f)
                f->SetDocStateIndicator("READING");
            doc_->ReadData();
        } else if (event == FD_OOB) {
            // the target's end marker: what came before it, then the end
            doc_->UrgentData();
            if (f)
                f->SetDocStateIndicator("COMPLETE");
        } else {
            ConnectionClose();
        }
        timeline_.Invalidate(TRUE);
        JVEventBase *eb = doc_->EventBase();
        double end = eb->endTime();
        if (end > lastEnd_) {
            // the new data come into view when tracking, and the first always
            if (tracking || lastEnd_ == 0.0)
                timeline_.Model().SetViewInterval(lastEnd_, end);
            lastEnd_ = end;
        }
        break;
    }
    default: break;
    }
    if (doc_->HasDataSocket() && f)
        f->SetDocStateIndicator("WAITING");
}

void CJevronView::onStatusUpdate(WPARAM kind)
{
    if (JvDocFrame *f = frame())
        f->PostMessage(CJevron::kStatusUpdate, kind, 0);
    if (CJvChartView *chart = GetCompanion())
        chart->PostMessage(CJevron::kStatusUpdate, kind, 0);
    if (kind == 1)
        ToolBarUpdate(GetJVView() == frame());
}

LRESULT CJevronView::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_HSCROLL: timeline_.OnHScroll(LOWORD(w), (int)(short)HIWORD(w)); return 0;
    case WM_VSCROLL: timeline_.OnVScroll(LOWORD(w), (int)(short)HIWORD(w)); return 0;
    case kTargetNotify: onTargetNotify(l); return 0;
    case kHostnameResolved:
        if (WSAGETASYNCERROR(l) == 0)
            doc_->HostnameResolved();
        return 0;
    case CJevron::kStatusUpdate: onStatusUpdate(w); return 0;
    default: return CWnd::WindowProc(msg, w, l);
    }
}

// ---------------------------------------------------------------- frame
// Where a new frame goes: at the screen's corner, unless the script has a
// main window up; then just under its menu bar, which a frame at the corner
// covered (the main window's menus were out of the user's reach until the
// frame was moved). Low on the screen, the frame is made shorter rather
// than moved up over the bar.
static RECT newFrameRect()
{
    const int w = 800, h = 400;
    CWnd *main = AfxGetMainWnd();
    if (!main || !main->m_hWnd || !main->IsWindowVisible() || dynamic_cast<JvDocFrame *>(main))
        return RECT {0, 0, w, h};
    RECT outer;
    main->GetWindowRect(&outer);
    POINT client {0, 0};
    main->ClientToScreen(&client);
    // (the window manager hangs the new frame's title bar and border above
    // its place: room for them is left under the menu bar)
    int top = client.y + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CXFRAME);
    int sh = GetSystemMetrics(SM_CYSCREEN);
    int height = sh > 0 ? std::max(200, std::min<int>(h, sh - top)) : h;
    return RECT {outer.left, top, outer.left + w, top + height};
}

BOOL JvDocFrame::CreateFrame(const std::string &title)
{
    if (!CreateEx(0, "AfxFrameOrView", title.c_str(), WS_OVERLAPPEDWINDOW, newFrameRect(), nullptr, 0))
        return FALSE;
    SetMenu(AfxLoadMenu(301));
    static const UINT indicators[] = {0, 32951, 32948};
    if (!status_.Create(this, CBRS_ALIGN_BOTTOM, kStatusBarId) || !status_.SetIndicators(indicators, 3))
        return FALSE;
    status_.SetPaneText(0, "");
    ctx_.newView = [this]() -> CWnd * { return new CJevronView(doc_); };
    // the second row is the chart's, showing the interval of the timeline above it
    split_.chartView = [this]() -> CWnd * { return new CJvChartView(&view_->Timeline()); };
    if (!split_.CreateDynamic(this, 2, 1, SIZE {10, 10}, &ctx_, kSplitterId) ||
        !split_.CreateView(0, 0, nullptr, SIZE {0, 0}, nullptr))
        return FALSE;
    view_ = dynamic_cast<CJevronView *>(split_.GetPane(0, 0));
    RECT rc;
    GetClientRect(&rc);
    layout(rc.right, rc.bottom);
    return view_ != nullptr;
}

CJvChartView *JvDocFrame::Chart() const
{
    return split_.GetRowCount() > 1 ? dynamic_cast<CJvChartView *>(split_.GetPane(1, 0)) : nullptr;
}

// the splitter over the status bar
void JvDocFrame::layout(int cx, int cy)
{
    int bar = status_.m_hWnd ? status_.Thickness() : 0;
    if (status_.m_hWnd)
        status_.MoveWindow(0, cy - bar, cx, bar);
    if (split_.m_hWnd)
        split_.MoveWindow(0, 0, cx, std::max(0, cy - bar));
}

void JvDocFrame::SetStatus(const char *text)
{
    status_.SetPaneText(0, text);
}

void JvDocFrame::SetNotice(const std::string &text)
{
    notice_ = text;
    SetStatus(text.c_str());
}

void JvDocFrame::SetDocStateIndicator(const char *text)
{
    status_.SetPaneText(2, text);
    status_.UpdateWindow();
}

void JvDocFrame::UpdateHiddenIndicator()
{
    int n = view_ ? Timeline().nHiddenCtx() : 0;
    char text[32] = "";
    if (n >= 1)
        snprintf(text, sizeof text, "%d hidden", n);
    if (status_.GetPaneText(1) != text)
        status_.SetPaneText(1, text);
}

LRESULT JvDocFrame::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg == CJvChartCtrl::kChartUpdate) {
        onChartUpdate(w, l);
        return 0;
    }
    if (msg == CJevron::kStatusUpdate) {
        onStatusUpdate(w);
        return 0;
    }
    return CWnd::WindowProc(msg, w, l);
}

bool JvDocFrame::Print(const std::string &file, std::string &error)
{
    std::string title = (const char *)GetWindowText();
    if (title.rfind("Jevron - ", 0) == 0)
        title.erase(0, 9);
    return Timeline().PrintToFile(file, title, error);
}

BOOL JvDocFrame::OnCommand(WPARAM w, LPARAM l)
{
    switch (LOWORD(w)) {
    case ID_FILE_PRINT: {
        Tcl_Interp *interp = WinScriptInterp();
        const char *file = interp ? Tcl_GetVar2(interp, "jvGlobal", "printFile", TCL_GLOBAL_ONLY) : nullptr;
        std::string error, to = file && *file ? file : "jevron.ps";
        // the user chose Print...: the message pane says where the page
        // went (a file in the working directory unless the scripts named
        // one), or why it did not
        if (Print(to, error)) {
            SetStatus(("Printed to " + JvAbsolutePath(to)).c_str());
        } else {
            fprintf(stderr, "Jevron: %s\n", error.c_str());
            SetStatus(("Not printed: " + error).c_str());
        }
        if (interp)
            Tcl_SetVar2(interp, "jvGlobal", "printResult", error.c_str(), TCL_GLOBAL_ONLY);
        return TRUE;
    }
    case ID_FILE_OPEN: OpenChosen(); return TRUE;
    case kMergeCommand: MergeChosen(); return TRUE;
    // a log is never written back over the file it was read from (nor has
    // a live upload a file): Save asks where, as Save As does
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS: SaveAs(); return TRUE;
    case ID_FILE_CLOSE: SendMessage(WM_CLOSE); return TRUE;
    default:
        // the menu bar's timeline commands
        return Timeline().OnCommand(w, l);
    }
}

// The chart's news: the time and value under the pointer in the message
// pane; a pack's results ready to chart open the chart row at half the
// frame's height, or refresh it.
void JvDocFrame::onChartUpdate(WPARAM kind, LPARAM l)
{
    CJvChartView *chart = Chart();
    if (kind == CJvChartCtrl::kCursorMoved && chart) {
        double time;
        int value;
        chart->Chart().GetCursorPos(time, value);
        char text[96];
        snprintf(text, sizeof text, "time %f value %d", time, value);
        SetStatus(text);
    } else if (kind == CJvChartCtrl::kResultsReady) {
        if (chart) {
            chart->PostMessage(CJvChartCtrl::kChartUpdate, kind, l);
            return;
        }
        RECT rc;
        GetClientRect(&rc);
        split_.SplitRow(rc.bottom / 2);
    }
}

void JvDocFrame::Analyze()
{
    if (!analysis_) {
        auto dlg = std::make_unique<CAnalysisDlg>(this);
        dlg->Init(&Timeline(), &doc_->Mailbox());
        if (dlg->NumPacks() == 0) {
            AfxMessageBox("No analysis packs loaded!");
            return;
        }
        analysis_ = std::move(dlg);
    }
    analysis_->Show();
}

// The timeline's news in the message pane: the interval shown or selected,
// the event under the mouse (its eventFormat2 text), the selected event's
// time ("Time %.6gs", or "Time %.10g#" when the log numbers its events).
void JvDocFrame::onStatusUpdate(WPARAM kind)
{
    UpdateHiddenIndicator();
    JVEventBase *eb = view_ ? Timeline().EventBase() : nullptr;
    if (!eb)
        return;
    CJevron &t = Timeline();
    bool ticks = eb->secsPerTick() == 1.0;
    char text[256] = "";
    if (kind == 1 || kind == 3) {
        double a = t.viewStart(), b = t.viewEnd();
        if (kind == 3) {
            if (t.IntervalPoints() < 1)
                return;  // no interval: the pane keeps what it showed
            t.GetSelInterval(a, b);
        }
        if (ticks) {
            // numbered events: the ends rounded to whole ticks
            long long ta = (long long)std::floor(a + 0.5), tb = (long long)std::floor(b + 0.5);
            snprintf(text, sizeof text, "%s [#%lld #%lld] Duration (%lld#)", "Interval", ta, tb, tb - ta);
        } else {
            snprintf(text, sizeof text, "%s", FormatDuration("Interval", a, b).c_str());
        }
    } else if (kind == 2) {
        JVCtxIter it = t.Hover();
        snprintf(text, sizeof text, "%s", it ? eb->eventApplyTclCmd(it, "eventFormat2").c_str() : "<unknown>");
    } else if (kind == 4) {
        JVCtxIter it = t.Selected();
        if (it)
            snprintf(text, sizeof text, ticks ? "Time %.10g#" : "Time %.6gs", (*it).timeStamp());
    }
    // the view's own interval does not cover a notice; the user's doings do
    if (kind == 1 && !notice_.empty())
        return;
    notice_.clear();
    SetStatus(text);
}

void JvDocFrame::OnPaint(CDC *dc)
{
    CWnd::OnPaint(dc);
    UpdateHiddenIndicator();
}

namespace {
const char kLogFilter[] = "Jevron event logs (*.jvr)|*.jvr|All files (*)|*||";
}

CDocument *JvDocFrame::OpenChosen()
{
    CFileDialog dialog(TRUE, "jvr", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kLogFilter, this);
    if (dialog.DoModal() != IDOK)
        return nullptr;
    std::string path = dialog.GetPathName();
    // a log already open is brought to the front, not opened twice
    CDocument *open = nullptr;
    if (JvDocTemplate()->MatchDocType(path.c_str(), open) == CDocTemplate::yesAlreadyOpen && open) {
        open->ActivateFrame();
        return open;
    }
    return JvDocTemplate()->OpenDocumentFile(path.c_str());
}

bool JvDocFrame::MergeChosen()
{
    CFileDialog dialog(TRUE, "jvr", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kLogFilter, this);
    dialog.title_ = "Merge";
    if (dialog.DoModal() != IDOK)
        return false;
    Merge(dialog.GetPathName().c_str());
    return true;
}

bool JvDocFrame::SaveAs()
{
    // a log is saved, never opened, here: no read-only choice
    CFileDialog dialog(FALSE, "jvr", nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, kLogFilter, this);
    if (dialog.DoModal() != IDOK)
        return false;
    std::string error;
    const std::string path = dialog.GetPathName();
    if (!doc_->Save(path, error)) {
        AfxMessageBox(error.c_str());
        return false;
    }
    // the frame now shows the log under its new name: the title says so,
    // and opening that file again brings this frame up
    doc_->SetPathName(path.c_str());
    doc_->setTitle("Jevron - " + tail(path));
    return true;
}

void JvDocFrame::OnClose()
{
    if (doc_->SaveModified())
        CWnd::OnClose();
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
    if (view_)
        view_->OnActivateView(state != 0);
}

void JvDocFrame::PostNcDestroy()
{
    auto at = std::find(frames.begin(), frames.end(), this);
    if (at != frames.end())
        frames.erase(at);
    if (GetJVView() == this)
        JvSetActiveView(nullptr);
    if (JvDocument *doc = doc_; doc && doc->frame_ == this) {
        doc->frame_ = nullptr;
        delete doc;
    }
    delete this;
}

void JvDocFrame::Merge(const char *file)
{
    std::string error;
    if (!doc_->Merge(file, error)) {
        std::string said = std::string("Cannot merge ") + file + ": " + (error.empty() ? "not an event log" : error);
        AfxMessageBox(said.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
}

bool JvDocFrame::Flag(JvViewFlag which)
{
    switch (which) {
    case kFlagTooltips: return Timeline().tooltips;
    case kFlagHideNonExec: return !Timeline().Option(CJevron::kOptNonExec);
    case kFlagTrackIncoming: return view_->tracking;
    case kFlagLockEvent: return Timeline().lockEventType != 0;
    case kFlagLockContext: return Timeline().lockContext != 0;
    }
    return false;
}

void JvDocFrame::SetFlag(JvViewFlag which, bool on)
{
    switch (which) {
    case kFlagTooltips: Timeline().tooltips = on; break;
    case kFlagHideNonExec: Timeline().HideNonEx(on); break;
    case kFlagTrackIncoming: view_->tracking = on; break;
    case kFlagLockEvent: Timeline().lockEventType = on; break;
    case kFlagLockContext: Timeline().lockContext = on; break;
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
