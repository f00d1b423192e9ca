/*
 * Extends the kit's list box, drawn by a Motif XmList, with indented and coloured lines, batched
 * updates, a pattern search and selection of part of a line by dragging. New text passes through
 * prepare_str, and while hide_updates is on, the scroll to the bottom and the deselecting redraw
 * wait for the end of the outermost batch. Indexes in the interface count from 0 and Motif
 * positions from 1, so the code keeps converting between the two. The pointer methods depend on
 * their order: mouseDn records the anchor that mouseMv, mouseUp and mouseDbl work from. An owner
 * that is a ListBoxOwner decides about popup menus, moves and sub-string selection.
 */
#include "navwidgets/listbox.h"

#include "navwidgets/finddlg.h"

#include "navwidgets/stacking.h"

#include <navbase/fault.h>
#include <navbase/language.h>
#include <navkit/navkit.h>
#include <views/vnotifier.h>

#include <X11/keysym.h>
#include <Xm/List.h>
#include <Xm/ScrollBar.h>

#include <algorithm>
#include <cctype>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

// A list whose one line is exactly this text counts as empty in effectively_empty.
const char BlankListBoxLine[] = "     ";

namespace {
VObject *makeListBox() { return new QRKListBox; }

// The one text getline hands out; replaced by every call on any list box.
GString *getlineHolder = nullptr;

// Worked out on first use and then shared by all lists; an empty name or a size of 0 means not
// chosen yet.
char defaultFontName[257];
int defaultFontSize = 0;

// Each channel is cut to its low 8 bits: red 255, green 128, blue 0 gives "#ff8000". Those seven
// characters and the closing null fill the buffer exactly.
std::string colourName(const VColor *c)
{
    char name[8];
    snprintf(name, sizeof name, "#%02x%02x%02x", c->red() & 255, c->green() & 255, c->blue() & 255);
    return name;
}

// The text must hold at least n bytes, since memcpy does not stop at a null. A negative n gives an
// empty string. The result is new[] and belongs to the caller.
char *copyOf(const char *text, int n)
{
    if (n < 0)
        n = 0;
    char *c = new char[n + 1];
    memcpy(c, text, n);
    c[n] = 0;
    return c;
}

// The narrow text of a GString with its newlines turned into carriage
// returns in the GString itself (the caller sees the change, as with a C
// text); new[], the caller's.
char *narrowed(GString *g)
{
    for (int i = 0, n = g->gstrlen(); i < n; i++)
        if (g->charAt(i) == '\n')
            g->setCharAt(i, '\r');
    return g->chstr();
}
}  // namespace

VClass QRKListBoxCls("QRKListBox", &VListBoxCls, sizeof(QRKListBox), makeListBox);
VClass *QRKListBox::iam() const { return &QRKListBoxCls; }

// An optional hook: while it is set and answers non-zero, the popup menu and the pointer change
// are held back.
int (*QRKListBox::applicationRunning)() = nullptr;

namespace {
// Turns shares of the parent's size into pixels, rounding towards zero: 0.5 of a parent 301 wide
// is 150. Without a parent the whole frame is 0.
VFrame fractionFrame(float x, float y, float w, float h, VWindow *parent)
{
    int pw = 0, ph = 0;
    if (parent) {
        int px, py;
        parent->getAbs(&px, &py, &pw, &ph);
    }
    return VFrame(int(x * pw), int(y * ph), int(w * pw), int(h * ph));
}
}  // namespace

QRKListBox::QRKListBox(float x, float y, float w, float h, VWindow *parent, int indentation_,
                       int selectionMethod, int spare)
    : VListBox(fractionFrame(x, y, w, h, parent), parent), matcher(".*")
{
    construct(frame_, parent, indentation_, selectionMethod, spare);
}

QRKListBox::QRKListBox(int x, int y, int w, int h, VWindow *parent, int indentation_, int selectionMethod,
                       int spare)
    : VListBox(VFrame(x, y, w, h), parent), matcher(".*")
{
    construct(frame_, parent, indentation_, selectionMethod, spare);
}

QRKListBox::QRKListBox() : VListBox(VFrame(), nullptr), matcher(".*") { setMotifDefaults(); }

void QRKListBox::construct(const VFrame &, VWindow *parent, int indentation_, int selectionMethod, int spare)
{
    initialise(parent, indentation_, selectionMethod, spare);
    setMotifDefaults();
}

// When the constructor ran before the widgets existed, setMotifDefaults returned without doing
// anything. This second call catches that case, and motifDefaultsSet_ makes it harmless in the
// other.
void QRKListBox::build(Widget parentWidget)
{
    VListBox::build(parentWidget);
    setMotifDefaults();
}

void QRKListBox::setMotifDefaults()
{
    // The widgets may come later than the object (a parent not yet made).
    if (!list() || motifDefaultsSet_)
        return;
    motifDefaultsSet_ = true;
    XtVaSetValues(list(), XmNhighlightThickness, 0, XmNlistSpacing, 2, NULL);
    // The handler receives this object as its data, so the destructor has to remove it with the
    // same mask, function and pointer; otherwise a later key press would reach a deleted object.
    XtAddEventHandler(list(), KeyPressMask, False, key, this);
}

void QRKListBox::initialise(VWindow *parent, int indentation_, int selectionMethod, int)
{
    cell_left = cell_right = 0;
    widest_line = 0;
    indentation = indentation_;
    // The field must be null or own a new[] text by now, because the old text is deleted before
    // the reset.
    delete[] search_text;
    search_text = nullptr;
    last_found = -1;
    find_dialog = nullptr;
    owner_kind = 0;
    popup_allowed = 0;
    owner = parent;
    selection_method = selectionMethod;
}

QRKListBox::~QRKListBox()
{
    delete find_dialog;
    find_dialog = nullptr;
    delete list_font;
    list_font = nullptr;
    delete[] search_text;
    delete[] single_selected_sub_string_;
    delete[] double_selected_sub_string_;
    if (list() && motifDefaultsSet_)
        XtRemoveEventHandler(list(), KeyPressMask, False, key, this);
    // A non-zero position means the resize handler is still registered, since resized clears the
    // field when it removes itself.
    if (list() && inViewAtResize_)
        XtRemoveEventHandler(list(), StructureNotifyMask, False, resized, this);
}

// The object deletes itself, so it must have come from new, and the caller may not touch it
// afterwards.
int QRKListBox::free()
{
    delete this;
    return 1;
}

// Lines.

VString *QRKListBox::prepare_str(char *text, int indent)
{
    // The newlines are replaced in the caller's own buffer, so the text must be writable.
    for (char *p = text; *p; p++)
        if (*p == '\n')
            *p = '\r';
    std::string line = text;
    // With an indentation of 3, "ab" is stored as "   ab". Lines added with indent 0 start at the
    // left edge.
    if (indent && indentation > 0)
        line = std::string(indentation, ' ') + line;
    auto *v = new VString(line.c_str());
    // Measured after indenting, as the spaces take up width too. The returned string is the
    // caller's to delete.
    scale_horiz(v->gets());
    return v;
}

int QRKListBox::appendString(char *text, int indent, const VColor *colour)
{
    if (!text)
        return 0;
    VString *line = prepare_str(text, indent);
    // Made in its colour at once: the same line as recolouring it after.
    int before = colour ? count() : 0;
    VListBox::appendString(line->gets(), colour ? colourName(colour).c_str() : nullptr);
    delete line;
    // The count is compared because a line that was not added must not be redrawn. The new count
    // is also the Motif position of the last line.
    if (colour && count() > before)
        redrawRecoloured(count());
    set_to_bottom();
    return 1;
}

// Inside a batch only a flag is left behind, and hide_updates then deselects once for all the
// recoloured lines.
void QRKListBox::redrawRecoloured(int position)
{
    if (hiddenUpdates_) {
        deselectPending_ = true;
        return;
    }
    // Selecting and deselecting redraws the item and leaves nothing selected.
    XmListSelectPos(list(), position, False);
    XmListDeselectAllItems(list());
}

int QRKListBox::appendString(GString *text, int indent, const VColor *colour)
{
    if (!text)
        return 0;
    char *c = narrowed(text);
    int r = appendString(c, indent, colour);
    delete[] c;
    return r;
}

void QRKListBox::insertString(char *text, int index, const VColor *colour)
{
    if (!text)
        return;
    VString *line = prepare_str(text, 1);
    VListBox::insertString(index, line->gets());
    delete line;
    // The line has to be in the list before it is coloured. A negative index goes on as -1, which
    // colour takes to mean the last line.
    colourString(colour, index < 0 ? -1 : index);
}

void QRKListBox::insertString(GString *text, int index, const VColor *colour)
{
    if (!text)
        return;
    char *c = narrowed(text);
    insertString(c, index, colour);
    delete[] c;
}

// Keeps a list sorted, provided its lines are already in strcmp order, and returns the index used.
// Adding "b" to "a", "b", "c" stops at "c", so the new line goes in at 2. The line is indented
// before the comparison, because the stored lines carry their indentation as well.
int QRKListBox::QRKinsertString(char *text)
{
    if (!text)
        return 0;
    VString *line = prepare_str(text, 1);
    // After any equal lines: before the first line that compares greater.
    int n = count(), at = n;
    for (int i = 0; i < n; i++) {
        if (strcmp(stringAt(i).gets(), line->gets()) > 0) {
            at = i;
            break;
        }
    }
    VListBox::insertString(at, line->gets());
    delete line;
    return at;
}

int QRKListBox::QRKinsertString(GString *text)
{
    if (!text)
        return 0;
    char *c = narrowed(text);
    int r = QRKinsertString(c);
    delete[] c;
    return r;
}

void QRKListBox::replaceString(char *text, int index, const VColor *colour)
{
    if (!text)
        return;
    // The old line is removed first, so the new one can take over the same index and the lines
    // after it keep theirs.
    deleteString(index);
    VString *line = prepare_str(text, 1);
    VListBox::insertString(index, line->gets());
    delete line;
    colourString(colour, index);
    // The new line ends up selected and scrolled to, whatever was selected before.
    selectItem(index);
    if (list())
        update_window(list());
}

void QRKListBox::replaceString(GString *text, int index, const VColor *colour)
{
    if (!text)
        return;
    char *c = narrowed(text);
    replaceString(c, index, colour);
    delete[] c;
}

void QRKListBox::scale_horiz(const char *text)
{
    int w = getStringLengthInPixels(text, int(strlen(text))) + 10;
    // The value only grows here, so removing the widest line does not make it smaller.
    if (w > widest_line)
        widest_line = w;
}

// Measures the first length bytes, trying list_font first, then the font found in the list's
// render table, and last a compound string. Null text, a length of 0 or less, or no widget to ask
// gives 0.
int QRKListBox::getStringLengthInPixels(const char *text, int length)
{
    if (!text || length <= 0)
        return 0;
    if (list_font && list_font->fontSet()) {
        bool ink = vizo_for_japanese() && profile_int("Logink", "drag", 0) != 0;
        int w = 0, h = 0;
        list_font->textExtents(text, length, &w, &h, ink);
        return w;
    }
    if (list_font && list_font->fontStruct())
        return XTextWidth(list_font->fontStruct(), text, length);
    if (!widget())
        return 0;
    // Here -1 means that no usable font was found; 0 or more is a real width.
    if (int w = widthInListFont(text, length); w >= 0)
        return w;
    XmRenderTable table = nullptr;
    XtVaGetValues(widget(), XmNrenderTable, &table, NULL);
    // Motif needs a text that ends in a null, while length may stop short of the end, so the part
    // is copied.
    std::string part(text, size_t(length));
    XmString s = XmStringCreateLocalized(const_cast<char *>(part.c_str()));
    int w = table ? XmStringWidth(table, s) : 0;
    XmStringFree(s);
    return w;
}

// The font of the list's own lines, from its render table: null when it
// has none loaded yet (the caller measures through a compound string).
static XtPointer listFontOf(Widget list, XmFontType *type)
{
    XmRenderTable table = nullptr;
    XtVaGetValues(list, XmNrenderTable, &table, NULL);
    if (!table)
        return nullptr;
    XmRendition r = nullptr;
    // The second tag is tried only when the first has no rendition.
    for (const char *tag : {static_cast<const char *>(XmFONTLIST_DEFAULT_TAG), _MOTIF_DEFAULT_LOCALE})
        if (!r)
            r = XmRenderTableGetRendition(table, const_cast<char *>(tag));
    if (!r)
        return nullptr;
    XtPointer font = nullptr;
    XmFontType t = XmFONT_IS_FONT;
    Arg a[2];
    XtSetArg(a[0], XmNfont, &font);
    XtSetArg(a[1], XmNfontType, &t);
    XmRenditionRetrieve(r, a, 2);
    // The rendition is a copy made for this call and has to be freed; the font it names is still
    // held by the list's render table.
    XmRenditionFree(r);
    // XmAS_IS in place of a pointer means that no font is set. Other font types are turned away
    // because widthInListFont can measure just these two.
    if (font == reinterpret_cast<XtPointer>(XmAS_IS) || (t != XmFONT_IS_FONT && t != XmFONT_IS_FONTSET))
        return nullptr;
    *type = t;
    return font;
}

int QRKListBox::widthInListFont(const char *text, int length)
{
    // A refill measures every line: inside a batch the font is looked up
    // once, and each line costs one width computation in the client.
    XtPointer font = measureFont_;
    XmFontType type = measureFontType_;
    if (!font) {
        font = listFontOf(widget(), &type);
        if (!font)
            return -1;
        // Kept only while a batch is open, since outside one the render table may change between
        // two calls. Pointer and type are stored together, as the type decides how the pointer is
        // cast.
        if (hiddenUpdates_)
            measureFont_ = font, measureFontType_ = type;
    }
    if (type == XmFONT_IS_FONTSET)
        return XmbTextEscapement(static_cast<XFontSet>(font), text, length);
    return XTextWidth(static_cast<XFontStruct *>(font), text, length);
}

// The text stays with the shared holder, so the caller must not delete it and has to copy what it
// wants to keep. An index out of range also drops the text handed out before.
GString *QRKListBox::getline(int index)
{
    delete getlineHolder;
    getlineHolder = nullptr;
    if (index < 0 || index >= count())
        return nullptr;
    getlineHolder = new GString(stringAt(index).gets());
    return getlineHolder;
}

// Finds the first line equal to text once the indentation is skipped, or -1. It goes through
// getline, so a text obtained from there earlier is gone after this call.
int QRKListBox::getindex(const char *text)
{
    if (!text)
        return -1;
    for (int i = 0, n = count(); i < n; i++) {
        GString *g = getline(i);
        if (!g)
            continue;
        char *line = g->chstr();
        // The limit keeps the skip inside short lines: with an indentation of 4, the line "a" is
        // compared as an empty string.
        int skip = std::min<int>(indentation > 0 ? indentation : 0, int(strlen(line)));
        bool equal = strcmp(line + skip, text) == 0;
        delete[] line;
        if (equal)
            return i;
    }
    return -1;
}

int QRKListBox::effectively_empty()
{
    int n = count();
    // No lines is empty and two or more are not; only a single line needs its text looked at.
    if (n != 1)
        return n == 0;
    std::string line = stringAt(0).gets();   // the list answers a copy
    return line == BlankListBoxLine || (!empty_notice_.empty() && empty_notice_ == line);
}

void QRKListBox::show_empty_notice(const std::string &text)
{
    empty_notice_ = text;
    // appendString may write into its text, so it gets a copy with a closing null. The notice goes
    // in without indentation because effectively_empty compares the whole line with it.
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    appendString(line.data(), 0);
}

// Calls nest: after two calls with 1, the first call with 0 only lowers the count and the second
// does the postponed work. A surplus call with 0 changes nothing here but is still passed on to
// hideUpdates.
void QRKListBox::hide_updates(int on)
{
    if (on) {
        hiddenUpdates_++;
    } else if (hiddenUpdates_ > 0 && --hiddenUpdates_ == 0 && list()) {
        if (deselectPending_)
            XmListDeselectAllItems(list());
        // Position 0 is Motif's way of naming the last item.
        if (bottomPending_)
            XmListSetBottomPos(list(), 0);
        deselectPending_ = bottomPending_ = false;
        // The font was looked up for this batch only; the next batch finds its own.
        measureFont_ = nullptr;
    }
    hideUpdates(on != 0);
}

// Colours.

void QRKListBox::colour(const VColor *c, int index, bool sync)
{
    if (!c)
        return;
    // Index 0 becomes position 1 and a negative index the last line. On an empty list that gives
    // 0, which is reported and refused.
    int position = index < 0 ? count() : index + 1;
    if (position < 1) {
        report_fault("listbox", __LINE__, "Can't set color at indx %d", position);
        return;
    }
    if (recolour(position - 1, colourName(c).c_str()) && sync)
        redrawRecoloured(position);
}

void QRKListBox::colourString(const VColor *c, int index) { colour(c, index, true); }
// Skips the redraw, and with it the deselecting that redrawRecoloured does.
void QRKListBox::colourStringNoSync(const VColor *c, int index) { colour(c, index, false); }

// Markers.

void QRKListBox::place_marker(char marker, int index, int column, const VColor *c)
{
    GString *g = getline(index);
    if (!g)
        return;
    char *line = g->chstr();
    // The column counts from the start of the stored line, indentation included. A column outside
    // the text changes no character, though the line is still taken out and put back.
    if (column >= 0 && column < int(strlen(line)))
        line[column] = marker;
    deleteString(index);
    // The base class is called directly because the text already has its indentation; insertString
    // would add it again.
    VListBox::insertString(index, line);
    delete[] line;
    colourString(c, index);
}

// Selection and scrolling.

// Appends scroll to the bottom (a log follows its newest line); inside a
// batch that scroll waits for the batch's end. A place asked for after
// them is the one the batch ends at: a list filled and then set to its
// top must open at its first line, not jump to its last when the batch
// ends.
void QRKListBox::set_to_top()
{
    bottomPending_ = false;
    if (list())
        set_listbox_top_to(list(), 1);
}

void QRKListBox::set_to_bottom()
{
    if (hiddenUpdates_)
        bottomPending_ = true;
    else if (list())
        XmListSetBottomPos(list(), 0);
}

void QRKListBox::selectPos(int position)
{
    if (list())
        XmListSelectPos(list(), position, False);
}

void QRKListBox::setPos(int position)
{
    bottomPending_ = false;
    if (!list())
        return;
    int visible = 0;
    XtVaGetValues(list(), XmNvisibleItemCount, &visible, NULL);
    // With 100 lines and 20 visible the top can be 81 at most, so a request for 95 leaves no blank
    // rows. With 5 lines the limit is -14, which the next line raises to 1.
    int top = std::min(position, count() - visible + 1);
    set_listbox_top_to(list(), std::max(top, 1));
}

int QRKListBox::get_top_index() { return list() ? ::get_top_index(list()) : 0; }

void QRKListBox::selectItem(int index, bool noScroll)
{
    if (!list())
        return;
    // A negative index clears the selection and does not scroll.
    if (index < 0) {
        XmListDeselectAllItems(list());
        return;
    }
    if (!noScroll) {
        setPos(index + 1);
        // A list can be filled before it has its final size, and the next resize could then push
        // the line out of view, so one check is left waiting for it.
        keepInViewAtResize(index + 1);
    }
    selectPos(index + 1);
}

void QRKListBox::keepInViewAtResize(int position)
{
    if (!list())
        return;
    // The handler is registered once; a further call before the resize only changes the position
    // it will look at.
    if (!inViewAtResize_)
        XtAddEventHandler(list(), StructureNotifyMask, False, resized, this);
    inViewAtResize_ = position;
}

void QRKListBox::resized(Widget w, XtPointer self, XEvent *event, Boolean *)
{
    if (event->type != ConfigureNotify)
        return;
    auto *box = static_cast<QRKListBox *>(self);
    // Works once. The handler and the position go together, so that a later keepInViewAtResize can
    // register again and the destructor knows that nothing is left to remove.
    XtRemoveEventHandler(w, StructureNotifyMask, False, resized, self);
    int position = box->inViewAtResize_;
    box->inViewAtResize_ = 0;
    int top = 0, visible = 0;
    XtVaGetValues(w, XmNtopItemPosition, &top, XmNvisibleItemCount, &visible, NULL);
    // Only a line still selected, and only when it left the view.
    if (position <= box->count() && XmListPosSelected(w, position) && (position < top || position >= top + visible))
        box->setPos(position);
}

// Unlike resized, this handler stays in place and acts on every later size change. It uses only
// the widget it is given and no member of the list box.
void QRKListBox::fillUpwardsAtResize()
{
    if (list())
        XtAddEventHandler(list(), StructureNotifyMask, False, filledAtResize, this);
}

// Motif keeps the top line where it was when the list grows: with the
// last line already shown, the new room stays blank while earlier lines
// stay hidden above. The last line goes back to the bottom instead.
void QRKListBox::filledAtResize(Widget w, XtPointer, XEvent *event, Boolean *)
{
    if (event->type != ConfigureNotify)
        return;
    int top = 0, visible = 0, n = 0;
    XtVaGetValues(w, XmNtopItemPosition, &top, XmNvisibleItemCount, &visible, XmNitemCount, &n, NULL);
    if (top > 1 && top + visible - 1 > n)
        XmListSetBottomPos(w, 0);
}

int QRKListBox::selected(int index)
{
    if (!list())
        return 0;
    XmStringTable items = nullptr, chosen = nullptr;
    int n = 0, nChosen = 0;
    // Both tables belong to the widget and must not be freed or changed here.
    XtVaGetValues(list(), XmNitems, &items, XmNitemCount, &n, XmNselectedItems, &chosen, XmNselectedItemCount,
                  &nChosen, NULL);
    if (index < 0 || index >= n)
        return 0;
    // Motif lists the selected items as strings, so the comparison is by text and a duplicate of a
    // selected line answers 1 as well.
    for (int i = 0; i < nChosen; i++)
        if (XmStringCompare(items[index], chosen[i]))
            return 1;
    return 0;
}

int QRKListBox::multiple_selection()
{
    int n = 0;
    if (list())
        XtVaGetValues(list(), XmNselectedItemCount, &n, NULL);
    return n > 1;
}

void QRKListBox::set_selection_method(int method)
{
    if (method < 0 || method > 3)
        method = 0;
    selection_method = method;
    // The method is the index: 1 is multiple, 2 browse and 3 extended selection. 0, which also
    // stands in for values out of range, leaves the widget's policy as it is.
    static const unsigned char policy[] = {0, XmMULTIPLE_SELECT, XmBROWSE_SELECT, XmEXTENDED_SELECT};
    if (method && list())
        XtVaSetValues(list(), XmNselectionPolicy, policy[method], NULL);
}

// Owner and keys.

void QRKListBox::allow_popup_menu(VWindow *owner_, int kind)
{
    owner = owner_;
    owner_kind = kind;
    popup_allowed = 1;
}

// Return acts as a click on enter_button; 0 tells the caller that there is no such button.
int QRKListBox::enterHit()
{
    if (!enter_button)
        return 0;
    enter_button->clicked();
    return 1;
}

int QRKListBox::escapeHit()
{
    if (!escape_button)
        return 0;
    // The move is reset before the click, because the code behind the button is free to close the
    // window.
    if (ListBoxOwner *o = listOwner(); o && o->moving(this))
        o->reset_move(this);
    escape_button->clicked();
    return 1;
}

void QRKListBox::key(Widget, XtPointer self, XEvent *event, Boolean *)
{
    // Index 0 asks for the key without its modifiers, so Return with Shift held counts as well.
    KeySym sym = XLookupKeysym(&event->xkey, 0);
    auto *l = static_cast<QRKListBox *>(self);
    if (sym == XK_Return || sym == XK_KP_Enter)
        l->enterHit();
    else if (sym == XK_Escape)
        l->escapeHit();
}

// Fonts.

void QRKListBox::set_font(const char *face, int size)
{
    char chosen[256];
    // The profile comes first: face and size are only what is used when it has no entry of its
    // own.
    profile_string("ListFont", "alternative", face ? face : "", chosen, sizeof chosen);
    int bold = vizo_for_japanese() ? 0 : profile_int("ListFont", "bold", 1);
    int points = profile_int("ListFont", "fontsize", size);
    int pixels = pixel_point_size_equal("ListBox", 0);
    // A new font each time: an earlier one stays with the list until the
    // new one is in place.
    VFont *font = new VFont(chosen, points, bold != 0, false, 0, 0, pixels);
    setFont(font);
    delete list_font;
    list_font = font;
    // The font kept for an open batch came from the old render table, so the next measurement has
    // to look it up again.
    measureFont_ = nullptr;
}

// The font set_font gives a list of the default face and size.
static std::unique_ptr<VFont> default_list_font()
{
    // Reads the same profile entries as set_font, so that sizes worked out before a list exists
    // fit the list made later. A change to one has to be made in the other.
    char chosen[256];
    profile_string("ListFont", "alternative", QRKListBox::default_fontname(), chosen, sizeof chosen);
    int bold = vizo_for_japanese() ? 0 : profile_int("ListFont", "bold", 1);
    return std::make_unique<VFont>(chosen, profile_int("ListFont", "fontsize", QRKListBox::default_fontsize()),
                                   bold != 0, false, 0, 0, pixel_point_size_equal("ListBox", 0));
}

// Worked out once for the life of the program, so a later change in the profile does not show
// here. A font that reports no height counts as 15 pixels.
int QRKListBox::default_line_height()
{
    static int height = 0;
    if (height > 0)
        return height;
    std::unique_ptr<VFont> font = default_list_font();
    height = font->height() > 0 ? font->height() : 15;
    return height;
}

// With a line height of 15, 10 rows and a chrome of 20, the height is 10 * 16 + 20 = 180. The
// width is passed through unchanged.
void QRKListBox::roomy_size(int rows, int chrome, int width, int *w, int *h)
{
    // A line is the font's height and a pixel between lines.
    *w = width;
    *h = rows * (default_line_height() + 1) + chrome;
}

// Widens but never narrows: a longest line of 300 pixels needs 336, so a width of 320 becomes 336
// and one of 400 stays.
int QRKListBox::width_for_lines(int width, const std::vector<std::string> &lines)
{
    if (lines.empty())
        return width;
    std::unique_ptr<VFont> font = default_list_font();
    int widest = 0;
    for (const std::string &line : lines) {
        int w = 0, h = 0;
        if (font->fontSet())
            font->textExtents(line.c_str(), int(line.size()), &w, &h, false);
        else if (font->fontStruct())
            w = XTextWidth(font->fontStruct(), line.c_str(), int(line.size()));
        widest = std::max(widest, w);
    }
    // The list's margins and shadows, its vertical scroll bar and the
    // window's own border around it.
    constexpr int kSides = 36;
    return std::max(width, widest + kSides);
}

// The first answer is kept. Outside Japanese the X server is asked for Helvetica and then for
// Times, and "fixed" remains when it has neither or when there is no display at that moment.
const char *QRKListBox::default_fontname()
{
    if (defaultFontName[0])
        return defaultFontName;
    const char *name = "fixed";
    if (vizo_for_japanese()) {
        name = "gothic";
    } else if (Display *d = notifier.display()) {
        auto any = [d](const char *pattern) {
            int n = 0;
            char **names = XListFonts(d, pattern, 20, &n);
            if (names)
                XFreeFontNames(names);
            return n > 0;
        };
        if (any("*adobe-helvetica*"))
            name = "adobe-helvetica";
        else if (any("*times*"))
            name = "times";
    }
    snprintf(defaultFontName, sizeof defaultFontName, "%s", name);
    return defaultFontName;
}

// The size goes with the face that default_fontname picks, so the name is settled first; "times"
// is the one that ends at 14.
int QRKListBox::default_fontsize()
{
    if (defaultFontSize)
        return defaultFontSize;
    const char *name = default_fontname();
    if (strstr(name, "adobe-helvetica") || strstr(name, "fixed"))
        defaultFontSize = 12;
    else if (strstr(name, "gothic"))
        defaultFontSize = 6;
    else
        defaultFontSize = 14;
    return defaultFontSize;
}

// Find.

void QRKListBox::find()
{
    set_motif_resource(109);
    Find::openForList(this, &find_dialog);
}

void QRKListBox::find_string(const char *text, int caseFlag, int wholeFlag)
{
    int start = selectedIndex();
    if (start < 0)
        start = 0;
    // The old text is freed before the new one is copied, so the argument must not be search_text
    // itself.
    delete[] search_text;
    search_text = text ? copyOf(text, int(strlen(text))) : nullptr;
    search(start, search_text, caseFlag, wholeFlag);
}

void QRKListBox::repeat_find(const char *text, int caseFlag, int wholeFlag)
{
    delete[] search_text;
    search_text = text ? copyOf(text, int(strlen(text))) : nullptr;
    search(last_found, search_text, caseFlag, wholeFlag);
}

// Goes straight to search with the stored text, because the version with arguments would free that
// text before copying it.
void QRKListBox::repeat_find()
{
    if (find_dialog)
        search(last_found, search_text, find_dialog->case_flag(), find_dialog->whole_flag());
}

void QRKListBox::gotofound(int index)
{
    // Remembered apart from the selection, so that a repeated search goes on from here even if the
    // user has selected another line since.
    last_found = index;
    if (list())
        XmListDeselectAllItems(list());
    selectItem(index);
}

void QRKListBox::reset_find()
{
    last_found = -1;
    VListBox::selectItem(-1);
    if (list())
        XmListDeselectAllItems(list());
}

void QRKListBox::kill_find()
{
    delete find_dialog;
    find_dialog = nullptr;
}

// Tests the lines after start, asks the find dialog at the bottom whether to go on from the top,
// and ends with the start line itself. With 5 lines and start 2 the order is 3, 4, the question,
// then 0, 1, 2 and not_found. A match that exists only on the start line is therefore still found
// after wrapping.
void QRKListBox::search(int start, const char *text, int caseFlag, int wholeFlag)
{
    if (!text)
        return;
    int origin = start < 0 ? 0 : start;
    bool wrapped = false;
    std::string pattern;
    for (int index = start;;) {
        index++;
        GString *g = index >= 0 && index < count() ? getline(index) : nullptr;
        if (g) {
            // The text is a pattern of the navigator's matcher, not escaped.
            pattern = caseFlag ? "\\o" : "\\O";
            pattern += wholeFlag ? std::string("\\<") + text + "\\>" : std::string(text);
            char *line = g->chstr();
            matcher.set_pattern(pattern.c_str());
            matcher.set_line(line, 255);
            const char *s = nullptr, *e = nullptr;
            bool hit = matcher.find_first(&s, &e);
            matcher.set_line("", 255);   // the line text goes now
            delete[] line;
            if (hit) {
                gotofound(index);
                return;
            }
        }
        if (index == origin && wrapped) {
            if (find_dialog)
                find_dialog->not_found();
            return;
        }
        if (index >= count() - 1) {
            // A second arrival at the bottom means the origin lies beyond
            // the list: the whole list has been searched.
            if (wrapped) {
                if (find_dialog)
                    find_dialog->not_found();
                return;
            }
            // Without a dialog there is nobody to ask, so the search ends at the bottom and does
            // not wrap.
            if (!find_dialog || !find_dialog->hit_bottom(text))
                return;
            index = -1;
            wrapped = true;
        }
    }
}

// Changes only the letters A to Z. The target needs room for the whole text and its null, and may
// be the same buffer as the source.
void QRKListBox::lower_case(const char *from, char *to)
{
    if (!from || !to)
        return;
    for (; *from; from++, to++)
        *to = *from >= 'A' && *from <= 'Z' ? char(*from - 'A' + 'a') : *from;
    *to = 0;
}

// Sub-strings.

void QRKListBox::set_single_selected_sub_string(const char *text, int n)
{
    // The old copy goes first, so text must not point into it. A null text just clears the field,
    // and n is cut to the length of the text.
    delete[] single_selected_sub_string_;
    single_selected_sub_string_ = text ? copyOf(text, std::min<int>(n, int(strlen(text)))) : nullptr;
}

void QRKListBox::set_double_selected_sub_string(const char *text, int n)
{
    delete[] double_selected_sub_string_;
    double_selected_sub_string_ = text ? copyOf(text, std::min<int>(n, int(strlen(text)))) : nullptr;
}

void QRKListBox::delete_single_selected_sub_string()
{
    delete[] single_selected_sub_string_;
    single_selected_sub_string_ = nullptr;
}

void QRKListBox::delete_double_selected_sub_string()
{
    delete[] double_selected_sub_string_;
    double_selected_sub_string_ = nullptr;
}


// The pointer.

ListBoxOwner *QRKListBox::listOwner() const { return dynamic_cast<ListBoxOwner *>(owner); }

void QRKListBox::getxy(int *x, int *y) { notifier.getCursorPos(x, y); }

void QRKListBox::checkscreen(int *x, int *y)
{
    int ax = 0, ay = 0, w = 0, h = 0;
    getAbs(&ax, &ay, &w, &h);
    Display *d = notifier.display();
    if (!d)
        return;
    int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
    if (*x + ax > sw)
        *x = *x - ax - 40;
    if (*y + ay > sh)
        *y = *y - ay - 40;
}

// Gives the font height that the pointer methods turn into rows; it has to agree with what the
// list draws, or a press lands on the wrong line. A list without a font gets the default one here,
// since list_font is used right after.
int QRKListBox::lineHeight(const char *inkKey, const char *fallbackKey)
{
    if (!list_font)
        set_font(default_fontname(), default_fontsize());
    int lw = 0, lh = 0, iw = 0, ih = 0;
    list_font->maxExtents(&lw, &lh, &iw, &ih);
    // Japanese fonts draw well inside their logical boxes: the profile may
    // choose the ink boxes so that rows match what the user sees.
    if (vizo_for_japanese()) {
        // The fallback entry is read only when the first one is 0 and a fallback key was given.
        int ink = profile_int("Logink", inkKey, 0);
        if (!ink && fallbackKey)
            ink = profile_int("Logink", fallbackKey, 0);
        if (ink)
            return ih;
    }
    // The line the list lays out, which may hold taller letters than the
    // font's own line (an accented capital's).
    XmRenderTable table = nullptr;
    if (list())
        XtVaGetValues(list(), XmNrenderTable, &table, NULL);
    if (table) {
        XmString s = XmStringCreateLocalized(const_cast<char *>("Ag"));
        int laid = XmStringHeight(table, s);
        XmStringFree(s);
        if (laid > lh)
            return laid;
    }
    return lh;
}

namespace {
// The line height of the list widget for a font height, and its first
// visible position.
void listRows(Widget list, int fontHeight, int *h, int *top)
{
    // The toolkit writes through these addresses by the resource's own type, so both must be
    // Dimension and the position an int.
    Dimension thickness = 0, spacing = 0;
    int topPos = 1;
    XtVaGetValues(list, XmNtopItemPosition, &topPos, XmNlistSpacing, &spacing, XmNhighlightThickness, &thickness,
                  NULL);
    *h = fontHeight + thickness + spacing;
    // The callers divide by this height, so it may not be 0.
    if (*h <= 0)
        *h = 1;
    *top = topPos;
}
}  // namespace

// Returns the index of the line under y, selecting it when asked. With rows of 18 pixels, top
// position 5 and y 40, the row is 2, the position 7 and the index 6, with edges 38 and 54. The
// index is not limited to count(). Without a list it is -1, and the edges are not written.
int QRKListBox::getLineFromPoint(int, int y, int *top, int *bottom, int select)
{
    if (!list())
        return -1;
    int h, topPos;
    listRows(list(), lineHeight("drag"), &h, &topPos);
    int row = y / h;
    int p = topPos + row;
    *top = row * h + 2;
    *bottom = (row + 1) * h;
    if (select) {
        XmListDeselectAllItems(list());
        XmListSelectPos(list(), p, False);
    }
    return p - 1;
}

void QRKListBox::lineAndCharAt(int x, int y, int *line, int *chr, int select, int *charLeft, int *lineTop,
                               int *charRight, int *lineBottom)
{
    *line = getLineFromPoint(x, y, lineTop, lineBottom, select);
    // The text of the selected line: the one just selected when `select`.
    int sel = selectedIndex();
    if (sel < 0) {
        *line = *chr = -1;
        return;
    }
    VString s = stringAt(sel);
    const char *text = s.gets();
    // Turns the window position into one measured from the start of the text. The edges handed
    // back are therefore text positions too, and callers subtract scroll_offset to draw.
    x += scroll_offset;
    int n = int(strlen(text));
    // Halves the range by comparing x with the width of the text up to mid and up to mid + 1. With
    // 8 characters of 10 pixels and x 55, mid goes from 4 (40 to 50) to 6 (60 to 70) and then to 5
    // (50 to 60), which matches.
    int lo = 0, hi = n - 1, mid = n / 2, safety = n;
    bool match = false, ended = false;
    do {
        int a = getStringLengthInPixels(text, mid), b = getStringLengthInPixels(text, mid + 1);
        if (a <= x && x <= b) {
            *charLeft = a, *charRight = b;
            match = true;
        } else if (x > b) {
            lo = mid;
            mid = mid + (hi - lo + 1) / 2;
        } else {
            hi = mid;
            mid = mid - (mid - lo + 1) / 2;
        }
        if (lo >= hi)
            ended = true;
        // Bounds the number of turns by the length of the text, in case the measured widths never
        // settle on a character.
        safety--;
    } while (!match && !ended && safety >= 0);
    // A point beyond the last character matches nothing and gives -1, which mouseUp and mouseDbl
    // turn into the last character.
    if (match) {
        *chr = mid;
    } else {
        *chr = -1;
        *charLeft = getStringLengthInPixels(text, hi);
        *charRight = getStringLengthInPixels(text, n);
    }
    if (safety < 0)
        report_fault(__FILE__, __LINE__, "safety < 0");
}

int QRKListBox::calcScrollOffset()
{
    if (!list() || !XtParent(list()))
        return 0;
    // The bar belongs to the scrolled window around the list. Its value is the number of pixels
    // scrolled off at the left, and no bar means 0.
    Widget bar = nullptr;
    XtVaGetValues(XtParent(list()), XmNhorizontalScrollBar, &bar, NULL);
    if (!bar)
        return 0;
    int value = 0, size = 0, inc = 0, page = 0;
    XmScrollBarGetValues(bar, &value, &size, &inc, &page);
    return value;
}

// Decides whether a press and drag marks text; the owner is asked each time, so its answer may
// change between two events.
bool QRKListBox::selectsSubStrings()
{
    ListBoxOwner *o = listOwner();
    return owner_kind == OwnerSourceView && o && o->selects_sub_strings(this);
}

bool QRKListBox::pointerMayChange()
{
    return !(applicationRunning && applicationRunning()) && popup_allowed == 1 && !effectively_empty();
}

// Inverting the same band a second time restores the pixels, which is how mouseMv takes back part
// of a mark. It paints straight on the window, so the list must be realized.
void QRKListBox::invertBand(int left, int right)
{
    if (!list() || !XtIsRealized(list()) || right <= left)
        return;
    Display *d = XtDisplay(list());
    XGCValues v;
    v.function = GXinvert;
    v.plane_mask = AllPlanes;
    GC gc = XCreateGC(d, XtWindow(list()), GCFunction | GCPlaneMask, &v);
    XFillRectangle(d, XtWindow(list()), gc, left, highlight[1], unsigned(right - left),
                   unsigned(std::max(1, highlight[3] - highlight[1])));
    XFreeGC(d, gc);
}

int QRKListBox::mouseDn(int x, int y)
{
    if (selectsSubStrings()) {
        // Read before lineAndCharAt, which adds it to x.
        scroll_offset = calcScrollOffset();
        notifier.mouseTracking(true);
        int line, chr, left = 0, top = 0, right = 0, bottom = 0;
        // Selects the pressed line, because the character is looked up in whichever line is
        // selected.
        lineAndCharAt(x, y, &line, &chr, 1, &left, &top, &right, &bottom);
        // The four values are the fixed left edge, the top, the moving edge and the bottom, in
        // window coordinates. The band starts with no width.
        highlight[0] = highlight[2] = left - scroll_offset;
        highlight[1] = top, highlight[3] = bottom;
        anchor_line = line, anchor_char = chr;
    } else if (owner_kind == OwnerProjectInfo) {
        ListBoxOwner *o = listOwner();
        // While the owner is moving something, the press chooses the line where the move ends.
        if (o && o->moving(this)) {
            int top, bottom;
            o->complete_move(this, getLineFromPoint(x, y, &top, &bottom, 1));
        }
    }
    return 0;
}

int QRKListBox::mouseMv(int x, int y, int)
{
    // Nothing changes while the pointer stays within the character handled last, so the search
    // over the text is skipped.
    if (!selectsSubStrings() || (x >= cell_left && x < cell_right))
        return 0;
    int line, chr, left = 0, top = 0, right = 0, bottom = 0;
    lineAndCharAt(x, y, &line, &chr, 0, &left, &top, &right, &bottom);
    // The mark cannot leave the line it started on.
    if (line == -1 || line != anchor_line)
        return 0;
    left -= scroll_offset, right -= scroll_offset;
    cell_left = left, cell_right = right;
    int r0 = highlight[2];
    // With the edge at 30, a character from 40 to 50 inverts 30 to 50 and moves the edge to 50.
    // Going back to one from 20 to 30 inverts 30 to 50 again, which clears it, and the edge
    // returns to 30.
    if (left >= r0) {
        invertBand(r0, right);
        highlight[2] = right;
    } else if (right < r0) {
        invertBand(right, r0);
        highlight[2] = right;
    }
    return 0;
}

int QRKListBox::mouseUp(int x, int y)
{
    if (!selectsSubStrings())
        return 0;
    // Forgets the last character, so that the first movement of the next drag is not skipped.
    cell_left = cell_right = 0;
    notifier.mouseTracking(false);
    scroll_offset = calcScrollOffset();
    int line, chr, left = 0, top = 0, right = 0, bottom = 0;
    lineAndCharAt(x, y, &line, &chr, 0, &left, &top, &right, &bottom);
    // Letting go on the character where the press began is a plain click and leaves the earlier
    // sub-string as it was.
    if (line == -1 || line != anchor_line || chr == anchor_char)
        return 0;
    VString s = stringAt(selectedIndex());
    const char *text = s.gets();
    int n = int(strlen(text));
    if (chr == -1)
        chr = n - 1;
    if (anchor_char == -1)
        anchor_char = n - 1;
    // A drag from right to left gives the same span as one from left to right. Both ends are
    // included, so 3 to 7 copies five characters.
    if (chr < anchor_char)
        std::swap(chr, anchor_char);
    if (anchor_char < 0 || chr >= n)
        return 0;
    set_single_selected_sub_string(text + anchor_char, chr - anchor_char + 1);
    return 0;
}

int QRKListBox::mouseDbl(int, int)
{
    if (!selectsSubStrings())
        return 0;
    notifier.mouseTracking(false);
    int sel = selectedIndex();
    if (sel < 0)
        return 0;
    VString s = stringAt(sel);
    const char *text = s.gets();
    int n = int(strlen(text));
    if (n == 0)
        return 0;
    // A press past the end of the text anchors on its last character.
    int at = anchor_char < 0 || anchor_char >= n ? n - 1 : anchor_char;
    // The cast is needed because isalnum is not defined for the negative values a plain char can
    // have.
    auto word = [](char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    int first = at, last = at;
    // In "foo_bar+1" a press on the "b" takes "foo_bar", while one on the "+" takes only that
    // character.
    if (word(text[at])) {
        while (last + 1 < n && word(text[last + 1]))
            last++;
        while (first > 0 && word(text[first - 1]))
            first--;
    }
    set_double_selected_sub_string(text + first, last - first + 1);
    return 0;
}

int QRKListBox::rmouseDn(int, int y)
{
    if ((applicationRunning && applicationRunning()) || popup_allowed == 0 || effectively_empty() ||
        owner_kind == OwnerNone || !list())
        return 0;
    ListBoxOwner *o = listOwner();
    if (owner_kind == OwnerSourceView && o && o->popup_blocked(this))
        return 0;
    char kindKey[16];
    // The owner's kind, written as a number, is the profile entry for the row height, with "all"
    // as the fallback, so each kind can have its own setting.
    snprintf(kindKey, sizeof kindKey, "%d", owner_kind);
    int h, topPos;
    listRows(list(), lineHeight(kindKey, "all"), &h, &topPos);
    int row = y / h, p = topPos + row;
    // The pressed line replaces the earlier selection, so the menu and the visible selection
    // agree.
    XmListDeselectAllItems(list());
    XmListSelectPos(list(), p, False);
    // Below the last line no menu opens, though the earlier selection has already been cleared.
    if (p >= 1 && p <= count() && o) {
        int sx, sy;
        getxy(&sx, &sy);
        // The owner may close the list's window from its menu: nothing of
        // the list is touched after this call.
        o->list_popup(this, p - 1, row * h, sx, sy);
    }
    return 1;
}

int QRKListBox::mouseEnter(int)
{
    if (!pointerMayChange())
        return 1;
    ListBoxOwner *o = listOwner();
    if (owner_kind == OwnerProjectInfo && o && o->moving(this))
        o->set_move_cursor(1);
    else
        change_pointer_for_popup(this, 1);
    return 1;
}

int QRKListBox::mouseExit(int)
{
    // Leaving the list calls off a move in progress even when pointerMayChange would answer no.
    ListBoxOwner *o = listOwner();
    if (owner_kind == OwnerProjectInfo && o && o->moving(this))
        o->reset_move(this);
    if (pointerMayChange())
        change_pointer_for_popup(this, 0);
    return 1;
}
