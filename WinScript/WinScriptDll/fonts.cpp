// Named colours, the two library-wide fonts, the average character size
// and dialog-unit conversions, and the font and colour commands.
#include "winscript.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <strings.h>

// Serves scripts and the library with colour names, shared fonts and sizes measured in average
// characters. The commands at the end check their arguments and pass the work to the helpers above
// them, leaving the answer in the interpreter's result. Conversions run in one line: find the
// window, measure its font with GetAverageCharSize, then scale by that size. The two global fonts
// are made on first use and later changed in place, and the global character size is the fallback
// whenever no window or font can be measured.
static const struct { COLORREF value; char name[16]; } controlColorLookupTable[17] = {
    {0xFFFFFFFF, "Invalid"}, {0x00000000, "Black"}, {0x00FFFFFF, "White"}, {0x000000FF, "Red"},
    {0x0000FF00, "Green"}, {0x00FF0000, "Blue"}, {0x0000FFFF, "Yellow"}, {0x00FF00FF, "Magenta"},
    {0x00FFFF00, "BlueGreen"}, {0x00808080, "DarkGray"}, {0x00C0C0C0, "LightGray"}, {0x00000080, "Maroon"},
    {0x00008000, "DarkGreen"}, {0x00800000, "DarkBlue"}, {0x00008080, "Bile"}, {0x00800080, "Purple"},
    {0x00808000, "DarkBlueGreen"},
};
static const int nFontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

COLORREF GetColorrefFromString(const char *name)
{
    // Entry 0 is skipped, so "Invalid" is not accepted as a name. The comparison is
    // case-sensitive, and a null name goes straight to the failure value.
    for (int i = 1; name && i <= 16; i++)
        if (!strcmp(name, controlColorLookupTable[i].name))
            return controlColorLookupTable[i].value;
    return (COLORREF)-1;
}
CString GetStringFromColorref(COLORREF v)
{
    // Only exact values have a name: 0x0000FFFF gives "Yellow", while 0x0000FFFE falls through to
    // "Invalid".
    for (int i = 1; i <= 16; i++)
        if (controlColorLookupTable[i].value == v)
            return controlColorLookupTable[i].name;
    return "Invalid";
}
BOOL EnumerateColors(int index, CString &name)
{
    // Callers count from 0 to 15 and the table is read one entry further on, past "Invalid": 0 is
    // "Black" and 15 is "DarkBlueGreen".
    if (index < 0 || index >= 16) {
        name = "Invalid";
        return FALSE;
    }
    name = controlColorLookupTable[index + 1].name;
    return TRUE;
}

// ---------------------------------------------------------------- fonts
static CFont *pGlobalFixedFont = nullptr, *pGlobalVariableFont = nullptr;
// Stands until CalculateGlobalWinCharSize measures a real font. The accessor hands out a
// reference, so callers can also write it.
static CSize g_csGlobalWinCharSize(6, 13);
CSize &WinScriptGlobalCharSize() { return g_csGlobalWinCharSize; }

CFont *GetGlobalFixedFont()
{
    // The CFont object is created once and stays at the same address; globalFontSet swaps only the
    // font inside it, so pointers handed out earlier see the change.
    if (!pGlobalFixedFont) {
        pGlobalFixedFont = new CFont;
        // A negative height asks for the character height without internal leading. If creation
        // fails, a stock font is attached, so callers still get a usable object.
        if (!pGlobalFixedFont->CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, 0,
                                          PROOF_QUALITY, FIXED_PITCH | FF_MODERN, "Courier")) {
            printf("Could not create fixed pitch font\n");
            pGlobalFixedFont->Attach(GetStockFont(SYSTEM_FIXED_FONT));
        }
    }
    return pGlobalFixedFont;
}
CFont *GetGlobalVariableFont()
{
    if (!pGlobalVariableFont) {
        pGlobalVariableFont = new CFont;
        if (!pGlobalVariableFont->CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                                             "")) {
            printf("Could not create variable pitch font\n");
            pGlobalVariableFont->Attach(GetStockFont(SYSTEM_FONT));
        }
    }
    return pGlobalVariableFont;
}

static CSize measure(HFONT font)
{
    CDC dc;
    dc.font_ = font;
    CSize e = dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    // The sample has 52 letters, so dividing by 26 gives twice the average width, and adding 1
    // before halving rounds it. A width of 340 gives 13, then 14 / 2 = 7.
    return CSize((e.cx / 26 + 1) / 2, tm.tmHeight);
}

int CalculateGlobalWinCharSize(CFont *font)
{
    // Without the template or the probe dialog the function returns 0 and leaves the global size
    // as it was.
    const DLGTEMPLATE *t = AfxFindDialogTemplate("IDD_WINSCRIPT_DIALOG_TEMPLATE");
    if (!t)
        return 0;
    CDialog probe;
    // The template found is const, so the visible bit is cleared in a copy and the probe does not
    // flash up on the screen.
    DLGTEMPLATE hidden = *t;
    hidden.style &= ~WS_VISIBLE;
    if (!probe.CreateIndirect(&hidden, nullptr))
        return 0;
    // GetAverageCharSize starts from the global size, so it is put back to the default first.
    // Otherwise a probe that reports no font would return the previous measurement as if it were
    // new.
    g_csGlobalWinCharSize = CSize(6, 13);
    probe.SetWindowPos(nullptr, 0, 0, 1, 1, SWP_NOZORDER | SWP_NOACTIVATE);
    probe.SetFont(font ? font->m_hObject : nullptr, FALSE);
    CSize s;
    GetAverageCharSize(probe.m_hWnd, s);
    g_csGlobalWinCharSize = s;
    probe.DestroyWindow();
    return 1;
}

void GetAverageCharSize(HWND wnd, CSize &size)
{
    // The size is filled in before anything can fail, so callers get a usable value on every path.
    // A dead or null window is replaced by the main window, and if that is missing too the global
    // size stands.
    size = g_csGlobalWinCharSize;
    if (!IsWindow(wnd)) {
        CWnd *m = AfxGetMainWnd();
        wnd = m ? m->m_hWnd : nullptr;
    }
    if (!IsWindow(wnd))
        return;
    HFONT f = (HFONT)SendMessage(wnd, WM_GETFONT, 0, 0);
    // A window that was never given a font reports none, and then the global size is kept.
    if (!f)
        return;
    size = measure(f);
}
void GetAverageCharSize(CWnd *wnd, CSize &size) { GetAverageCharSize(wnd ? wnd->m_hWnd : nullptr, size); }

// The cast cuts off the fraction, so adding a half first rounds values from zero up to the nearest
// whole number: 22.75 becomes 23.
int Round(double x) { return (int)(x + 0.5); }

// A dialog unit is a quarter of the average character width and an eighth of its height. With 6 by
// 13 characters, 50 by 14 units become 75 by 23 pixels (22.75 rounded).
CSize DialogUnitsToPixels(CSize a, CSize d) { return CSize(Round(d.cx * a.cx * 0.25), Round(d.cy * a.cy * 0.125)); }
CPoint DialogUnitsToPixels(CSize a, CPoint d) { return CPoint(Round(d.x * a.cx * 0.25), Round(d.y * a.cy * 0.125)); }
CSize PixelsToDialogUnits(CSize a, CSize p)
{
    // A zero character size would mean dividing by zero, so the pixels are returned unchanged.
    if (!a.cx || !a.cy)
        return p;
    // The width is rounded but the height is cut off: with characters 13 high, 21 pixels give 168
    // / 13 = 12. The point version below rounds both and gives 13.
    return CSize(Round(p.cx * 4.0 / a.cx), (p.cy * 8) / a.cy);
}
CPoint PixelsToDialogUnits(CSize a, CPoint p)
{
    if (!a.cx || !a.cy)
        return p;
    return CPoint(Round(p.x * 4.0 / a.cx), Round(p.y * 8.0 / a.cy));
}
// The overloads from here on convert in place, using the font of the window given. A null window
// works too, as GetAverageCharSize falls back to the main window.
void DialogUnitsToPixels(HWND w, CSize &s) { CSize a; GetAverageCharSize(w, a); s = DialogUnitsToPixels(a, s); }
void DialogUnitsToPixels(HWND w, CPoint &p) { CSize a; GetAverageCharSize(w, a); p = DialogUnitsToPixels(a, p); }
void DialogUnitsToPixels(CWnd *w, CSize &s) { DialogUnitsToPixels(w ? w->m_hWnd : nullptr, s); }
void DialogUnitsToPixels(CWnd *w, CPoint &p) { DialogUnitsToPixels(w ? w->m_hWnd : nullptr, p); }
void PixelsToDialogUnits(HWND w, CSize &s) { CSize a; GetAverageCharSize(w, a); s = PixelsToDialogUnits(a, s); }
void PixelsToDialogUnits(HWND w, CPoint &p) { CSize a; GetAverageCharSize(w, a); p = PixelsToDialogUnits(a, p); }
void PixelsToDialogUnits(CWnd *w, CSize &s) { PixelsToDialogUnits(w ? w->m_hWnd : nullptr, s); }
void PixelsToDialogUnits(CWnd *w, CPoint &p) { PixelsToDialogUnits(w ? w->m_hWnd : nullptr, p); }

CString TwipsToPointString(long twips)
{
    if (twips < 0)
        return "";
    // A point is 20 twips, so n counts half points, rounded to the nearest. 165 twips give 17 and
    // the text "8.5"; 160 give 16 and "8", without a decimal.
    long n = (twips + 5) / 10;
    CString s;
    if (n % 2)
        s.Format("%.1f", n * 0.5);
    else
        s.Format("%ld", n / 2);
    return s;
}

// ---------------------------------------------------------------- enumeration
void CWinScriptFontHelper::EnumFontFamiliesA(CWnd *, std::vector<std::string> &out, int fixed, int, int, int nameOnlyFlag)
{
    // Of the arguments only fixed filters the list; the name-only flag is just stored, and the
    // unnamed parameters have no effect.
    fixedOnly = fixed;
    nameOnly = nameOnlyFlag;
    // Every call starts from an empty list, so one call's names never leak
    // into the next (a fixed-only listing holds fixed faces only).
    out.clear();
    for (auto &f : winapi::fontFamilies()) {
        if (fixedOnly && !f.second)
            continue;
        // A family can be listed more than once. Each name is kept at its first place, so the
        // order of the source list survives.
        if (std::find(out.begin(), out.end(), f.first) == out.end())
            out.push_back(f.first);
    }
}
void CWinScriptFontHelper::EnumFontFamiliesA(CWnd *w, Tcl_DString *ds, int fixed, int printer, int charSet, int nameOnlyFlag)
{
    std::vector<std::string> names;
    EnumFontFamiliesA(w, names, fixed, printer, charSet, nameOnlyFlag);
    // Names are added to whatever the string already holds, each quoted as a list element, so a
    // face with a space in it stays one element.
    for (auto &n : names)
        Tcl_DStringAppendElement(ds, n.c_str());
}
void CWinScriptFontHelper::EnumFontSizes(CWnd *, const char *face, std::vector<std::string> &out)
{
    out.clear();
    if (!face || !*face)
        return;
    bool known = false;
    // A face is known by its own name or by the one mapFace turns it into. An unknown face leaves
    // the list empty, which SetFontInfo takes as a refusal.
    for (auto &f : winapi::fontFamilies())
        if (f.first == face || f.first == winapi::mapFace(face))
            known = true;
    if (!known)
        return;
    // outline faces offer every standard size
    for (int s : nFontSizes)
        out.push_back(std::to_string(s));
}
void CWinScriptFontHelper::EnumFontSizes(CWnd *w, const char *face, Tcl_DString *ds)
{
    std::vector<std::string> sizes;
    EnumFontSizes(w, face, sizes);
    for (auto &s : sizes)
        Tcl_DStringAppendElement(ds, s.c_str());
}

// A font description {face size bold italic ?charset?} applied to the
// helper's window. One that is refused changes nothing and says why in the
// interpreter's result, the only answer a service gives: a script that asks
// for a face or size the display lacks would otherwise go on in the old font
// none the wiser.
int SetFontInfo(CWinScriptHelper *helper, Tcl_Interp *interp, const char *desc)
{
    auto refuse = [&](const std::string &why) {
        // The interpreter may be null; the refusal is then told only by the return value 0.
        if (interp)
            Tcl_SetObjResult(interp, Tcl_NewStringObj(why.c_str(), -1));
        return 0;
    };
    const std::string form = "invalid font \"" + std::string(desc ? desc : "") +
                             "\": should be {face size bold italic ?charset?}, bold and italic 0 or 1";
    int n;
    const char **e;
    if (!desc || Tcl_SplitList(nullptr, desc, &n, &e) != TCL_OK)
        return refuse(form);
    // Tcl_SplitList returns the array and its strings as one block, so a single Tcl_Free releases
    // both. The owner does this on every return below, and e must not be used beyond it.
    std::unique_ptr<const char *, void (*)(const char **)> owned(e, [](const char **p) { Tcl_Free((char *)p); });
    int size, charset = DEFAULT_CHARSET;
    // Bold and italic must be exactly "0" or "1"; words such as "true" are refused. The charset is
    // read only when there is a fifth element.
    if ((n != 4 && n != 5) || Tcl_GetInt(nullptr, e[1], &size) != TCL_OK || (strcmp(e[2], "0") && strcmp(e[2], "1")) ||
        (strcmp(e[3], "0") && strcmp(e[3], "1")) || (n == 5 && Tcl_GetInt(nullptr, e[4], &charset) != TCL_OK))
        return refuse(form);
    if (!helper->AssociatedCWnd())
        return refuse("the window has gone: its font cannot be set");
    CWinScriptFontHelper fh;
    std::vector<std::string> faces, sizes;
    fh.EnumFontFamiliesA(helper->AssociatedCWnd(), faces, 0, 0, charset, 1);
    if (std::find(faces.begin(), faces.end(), e[0]) == faces.end())
        return refuse("unknown font face \"" + std::string(e[0]) + "\": enumerateFontFamilies lists the faces");
    fh.EnumFontSizes(helper->AssociatedCWnd(), e[0], sizes);
    // Sizes are compared as text, so "12" passes but "012" does not, although both parse as
    // integers. This also keeps zero and negative sizes away from lfHeight.
    if (std::find(sizes.begin(), sizes.end(), e[1]) == sizes.end())
        return refuse("font size " + std::string(e[1]) + " is not offered for \"" + e[0] +
                      "\": enumerateFontSizes lists the sizes");
    LOGFONT lf {};
    // Negative for character height, and taken as it stands: size 12 gives -12, with no conversion
    // from points to pixels.
    lf.lfHeight = -size;
    lf.lfWeight = e[2][0] == '1' ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = e[3][0] == '1';
    lf.lfCharSet = (BYTE)charset;
    lf.lfQuality = PROOF_QUALITY;
    // The structure was zeroed and the field holds 32 characters, so copying at most 31 leaves the
    // terminator in place.
    strncpy(lf.lfFaceName, e[0], 31);
    delete helper->OwnFont();
    // The helper keeps the CFont because a window only borrows the handle it is given; the font
    // has to last as long as the window draws with it.
    helper->OwnFont() = new CFont;
    helper->OwnFont()->CreateFontIndirect(&lf);
    helper->AssociatedCWnd()->SetFont(helper->OwnFont()->m_hObject, TRUE);
    return 1;
}

// ---------------------------------------------------------------- commands
static bool prefixCI(const char *w, const char *full) { return *w && strncasecmp(w, full, strlen(w)) == 0; }

// font listings read the main window's device
static CWnd *fontWindow(Tcl_Interp *interp)
{
    CWnd *m = AfxGetMainWnd();
    if (m && IsWindow(m->m_hWnd))
        return m;
    Tcl_SetResult(interp, (char *)"invalid main window, cannot retrive font information", TCL_STATIC);
    return nullptr;
}

int tEnumerateFontFamilies(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    int fixed = 0;
    // The option may be shortened and written in either case, so "-FIX" works. An argument that
    // does not match leaves fixed at 0 and ends in the usage error.
    if (argc > 2 || (argc == 2 && !(fixed = prefixCI(argv[1], "-fixedfontsonly")))) {
        Tcl_AppendResult(interp, "wrong # args: should be \"", argv[0], "-fixedfontsonly", "\"", nullptr);
        return TCL_ERROR;
    }
    CWnd *m = fontWindow(interp);
    if (!m)
        return TCL_ERROR;
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    CWinScriptFontHelper fh;
    fh.EnumFontFamiliesA(m, &ds, fixed, 0, DEFAULT_CHARSET, 0);
    // Moves the text into the result and leaves the string empty, so no separate free is needed.
    Tcl_DStringResult(interp, &ds);
    return TCL_OK;
}
int tEnumerateFontSizes(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2) {
        Tcl_AppendResult(interp, "wrong # args: should be \"", argv[0], "<face name>", "\"", nullptr);
        return TCL_ERROR;
    }
    CWnd *m = fontWindow(interp);
    if (!m)
        return TCL_ERROR;
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    CWinScriptFontHelper fh;
    // An unknown face is not an error here: the command succeeds with an empty list.
    fh.EnumFontSizes(m, argv[1], &ds);
    Tcl_DStringResult(interp, &ds);
    return TCL_OK;
}

static int globalFontSet(Tcl_Interp *interp, int argc, const char **argv, bool fixed)
{
    if (argc < 2 || argc > 6) {
        Tcl_AppendResult(interp, "wrong # args: should be \"", argv[0], " [-bold] [-height <height>] <face name>", " \"",
                         nullptr);
        return TCL_ERROR;
    }
    std::string face = fixed ? "Courier" : "MS Sans Serif";
    int height = -10, weight = FW_NORMAL, i = 1;
    // The options are read in one fixed order, -bold before -height, each of them optional. The
    // next argument is taken as the face, whatever it says.
    if (i < argc && prefixCI(argv[i], "-bold")) {
        weight = FW_BOLD;
        i++;
    }
    if (i + 1 < argc && prefixCI(argv[i], "-height")) {
        // A height that is not a number is ignored: the default of -10 returns, and Tcl's message
        // is cleared because the command goes on to succeed.
        if (Tcl_GetInt(interp, argv[i + 1], &height) != TCL_OK) {
            height = -10;
            Tcl_ResetResult(interp);
        }
        i += 2;
    }
    if (i < argc)
        face = std::string(argv[i]).substr(0, 31);
    CFont *f = fixed ? GetGlobalFixedFont() : GetGlobalVariableFont();
    LOGFONT lf {};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = PROOF_QUALITY;
    strncpy(lf.lfFaceName, face.c_str(), 31);
    // The old font must be released before the same CFont can take a new one. If creation fails, a
    // stock font fills it again, so the global object is not left empty.
    f->DeleteObject();
    if (!f->CreateFontIndirect(&lf)) {
        printf(fixed ? "Could not create fixed pitch font\n" : "Could not create variable pitch font\n");
        f->Attach(GetStockFont(fixed ? SYSTEM_FIXED_FONT : SYSTEM_FONT));
    }
    return TCL_OK;
}
int tGlobalFixedFontInfoSet(ClientData, Tcl_Interp *in, int c, const char **v) { return globalFontSet(in, c, v, true); }
int tGlobalVariableFontInfoSet(ClientData, Tcl_Interp *in, int c, const char **v) { return globalFontSet(in, c, v, false); }

int tSystemColorsEnumerate(ClientData, Tcl_Interp *interp, int, const char **)
{
    for (int i = 0; i < 16; i++) {
        CString n;
        EnumerateColors(i, n);
        Tcl_AppendElement(interp, n);
    }
    return TCL_OK;
}

int tColorFromRGBGet(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2) {
        Tcl_AppendResult(interp, "wrong usage: should be ", "\"", argv[0], " ", "[list RedValue GreenValue BlueValue]",
                         "\"", nullptr);
        return TCL_ERROR;
    }
    int n;
    const char **e;
    if (Tcl_SplitList(interp, argv[1], &n, &e) != TCL_OK)
        return TCL_ERROR;
    int rgb[3];
    // The count is checked first, so the loop does not read past a shorter list. The list is freed
    // on the way out in each case.
    bool ok = n == 3;
    for (int i = 0; ok && i < 3; i++) {
        if (Tcl_GetInt(interp, e[i], &rgb[i]) != TCL_OK || rgb[i] < 0 || rgb[i] > 255) {
            Tcl_ResetResult(interp);
            Tcl_SetResult(interp, (char *)"invalid RGB values specified", TCL_STATIC);
            Tcl_Free((char *)e);
            return TCL_ERROR;
        }
    }
    Tcl_Free((char *)e);
    if (!ok)
        return TCL_ERROR;
    // A COLORREF holds red in the lowest byte: {0 128 128} gives 128 * 256 + 128 * 65536 =
    // 0x00808000, "DarkBlueGreen". A colour outside the table gives "Invalid" and still succeeds.
    CString name = GetStringFromColorref((COLORREF)(rgb[0] + rgb[1] * 256 + rgb[2] * 65536));
    Tcl_SetResult(interp, (char *)name.c_str(), TCL_VOLATILE);
    return TCL_OK;
}

// the window of "name" (a control as window.control, else a window) or of "-title text"
static int windowArg(Tcl_Interp *interp, int argc, const char **argv, int &next, HWND &hwnd)
{
    // Returns 1 when the window is found, 0 when the name does not resolve and -1 when no window
    // has the title. Callers turn -1 into TCL_ERROR but 0 into TCL_OK. next is the index of the
    // first argument after the window.
    hwnd = nullptr;
    if (argc >= 3 && prefixCI(argv[1], "-title")) {
        hwnd = FindWindowByTitle(argv[2]);
        next = 3;
        return hwnd ? 1 : -1;
    }
    next = 2;
    CWinScriptWndHelper *w;
    CWinScriptCtrlHelper *c;
    // A name with a dot is tried as a control first. If that fails, its message is cleared and the
    // whole name is tried as a window, so a window name may itself contain a dot.
    if (strchr(argv[1], '.') && !ParseWinScriptNameValidate(interp, argv[1], &w, &c) && c) {
        hwnd = c->AssociatedWindow();
        return 1;
    }
    Tcl_ResetResult(interp);
    if (ParseWinScriptNameValidate(interp, argv[1], &w, nullptr) || !w)
        return 0;
    hwnd = w->AssociatedWindow();
    return 1;
}

int tAverageCharSizeGet(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 2 || argc > 3) {
        Tcl_AppendResult(interp, "wrong usage: should be ", "\"", argv[0], " ", "[-title] <windowName>\"", nullptr);
        return TCL_ERROR;
    }
    int next;
    HWND h;
    int found = windowArg(interp, argc, argv, next, h);
    if (found < 0)
        return TCL_ERROR;
    if (found == 0)
        return TCL_OK;
    CSize s;
    GetAverageCharSize(h, s);
    char buf[64];
    // Width then height, as a two-element list: "6 13" for the default size.
    snprintf(buf, sizeof buf, "%ld %ld", s.cx, s.cy);
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

static int convertCmd(Tcl_Interp *interp, int argc, const char **argv, bool toPixels)
{
    if (argc < 3 || argc > 4) {
        Tcl_AppendResult(interp, "wrong usage: should be ", "\"", argv[0], " ", "[-title] <windowName>",
                         toPixels ? "<x y>\"" : "-size <x y>\"", nullptr);
        return TCL_ERROR;
    }
    int next;
    HWND h;
    int found = windowArg(interp, argc, argv, next, h);
    if (found < 0)
        return TCL_ERROR;
    if (found == 0)
        return TCL_OK;
    // Stays at 0 0 when the pair is missing, is no valid list or does not have two elements.
    CPoint p(0, 0);
    int n;
    const char **e;
    if (next < argc && Tcl_SplitList(interp, argv[next], &n, &e) == TCL_OK) {
        if (n == 2) {
            int x = 0, y = 0;
            // Each coordinate falls back to 0 by itself, so {12 abc} is converted as 12 0.
            if (Tcl_GetInt(interp, e[0], &x) != TCL_OK)
                x = 0;
            if (Tcl_GetInt(interp, e[1], &y) != TCL_OK)
                y = 0;
            p = CPoint(x, y);
        }
        Tcl_Free((char *)e);
    }
    // Clears messages left by the parsing above, since bad numbers count as 0 and the command
    // still succeeds.
    Tcl_ResetResult(interp);
    if (toPixels)
        DialogUnitsToPixels(h, p);
    else
        PixelsToDialogUnits(h, p);
    char buf[64];
    snprintf(buf, sizeof buf, "%ld %ld", p.x, p.y);
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}
int tDialogUnitsToPixels(ClientData, Tcl_Interp *in, int c, const char **v) { return convertCmd(in, c, v, true); }
int tPixelsToDialogUnits(ClientData, Tcl_Interp *in, int c, const char **v) { return convertCmd(in, c, v, false); }
