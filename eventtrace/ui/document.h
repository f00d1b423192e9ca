// A visualiser document: one event base loaded from one or several ".jvr"
// logs or received live from a target, shown in a frame window: a
// splitter holding the document's view (the timeline with its scroll
// bars) in its first row and, once an analysis pack's results are charted,
// the chart view in its second, over a status bar of three panes (the
// message, the number of hidden contexts, the document's state). The frame
// is the active view for the Tcl commands while it is the last one opened
// or activated.
#pragma once

#include "analysis.h"
#include "chart.h"
#include "jevron.h"
#include "jvsplit.h"
#include "loadjob.h"
#include "timeline.h"

#include "winapi/winsock.h"

#include <functional>
#include <memory>
#include <netinet/in.h>
#include <netdb.h>
#include <string>
#include <vector>

class JvDocument;
class JvDocFrame;

// The view of a document, in the splitter's first row: the timeline and
// the scroll bars it uses. It follows the document's live connection: the
// sockets' notifications come here (kTargetNotify, kHostnameResolved) and
// the timeline's news go on from here to the frame and the chart below.
class CJevronView : public CWnd {
public:
    static const UINT kTargetNotify = WM_USER + 201, kHostnameResolved = WM_USER + 202;
    static const int kBarThickness = 16;
    explicit CJevronView(JvDocument *doc) : doc_(doc) {}
    CJevron &Timeline() { return timeline_; }
    JvDocument *Document() const { return doc_; }
    // the chart view of the splitter's second row, null while there is none
    CJvChartView *GetCompanion() const;
    // the frame found, and for a live document its notifications asked for
    void OnInitialUpdate();
    // the first activation gives the timeline its event base
    void OnActivateView(BOOL activate);
    // Tells the scripts what the tool bar can do: "jvViewActive active {
    // zoom-in zoom-out zoom-all hidden-non-executing tracking 1 thin }".
    void ToolBarUpdate(int active);
    // The document reads what is left and ends its collection; the state
    // pane says "COMPLETE".
    void ConnectionClose();
    // whether the visible interval follows data as they arrive
    bool tracking = true;

    int OnCreate(CREATESTRUCT *cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void PostNcDestroy() override { delete this; }

private:
    void onTargetNotify(LPARAM l);
    void onStatusUpdate(WPARAM kind);
    JvDocFrame *frame() const;
    JvDocument *doc_;
    CJevron timeline_;
    CScrollBar hbar_, vbar_;
    double lastEnd_ = 0.0;
    bool ebGiven_ = false;
};

// the document frame that holds a window (the window itself or one of its
// parents); null for a window outside any
JvDocFrame *JvFrameOf(CWnd *w);
// a file named relative to the working directory, as an absolute path
// (for telling the user where something was written)
std::string JvAbsolutePath(const std::string &file);

class JvDocFrame : public CWnd, public JvActiveView {
public:
    static const UINT kSplitterId = 59648, kStatusBarId = 59393;
    explicit JvDocFrame(JvDocument *doc) : doc_(doc) {}
    // the frame and its windows, hidden until shown
    BOOL CreateFrame(const std::string &title);
    CJevronView *View() const { return view_; }
    CJevron &Timeline() { return view_->Timeline(); }
    // the chart of the splitter's second row, null until a pack's results are charted
    CJvChartView *Chart() const;
    CJvSplit &Splitter() { return split_; }
    // the message pane's text, and the document state's (repainted at once)
    void SetStatus(const char *text);
    // a message the user must see (a log cut short): it stays in the pane
    // over the shown interval's news, until the user's own doings (a
    // selection, the pointer over an event) replace it
    void SetNotice(const std::string &text);
    void SetDocStateIndicator(const char *text);
    // the hidden-contexts pane: "%d hidden", empty when none is hidden
    void UpdateHiddenIndicator();

    void ZoomIn() override { Timeline().Zoom(false); }
    void ZoomOut() override { Timeline().Zoom(true); }
    void ZoomMax() override { Timeline().Model().ZoomPreset(kZoomAll); }
    void ShowEvent() override { Timeline().OnJvEventShow(); }
    // the analysis dialog, made and its packs loaded the first time
    void Analyze() override;
    void DisplayControl() override { Timeline().DispCtrl(); }
    void SetViewInterval(double start, double end) override { Timeline().Model().SetViewInterval(start, end); }
    void ConnectionClose() override { view_->ConnectionClose(); }
    void Merge(const char *file) override;
    JVEventBase *EventBase() override { return Timeline().EventBase(); }
    bool Flag(JvViewFlag which) override;
    void SetFlag(JvViewFlag which, bool on) override;

    void OnSize(UINT type, int cx, int cy) override;
    // the panes that follow the timeline come up to date as the frame paints
    void OnPaint(CDC *dc) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnActivate(UINT state, CWnd *other, BOOL minimized) override;
    void PostNcDestroy() override;
    // A document with a log received and not saved asks "Save changes to
    // <title>?" first: Yes saves it (File/Save As), Cancel keeps it open.
    void OnClose() override;
    // File/Open: a log chosen in the file chooser opens in a document of
    // its own (one already open comes to the front); one that does not
    // load is told in a message box (null)
    CDocument *OpenChosen();
    // File/Merge... (kMergeCommand): a log chosen in the "Merge" chooser is
    // loaded into this document's event base beside what it holds; one
    // that does not load is told ("Cannot merge <file>: <reason>") and the
    // document keeps what it showed. False when the chooser was cancelled.
    static const UINT kMergeCommand = 32960;
    bool MergeChosen();
    // the file chooser's "Save As" and the save; false when it did not save
    bool SaveAs();
    // The print command (ID_FILE_PRINT): there is no printer, the timeline
    // goes as PostScript to the file jvGlobal(printFile) of the scripts'
    // interpreter names ("jevron.ps" in the working directory when unset);
    // jvGlobal(printResult) is then empty, or the reason it failed. Save As
    // (ID_FILE_SAVE_AS) writes the log to a file chosen in the file dialog.
    // The menu bar (301): File's Print..., Save As... and Close; View's
    // entries are the timeline's commands.
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    bool Print(const std::string &file, std::string &error) override;

private:
    void layout(int cx, int cy);
    void onStatusUpdate(WPARAM kind);
    void onChartUpdate(WPARAM kind, LPARAM l);
    JvDocument *doc_;
    CJvSplit split_;
    std::string notice_;
    CStatusBar status_;
    CCreateContext ctx_;
    CJevronView *view_ = nullptr;
    std::unique_ptr<CAnalysisDlg> analysis_;
};

// A document of the template (below), which the application's document
// manager, File/Open and jvTargetDocCreate open it through: closing the
// application's window closes it too, asking first about a log received
// and not saved.
class JvDocument : public CDocument {
public:
    // Loads the log on a worker thread (its Tcl calls run here) and opens
    // the document's frame. Null with the reason in `error` when the log
    // does not load: no document is opened.
    static JvDocument *Open(const std::string &file, std::string &error);
    // A new, empty document listening for one target on the first free
    // port from 6164 (the port in `port`). It binds the loopback address
    // unless the scripts name another in jvGlobal(targetAddress), and
    // accepts only peers listed in jvGlobal(targetPeers) (by default
    // 127.0.0.1); others are closed at once and it goes on listening.
    static JvDocument *OpenLive(int &port, std::string &error);
    bool Live() const { return live_; }
    bool Collecting() const { return collecting_; }
    // The sockets' notifications go to `window` as `message`: read, urgent
    // data, accept and close.
    int RequestDataNotification(HWND window, UINT message);
    // A target connects: accepted when it is allowed, the collection
    // begun, the title its address and then (`message` to `window`) its
    // host name; the document takes no other connection.
    void AcceptConnection(HWND window, UINT message);
    void HostnameResolved();
    // Reads and parses what the target sent (at most 4096 bytes), with the
    // notifications paused meanwhile; a failure ends the connection.
    void ReadData();
    // The target's urgent end marker: what came before it is read, then the
    // collection ends.
    void UrgentData();
    // Takes what the target still sent and ends the live collection.
    void CloseConnection();
    bool HasDataSocket() const { return data_ >= 0; }
    // Loads a further log into the event base; false with the reason when
    // it does not load (what loaded before stays).
    bool Merge(const std::string &file, std::string &error);
    // the event base's warning about a log (cut short) in the frame's message
    // pane, when the load of `file` added one to those of `before`
    void tellWarning(const std::string &file, const std::string &before);
    // Writes the log to `path`: refused while a live collection runs, and for
    // a base merged from several logs; false with the reason.
    bool Save(const std::string &path, std::string &error);
    // a live upload received a log that was not saved since
    bool Modified() const { return modified_; }
    JVEventBase *EventBase() const { return eb_.get(); }
    JvMailbox &Mailbox() { return mailbox_; }
    const std::string &Title() const { return title_; }
    ~JvDocument() override;
    // "Save changes to <title>?" for a log received and not saved: Yes
    // saves it (the Save As chooser), No lets it go, Cancel keeps it
    BOOL SaveModified() override;
    // the frame goes, and this document with it
    void OnCloseDocument() override;
    // the frame shown and made the active view
    void ActivateFrame() override;

private:
    friend class JvDocFrame;
    JvDocument() {}
    static JvDocument *create(std::string &error);
    // Loads the log on a worker; the steps of `meanwhile` that this thread
    // ran while it waited are taken off the list (JvLoadJob::Wait).
    bool load(const std::string &file, std::string &error, std::vector<std::function<void()>> *meanwhile = nullptr);
    // the frame made (hidden) and shown, both at once in makeFrame; a frame
    // made for a log that did not load goes again (dropFrame)
    bool makeFrame(const std::string &title);
    bool buildFrame(const std::string &title);
    void showFrame();
    void dropFrame();
    void setTitle(const std::string &title);
    int readEventData();
    void disconnect();
    void updateViews();
    bool live_ = false, collecting_ = false, closing_ = false, modified_ = false;
    int listen_ = -1, data_ = -1, port_ = -1;
    HWND notifyWnd_ = nullptr;
    UINT notifyMsg_ = 0;
    sockaddr_in peer_ {};
    alignas(hostent) char hostEntry_[MAXGETHOSTSTRUCT] {};
    char hostName_[64] {};
    std::string address_, title_;
    HANDLE hostRequest_ = nullptr;
    std::unique_ptr<JVEventBase> eb_;
    JvOwnerThreadLink *link_ = nullptr;  // the base's, which owns it
    JvMailbox mailbox_;
    JvDocFrame *frame_ = nullptr;
};

// The template of the visualiser's documents (301: "Jevron event logs
// (*.jvr)", ".jvr"), registered with the application when the library is
// attached and never removed. A file opens into a document of its own, a
// null path makes a live-upload document; a file that does not load is
// told in a message box ("Cannot open <file>: <reason>").
class CJevronDocTemplate : public CMultiDocTemplate {
public:
    static const UINT kResource = 301;
    CJevronDocTemplate() : CMultiDocTemplate(kResource, nullptr, nullptr, nullptr) {}
    // (The layer's MatchDocType is the visualiser's: a log already open is
    // its document, ".jvr" in any case is its own type, any other file is
    // still tried, as foreign: a log need not be named so.)
    CDocument *OpenDocumentFile(const char *path, BOOL visible = TRUE) override;
};
// the one template, made at the first call
CJevronDocTemplate *JvDocTemplate();
// The template made and added to the application's templates (once).
void RegisterJevronTemplate();
