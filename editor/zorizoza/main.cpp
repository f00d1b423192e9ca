// zorizoza: a single-window Motif text editor for C sources.
//
//   zorizoza [toolkit options] [file [line]]
//
// Start-up order: signals and the exit hook, the toolkit, the window
// manager's close, the icon, resources, actions, the main window, the
// request pipe, then the file of the command line and the event loop.
#include "editor.h"
#include "request.h"

#include <xmtext/xmtext.h>

#include <navbase/fault.h>
#include <xerrors/xerrors.h>

#include <Xm/FileSB.h>
#include <Xm/Frame.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MainW.h>
#include <Xm/PanedW.h>
#include <Xm/Protocols.h>
#include <Xm/Text.h>
#include <X11/Xatom.h>
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace rivuv {

Editor ed;

namespace {

// A page with a folded corner over two lines of text.
const unsigned char rivuv32x32_bits[] = {
    0x00, 0x00, 0x00, 0x00, 0xf8, 0xff, 0x1f, 0x00, 0x08, 0x00, 0x30, 0x00, 0x08, 0x00, 0x50, 0x00,
    0x08, 0x00, 0x90, 0x00, 0x08, 0x00, 0x10, 0x01, 0x08, 0x00, 0xf0, 0x03, 0x08, 0x00, 0x00, 0x02,
    0x08, 0x00, 0x00, 0x02, 0xc8, 0xff, 0x7f, 0x02, 0x08, 0x00, 0x00, 0x02, 0xc8, 0xff, 0x0f, 0x02,
    0x08, 0x00, 0x00, 0x02, 0xc8, 0xff, 0xff, 0x02, 0x08, 0x00, 0x00, 0x02, 0xc8, 0xff, 0x3f, 0x02,
    0x08, 0x00, 0x00, 0x02, 0xc8, 0xff, 0xff, 0x02, 0x08, 0x00, 0x00, 0x02, 0xc8, 0xff, 0x03, 0x02,
    0x08, 0x00, 0x00, 0x02, 0xc8, 0xff, 0x7f, 0x02, 0x08, 0x00, 0x00, 0x02, 0xc8, 0xff, 0xff, 0x02,
    0x08, 0x00, 0x00, 0x02, 0x08, 0x00, 0x00, 0x02, 0x08, 0x00, 0x00, 0x02, 0x08, 0x00, 0x00, 0x02,
    0xf8, 0xff, 0xff, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

String fallbacks[] = {
    (String) "Rivuv*fontList: -*-helvetica-bold-r-normal-*-14-*-*-*-*-*-iso8859-1",
    (String) "*font: -*-courier-medium-r-normal-*-14-*-*-*-*-*-iso8859-1",
    (String) "Rivuv*background: grey",
    (String) "Rivuv*foreground: black",
    (String) "Rivuv*text.background: #c1adad",
    (String) "Rivuv*find_entry.background: #c1adad",
    (String) "Rivuv*replace_entry.background: #c1adad",
    (String) "Rivuv*message_form.background: #c1adad",
    (String) "Rivuv*message.background: #c1adad",
    (String) "Rivuv*line.background: #c1adad",
    (String) "Rivuv*leadingTabs: True",
    (String) "Rivuv*trailingTabs: True",
    (String) "*unselectColor: Grey70",
    (String) "*Find.autoUnmanage: False",
    (String) "*GoTo.autoUnmanage: True",
    (String) "*Open.acceleratorText: Ctrl+O",
    (String) "*Open.accelerator: Ctrl<Key>O",
    (String) "*New.acceleratorText: Ctrl+N",
    (String) "*New.accelerator: Ctrl<Key>N",
    (String) "*Save.acceleratorText: Ctrl+S",
    (String) "*Save.accelerator: Ctrl<Key>S",
    (String) "*SaveAs.acceleratorText: Ctrl+A",
    (String) "*SaveAs.accelerator: Ctrl<Key>A",
    (String) "*Include.acceleratorText: Ctrl+I",
    (String) "*Include.accelerator: Ctrl<Key>I",
    (String) "*Exit.acceleratorText: Ctrl+Q",
    (String) "*Exit.accelerator: Ctrl<Key>Q",
    (String) "*Undo.acceleratorText: Ctrl+Z",
    (String) "*Undo.accelerator: Ctrl<Key>Z",
    (String) "*Redo.acceleratorText: Ctrl+Shift+Z",
    (String) "*Redo.accelerator: Ctrl Shift<Key>Z",
    (String) "*Cut.acceleratorText: Ctrl+X",
    (String) "*Cut.accelerator: Ctrl<Key>X",
    (String) "*Copy.acceleratorText: Ctrl+C",
    (String) "*Copy.accelerator: Ctrl<Key>C",
    (String) "*Paste.acceleratorText: Ctrl+V",
    (String) "*Paste.accelerator: Ctrl<Key>V",
    (String) "*Find.acceleratorText: Ctrl+F",
    (String) "*Find.accelerator: Ctrl<Key>F",
    (String) "*FindA.acceleratorText: Ctrl+G",
    (String) "*FindA.accelerator: Ctrl<Key>G",
    (String) "*Replace.acceleratorText: Ctrl+R",
    (String) "*Replace.accelerator: Ctrl<Key>R",
    (String) "*GoTo.acceleratorText: Ctrl+J",
    (String) "*GoTo.accelerator: Ctrl<Key>J",
    (String) "*Match.acceleratorText: Ctrl+M",
    (String) "*Match.accelerator: Ctrl<Key>M",
    nullptr,
};

Resources res;

#define OFF(f) XtOffsetOf(Resources, f)
XtResource resources[] = {
    {(String) "infoFile", (String) "InfoFile", XtRString, sizeof(String), OFF(infoFile), XtRString, (XtPointer) ""},
    {(String) "font", (String) "Font", XtRFontStruct, sizeof(XFontStruct *), OFF(font), XtRString, (XtPointer) "fixed"},
    {(String) "indent", (String) "Indent", (String) "Indent", sizeof(int), OFF(indent), XtRString, (XtPointer) "regular"},
    {(String) "leadingTabs", (String) "LeadingTabs", XtRBoolean, sizeof(Boolean), OFF(leadingTabs), XtRString, (XtPointer) "False"},
    {(String) "trailingTabs", (String) "TrailingTabs", XtRBoolean, sizeof(Boolean), OFF(trailingTabs), XtRString, (XtPointer) "True"},
    {(String) "spaces", (String) "Spaces", XtRInt, sizeof(int), OFF(spaces), XtRString, (XtPointer) "4"},
    {(String) "unselectColor", (String) "UnselectColor", XtRPixel, sizeof(Pixel), OFF(unselectColor), XtRString, (XtPointer) "White"},
    {(String) "openBrace", (String) "OpenBrace", XtRInt, sizeof(int), OFF(openBrace), XtRString, (XtPointer) "2"},
    {(String) "closeBrace", (String) "CloseBrace", XtRInt, sizeof(int), OFF(closeBrace), XtRString, (XtPointer) "0"},
    {(String) "indentCase", (String) "IndentCase", XtRBoolean, sizeof(Boolean), OFF(indentCase), XtRString, (XtPointer) "False"},
    {(String) "bufferEntries", (String) "BufferEntries", XtRInt, sizeof(int), OFF(bufferEntries), XtRString, (XtPointer) "20"},
};
#undef OFF

// String to Indent: "regular", "smart" or "syntax", compared on their
// leading characters only.
Boolean CvtStringToIndent(Display *dpy, XrmValue *, Cardinal *, XrmValue *from, XrmValue *to, XtPointer *)
{
    static int value;
    const char *s = static_cast<const char *>(static_cast<void *>(from->addr));
    if (!s)
        s = "";
    if (strncmp(s, "regular", 7) == 0)
        value = kRegular;
    else if (strncmp(s, "smart", 5) == 0)
        value = kSmart;
    else if (strncmp(s, "syntax", 6) == 0)
        value = kSyntax;
    else {
        XtDisplayStringConversionWarning(dpy, (String)s, (String) "Indent");
        return False;
    }
    if (to->addr) {
        if (to->size < sizeof(int)) {
            to->size = sizeof(int);
            return False;
        }
        *reinterpret_cast<int *>(to->addr) = value;
    } else {
        to->addr = reinterpret_cast<XPointer>(&value);
    }
    to->size = sizeof(int);
    return True;
}

// A face such as Courier has no Chinese, Japanese or Korean letters, nor
// arrows: Xlib then drew such a letter in the face's Latin-1 font by the
// bytes of its Asian charset, so that "中文 →" showed as "CfJ8 "*", other
// letters than the file holds. Unicode fonts of the same pixel size (the
// fixed font first, any other face after it) take the letters the face
// lacks.
std::string lettersTheFaceLacks(const std::string &xlfd)
{
    // "-adobe-courier-medium-r-normal--14-100-...": the size after the 7th dash.
    size_t at = 0;
    for (int n = 0; n < 7 && at != std::string::npos; n++)
        at = xlfd.find('-', at + (n ? 1 : 0));
    if (at == std::string::npos)
        return "";
    std::string px = xlfd.substr(at + 1, xlfd.find('-', at + 1) - at - 1);
    if (px.empty() || px.find_first_not_of("0123456789") != std::string::npos || px == "0")
        return "";
    return ",-misc-fixed-medium-r-normal--" + px + "-*-*-*-*-*-iso10646-1,-*-*-medium-r-normal--" + px +
           "-*-*-*-*-*-iso10646-1";
}

// The font list of the text. In a locale of multibyte characters (UTF-8)
// a single font would draw each byte of a letter as a letter of its own
// ("café" as "cafÃ©"): the text then takes a font set of the same family
// and size in the charsets the locale needs, and the font alone only when
// no such set can be made.
XmFontList textFontList(XFontStruct *font)
{
    Display *d = XtDisplay(ed.shell);
    unsigned long atom = 0;
    if (MB_CUR_MAX > 1 && font && XGetFontProperty(font, XA_FONT, &atom)) {
        char *name = XGetAtomName(d, Atom(atom));
        std::string full = name ? name : "";
        if (name)
            XFree(name);
        // "-misc-fixed-...-c-60-iso8859-1": the same font in any charset.
        size_t last = full.rfind('-');
        size_t cut = last == std::string::npos || last == 0 ? std::string::npos : full.rfind('-', last - 1);
        if (cut != std::string::npos && cut > 0) {
            std::string list = full.substr(0, cut) + "-*-*" + lettersTheFaceLacks(full);
            char **missing = nullptr, *fallback = nullptr;
            int nMissing = 0;
            XFontSet set = XCreateFontSet(d, list.c_str(), &missing, &nMissing, &fallback);
            if (missing)
                XFreeStringList(missing);
            // The locale names charsets of other scripts too (KOI8-R,
            // JIS X 0208, ...), which a family rarely has: they are
            // missing, while its ISO 10646 font draws all of them.
            if (set) {
                // The text area measures a column by the set's widest
                // letter and a row by its tallest: the Asian letters of
                // the Unicode fonts made a window of 80 of their columns
                // half as wide again as 80 of the face's. It keeps the
                // face's 80 by 30.
                const XRectangle &most = XExtentsOfFontSet(set)->max_logical_extent;
                int faceW = font->max_bounds.width, faceH = font->ascent + font->descent;
                if (most.width > faceW && faceW > 0)
                    ed.textColumns = std::max(1, (80 * faceW + most.width / 2) / most.width);
                if (most.height > faceH && faceH > 0)
                    ed.textRows = std::max(1, (30 * faceH + most.height / 2) / most.height);
                XmFontListEntry entry =
                    XmFontListEntryCreate((char *)XmFONTLIST_DEFAULT_TAG, XmFONT_IS_FONTSET, (XtPointer)set);
                XmFontList fl = XmFontListAppendEntry(nullptr, entry);
                XmFontListEntryFree(&entry);
                return fl;
            }
        }
    }
    return XmFontListCreate(font, (XmStringCharSet)XmSTRING_DEFAULT_CHARSET);
}

// Settings out of range would divide by zero (spaces) or leave the undo
// ring without a record (bufferEntries): they are corrected, with a warning.
void takeSettings()
{
    ed.ind.style = res.indent;
    ed.ind.leadingTabs = res.leadingTabs;
    ed.ind.trailingTabs = res.trailingTabs;
    ed.ind.tabSpaces = res.spaces;
    if (res.spaces < kMinTabSpaces || res.spaces > kMaxTabSpaces) {
        ed.ind.tabSpaces = res.spaces < kMinTabSpaces ? kMinTabSpaces : kMaxTabSpaces;
        fprintf(stderr, "zorizoza: warning: spaces %d is outside 1 to 15; using %d\n", res.spaces,
                ed.ind.tabSpaces);
    }
    ed.ind.openBrace = res.openBrace;
    ed.ind.closeBrace = res.closeBrace;
    ed.ind.indentCase = res.indentCase;
    ed.bufentr = res.bufferEntries;
    if (res.bufferEntries < kMinUndoEntries) {
        ed.bufentr = kMinUndoEntries;
        fprintf(stderr, "zorizoza: warning: bufferEntries %d is below %d; using %d\n", res.bufferEntries,
                kMinUndoEntries, kMinUndoEntries);
    }
    ed.gcol = res.unselectColor;
    ed.fcol = BlackPixelOfScreen(XtScreen(ed.shell));
    ed.fontlist = textFontList(res.font);
}

void initFrontEnd()
{
    ed.mainW = XtVaCreateManagedWidget("MainW", xmMainWindowWidgetClass, ed.shell,
                                       XmNshadowThickness, 1, XmNshadowType, XmSHADOW_IN,
                                       XmNdefaultFontList, ed.fontlist, NULL);
    ed.menuBar = createMenuBar(ed.mainW);
    createMenuDialogs(ed.mainW);

    Widget frame = XtVaCreateManagedWidget("message_frame", xmFrameWidgetClass, ed.mainW,
                                           XmNshadowType, XmSHADOW_IN, NULL);
    Widget form = XtVaCreateManagedWidget("message_form", xmFormWidgetClass, frame, NULL);
    char version[64];
    snprintf(version, sizeof version, " Rivuv Version %1.2f", double(ed.version));
    XmString s = xms(version);
    ed.message = XtVaCreateManagedWidget("message", xmLabelWidgetClass, form, XmNlabelString, s,
                                         XmNleftAttachment, XmATTACH_FORM, XmNalignment,
                                         XmALIGNMENT_BEGINNING, NULL);
    XmStringFree(s);
    s = xms(" Line:    1");
    ed.line = XtVaCreateManagedWidget("message", xmLabelWidgetClass, form, XmNlabelString, s,
                                      XmNrightAttachment, XmATTACH_FORM, XmNalignment, XmALIGNMENT_END,
                                      NULL);
    XmStringFree(s);
    // A message longer than the window (a deep path after "Opened:") ends at
    // the line label instead of running under it; the label keeps the width
    // the form gives it, so a long message never widens the window either.
    XtVaSetValues(ed.message, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, ed.line,
                  XmNrecomputeSize, False, NULL);

    ed.textForm = XtVaCreateManagedWidget("text_form", xmPanedWindowWidgetClass, ed.mainW, NULL);
    createText(ed.textForm, false);
    XtVaSetValues(ed.mainW, XmNmenuBar, ed.menuBar, XmNmessageWindow, frame, XmNworkWindow, ed.textForm,
                  NULL);
    openUndoBuffer();
    XmAddTabGroup(ed.text);
    setSensitive(ed.text, false);
    setSensitive(ed.mi.close, false);
    setSensitive(ed.mi.include, false);
}

}  // namespace

XmString xms(const char *text) { return XmStringCreateLtoR((char *)text, (char *)XmFONTLIST_DEFAULT_TAG); }

void setLabel(Widget w, const char *text)
{
    XmString s = xms(text);
    XtVaSetValues(w, XmNlabelString, s, NULL);
    XmStringFree(s);
}

// The warnings carry a BEL to draw the user's eye; a label would draw it as
// an empty box before the text, so it rings the bell instead.
void showMessageString()
{
    if (!ed.message || busySaysStatus())
        return;
    std::string shown;
    bool ring = false;
    for (const char *c = ed.messageString; *c; c++) {
        if (*c == '\a')
            ring = true;
        else
            shown += *c;
    }
    setLabel(ed.message, shown.c_str());
    if (ring)
        bell();
}

void showStatus(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(ed.messageString, sizeof ed.messageString, fmt, ap);
    va_end(ap);
    showMessageString();
}

void appendStatus(const char *s)
{
    size_t l = strlen(ed.messageString);
    snprintf(ed.messageString + l, sizeof ed.messageString - l, "%s", s);
}

namespace {
std::string waitingLine;   // the line label's text kept for the end of long work
}  // namespace

// While long work tells of itself in the status line, the line label
// waits for its end: a Replace All moves the cursor down line by line,
// and each label of another width ("    9" to "   10") laid the message
// line out anew, clearing the work's text until its next progress.
void showLine(int n, const char *fmt)
{
    char buf[64];
    snprintf(buf, sizeof buf, fmt, n);
    if (busySaysStatus())
        waitingLine = buf;
    else if (ed.line)
        setLabel(ed.line, buf);
}

void showWaitingLine()
{
    if (!waitingLine.empty() && ed.line)
        setLabel(ed.line, waitingLine.c_str());
    waitingLine.clear();
}

void showStateClearly(Widget toggle)
{
    // Motif marks a set toggle only by filling it in the select colour, a
    // shade darker than the grey around it: on and off looked alike.
    unsigned char type = XmN_OF_MANY;
    Pixel text = 0;
    XtVaGetValues(toggle, XmNindicatorType, &type, XmNforeground, &text, NULL);
    if (type == XmN_OF_MANY)
        XtVaSetValues(toggle, XmNindicatorOn, XmINDICATOR_CHECK_BOX, NULL);
    else
        XtVaSetValues(toggle, XmNselectColor, text, NULL);
}

void setSensitive(Widget w, bool on)
{
    if (w)
        XtSetSensitive(w, on);
}

void bell()
{
    (void)!write(2, "\a", 1);
}

void setIconFileName(const std::string &name)
{
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    std::string title = windowTitle(host, name);
    std::string icon = iconName(name);
    XtVaSetValues(ed.shell, XmNtitle, title.c_str(), XmNiconName, icon.c_str(), NULL);
}

}  // namespace rivuv

using namespace rivuv;

int main(int argc, char **argv)
{
    if (helpAsked(argc, argv)) {
        return printUsage("zorizoza",
                          "usage: zorizoza [toolkit options] [file [line]]\n"
                          "  a Motif editor for C sources, at the line given (1 by default); one\n"
                          "  editor a HOME, which takes requests from zivovodoz on $HOME/.rivuvPipe.\n"
                          "  X resources of class Rivuv (-xrm 'Rivuv*indent: syntax', ~/.Xdefaults)\n"
                          "  set the font, indenting, tabs and the undo ring\n");
    }
    installSignals();
    atexit(removePipe);
    ed.theString.reset();
    ed.oldfile.reset();
    ed.fileSaved = true;
    ed.noUndo = true;

    xmtext::alignLangWithLocale();
    XtSetLanguageProc(nullptr, nullptr, nullptr);
    Arg a[1];
    XtSetArg(a[0], XmNdeleteResponse, XmDO_NOTHING);
    ed.shell = XtAppInitialize(&ed.app, "Rivuv", nullptr, 0, &argc, argv, fallbacks, a, 1);
    // a refused request is logged and the editor goes on with the user's text
    xerrors::install("zorizoza");
    // The labels, buttons and dialogs take the plain font of the fontList
    // resource, one charset wide: in a UTF-8 locale a file name such as
    // "lång.c" showed in the status line and the dialogs byte by byte.
    xmtext::fontListDrawsLocaleLetters(XtDisplay(ed.shell), "Rivuv*fontList");

    Atom del = XmInternAtom(XtDisplay(ed.shell), (String) "WM_DELETE_WINDOW", False);
    XmAddWMProtocolCallback(ed.shell, del, menuCB, (XtPointer)(long)kExit);

    Pixmap icon = XCreateBitmapFromData(XtDisplay(ed.shell), RootWindowOfScreen(XtScreen(ed.shell)),
                                        (const char *)rivuv32x32_bits, 32, 32);
    if (icon != None)
        XtVaSetValues(ed.shell, XmNiconPixmap, icon, XmNiconic, False, NULL);

    XtSetTypeConverter(XtRString, "Indent", CvtStringToIndent, nullptr, 0, XtCacheNone, nullptr);
    XtGetApplicationResources(ed.shell, &res, resources, XtNumber(resources), nullptr, 0);
    takeSettings();

    registerActions();
    initFrontEnd();
    armSignals();
    XtRealizeWidget(ed.shell);
    // Tools that look for this editor's process find it on its window.
    long pid = getpid();
    XChangeProperty(XtDisplay(ed.shell), XtWindow(ed.shell),
                    XInternAtom(XtDisplay(ed.shell), "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char *>(&pid), 1);
    XmFileSelectionDoSearch(ed.dlg.open, nullptr);

    std::string line;
    if (argc == 1)
        ed.filename = res.infoFile ? res.infoFile : "";
    else
        ed.filename = argv[1];
    if (argc == 3)
        line = argv[2];
    snprintf(ed.gotoline, sizeof ed.gotoline, "%s", line.c_str());
    // (With another editor running, the file and line go to it.)
    openPipeForRead(true);

    if (!ed.filename.empty()) {
        openAsTheFile(ed.filename);
        gotoString(ed.gotoline);
    } else {
        ed.thefile.reset();
    }
    XtAppMainLoop(ed.app);
    return 0;
}
