// The timeline window: the contexts of one event base as rows against
// time, with the time ruler above them and the context names on their
// left. Rows carry the state bars of the states drawn (from the event
// base's jvStippleInfo table) and context-switch lines join the rows of
// the two contexts of each switch.
//
// Not built yet: event icons, the selection and stipple patterns (bars are
// filled with the stipple's colour). The window draws in pixels; printing
// draws the same rows in 0.1 mm units.
#pragma once

#include "jevron.h"
#include "contextbar.h"
#include "eventsearch.h"
#include "timemodel.h"

#include "jvapi.h"
#include "winapi/printing.h"
#include "winapi/scrollbar.h"
#include "winapi/winapi.h"

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

// the colours of a state's bar for the black and the white background
struct JvStateColours {
    bool drawn = false;
    COLORREF onBlack = 0, onWhite = 0;
};
// "r:g:b" in decimal, the low 8 bits of each; anything else is black
COLORREF asColorRef(const char *text);
// the state's entry of jvStippleInfo ("0x%2.2x" of the state: {onBlack
// onWhite bitmap}); not drawn without one
JvStateColours JvStateColoursOf(Tcl_Interp *interp, unsigned state);

// The factor of one zoom step: jvGlobal(zoomFactor) of the scripts'
// interpreter when it reads as a positive number, else 2.
double JvZoomFactor();
// Tells the scripts the visible interval: "intervalChanged {start end}"
// (each "%8.6lg") in the scripts' interpreter.
void viewChangeReport(double start, double end);

class CJevron : public CWnd {
public:
    // geometry in pixels: the ruler's height, the name column's width, the row pitch
    static const int kAxisHeight = 30, kBarWidth = 100, kRowHeight = 30, kStateHalfHeight = 4;
    // the selected interval's lines, drawn XOR over the picture
    static constexpr COLORREF kIntervalPen = RGB(128, 128, 100);
    // the selected event's mark: a dotted line at its time, drawn XOR
    static constexpr COLORREF kSelectPen = RGB(0, 255, 255);
    enum { kFlagSuppressed = 1, kFlagHidden = 2, kFlagComputed = 4 };
    enum { kOptUserNumbers = 1012, kOptNonExec = 1013, kOptTaskSwitch = 1014, kOptIntSwitch = 1015 };

    BOOL CreateTimeline(CWnd *parent, const RECT &rc);
    // The scroll bars the timeline uses (it has none of its own: the window
    // that holds it lends them); ScrollBarAdjust sets them from the view.
    void SetScrollBars(CScrollBar *horizontal, CScrollBar *vertical)
    {
        hbar_ = horizontal;
        vbar_ = vertical;
    }
    void ScrollBarAdjust();
    void OnHScroll(UINT code, int pos);
    void OnVScroll(UINT code, int pos);
    void SetEventBase(JVEventBase *eb);
    JVEventBase *EventBase() const { return eb_; }
    TimelineModel &Model() { return model_; }

    void Hide(const JVContext &ctx, bool hide);
    bool IsHidden(const JVContext &ctx) const { return flagsOf(ctx) & kFlagHidden; }
    bool IsSuppressed(const JVContext &ctx) const { return flagsOf(ctx) & kFlagSuppressed; }
    // shows every hidden context that is not suppressed
    void ExposeAll();
    int nDispCtx() const;
    // device y of a displayed context's row line, -1 when it has no row
    int RowY(const JVContext &ctx) const;
    bool Option(int id) const { return options_.at(id); }
    void SetOption(int id, bool on);

    // Event classes: "ud" (user events) first, then the classes the event
    // dictionary gives event types (jvEventInfo(type,class)) in the order
    // of the types; shown by the display name jvClass(key,name), else the
    // key. A class switched off (at first when jvClass(name,offByDefault)
    // is true) keeps its events from being picked by the mouse; types
    // without a class are always shown.
    const std::vector<std::string> &ClassNames() const { return classNames_; }
    std::vector<int> &ClassEnabled() { return classEnabled_; }
    bool EventShown(unsigned type) const;
    // The display-control dialog (426) on this timeline, modal; OK applies
    // its options and classes (Apply did so already while it was up).
    void DispCtrl();
    void UpdateDisplaySettings(const class CDispCtrl &dialog);
    bool tooltips = true;
    // set while the document loads or merges into the base: nothing of it is painted
    bool busy = false;
    int lockEventType = 0, lockContext = 0;

    void OnPaint(CDC *dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    // a click selects the event drawn nearest the pointer (within
    // kClickDistance); the arrow keys step the selection to the event
    // before or after it, within its context and its event type when
    // those are locked
    //
    // Dragging with the left button selects an interval: its ends are the
    // times under the press and under the pointer, marked by two lines
    // drawn XOR over the picture (so the old lines go by drawing them
    // again, without a repaint). A release that changed no time selects the
    // event nearest the release point instead; Shift held at the release
    // zooms to the dragged interval and clears it.
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p);
    void OnKeyDown(UINT vk, UINT rep, UINT flags) override;
    // Shift with an arrow key on a selected event makes it the anchor of an
    // interval of one point (the event no longer selected); each further
    // Shift-arrow moves the interval's far end to the next stop as the
    // arrow keys step (locks kept), the view following it.
    //
    // the selected interval: 0 points when unset, 1 while it has one end
    // (or two equal ones), else 2; GetSelInterval gives the ends ascending
    int IntervalPoints() const;
    void GetSelInterval(double &a, double &b) const;
    void IntervalClear();
    // the time under a client point's x (the inverse of the drawing's x of a time)
    double WindowPointToTime(CPoint p) const;
    // shows (on) or hides the selected interval's lines, drawn XOR on dc
    // (a client DC of the timeline when null); nothing when they already
    // are as asked or there is no interval
    void SelectionIntervalDraw(bool on, CDC *dc = nullptr);
    // XOR-draws the selected event's mark (drawing it again takes it away)
    void SelectionLineDraw(CDC *dc = nullptr);
    static const int kClickDistance = 19;  // pixels, about 5 mm
    // The event an arrow key steps to from `from`: the nearest in time
    // after (direction 1) or before (-1) it, within its context and its
    // type when those are locked; empty when there is none. Context
    // switches are stops: the timeline draws them and a click selects them,
    // so the keys reach them too (the search cursor passes over them, and
    // Left from a task's second event never came back to its dispatch).
    JVCtxIter StepFrom(const JVCtxIter &from, int direction) const;
    // The event in the timeline's "Show Event" dialog, which is made the
    // first time; onShowEvent shows the selected event there (a message
    // box says when there is none).
    void ShowInSearch(const JVCtxIter &it);
    void OnJvEventShow();
    CEventSearch &Search() { return search_; }
    JVCtxIter Selected() const { return selected_; }
    void SelectionSetEvent(const JVCtxIter &it);
    // Called with a status code (4: the selected event changed) for the
    // window that shows the timeline's news.
    std::function<void(int)> onStatus;
    BOOL OnCommand(WPARAM w, LPARAM l) override;

    // Printing, in 0.1 mm units (MM_LOMETRIC): a row pitch of 8 mm, the
    // context names in the 30 mm on the left of the graph.
    static const int kPrintRowHeight = 80, kPrintNames = 300, kPrintBarHalf = 10;
    // One page: on the first a header ("Jevron graph - " and the title), the
    // visible interval's duration and its ruler; then the rows that the
    // earlier pages left, names and graph, over the visible interval.
    // info->m_bLastPage is set once every row has been printed.
    void OnPrint(CPrinterDC *dc, CPrintInfo *info, const std::string &title);
    // Prints every displayed row to a PostScript file on as many A4 pages as
    // they take; false with the reason.
    bool PrintToFile(const std::string &path, const std::string &title, std::string &error);

    // The event drawn nearest to p (device pixels), within maxDistance
    // pixels unless that is 0; an empty iterator when none.
    JVCtxIter FindNearestEventToPoint(POINT p, int maxDistance) const;
    // Help on the event nearest the menu point: "jevronHelpShow" with the
    // event's text from eventFormat2 as one word, in the scripts'
    // interpreter. The text holds strings from the target, so it is handed
    // over as a list element, never pasted into a script.
    void HelpOnEvent();
    // The state of the context whose row is nearest the menu point at the
    // time under it, in the context-point dialog (465): the event before
    // the first at or after that time set it (before a context's first
    // event, the first event's state is shown); its name is the start-up
    // script's "jvState state isInterrupt".
    void OnContextState();

private:
    struct ContextInfo {
        unsigned flags = 0;
        int rowY = -1;
    };
    ContextInfo &info(const JVContext &ctx) { return contextInfo_[ctx.uniqueId()]; }
    unsigned flagsOf(const JVContext &ctx) const
    {
        auto it = contextInfo_.find(ctx.uniqueId());
        return it == contextInfo_.end() ? 0 : it->second.flags;
    }
    CContextBar ctxBar_;
    CEventSearch search_ {this};
    CScrollBar *hbar_ = nullptr, *vbar_ = nullptr;
    void layoutRows();
    void drawAxis(CDC *dc, const RECT &client);
    // where drawRows puts things: x of the graph's edges, its seconds a
    // unit, half a bar's height, the row line of a context (kNoRow: none;
    // printed rows lie at negative y) and
    // whether a row line is in sight; the window also records where events
    // were drawn, for the mouse
    struct RowsFrame {
        int left, right;
        double spp;
        int halfHeight;
        std::function<int(const JVContext &)> rowOf;
        std::function<bool(int)> visible;
        bool recordPoints;
    };
    static const int kNoRow = INT_MIN;
    template <class DC> void drawRows(DC *dc, const RowsFrame &f);
    int printOffset_ = 0;  // logical height of the rows printed on earlier pages
    void graphChanged();
    // where each event of the visible rows was drawn in the last full paint
    struct EventPoint {
        POINT at;
        JVCtxIter event;
    };
    std::vector<EventPoint> eventPoints_;
    POINT menuPoint_ {0, 0};
    double selTime0_ = -1.0, selTime1_ = -1.0;
    JVCtxIter anchor_;  // the moving end of an interval made with Shift and the arrow keys
    bool buttonDown_ = false, dragging_ = false;
    bool intervalPending_ = false;  // the interval's lines are in the picture
    CPoint lastPoint_ {0, 0};
    int timeToX(double t) const;
    JVCtxIter selected_;
    void contextMenu(POINT p);
    JVEventBase *eb_ = nullptr;
    TimelineModel model_;
    RECT graph_ {kBarWidth, kAxisHeight, kBarWidth, kAxisHeight};
    std::map<unsigned, ContextInfo> contextInfo_;
    std::map<unsigned, JvStateColours> stateColours_;
    bool classesPrepared_ = false;
    void prepareClasses();
    std::vector<std::string> classNames_;
    std::vector<int> classEnabled_;
    std::map<unsigned, int> typeClass_;
    std::map<int, bool> options_ {{kOptUserNumbers, true}, {kOptNonExec, true}, {kOptTaskSwitch, true},
                                  {kOptIntSwitch, false}};
};
