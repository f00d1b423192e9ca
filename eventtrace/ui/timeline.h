// The timeline window: the contexts of one event base as rows against
// time, with the time ruler (a child window) above them and the context
// names (the context bar, a child window) on their left. Rows carry the
// state bars, filled with the stipple of each state (jvStippleInfo), the
// event icons, stacked where events share a time stamp and coloured by
// their event class (jvClass), and context-switch lines join the rows of
// the two contexts of each switch.
//
// The graph is drawn in 0.1 mm units (MM_LOMETRIC: y up), the window
// origin moved so that logical (0, 0) is the graph's top-left corner: rows
// lie at negative y, 8 mm apart. Printing draws the same rows in the same
// units on the page.
#pragma once

#include "jevron.h"
#include "axis.h"
#include "contextbar.h"
#include "eventsearch.h"
#include "timemodel.h"

#include "jvapi.h"
#include "winapi/gdi.h"
#include "winapi/printing.h"
#include "winapi/scrollbar.h"
#include "winapi/winapi.h"

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// "r:g:b" in decimal, the low 8 bits of each; anything else is black
COLORREF asColorRef(const char *text);
// Shows the message with the stop icon and ends the program (AfxAbort).
[[noreturn]] void fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The factor of one zoom step: jvGlobal(zoomFactor) of the scripts'
// interpreter when it reads as a positive number, else 2.
double JvZoomFactor();
// Tells the scripts the visible interval: "intervalChanged {start end}"
// (each "%8.6lg") in the scripts' interpreter.
void viewChangeReport(double start, double end);

typedef int JV_DISP_STYLE;

// How one state is drawn: flag -1 never (no stipple, or it did not load),
// 0 with its stipple, a pattern brush tiled along the bar in the colour of
// the display style.
struct STATE_DRAW {
    int flag = 0;
    COLORREF colorOnBlack = 0, colorOnWhite = 0;
    CSize logicalSize, deviceSize;
    CBrush *brush = nullptr;
    CBitmap *bitmap = nullptr;
    CBitmapDC *memDC = nullptr;
    CBitmap *oldBitmap = nullptr;
};
// One event icon: a monochrome picture (0 bits ink, 1 bits background)
// copied in the colour of its class.
struct EVENT_DRAW {
    uint16_t eventId = 0;
    int classIndex = 0;
    int width = 0, height = 0;  // logical units
    CBitmap *bitmap = nullptr;
    CBitmapDC *memDC = nullptr;
};
struct EventClassEntry {
    std::string name;
};

// Draws one icon whose bottom centre is `at`; its size, 0 wide when it lies
// outside `clip` (nothing drawn, the height still counts for piling).
template <class DC>
CSize drawEventAt(DC *dc, int eventType, int showNumbers, const EVENT_DRAW &icon, const CPoint &at,
                  JV_DISP_STYLE style, const CRect &clip);
// Draws one state bar from x1 to x2 centred on line y.
template <class DC>
void stateDrawAt(DC *dc, const STATE_DRAW *desc, int x1, int x2, int y, JV_DISP_STYLE style, int tileBlit,
                 const CRect &clip, int fillAdjust);
// The stipple record of a state of a context; never null.
const STATE_DRAW *stateDrawDescFind(int state, const JVContext &context);

class CJevron : public CWnd {
public:
    // device pixels: the ruler's height, the name column's width
    static const int kAxisHeight = 30, kBarWidth = 100;
    enum { kFlagSuppressed = 1, kFlagHidden = 2, kFlagComputed = 4 };
    enum { kOptUserNumbers = 1012, kOptNonExec = 1013, kOptTaskSwitch = 1014, kOptIntSwitch = 1015 };
    // logical units: the row pitch (8 mm), the names' column on paper
    int m_rowHeight = 80;
    // the factor of the last zoom step (jvGlobal(zoomFactor))
    double m_zoomFactor = 2.0;
    static const int kPrintNames = 300;
    // hit distances, logical: hovering and clicks
    static const int kHoverDistance = 20, kClickDistance = 50;

    CJevron();
    ~CJevron() override;
    BOOL CreateTimeline(CWnd *parent, const RECT &rc);
    // The scroll bars the timeline uses (it has none of its own: the view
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
    // The event base grew (a live upload, a merge): its bounds are taken
    // again, the graph prepared once it holds events, the rows redrawn.
    void EventBaseChanged();
    TimelineModel &Model() { return model_; }
    double viewStart() const { return model_.viewStart(); }
    double viewEnd() const { return model_.viewEnd(); }

    void Hide(const JVContext &ctx, bool hide);
    bool IsHidden(const JVContext &ctx) const { return flagsOf(ctx) & kFlagHidden; }
    bool IsSuppressed(const JVContext &ctx) const { return flagsOf(ctx) & kFlagSuppressed; }
    // shows every hidden context that is not suppressed
    void ExposeAll();
    // non-executing states hidden (display option 1013 off) or shown; no
    // repaint when it already is so
    void HideNonEx(bool hide);
    int nDispCtx() const;
    // hidden contexts that are not suppressed
    int nHiddenCtx() const;
    // A displayed context's row line as last drawn: logical y (0 at the
    // graph's top, negative below) and device y in the timeline's client
    // area; kNoRow for a context without a row.
    static const int kNoRow = INT_MIN;
    int RowLine(const JVContext &ctx) const;
    int RowDeviceY(const JVContext &ctx) const;
    bool Option(int id) const { return options_.at(id); }
    void SetOption(int id, bool on);
    static JV_DISP_STYLE DisplayStyle() { return jvDisplayStyle; }

    // Event classes, shared by every timeline of the process: "ud" (user
    // events) first, then the classes the event dictionary gives event
    // types (jvEventInfo(type,class)), shown by their display names
    // jvClass(key,name). Each timeline switches them on and off for itself
    // (at first off when jvClass(name,offByDefault) is true); the icons
    // of a class switched off are not drawn.
    static const std::map<std::string, int> &ClassIndexMap() { return m_classIndexMap; }
    static const std::vector<EventClassEntry> &EventClasses() { return m_eventClassArray; }
    std::vector<int> &ClassEnabled() { return m_classEnabled; }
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
    // A click (the press clears the selection, the release picks) selects
    // the event drawn nearest the pointer (within kClickDistance), a double
    // click shows it in the "Show Event" dialog too; the arrow keys step
    // the selection to the event before or after it, within its context
    // and its event type when those are locked.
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
    void OnLButtonDblClk(UINT flags, CPoint p);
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
    // One zoom step: into the selected interval (or out so that the view
    // shrinks into its part), around its one point, around `at` (a logical
    // x of the graph), or around the selected event or the middle.
    void Zoom(bool out, const int *at = nullptr);
    // the time under a client point's x
    double WindowPointToTime(CPoint p) const;
    // a client point in the graph's logical units
    CPoint WindowPointToLogical(CPoint p) const;
    // The XOR overlays: the selected interval's two lines (on: shown;
    // nothing when they already are as asked or there is no interval) and
    // the selected event's dotted line (drawing it again takes it away).
    // Without a DC they draw on one of the window's own.
    template <class DC> void SelectionIntervalDraw(bool on, DC *dc, const RECT &rect);
    void SelectionIntervalDraw(bool on);
    template <class DC> void SelectionLineDraw(DC *dc, const RECT &rect);
    void SelectionLineDraw();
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
    // The bold font of the search dialog's description, made the first
    // time it is asked for (the dialog is made when first shown).
    HFONT DescriptionFont();
    JVCtxIter Selected() const { return selected_; }
    // the event under the mouse, found within kHoverDistance
    JVCtxIter Hover() const { return m_hover; }
    void SelectionSetEvent(const JVCtxIter &it);
    // The timeline's news to its parent, posted with a code in wParam: 1 the
    // visible interval, 2 the event under the mouse, 3 the selected
    // interval, 4 the selected event changed.
    static const UINT kStatusUpdate = WM_USER + 203;
    BOOL OnCommand(WPARAM w, LPARAM l) override;

    // Printing, in 0.1 mm units (MM_LOMETRIC): one page; on the first a
    // header ("Jevron graph - " and the title), the visible interval's
    // duration and its ruler; then the rows the earlier pages left, names in
    // the 30 mm on the left and the graph, over the visible interval, in
    // black and white with the stipples tiled. info->m_bLastPage is set once
    // every row has been printed.
    void OnPrint(CPrinterDC *dc, CPrintInfo *info, const std::string &title);
    // Prints every displayed row to a PostScript file on as many A4 pages as
    // they take; false with the reason.
    bool PrintToFile(const std::string &path, const std::string &title, std::string &error);
    // the logical height of the whole drawing: a row per displayed context
    CSize viewSize() const;

    // The event drawn nearest to p (logical units), within maxDistance
    // unless that is 0; an empty iterator when none.
    JVCtxIter FindNearestEventToPoint(POINT p, int maxDistance) const;
    // Help on the event nearest the menu point: "jevronHelpShow" with the
    // event's text from eventFormat2 as one word, in the scripts'
    // interpreter. The text holds strings from the target, so it is handed
    // over as a list element, never pasted into a script.
    void HelpOnEvent();
    // Runs a menu choice's command of the scripts (help, tool tips); a
    // failure is told, not dropped, its text after `failed`. True when the
    // command ran.
    bool RunScriptChoice(Tcl_Obj *cmd, const char *failed);
    // The state of the context whose row is nearest the menu point at the
    // time under it, in the context-point dialog (465): the event before
    // the first at or after that time set it (before a context's first
    // event, the first event's state is shown); its name is the start-up
    // script's "jvState state isInterrupt".
    void OnContextState();
    // Realises the palette of the display style (nothing to do on a true
    // colour screen: the window is repainted only when entries changed).
    int OnQueryNewPalette();

    // ---- graph preparation: the drawing resources of every timeline
    // Builds the shared resources at the first prepared timeline (stipples,
    // icons, their maps, classes, palettes, pens) from the Tcl tables of
    // `interp`, and sets this timeline's class flags.
    void PrepareGraph(Tcl_Interp *interp);
    // The part of it that depends neither on a log nor on what its load
    // tells the scripts (the search list that names the icons): the
    // stipples, the icons of interrupts and user events, the dictionary's
    // types with their names and classes, the user's own icons (their
    // event types are given them by PrepareGraph, after the dictionary's),
    // the drawing's lookup table by type (its pages touched). Made once, by the first
    // PrepareGraph when nobody did before, or by a document while its log
    // loads (the event dictionary does not change meanwhile).
    static void PrepareGraphEarly(Tcl_Interp *interp);
    // The last prepared timeline's going frees the stipples and icons.
    void UnprepareGraph();
    void GetInitialClassState(Tcl_Interp *interp);
    static int LoadBitmapForEvent(CWindowDC &dc, const char *name);
    static int LoadStippleForState(Tcl_Interp *interp, CWindowDC &dc, int state);
    // the icon of an event type, -1 for none
    static int eventDrawIndexFind(int eventType);
    bool GraphPrepared() const { return m_graphPrepared != 0; }
    // The timeline's whole graph: rows, bars, icons and switch lines.
    template <class DC> void DrawGraph(DC *dc);
    // pixels from the top of the top-level window down to the timeline's top
    int BitmapFillAdjustGet() const;

    static STATE_DRAW stateDraw[256], mpExecState[4], nonExistentState;
    static const COLORREF execStateColor[8];
    static CPen transPen[8], transPenMono, selectPen, m_intvlPen;
    static std::vector<EVENT_DRAW> m_eventDrawArray;
    static std::map<std::string, int> m_eventNameMap;
    static std::map<int, int> m_eventIdMap;
    static int widestIconWidth;
    static std::map<std::string, int> m_classIndexMap;
    static std::vector<EventClassEntry> m_eventClassArray;
    static CPalette m_paletteB, m_paletteW;
    static int m_staticPensInited, m_resourceRefcnt;

private:
    struct ContextInfo {
        unsigned flags = 0;
        int rowDeviceY = 0;
        int rowY = 0;
    };
    ContextInfo &info(const JVContext &ctx) { return contextInfo_[ctx.uniqueId()]; }
    unsigned flagsOf(const JVContext &ctx) const
    {
        auto it = contextInfo_.find(ctx.uniqueId());
        return it == contextInfo_.end() ? 0 : it->second.flags;
    }
    CAxis axis_;
    CContextBar ctxBar_;
    CEventSearch search_ {this};
    CFont m_descFont;
    CScrollBar *hbar_ = nullptr, *vbar_ = nullptr;
    // the graph in device units: the client area less the names' column and the ruler's band
    RECT graph_ {kBarWidth, kAxisHeight, kBarWidth, kAxisHeight};
    // the graph in logical units, origin at its top-left corner
    RECT logicalGraph() const;
    // a window DC set up as painting sets it: metric, origin at the graph
    void prepareDC(CDC &dc) const;
    void graphChanged();
    // where each event icon of the visible rows was drawn in the last full
    // paint (logical), the last one drawn at a point kept
    std::vector<std::pair<POINT, JVCtxIter>> m_eventPoints;
    // What the drawing reads of each event: the events of the view each
    // context showed last, kept (by the context's place in the base) so that
    // a scroll or a repaint reads from the event base only what is new to
    // the view (eventsOf in graph.cpp).
    struct CachedEvent {
        double t;
        CContext *other;  // the context a switch goes to, null for other events
        uint16_t type, state;
    };
    struct EventCache {
        const CContext *ctx = nullptr;
        unsigned long size = 0, from = 0;
        std::vector<CachedEvent> events;
    };
    std::vector<EventCache> eventCache_;
    const CachedEvent *eventsOf(size_t index, const JVContext &ctx, double t0, double t1, unsigned long &first,
                                unsigned long &stop);
    std::unordered_map<uint64_t, size_t> pointIndex_;
    void addEventPoint(POINT p, const JVCtxIter &it);
    POINT menuPoint_ {0, 0};
    double selTime0_ = -1.0, selTime1_ = -1.0;
    JVCtxIter anchor_;  // the moving end of an interval made with Shift and the arrow keys
    JVCtxIter m_hover;
    bool buttonDown_ = false, dragging_ = false;
    bool intervalPending_ = false;  // the interval's lines are in the picture
    CPoint lastPoint_ {0, 0};
    // logical x of a time: what the drawing uses (300 units to the right on paper)
    int timeToX(double t) const
    {
        double spu = model_.secsPerUnit();
        int x = spu > 0.0 ? (int)((t - model_.viewStart()) / spu) : 0;
        return m_printDC ? x + kPrintNames : x;
    }
    // one deferred context-switch line of the drawing
    struct draw_cache {
        CPoint from, to;
        CPen *pen;
    };
    // what DrawGraph collects, kept for their room: the switch lines, the
    // keys of those drawn, the points and counts of one pen's call
    std::vector<draw_cache> deferredLines_;
    std::unordered_set<uint64_t> drawnLines_;
    std::vector<POINT> linePoints_;
    std::vector<DWORD> lineCounts_;
    JVCtxIter selected_;
    void contextMenu(POINT p);
    void postStatus(int code);
    // 1 when the active window is this one or one of its ancestors
    bool IsAppActive() const;
    // brings the event's time into view, the width kept
    void EventShow(const JVCtxIter &it);
    JVEventBase *eb_ = nullptr;
    TimelineModel model_;
    std::map<unsigned, ContextInfo> contextInfo_;
    std::vector<int> m_classEnabled;
    int m_graphPrepared = 0;
    // the drawing prepared for the event base, once it holds events
    bool basePrepared_ = false;
    void prepareForBase();
    int m_fillAdjust = -1;
    int m_lastDispCount = 0;
    int m_metafileDrawing = 0;
    CPrinterDC *m_printDC = nullptr;
    int printOffset_ = 0;  // logical height of the rows printed on earlier pages
    std::map<int, bool> options_ {{kOptUserNumbers, true}, {kOptNonExec, true}, {kOptTaskSwitch, true},
                                  {kOptIntSwitch, false}};
    // the displayed contexts' names at x, those whose rows lie between the page's top and bottom
    template <class DC> void printVertAxis(DC *dc, int x, int pageTop, int pageBottom);
};
