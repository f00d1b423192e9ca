// The framework's widgets and registries that tool code calls directly:
// active objects, tool bars, text windows, drag and drop, the line viewer,
// hierarchies, the terminal pane, dialogs, list boxes and charts.
#pragma once

#include "ui.h"

#include <string>

class Viewer;
class ActiveObject;

// One UTF-8 sequence at `p` (`left` bytes there): its length, with its
// code point in `cp`; 0 when the bytes end inside it, -1 when it is no
// UTF-8 (a Latin-1 letter, an overlong form). The framework's fonts are
// Latin-1 ones, so the line viewer and the terminal pane draw UTF-8 in
// its Latin-1 letters.
inline int utf8Sequence(const unsigned char *p, size_t left, unsigned *cp)
{
    unsigned c = p[0];
    int n = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 && c >= 0xc2 ? 1 : (c & 0xf0) == 0xe0 ? 2
          : (c & 0xf8) == 0xf0 && c <= 0xf4 ? 3 : -1;
    if (n < 0)
        return -1;
    unsigned v = n == 0 ? c : c & (0x3fu >> n);
    for (int k = 1; k <= n; k++) {
        if (size_t(k) >= left)
            return 0;
        if ((p[k] & 0xc0) != 0x80)
            return -1;
        v = v << 6 | (p[k] & 0x3f);
    }
    if ((n == 2 && v < 0x800) || (n == 3 && (v < 0x10000 || v > 0x10ffff)))
        return -1;
    *cp = v;
    return n + 1;
}

// Text that a view drags from a point (the name of the mark there).
typedef std::string (*DRAG_TEXT_FUNC)(ActiveObject *object, int x, int y, bool *found);

// ---- active objects -----------------------------------------------------
class ActiveObject {
public:
    ActiveObject(Widget w, const char *name, const char *binding, const char *dragBinding,
                 const char *dropBinding, Pixmap pixmap = None, Pixmap mask = None);
    ~ActiveObject();
    ActiveObject(const ActiveObject &) = delete;
    ActiveObject &operator=(const ActiveObject &) = delete;

    void name(const char *text);
    void binding(const char *text);
    void dragBinding(const char *text);
    void dropBinding(const char *text);
    const char *name() const { return name_; }
    const char *binding() const { return binding_; }
    const char *dragBinding() const { return dragBinding_; }
    const char *dropBinding() const { return dropBinding_; }

    void establishStandardDropTarget();
    int iconInstall(const char *directory, const char *name, Widget w, Pixel fg, Pixel bg,
                    bool useWidgetColours);
    void addActivateCallback();
    void removeActivateCallback();
    // Starts a drag of this object from the button event (mark: the glyph of that mark).
    void dragStart(XEvent *event, const char *mark, int x, int y);

    Widget widget = nullptr;
    Pixmap pixmap = None, mask = None;
    unsigned width = 0, height = 0;
    DRAG_TEXT_FUNC dragText = nullptr;
    Viewer *ownerView = nullptr;
    int dropSite = 0;

private:
    char *name_ = nullptr, *binding_ = nullptr, *dragBinding_ = nullptr, *dropBinding_ = nullptr;
};

// The active object of a widget (its user data), or none.
ActiveObject *activeObjectOf(Widget w);

// Registers a drop site that asks for COMPOUND_TEXT and STRING; `deliver`
// gets each dropped text with the client data.
typedef void (*DROP_DELIVER)(Widget w, XtPointer clientData, const std::string &text, int x, int y);
void dropTransferSetup(Widget w, XtPointer clientData, DROP_DELIVER deliver);

// ---- text widgets ---------------------------------------------------------
// Every XmText and XmTextField a tool makes goes through
// textAsUsersExpect once it is created: in a locale of multibyte letters
// it draws them through a font set of its font's face; an editable one
// takes Ctrl+A (select all) and Ctrl+C/X/V (the clipboard) and refuses
// the control characters other keys type (a multi-line one keeps Enter
// and Tab); a read-only one takes Ctrl+A and Ctrl+C. A terminal's keys
// stay its child's: it only draws the letters.
enum class TextUse { Field, MultiLine, ReadOnly, Terminal };
void textAsUsersExpect(Widget w, TextUse use);
// The letters part alone (nothing when the text has a font set already).
void textDrawsLocaleLetters(Widget w);
// The same for every widget that takes the default font list, set up
// once the display is open and before any widget is made.
void fontListDrawsLocaleLetters(Display *d);

// ---- tool bars, text windows --------------------------------------------
struct TOOL_BAR {
    NamedList items;
    Widget rowColumn = nullptr;
};
int toolBarItemCreate(TOOL_BAR *bar, const char *name, const char *kind, const char *binding,
                      const char *dragBinding, const char *dropBinding);
void toolBarEmpty(TOOL_BAR *bar);
int textWindowRegister(const char *name, Widget text, POPUP_SHELL *popup);

// ---- the line viewer ----------------------------------------------------
class Viewer {
public:
    Viewer(const char *name, Widget parent, XFontStruct **fonts, int nFonts, Pixel *colours,
           int nColours, XtActionList actions, int nActions);
    virtual ~Viewer();

    virtual void specialRedraw(int x, int y, int topSkip, int bottomSkip);
    virtual const char *coordinatesToName(int x, int y);
    virtual const char *textOfLine(int line, int *font, int *colour);
    virtual const char *labelOfLine(int line, int *font, int *colour);
    virtual int marksOfLine(int line, int max, const char **names, const char **types);
    virtual int levelOfLine(int line);
    virtual int physLineCount();
    virtual bool scrollable();
    virtual bool scrollableH();

    void redraw();
    void redrawLine(int line);
    int yToLine(int y) const { return top_ + y / lineHeight_; }
    int lineToY(int line) const;
    int visibleRows() const;
    void scrollTo(int topLine, bool force = false);
    void showLine(int line);
    void selectionSet(int line, int column, int length, const char *text);
    void selectionClear();
    const char *selectionGet() const { return selPresent_ ? selText_ : nullptr; }
    void dropEnable(const char *script);
    void layout();   // scroll bars after the line count or the size changed

    Widget form() const { return form_; }
    Widget textArea() const { return text_; }
    Widget vBar() const { return vbar_; }
    Widget hBar() const { return hbar_; }
    ActiveObject *activeObject() const { return object_; }
    int topLine() const { return top_; }
    int hOffset() const { return hoff_; }
    int lineHeight() const { return lineHeight_; }
    int cellWidth() const { return cellWidth_; }
    int labelWidth = 0;

    // Action bodies (the X actions find the viewer through the active object).
    void actOnLine(XEvent *e, const char *command);
    void selectWord(XEvent *e);
    void dragMark(XEvent *e);

protected:
    void drawRows(int firstRow, int lastRow, bool hscroll = false);
    void drawRow(int row, bool hscroll);
    int textX(int level) const;

private:
    Widget form_ = nullptr, text_ = nullptr, vbar_ = nullptr, hbar_ = nullptr;
    ActiveObject *object_ = nullptr;
    int top_ = 0, hoff_ = 0;
    GC textGC_ = nullptr, copyGC_ = nullptr;
    XFontStruct **fonts_ = nullptr;
    int nFonts_ = 0;
    Pixel *colours_ = nullptr;
    int nColours_ = 0;
    int lineHeight_ = 1, descent_ = 0, cellWidth_ = 1;
    bool dropSite_ = false, layoutBusy_ = false, vbarShown_ = false;
    char *dropScript_ = nullptr;
    bool selPresent_ = false;
    int selLine_ = 0, selCol_ = 0, selLen_ = 0;
    char selText_[80] = "";

    XFontStruct *font(int i) const { return fonts_[(i >= 0 && i < nFonts_) ? i : 0]; }
    Pixel colour(int i) const { return colours_[(i >= 0 && i < nColours_) ? i : 0]; }
    static void exposeCb(Widget, XtPointer, XtPointer);
    static void resizeCb(Widget, XtPointer, XtPointer);
    static void vScrollCb(Widget, XtPointer, XtPointer);
    static void hScrollCb(Widget, XtPointer, XtPointer);
    static void graphicsExposeHandler(Widget, XtPointer, XEvent *, Boolean *);
    static Boolean convertSelection(Widget, Atom *, Atom *, Atom *, XtPointer *, unsigned long *, int *);
    static void loseSelection(Widget, Atom *);
    static void dropDeliver(Widget, XtPointer, const std::string &, int, int);
    void hScrollTo(int offset);
};

// ---- hierarchies --------------------------------------------------------
class Hierarchy {
public:
    Hierarchy(const char *structure, Hierarchy *parent, int indexInParent);
    ~Hierarchy();
    Hierarchy(const Hierarchy &) = delete;
    Hierarchy &operator=(const Hierarchy &) = delete;

    Hierarchy *nth(int line, int *index, int *depth);
    int setTerminalValues(const char *values);
    void toggleExpansion(int index);
    std::string callbackScript(int index, const char *script);
    int invokeCallback(int index, const char *script);
    void highlightSet(const char *path) { highlight(path, 1); }
    void highlightUnset(const char *path) { highlight(path, 0); }
    void print(FILE *out, int depth) const;

    int count = 0;
    int visible = 0;
    int generated = 0;
    char *templ = nullptr;
    struct Entry {
        char *name = nullptr;
        char *value = nullptr;
        int collapsed = 0, special = 0, highlight = 0, changed = 0;
        Hierarchy *sub = nullptr;
    };
    Entry *entries = nullptr;
    Hierarchy *parent = nullptr;
    int indexInParent = 0;

private:
    void highlight(const char *path, int on);
    void addVisible(int delta);
    void resizeEntries(int n);
};

class HierarchyView : public Viewer {
public:
    HierarchyView(const char *name, const char *callback, Widget parent, XFontStruct **fonts,
                  int nFonts, Pixel *colours, int nColours);
    ~HierarchyView() override;

    const char *textOfLine(int line, int *font, int *colour) override;
    int marksOfLine(int line, int max, const char **names, const char **types) override;
    int levelOfLine(int line) override;
    int physLineCount() override;

    int setStructure(const char *text);
    int setValues(const char *text);
    void highlightSet(const char *path);
    void highlightUnset(const char *path);
    void setValuesOnly(int flag) { valuesOnly_ = flag; }
    void setChangeHighlights(int flag) { changeHighlight_ = flag; }
    void setTraverseBehavior(int flag) { traverse_ = flag; }
    const char *callback() const { return callback_; }
    void print();
    void action(int line);
    Hierarchy *model() const { return model_; }

private:
    void refigureSize();
    Hierarchy *model_ = nullptr;
    char *callback_ = nullptr;
    int width_, maxHeight_;
    int traverse_ = 1, changeHighlight_ = 0, valuesOnly_ = 0, sized_ = 0;
    std::string lineText_;
};

int hierarchyAdd(const char *name, HierarchyView *view);
void hierarchyDestroy(const char *name);

// ---- terminal pane ------------------------------------------------------
void ttyInit(XtAppContext app);
int ttyConnect(int *pid, char **argv);
// ttyConnect that leaves the given descriptors open in the child.
int ttyConnectKeep(int *pid, char **argv, const int *keep, int nKeep);
int ttySend(const char *text);
int ttyDrain();

// ---- dialogs ------------------------------------------------------------
Widget dialogToplevel(const char *name);

// ---- list boxes and charts ----------------------------------------------
int listBoxRegister(const char *name, Widget list, const char *script);
int chartRegister(const char *name, Widget parent, int scale, const char *valueFormat);
