// The Motif text widget behind the editor's text interface, its callbacks
// (undo recording and the line counter), the key actions, and the text
// area's creation and rebuild for word wrap.
#include "editor.h"

#include <X11/Xatom.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace rivuv {

namespace {

Bool isStampEvent(Display *, XEvent *e, XPointer atom)
{
    return e->type == PropertyNotify && e->xproperty.atom == *reinterpret_cast<Atom *>(atom);
}

void noEvent(Widget, XtPointer, XEvent *, Boolean *) {}

// The server's time now: the time of the notice of an empty append to a
// property of the main window, which the server sends whatever happens.
Time serverTime()
{
    Display *d = XtDisplay(ed.shell);
    Window w = XtWindow(ed.shell);
    static Atom atom = None;
    if (atom == None) {
        atom = XInternAtom(d, "_RIVUV_TIME", False);
        XtAddEventHandler(ed.shell, PropertyChangeMask, False, noEvent, nullptr);   // the notices come
    }
    XChangeProperty(d, w, atom, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    XIfEvent(d, &e, isStampEvent, reinterpret_cast<XPointer>(&atom));
    return e.xproperty.time;
}

// The widget's characters [from, from + count) in the locale's bytes.
std::string widgetText(long from, long count)
{
    long last = long(XmTextGetLastPosition(ed.text));
    from = std::clamp(from, 0L, last);
    count = std::clamp(count, 0L, last - from);
    if (count == 0)
        return "";
    std::string buf(size_t(count) * size_t(MB_CUR_MAX) + 1, '\0');
    if (XmTextGetSubstring(ed.text, XmTextPosition(from), int(count), int(buf.size()), buf.data()) ==
        XmCOPY_FAILED)
        return "";
    buf.resize(strlen(buf.c_str()));
    return buf;
}

// The widget counts places in characters of the locale, the editor's
// routines in bytes of text(): every place is converted on its way in and
// out, through a cache that reads only the text near the places asked for
// (in a single-byte locale the two are the same and nothing is read).
class MotifText : public EditText {
public:
    PlaceCache places{widgetText, [] { return long(XmTextGetLastPosition(ed.text)); }};

    std::string text() const override
    {
        char *s = XmTextGetString(ed.text);
        std::string r = s ? s : "";
        XtFree(s);
        return r;
    }
    int length() const override
    {
        return MB_CUR_MAX == 1 ? int(XmTextGetLastPosition(ed.text)) : cache().bytes();
    }
    std::string range(int from, int to) const override
    {
        XmTextPosition l = toWidget(std::max(from, 0)), r = toWidget(std::max(to, from));
        return widgetText(long(l), long(r - l));
    }
    void replace(int from, int to, const std::string &s) override
    {
        std::string copy = s;
        XmTextReplace(ed.text, toWidget(from), toWidget(to), copy.data());
    }
    int cursor() const override { return fromWidget(XmTextGetInsertionPosition(ed.text)); }
    void setCursor(int pos) override
    {
        XmTextSetInsertionPosition(ed.text, toWidget(std::min(pos, length())));
    }
    bool selection(int &left, int &right) const override
    {
        XmTextPosition l, r;
        if (!XmTextGetSelectionPosition(ed.text, &l, &r) || l >= r)
            return false;
        left = fromWidget(l);
        right = fromWidget(r);
        return true;
    }
    // The times given run ahead of the event they follow (its time + 1,
    // and one more for each further selection of a Replace All): a request
    // that reaches the server within that millisecond names a time it has
    // not reached, and the server refuses the selection. Redo then put
    // the text back without selecting it. A refused selection is made
    // again at the server's own time.
    void select(int left, int right, unsigned long time) override
    {
        XmTextPosition l0 = toWidget(left), r0 = toWidget(right);
        XmTextSetSelection(ed.text, l0, r0, Time(time));
        XmTextPosition l = 0, r = 0;
        if (left < right && XtIsRealized(ed.shell) &&
            !(XmTextGetSelectionPosition(ed.text, &l, &r) && l == l0 && r == r0))
            XmTextSetSelection(ed.text, l0, r0, serverTime());
    }
    void clearSelection(unsigned long time) override { XmTextClearSelection(ed.text, Time(time)); }
    void showFrom(int pos) override { XmTextSetTopCharacter(ed.text, toWidget(pos)); }

    // A place of the widget as a byte of text(), and back.
    int fromWidget(XmTextPosition p) const
    {
        return MB_CUR_MAX == 1 ? int(p) : cache().byteOf(long(p));
    }
    XmTextPosition toWidget(int byte) const
    {
        return MB_CUR_MAX == 1 ? XmTextPosition(byte) : XmTextPosition(cache().characterOf(byte));
    }
    // The line (from 1) of a place of the widget.
    int lineAt(XmTextPosition p) const { return cache().lineOf(long(p)); }

private:
    // Reading a place moves the cache, not the text.
    PlaceCache &cache() const { return const_cast<PlaceCache &>(places); }
};

MotifText motifText;

Time eventTime(XEvent *e)
{
    if (e && (e->type == KeyPress || e->type == KeyRelease))
        return e->xkey.time;
    if (e && (e->type == ButtonPress || e->type == ButtonRelease))
        return e->xbutton.time;
    return XtLastTimestampProcessed(XtDisplay(ed.shell));
}

void actNewLine(Widget, XEvent *, String *, Cardinal *) { newLine(motifText, ed.ind); }
void actToBottom(Widget, XEvent *, String *, Cardinal *) { moveTo(motifText, motifText.length()); }
void actToTop(Widget, XEvent *, String *, Cardinal *) { moveTo(motifText, 0); }
void actIndent(Widget, XEvent *e, String *, Cardinal *) { indentText(motifText, ed.ind, eventTime(e)); }
void actOutdent(Widget, XEvent *e, String *, Cardinal *) { outdentText(motifText, ed.ind, eventTime(e)); }
void actRightBrace(Widget, XEvent *, String *, Cardinal *) { rightBrace(motifText, ed.ind); }
void actLeftBrace(Widget, XEvent *, String *, Cardinal *) { leftBrace(motifText, ed.ind); }
void actCut(Widget w, XEvent *e, String *, Cardinal *) { XmTextCut(w, eventTime(e) + 1); }
void actCopy(Widget w, XEvent *e, String *, Cardinal *) { XmTextCopy(w, eventTime(e) + 1); }
void actPaste(Widget w, XEvent *, String *, Cardinal *) { XmTextPaste(w); }

const char kTranslations[] =
    "<Key>Return: NewLine()\n"
    "Shift<Key>Home: ToBottom()\n"
    "Meta<Key>Home: ToTop()\n"
    // Motif hands Home to translations as its virtual key.
    "Shift<Key>osfBeginLine: ToBottom()\n"
    "Meta<Key>osfBeginLine: ToTop()\n"
    "Shift<Key>Tab: OutdentText()\n"
    "<Key>Tab: IndentText()\n"
    ":<Key>braceright: RightBrace()\n"
    ":<Key>braceleft: LeftBrace()";

}  // namespace

void registerActions()
{
    static XtActionsRec actions[] = {
        {(String) "NewLine", actNewLine},      {(String) "ToBottom", actToBottom},
        {(String) "ToTop", actToTop},          {(String) "IndentText", actIndent},
        {(String) "OutdentText", actOutdent},  {(String) "RightBrace", actRightBrace},
        {(String) "LeftBrace", actLeftBrace},  {(String) "CutItem", actCut},
        {(String) "CopyItem", actCopy},        {(String) "PasteItem", actPaste},
    };
    XtAppAddActions(ed.app, actions, XtNumber(actions));
    ed.edit = &motifText;
}

void createText(Widget parent, bool wrap)
{
    Arg a[12];
    int n = 0;
    XtSetArg(a[n], XmNwordWrap, wrap); n++;
    XtSetArg(a[n], XmNscrollHorizontal, !wrap); n++;
    XtSetArg(a[n], XmNeditMode, XmMULTI_LINE_EDIT); n++;
    XtSetArg(a[n], XmNrows, ed.textRows); n++;
    XtSetArg(a[n], XmNcolumns, ed.textColumns); n++;
    XtSetArg(a[n], XmNresizeWidth, True); n++;
    XtSetArg(a[n], XmNresizeHeight, True); n++;
    if (ed.fontlist) {
        XtSetArg(a[n], XmNfontList, ed.fontlist); n++;
    }
    ed.text = XmCreateScrolledText(parent, (String) "text", a, n);
    XtAddCallback(ed.text, XmNmodifyVerifyCallback, undoStoreCB, nullptr);
    XtAddCallback(ed.text, XmNmotionVerifyCallback, motionCB, nullptr);
    XtOverrideTranslations(ed.text, XtParseTranslationTable(kTranslations));
    XtManageChild(ed.text);
    ed.noUndo = false;
}

void wordWrap(bool on)
{
    std::string keep = motifText.text();
    bool sensitive = XtIsSensitive(ed.text);
    Widget parent = XtParent(XtParent(ed.text));
    XtDestroyWidget(XtParent(ed.text));
    createText(parent, on);
    ed.wordWrap = on;
    ed.noUndo = true;
    XmTextSetString(ed.text, keep.data());
    forgetTextPlaces();
    ed.noUndo = false;
    XmTextSetInsertionPosition(ed.text, 0);
    XtSetSensitive(ed.text, sensitive);
}

void forgetTextPlaces() { motifText.places.forget(); }

void openUndoBuffer()
{
    ed.ring = new UndoRing(ed.bufentr);
}

void closeUndoBuffer()
{
    setSensitive(ed.mi.undo, false);
    delete ed.ring;
    ed.ring = nullptr;
}

void initUndoBuffer()
{
    if (ed.ring)
        ed.ring->clear();
}

void undoStoreCB(Widget, XtPointer, XtPointer data)
{
    auto *cbs = static_cast<XmTextVerifyCallbackStruct *>(data);
    std::string ins = cbs->text && cbs->text->ptr ? std::string(cbs->text->ptr, size_t(cbs->text->length)) : "";
    // The places read below are those of the text before the change.
    struct Changing {
        long from, to;
        const std::string &ins;
        ~Changing() { motifText.places.changing(from, to, ins); }
    } changing{long(cbs->startPos), long(cbs->endPos), ins};
    if (ed.noUndo || !ed.ring)
        return;
    if (ed.fileSaved) {
        ed.fileSaved = false;
        setSensitive(ed.mi.save, true);
        showStatus(" Editing:  %s", ed.thefile ? ed.thefile->c_str() : "");
    }
    setSensitive(ed.mi.undo, true);
    int start = motifText.fromWidget(cbs->startPos), end = motifText.fromWidget(cbs->endPos);
    std::string replaced = start != end ? motifText.range(start, end) : "";
    bool merged = ed.ring->store(motifText, start, end, ins, motifText.fromWidget(cbs->currInsert));
    if (!ed.ring->redoing())
        setSensitive(ed.mi.redo, false);
    if (!merged) {
        int d = int(std::count(ins.begin(), ins.end(), '\n')) -
                int(std::count(replaced.begin(), replaced.end(), '\n'));
        if (d != 0) {
            ed.lines += d;
            showLine(ed.lines);
        }
    }
}

void motionCB(Widget, XtPointer, XtPointer data)
{
    auto *cbs = static_cast<XmTextVerifyCallbackStruct *>(data);
    int n = motifText.lineAt(cbs->newInsert);
    if (n != ed.lines) {
        ed.lines = n;
        showLine(n);
    }
}

namespace {
void cursorLine()
{
    int n = motifText.lineAt(XmTextGetInsertionPosition(ed.text));
    if (n != ed.lines) {
        ed.lines = n;
        showLine(n, " Line:%5d");
    }
}
}  // namespace

void doUndo(Time t)
{
    if (!ed.ring || ed.ring->empty())
        return;
    if (ed.fileSaved) {
        ed.fileSaved = false;
        setSensitive(ed.mi.save, true);
        showStatus(" Editing:  %s", ed.thefile ? ed.thefile->c_str() : "");
    }
    // Undoing a Replace All's or an include's change of a large text
    // takes a while: the window shows it is busy.
    Busy busy(" Undoing", bigWork(ed.ring->undoSize()));
    ed.noUndo = true;
    ed.ring->undo(motifText, t);
    ed.noUndo = false;
    setSensitive(ed.mi.redo, true);
    cursorLine();
    if (ed.ring->empty())
        setSensitive(ed.mi.undo, false);
}

void doRedo(Time t)
{
    if (!ed.ring)
        return;
    Busy busy(" Redoing", bigWork(ed.ring->redoSize()));
    bool done = ed.ring->redo(motifText, t);
    if (ed.ring->redoCount() == 0)
        setSensitive(ed.mi.redo, false);
    if (done)
        cursorLine();
}

}  // namespace rivuv
