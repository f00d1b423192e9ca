// Active objects and what scripts build from them: marks, menus, tool
// bars, text windows, drag and drop, and notices.
#include "ui.h"
#include "uiparts.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <Xm/AtomMgr.h>
#include <Xm/CascadeB.h>
#include <Xm/DragDrop.h>
#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

std::string uiBaseDir();

// Evaluates a Tcl list built from the words (the first one is the command).
static int evalList(const std::vector<std::string> &words)
{
    std::string s;
    for (auto &w : words)
        tclAppendWord(s, w.c_str());
    return userInterface->tclEval(s.c_str());
}

// ---- ActiveObject ------------------------------------------------------------
static char *copyOrNull(const char *s) { return s ? xstrdup(s) : nullptr; }

static void activateCb(Widget, XtPointer data, XtPointer)
{
    auto *o = static_cast<ActiveObject *>(data);
    if (o->binding())
        userInterface->tclEval(o->binding());
}

ActiveObject::ActiveObject(Widget w, const char *nm, const char *bind, const char *drag,
                           const char *drop, Pixmap pix, Pixmap msk)
    : widget(w), pixmap(pix), mask(msk)
{
    name_ = xstrdup(nm ? nm : "");
    binding_ = copyOrNull(bind);
    dragBinding_ = copyOrNull(drag);
    dropBinding_ = copyOrNull(drop);
    if (w) {
        XtVaSetValues(w, XmNuserData, this, nullptr);
        addActivateCallback();
    }
}

ActiveObject::~ActiveObject()
{
    free(name_);
    free(binding_);
    free(dragBinding_);
    free(dropBinding_);
}

void ActiveObject::addActivateCallback()
{
    if (widget && XtHasCallbacks(widget, XmNactivateCallback) != XtCallbackNoList)
        XtAddCallback(widget, XmNactivateCallback, activateCb, this);
}

void ActiveObject::removeActivateCallback()
{
    if (widget && XtHasCallbacks(widget, XmNactivateCallback) != XtCallbackNoList)
        XtRemoveCallback(widget, XmNactivateCallback, activateCb, this);
}

void ActiveObject::name(const char *t)
{
    free(name_);
    name_ = xstrdup(t ? t : "");
}
void ActiveObject::binding(const char *t)
{
    free(binding_);
    binding_ = copyOrNull(t);
}
void ActiveObject::dragBinding(const char *t)
{
    free(dragBinding_);
    dragBinding_ = copyOrNull(t);
}
void ActiveObject::dropBinding(const char *t)
{
    free(dropBinding_);
    dropBinding_ = copyOrNull(t);
}

ActiveObject *activeObjectOf(Widget w)
{
    if (!w)
        return nullptr;
    XtPointer data = nullptr;
    XtVaGetValues(w, XmNuserData, &data, nullptr);
    return static_cast<ActiveObject *>(data);
}

// Reads an X bitmap file as a mask and as a pixmap in two colours.
static bool readIcon(Display *d, const std::string &path, Pixel fg, Pixel bg, Pixmap *pix,
                     Pixmap *mask, unsigned *w, unsigned *h)
{
    unsigned char *data = nullptr;
    int hx, hy;
    if (XReadBitmapFileData(path.c_str(), w, h, &data, &hx, &hy) != BitmapSuccess)
        return false;
    Window root = DefaultRootWindow(d);
    *mask = XCreateBitmapFromData(d, root, reinterpret_cast<char *>(data), *w, *h);
    *pix = XCreatePixmapFromBitmapData(d, root, reinterpret_cast<char *>(data), *w, *h, fg, bg,
                                       unsigned(DefaultDepth(d, DefaultScreen(d))));
    XFree(data);
    return true;
}

// The icon file of the tool, or the framework's default set.
static std::string iconPath(const char *directory, const char *name)
{
    std::string base = uiBaseDir() + "/host/resource/bitmaps/";
    std::string own = base + userInterface->nameOrDefault() + "/" + directory + "/" + name;
    if (access(own.c_str(), R_OK) == 0)
        return own;
    return base + "Default/" + directory + "/" + name;
}

int ActiveObject::iconInstall(const char *directory, const char *nm, Widget w, Pixel fg, Pixel bg,
                              bool useWidgetColours)
{
    Display *d = motifUserInterface.display();
    if (useWidgetColours && w)
        XtVaGetValues(w, XmNforeground, &fg, XmNbackground, &bg, nullptr);
    Pixmap p, m;
    unsigned iw, ih;
    if (!readIcon(d, iconPath(directory, nm), fg, bg, &p, &m, &iw, &ih)) {
        width = height = 0;
        return -1;
    }
    pixmap = p;
    mask = m;
    width = iw;
    height = ih;
    return 0;
}

// ---- marks ---------------------------------------------------------------------
struct Mark {
    Pixel colour;
    ActiveObject *object;
};

int MotifUserInterface::markInstall(const char *nm)
{
    if (marks_.find(nm))
        return 0;
    Display *d = xDisplay_;
    Pixel colour = BlackPixel(d, DefaultScreen(d));
    String appName = nullptr, appClass = nullptr;
    XtGetApplicationNameAndClass(d, &appName, &appClass);
    std::string rn = std::string(appName ? appName : "?") + "." + nm + "Color";
    std::string rc = std::string(appClass ? appClass : "Default") + ".Foreground";
    char *type = nullptr;
    XrmValue v;
    if (XrmGetResource(XtDatabase(d), rn.c_str(), rc.c_str(), &type, &v) && v.addr) {
        XColor c;
        Colormap cmap = DefaultColormap(d, DefaultScreen(d));
        if (XParseColor(d, cmap, v.addr, &c) && XAllocColor(d, cmap, &c))
            colour = c.pixel;
        else
            fprintf(stderr, "Warning: failed to convert color resource for %s\n", nm);
    }
    auto *o = new ActiveObject(nullptr, nm, nullptr, nullptr, nullptr);
    Pixel black = BlackPixel(d, DefaultScreen(d));
    if (o->iconInstall("marks", nm, nullptr, colour, black, false) != 0)
        o->iconInstall("marks", "default", nullptr, colour, black, false);
    marks_.add(nm, new Mark{colour, o});
    return 0;
}

void MotifUserInterface::markDrawAt(const char *nm, Display *d, Drawable dr, Pixel background,
                                    int x, int y)
{
    auto *m = static_cast<Mark *>(marks_.find(nm));
    if (!m || !m->object->mask)
        return;
    XSetForeground(d, markGC_, m->colour);
    XSetBackground(d, markGC_, background);
    XCopyPlane(d, m->object->mask, dr, markGC_, 0, 0, m->object->width, m->object->height, x,
               y - int(m->object->height), 1);
}

Pixmap MotifUserInterface::markPixMask(const char *nm)
{
    auto *m = static_cast<Mark *>(marks_.find(nm));
    return m ? m->object->mask : None;
}

ActiveObject *MotifUserInterface::markActiveObject(const char *nm)
{
    auto *m = static_cast<Mark *>(marks_.find(nm));
    return m ? m->object : nullptr;
}

// ---- drag ------------------------------------------------------------------------
static Atom atomOf(const char *name)
{
    return XmInternAtom(motifUserInterface.display(), (char *)name, False);
}

struct DragState {
    ActiveObject *object = nullptr;
    int x = 0, y = 0;
};
static DragState dragState;

// The text a drag carries: the drag binding's result, or the object's name.
static bool dragTextOf(std::string *text)
{
    ActiveObject *o = dragState.object;
    if (!o)
        return false;
    if (!o->dragBinding()) {
        *text = o->name();
        return true;
    }
    std::string script = o->dragBinding();
    if (o->dragText) {
        bool found = false;
        std::string t = o->dragText(o, dragState.x, dragState.y, &found);
        if (!found)
            return false;
        tclAppendWord(script, t.c_str());
    } else {
        tclAppendWord(script, std::to_string(dragState.x).c_str());
        tclAppendWord(script, std::to_string(dragState.y).c_str());
    }
    userInterface->tclEval(script.c_str());
    *text = userInterface->tclResult();
    return true;
}

static Boolean dragConvert(Widget, Atom *, Atom *target, Atom *typeRtn, XtPointer *valueRtn,
                           unsigned long *lengthRtn, int *formatRtn)
{
    Atom ct = atomOf("COMPOUND_TEXT");
    if (*target == atomOf("TARGETS")) {
        Atom *t = reinterpret_cast<Atom *>(XtMalloc(sizeof(Atom)));
        t[0] = ct;
        *typeRtn = XA_ATOM;
        *valueRtn = t;
        *lengthRtn = 1;
        *formatRtn = 32;
        return True;
    }
    if (*target != ct)
        return False;
    std::string text;
    if (!dragTextOf(&text))
        return False;
    XmString xs = XmStringCreateLocalized(const_cast<char *>(text.c_str()));
    char *ctext = XmCvtXmStringToCT(xs);
    XmStringFree(xs);
    if (!ctext)
        return False;
    size_t n = strlen(ctext);
    char *v = XtMalloc(Cardinal(n + 1));
    memcpy(v, ctext, n + 1);
    XtFree(ctext);
    *typeRtn = ct;
    *valueRtn = v;
    *lengthRtn = n;
    *formatRtn = 8;
    return True;
}

void ActiveObject::dragStart(XEvent *event, const char *mark, int x, int y)
{
    MotifUserInterface &ui = motifUserInterface;
    dragState.object = this;
    dragState.x = x;
    dragState.y = y;
    Pixmap m = mark ? ui.markPixMask(mark) : mask;
    ActiveObject *icon = mark ? ui.markActiveObject(mark) : this;
    static Widget dragIcon = nullptr;
    Atom ct = atomOf("COMPOUND_TEXT");
    Arg args[8];
    int n = 0;
    XtSetArg(args[n], XmNexportTargets, &ct);
    n++;
    XtSetArg(args[n], XmNnumExportTargets, 1);
    n++;
    XtSetArg(args[n], XmNdragOperations, XmDROP_COPY);
    n++;
    XtSetArg(args[n], XmNconvertProc, dragConvert);
    n++;
    if (m && icon) {
        Arg ia[8];
        int k = 0;
        XtSetArg(ia[k], XmNpixmap, m);
        k++;
        XtSetArg(ia[k], XmNwidth, icon->width);
        k++;
        XtSetArg(ia[k], XmNheight, icon->height);
        k++;
        XtSetArg(ia[k], XmNdepth, 1);
        k++;
        XtSetArg(ia[k], XmNhotX, 0);
        k++;
        XtSetArg(ia[k], XmNhotY, 0);
        k++;
        if (!dragIcon)
            dragIcon = XmCreateDragIcon(ui.topLevel(), (char *)"dragIcon", ia, k);
        else
            XtSetValues(dragIcon, ia, Cardinal(k));
        Pixel fg = 0, bg = 0;
        if (widget) {
            XtVaGetValues(widget, XmNforeground, &fg, XmNbackground, &bg, nullptr);
            XtSetArg(args[n], XmNcursorForeground, fg);
            n++;
            XtSetArg(args[n], XmNcursorBackground, bg);
            n++;
        }
        XtSetArg(args[n], XmNsourcePixmapIcon, dragIcon);
        n++;
    }
    XmDragStart(widget ? widget : ui.topLevel(), event, args, Cardinal(n));
}

void uiDragSourceAction(Widget w, XEvent *e, String *, Cardinal *)
{
    ActiveObject *o = activeObjectOf(w);
    if (!o)
        return;
    int x = e->type == ButtonPress ? e->xbutton.x : 0;
    int y = e->type == ButtonPress ? e->xbutton.y : 0;
    o->dragStart(e, nullptr, x, y);
}

// ---- drop ------------------------------------------------------------------------
struct DropSite {
    XtPointer clientData;
    DROP_DELIVER deliver;
};
static std::map<Widget, DropSite> dropSites;

struct Transfer {
    Widget site;
    int x, y;
    bool done;
};

static void dropTransferProc(Widget, XtPointer closure, Atom *, Atom *type, XtPointer value,
                             unsigned long *length, int *)
{
    auto *t = static_cast<Transfer *>(closure);
    std::string text;
    bool ok = false;
    if (value && !t->done) {
        if (*type == atomOf("COMPOUND_TEXT")) {
            std::string ctext(static_cast<char *>(value), *length);
            XmString xs = XmCvtCTToXmString(const_cast<char *>(ctext.c_str()));
            char *plain = xs ? static_cast<char *>(XmStringUnparse(xs, nullptr, XmCHARSET_TEXT,
                                                                   XmCHARSET_TEXT, nullptr, 0,
                                                                   XmOUTPUT_ALL))
                             : nullptr;
            if (plain) {
                text = plain;
                XtFree(plain);
                ok = true;
            } else {
                printf("unparsable XmString dropped!\n");
                fflush(stdout);
            }
            if (xs)
                XmStringFree(xs);
        } else if (*type == XA_STRING) {
            text.assign(static_cast<char *>(value), *length);
            ok = true;
        }
    }
    if (value)
        XtFree(static_cast<char *>(value));
    if (ok) {
        t->done = true;
        auto it = dropSites.find(t->site);
        if (it != dropSites.end())
            it->second.deliver(t->site, it->second.clientData, text, t->x, t->y);
    }
    delete t;
}

static void dropProc(Widget w, XtPointer, XtPointer call)
{
    auto *cb = static_cast<XmDropProcCallbackStruct *>(call);
    Arg args[4];
    int n = 0;
    Atom want = None;
    if (cb->dropAction == XmDROP && cb->operation == XmDROP_COPY) {
        Atom *targets = nullptr;
        Cardinal nt = 0;
        XtVaGetValues(cb->dragContext, XmNexportTargets, &targets, XmNnumExportTargets, &nt,
                      nullptr);
        // One transfer, of the richest type the source offers.
        for (Atom a : {atomOf("COMPOUND_TEXT"), Atom(XA_STRING)})
            for (Cardinal i = 0; want == None && i < nt; i++)
                if (targets[i] == a)
                    want = a;
    }
    if (want == None || dropSites.find(w) == dropSites.end()) {
        XtSetArg(args[n], XmNtransferStatus, XmTRANSFER_FAILURE);
        n++;
        XtSetArg(args[n], XmNnumDropTransfers, 0);
        n++;
        cb->operation = XmDROP_NOOP;
        cb->dropSiteStatus = XmINVALID_DROP_SITE;
        XmDropTransferStart(cb->dragContext, args, Cardinal(n));
        return;
    }
    // The drop point in the site's own coordinates, from the pointer itself.
    int x = cb->x, y = cb->y;
    Window root, child;
    int rx, ry;
    unsigned mask;
    if (XtIsRealized(w))
        XQueryPointer(XtDisplay(w), XtWindow(w), &root, &child, &rx, &ry, &x, &y, &mask);
    static XmDropTransferEntryRec entry;
    entry.client_data = reinterpret_cast<XtPointer>(new Transfer{w, x, y, false});
    entry.target = want;
    XtSetArg(args[n], XmNdropTransfers, &entry);
    n++;
    XtSetArg(args[n], XmNnumDropTransfers, 1);
    n++;
    XtSetArg(args[n], XmNtransferProc, dropTransferProc);
    n++;
    XmDropTransferStart(cb->dragContext, args, Cardinal(n));
}

void dropTransferSetup(Widget w, XtPointer clientData, DROP_DELIVER deliver)
{
    bool known = dropSites.count(w) != 0;
    dropSites[w] = DropSite{clientData, deliver};
    if (known)
        return;
    static Atom targets[2];
    targets[0] = atomOf("COMPOUND_TEXT");
    targets[1] = XA_STRING;
    Arg args[4];
    int n = 0;
    XtSetArg(args[n], XmNimportTargets, targets);
    n++;
    XtSetArg(args[n], XmNnumImportTargets, 2);
    n++;
    XtSetArg(args[n], XmNdropSiteOperations, XmDROP_COPY);
    n++;
    XtSetArg(args[n], XmNdropProc, dropProc);
    n++;
    // Text widgets are drop sites of their own already: take theirs over.
    if (XmIsText(w) || XmIsTextField(w))
        XmDropSiteUpdate(w, args, Cardinal(n));
    else
        XmDropSiteRegister(w, args, Cardinal(n));
}

static void standardDrop(Widget, XtPointer data, const std::string &text, int, int)
{
    auto *o = static_cast<ActiveObject *>(data);
    if (o->dropBinding())
        userInterface->tclEvalWords(o->dropBinding(), {text});
}

void ActiveObject::establishStandardDropTarget()
{
    if (dropSite || !widget)
        return;
    dropSite = 1;
    dropTransferSetup(widget, this, standardDrop);
}

// ---- menus -----------------------------------------------------------------------
struct MenuItem {
    Widget separator;
    ActiveObject *object;
};
struct Menu {
    Widget cascade, pulldown;
    NamedList items;
};
static NamedList menus;

int menuCreateCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    bool help = argc > 1 && strcmp(argv[1], "-help") == 0;
    int k = help ? 2 : 1;
    if (argc - k != 2)
        return tclUsage(interp, "Usage: menuCreate ?-help? name mnemonic");
    const char *name = argv[k], *mnemonic = argv[k + 1];
    Widget bar = motifUserInterface.menuBar();
    if (!bar)
        return tclUsage(interp, "no main menu bar");
    if (menus.find(name))
        return TCL_OK;
    Widget parent = bar;
    std::string widgetName = name;
    if (const char *bar2 = strrchr(name, '|')) {
        std::string parentName(name, size_t(bar2 - name));
        widgetName = bar2 + 1;
        if (auto *pm = static_cast<Menu *>(menus.find(parentName.c_str())))
            parent = pm->pulldown;
    }
    Widget pulldown = XmCreatePulldownMenu(parent, const_cast<char *>(name), nullptr, 0);
    Widget cascade = XtVaCreateWidget(widgetName.c_str(), xmCascadeButtonWidgetClass, parent,
                                      XmNsubMenuId, pulldown, nullptr);
    if (*mnemonic) {
        KeySym ks = XStringToKeysym(mnemonic);
        if (ks != NoSymbol)
            XtVaSetValues(cascade, XmNmnemonic, ks, nullptr);
    }
    if (help)
        XtVaSetValues(parent, XmNmenuHelpWidget, cascade, nullptr);
    XtManageChild(cascade);
    menus.add(name, new Menu{cascade, pulldown, {}});
    return TCL_OK;
}

int menuButtonCreateCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3 && argc != 5)
        return tclUsage(interp, "Usage: menuButtonCreate menuName name [mnemonic binding]");
    auto *m = static_cast<Menu *>(menus.find(argv[1]));
    if (!m)
        return tclUsage(interp, "menu not found");
    const char *name = argv[2];
    if (auto *item = static_cast<MenuItem *>(m->items.find(name))) {
        if (item->object && argc == 5) {
            item->object->binding(argv[4]);
            if (*argv[3]) {
                KeySym ks = XStringToKeysym(argv[3]);
                if (ks != NoSymbol)
                    XtVaSetValues(item->object->widget, XmNmnemonic, ks, nullptr);
            }
        }
        return TCL_OK;
    }
    auto *item = new MenuItem{nullptr, nullptr};
    if (argc == 3) {
        item->separator = XtVaCreateManagedWidget(name, xmSeparatorWidgetClass, m->pulldown, nullptr);
    } else {
        Widget b = XtVaCreateWidget(name, xmPushButtonWidgetClass, m->pulldown, nullptr);
        if (*argv[3]) {
            KeySym ks = XStringToKeysym(argv[3]);
            if (ks != NoSymbol)
                XtVaSetValues(b, XmNmnemonic, ks, nullptr);
        }
        item->object = new ActiveObject(b, name, argv[4], nullptr, nullptr);
        XtManageChild(b);
    }
    m->items.add(name, item);
    return TCL_OK;
}

// ---- tool bars ---------------------------------------------------------------------
static TOOL_BAR mainToolBar;

int toolBarItemCreate(TOOL_BAR *bar, const char *name, const char *kind, const char *binding,
                      const char *dragBinding, const char *dropBinding)
{
    if (!bar) {
        bar = &mainToolBar;
        bar->rowColumn = motifUserInterface.toolBar();
    }
    Widget rc = bar->rowColumn;
    if (!rc)
        return -1;
    Widget w;
    bool button = strcmp(kind, "button") == 0;
    if (strcmp(kind, "space") == 0) {
        if (bar->items.find(name))
            return 0;
        w = XtVaCreateWidget(name, xmSeparatorWidgetClass, rc, XmNorientation, XmVERTICAL,
                             nullptr);
    } else if (button) {
        if (auto *o = static_cast<ActiveObject *>(bar->items.find(name))) {
            o->removeActivateCallback();
            o->binding(binding);
            o->dragBinding(dragBinding);
            o->dropBinding(dropBinding);
            o->addActivateCallback();
            if (dropBinding)
                o->establishStandardDropTarget();
            return 0;
        }
        w = XtVaCreateWidget(name, xmPushButtonWidgetClass, rc, nullptr);
    } else {
        return -1;
    }
    auto *o = new ActiveObject(w, name, binding, dragBinding, dropBinding);
    bar->items.add(name, o);
    if (dropBinding)
        o->establishStandardDropTarget();
    if (button) {
        XtOverrideTranslations(w, XtParseTranslationTable("<Btn2Down>: ActiveObjectDragSource()"));
        std::string base = uiBaseDir() + "/host/resource/bitmaps/";
        std::string own = base + userInterface->nameOrDefault() + "/controls/" + name;
        bool ownIcon = access(own.c_str(), R_OK) == 0;
        if (o->iconInstall("controls", ownIcon ? name : "default", w, 0, 0, true) == 0 && ownIcon)
            XtVaSetValues(w, XmNlabelType, XmPIXMAP, XmNlabelPixmap, o->pixmap, nullptr);
    }
    XtManageChild(w);
    return 0;
}

void toolBarEmpty(TOOL_BAR *bar)
{
    while (NamedList::Entry *e = bar->items.head()) {
        auto *o = static_cast<ActiveObject *>(bar->items.remove(e->name));
        delete o;
    }
}

int toolBarItemCreateCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    bool space = argc == 3 && strcmp(argv[2], "space") == 0;
    if (!space && (argc < 4 || argc > 6))
        return tclUsage(interp, "Usage: toolBarItemCreate name \"button\" binding [dragsrc] "
                                "[droptgt]\n   or: toolBarItemCreate name \"space\"");
    int rc = toolBarItemCreate(nullptr, argv[1], argv[2], space ? nullptr : argv[3],
                               argc > 4 ? argv[4] : nullptr, argc > 5 ? argv[5] : nullptr);
    return tclReturnStatus(interp, rc);
}

int toolBarItemDeleteCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "Usage: toolBarItemDelete name");
    if (auto *o = static_cast<ActiveObject *>(mainToolBar.items.remove(argv[1]))) {
        dropSites.erase(o->widget);
        XtDestroyWidget(o->widget);
        delete o;
    }
    return TCL_OK;
}

// ---- text windows ---------------------------------------------------------------------
struct TextWindow {
    ActiveObject *object;
    POPUP_SHELL *popup;
    int lineHeight, charWidth;
    Dimension marginWidth, marginHeight;
};
static NamedList textWindows;

int textWindowRegister(const char *name, Widget text, POPUP_SHELL *popup)
{
    Boolean editable = False;
    XtVaGetValues(text, XmNeditable, &editable, nullptr);
    textAsUsersExpect(text, editable ? TextUse::MultiLine : TextUse::ReadOnly);
    auto *t = new TextWindow{new ActiveObject(text, name, nullptr, nullptr, nullptr), popup, 15, 9,
                             0, 0};
    XmFontList fl = nullptr;
    XtVaGetValues(text, XmNfontList, &fl, XmNmarginWidth, &t->marginWidth, XmNmarginHeight,
                  &t->marginHeight, nullptr);
    XmFontContext ctx;
    if (fl && XmFontListInitFontContext(&ctx, fl)) {
        XmFontListEntry e = XmFontListNextEntry(ctx);
        XmFontType type;
        XtPointer f = e ? XmFontListEntryGetFont(e, &type) : nullptr;
        if (f && type == XmFONT_IS_FONT) {
            auto *fs = static_cast<XFontStruct *>(f);
            t->lineHeight = fs->ascent + fs->descent;
            t->charWidth = fs->max_bounds.width;
        } else if (f && type == XmFONT_IS_FONTSET) {
            XFontSetExtents *x = XExtentsOfFontSet(static_cast<XFontSet>(f));
            t->lineHeight = x->max_logical_extent.height;
            t->charWidth = x->max_logical_extent.width;
        }
        XmFontListFreeFontContext(ctx);
    }
    textWindows.add(name, t);
    return 0;
}

static TextWindow *textWindowCreate(const char *name, int w, int h)
{
    if (auto *t = static_cast<TextWindow *>(textWindows.find(name)))
        return t;
    auto *popup = new POPUP_SHELL("textWindow", name, nullptr);
    popup->resize(w, h);
    Arg args[8];
    int n = 0;
    XtSetArg(args[n], XmNscrollingPolicy, XmAPPLICATION_DEFINED);
    n++;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC);
    n++;
    XtSetArg(args[n], XmNshadowThickness, 0);
    n++;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT);
    n++;
    XtSetArg(args[n], XmNeditable, False);
    n++;
    XtSetArg(args[n], XmNcursorPositionVisible, False);
    n++;
    Widget text = XmCreateScrolledText(popup->shell, const_cast<char *>(name), args, n);
    XtManageChild(text);
    XtVaSetValues(XtParent(text), XmNwidth, w, XmNheight, h, nullptr);
    textWindowRegister(name, text, popup);
    return static_cast<TextWindow *>(textWindows.find(name));
}

int textWindowCreateCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2 && argc != 5)
        return tclUsage(interp, "Usage: textWindowCreate name [-size w h]");
    int w = 350, h = 300;
    if (argc == 5) {
        if (strcmp(argv[2], "-size") != 0)
            return tclUsage(interp, "Usage: textWindowCreate name [-size w h]");
        if (Tcl_GetInt(interp, argv[3], &w) != TCL_OK || Tcl_GetInt(interp, argv[4], &h) != TCL_OK)
            return TCL_ERROR;
    }
    textWindowCreate(argv[1], w, h);
    return TCL_OK;
}

static TextWindow *textWindowArg(Tcl_Interp *interp, const char *name)
{
    return static_cast<TextWindow *>(textWindows.findOr(interp, name, "text window not found"));
}

int textWindowSetCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3)
        return tclUsage(interp, "usage: textWindowSet name value");
    TextWindow *t = textWindowArg(interp, argv[1]);
    if (!t)
        return TCL_ERROR;
    XmTextSetString(t->object->widget, const_cast<char *>(argv[2]));
    return TCL_OK;
}

int textWindowAppendCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3)
        return tclUsage(interp, "usage: textWindowAppend name value");
    TextWindow *t = textWindowArg(interp, argv[1]);
    if (!t)
        return TCL_ERROR;
    Widget w = t->object->widget;
    XmTextPosition end = XmTextGetLastPosition(w);
    XmTextInsert(w, end, const_cast<char *>(argv[2]));
    end = XmTextGetLastPosition(w);
    XmTextSetInsertionPosition(w, end);
    XmTextShowPosition(w, end);
    return TCL_OK;
}

int textWindowPostCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "usage: textWindowPost name");
    TextWindow *t = textWindowArg(interp, argv[1]);
    if (!t)
        return TCL_ERROR;
    if (t->popup)
        t->popup->popup();
    return TCL_OK;
}

int textWindowIsDisplayedCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "usage: textWindowIsDisplayed name");
    auto *t = static_cast<TextWindow *>(textWindows.find(argv[1]));
    Tcl_SetResult(interp, (char *)(t && t->popup && t->popup->displayed ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
}

void uiTextWindowAction(Widget w, XEvent *e, String *params, Cardinal *n)
{
    if (*n < 1 || !XmIsText(w))
        return;
    int x = 0, y = 0;
    if (e && (e->type == ButtonPress || e->type == ButtonRelease)) {
        x = e->xbutton.x;
        y = e->xbutton.y;
    }
    XmTextPosition pos = XmTextXYToPos(w, Position(x), Position(y));
    char *value = XmTextGetString(w);
    std::string all = value ? value : "";
    XtFree(value);
    if (pos > XmTextPosition(all.size()))
        pos = XmTextPosition(all.size());
    size_t start = all.rfind('\n', pos > 0 ? size_t(pos - 1) : 0);
    start = (start == std::string::npos || pos == 0) ? 0 : start + 1;
    if (pos > 0 && all[size_t(pos) - 1] == '\n')
        start = size_t(pos);
    size_t end = all.find('\n', start);
    std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.empty() || line.find("Total:") != std::string::npos)
        return;
    evalList({params[0], line});
}

void uiCreditsAction(Widget, XEvent *, String *, Cardinal *)
{
    TextWindow *t = textWindowCreate("credits", 525, 475);
    XmTextSetString(t->object->widget,
                    (char *)"Celvane tools\n\n"
                            "Built on the Celvane Motif tool framework:\n"
                            "Tcl 8.6, Motif 2.3, the X Toolkit and libXpm.\n");
    t->popup->popup();
}

// ---- notices -----------------------------------------------------------------------------
struct NoticeWait {
    int answer = -1;
    std::string path;
};

struct NoticeType {
    const char *type;
    Widget (*create)(Widget, String, ArgList, Cardinal);
    bool okKept, cancelKept, waits, fileSelect;
    Widget dialog;
    NoticeWait *current;
};

static NoticeType noticeTypes[] = {
    {"error", XmCreateErrorDialog, true, false, true, false, nullptr, nullptr},
    {"warning", XmCreateWarningDialog, true, false, true, false, nullptr, nullptr},
    {"info", XmCreateInformationDialog, true, false, true, false, nullptr, nullptr},
    {"delay", XmCreateWorkingDialog, false, false, false, false, nullptr, nullptr},
    {"question", XmCreateQuestionDialog, true, true, true, false, nullptr, nullptr},
    {"fileselect", XmCreateFileSelectionDialog, true, true, true, true, nullptr, nullptr},
};

static NoticeType *noticeType(const char *name)
{
    for (auto &t : noticeTypes)
        if (strcmp(t.type, name) == 0)
            return &t;
    return nullptr;
}

static void noticeOkCb(Widget, XtPointer data, XtPointer call)
{
    auto *t = static_cast<NoticeType *>(data);
    if (!t->current)
        return;
    if (t->fileSelect) {
        auto *cb = static_cast<XmFileSelectionBoxCallbackStruct *>(call);
        char *text = nullptr;
        if (cb && cb->value)
            text = static_cast<char *>(
                XmStringUnparse(cb->value, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                                XmOUTPUT_ALL));
        t->current->path = text ? text : "";
        XtFree(text);
    }
    t->current->answer = 1;
    XtUnmanageChild(t->dialog);
}

static void noticeCancelCb(Widget, XtPointer data, XtPointer)
{
    auto *t = static_cast<NoticeType *>(data);
    if (t->current && t->current->answer == -1)
        t->current->answer = 0;
    XtUnmanageChild(t->dialog);
}

static Widget noticeChild(NoticeType *t, unsigned char which)
{
    return t->fileSelect ? XmFileSelectionBoxGetChild(t->dialog, which)
                         : XmMessageBoxGetChild(t->dialog, which);
}

int noticePostCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 3 || argc > 7)
        return tclUsage(interp, "Usage: noticePost type text(title) [yesLabel [noLabel(filter)]]");
    NoticeType *t = noticeType(argv[1]);
    if (!t)
        return tclUsage(interp, "invalid notice type");
    MotifUserInterface &ui = motifUserInterface;
    if (!t->dialog) {
        std::string wname = std::string(t->type) + "-dialog";
        Arg args[2];
        XtSetArg(args[0], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
        t->dialog = t->create(ui.topLevel(), const_cast<char *>(wname.c_str()), args, 1);
        if (t->waits) {
            XtAddCallback(t->dialog, XmNokCallback, noticeOkCb, t);
            XtAddCallback(t->dialog, XmNcancelCallback, noticeCancelCb, t);
            XtAddCallback(t->dialog, XmNunmapCallback, noticeCancelCb, t);
        }
        if (!t->okKept)
            XtUnmanageChild(noticeChild(t, XmDIALOG_OK_BUTTON));
        if (!t->cancelKept)
            XtUnmanageChild(noticeChild(t, XmDIALOG_CANCEL_BUTTON));
        XtUnmanageChild(noticeChild(t, XmDIALOG_HELP_BUTTON));
        // the file selection's two fields, where a path is typed
        if (t->fileSelect)
            for (unsigned char which : {XmDIALOG_TEXT, XmDIALOG_FILTER_TEXT})
                textAsUsersExpect(noticeChild(t, which), TextUse::Field);
    }
    if (!t->fileSelect) {
        // the window's title names the kind of notice, not the widget
        static const struct { const char *type, *title; } titles[] = {
            {"error", "Error"}, {"warning", "Warning"}, {"info", "Information"}, {"delay", "Working"},
            {"question", "Question"}};
        for (auto &tt : titles)
            if (strcmp(tt.type, t->type) == 0) {
                XmString title = XmStringCreateLocalized(const_cast<char *>(tt.title));
                XtVaSetValues(t->dialog, XmNdialogTitle, title, nullptr);
                XmStringFree(title);
            }
    }
    XmString text = XmStringCreateLocalized(const_cast<char *>(argv[2]));
    if (t->fileSelect)
        XtVaSetValues(t->dialog, XmNdialogTitle, text, nullptr);
    else
        XtVaSetValues(t->dialog, XmNmessageString, text, XmNmessageAlignment,
                      XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(text);
    Widget shell = XtParent(t->dialog);
    XtVaSetValues(shell, XmNtransientFor, nullptr, XmNwindowGroup,
                  DefaultRootWindow(ui.display()), nullptr);
    if (t->waits) {
        XmString ok = XmStringCreateLocalized(const_cast<char *>(argc > 3 ? argv[3] : "OK"));
        XtVaSetValues(t->dialog, XmNokLabelString, ok, nullptr);
        XmStringFree(ok);
        if (t->fileSelect) {
            XmString pattern =
                XmStringCreateLocalized(const_cast<char *>(argc > 4 ? argv[4] : "*"));
            char cwd[4096] = ".";
            if (!getcwd(cwd, sizeof cwd))
                strcpy(cwd, ".");
            XmString dir = XmStringCreateLocalized(cwd);
            XtVaSetValues(t->dialog, XmNpattern, pattern, XmNdirectory, dir, nullptr);
            XmStringFree(pattern);
            XmStringFree(dir);
        } else {
            XmString no = XmStringCreateLocalized(const_cast<char *>(argc > 4 ? argv[4] : "Cancel"));
            XtVaSetValues(t->dialog, XmNcancelLabelString, no, nullptr);
            XmStringFree(no);
        }
    }
    // Each post waits for its own answer; a notice posted meanwhile has its own.
    NoticeWait wait;
    NoticeWait *outer = t->current;
    t->current = &wait;
    XtManageChild(t->dialog);
    dialogForce(t->dialog);
    XmUpdateDisplay(t->dialog);
    if (!t->waits) {
        t->current = outer;
        Tcl_SetResult(interp, (char *)"1", TCL_STATIC);
        return TCL_OK;
    }
    XtAppContext app = ui.appContext();
    while (wait.answer == -1) {
        XEvent e;
        XtAppNextEvent(app, &e);
        switch (e.type) {
        case KeyPress:
        case ButtonPress:
        case EnterNotify:
        case LeaveNotify:
        case FocusIn:
        case FocusOut:
            if (XtIsRealized(shell))
                XRaiseWindow(XtDisplay(shell), XtWindow(shell));
            break;
        default:
            break;
        }
        XtDispatchEvent(&e);
    }
    t->current = outer;
    if (t->fileSelect)
        Tcl_SetResult(interp, const_cast<char *>(wait.answer == 1 ? wait.path.c_str() : ""),
                      TCL_VOLATILE);
    else
        Tcl_SetResult(interp, (char *)(wait.answer == 1 ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
}

int noticeUnpostCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "Usage: noticeUnpost type");
    NoticeType *t = noticeType(argv[1]);
    if (!t)
        return tclUsage(interp, "invalid notice type");
    if (t->dialog)
        XtUnmanageChild(t->dialog);
    return TCL_OK;
}
