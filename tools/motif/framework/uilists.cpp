// Named lists (the registry of every module), list boxes that tool code
// registers and scripts fill, and bar charts of named quantities.
#include "ui.h"
#include "uiparts.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// ---- NamedList -----------------------------------------------------------------
NamedList::~NamedList()
{
    // The head moves on before its entry is freed, so the loop never reads freed memory. Names
    // belong to the list and are released here; values are the callers' pointers and are left
    // alone.
    while (head_) {
        Entry *e = head_;
        head_ = e->next;
        free(e->name);
        delete e;
    }
}

// New entries go to the front and no check for duplicates is made. A second entry with the same
// name therefore hides the older one from find until it is removed. A null name is stored as an
// empty string.
void NamedList::add(const char *name, void *value)
{
    char *copy = ::strdup(name ? name : "");
    if (!copy) {
        fputs("virtual memory exhausted", stderr);
        exit(1);
    }
    auto *e = new Entry{nullptr, head_, value, copy};
    if (head_)
        head_->previous = e;
    head_ = e;
}

void *NamedList::find(const char *name) const
{
    for (Entry *e = head_; e; e = e->next)
        if (strcmp(e->name, name) == 0)
            return e->value;
    return nullptr;
}

void *NamedList::findOr(Tcl_Interp *interp, const char *name, const char *message) const
{
    // A stored null value looks the same as a missing name here. TCL_STATIC makes Tcl keep the
    // message pointer without copying it, so callers must pass text that stays valid, such as a
    // string literal.
    void *v = find(name);
    if (!v)
        Tcl_SetResult(interp, const_cast<char *>(message), TCL_STATIC);
    return v;
}

// Unlinks the first match and hands its value back, so the caller becomes responsible for freeing
// it. With duplicate names only the newest entry goes, and the next older one becomes visible to
// find.
void *NamedList::remove(const char *name)
{
    for (Entry *e = head_; e; e = e->next) {
        if (strcmp(e->name, name) != 0)
            continue;
        // An entry without a predecessor is the head, so head_ itself has to move; otherwise the
        // list would still start at the deleted entry.
        if (e->previous)
            e->previous->next = e->next;
        else
            head_ = e->next;
        if (e->next)
            e->next->previous = e->previous;
        void *v = e->value;
        free(e->name);
        delete e;
        return v;
    }
    return nullptr;
}

// Names come out newest first, the reverse of the order in which they were added.
// Tcl_AppendElement quotes each one, so names with spaces remain single list elements.
void NamedList::tclAppendList(Tcl_Interp *interp) const
{
    for (Entry *e = head_; e; e = e->next)
        Tcl_AppendElement(interp, e->name);
}

// ---- list boxes -------------------------------------------------------------------
struct ListBox {
    ActiveObject *object;
    // Private copy of the selection script, or null when selecting an item should run nothing.
    char *script;
};
static NamedList listBoxes;

static void listBoxSelectCb(Widget, XtPointer data, XtPointer call)
{
    auto *lb = static_cast<ListBox *>(data);
    auto *cb = static_cast<XmListCallbackStruct *>(call);
    if (!lb->script)
        return;
    // The item is converted to plain text first because the script receives it as a word of its
    // command. The returned buffer belongs to this function and is released after the script has
    // run.
    char *text = static_cast<char *>(XmStringUnparse(cb->item, nullptr, XmCHARSET_TEXT,
                                                     XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    userInterface->tclEvalWords(lb->script, {text ? text : ""});
    XtFree(text);
}

int listBoxRegister(const char *name, Widget list, const char *script)
{
    // The entry starts without a script, so an empty script or a failed copy still leaves a list
    // box that the Tcl commands can find and fill.
    auto *lb = new ListBox{new ActiveObject(list, name, nullptr, nullptr, nullptr), nullptr};
    if (script && *script) {
        lb->script = ::strdup(script);
        if (!lb->script)
            fprintf(stderr, "warning: out of memory for listbox callback\n");
        else {
            // Motif calls one or the other of these depending on the list's selection policy, so
            // hooking both makes the script work with single and browse selection alike.
            XtAddCallback(list, XmNsingleSelectionCallback, listBoxSelectCb, lb);
            XtAddCallback(list, XmNbrowseSelectionCallback, listBoxSelectCb, lb);
        }
    }
    listBoxes.add(name, lb);
    return 0;
}

// Shared lookup for the list box commands. On failure the error text is already in the
// interpreter, so callers just return TCL_ERROR.
static ListBox *listBoxArg(Tcl_Interp *interp, const char *name)
{
    return static_cast<ListBox *>(listBoxes.findOr(interp, name, "list box not found"));
}

static XmString xmstr(const char *s) { return XmStringCreateLocalized(const_cast<char *>(s)); }

int listBoxAddItemsCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3)
        return tclUsage(interp, "usage: listBoxSet name value");
    ListBox *lb = listBoxArg(interp, argv[1]);
    if (!lb)
        return TCL_ERROR;
    int n;
    const char **el;
    // Tcl_SplitList returns one allocated block holding both the pointers and the strings, so a
    // single Tcl_Free releases everything, and only after the last use of el.
    if (Tcl_SplitList(interp, argv[2], &n, &el) != TCL_OK)
        return TCL_ERROR;
    for (int i = 0; i < n; i++) {
        XmString s = xmstr(el[i]);
        // Position 0 means the end of the list, so the new items follow those already there, in
        // order. The list keeps its own copy of the string, which is why s can be freed at once.
        XmListAddItemUnselected(lb->object->widget, s, 0);
        XmStringFree(s);
    }
    Tcl_Free(reinterpret_cast<char *>(el));
    return TCL_OK;
}

int listBoxUpdateItemsCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3)
        return tclUsage(interp, "usage: listBoxUpdateItems name value");
    ListBox *lb = listBoxArg(interp, argv[1]);
    if (!lb)
        return TCL_ERROR;
    int n;
    const char **el;
    if (Tcl_SplitList(interp, argv[2], &n, &el) != TCL_OK)
        return TCL_ERROR;
    // Items are overwritten in place rather than cleared and added again. With 5 items present and
    // 3 given, positions 1 to 3 are replaced and 2 items are deleted from position 4. With 2
    // present and 4 given, two are replaced and two appended.
    Widget w = lb->object->widget;
    int have = 0;
    XtVaGetValues(w, XmNitemCount, &have, nullptr);
    for (int i = 0; i < n; i++) {
        XmString s = xmstr(el[i]);
        // Motif list positions start at 1 while i starts at 0, hence i + 1 here and n + 1 for the
        // first surplus item below.
        if (i < have)
            XmListReplaceItemsPos(w, &s, 1, i + 1);
        else
            XmListAddItemUnselected(w, s, 0);
        XmStringFree(s);
    }
    if (have > n)
        XmListDeleteItemsPos(w, have - n, n + 1);
    Tcl_Free(reinterpret_cast<char *>(el));
    return TCL_OK;
}

int listBoxDeleteAllCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "usage: listBoxDeleteAll name");
    ListBox *lb = listBoxArg(interp, argv[1]);
    if (!lb)
        return TCL_ERROR;
    XmListDeleteAllItems(lb->object->widget);
    return TCL_OK;
}

int listBoxSelectCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3)
        return tclUsage(interp, "usage: listBoxSelect name item");
    ListBox *lb = listBoxArg(interp, argv[1]);
    if (!lb)
        return TCL_ERROR;
    XmString s = xmstr(argv[2]);
    // False keeps Motif from calling the selection callbacks, so selecting an item from a script
    // does not run the list box's own script.
    XmListSelectItem(lb->object->widget, s, False);
    XmStringFree(s);
    return TCL_OK;
}

// ---- charts -------------------------------------------------------------------------
struct Chart;
// One bar with its label. The defaults give an empty bar on a range of 0 to 100. Its address is
// handed to the drawing area's callbacks, so the object must stay at one place in memory; that is
// why the chart holds pointers.
struct Quantity {
    std::string name;
    int value = 0, min = 0, max = 100;
    int mark1 = 0, mark2 = 0;
    bool hasMark1 = false, hasMark2 = false;
    // Pixel measurements of name in the chart name font; they must be recomputed whenever name
    // changes, since drawing relies on them to align the label.
    int nameWidth = 0, nameAscent = 0;
    Widget area = nullptr;
    Chart *chart = nullptr;
};

struct Chart {
    std::vector<Quantity *> quantities;
    int barHeight = 40;
    // Nonzero for a chart placed inside a tool's own window by chartRegister. The create and
    // destroy commands do not free such a chart.
    int embedded = 0;
    int scale = 0;
    std::string valueFormat;
    bool hasFormat = false;
    // Stays null for embedded charts, which is how the post, unpost and title commands know to
    // ignore them.
    POPUP_SHELL *popup = nullptr;
    // Width in pixels shared by all labels of the chart, so that every bar starts at the same x.
    int labelWidth = 40;
    // Embedded charts set only rc. clip and form exist for popup charts, whose bars sit in a
    // scrolled window.
    Widget clip = nullptr, rc = nullptr, form = nullptr;
};
static NamedList charts;

enum { GC_BORDER, GC_BAR, GC_BACK, GC_NAME, GC_SCALE, GC_VALUE, GC_MARK1, GC_MARK2, GC_COUNT };
// Shared by all charts and created once, on first use.
static GC chartGCs[GC_COUNT];

static void chartGCsCreate(Widget w)
{
    // The border GC is made first and serves as the sign that the whole set exists.
    if (chartGCs[0])
        return;
    Display *d = XtDisplay(w);
    Window root = DefaultRootWindow(d);
    DornResource *r = pDornResource;
    XGCValues v;
    // XCreateGC reads only the fields named in mask. This lets v be reused from one GC to the
    // next: leftover fonts or functions do not affect GCs whose mask leaves them out.
    auto make = [&](unsigned long mask) { return XCreateGC(d, root, mask, &v); };
    v.foreground = r->chartBorderColor;
    v.line_width = r->chartBorderWidth;
    chartGCs[GC_BORDER] = make(GCForeground | GCLineWidth);
    v.foreground = r->chartBarColor;
    chartGCs[GC_BAR] = make(GCForeground);
    v.foreground = r->chartBackground;
    chartGCs[GC_BACK] = make(GCForeground);
    v.foreground = r->chartNameColor;
    v.font = r->chartNameFont->fid;
    chartGCs[GC_NAME] = make(GCForeground | GCFont);
    v.foreground = r->chartScaleColor;
    v.font = r->chartScaleFont->fid;
    chartGCs[GC_SCALE] = make(GCForeground | GCFont);
    v.font = r->chartValFont->fid;
    if (DefaultDepth(d, DefaultScreen(d)) > 1) {
        // Text in the bar's own colour would vanish on the bar. Drawing with XOR of bar and
        // background turns bar pixels into background colour and background pixels into bar
        // colour, so the number stays readable across the bar's edge.
        if (r->chartValColor == r->chartBarColor) {
            v.function = GXxor;
            v.foreground = r->chartBarColor ^ r->chartBackground;
            chartGCs[GC_VALUE] = make(GCForeground | GCFont | GCFunction);
        } else {
            v.foreground = r->chartValColor;
            chartGCs[GC_VALUE] = make(GCForeground | GCFont);
        }
    } else {
        // With one bit per pixel, XOR with 1 flips whatever is underneath, so the value shows on
        // both black and white.
        v.function = GXxor;
        v.foreground = 1;
        chartGCs[GC_VALUE] = make(GCForeground | GCFont | GCFunction);
    }
    v.foreground = r->chartMark1Color;
    chartGCs[GC_MARK1] = make(GCForeground);
    v.foreground = r->chartMark2Color;
    chartGCs[GC_MARK2] = make(GCForeground);
}

static void drawQuantity(Quantity *q)
{
    Widget a = q->area;
    // There is no window to draw in before the widget is realized. The values are already stored
    // in the quantity, and the expose callback paints them later.
    if (!a || !XtIsRealized(a))
        return;
    Chart *c = q->chart;
    Display *d = XtDisplay(a);
    Window win = XtWindow(a);
    Dimension W = 0, H = 0;
    XtVaGetValues(a, XmNwidth, &W, XmNheight, &H, nullptr);
    XClearWindow(d, win);
    DornResource *r = pDornResource;
    int x0 = c->labelWidth + 5;
    // B is the bar's full width, with 5 pixels kept free on each side. A window 300 wide with a
    // labelWidth of 60 gives x0 = 65 and B = 230.
    int B = int(W) - x0 - 5;
    int b = r->chartBorderWidth;
    // Share of the height given to the bar, smaller when scale numbers need room below. At H = 40
    // a plain bar is 26 high starting at y 6, while one with a scale is 19 high starting at y 10.
    int p = c->scale ? 48 : 66;
    int h = p * int(H) / 100;
    int y0 = int(H) * (100 - p) / 200;
    // The label is right-aligned against labelWidth and drawn before the width check, so a window
    // too narrow for a bar still shows the name.
    XDrawString(d, win, chartGCs[GC_NAME], c->labelWidth - q->nameWidth,
                (int(H) + q->nameAscent) / 2, q->name.c_str(), int(q->name.size()));
    if (B <= 0)
        return;
    XDrawRectangle(d, win, chartGCs[GC_BORDER], x0, y0, unsigned(B), unsigned(h));
    // X centres a wide line on the rectangle's path, so the fill is inset by half the border,
    // rounded up, and made b smaller in each direction. With b = 2 it starts 1 pixel in.
    int ix = x0 + (b + 1) / 2, iy = y0 + (b + 1) / 2;
    int inner = B - b;
    if (inner > 0 && h - b > 0)
        XFillRectangle(d, win, chartGCs[GC_BACK], ix, iy, unsigned(inner), unsigned(h - b));
    // An empty or reversed range fills the whole bar, which also avoids dividing by zero.
    // Otherwise the length is proportional: value 50 in 0 to 200 with inner = 228 gives 57 pixels.
    // The next line stops values above max at the right edge.
    long len = q->max <= q->min ? inner : long(q->value - q->min) * inner / (q->max - q->min);
    len = std::min<long>(len, inner);
    // A value below the minimum draws no bar.
    if (len > 0 && h - b > 0)
        XFillRectangle(d, win, chartGCs[GC_BAR], ix, iy, unsigned(len), unsigned(h - b));
    if (c->scale) {
        char buf[32];
        int base = y0 + h + r->chartScaleFont->ascent;
        snprintf(buf, sizeof buf, "%d", q->min);
        XDrawString(d, win, chartGCs[GC_SCALE], x0, base, buf, int(strlen(buf)));
        snprintf(buf, sizeof buf, "%d", q->max);
        // The text width is needed to make the maximum end flush with the bar's right edge, while
        // the minimum starts at its left edge.
        int tw = XTextWidth(r->chartScaleFont, buf, int(strlen(buf)));
        XDrawString(d, win, chartGCs[GC_SCALE], x0 + B - tw, base, buf, int(strlen(buf)));
    }
    if (c->hasFormat) {
        char buf[256];
        snprintf(buf, sizeof buf, c->valueFormat.c_str(), q->value);
        // This has to follow the bar fills, because the XOR variant of the value GC depends on the
        // pixels already there.
        XDrawString(d, win, chartGCs[GC_VALUE], x0 + 5, y0 + h / 2 + r->chartValFont->ascent / 2,
                    buf, int(strlen(buf)));
    }
    int s = r->chartMarkSize;
    // Maps a mark to an x position over the full width B, with the same rule for an empty range as
    // the bar. Only the right side is limited, so a mark below min lands left of the bar.
    auto markX = [&](int m) {
        return x0 + (q->max <= q->min ? B : std::min<long>(B, long(m - q->min) * B / (q->max - q->min)));
    };
    if (q->hasMark1) {
        int x = int(markX(q->mark1));
        // The first mark is a triangle above the bar with its tip on the top edge; the second
        // mirrors it below the bottom edge, so both stay visible at the same value.
        XPoint pts[3] = {{short(x), short(y0)}, {short(x - s), short(y0 - s)}, {short(x + s), short(y0 - s)}};
        XFillPolygon(d, win, chartGCs[GC_MARK1], pts, 3, Convex, CoordModeOrigin);
    }
    if (q->hasMark2) {
        int x = int(markX(q->mark2));
        XPoint pts[3] = {{short(x), short(y0 + h)}, {short(x - s), short(y0 + h + s)},
                         {short(x + s), short(y0 + h + s)}};
        XFillPolygon(d, win, chartGCs[GC_MARK2], pts, 3, Convex, CoordModeOrigin);
    }
}

// Serves both expose and resize. Every call clears and repaints the whole area, since bar length
// and label position depend on the current size.
static void quantityExposeCb(Widget, XtPointer data, XtPointer) { drawQuantity(static_cast<Quantity *>(data)); }

// Makes the form as wide as the visible part of the scrolled window, so bars stretch with the
// popup and only vertical scrolling is needed. A zero width is ignored.
static void followClipWidth(Chart *c)
{
    if (!c->clip || !c->form)
        return;
    Dimension w = 0;
    XtVaGetValues(c->clip, XmNwidth, &w, nullptr);
    if (w > 0)
        XtVaSetValues(c->form, XmNwidth, w, nullptr);
}

static void clipResizeHandler(Widget, XtPointer data, XEvent *e, Boolean *)
{
    // StructureNotifyMask also delivers events such as map and unmap; only ConfigureNotify reports
    // a new size.
    if (e->type == ConfigureNotify)
        followClipWidth(static_cast<Chart *>(data));
}

// Frees the chart's quantities and popup along with the chart. It does not touch the charts list,
// so callers remove the name first; otherwise a later lookup would return a dangling pointer.
static void chartFree(Chart *c)
{
    for (Quantity *q : c->quantities)
        delete q;
    delete c->popup;
    delete c;
}

int chartCreateCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    static const char usage[] =
        "usage: chartCreate name [-scale] [-valuefmt fmt] [-destroy cb] [-size w h] [-eltsize h]";
    if (argc < 2)
        return tclUsage(interp, usage);
    const char *name = argv[1];
    // i moves through the options in one fixed sequence. Each test consumes its option when it
    // matches and otherwise leaves i where it is for the next test.
    int i = 2;
    const char *destroyCb = nullptr, *fmt = nullptr;
    int w = 0, h = 0, elt = 40;
    if (i + 1 < argc && strcmp(argv[i], "-destroy") == 0) {
        destroyCb = argv[i + 1];
        i += 2;
    }
    bool scale = false;
    if (i < argc && strcmp(argv[i], "-scale") == 0) {
        scale = true;
        i++;
    }
    if (i + 1 < argc && strcmp(argv[i], "-valuefmt") == 0) {
        fmt = argv[i + 1];
        i += 2;
    }
    if (i + 2 < argc && strcmp(argv[i], "-size") == 0) {
        if (Tcl_GetInt(interp, argv[i + 1], &w) != TCL_OK ||
            Tcl_GetInt(interp, argv[i + 2], &h) != TCL_OK)
            return TCL_ERROR;
        i += 3;
    }
    if (i + 1 < argc && strcmp(argv[i], "-eltheight") == 0) {
        if (Tcl_GetInt(interp, argv[i + 1], &elt) != TCL_OK)
            return TCL_ERROR;
        i += 2;
    }
    // Anything unknown, out of sequence or short of its values leaves i before the end and is
    // rejected here.
    if (i != argc)
        return tclUsage(interp, usage);
    // By now all arguments have been accepted, so a faulty command leaves the existing chart
    // intact. An earlier popup chart of this name is freed and replaced.
    if (auto *old = static_cast<Chart *>(charts.find(name))) {
        if (!old->embedded) {
            charts.remove(name);
            chartFree(old);
        }
    }
    auto *c = new Chart;
    c->barHeight = elt;
    c->scale = scale;
    if (fmt) {
        c->valueFormat = fmt;
        c->hasFormat = true;
    }
    c->popup = new POPUP_SHELL(name, name, destroyCb);
    Widget sw = XtVaCreateManagedWidget("chartSw", xmScrolledWindowWidgetClass, c->popup->shell,
                                        XmNscrollingPolicy, XmAUTOMATIC, XmNscrollBarDisplayPolicy,
                                        XmAS_NEEDED, nullptr);
    Widget hsb = nullptr;
    XtVaGetValues(sw, XmNclipWindow, &c->clip, XmNhorizontalScrollBar, &hsb, nullptr);
    // The form's width follows the clip window, so there is nothing to scroll sideways.
    if (hsb)
        XtUnmanageChild(hsb);
    c->form = XtVaCreateManagedWidget("chartForm", xmFormWidgetClass, sw, nullptr);
    c->rc = XtVaCreateManagedWidget("chartRc", xmRowColumnWidgetClass, c->form, XmNtopAttachment,
                                    XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                    XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                    XmATTACH_FORM, XmNpacking, XmPACK_COLUMN, XmNorientation,
                                    XmVERTICAL, XmNwidth, 300, nullptr);
    if (c->clip)
        XtAddEventHandler(c->clip, StructureNotifyMask, False, clipResizeHandler, c);
    // A size is applied only when both numbers are nonzero; otherwise the popup keeps its own.
    if (w && h)
        c->popup->resize(w, h);
    charts.add(name, c);
    return TCL_OK;
}

int chartRegister(const char *name, Widget parent, int scale, const char *valueFormat)
{
    // Unlike chartCreateCmd, this never replaces a chart: a name in use gives -1 and no widgets
    // are created.
    if (charts.find(name))
        return -1;
    auto *c = new Chart;
    c->embedded = 1;
    c->scale = scale;
    if (valueFormat) {
        c->valueFormat = valueFormat;
        c->hasFormat = true;
    }
    c->rc = XtVaCreateManagedWidget("chartRc", xmRowColumnWidgetClass, parent, XmNpacking,
                                    XmPACK_COLUMN, XmNorientation, XmVERTICAL, nullptr);
    // Attachments are constraint resources that a Form parent defines, so they are set only when
    // the parent is one.
    if (XmIsForm(parent))
        XtVaSetValues(c->rc, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                      XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                      nullptr);
    charts.add(name, c);
    return 0;
}

static Chart *chartArg(Tcl_Interp *interp, const char *name)
{
    return static_cast<Chart *>(charts.findOr(interp, name, "chart not found"));
}

int chartSetQuantitiesCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3)
        return tclUsage(interp, "usage: chartSetQuantities name {{name min max}...}");
    Chart *c = chartArg(interp, argv[1]);
    if (!c)
        return TCL_ERROR;
    int n;
    const char **el;
    if (Tcl_SplitList(interp, argv[2], &n, &el) != TCL_OK) {
        Tcl_AppendResult(interp, " error in quantity list", nullptr);
        return TCL_ERROR;
    }
    // The whole list is parsed into specs before the chart is touched, so an error in a late entry
    // leaves the chart as it was. Names are copied because the split arrays are freed before use.
    struct Spec {
        std::string name;
        int min, max;
    };
    std::vector<Spec> specs;
    for (int i = 0; i < n; i++) {
        int k;
        const char **parts;
        if (Tcl_SplitList(nullptr, el[i], &k, &parts) != TCL_OK) {
            Tcl_Free(reinterpret_cast<char *>(el));
            Tcl_SetResult(interp, (char *)"error in quantity entry", TCL_STATIC);
            return TCL_ERROR;
        }
        // Missing parts keep these defaults: {load} gets the range 0 to 100, {load 10} gets 10 to
        // 100, and an empty entry is called *unknown*.
        Spec s{k > 0 ? parts[0] : "*unknown*", 0, 100};
        bool ok = (k < 2 || Tcl_GetInt(interp, parts[1], &s.min) == TCL_OK) &&
                  (k < 3 || Tcl_GetInt(interp, parts[2], &s.max) == TCL_OK);
        Tcl_Free(reinterpret_cast<char *>(parts));
        if (!ok) {
            Tcl_Free(reinterpret_cast<char *>(el));
            return TCL_ERROR;
        }
        specs.push_back(s);
    }
    Tcl_Free(reinterpret_cast<char *>(el));
    // Quantities are created only in this command, so making the GCs here ensures they exist
    // before anything can be drawn.
    chartGCsCreate(c->rc);
    XFontStruct *nf = pDornResource->chartNameFont;
    for (size_t i = 0; i < specs.size(); i++) {
        Quantity *q;
        // Existing rows are reused by position and new ones are added only beyond the current
        // count, which saves rebuilding widgets. The text shown comes from q->name, so a reused
        // widget displays the new name.
        if (i < c->quantities.size()) {
            q = c->quantities[i];
        } else {
            q = new Quantity;
            q->chart = c;
            q->area = XtVaCreateManagedWidget(specs[i].name.c_str(), xmDrawingAreaWidgetClass, c->rc,
                                              XmNheight, c->barHeight, XmNresizePolicy,
                                              XmRESIZE_NONE, nullptr);
            XtAddCallback(q->area, XmNexposeCallback, quantityExposeCb, q);
            XtAddCallback(q->area, XmNresizeCallback, quantityExposeCb, q);
            c->quantities.push_back(q);
        }
        q->name = specs[i].name;
        q->min = specs[i].min;
        q->max = specs[i].max;
        // Old readings are dropped: the value returns to the minimum and the marks are hidden
        // until chartSetValuesCmd supplies new ones.
        q->value = q->mark1 = q->mark2 = q->min;
        q->hasMark1 = q->hasMark2 = false;
        q->nameWidth = XTextWidth(nf, q->name.c_str(), int(q->name.size()));
        q->nameAscent = nf->ascent;
    }
    // Surplus rows go from the end, so the remaining ones keep their positions. The widget is
    // destroyed before its Quantity because its callbacks hold that pointer.
    while (c->quantities.size() > specs.size()) {
        Quantity *q = c->quantities.back();
        XtDestroyWidget(q->area);
        delete q;
        c->quantities.pop_back();
    }
    // Labels get the widest name plus 10 pixels, but at least 40. Names 22 and 57 pixels wide give
    // 67.
    int widest = 30;
    for (Quantity *q : c->quantities)
        widest = std::max(widest, q->nameWidth);
    c->labelWidth = c->quantities.empty() ? 40 : widest + 10;
    if (!c->embedded)
        followClipWidth(c);
    // All rows are redrawn, not just the new ones, because a changed labelWidth shifts every bar.
    for (Quantity *q : c->quantities)
        drawQuantity(q);
    return TCL_OK;
}

int chartSetValuesCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3)
        return tclUsage(interp, "usage: chartSetValues chartName valueList");
    Chart *c = chartArg(interp, argv[1]);
    if (!c)
        return TCL_ERROR;
    int n;
    const char **el;
    if (Tcl_SplitList(nullptr, argv[2], &n, &el) != TCL_OK)
        return tclUsage(interp, "list syntax error");
    int rc = TCL_OK;
    // Entries are matched to quantities by position. Surplus entries are ignored, and quantities
    // without an entry keep what they had.
    for (int i = 0; i < n && size_t(i) < c->quantities.size(); i++) {
        Quantity *q = c->quantities[size_t(i)];
        int k;
        const char **parts;
        if (Tcl_SplitList(interp, el[i], &k, &parts) != TCL_OK) {
            // Stopping here keeps the entries already handled: they stay applied and drawn even
            // though the command returns an error. Leaving by break still reaches the Tcl_Free of
            // el.
            rc = TCL_ERROR;
            break;
        }
        int v[5];
        bool ok = true;
        // An entry reads as value, min, max, first mark, second mark, and further parts are
        // ignored. Only the first k slots of v are filled, which is why every read below checks k.
        for (int j = 0; j < k && j < 5 && ok; j++)
            ok = Tcl_GetInt(interp, parts[j], &v[j]) == TCL_OK;
        Tcl_Free(reinterpret_cast<char *>(parts));
        if (!ok) {
            rc = TCL_ERROR;
            break;
        }
        if (k > 0)
            q->value = v[0];
        if (k > 1)
            q->min = v[1];
        if (k > 2)
            q->max = v[2];
        // Omitted marks are cleared, whereas an omitted value, min or max stays unchanged. For
        // example, {70 0 100 90} shows the first mark at 90 and hides the second.
        q->hasMark1 = k > 3;
        q->hasMark2 = k > 4;
        if (k > 3)
            q->mark1 = v[3];
        if (k > 4)
            q->mark2 = v[4];
        drawQuantity(q);
    }
    Tcl_Free(reinterpret_cast<char *>(el));
    return rc;
}

int chartPostCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "usage: chartPost chartName");
    // An unknown or embedded chart is silently accepted here, as in the unpost and title commands,
    // so scripts need not check first.
    auto *c = static_cast<Chart *>(charts.find(argv[1]));
    if (c && c->popup) {
        c->popup->popup();
        // Showing the popup may lay out the clip window, so the form's width is matched
        // afterwards.
        followClipWidth(c);
    }
    return TCL_OK;
}

int chartUnpostCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "usage: chartUnpost chart");
    auto *c = static_cast<Chart *>(charts.find(argv[1]));
    if (c && c->popup)
        c->popup->popdown();
    return TCL_OK;
}

int chartTitleSetCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3)
        return tclUsage(interp, "usage: chartPost name title");
    auto *c = static_cast<Chart *>(charts.find(argv[1]));
    if (c && c->popup)
        c->popup->title(argv[2]);
    return TCL_OK;
}

int chartDestroyCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "usage: chartDestroy chart");
    auto *c = static_cast<Chart *>(charts.find(argv[1]));
    // Embedded charts are skipped because their widgets live in a window owned by the tool.
    if (c && !c->embedded) {
        charts.remove(argv[1]);
        if (c->clip)
            XtRemoveEventHandler(c->clip, StructureNotifyMask, False, clipResizeHandler, c);
        chartFree(c);
    }
    return TCL_OK;
}
