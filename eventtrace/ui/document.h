// A visualiser document: one event base loaded from one or several ".jvr"
// logs, shown in a frame window holding its timeline. The frame is the
// active view for the Tcl commands while it is the last one opened or
// activated.
#pragma once

#include "analysis.h"
#include "chart.h"
#include "jevron.h"
#include "loadjob.h"
#include "timeline.h"

#include <memory>
#include <string>

class JvDocument;

class JvDocFrame : public CWnd, public JvActiveView {
public:
    static const int kStatusHeight = 20, kBarThickness = 16;
    static const UINT kChartViewId = 9990;
    explicit JvDocFrame(JvDocument *doc) : doc_(doc) {}
    BOOL CreateFrame(const std::string &title);
    CJevron &Timeline() { return timeline_; }
    // the chart row under the timeline, null until a pack's results are charted
    CJvChartView *Chart() { return chart_.get(); }

    void ZoomIn() override { timeline_.Model().Zoom(false, JvZoomFactor(), {}); }
    void ZoomOut() override { timeline_.Model().Zoom(true, JvZoomFactor(), {}); }
    void ZoomMax() override { timeline_.Model().ZoomPreset(kZoomAll); }
    void ShowEvent() override { timeline_.OnJvEventShow(); }
    // the analysis dialog, made and its packs loaded the first time
    void Analyze() override;
    void DisplayControl() override { timeline_.DispCtrl(); }
    void SetViewInterval(double start, double end) override { timeline_.Model().SetViewInterval(start, end); }
    void ConnectionClose() override;
    void Merge(const char *file) override;
    JVEventBase *EventBase() override { return timeline_.EventBase(); }
    bool Flag(JvViewFlag which) override;
    void SetFlag(JvViewFlag which, bool on) override;

    void OnSize(UINT type, int cx, int cy) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnActivate(UINT state, CWnd *other, BOOL minimized) override;
    void PostNcDestroy() override;
    // The print command (ID_FILE_PRINT): there is no printer, the timeline
    // goes as PostScript to the file jvGlobal(printFile) of the scripts'
    // interpreter names ("jevron.ps" in the working directory when unset);
    // jvGlobal(printResult) is then empty, or the reason it failed.
    // The menu bar (301): File's Print... sends the print command, Close
    // closes the document; View's entries are the timeline's commands.
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    bool Print(const std::string &file, std::string &error) override;

private:
    JvDocument *doc_;
    CJevron timeline_;
    // the message pane under the timeline, the scroll bars it lends the timeline
    CWnd status_;
    CScrollBar hbar_, vbar_;
    void layout(int cx, int cy);
    void showStatus(int code);
    bool tracking_ = false;
    std::unique_ptr<CAnalysisDlg> analysis_;
    std::unique_ptr<CJvChartView> chart_;
    void chartNews(WPARAM kind);
};

class JvDocument {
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
    // Takes what the target still sent and ends the live collection.
    void CloseConnection();
    // Loads a further log into the event base; false with the reason when
    // it does not load (what loaded before stays).
    bool Merge(const std::string &file, std::string &error);
    JVEventBase *EventBase() const { return eb_.get(); }
    ~JvDocument();

private:
    friend class JvDocFrame;
    JvDocument() {}
    static JvDocument *create(std::string &error);
    bool load(const std::string &file, std::string &error);
    bool makeFrame(const std::string &title);
    static void socketReady(ClientData doc, int mask);
    void acceptTarget();
    void readData(int mask);
    void disconnect();
    int listen_ = -1, data_ = -1;
    bool collecting_ = false;
    std::unique_ptr<JVEventBase> eb_;
    JvMailbox mailbox_;
    JvDocFrame *frame_ = nullptr;
};
