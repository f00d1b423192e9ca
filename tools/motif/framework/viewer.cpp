// The line viewer: a read-only, line-oriented view that asks its subclass
// for every line it draws (text, font, colour, level, label, marks) and
// keeps no text itself. Scrolling copies pixels and draws only the rows
// that became visible.
#include "ui.h"
#include "uiparts.h"

#include <X11/Xatom.h>
#include <Xm/DialogS.h>
#include <Xm/DrawingA.h>
#include <Xm/AtomMgr.h>
#include <Xm/Form.h>
#include <Xm/ScrollBar.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Draws numbered lines into a Motif drawing area with two scroll bars, turns clicks back into
// lines, words and marks, and offers the selected word as the X primary selection. Xt callbacks
// and actions arrive with a widget or a Viewer pointer and end in scrollTo, hScrollTo, drawRows or
// selectWord. drawRow asks the virtual methods for a line's content each time it paints. The state
// they share is top_ (first line shown), hoff_ (pixels scrolled sideways) and the selection, kept
// in bytes of the line. layout settles the scroll bars and bounds top_ and hoff_, so it has to run
// before drawing whenever the size or the line count changes.
static const char wordSeparators[] = " !@#%^&*()-+=[]{};:'`~\"\\|<>,./?\n\t";
// The width in pixels given to each mark. drawRow and markIndexAt both step by it, so what is
// drawn and what a click finds stay in agreement.
static const int MARK_STEP = 15;
static const int MAX_MARKS = 20;

// The viewer's fonts are Latin-1 ones: a line in UTF-8 (the sources of
// today) would show each byte of an accented letter as a letter of its
// own, "café" as "cafÃ©". Such a line is drawn in its Latin-1 letters
// instead ('?' for a letter Latin-1 has not); `byteOf` gives, for each
// letter drawn (and one past the last), the byte of the line it stands
// for, so that selections and clicks keep working in the line's bytes.
// A line that is not UTF-8 (Latin-1 already, or binary) is drawn as it is.
struct ShownLine {
    std::string letters;
    // Ascending, which the binary search in letterAt relies on. For "café!" it holds 0, 1, 2, 3,
    // 5, 6: the é takes bytes 3 and 4, and 6 is the end of the line.
    std::vector<int> byteOf;
    // While false, letters and byteOf are empty and a letter's index is its byte's index; callers
    // then go on using the line's own text.
    bool converted = false;
    // The first letter that stands for byte `b` of the line, or after it.
    int letterAt(int b) const
    {
        if (!converted)
            return b;
        return int(std::lower_bound(byteOf.begin(), byteOf.end(), b) - byteOf.begin());
    }
    int byteAt(int letter) const
    {
        if (!converted)
            return letter;
        // A letter out of range is clamped, and the last entry is the line's length, so a caller
        // must still check the result against that length before reading a byte.
        return byteOf[size_t(std::clamp(letter, 0, int(byteOf.size()) - 1))];
    }
};

static ShownLine shownLine(const char *text)
{
    ShownLine out;
    const auto *u = reinterpret_cast<const unsigned char *>(text);
    size_t len = strlen(text);
    bool wide = false;
    for (size_t i = 0; i < len; i++)
        wide = wide || u[i] >= 0x80;
    // A line of plain ASCII is the same in both encodings, so it goes back unconverted and nothing
    // is copied.
    if (!wide)
        return out;
    for (size_t i = 0; i < len;) {
        unsigned cp = 0;
        int n = utf8Sequence(u + i, len - i, &cp);
        // One bad sequence gives up the whole conversion, letters already gathered included, so a
        // line is never shown half converted.
        if (n <= 0)
            return ShownLine();
        out.byteOf.push_back(int(i));
        out.letters += cp <= 0xff ? char(cp) : '?';
        i += size_t(n);
    }
    // The entry past the last letter lets a selection that runs to the end of the line find its
    // end in letterAt.
    out.byteOf.push_back(int(len));
    out.converted = true;
    return out;
}

// Finds the Viewer through the ownerView the constructor stored in the text widget's ActiveObject;
// null for a widget that has no such object or no viewer behind it.
static Viewer *viewerOf(Widget w)
{
    ActiveObject *o = activeObjectOf(w);
    return o ? o->ownerView : nullptr;
}

static void actOnLineAction(Widget w, XEvent *e, String *params, Cardinal *n)
{
    // Without a parameter in the translation the command is null, and actOnLine then does nothing.
    if (Viewer *v = viewerOf(w))
        v->actOnLine(e, *n > 0 ? params[0] : nullptr);
}

static void selectWordAction(Widget w, XEvent *e, String *, Cardinal *)
{
    if (Viewer *v = viewerOf(w))
        v->selectWord(e);
}

static void dragMarkAction(Widget w, XEvent *e, String *, Cardinal *)
{
    if (Viewer *v = viewerOf(w))
        v->dragMark(e);
}

static XtActionsRec viewerActions[] = {
    {(char *)"ActOnLine", actOnLineAction},
    {(char *)"DragMark", dragMarkAction},
    {(char *)"SelectWord", selectWordAction},
};

// The index of the mark under x on a line, or -1.
static int markIndexAt(Viewer *v, int line, int x)
{
    // x0 is the left edge of mark 0; further marks lie to its left. With labelWidth 40, x0 is 25:
    // x = 30 gives (39 - 30) / 15 = 0 and x = 20 gives (39 - 20) / 15 = 1. The result can exceed
    // the number of marks on the line, so callers compare it with the count.
    int x0;
    if (v->labelWidth > 0) {
        if (x > v->labelWidth)
            return -1;
        x0 = v->labelWidth - MARK_STEP;
    } else {
        x0 = v->levelOfLine(line) * pDornResource->indentWidth * v->cellWidth() - v->hOffset();
    }
    if (x >= x0 + MARK_STEP)
        return -1;
    return (x0 + MARK_STEP - 1 - x) / MARK_STEP;
}

// A view's drag text: the name of the mark under the point.
static std::string markNameAt(ActiveObject *o, int x, int y, bool *found)
{
    Viewer *v = o->ownerView;
    *found = false;
    if (!v)
        return "";
    int line = v->yToLine(y);
    const char *names[MAX_MARKS], *types[MAX_MARKS];
    int n = v->marksOfLine(line, MAX_MARKS, names, types);
    int i = markIndexAt(v, line, x);
    // Here found stays false, which tells "no mark at this point" apart from a mark whose name is
    // empty.
    if (i < 0 || i >= n || !names[i])
        return "";
    *found = true;
    return names[i];
}

Viewer::Viewer(const char *name, Widget parent, XFontStruct **fonts, int nFonts, Pixel *colours,
               int nColours, XtActionList actions, int nActions)
{
    static bool actionsAdded = false;
    XtAppContext app = XtWidgetToApplicationContext(parent);
    // The table is the same for every viewer, so it is registered once; a subclass's own actions
    // are added each time a viewer is built.
    if (!actionsAdded) {
        XtAppAddActions(app, viewerActions, XtNumber(viewerActions));
        actionsAdded = true;
    }
    if (actions && nActions > 0)
        XtAppAddActions(app, actions, Cardinal(nActions));
    Display *d = XtDisplay(parent);
    if (fonts && nFonts > 0) {
        // Only the array of pointers is copied and later deleted by the viewer. The fonts passed
        // in remain the caller's and must outlive it.
        fonts_ = new XFontStruct *[nFonts];
        std::copy(fonts, fonts + nFonts, fonts_);
        nFonts_ = nFonts;
    } else {
        fonts_ = new XFontStruct *[1];
        fonts_[0] = XLoadQueryFont(d, "fixed");
        nFonts_ = 1;
    }
    if (colours && nColours > 0) {
        colours_ = new Pixel[nColours];
        std::copy(colours, colours + nColours, colours_);
        nColours_ = nColours;
    } else {
        colours_ = new Pixel[1];
        colours_[0] = BlackPixel(d, DefaultScreen(d));
        nColours_ = 1;
    }
    // Every row has the same height, large enough for the tallest ascent and the deepest descent
    // of all the fonts: 10/2 and 9/4 give 10 + 4 = 14. The cell width is that of the widest
    // character in any of them.
    int ascent = 0;
    for (int i = 0; i < nFonts_; i++) {
        ascent = std::max(ascent, int(fonts_[i]->ascent));
        descent_ = std::max(descent_, int(fonts_[i]->descent));
        cellWidth_ = std::max(cellWidth_, int(fonts_[i]->max_bounds.width));
    }
    lineHeight_ = std::max(1, ascent + descent_);

    form_ = XtVaCreateWidget("viewerForm", xmFormWidgetClass, parent, nullptr);
    vbar_ = XtVaCreateWidget("viewerVSbar", xmScrollBarWidgetClass, form_, XmNorientation,
                             XmVERTICAL, XmNtopAttachment, XmATTACH_FORM, XmNrightAttachment,
                             XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 18,
                             nullptr);
    hbar_ = XtVaCreateWidget("viewerHSbar", xmScrollBarWidgetClass, form_, XmNorientation,
                             XmHORIZONTAL, XmNheight, 15, XmNleftAttachment, XmATTACH_FORM,
                             XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                             XmNmaximum, 256 * cellWidth_, XmNincrement, cellWidth_,
                             XmNpageIncrement, 30 * cellWidth_, nullptr);
    // The 18 pixels left free below hold the 15 pixel horizontal bar, so showing or hiding that
    // bar does not change the height of the text or the number of rows.
    text_ = XtVaCreateManagedWidget("viewerText", xmDrawingAreaWidgetClass, form_, XmNtopAttachment,
                                    XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                    XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                    XmATTACH_FORM, XmNbottomOffset, 18, XmNresizePolicy,
                                    XmRESIZE_NONE, XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
    XtOverrideTranslations(text_,
                           XtParseTranslationTable("<Btn1Down>: SelectWord()\n"
                                                   "<Btn2Down>: DragMark()"));
    XGCValues gv;
    gv.function = GXcopy;
    gv.graphics_exposures = False;
    textGC_ = XCreateGC(d, DefaultRootWindow(d), GCFunction | GCGraphicsExposures, &gv);
    // Copies made with this GC report the parts of the source that were hidden, as GraphicsExpose
    // events; graphicsExposeHandler repaints those after a scroll. Text drawing needs no such
    // reports, hence two GCs.
    gv.graphics_exposures = True;
    copyGC_ = XCreateGC(d, DefaultRootWindow(d), GCFunction | GCGraphicsExposures, &gv);

    object_ = new ActiveObject(text_, name, nullptr, nullptr, nullptr);
    // viewerOf and markNameAt reach the viewer through this pointer; until it is set the actions
    // find no viewer.
    object_->ownerView = this;
    object_->dragText = markNameAt;

    XtAddCallback(text_, XmNexposeCallback, exposeCb, this);
    XtAddCallback(text_, XmNresizeCallback, resizeCb, this);
    // GraphicsExpose cannot be selected with an event mask, so the handler is added with an empty
    // mask and as one for nonmaskable events.
    XtAddEventHandler(text_, NoEventMask, True, graphicsExposeHandler, this);
    for (const char *cb : {XmNvalueChangedCallback, XmNdragCallback, XmNincrementCallback,
                           XmNdecrementCallback, XmNpageIncrementCallback,
                           XmNpageDecrementCallback, XmNtoTopCallback, XmNtoBottomCallback}) {
        XtAddCallback(vbar_, cb, vScrollCb, this);
        XtAddCallback(hbar_, cb, hScrollCb, this);
    }
    // Managing the child of a dialog shell pops the dialog up, so in that case it is left to
    // whoever created the viewer.
    if (!XmIsDialogShell(parent))
        XtManageChild(form_);
}

Viewer::~Viewer()
{
    // Taken first, because the GCs are freed after form_ has been handed over for destruction.
    Display *d = XtDisplay(form_);
    XtDestroyWidget(form_);
    XFreeGC(d, textGC_);
    XFreeGC(d, copyGC_);
    delete object_;
    delete[] fonts_;
    delete[] colours_;
    free(dropScript_);
}

void Viewer::specialRedraw(int, int, int, int) {}
const char *Viewer::coordinatesToName(int, int) { return ""; }

// The default text, "V" and the line number, sits in a static buffer that the next call
// overwrites. Code that needs a line's text across a redraw has to copy it first.
const char *Viewer::textOfLine(int line, int *font, int *colour)
{
    static char buf[32];
    snprintf(buf, sizeof buf, "V%d", line);
    *font = *colour = 0;
    return buf;
}

const char *Viewer::labelOfLine(int line, int *font, int *colour)
{
    static char buf[32];
    snprintf(buf, sizeof buf, "L%d", line);
    *font = *colour = 0;
    return buf;
}

int Viewer::marksOfLine(int, int, const char **, const char **) { return 0; }
int Viewer::levelOfLine(int) { return 0; }
int Viewer::physLineCount() { return 100; }
bool Viewer::scrollable() { return true; }
bool Viewer::scrollableH() { return true; }

int Viewer::visibleRows() const
{
    Dimension h = 0;
    XtVaGetValues(text_, XmNheight, &h, nullptr);
    // Whole rows only. Painting code goes one row further to cover a partial row at the bottom.
    return int(h) / lineHeight_;
}

// Gives the baseline of the line's text, not its top, or -1 when the line is not among the whole
// rows on view.
int Viewer::lineToY(int line) const
{
    if (line < top_ || line >= top_ + visibleRows())
        return -1;
    return (line - top_ + 1) * lineHeight_;
}

int Viewer::textX(int level) const
{
    int indent = level * pDornResource->indentWidth * cellWidth_;
    // With a label column the text begins after it; without one, two cells are left between the
    // indent and the text for marks. With no labels, level 3, indentWidth 2, cells of 7 and hoff_
    // 14 the text starts at 42 + 14 - 14 = 42.
    return (labelWidth > 0 ? labelWidth + indent : indent + 2 * cellWidth_) - hoff_;
}

void Viewer::drawRow(int row, bool hscroll)
{
    if (!XtIsRealized(text_))
        return;
    Display *d = XtDisplay(text_);
    Window win = XtWindow(text_);
    Dimension W = 0;
    Pixel bg = 0;
    XtVaGetValues(text_, XmNwidth, &W, XmNbackground, &bg, nullptr);
    int line = top_ + row;
    int base = (row + 1) * lineHeight_;
    // A row's band starts descent_ pixels below row * lineHeight_: with height 13 and descent 2,
    // row 0 has its baseline at 13 and covers pixels 2 to 14. The expose arithmetic has to allow
    // for this shift.
    int bandTop = base - (lineHeight_ - descent_);
    int clearX = (hscroll && labelWidth > 0) ? labelWidth : 0;
    // Cleared before the range check, so that a row past the last line loses whatever an earlier
    // drawing or a copy left there.
    XClearArea(d, win, clearX, bandTop, unsigned(std::max(0, int(W) - clearX)),
               unsigned(lineHeight_), False);
    if (line < 0 || line >= physLineCount())
        return;
    int fi = 0, ci = 0;
    const char *text = textOfLine(line, &fi, &ci);
    int level = levelOfLine(line);
    XFontStruct *f = font(fi);
    int x = textX(level);
    if (labelWidth > 0) {
        // Scrolled sideways, text can start left of labelWidth; the clip keeps it out of the label
        // column.
        XRectangle clip = {short(labelWidth), short(bandTop), W, (unsigned short)lineHeight_};
        XSetClipRectangles(d, textGC_, 0, 0, &clip, 1, Unsorted);
    }
    if (text) {
        ShownLine shown = shownLine(text);
        // Measured before text is switched to the converted letters, because the selection is
        // counted in bytes of the original line.
        int bytes = int(strlen(text));
        if (shown.converted)
            text = shown.letters.c_str();
        int len = int(strlen(text));
        XSetFont(d, textGC_, f->fid);
        XSetForeground(d, textGC_, colour(ci));
        XDrawString(d, win, textGC_, x, base, text, len);
        // The line may have changed since the word was selected. A selection now starting past its
        // end is not drawn, and one that only runs over the end is cut there.
        if (selPresent_ && selLine_ == line && selCol_ < bytes) {
            int from = shown.letterAt(selCol_);
            // Both ends go from bytes to letters: in "café!" a selection of 5 bytes from 0 ends at
            // letterAt(5) = 4, so 4 letters are inverted.
            int n = std::min(shown.letterAt(std::min(selCol_ + selLen_, bytes)) - from, len - from);
            int sx = x + XTextWidth(f, text, from);
            int sw = XTextWidth(f, text + from, n);
            // Inverts the word: a box in the text's own colour, then the letters again in the
            // background colour.
            XFillRectangle(d, win, textGC_, sx, bandTop, unsigned(sw), unsigned(lineHeight_));
            XSetForeground(d, textGC_, bg);
            XDrawString(d, win, textGC_, sx, base, text + from, n);
        }
    }
    if (labelWidth > 0) {
        // The clip would hide the label, which is drawn at x = 0, and it would stay in the GC for
        // later drawing.
        XSetClipMask(d, textGC_, None);
        if (!hscroll) {
            int lf = 0, lc = 0;
            if (const char *label = labelOfLine(line, &lf, &lc)) {
                XSetFont(d, textGC_, font(lf)->fid);
                XSetForeground(d, textGC_, colour(lc));
                XDrawString(d, win, textGC_, 0, base, label, int(strlen(label)));
            }
        }
    }
    const char *names[MAX_MARKS] = {}, *types[MAX_MARKS] = {};
    int nm = std::min(marksOfLine(line, MAX_MARKS, names, types), MAX_MARKS);
    int mx = labelWidth > 0 ? labelWidth - MARK_STEP
                            : level * pDornResource->indentWidth * cellWidth_ - hoff_;
    // Marks run from right to left. One without a type is not drawn but still takes its place, so
    // that indexes agree with markIndexAt.
    for (int i = 0; i < nm; i++, mx -= MARK_STEP)
        if (types[i])
            motifUserInterface.markDrawAt(types[i], d, win, bg, mx, base + descent_);
}

void Viewer::drawRows(int firstRow, int lastRow, bool hscroll)
{
    // While layout manages bars and resizes the text, top_ and the sizes are in flux, so painting
    // is refused until it has finished.
    if (layoutBusy_ || !XtIsRealized(text_))
        return;
    for (int r = firstRow; r <= lastRow; r++)
        drawRow(r, hscroll);
    Dimension W = 0;
    XtVaGetValues(text_, XmNwidth, &W, nullptr);
    // Called after the rows, so that a subclass draws on top of text already painted.
    specialRedraw(0, firstRow * lineHeight_, firstRow, lastRow);
}

void Viewer::redraw()
{
    if (!XtIsRealized(text_))
        return;
    XClearWindow(XtDisplay(text_), XtWindow(text_));
    drawRows(0, visibleRows());
}

void Viewer::redrawLine(int line)
{
    if (line >= top_ && line <= top_ + visibleRows())
        drawRows(line - top_, line - top_);
}

void Viewer::layout()
{
    if (layoutBusy_)
        return;
    // Managing a bar or changing an attachment can resize text_ and call resizeCb, which would
    // enter layout again from within.
    layoutBusy_ = true;
    int count = physLineCount();
    int rows = std::max(1, visibleRows());
    // The vertical bar is settled first, since it takes width from the text and the horizontal
    // measure below depends on that width.
    bool wantV = scrollable() && count > rows;
    if (wantV != vbarShown_) {
        vbarShown_ = wantV;
        if (wantV) {
            XtManageChild(vbar_);
            XtVaSetValues(text_, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, vbar_,
                          nullptr);
        } else {
            XtVaSetValues(text_, XmNrightAttachment, XmATTACH_FORM, nullptr);
            XtUnmanageChild(vbar_);
        }
        rows = std::max(1, visibleRows());
    }
    // The last line can rise no higher than the bottom row: 100 lines in 30 rows allow a top_ of
    // at most 70. The scroll bar needs this as well, as its value may not exceed maximum less
    // slider size.
    int maxTop = std::max(0, count - rows);
    if (top_ > maxTop)
        top_ = maxTop;
    if (vbarShown_)
        XtVaSetValues(vbar_, XmNminimum, 0, XmNmaximum, std::max(count, 1), XmNsliderSize,
                      std::min(rows, std::max(count, 1)), XmNvalue, top_, XmNpageIncrement,
                      std::max(1, rows - 1), nullptr);
    // Horizontal: the widest visible line.
    Dimension W = 0;
    XtVaGetValues(text_, XmNwidth, &W, nullptr);
    int widest = 0;
    for (int r = 0; r <= rows && top_ + r < count; r++) {
        int f, c;
        const char *t = textOfLine(top_ + r, &f, &c);
        ShownLine shown = t ? shownLine(t) : ShownLine();
        // Counts letters as drawn, not bytes, or accented lines would seem wider than they are.
        int len = shown.converted ? int(shown.letters.size()) : t ? int(strlen(t)) : 0;
        int cells = len + levelOfLine(top_ + r) * pDornResource->indentWidth + (labelWidth ? 0 : 2);
        // One spare cell is added: 40 letters at level 2 with indentWidth 2 and no labels make 46
        // cells, so 47 * 7 = 329 pixels with cells of 7. In a view 300 wide hoff_ may then reach
        // 29.
        widest = std::max(widest, cells * cellWidth_ + cellWidth_);
    }
    int visibleW = std::max(1, int(W) - labelWidth);
    if (!scrollableH() || widest <= visibleW) {
        if (XtIsManaged(hbar_))
            XtUnmanageChild(hbar_);
        // Without a bar there would be no way back from a sideways shift, so it is dropped.
        hoff_ = 0;
    } else {
        hoff_ = std::min(hoff_, widest - visibleW);
        XtVaSetValues(hbar_, XmNminimum, 0, XmNmaximum, widest, XmNsliderSize, visibleW, XmNvalue,
                      hoff_, nullptr);
        if (!XtIsManaged(hbar_))
            XtManageChild(hbar_);
    }
    layoutBusy_ = false;
}

void Viewer::scrollTo(int topLine, bool force)
{
    int count = physLineCount();
    int rows = std::max(1, visibleRows());
    topLine = std::max(0, std::min(topLine, std::max(0, count - rows)));
    int delta = topLine - top_;
    if (delta == 0 && !force)
        return;
    // Stored even before the widget is realized, so that the first expose draws from the requested
    // line.
    top_ = topLine;
    if (vbarShown_)
        XtVaSetValues(vbar_, XmNvalue, top_, nullptr);
    if (!XtIsRealized(text_))
        return;
    // When the move is a full view or more, no row on screen can be reused, and everything is laid
    // out and drawn again.
    if (force || std::abs(delta) >= rows) {
        layout();
        redraw();
        return;
    }
    Display *d = XtDisplay(text_);
    Window win = XtWindow(text_);
    Dimension W = 0, H = 0;
    XtVaGetValues(text_, XmNwidth, &W, XmNheight, &H, nullptr);
    int dy = std::abs(delta) * lineHeight_;
    if (delta > 0) {
        XCopyArea(d, win, win, copyGC_, 0, dy, W, unsigned(H - dy), 0, 0);
        // With 30 rows and delta 3 this draws rows 26 to 30. Rows 27 to 29 are new and 30 is the
        // partial one; 26 held the old bottom row, whose lower edge may have been cut off by the
        // window before the copy moved it up.
        drawRows(rows - delta - 1, rows);
    } else {
        XCopyArea(d, win, win, copyGC_, 0, 0, W, unsigned(H - dy), 0, dy);
        // The rows uncovered at the top, and one more below them.
        drawRows(0, -delta);
    }
}

void Viewer::hScrollTo(int offset)
{
    Dimension W = 0;
    XtVaGetValues(text_, XmNwidth, &W, nullptr);
    int max = 0, slider = 0;
    XtVaGetValues(hbar_, XmNmaximum, &max, XmNsliderSize, &slider, nullptr);
    // Whole cells only, half a cell rounding up.
    offset = (offset + cellWidth_ / 2) / cellWidth_ * cellWidth_;
    offset = std::max(0, std::min(offset, max - slider));
    if (offset == hoff_)
        return;
    hoff_ = offset;
    if (XtIsRealized(text_)) {
        XClearWindow(XtDisplay(text_), XtWindow(text_));
        // The whole window was just cleared, label column included, so hscroll is false to have
        // the labels drawn again.
        drawRows(0, visibleRows(), false);
    }
}

void Viewer::showLine(int line)
{
    int rows = visibleRows();
    if (line >= top_ && line < top_ + rows)
        return;
    scrollTo(line - rows / 2);
}

// Only records the selection; the caller redraws the lines concerned, as selectWord does. At most
// 79 bytes of the text are kept for handing to other programs.
void Viewer::selectionSet(int line, int column, int length, const char *text)
{
    selPresent_ = true;
    selLine_ = line;
    selCol_ = column;
    selLen_ = length;
    snprintf(selText_, sizeof selText_, "%.79s", text ? text : "");
}

void Viewer::selectionClear()
{
    if (!selPresent_)
        return;
    // Reset before the redraw, which would otherwise paint the highlight again.
    selPresent_ = false;
    redrawLine(selLine_);
}

// ---- call-backs -------------------------------------------------------------------
void Viewer::exposeCb(Widget, XtPointer data, XtPointer call)
{
    auto *v = static_cast<Viewer *>(data);
    auto *cb = static_cast<XmDrawingAreaCallbackStruct *>(call);
    if (!cb || !cb->event || cb->event->type != Expose) {
        v->redraw();
        return;
    }
    const XExposeEvent &e = cb->event->xexpose;
    // One row is added on each side because bands are shifted by descent_. With height 13 and
    // descent 2, an area from y = 100 that is 40 high gives rows 6 to 11.
    int first = std::max(0, (e.y - v->descent_) / v->lineHeight_ - 1);
    int last = (e.y + e.height) / v->lineHeight_ + 1;
    // Lines may have been added since the last layout; the bar is brought in before drawing
    // because it narrows the text.
    if (!v->vbarShown_ && v->physLineCount() > v->visibleRows())
        v->layout();
    v->drawRows(first, last);
}

void Viewer::resizeCb(Widget, XtPointer data, XtPointer)
{
    auto *v = static_cast<Viewer *>(data);
    if (v->layoutBusy_)
        return;
    int count = v->physLineCount();
    int rows = v->visibleRows();
    // A taller window must not leave empty rows below the last line: with 100 lines, top_ 80 and
    // now 30 rows, top_ goes back to 70.
    if (v->top_ > 0 && v->top_ + rows > count)
        v->top_ = std::max(0, count - rows);
    v->layout();
    v->redraw();
}

void Viewer::vScrollCb(Widget, XtPointer data, XtPointer call)
{
    auto *v = static_cast<Viewer *>(data);
    auto *cb = static_cast<XmScrollBarCallbackStruct *>(call);
    v->scrollTo(cb->value);
}

void Viewer::hScrollCb(Widget, XtPointer data, XtPointer call)
{
    auto *v = static_cast<Viewer *>(data);
    auto *cb = static_cast<XmScrollBarCallbackStruct *>(call);
    v->hScrollTo(cb->value);
}

void Viewer::graphicsExposeHandler(Widget, XtPointer data, XEvent *e, Boolean *)
{
    // Nonmaskable events of other kinds arrive here too, among them the NoExpose that follows a
    // copy with nothing missing.
    if (e->type != GraphicsExpose)
        return;
    auto *v = static_cast<Viewer *>(data);
    const XGraphicsExposeEvent &g = e->xgraphicsexpose;
    v->drawRows(std::max(0, g.y / v->lineHeight_ - 1), (g.y + g.height) / v->lineHeight_ + 1);
}

// ---- actions -------------------------------------------------------------------------
static bool pointerOf(XEvent *e, int *x, int *y)
{
    if (!e)
        return false;
    if (e->type == ButtonPress || e->type == ButtonRelease) {
        *x = e->xbutton.x;
        *y = e->xbutton.y;
        return true;
    }
    if (e->type == MotionNotify) {
        *x = e->xmotion.x;
        *y = e->xmotion.y;
        return true;
    }
    if (e->type == KeyPress || e->type == KeyRelease) {
        *x = e->xkey.x;
        *y = e->xkey.y;
        return true;
    }
    return false;
}

void Viewer::actOnLine(XEvent *e, const char *command)
{
    int x, y;
    if (!command || !pointerOf(e, &x, &y))
        return;
    const char *name = coordinatesToName(x, y);
    if (!name)
        return;
    // The name is added as one quoted Tcl word, so spaces in it do not split it; an empty name
    // still arrives as an empty argument.
    userInterface->tclEvalWords(command, {name});
}

void Viewer::selectWord(XEvent *e)
{
    int x, y;
    if (!pointerOf(e, &x, &y))
        return;
    int line = yToLine(y);
    if (line < 0 || line >= physLineCount())
        return;
    int fi = 0, ci = 0;
    const char *text = textOfLine(line, &fi, &ci);
    if (!text)
        return;
    int len = int(strlen(text));
    // The column is found by dividing by the font's widest character, which matches the drawing
    // when all its characters have one width.
    int cell = std::max(1, int(font(fi)->max_bounds.width));
    int start = textX(levelOfLine(line));
    if (x < start)
        return;
    ShownLine shown = shownLine(text);
    int letters = shown.converted ? int(shown.letters.size()) : len;
    int col = (x - start) / cell;
    if (col >= letters)
        return;
    col = shown.byteAt(col);
    // The length test has to come first: strchr also finds the terminating zero, and byteAt can
    // return the line's length.
    if (col >= len || strchr(wordSeparators, text[col]))
        return;
    int a = col, b = col;
    // Grows the word byte by byte to the nearest separators: in "foo(bar, 1)" a click on byte 5
    // gives a = 4 and b = 6, "bar". All separators are ASCII, so the bytes of an accented UTF-8
    // letter stay together.
    while (a > 0 && !strchr(wordSeparators, text[a - 1]))
        a--;
    while (b + 1 < len && !strchr(wordSeparators, text[b + 1]))
        b++;
    // Read before selectionSet overwrites selLine_, so that the old highlight can be removed when
    // it was on another line.
    int oldLine = selPresent_ ? selLine_ : -1;
    std::string word(text + a, size_t(b - a + 1));
    selectionSet(line, a, b - a + 1, word.c_str());
    if (oldLine >= 0 && oldLine != line)
        redrawLine(oldLine);
    redrawLine(line);
    // The event's own time is used, which lets the X server settle competing claims. Key, button
    // and motion events keep it at the same place, so xbutton serves for each kind pointerOf
    // accepts. When another owner takes over, loseSelection removes the highlight.
    XtOwnSelection(text_, XA_PRIMARY, e->xbutton.time, convertSelection, loseSelection, nullptr);
}

Boolean Viewer::convertSelection(Widget w, Atom *, Atom *target, Atom *type, XtPointer *value,
                                 unsigned long *length, int *format)
{
    Viewer *v = viewerOf(w);
    if (!v || !v->selPresent_)
        return False;
    Display *d = XtDisplay(w);
    Atom targets = XmInternAtom(d, (char *)"TARGETS", False);
    Atom text = XmInternAtom(d, (char *)"TEXT", False);
    Atom ctext = XmInternAtom(d, (char *)"COMPOUND_TEXT", False);
    if (*target == targets) {
        // Allocated with XtMalloc because no done procedure was given to XtOwnSelection, so Xt
        // frees the value itself. Data of format 32 is passed as an array of longs, which Atom
        // matches.
        Atom *t = reinterpret_cast<Atom *>(XtMalloc(3 * sizeof(Atom)));
        t[0] = XA_STRING;
        t[1] = text;
        t[2] = ctext;
        *type = XA_ATOM;
        *value = t;
        *length = 3;
        *format = 32;
        return True;
    }
    if (*target == XA_STRING || *target == text || *target == ctext) {
        size_t n = strlen(v->selText_);
        char *s = XtMalloc(Cardinal(n + 1));
        memcpy(s, v->selText_, n + 1);
        *type = *target;
        *value = s;
        *length = n;
        *format = 8;
        return True;
    }
    return False;
}

void Viewer::loseSelection(Widget w, Atom *)
{
    if (Viewer *v = viewerOf(w))
        v->selectionClear();
}

void Viewer::dragMark(XEvent *e)
{
    int x, y;
    if (!pointerOf(e, &x, &y))
        return;
    int line = yToLine(y);
    const char *names[MAX_MARKS] = {}, *types[MAX_MARKS] = {};
    int n = std::min(marksOfLine(line, MAX_MARKS, names, types), MAX_MARKS);
    int i = markIndexAt(this, line, x);
    // The index may lie beyond the line's marks, and a mark may have no type; neither starts a
    // drag.
    if (i < 0 || i >= n || !types[i])
        return;
    object_->dragStart(e, types[i], x, y);
}

void Viewer::dropDeliver(Widget, XtPointer data, const std::string &text, int x, int y)
{
    auto *v = static_cast<Viewer *>(data);
    const char *name = v->coordinatesToName(x, y);
    // The script receives two further words: the dropped text and the name at the drop point,
    // empty if there is none.
    userInterface->tclEvalWords(v->dropScript_, {text, name ? name : ""});
}

void Viewer::dropEnable(const char *script)
{
    // The first script stays for the viewer's lifetime; later calls change nothing.
    if (dropSite_)
        return;
    dropSite_ = true;
    dropScript_ = xstrdup(script);
    dropTransferSetup(text_, this, dropDeliver);
}
