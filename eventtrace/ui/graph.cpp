// The timeline's drawing resources, shared by every timeline of the
// process (stipples, icons, event classes and their palettes, pens), made
// from the event base's Tcl tables and the pictures of the installation,
// and the drawing of the graph with them: rows, bars, icons, switch lines
// and the XOR overlays of the selection.
#include "timeline.h"

#include "bmpload.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <unordered_set>

// ---------------------------------------------------------------- the shared tables
STATE_DRAW CJevron::stateDraw[256], CJevron::mpExecState[4];
STATE_DRAW CJevron::nonExistentState = [] {
    STATE_DRAW s;
    s.flag = -1;
    return s;
}();
// two colours a processor (modulo 4): on a black and on a white background
const COLORREF CJevron::execStateColor[8] = {RGB(0, 255, 0),   RGB(0, 128, 0), RGB(255, 0, 255), RGB(128, 0, 128),
                                             RGB(0, 0, 255),   RGB(0, 0, 128), RGB(0, 255, 255), RGB(0, 128, 128)};
CPen CJevron::transPen[8], CJevron::transPenMono, CJevron::selectPen, CJevron::m_intvlPen;
std::vector<EVENT_DRAW> CJevron::m_eventDrawArray;
std::map<std::string, int> CJevron::m_eventNameMap;
std::map<int, int> CJevron::m_eventIdMap;
int CJevron::widestIconWidth = 0;
std::map<std::string, int> CJevron::m_classIndexMap;
std::vector<EventClassEntry> CJevron::m_eventClassArray;
CPalette CJevron::m_paletteB, CJevron::m_paletteW;
int CJevron::m_staticPensInited = 0, CJevron::m_resourceRefcnt = 0;

namespace {
// m_eventIdMap by event type, for the drawing's lookup of every event:
// kUnmapped where the map has no entry
const int kUnmapped = -2;
std::vector<int> iconByType;
void mapTypes()
{
    iconByType.assign(65536, kUnmapped);
    for (auto &[type, icon] : CJevron::m_eventIdMap)
        if (type >= 0 && type < 65536)
            iconByType[(size_t)type] = icon;
}

std::string pictureFolder(const char *kind)
{
    return JvInstallationRoot() + "/host/resource/bitmaps/Jevron/" + kind + "/";
}

// a picture's memory DC: compatible with the screen, in its mapping mode,
// the picture selected
CBitmapDC *memoryDC(CWindowDC &dc, CBitmap *bitmap, CBitmap **old)
{
    auto *m = new CBitmapDC;
    m->CreateCompatibleDC(&dc);
    m->SetMapMode(dc.GetMapMode());
    CBitmap *before = m->SelectObject(bitmap);
    if (old)
        *old = before;
    return m;
}

// a Tcl list's elements; a value that is no list has none
std::vector<std::string> listOf(const char *value)
{
    std::vector<std::string> out;
    int n;
    const char **items;
    if (value && Tcl_SplitList(nullptr, value, &n, &items) == TCL_OK) {
        out.assign(items, items + n);
        Tcl_Free((char *)items);
    }
    return out;
}

void message(const char *format, int n)
{
    char text[128];
    snprintf(text, sizeof text, format, n);
    AfxMessageBox(text);
}
}  // namespace

COLORREF asColorRef(const char *text)
{
    int r, g, b;
    char extra;
    if (!text || sscanf(text, "%d:%d:%d%c", &r, &g, &b, &extra) != 3)
        return RGB(0, 0, 0);
    return RGB(r & 0xFF, g & 0xFF, b & 0xFF);
}

void fatal(const char *format, ...)
{
    static char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    AfxAbort();
}

// ---------------------------------------------------------------- preparation
int CJevron::LoadStippleForState(Tcl_Interp *interp, CWindowDC &dc, int state)
{
    STATE_DRAW &d = stateDraw[state];
    d.flag = -1;
    char key[16];
    snprintf(key, sizeof key, "0x%2.2x", state);
    const char *value = interp ? Tcl_GetVar2(interp, "jvStippleInfo", key, TCL_GLOBAL_ONLY) : nullptr;
    if (!value)
        return 1;
    std::vector<std::string> items = listOf(value);
    if (items.size() != 3)
        return 0;
    d.colorOnBlack = asColorRef(items[0].c_str());
    d.colorOnWhite = asColorRef(items[1].c_str());
    std::string path = pictureFolder("states") + items[2];
    int w = 0, h = 0;
    HBITMAP picture = LoadBitmapFromFile(path.c_str(), nullptr, &w, &h);
    if (!picture)
        return 0;
    d.bitmap = new CBitmap;
    d.bitmap->Attach(picture);
    d.brush = new CBrush;
    if (!d.brush->CreatePatternBrush(d.bitmap))
        fatal("Couldn't load state brush %d", state);
    d.memDC = memoryDC(dc, d.bitmap, &d.oldBitmap);
    d.deviceSize = CSize(w, h);
    SIZE logical {w, h};
    dc.DPtoLP(&logical);
    d.logicalSize = CSize(logical.cx, logical.cy);
    d.flag = 0;
    return 1;
}

int CJevron::LoadBitmapForEvent(CWindowDC &dc, const char *name)
{
    std::string path = pictureFolder("events") + name + ".bmp";
    int w = 0, h = 0;
    HBITMAP picture = LoadBitmapFromFile(path.c_str(), nullptr, &w, &h);
    if (!picture)
        return -1;
    EVENT_DRAW icon;
    icon.bitmap = new CBitmap;
    icon.bitmap->Attach(picture);
    SIZE logical {w, h};
    dc.DPtoLP(&logical);
    icon.width = (int)logical.cx;
    icon.height = (int)logical.cy;
    icon.memDC = memoryDC(dc, icon.bitmap, nullptr);
    widestIconWidth = std::max(widestIconWidth, icon.width);
    m_eventDrawArray.push_back(icon);
    return (int)m_eventDrawArray.size() - 1;
}

namespace {
// made by PrepareGraphEarly, until the last prepared timeline goes
bool earlyPrepared = false;
// the dictionary's event types in their order, with their names and classes
struct DictType {
    int type;
    std::string name;
    bool hasClass;
    std::string cls;
};
std::vector<DictType> dictTypes;
// the pictures of the dictionary's event names read early, by name: their
// place in m_eventDrawArray, -1 for a name without one
std::map<std::string, int> earlyIcons;
// the user's icons (jvFindUserDefinedIcons) read early: their numbers and
// places in m_eventDrawArray, -1 for a picture the layer refused
std::vector<std::pair<int, int>> userIcons;

void readUserIcons(Tcl_Interp *interp, CWindowDC &dc)
{
    userIcons.clear();
    if (!interp || Tcl_EvalEx(interp, "jvFindUserDefinedIcons", -1, TCL_EVAL_GLOBAL) != TCL_OK)
        return;
    std::vector<std::string> pairs = listOf(Tcl_GetStringResult(interp));
    for (const std::string &pair : pairs) {
        std::vector<std::string> items = listOf(pair.c_str());
        int n;
        if (items.size() != 2 || Tcl_GetInt(nullptr, items[0].c_str(), &n) != TCL_OK)
            continue;
        int w = 0, h = 0;
        HBITMAP picture = LoadBitmapFromFile(items[1].c_str(), nullptr, &w, &h);
        if (!picture)
            continue;
        EVENT_DRAW icon;
        icon.bitmap = new CBitmap;
        if (!icon.bitmap->Attach(picture)) {
            delete icon.bitmap;
            DeleteObject(picture);
            userIcons.emplace_back(n, -1);
            continue;
        }
        icon.memDC = memoryDC(dc, icon.bitmap, nullptr);
        SIZE logical {w, h};
        dc.DPtoLP(&logical);
        icon.width = (int)logical.cx;
        icon.height = (int)logical.cy;
        CJevron::m_eventDrawArray.push_back(icon);
        userIcons.emplace_back(n, (int)CJevron::m_eventDrawArray.size() - 1);
    }
}
}  // namespace

void CJevron::PrepareGraphEarly(Tcl_Interp *interp)
{
    if (earlyPrepared)
        return;
    // what the scripts' calls here leave in the interpreter is not theirs
    Tcl_InterpState kept = interp ? Tcl_SaveInterpState(interp, TCL_OK) : nullptr;
    CWindowDC dc(nullptr);
    dc.SetMapMode(MM_LOMETRIC);
    m_intvlPen.CreatePen(PS_SOLID, 0, RGB(128, 128, 100));
    for (int state = 0; state < 256; state++)
        if (!LoadStippleForState(interp, dc, state))
            message("Error loading state-stipple %d!", state);
    for (int i = 0; i < 4; i++) {
        mpExecState[i] = stateDraw[0x40];
        mpExecState[i].colorOnBlack = execStateColor[2 * i];
        mpExecState[i].colorOnWhite = execStateColor[2 * i + 1];
    }
    // one icon for every interrupt level
    int interrupt = LoadBitmapForEvent(dc, "intEnt");
    if (interrupt >= 0)
        for (int t = 102; t <= 598; t++) {
            char name[32];
            snprintf(name, sizeof name, "intEnt-%d", t - 102);
            m_eventNameMap[name] = interrupt;
        }
    int user = LoadBitmapForEvent(dc, "defaultUser");
    if (user >= 0) {
        m_eventNameMap["user"] = user;
        m_eventIdMap[40000] = user;
    }
    // every type of the dictionary with its name ("array get": the names
    // come with their keys) and its class, in the order of the types, so
    // that the classes are numbered alike every time
    dictTypes.clear();
    if (interp && Tcl_EvalEx(interp, "array get jvEventInfo *,name", -1, TCL_EVAL_GLOBAL) == TCL_OK) {
        Tcl_Obj *result = Tcl_GetObjResult(interp);
        Tcl_IncrRefCount(result);
        int n = 0;
        Tcl_Obj **pairs = nullptr;
        if (Tcl_ListObjGetElements(nullptr, result, &n, &pairs) == TCL_OK)
            for (int i = 0; i + 1 < n; i += 2) {
                int type;
                if (sscanf(Tcl_GetString(pairs[i]), "%d,", &type) == 1)
                    dictTypes.push_back({type, Tcl_GetString(pairs[i + 1]), false, {}});
            }
        Tcl_DecrRefCount(result);
        std::sort(dictTypes.begin(), dictTypes.end(),
                  [](const DictType &a, const DictType &b) { return std::tie(a.type, a.name) < std::tie(b.type, b.name); });
        // the pictures of the names the search will offer (as
        // searchListUpdate makes its list: the types under 40000), so that
        // only a name the load adds is looked for once it has ended
        earlyIcons.clear();
        for (const DictType &d : dictTypes)
            if (d.type < 40000 && d.name.find("intEnt") == std::string::npos && !earlyIcons.count(d.name))
                earlyIcons[d.name] = LoadBitmapForEvent(dc, d.name.c_str());
        for (DictType &d : dictTypes) {
            char classKey[32];
            snprintf(classKey, sizeof classKey, "%d,class", d.type);
            if (const char *cls = Tcl_GetVar2(interp, "jvEventInfo", classKey, TCL_GLOBAL_ONLY)) {
                d.hasClass = true;
                d.cls = cls;
            }
        }
    }
    readUserIcons(interp, dc);
    // (touched now: the drawing's lookup by type is filled once the log has loaded)
    iconByType.assign(65536, kUnmapped);
    if (kept)
        Tcl_RestoreInterpState(interp, kept);
    earlyPrepared = true;
}

void CJevron::PrepareGraph(Tcl_Interp *interp)
{
    if (++m_resourceRefcnt > 1) {
        GetInitialClassState(interp);
        return;
    }
    PrepareGraphEarly(interp);
    CWindowDC dc(nullptr);
    dc.SetMapMode(MM_LOMETRIC);
    // the icons are named after the events the search offers
    const char *searchList = interp ? Tcl_GetVar(interp, "jvEventSearchList", TCL_GLOBAL_ONLY) : nullptr;
    for (const std::string &name : listOf(searchList)) {
        if (name.find("intEnt") != std::string::npos)
            continue;
        auto early = earlyIcons.find(name);
        int icon = early != earlyIcons.end() ? early->second : LoadBitmapForEvent(dc, name.c_str());
        if (icon >= 0)
            m_eventNameMap[name] = icon;
    }
    m_classIndexMap["ud"] = 0;
    int nextClass = 1;
    for (const DictType &t : dictTypes) {
        auto icon = m_eventNameMap.find(t.name);
        if (icon == m_eventNameMap.end()) {
            m_eventIdMap[t.type] = -1;
            continue;
        }
        EVENT_DRAW &d = m_eventDrawArray[(size_t)icon->second];
        d.eventId = (uint16_t)t.type;
        m_eventIdMap[t.type] = icon->second;
        if (t.hasClass) {
            auto found = m_classIndexMap.find(t.cls);
            if (found == m_classIndexMap.end())
                found = m_classIndexMap.emplace(t.cls, nextClass++).first;
            d.classIndex = found->second;
        }
    }
    if (!m_staticPensInited) {
        for (int i = 0; i < 8; i++)
            transPen[i].CreatePen(PS_SOLID, 0, execStateColor[i]);
        transPenMono.CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
        selectPen.CreatePen(PS_DOT, 0, RGB(0, 255, 255));
        // classes without colours: white on black, black on white
        std::vector<COLORREF> onBlack((size_t)nextClass, RGB(255, 255, 255)), onWhite((size_t)nextClass, RGB(0, 0, 0));
        for (auto &[key, index] : m_classIndexMap) {
            if (index >= nextClass)
                continue;
            auto element = [&](const char *suffix) {
                return interp ? Tcl_GetVar2(interp, "jvClass", (key + suffix).c_str(), TCL_GLOBAL_ONLY) : nullptr;
            };
            int r, g, b;
            if (const char *c = element(",bColor"); c && sscanf(c, "%d:%d:%d", &r, &g, &b) == 3)
                onBlack[(size_t)index] = RGB(r & 0xFF, g & 0xFF, b & 0xFF);
            if (const char *c = element(",wColor"); c && sscanf(c, "%d:%d:%d", &r, &g, &b) == 3)
                onWhite[(size_t)index] = RGB(r & 0xFF, g & 0xFF, b & 0xFF);
            const char *name = element(",name");
            if ((size_t)index >= m_eventClassArray.size())
                m_eventClassArray.resize((size_t)index + 1);
            m_eventClassArray[(size_t)index].name = name ? name : key;
        }
        auto palette = [nextClass](CPalette &p, const std::vector<COLORREF> &colours) {
            std::vector<uint8_t> block(sizeof(LOGPALETTE) + (size_t)nextClass * sizeof(PALETTEENTRY));
            auto *lp = (LOGPALETTE *)block.data();
            lp->palVersion = 0x300;
            lp->palNumEntries = (WORD)nextClass;
            for (int i = 0; i < nextClass; i++)
                lp->palPalEntry[i] = PALETTEENTRY {GetRValue(colours[(size_t)i]), GetGValue(colours[(size_t)i]),
                                                   GetBValue(colours[(size_t)i]), 0};
            p.CreatePalette(lp);
        };
        palette(m_paletteB, onBlack);
        palette(m_paletteW, onWhite);
        m_staticPensInited = 1;
    }
    // the user's own icons, read while the log loaded, take their event
    // types after the dictionary's
    for (const auto &[n, index] : userIcons) {
        if (index < 0) {
            message("Error loading user-defined bitmap %d", n);
            continue;
        }
        m_eventNameMap["user" + std::to_string(n)] = index;
        m_eventIdMap[40000 + n] = index;
    }
    if (interp)
        Tcl_ResetResult(interp);
    mapTypes();
    GetInitialClassState(interp);
}

void CJevron::GetInitialClassState(Tcl_Interp *interp)
{
    m_classEnabled.assign(m_eventClassArray.size(), 1);
    for (size_t c = 0; c < m_eventClassArray.size(); c++) {
        const char *off = interp ? Tcl_GetVar2(interp, "jvClass", (m_eventClassArray[c].name + ",offByDefault").c_str(),
                                               TCL_GLOBAL_ONLY)
                                 : nullptr;
        int isOff = 0;
        if (off && Tcl_GetBoolean(nullptr, off, &isOff) == TCL_OK && isOff)
            m_classEnabled[c] = 0;
    }
}

void CJevron::UnprepareGraph()
{
    if (--m_resourceRefcnt > 0)
        return;
    for (STATE_DRAW &d : stateDraw) {
        if (d.flag == -1)
            continue;
        if (d.memDC) {
            d.memDC->SelectObject(d.oldBitmap);
            d.memDC->DeleteDC();
        }
        delete d.memDC;
        delete d.bitmap;
        delete d.brush;
        d.memDC = nullptr;
        d.bitmap = nullptr;
        d.brush = nullptr;
    }
    for (EVENT_DRAW &icon : m_eventDrawArray) {
        if (icon.memDC)
            icon.memDC->DeleteDC();
        delete icon.memDC;
        delete icon.bitmap;
    }
    m_eventDrawArray.clear();
    m_eventNameMap.clear();
    m_eventIdMap.clear();
    iconByType.clear();
    earlyIcons.clear();
    userIcons.clear();
    earlyPrepared = false;
}

int CJevron::eventDrawIndexFind(int eventType)
{
    // every interrupt entry shares one icon
    if (eventType >= 102 && eventType <= 599)
        eventType = 102;
    if (eventType < 0 || eventType > 65535 || iconByType.empty())
        return -1;
    int icon = iconByType[(size_t)eventType];
    if (icon != kUnmapped)
        return icon;
    if (eventType >= 40000) {
        int user = iconByType[40000];
        return user == kUnmapped ? -1 : user;
    }
    return -1;
}

const STATE_DRAW *stateDrawDescFind(int state, const JVContext &context)
{
    // a context of a small task number shows a bar only while it executes
    if (context.taskId() < 64 && !(state & 0x40))
        return &CJevron::nonExistentState;
    if (state == 0x40)
        return &CJevron::mpExecState[(unsigned)context.processorNumber() % 4];
    if (state >= 0 && state < 256)
        return &CJevron::stateDraw[state];
    return &CJevron::nonExistentState;
}

// ---------------------------------------------------------------- drawing
namespace {
CFont &numberFont()
{
    static CFont font;
    if (!font.m_hObject) {
        // 3.6 mm high: in pixels for the screen, which makes the font
        SIZE height {0, 36};
        CWindowDC screen(nullptr);
        screen.SetMapMode(MM_LOMETRIC);
        screen.LPtoDP(&height);
        LOGFONT lf {};
        lf.lfHeight = -height.cy;
        lf.lfWeight = FW_BOLD;
        lf.lfPitchAndFamily = 0x31;
        snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", AfxLoadString(32949).c_str());
        font.CreateFontIndirect(&lf);
    }
    return font;
}
template <class DC> constexpr bool printing() { return std::is_same_v<DC, CPrinterDC>; }
}  // namespace

template <class DC>
CSize drawEventAt(DC *dc, int eventType, int showNumbers, const EVENT_DRAW &icon, const CPoint &at,
                  JV_DISP_STYLE style, const CRect &clip)
{
    COLORREF oldText = dc->GetTextColor();
    CFont &font = numberFont();
    LONG left = at.x - icon.width / 2, right = left + icon.width, bottom = at.y, top = at.y + icon.height;
    if (!(left < clip.right && clip.left < right && bottom < clip.top && clip.bottom < top))
        return CSize(0, icon.height);
    DWORD rop;
    if (style == kStyleMono) {
        dc->SetTextColor(RGB(0, 0, 0));
        rop = SRCAND;
    } else if (style == kStyleBlack) {
        dc->SetTextColor(PALETTEINDEX(icon.classIndex));
        dc->SetBkColor(RGB(0, 0, 0));
        rop = SRCPAINT;
    } else {
        dc->SetTextColor(PALETTEINDEX(icon.classIndex));
        dc->SetBkColor(RGB(255, 255, 255));
        rop = SRCAND;
    }
    dc->BitBlt(left, top, icon.width, -icon.height, icon.memDC, 0, 0, rop);
    if (showNumbers && eventType >= 40000 && eventType <= 65535) {
        char number[16];
        snprintf(number, sizeof number, "%d", eventType - 40000);
        CFont *old = dc->SelectObject(&font);
        CSize extent = dc->GetTextExtent(number);
        if (style == kStyleMono)
            dc->SetTextColor(RGB(0, 0, 0));
        else if (style == kStyleBlack)
            dc->SetTextColor(RGB(255, 0, 255));
        dc->TextOut(right, bottom + extent.cy, number);
        dc->SelectObject(old);
    }
    dc->SetTextColor(oldText);
    return CSize(icon.width, icon.height);
}

template <class DC>
void stateDrawAt(DC *dc, const STATE_DRAW *desc, int x1, int x2, int y, JV_DISP_STYLE style, int tileBlit,
                 const CRect &clip, int fillAdjust)
{
    int h = desc->logicalSize.cy, w = desc->logicalSize.cx;
    int top = y + h / 2, bottom = top - h;
    if (!(x1 < clip.right && clip.left < x2 && bottom < clip.top && clip.bottom < top))
        return;
    dc->SetBkColor(style == kStyleBlack ? RGB(0, 0, 0) : RGB(255, 255, 255));
    dc->SetTextColor(style == kStyleBlack ? desc->colorOnBlack : style == kStyleMono ? RGB(0, 0, 0) : desc->colorOnWhite);
    // the pattern starts at the bar's top-left pixel (modulo its size)
    POINT corner {x1, top};
    dc->LPtoDP(&corner, 1);
    dc->SelectStockBrush(BLACK_BRUSH);
    desc->brush->UnrealizeObject();
    dc->SetBrushOrg(corner.x & 7, (printing<DC>() ? corner.y : corner.y + fillAdjust) & 7);
    CBrush *old = dc->SelectObject(desc->brush);
    if (printing<DC>() || tileBlit) {
        for (int x = x1; x <= x2 && w > 0; x += w)
            if (x2 - x > 0)
                dc->BitBlt(x, top, std::min(x2 - x, w), -h, desc->memDC, 0, 0, SRCAND);
    } else {
        dc->PatBlt(x1, top, x2 - x1, bottom - top, PATCOPY);
    }
    dc->SelectObject(old);
}

template <class DC> void CJevron::DrawGraph(DC *dc)
{
    CPen *oldPen = dc->SelectObject(&transPenMono);
    CBrush *oldBrush = dc->SelectStockBrush(BLACK_BRUSH);
    CPalette *oldPalette = nullptr;
    // the deferred switch lines, kept between paints for their room
    std::vector<draw_cache> &lines = deferredLines_;
    lines.clear();
    auto restore = [&] {
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
        if (oldPalette)
            dc->SelectPalette(oldPalette, FALSE);
    };
    JV_DISP_STYLE style = DisplayStyle();
    SIZE minBar {1, 1};
    dc->DPtoLP(&minBar);
    RECT rc = graph_;
    dc->DPtoLP((POINT *)&rc, 2);
    if (!eb_ || rc.right <= rc.left) {
        restore();
        return;
    }
    const bool paper = printing<DC>();
    // the rows' lines: in the base's order, the displayed contexts 8 mm apart.
    // On paper y 0 is the rows' top on every page (each page's origin moves
    // down by what the pages before it held), where the names are printed:
    // a start taken from the page's own top would put a later page's
    // pictures beside another row's name, or off the sheet.
    int line = paper ? -m_rowHeight : (model_.topRow() - 1) * m_rowHeight;
    const bool taskLines = Option(kOptTaskSwitch), intLines = Option(kOptIntSwitch);
    // Whether a row out of view can draw a switch line across the view: only
    // to a row on the view's far side or in it (a line between two rows on
    // one side of the view stays there), and of a kind shown. A row that
    // cannot is not read at all: a view of a log's first interrupt rows,
    // their lines off, reads their events only.
    const long below = (long)rc.bottom - m_rowHeight, above = (long)rc.top + m_rowHeight;
    struct Reach {
        bool interrupt = false, task = false;
    } upward, downward;  // displayed rows at or above the view's bottom / at or below its top
    bool staleRows = false;  // rows without a line of their own may be switched to
    for (size_t i = 0; i < eb_->size(); i++) {
        JVContext ctx = (*eb_)[(unsigned)i];
        ContextInfo &ci = info(ctx);
        if ((ci.flags & kFlagComputed) && !(ci.flags & kFlagHidden))
            staleRows = true;
        if (ci.flags & (kFlagComputed | kFlagHidden))
            continue;
        if (ctx.name() == "dummy") {
            ci.flags |= kFlagSuppressed | kFlagHidden;
            continue;
        }
        const bool interrupt = ctx.isInterrupt();
        if (line >= below)
            (interrupt ? upward.interrupt : upward.task) = true;
        if (line <= above)
            (interrupt ? downward.interrupt : downward.task) = true;
        ci.rowY = line;
        POINT p {0, line};
        dc->LPtoDP(&p, 1);
        ci.rowDeviceY = (int)p.y;
        line -= m_rowHeight;
    }
    if (paper || m_metafileDrawing)
        style = kStyleMono;
    if (style == kStyleBlack || style == kStyleWhite) {
        oldPalette = dc->SelectPalette(style == kStyleBlack ? &m_paletteB : &m_paletteW, FALSE);
        dc->RealizePalette();
    }
    double margin = widestIconWidth * model_.secsPerUnit();
    RECT clipBox;
    dc->GetClipBox(&clipBox);
    CRect clip(clipBox);
    bool full = !paper && clipBox.left == rc.left && clipBox.top == rc.top && clipBox.right == rc.right &&
                clipBox.bottom == rc.bottom;
    if (full) {
        m_eventPoints.clear();
        pointIndex_.clear();
    }
    if (style == kStyleBlack) {
        dc->SetBkColor(RGB(0, 0, 0));
        dc->SetTextColor(RGB(255, 0, 255));
    }
    const int iconBase = stateDraw[0x40].logicalSize.cy / 2;
    const bool numbers = Option(kOptUserNumbers), nonExec = Option(kOptNonExec);
    const double endTime = eb_->endTime();
    const int fillAdjust = paper ? 0 : m_fillAdjust;
    int hidden = 0, rowsDrawn = 0;
    for (size_t i = 0; i < eb_->size(); i++) {
        JVContext ctx = (*eb_)[(unsigned)i];
        ContextInfo &ci = info(ctx);
        if (ci.flags & (kFlagHidden | kFlagComputed)) {
            hidden++;
            continue;
        }
        bool visible = paper || ((int)i - hidden >= model_.topRow() && ++rowsDrawn <= model_.visibleRows() + 1);
        const int rowLine = ci.rowY;
        const bool interruptCtx = ctx.isInterrupt(), taskCtx = ctx.taskId() != (unsigned)-1;
        CPen *pen = style == kStyleMono ? &transPenMono
                                        : &transPen[((unsigned)ctx.processorNumber() % 4) * 2 + (style == kStyleWhite)];
        double lastIconTime = -1.0;
        int stack = 0;
        struct Run {
            const STATE_DRAW *desc = nullptr;
            int x1 = 0, x2 = 0;
        } run;
        auto flush = [&] {
            if (run.desc)
                stateDrawAt(dc, run.desc, run.x1, run.x2, rowLine, style, m_metafileDrawing, clip, fillAdjust);
            run.desc = nullptr;
        };
        // an icon drawn at the place of the one before it changes nothing
        struct {
            int icon = -1;
            LONG x = 0, y = 0;
            unsigned type = 0;
        } lastBlit;
        const unsigned long n = ctx.size();
        unsigned long first = 0, stop = 0;
        unsigned lastState = ~0u;
        const STATE_DRAW *desc = nullptr;
        // (a row out of view whose lines cannot cross it is not read)
        if (!visible && !staleRows && (rowLine < below || rowLine > above)) {
            const Reach &far = rowLine < below ? upward : downward;
            if (!(intLines && (far.interrupt || (interruptCtx && far.task))) &&
                !(taskLines && !interruptCtx && far.task))
                continue;
        }
        // the events drawn and the one after them (for the last one's length)
        const CachedEvent *cached = eventsOf(i, ctx, model_.viewStart() - margin, model_.viewEnd() + margin, first, stop);
        // a context switch to a shown context, with the option of its kind
        // on: a line from this row to the other's, drawn after all rows
        auto switchLine = [&](const CachedEvent &e, int x) {
            JVContext other(e.other);
            const ContextInfo &oi = info(other);
            if (!(oi.flags & kFlagHidden) && ((interruptCtx || other.isInterrupt()) ? intLines : taskLines))
                lines.push_back({CPoint(x, rowLine), CPoint(x, oi.rowY), pen});
        };
        if (!visible) {
            // a row out of view draws nothing but its switch lines
            for (unsigned long k = first; k < stop; k++)
                if (cached[k - first].other)
                    switchLine(cached[k - first], timeToX(cached[k - first].t));
            continue;
        }
        for (unsigned long k = first; k < stop; k++) {
            const CachedEvent &e = cached[k - first];
            const double t = e.t, tNext = k + 1 < n ? cached[k + 1 - first].t : endTime;
            const unsigned type = e.type, state = e.state;
            const int iconIndex = eventDrawIndexFind((int)type);
            if (t != lastIconTime)
                stack = 0;
            const int x = timeToX(t);
            CPoint at(x, rowLine + iconBase + stack);
            if (iconIndex != -1 && x >= 0) {
                const EVENT_DRAW &icon = m_eventDrawArray[(size_t)iconIndex];
                if ((size_t)icon.classIndex < m_classEnabled.size() && m_classEnabled[(size_t)icon.classIndex]) {
                    unsigned shownType = numbers && type >= 40000 ? type : 0;
                    CSize size;
                    if (lastBlit.icon == iconIndex && lastBlit.x == at.x && lastBlit.y == at.y &&
                        lastBlit.type == shownType) {
                        size = CSize(icon.width, icon.height);
                    } else {
                        size = drawEventAt(dc, (int)type, numbers, icon, at, style, clip);
                        lastBlit = {iconIndex, at.x, at.y, shownType};
                    }
                    stack += (int)size.cy;
                    lastIconTime = t;
                    if (!paper && size.cy > 0 && full)
                        addEventPoint(POINT {x, at.y + size.cy / 2}, JVCtxIter(ctx, k));
                }
            }
            if ((state & 0x40) || (nonExec && taskCtx)) {
                if (state != lastState) {
                    desc = stateDrawDescFind((int)state, ctx);
                    lastState = state;
                }
                if (desc->flag != -1) {
                    int x1 = x, x2 = timeToX(tNext);
                    if (x2 > rc.right)
                        x2 = (int)rc.right;
                    if (x1 < 0)
                        x1 = 0;
                    if (x2 < x1 + minBar.cx)
                        x2 = x1 + (int)minBar.cx;
                    // identical states that follow or touch make one bar
                    if (run.desc == desc && x1 <= run.x2) {
                        run.x2 = std::max(run.x2, x2);
                    } else {
                        flush();
                        run = Run {desc, x1, x2};
                    }
                }
            }
            if (e.other)
                switchLine(e, x);
        }
        flush();
    }
    // the lines in the order collected, those of one pen that follow each
    // other in one call; a line whose pixels one before it in the same call
    // already drew (the same column and rows) is left out. Those of another
    // pen drawn since may have covered them (two processors' lines in one
    // column): the pixels must show the last pen drawn there, so what a
    // call drew is forgotten when the next begins.
    std::unordered_set<uint64_t> &drawn = drawnLines_;
    std::vector<POINT> &points = linePoints_;
    for (size_t i = 0; i < lines.size();) {
        CPen *pen = lines[i].pen;
        points.clear();
        drawn.clear();
        for (; i < lines.size() && lines[i].pen == pen; i++) {
            POINT d[2] = {{lines[i].from.x, lines[i].from.y}, {lines[i].to.x, lines[i].to.y}};
            dc->LPtoDP(d, 2);
            uint64_t key = (uint64_t)(uint32_t)d[0].x << 32 | (uint64_t)(uint16_t)d[0].y << 16 | (uint16_t)d[1].y;
            if (d[0].x == d[1].x && !drawn.insert(key).second)
                continue;
            points.push_back(POINT {lines[i].from.x, lines[i].from.y});
            points.push_back(POINT {lines[i].to.x, lines[i].to.y});
        }
        lineCounts_.assign(points.size() / 2, 2);
        dc->SelectObject(pen);
        dc->PolyPolyline(points.data(), lineCounts_.data(), (int)lineCounts_.size());
    }
    restore();
}
template void CJevron::DrawGraph<CDC>(CDC *);
template void CJevron::DrawGraph<CPrinterDC>(CPrinterDC *);

void CJevron::addEventPoint(POINT p, const JVCtxIter &it)
{
    uint64_t key = (uint64_t)(uint32_t)p.x << 32 | (uint32_t)p.y;
    auto found = pointIndex_.find(key);
    if (found != pointIndex_.end()) {
        m_eventPoints[found->second].second = it;  // the last one drawn there
        return;
    }
    pointIndex_.emplace(key, m_eventPoints.size());
    m_eventPoints.emplace_back(p, it);
}

// The events [first, stop) of the context at `index` whose times a view of
// [t0, t1] draws: the last one at or before t0 (the first event when none
// is), every one up to t1, and with them the first after t1 (whose time ends
// the bar of the one before it), so that the array holds stop - first + 1
// events unless stop is the context's end.
//
// The events of the view the context showed last are kept (by the context's
// place in the base). What a new view needs beside them is read next to
// them, backwards or forwards from their ends, event by event: those events
// are drawn anyway, and the paged store is not searched (a search fetches
// a page for each of its steps). Only a view apart from the one kept starts
// with a search for its first event (none when the context's first event
// comes after the view's start). A context whose number of events changed
// is read afresh.
const CJevron::CachedEvent *CJevron::eventsOf(size_t index, const JVContext &ctx, double t0, double t1,
                                              unsigned long &first, unsigned long &stop)
{
    if (eventCache_.size() <= index)
        eventCache_.resize(index + 1);
    EventCache &c = eventCache_[index];
    const unsigned long n = ctx.size();
    auto read = [&](unsigned long k) {
        JVEvent e = ctx[k];
        JVContext other;
        CContext *target = e.isContextSwitch(&other) && !!other ? other.internal() : nullptr;
        return CachedEvent {e.timeStamp(), target, (uint16_t)std::min(e.type(), 0xFFFFu),
                            (uint16_t)std::min(e.state(), 0xFFFFu)};
    };
    std::vector<CachedEvent> &ev = c.events;
    if (c.ctx != ctx.internal() || c.size != n || ev.empty() || (c.from + ev.size() < n && ev.back().t <= t0) ||
        (c.from > 0 && ev.front().t > t1)) {
        // afresh: from the event in effect at t0 (no search when the
        // context's first event lies after t0, as in a view of the log's start)
        c.ctx = ctx.internal();
        c.size = n;
        ev.clear();
        c.from = 0;
        if (n == 0) {
            first = stop = 0;
            return nullptr;
        }
        CachedEvent e0 = read(0);
        if (e0.t > t0) {
            ev.push_back(e0);
        } else {
            unsigned long k = ctx.findEventByTime(t0).index();
            c.from = k > 0 ? k - 1 : 0;
            ev.push_back(read(c.from));
        }
    }
    // backwards to the event in effect at t0
    if (c.from > 0 && ev.front().t > t0) {
        std::vector<CachedEvent> before;
        do
            before.push_back(read(--c.from));
        while (c.from > 0 && before.back().t > t0);
        ev.insert(ev.begin(), before.rbegin(), before.rend());
    }
    // forwards past t1
    while (c.from + ev.size() < n && ev.back().t <= t1)
        ev.push_back(read(c.from + ev.size()));
    // the first and the one after the last (the kept events hold both ends)
    auto after = [&](double t) {
        return (unsigned long)(std::upper_bound(ev.begin(), ev.end(), t,
                                                [](double v, const CachedEvent &e) { return v < e.t; }) -
                               ev.begin());
    };
    unsigned long a = after(t0);
    a = a > 0 ? a - 1 : 0;
    unsigned long b = after(t1);
    // only what this view needs is kept
    if (b + 1 < ev.size())
        ev.erase(ev.begin() + (long)(b + 1), ev.end());
    if (a > 0) {
        ev.erase(ev.begin(), ev.begin() + (long)a);
        c.from += a;
        b -= a;
    }
    first = c.from;
    stop = c.from + b;
    return ev.data();
}

int CJevron::BitmapFillAdjustGet() const
{
    CWnd *top = GetTopLevelParent();
    if (!top || !m_hWnd)
        return 0;
    RECT outer, own;
    top->GetWindowRect(&outer);
    GetWindowRect(&own);
    return (int)(own.top - outer.top);
}

// ---------------------------------------------------------------- the selection's overlays
template <class DC> void CJevron::SelectionLineDraw(DC *dc, const RECT &rect)
{
    if (!selected_ || !eb_)
        return;
    CPen *old = dc->SelectObject(&selectPen);
    int rop = dc->SetROP2(R2_XORPEN);
    int x = timeToX((*selected_).timeStamp());
    dc->MoveTo(x, 0);
    dc->LineTo(x, rect.bottom);
    dc->SetROP2(rop);
    dc->SelectObject(old);
}
template void CJevron::SelectionLineDraw<CDC>(CDC *, const RECT &);

template <class DC> void CJevron::SelectionIntervalDraw(bool on, DC *dc, const RECT &rect)
{
    if (on == intervalPending_ || selTime0_ == -1.0)
        return;
    int x1 = timeToX(selTime0_);
    int x2 = selTime1_ == -1.0 || selTime1_ == selTime0_ ? x1 + 1 : timeToX(selTime1_);
    if (x2 < x1)
        std::swap(x1, x2);
    CPen *old = dc->SelectObject(&m_intvlPen);
    int rop = dc->SetROP2(R2_XORPEN);
    for (int x : {x1, x2}) {
        dc->MoveTo(x, 0);
        dc->LineTo(x, rect.bottom);
    }
    dc->SetROP2(rop);
    dc->SelectObject(old);
    intervalPending_ = on;
}
template void CJevron::SelectionIntervalDraw<CDC>(bool, CDC *, const RECT &);

void CJevron::SelectionLineDraw()
{
    if (!selected_ || !m_hWnd)
        return;
    CClientDC dc(this);
    if (DisplayStyle() == kStyleBlack)
        dc.SetBkColor(RGB(0, 0, 0));
    prepareDC(dc);
    SelectionLineDraw(&dc, logicalGraph());
}

void CJevron::SelectionIntervalDraw(bool on)
{
    if (on == intervalPending_ || !m_hWnd)
        return;
    CClientDC dc(this);
    if (DisplayStyle() == kStyleBlack)
        dc.SetBkColor(RGB(0, 0, 0));
    prepareDC(dc);
    SelectionIntervalDraw(on, &dc, logicalGraph());
}
