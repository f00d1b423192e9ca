// The application framework of the layer: application object and loop,
// frames, MDI, documents and views, dialogs, the standard bars, message
// boxes, help requests and the compiled-in resources.
#include "internal.h"
#include "winapi/listctrl.h"
#include "picture.h"
#include "winapi/combobox.h"
#include "winapi/filedialog.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <strings.h>
#include <unistd.h>

using namespace winapi::detail;

// ---------------------------------------------------------------- strings
void CString::Format(const char *fmt, ...)
{
    // The text is made in two passes: with no buffer vsnprintf returns the length needed, and the
    // second call writes it. A va_list that has been walked cannot be walked again, hence the copy
    // in ap2. The result is built in a local string and assigned last, so an argument may point
    // into this string's own text.
    va_list ap, ap2;
    va_start(ap, fmt);
    va_copy(ap2, ap);
    int n = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string s(n > 0 ? n : 0, '\0');
    // s holds n characters and its own terminator after them, which is where vsnprintf puts the
    // closing zero; that is why the size passed is n + 1. An empty result or a format error (n
    // negative) skips this and leaves the string empty.
    if (n > 0)
        vsnprintf(s.data(), n + 1, fmt, ap2);
    va_end(ap2);
    s_ = s;
}
void CString::TrimLeft()
{
    // The blanks are counted first and erased in one step, so the rest of the text moves once. The
    // cast matters for bytes of 0x80 and above, as in UTF-8 text: isspace is undefined for
    // negative values other than EOF.
    size_t i = 0;
    while (i < s_.size() && isspace((unsigned char)s_[i]))
        i++;
    s_.erase(0, i);
}
void CString::TrimRight()
{
    // The empty test has to come first, because back() on an empty string is undefined. A string
    // of nothing but blanks ends up empty.
    while (!s_.empty() && isspace((unsigned char)s_.back()))
        s_.pop_back();
}

// ---------------------------------------------------------------- answers and records
namespace winapi {
// Answers prepared in advance, one first-in first-out queue per kind of question. Here OnFileOpen
// asks for the kind "file" and AfxMessageBox for "msgbox"; a queued answer takes the place of the
// dialog. The containers have no lock, so they count on being used from one thread.
static std::map<std::string, std::deque<std::string>> answers;
static std::vector<HelpRequest> helps;
// AfxMessageBox sets the text and the type together before it decides how the box is answered, so
// they are also recorded when a queued answer or a missing display keeps the box from being shown.
static std::string lastBox;
static UINT lastBoxType = 0;
void queueAnswer(const std::string &kind, const std::string &a) { answers[kind].push_back(a); }
bool takeAnswer(const std::string &kind, std::string &a)
{
    // The lookup uses find rather than the index operator, so asking for an unknown kind adds no
    // empty queue to the map. When there is no answer, a keeps the value the caller gave it.
    auto it = answers.find(kind);
    if (it == answers.end() || it->second.empty())
        return false;
    a = it->second.front();
    it->second.pop_front();
    return true;
}
const std::vector<HelpRequest> &helpRequests() { return helps; }
std::string lastMessageBoxText() { return lastBox; }
UINT lastMessageBoxType() { return lastBoxType; }
std::string fontFileFor(HFONT f)
{
    LOGFONT lf {};
    GetFontLogFont(f, &lf);
    return mapFace(lf.lfFaceName);
}
}  // namespace winapi

BOOL WinHelp(HWND, const char *file, UINT cmd, uintptr_t data)
{
    // No help viewer exists here: the request is kept for whoever asks.
    std::string key = (cmd == HELP_KEY || cmd == HELP_PARTIALKEY) && data ? (const char *)data : "";
    // data counts as a pointer to text only for the two keyword commands, and only when it is not
    // zero; for other commands it is a plain number, and reading it as an address would be wrong.
    // The keyword and the file name are copied into strings, so the record outlives the caller's
    // buffers.
    winapi::helps.push_back(winapi::HelpRequest {file ? file : "", cmd, data, key});
    fprintf(stderr, "help request: %s command 0x%x data 0x%lx\n", file ? file : "", cmd, (unsigned long)data);
    return TRUE;
}

HINSTANCE AfxGetInstanceHandle()
{
    // Only the address counts: it is not null, is the same on each call and belongs to no other
    // object. The value of the variable is not used.
    static int me;
    return &me;
}

HICON ExtractIcon(HINSTANCE, const char *path, UINT index)
{
    // This checks that the file looks like a picture and then records its path; no pixels are
    // decoded here. Only index 0 is served, so a loop that counts upwards through the icons of a
    // file ends after one. The record is allocated here and handed to the caller.
    if (!path || index != 0)
        return nullptr;
    FILE *f = fopen(path, "rb");
    if (!f)
        return nullptr;
    // 22 bytes are the 6-byte header of an icon directory and its first 16-byte entry. The array
    // is zeroed and n is checked before the bytes are judged, so a shorter file cannot pass as an
    // icon by what happens to be in memory.
    unsigned char h[22] = {0};
    size_t n = fread(h, 1, sizeof h, f);
    fseek(f, 0, SEEK_END);
    long length = ftell(f);
    fclose(f);
    // an icon file: its directory's first image must lie inside the file
    bool ico = n >= 22 && h[0] == 0 && h[1] == 0 && h[2] == 1 && h[3] == 0 && (h[4] | h[5] << 8) >= 1;
    if (ico) {
        // Both fields are little-endian 32-bit numbers, read byte by byte so that the host's byte
        // order and alignment do not matter. In 64 bits their sum cannot wrap round. For a file of
        // 100 bytes, offset 22 with 78 bytes is accepted (22 + 78 = 100), and with 79 bytes it is
        // refused.
        uint64_t bytes = (uint64_t)h[14] | (uint64_t)h[15] << 8 | (uint64_t)h[16] << 16 | (uint64_t)h[17] << 24;
        uint64_t offset = (uint64_t)h[18] | (uint64_t)h[19] << 8 | (uint64_t)h[20] << 16 | (uint64_t)h[21] << 24;
        if (!bytes || offset < 22 || offset + bytes > (uint64_t)length)
            return nullptr;
    }
    // The other two kinds are known by their signatures alone, two bytes for a bitmap and four for
    // a PNG. A file that is none of the three gives null.
    bool bmp = n >= 2 && h[0] == 'B' && h[1] == 'M';
    bool png = n >= 4 && h[0] == 0x89 && h[1] == 'P' && h[2] == 'N' && h[3] == 'G';
    if (!ico && !bmp && !png)
        return nullptr;
    auto *i = new IconRec;
    i->path = path;
    return i;
}

BOOL OpenFileParse(const char *path, std::string &full)
{
    // The absolute path is worked out from the text alone, so the file need not exist, and a ".."
    // after a symbolic link removes the link's name rather than going to the parent of its target.
    // A relative path is put after the current folder first. On FALSE, full is left as it was.
    if (!path || !*path)
        return FALSE;
    std::string p = path;
    if (p[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return FALSE;
        p = std::string(cwd) + "/" + p;
    }
    // fold "." and ".." without touching the file system
    std::vector<std::string> parts;
    size_t i = 0;
    // The bound includes p.size(), so that the last name is handled even without a slash after it;
    // i then passes the end and the loop stops. "/a/./b/../c" gives the parts a, b, then a after
    // "..", then a and c. A ".." at the root has nothing to remove and is dropped, as are empty
    // names from doubled slashes.
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos)
            j = p.size();
        std::string s = p.substr(i, j - i);
        if (s == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!s.empty() && s != ".")
            parts.push_back(s);
        i = j + 1;
    }
    // A slash is written before each name, so no trailing slash survives: "/a/" becomes "/a". When
    // nothing is left, as for "/a/..", the result would be empty, and the root is put in its
    // place.
    full.clear();
    for (auto &s : parts)
        full += "/" + s;
    if (full.empty())
        full = "/";
    return TRUE;
}

// ---------------------------------------------------------------- resources
const DLGTEMPLATE *AfxFindDialogTemplate(const char *name)
{
    // The templates are static, so the pointers handed out stay valid while the program runs.
    // Sizes are in dialog units, which createDialogWindow turns into pixels. An unknown or null
    // name gives null; CFormView::CreateForm copes with that, while the CDialog calls refuse it.
    static const DLGTEMPLATE dialog {WS_POPUP | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 0, 0, 0};
    static const DLGTEMPLATE form {WS_CHILD | DS_SETFONT, 0, 0, 0, 0, 0, 0};
    static const DLGTEMPLATE bar {WS_CHILD | DS_SETFONT, 0, 0, 0, 0, 120, 40};
    if (!name)
        return nullptr;
    std::string n = name;
    if (n == "IDD_WINSCRIPT_DIALOG_TEMPLATE")
        return &dialog;
    if (n == "IDD_WINSCRIPT_FORMVIEW_TEMPLATE")
        return &form;
    if (n == "IDD_WINSCRIPT_DLGBAR_TEMPLATE")
        return &bar;
    return nullptr;
}

// This makes a window with or without a C++ object behind it. AfxCreateDialogItems uses it
// directly for controls the dialog has no member object for, passing null as obj.
HWND CreateWindowHandle(DWORD exStyle, const char *cls, const char *text, DWORD style, const RECT &rc,
                        HWND parent, UINT id, CWnd *obj, void *param);

const DialogResource *AfxFindDialogResource(UINT id)
{
    // Each resource gives a title, the size of the client area in pixels and the controls as
    // class, text, id, style and rectangle. The order of the controls matters: they are created in
    // this order, and stepTabStop walks the children in the order they were made. Labels that no
    // code needs to find share the id 0xFFFF. The tables are static, so the pointers returned stay
    // valid.
    const DWORD kChild = WS_CHILD | WS_VISIBLE, kTab = kChild | WS_TABSTOP;
    // (a combo box's rectangle is its height with the list open: the field
    // takes its top, the open list about nine entries below it)
    // 438: the timeline's event search ("Show Event")
    static const DialogResource showEvent {
        "Show Event", 420, 330,
        {{"STATIC", "&Event:", 0xFFFF, kChild, {10, 14, 80, 34}},
         {"COMBOBOX", "", 1040, kTab | CBS_DROPDOWN | CBS_AUTOHSCROLL, {84, 10, 290, 194}},
         {"BUTTON", "Match e&vent", 1045, kTab | BS_AUTOCHECKBOX, {300, 12, 410, 32}},
         {"STATIC", "&Context:", 0xFFFF, kChild, {10, 44, 80, 64}},
         {"COMBOBOX", "", 1041, kTab | CBS_DROPDOWNLIST, {84, 40, 290, 224}},
         {"BUTTON", "Match c&ontext", 1043, kTab | BS_AUTOCHECKBOX, {300, 42, 410, 62}},
         {"STATIC", "O&bject ID:", 0xFFFF, kChild, {10, 74, 80, 94}},
         {"EDIT", "", 1042, kTab | WS_BORDER | ES_AUTOHSCROLL, {84, 70, 290, 94}},
         {"BUTTON", "Match ob&ject", 1044, kTab | BS_AUTOCHECKBOX, {300, 72, 410, 92}},
         {"STATIC", "Time:", 0xFFFF, kChild, {10, 104, 80, 124}},
         {"EDIT", "", 1050, kTab | WS_BORDER | ES_READONLY, {84, 100, 290, 124}},
         {"EDIT", "", 1052, kTab | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, {10, 134, 410, 280}},
         {"BUTTON", "&Previous", 1091, kTab, {10, 292, 110, 320}},
         {"BUTTON", "&Next", 1023, kTab | BS_DEFPUSHBUTTON, {120, 292, 220, 320}},
         {"BUTTON", "Close", 1112, kTab, {310, 292, 410, 320}}}};
    // 472: the progress of a long script, with its Cancel
    static const DialogResource scriptProgress {
        "Progress", 260, 122,
        {{"STATIC", "", 1084, kChild, {10, 10, 250, 28}},
         {"STATIC", "", 1085, kChild, {10, 32, 250, 50}},
         {PROGRESS_CLASS, "", 1073, WS_CHILD, {10, 56, 250, 74}},
         {"BUTTON", "Cancel", 1111, kTab | BS_DEFPUSHBUTTON, {80, 84, 180, 112}}}};
    // 469: the load of an event log, with its Cancel
    static const DialogResource loadProgress {
        "Loading Event Log", 380, 136,
        {{"STATIC", "File:", 1080, kChild, {10, 12, 370, 32}},
         {PROGRESS_CLASS, "", 1073, kChild, {10, 40, 370, 60}},
         {"STATIC", "", 1101, kChild, {10, 68, 370, 88}},
         {"BUTTON", "Cancel", 1111, kTab | BS_DEFPUSHBUTTON, {140, 98, 240, 126}}}};
    // 464: the time one context spent in each state (wide enough that each
    // figure column holds a time of six digits and its unit, "123.456 ms")
    static const DialogResource stateReport {
        "Context State", 620, 328,
        {{"STATIC", "&Context:", 0xFFFF, kChild, {10, 12, 70, 32}},
         {"COMBOBOX", "", 1065, kTab | CBS_DROPDOWNLIST, {74, 8, 300, 192}},
         {"BUTTON", "&Recalculate", 1022, kTab, {480, 6, 610, 34}},
         {"STATIC", "&Time:", 0xFFFF, kChild, {10, 44, 70, 64}},
         {"COMBOBOX", "", 1082, kTab | CBS_DROPDOWNLIST, {74, 40, 230, 224}},
         {"STATIC", "From:", 0xFFFF, kChild, {246, 44, 286, 64}},
         {"EDIT", "", 1066, kTab | WS_BORDER | ES_AUTOHSCROLL, {288, 40, 430, 64}},
         {"STATIC", "To:", 0xFFFF, kChild, {444, 44, 466, 64}},
         {"EDIT", "", 1067, kTab | WS_BORDER | ES_AUTOHSCROLL, {468, 40, 610, 64}},
         {"SysListView32", "", 1062, kTab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, {10, 74, 610, 254}},
         {"STATIC", "", 1083, kChild, {10, 262, 300, 282}},
         {"STATIC", "", 1081, kChild, {310, 262, 610, 282}},
         {PROGRESS_CLASS, "", 1073, WS_CHILD, {10, 292, 490, 310}},
         {"BUTTON", "Close", 1108, kTab | BS_DEFPUSHBUTTON, {510, 288, 610, 316}}}};
    // 473: the contexts hidden and shown, one by one or by a name pattern
    static const DialogResource contextAttributes {
        "Context Attributes", 400, 326,
        {{"STATIC", "&Pattern:", 0xFFFF, kChild, {10, 12, 70, 32}},
         {"EDIT", "", 1074, kTab | WS_BORDER | ES_AUTOHSCROLL, {74, 8, 250, 32}},
         {"BUTTON", "&Hide", 1089, kTab, {260, 6, 320, 34}},
         {"BUTTON", "&Show", 1090, kTab, {326, 6, 390, 34}},
         {"SysListView32", "", 1088, kTab | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, {10, 44, 390, 274}},
         {"BUTTON", "OK", 1105, kTab | BS_DEFPUSHBUTTON, {190, 288, 280, 316}},
         {"BUTTON", "Cancel", 1106, kTab, {290, 288, 390, 316}}}};
    // 471: the analysis packs run over chosen contexts, their results exported
    static const DialogResource analysis {
        "Analysis", 400, 300,
        {{"STATIC", "Analysis &pack:", 0xFFFF, kChild, {10, 12, 110, 32}},
         {"COMBOBOX", "", 1076, kTab | CBS_DROPDOWNLIST, {114, 8, 390, 192}},
         {"STATIC", "&Contexts:", 0xFFFF, kChild, {10, 44, 110, 64}},
         {"LISTBOX", "", 1078, kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_EXTENDEDSEL, {10, 66, 250, 284}},
         {"BUTTON", "&Perform Analysis", 1093, kTab, {260, 66, 390, 94}},
         {"BUTTON", "&Add All", 1095, kTab, {260, 102, 390, 130}},
         {"BUTTON", "C&lear All", 1094, kTab, {260, 138, 390, 166}},
         {"BUTTON", "Export to Graph...", 1097, kTab, {260, 174, 390, 202}},
         {"BUTTON", "&Help", ID_HELP, kTab, {260, 220, 390, 248}},
         {"BUTTON", "Close", 1104, kTab | BS_DEFPUSHBUTTON, {260, 256, 390, 284}}}};

    // 426: the timeline's display options and the event classes shown
    static const DialogResource displayControl {
        "Display Control", 330, 262,
        {{"BUTTON", "Show &user-event numbers", 1012, kTab | BS_AUTOCHECKBOX, {10, 10, 320, 30}},
         {"BUTTON", "Show &non-executing states", 1013, kTab | BS_AUTOCHECKBOX, {10, 34, 320, 54}},
         {"BUTTON", "Show &task switches", 1014, kTab | BS_AUTOCHECKBOX, {10, 58, 320, 78}},
         {"BUTTON", "Show &interrupt switches", 1015, kTab | BS_AUTOCHECKBOX, {10, 82, 320, 102}},
         {"STATIC", "Event &classes:", 0xFFFF, kChild, {10, 110, 320, 128}},
         {"LISTBOX", "", 1061, kTab | WS_BORDER | WS_VSCROLL | LBS_MULTIPLESEL | LBS_NOINTEGRALHEIGHT,
          {10, 130, 320, 214}},
         {"BUTTON", "&Apply", 1016, kTab, {10, 226, 100, 254}},
         {"BUTTON", "OK", 1109, kTab | BS_DEFPUSHBUTTON, {120, 226, 210, 254}},
         {"BUTTON", "Cancel", 1110, kTab, {230, 226, 320, 254}}}};
    // 465: the state of a context at a point of the timeline
    static const DialogResource contextPoint {
        "Context State", 320, 214,
        {{"STATIC", "Context:", 0xFFFF, kChild, {10, 14, 100, 34}},
         {"EDIT", "", 1070, kTab | WS_BORDER | ES_READONLY, {104, 10, 310, 34}},
         {"STATIC", "State:", 0xFFFF, kChild, {10, 44, 100, 64}},
         {"EDIT", "", 1071, kTab | WS_BORDER | ES_READONLY, {104, 40, 310, 64}},
         {"STATIC", "State began:", 0xFFFF, kChild, {10, 74, 100, 94}},
         {"EDIT", "", 1072, kTab | WS_BORDER | ES_READONLY, {104, 70, 310, 94}},
         {"STATIC", "Lasted:", 0xFFFF, kChild, {10, 104, 100, 124}},
         {"EDIT", "", 1099, kTab | WS_BORDER | ES_READONLY, {104, 100, 310, 124}},
         {"STATIC", "At the point:", 0xFFFF, kChild, {10, 134, 100, 154}},
         {"EDIT", "", 1100, kTab | WS_BORDER | ES_READONLY, {104, 130, 310, 154}},
         {"BUTTON", "Close", 1107, kTab | BS_DEFPUSHBUTTON, {210, 176, 310, 204}}}};
    // The ids are matched one by one because the tables above stand in no numeric order. An
    // unknown id gives null, which AfxCreateDialogItems turns into FALSE before it touches the
    // dialog.
    switch (id) {
    case 426: return &displayControl;
    case 465: return &contextPoint;
    case 438: return &showEvent;
    case 471: return &analysis;
    case 464: return &stateReport;
    case 469: return &loadProgress;
    case 472: return &scriptProgress;
    case 473: return &contextAttributes;
    }
    return nullptr;
}

BOOL AfxLoadBitmapPixels(UINT id, int &width, int &height, std::vector<uint32_t> &pixels)
{
    // 475 and 476: the state images of a hidden and a shown context, a box
    // empty or ticked (on the window's white: "#" black, "+" grey)
    static const char *const hidden[16] = {
        "................", "................", ".++++++++++++...", ".+..........+...",
        ".+..........+...", ".+..........+...", ".+..........+...", ".+..........+...",
        ".+..........+...", ".+..........+...", ".+..........+...", ".+..........+...",
        ".+..........+...", ".++++++++++++...", "................", "................"};
    static const char *const shown[16] = {
        "................", "................", ".############...", ".#..........#...",
        ".#.........##...", ".#........###...", ".#.......####...", ".#.##...###.#...",
        ".#.###.###..#...", ".#..#####...#...", ".#...###....#...", ".#....#.....#...",
        ".#..........#...", ".############...", "................", "................"};
    const char *const *rows = id == 475 ? hidden : id == 476 ? shown : nullptr;
    if (!rows)
        return FALSE;
    // The outputs are written only for a known id; otherwise the caller's variables stay as they
    // were. The pixels are stored row by row from the top, so the character at column x of row y
    // lands at y * 16 + x: column 1 of row 2 is entry 33. Each string must therefore hold 16
    // characters.
    width = height = 16;
    pixels.assign(256, 0xFFFFFF);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            pixels[(size_t)y * 16 + x] = rows[y][x] == '#' ? 0x000000 : rows[y][x] == '+' ? 0x808080 : 0xFFFFFF;
    return TRUE;
}

BOOL AfxCreateDialogItems(CWnd *dialog, UINT id, const std::function<CWnd *(UINT)> &objectFor)
{
    // Fills a dialog window that already exists. objectFor may be empty, or return null for an id;
    // such a control is created without an object of its own. An object it returns becomes the
    // window's object through CreateEx. At the first control that fails the function stops with
    // FALSE, and it does not remove those already made.
    const DialogResource *r = AfxFindDialogResource(id);
    if (!r || !dialog)
        return FALSE;
    dialog->SetWindowText(r->title);
    // The resource gives the client size, but SetWindowPos takes the size of the whole window, so
    // the insets are added back. Without them a bordered dialog would cut off its right and bottom
    // edge. The position, the stacking order and the activation stay untouched.
    RECT in = dialog->NonClientInsets();
    dialog->SetWindowPos(nullptr, 0, 0, r->cx + in.left + in.right, r->cy + in.top + in.bottom,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (const DialogItem &it : r->items) {
        CWnd *w = objectFor ? objectFor(it.id) : nullptr;
        if (w) {
            if (!w->CreateEx(0, it.cls, it.text, it.style, it.rc, dialog, it.id))
                return FALSE;
        } else if (!CreateWindowHandle(0, it.cls, it.text, it.style, it.rc, dialog->m_hWnd, it.id, nullptr, nullptr)) {
            return FALSE;
        }
    }
    return TRUE;
}

namespace {
// Items of a popup in order: a command, a separator (id 0, no text) or the
// submenu `sub` (id 0, a text).
struct MenuItem {
    UINT id;
    const char *text;
};
HMENU popupOf(std::initializer_list<MenuItem> items, HMENU sub = nullptr)
{
    // The id and the text together choose the kind of entry: an id makes a command, a text without
    // an id opens sub, and neither makes a separator. There is one sub per call, so a list should
    // hold at most one titled entry without an id, and the caller has to pass the submenu for it.
    HMENU popup = CreatePopupMenu();
    for (const MenuItem &it : items) {
        if (it.id)
            AppendMenu(popup, MF_STRING, it.id, it.text);
        else if (it.text)
            AppendMenu(popup, MF_POPUP, (UINT_PTR)sub, it.text);
        else
            AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    }
    return popup;
}
HMENU barOf(HMENU popup, const char *title)
{
    // A loaded menu is a bar whose entries are popups. A context menu keeps this shape too, with a
    // single popup under a title, so whoever shows it takes the first submenu of the bar.
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, (UINT_PTR)popup, title);
    return bar;
}

// The event-trace timeline's context menu (431): one popup, its commands
// by their identifiers, the zoom presets in a submenu of their own.
HMENU timelineMenu()
{
    // The submenu is built first because popupOf needs its handle when it reaches the "&Zoom To"
    // entry. The entry {0, nullptr} right after that one is a separator, not a second submenu.
    HMENU zoom = popupOf({{32930, "Whole Log"}, {32936, "10 % of the Log"}, {32937, "1 % of the Log"},
                          {32931, "10 Seconds"}, {32932, "5 Seconds"}, {32933, "1 Second"}, {32934, "100 ms"},
                          {32938, "10 ms"}, {32939, "1 ms"}});
    return barOf(popupOf({{32912, "Zoom &In"}, {32909, "Zoom &Out"}, {0, "&Zoom To"}, {0, nullptr},
                          {32911, "Event &Properties..."}, {32941, "Context &State..."},
                          {32927, "Show &All Contexts"}, {0, nullptr}, {32917, "&Tool Tips"}, {32914, "&Refresh"},
                          {0, nullptr}, {32916, "&Help on Event"}, {32915, "Help on &Legend"}},
                         zoom),
                 "Timeline");
}

// The menus of the timeline's context labels: 460 for the idle context
// (which cannot be hidden), 461 for the others. The expose submenu is
// filled with the hidden contexts by the label that opens the menu.
HMENU contextLabelMenu(bool idle)
{
    // The empty popup passed as sub becomes the "&Expose" submenu. Commands that work on this menu
    // by position must allow for the extra entry at the top: "&Expose" is at position 1 for the
    // idle context and at 2 for the others.
    HMENU popup = popupOf({{32924, "Hide A&ll"}, {0, "&Expose"}, {32927, "Show &All Contexts"}, {0, nullptr},
                           {32940, "Context &State Report..."}, {32942, "Context A&ttributes..."}},
                          CreatePopupMenu());
    // Inserting at position 0 pushes the other entries down by one, so the common part can be
    // written once for both menus.
    if (!idle)
        InsertMenu(popup, 0, MF_BYPOSITION | MF_STRING, 32918, "&Hide");
    return barOf(popup, "Context");
}

// The menu bar of an event-trace document's frame (301): opening another
// log, merging one into the document (32960), saving the log, printing and closing, and the timeline's commands
// that need no point on it.
HMENU visualiserFrameMenu()
{
    // 32930, 32927 and 32914 are the same command ids as in the timeline's context menu, so one
    // handler can serve both places. An id changed here has to be changed there as well.
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP,
               (UINT_PTR)popupOf({{ID_FILE_OPEN, "&Open..."}, {32960, "&Merge..."}, {ID_FILE_SAVE, "&Save"},
                                  {ID_FILE_SAVE_AS, "Save &As..."}, {ID_FILE_PRINT, "&Print..."}, {0, nullptr},
                                  {ID_FILE_CLOSE, "&Close"}}),
               "&File");
    AppendMenu(bar, MF_POPUP,
               (UINT_PTR)popupOf({{32930, "Zoom to &Whole Log"}, {32927, "Show &All Contexts"}, {32914, "&Refresh"}}),
               "&View");
    return bar;
}
}  // namespace

HMENU AfxLoadMenu(UINT id)
{
    // Builds a new menu tree on each call, so a frame may change its menu without touching
    // another's. 129 is the menu without a document, and 130 adds saving, printing and the Edit
    // popup to it. For an unknown id the result is null, and CFrameWnd::LoadFrame then leaves the
    // frame without a menu.
    if (id == 301)
        return visualiserFrameMenu();
    if (id == 431)
        return timelineMenu();
    if (id == 460 || id == 461)
        return contextLabelMenu(id == 460);
    if (id != 129 && id != 130)
        return nullptr;
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, ID_FILE_NEW, "&New");
    AppendMenu(file, MF_STRING, ID_FILE_OPEN, "&Open...");
    if (id == 130) {
        AppendMenu(file, MF_STRING, ID_FILE_SAVE, "&Save");
        AppendMenu(file, MF_STRING, ID_FILE_SAVE_AS, "Save &As...");
        AppendMenu(file, MF_SEPARATOR, 0, nullptr);
        AppendMenu(file, MF_STRING, ID_FILE_PRINT, "&Print...");
        AppendMenu(file, MF_STRING, ID_FILE_PRINT_SETUP, "P&rint Setup...");
    }
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, ID_APP_EXIT, "E&xit");
    AppendMenu(bar, MF_POPUP, (UINT_PTR)file, "&File");
    if (id == 130) {
        HMENU edit = CreatePopupMenu();
        AppendMenu(edit, MF_STRING, ID_EDIT_UNDO, "&Undo");
        AppendMenu(edit, MF_SEPARATOR, 0, nullptr);
        AppendMenu(edit, MF_STRING, ID_EDIT_CUT, "Cu&t");
        AppendMenu(edit, MF_STRING, ID_EDIT_COPY, "&Copy");
        AppendMenu(edit, MF_STRING, ID_EDIT_PASTE, "&Paste");
        AppendMenu(bar, MF_POPUP, (UINT_PTR)edit, "&Edit");
    }
    HMENU view = CreatePopupMenu();
    AppendMenu(view, MF_STRING, ID_VIEW_TOOLBAR, "&Toolbar");
    AppendMenu(view, MF_STRING, ID_VIEW_STATUS_BAR, "&Status Bar");
    AppendMenu(bar, MF_POPUP, (UINT_PTR)view, "&View");
    HMENU help = CreatePopupMenu();
    AppendMenu(help, MF_STRING, ID_APP_ABOUT, "&About...");
    AppendMenu(bar, MF_POPUP, (UINT_PTR)help, "&Help");
    return bar;
}

CString AfxLoadString(UINT id)
{
    // A string may hold several parts divided by line feeds, as 301 does;
    // CDocTemplate::GetDocString picks one of them by its index. An unknown id gives an empty
    // string, not an error, so a status bar indicator without a caption falls back to the smallest
    // pane width.
    switch (id) {
    case 100: return "The component services could not be started.";
    case 129: case 130: return "WinScript";
    case 28671: return "Window";
    case AFX_IDS_IDLEMESSAGE: return "Ready";
    // the event-trace visualiser's: its document strings (window title,
    // document name, file filter, extension), the missing installation
    // root, the captions that size the document-state and hidden-contexts
    // panes, the fixed-pitch face of its description and number fonts
    case 301: return "\nJevron\nJevron\nJevron event logs (*.jvr)\n.jvr\nJevron.Document\nJevron event log";
    case 32945: return "The installation root is not set: ZORVAN_BASE names it.";
    case 32948: return "CONNECTING";
    case 32949: return "DejaVu Sans Mono";
    case 32951: return "999 hidden";
    default: return "";
    }
}

// ---------------------------------------------------------------- standard bars
// The standard bar's pictures, read once from beside the library; null
// (said once on stderr) when they cannot be read.
static const winapi::Picture *standardPictures()
{
    // The static initialiser runs the lambda once, on the first call, so a failed read is neither
    // tried again nor reported again. The strip lives as long as the program, which lets the tool
    // bars keep a plain pointer to it.
    static winapi::Picture strip;
    static const bool ok = [] {
        std::string error;
        if (winapi::loadXpm(winapi::libraryFolder() + "/winapi/standard-toolbar.xpm", strip, error))
            return true;
        fprintf(stderr, "winapi: the standard tool bar shows words: %s\n", error.c_str());
        return false;
    }();
    return ok ? &strip : nullptr;
}

BOOL CToolBar::CreateStandard(CWnd *parent)
{
    // the commands in the order of their pictures in the strip
    static const struct { int id; const char *label; } strip[] = {
        {ID_FILE_NEW, "New"}, {ID_FILE_OPEN, "Open"}, {ID_FILE_SAVE, "Save"}, {0, nullptr},
        {ID_EDIT_CUT, "Cut"}, {ID_EDIT_COPY, "Copy"}, {ID_EDIT_PASTE, "Paste"}, {0, nullptr},
        {ID_FILE_PRINT, "Print"}, {ID_APP_ABOUT, "About"},
    };
    // Counts the buttons only, since the strip has no picture for a separator. New, Open and Save
    // get pictures 0, 1 and 2, the separator gets 0, and Cut goes on with 3. For a separator
    // iBitmap is a width, and 0 lets GetItemRect use its default of 8 pixels.
    int picture = 0;
    for (auto &s : strip) {
        TBBUTTON b {s.label ? picture++ : 0, s.id, TBSTATE_ENABLED, (BYTE)(s.label ? TBSTYLE_BUTTON : TBSTYLE_SEP), 0, 0};
        // buttons_ and labels_ run in step: the same index means the same button in both. OnPaint
        // takes the label by the button's index, so code that adds to one has to add to the other.
        buttons_.push_back(b);
        labels_.push_back(s.label ? s.label : "");
    }
    // With pictures the buttons shrink to the image size plus a margin of 7 pixels; without them
    // they keep their size and show the labels as words. This has to come before CreateEx, whose
    // rectangle is worked out from buttonSize_.
    pictures_ = standardPictures();
    if (pictures_)
        buttonSize_ = CSize(imageSize_.cx + 7, imageSize_.cy + 7);
    barStyle_ = CBRS_ALIGN_TOP;
    return CreateEx(0, "ToolbarWindow32", "Standard", WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                    RECT {0, 0, 10, buttonSize_.cy + 4}, parent, AFX_IDW_TOOLBAR);
}
BOOL CToolBar::Create(CWnd *parent, DWORD style, UINT id)
{
    // The edge is taken from the style, and a bar that names none goes to the top. barStyle_ has
    // to hold an edge before the frame lays the bar out, since RecalcLayout chooses the side by
    // it.
    barStyle_ = style & CBRS_ALIGN_ANY ? style & CBRS_ALIGN_ANY : CBRS_ALIGN_TOP;
    return CreateEx(0, "ToolbarWindow32", "", WS_CHILD | style, RECT {0, 0, 10, Thickness()},
                    parent, id);
}
void CToolBar::SetSizes(CSize button, CSize image)
{
    buttonSize_ = button;
    imageSize_ = image;
    Invalidate();
}
RECT CToolBar::GetItemRect(int index) const
{
    // a bar on the left or right edge stacks its buttons downwards
    bool vertical = barStyle_ & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    // Positions are not stored but added up from the first button on each call, so a change of
    // size or kind needs no second table. With buttons 24 pixels wide on a horizontal bar, button
    // 0 covers 4 to 28 and button 1 starts at 30 after the 2-pixel gap. An index outside the list
    // gives an empty rectangle, which no click can hit.
    int at = 4;
    for (int i = 0; i < (int)buttons_.size(); i++) {
        const TBBUTTON &b = buttons_[(size_t)i];
        // iBitmap has two meanings: for a separator it is the width in pixels, with 8 used when it
        // is zero or negative, and for a button it is the number of its picture. Separators get no
        // gap after them.
        int len = (b.fsStyle & TBSTYLE_SEP) ? (b.iBitmap > 0 ? b.iBitmap : 8) : vertical ? buttonSize_.cy : buttonSize_.cx;
        if (i == index)
            return vertical ? RECT {2, at, 2 + buttonSize_.cx, at + len} : RECT {at, 2, at + len, 2 + buttonSize_.cy};
        at += len + ((b.fsStyle & TBSTYLE_SEP) ? 0 : 2);
    }
    return RECT {0, 0, 0, 0};
}
void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int width)
{
    // An index out of range is ignored. width is stored only for a separator, where iBitmap holds
    // the width; for a button it is left alone, as it would otherwise replace the picture's
    // number.
    if (index < 0 || index >= (int)buttons_.size())
        return;
    TBBUTTON &b = buttons_[(size_t)index];
    b.idCommand = (int)id;
    b.fsStyle = (BYTE)style;
    if (style & TBSTYLE_SEP)
        b.iBitmap = width;
    Invalidate();
}
void CToolBar::OnUpdateCmdUI(CFrameWnd *target)
{
    // Asks the frame about each button's command and takes over only what a handler set: the
    // enabled state when m_bEnableChanged is set, and the check mark when checked is not negative.
    // A command nobody answers keeps its state.
    bool changed = false;
    for (auto &b : buttons_) {
        if (b.fsStyle & TBSTYLE_SEP)
            continue;
        CCmdUI ui;
        ui.m_nID = (UINT)b.idCommand;
        target->OnUpdateCommand(&ui);
        BYTE st = b.fsState;
        if (ui.m_bEnableChanged)
            st = ui.enabled ? (BYTE)(st | TBSTATE_ENABLED) : (BYTE)(st & ~TBSTATE_ENABLED);
        if (ui.checked >= 0)
            st = ui.checked ? (BYTE)(st | TBSTATE_CHECKED) : (BYTE)(st & ~TBSTATE_CHECKED);
        changed = changed || st != b.fsState;
        b.fsState = st;
    }
    // This runs at idle time from CWinApp::OnIdle, so repainting without a change would redraw the
    // bar again and again while the program waits.
    if (changed)
        Invalidate();
}

void CToolBar::OnPaint(CDC *dc)
{
    // The frame's light and dark edges swap places for a checked button, which makes it look
    // pressed in. drawPicture is tried first, and the label is drawn only when it returns false.
    RECT r;
    GetClientRect(&r);
    dc->DrawLine(0, r.bottom - 1, r.right, r.bottom - 1, GetSysColor(COLOR_BTNSHADOW));
    for (size_t i = 0; i < buttons_.size(); i++) {
        if ((buttons_[i].fsStyle & TBSTYLE_SEP) || (buttons_[i].fsState & 0x08 /* hidden */))
            continue;
        RECT b = GetItemRect((int)i);
        bool on = buttons_[i].fsState & TBSTATE_CHECKED;
        dc->FrameRect3d(b, on ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNHIGHLIGHT),
                        on ? GetSysColor(COLOR_BTNHIGHLIGHT) : GetSysColor(COLOR_BTNSHADOW));
        bool enabled = buttons_[i].fsState & TBSTATE_ENABLED;
        if (!drawPicture(dc, buttons_[i].iBitmap, b, enabled, on))
            dc->DrawText(labels_[i].c_str(), b, 1, enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT));
    }
}
// A button's picture from the strip, centred in the button (one pixel
// down and right while it is checked); the button face shows through where
// the picture has no colour, and a disabled button shows its picture's
// shape in grey. False when the bar has no picture for it.
bool CToolBar::drawPicture(CDC *dc, int index, const RECT &b, bool enabled, bool on) const
{
    if (winapi::detail::drawAddedPicture(this, dc, index, b, enabled, on))
        return true;
    // The strip is one row of pictures of equal width. Picture index occupies the columns index *
    // w up to (index + 1) * w, and the whole of that range must lie inside the strip, or the copy
    // below would read past its end. With 16-pixel images, picture 3 needs a strip at least 64
    // pixels wide.
    const int w = imageSize_.cx, h = imageSize_.cy;
    if (!pictures_ || pictures_->height != h || index < 0 || (index + 1) * w > pictures_->width)
        return false;
    std::vector<uint32_t> px((size_t)w * h);
    COLORREF face = GetSysColor(COLOR_BTNFACE), grey = GetSysColor(COLOR_BTNSHADOW);
    // A COLORREF keeps red in its lowest byte, while the pixels here have red above green and
    // blue, so the system colours have to be turned round. RGB(255, 0, 0) is 0x0000FF as a
    // COLORREF and becomes 0xFF0000.
    auto rgb = [](COLORREF c) { return (uint32_t)(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            size_t at = (size_t)y * pictures_->width + (size_t)(index * w + x);
            px[(size_t)y * w + x] = !pictures_->opaque[at] ? rgb(face) : enabled ? pictures_->rgb[at] : rgb(grey);
        }
    int left = b.left + (b.right - b.left - w) / 2 + (on ? 1 : 0), top = b.top + (b.bottom - b.top - h) / 2 + (on ? 1 : 0);
    return dc->StretchPixels(RECT {left, top, left + w, top + h}, w, h, px.data());
}
CSize CToolBar::CalcFixedLayout(BOOL, BOOL bHorz)
{
    // the buttons' run plus the margins, across the button height and borders
    int len = 8;
    if (!buttons_.empty()) {
        RECT last = GetItemRect((int)buttons_.size() - 1);
        len = (barStyle_ & CBRS_ORIENT_VERT ? last.bottom : last.right) + 4;
    }
    int t = (bHorz ? buttonSize_.cy : buttonSize_.cx) + 4;
    return bHorz ? CSize(len, t) : CSize(t, len);
}

LRESULT CToolBar::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    // The order of the tests matters. A press between the buttons of a dockable bar starts a drag
    // and goes no further; a press on a button falls through to the button handling below. The
    // casts to short keep coordinates signed, since a captured mouse can report positions left of
    // or above the bar.
    if (msg == WM_LBUTTONDOWN && m_pDockContext) {
        // a press beside the buttons drags the bar
        int px = (short)LOWORD(l), py = (short)HIWORD(l);
        bool onButton = false;
        for (size_t i = 0; i < buttons_.size() && !onButton; i++) {
            RECT r = GetItemRect((int)i);
            onButton = px >= r.left && px < r.right && py >= r.top && py < r.bottom;
        }
        if (!onButton) {
            POINT p {px, py};
            ClientToScreen(&p);
            m_pDockContext->StartDrag(CPoint(p.x, p.y));
            return 0;
        }
    }
    // The helper gets the message before the cases below and may answer it through r, so those
    // cases see only what it leaves.
    if (LRESULT r; winapi::detail::toolBarButtonMessage(this, msg, w, l, r))
        return r;
    if (msg == TB_ADDBUTTONS) {
        auto *b = (const TBBUTTON *)l;
        // Each added button also gets an empty label, to keep labels_ in step with buttons_. A
        // null array adds nothing.
        for (UINT i = 0; b && i < w; i++) {
            buttons_.push_back(b[i]);
            labels_.push_back("");
        }
        Invalidate();
        return TRUE;
    }
    if (msg == TB_BUTTONCOUNT)
        return (LRESULT)buttons_.size();
    if (msg == WM_LBUTTONUP) {
        int px = (short)LOWORD(l), py = (short)HIWORD(l);
        for (size_t i = 0; i < buttons_.size(); i++) {
            const TBBUTTON &b = buttons_[i];
            RECT r = GetItemRect((int)i);
            if ((b.fsStyle & TBSTYLE_SEP) || px < r.left || px >= r.right || py < r.top || py >= r.bottom)
                continue;
            // The command is posted, not sent, so its handler runs after this function has
            // returned and may change or destroy the bar. Its lParam is 0, which marks it as a
            // command and not as a control's notification in CFrameWnd::OnCommand. A release over
            // a disabled button is swallowed without a command.
            CWnd *owner = GetParent();
            if (owner && (b.fsState & TBSTATE_ENABLED))
                owner->PostMessage(WM_COMMAND, b.idCommand, 0);
            return 0;
        }
        return 0;
    }
    return CControlBar::WindowProc(msg, w, l);
}

BOOL CStatusBar::Create(CWnd *parent, DWORD style, UINT id)
{
    // The bar always sits at the bottom, whatever edge the style names, because RecalcLayout goes
    // by barStyle_.
    barStyle_ = CBRS_ALIGN_BOTTOM;
    return CreateEx(0, "msctls_statusbar32", "", WS_CHILD | WS_VISIBLE | style, RECT {0, 0, 10, 20}, parent, id);
}
BOOL CStatusBar::SetIndicators(const UINT *ids, int n)
{
    // ids_ and texts_ must have the same length, since PaneRect looks at both with one index. An
    // id of 0 in the first place marks the message pane, which starts with the idle message; the
    // other panes start empty and draw nothing but their frame.
    ids_.assign(ids, ids + n);
    texts_.assign(n, "");
    if (n > 0 && ids[0] == 0)
        texts_[0] = AfxLoadString(AFX_IDS_IDLEMESSAGE).c_str();
    Invalidate();
    return TRUE;
}
BOOL CStatusBar::SetPaneText(int i, const char *t, BOOL)
{
    if (i < 0 || i >= (int)texts_.size())
        return FALSE;
    texts_[i] = t ? t : "";
    // the bar's own text is its message pane's (kept without WM_SETTEXT,
    // which bars of programs take as a new text for that pane)
    if (i == 0 && winapi::detail::isLive(m_hWnd))
        m_hWnd->text = texts_[0];
    Invalidate();
    return TRUE;
}
RECT CStatusBar::PaneRect(int i) const
{
    RECT r {0, 0, 0, 0};
    if (!m_hWnd || i < 0 || i >= (int)ids_.size())
        return r;
    GetClientRect(&r);
    // panes after the first take the width of their indicator's caption,
    // from the right; the first takes what is left. A message wider than
    // that takes the room of the panes that show nothing now.
    CDC dc(m_hWnd);
    // Worked example with a client width of 400 and two further panes at the minimum of 40 pixels.
    // others is 2 * 44 = 88, so a message needing up to 308 pixels fits. The panes cover 358 to
    // 398 and 314 to 354, and the first is left with 2 to 310. A longer message folds those panes
    // whose text is empty.
    LONG need = texts_.empty() ? 0 : dc.GetTextExtent(texts_[0].c_str()).cx + 8;
    auto caption = [&](int k) { return std::max(40L, dc.GetTextExtent(AfxLoadString(ids_[k])).cx + 12); };
    LONG others = 0;
    for (int k = 1; k < (int)ids_.size(); k++)
        others += caption(k) + 4;
    bool fold = r.right - 4 - others < need;
    LONG right = r.right - 2;
    // Walking from the right means that each pane starts where the one after it ends, less a gap
    // of 4. The first pane comes last and takes the remaining width. A folded pane has no width
    // and leaves right where it is, so its room passes to the panes before it; OnPaint knows such
    // a pane by its equal edges.
    for (int k = (int)ids_.size() - 1; k >= 0; k--) {
        bool folded = fold && k > 0 && texts_[k].empty();
        LONG w = k == 0 ? right - 2 : folded ? 0 : caption(k);
        RECT pane {right - w, 2, right, r.bottom - 1};
        if (k == i)
            return pane;
        if (!folded)
            right -= w + 4;
    }
    return r;
}
CString CStatusBar::GetPaneText(int i) const { return i >= 0 && i < (int)texts_.size() ? CString(texts_[i]) : CString(); }
void CStatusBar::OnPaint(CDC *dc)
{
    RECT r;
    GetClientRect(&r);
    dc->DrawLine(0, 0, r.right, 0, GetSysColor(COLOR_BTNHIGHLIGHT));
    if (!texts_.empty()) {
        // a message that still does not fit ends in "..." where it is cut
        LONG right = ids_.size() > 1 ? PaneRect(0).right : r.right - 4;
        std::string t = texts_[0];
        if (dc->GetTextExtent(t.c_str()).cx > right - 4) {
            // The width is measured with the "..." already attached, so the shortened text and its
            // dots fit together. If not even one character fits, the dots alone are drawn.
            while (!t.empty() && dc->GetTextExtent((t + "...").c_str()).cx > right - 4)
                t.pop_back();
            // (a whole UTF-8 character)
            while (!t.empty() && ((unsigned char)t.back() & 0xC0) == 0x80)
                t.pop_back();
            if (!t.empty() && (unsigned char)t.back() >= 0xC0)
                t.pop_back();
            t += "...";
        }
        dc->DrawText(t.c_str(), RECT {4, 1, right, r.bottom}, DT_NOPREFIX, RGB(0, 0, 0));
    }
    for (size_t i = 1; i < texts_.size(); i++) {
        RECT pane = PaneRect((int)i);
        if (pane.right <= pane.left)
            continue;  // folded for the message's room
        dc->FrameRect3d(pane, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        dc->DrawText(texts_[i].c_str(), RECT {pane.left + 4, pane.top, pane.right - 2, pane.bottom}, DT_NOPREFIX,
                     RGB(0, 0, 0));
    }
}

// ---------------------------------------------------------------- frames
CFrameWnd::CFrameWnd() {}

BOOL CFrameWnd::LoadFrame(UINT resId, DWORD style, CWnd *parent, CCreateContext *ctx)
{
    // ctx_ is lent to the frame only while CreateEx runs: OnCreate is called from inside it and
    // hands ctx_ to OnCreateClient. The context lives on the stack of
    // CDocTemplate::OpenDocumentFile, so the pointer has to be dropped afterwards, on failure as
    // well.
    resId_ = resId;
    ctx_ = ctx;
    static int cascade = 0;
    // New frames are staggered by 24 pixels, from 0 to 168, and the ninth starts at 0 again. The
    // count is shared by all frames made through this function.
    int off = 24 * (cascade++ % 8);
    RECT rc {40 + off, 40 + off, 40 + off + 640, 40 + off + 480};
    // The frame is created hidden even when WS_VISIBLE is asked for. The menu takes part of the
    // window, so showing the frame only after SetMenu avoids a first picture without it.
    BOOL ok = CreateEx(0, "AfxFrameOrView", AfxLoadString(resId), style & ~WS_VISIBLE, rc, parent, 0);
    ctx_ = nullptr;
    if (!ok)
        return FALSE;
    if (HMENU m = AfxLoadMenu(resId))
        SetMenu(m);
    if (style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

int CFrameWnd::OnCreate(CREATESTRUCT *cs)
{
    // The client window has to exist before RecalcLayout can place it. Returning -1 makes the
    // creation of the frame fail.
    if (!OnCreateClient(cs, ctx_))
        return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(CREATESTRUCT *, CCreateContext *ctx)
{
    // A frame without a context or without a view factory is valid and simply stays empty. A
    // factory that returns null is a failure.
    if (!ctx || !ctx->newView)
        return TRUE;
    CWnd *v = ctx->newView();
    if (!v)
        return FALSE;
    // The link between view and document is made in both directions before the view's window is
    // created, so code that runs during the creation can already reach the document.
    // CView::WindowProc takes the view out of the list again on WM_DESTROY.
    if (auto *view = dynamic_cast<CView *>(v)) {
        view->m_pDocument = ctx->doc;
        if (ctx->doc)
            ctx->doc->views_.push_back(view);
    }
    BOOL ok;
    if (auto *form = dynamic_cast<CFormView *>(v))
        ok = form->CreateForm(this, AFX_IDW_PANE_FIRST, ctx);
    else
        ok = v->CreateEx(0, "AfxFrameOrView", "", WS_CHILD | WS_VISIBLE, RECT {0, 0, 0, 0}, this, AFX_IDW_PANE_FIRST);
    if (!ok)
        return FALSE;
    // The view is made active without a notice, because it has not had its initial update yet.
    // CFrameWnd::InitialUpdateFrame calls OnActivateView once that is done.
    SetActiveView(v, FALSE);
    return TRUE;
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (!IsWindow(m_hWnd))
        return;
    RECT cr;
    GetClientRect(&cr);
    // top and bottom bars span the width; left and right bars fill the
    // height between them
    int top = 0, bottom = cr.bottom, left = 0, right = cr.right;
    // bars in dock bars are laid out by their dock bar
    auto shown = [](CControlBar *b) { return IsWindow(b->m_hWnd) && (b->GetStyle() & WS_VISIBLE) && !b->m_pDockBar; };
    // Worked example with a client area of 640 by 480. A tool bar 30 high moves top to 30 and a
    // status bar 20 high moves bottom to 460; in the second pass a left bar 50 wide moves left to
    // 50. The pane gets 590 by 430 at (50, 30). Bars on the same edge stack in the order of
    // controlBars_.
    for (CControlBar *b : controlBars_) {
        if (!shown(b) || (b->barStyle_ & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)))
            continue;
        b->SizeParent(RECT {0, top, cr.right, bottom});
        int t = b->Thickness();
        int len = std::max(0, std::min<int>(b->Length(cr.right), cr.right));
        if (b->barStyle_ & CBRS_ALIGN_BOTTOM) {
            bottom -= t;
            b->SetWindowPos(nullptr, 0, bottom, len, t, SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            b->SetWindowPos(nullptr, 0, top, len, t, SWP_NOZORDER | SWP_NOACTIVATE);
            top += t;
        }
    }
    // The side bars need a pass of their own, because top and bottom are final only after every
    // horizontal bar has taken its share. In a single pass a side bar listed early would run
    // beneath a bar listed later.
    for (CControlBar *b : controlBars_) {
        if (!shown(b) || !(b->barStyle_ & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)))
            continue;
        b->SizeParent(RECT {left, top, right, bottom});
        int t = b->Thickness(), room = std::max(0, bottom - top);
        int len = std::max(0, std::min(b->Length(room), room));
        if (b->barStyle_ & CBRS_ALIGN_LEFT) {
            b->SetWindowPos(nullptr, left, top, t, len, SWP_NOZORDER | SWP_NOACTIVATE);
            left += t;
        } else {
            right -= t;
            b->SetWindowPos(nullptr, right, top, t, len, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // The rest goes to the window with the id AFX_IDW_PANE_FIRST: the view in a plain frame, the
    // MDI client in an MDI frame. The sizes are held at zero or above, as a small frame may be
    // less than its bars need.
    if (CWnd *pane = GetDlgItem(AFX_IDW_PANE_FIRST))
        pane->SetWindowPos(nullptr, left, top, std::max(0, right - left), std::max(0, bottom - top),
                           SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd *CFrameWnd::GetActiveView() const { return IsWindow(activeView_ ? activeView_->m_hWnd : nullptr) ? activeView_ : nullptr; }
void CFrameWnd::SetActiveView(CWnd *v, BOOL notify)
{
    // With notify set, the old view hears that it loses the activation before the new one hears
    // that it gains it. Setting the view that is already active sends nothing, so handlers are not
    // run twice.
    CWnd *old = GetActiveView();
    activeView_ = v;
    if (notify && old != v) {
        if (auto *o = dynamic_cast<CView *>(old))
            o->OnActivateView(FALSE, dynamic_cast<CView *>(v), o);
        if (auto *n = dynamic_cast<CView *>(v))
            n->OnActivateView(TRUE, n, dynamic_cast<CView *>(old));
    }
}
CDocument *CFrameWnd::GetActiveDocument()
{
    auto *v = dynamic_cast<CView *>(GetActiveView());
    return v ? v->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument *, BOOL visible)
{
    // A frame whose view was made in some other way may have no active view yet; the view in the
    // first pane is then taken.
    if (!GetActiveView())
        if (CWnd *pane = GetDlgItem(AFX_IDW_PANE_FIRST))
            if (dynamic_cast<CView *>(pane))
                SetActiveView(pane, FALSE);
    // The views get their initial update while the frame is still hidden, so its first picture
    // already shows the document. A handler may close the window, hence the test that follows.
    // Only the application's main window follows the show command the program was started with.
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    if (!IsWindow(m_hWnd) || !visible)
        return;
    CWinApp *app = AfxGetApp();
    int cmd = (app && app->m_pMainWnd == this) ? app->m_nCmdShow : SW_SHOW;
    ShowWindow(cmd);
    if (auto *v = dynamic_cast<CView *>(GetActiveView()))
        v->OnActivateView(TRUE, v, nullptr);
}

void CFrameWnd::GetMessageString(UINT id, CString &text) const
{
    (void)id;
    text = "";
}

void CFrameWnd::ShowControlBar(CControlBar *bar, BOOL show, BOOL)
{
    if (!bar || !IsWindow(bar->m_hWnd))
        return;
    bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    RecalcLayout();
}

void CFrameWnd::SetMessageText(const char *t)
{
    statusText_ = t;
    for (CControlBar *b : controlBars_)
        if (auto *s = dynamic_cast<CStatusBar *>(b))
            s->SetPaneText(0, t);
}

LRESULT CFrameWnd::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    // lParam is a pointer to the text itself, or 0 when wParam is the id of a text to look up
    // through GetMessageString.
    if (msg == WM_SETMESSAGESTRING) {
        CString s;
        if (l)
            s = (const char *)l;
        else
            GetMessageString((UINT)w, s);
        SetMessageText(s);
        return 0;
    }
    if (msg == WM_COMMANDHELP) {
        OnHelp();
        return TRUE;
    }
    return CWnd::WindowProc(msg, w, l);
}

BOOL CFrameWnd::OnCommand(WPARAM w, LPARAM l)
{
    // A command goes first to the active view, then to the frame's own commands, and last to the
    // application. TRUE means handled and ends the search. The test v != this keeps a frame that
    // is its own view from calling itself without end.
    UINT id = LOWORD(w);
    if (l != 0 && HIWORD(w) != 0)
        return FALSE;  // a control's notification, not a command
    if (CWnd *v = GetActiveView())
        if (v != this && v->OnCommand(w, l))
            return TRUE;
    CControlBar *tb = nullptr, *sb = nullptr;
    for (CControlBar *b : controlBars_) {
        if (b->GetDlgCtrlID() == (int)AFX_IDW_TOOLBAR) tb = b;
        if (b->GetDlgCtrlID() == (int)AFX_IDW_STATUS_BAR) sb = b;
    }
    if (id == ID_VIEW_TOOLBAR && tb) {
        ShowControlBar(tb, !(tb->GetStyle() & WS_VISIBLE), FALSE);
        return TRUE;
    }
    if (id == ID_VIEW_STATUS_BAR && sb) {
        ShowControlBar(sb, !(sb->GetStyle() & WS_VISIBLE), FALSE);
        return TRUE;
    }
    if (id == ID_APP_EXIT) {
        CWinApp *app = AfxGetApp();
        // The close request is posted to the main window, so it goes through OnClose and the
        // documents' questions, and the menu handling that brought the command here is finished by
        // then.
        if (app && app->m_pMainWnd)
            app->m_pMainWnd->PostMessage(WM_CLOSE);
        return TRUE;
    }
    if (id == ID_HELP || id == ID_HELP_INDEX || id == ID_HELP_FINDER || id == ID_DEFAULT_HELP) {
        CWinApp *app = AfxGetApp();
        WinHelp(m_hWnd, app ? app->m_pszHelpFilePath.c_str() : "", HELP_FINDER, 0);
        return TRUE;
    }
    CWinApp *app = AfxGetApp();
    // Only a frame without a parent frame passes commands on to the application. An MDI child
    // answers FALSE instead, and its main frame then offers the command to the application once.
    return app && GetParentFrame() == nullptr && app->OnAppCommand(id);
}

BOOL CFrameWnd::OnUpdateCommand(CCmdUI *ui)
{
    // The state is looked for in the active view, then in the document, then among the frame's own
    // bars, and the first that answers wins. The two view commands get a check mark while their
    // bar is shown.
    if (CWnd *v = GetActiveView())
        if (v->OnUpdateCommand(ui))
            return TRUE;
    if (CDocument *d = GetActiveDocument())
        if (d->OnUpdateCommand(ui))
            return TRUE;
    for (CControlBar *b : controlBars_)
        if ((ui->m_nID == ID_VIEW_TOOLBAR && b->GetDlgCtrlID() == (int)AFX_IDW_TOOLBAR) ||
            (ui->m_nID == ID_VIEW_STATUS_BAR && b->GetDlgCtrlID() == (int)AFX_IDW_STATUS_BAR)) {
            ui->SetCheck((b->GetStyle() & WS_VISIBLE) ? 1 : 0);
            return TRUE;
        }
    return FALSE;
}

static void stepTabStop(CWnd *container, CWnd *focus);  // (with the dialog's keys, below)

// Tab while no control has the focus (the frame itself has it, as when a
// window has just come up) goes into the active form view's controls; in
// the form the form steps on (CFormView::PreTranslateMessage).
BOOL CFrameWnd::PreTranslateMessage(MSG *m)
{
    if (m->message != WM_KEYDOWN || m->wParam != VK_TAB)
        return FALSE;
    CWnd *focus = CWnd::FromHandle(m->hwnd);
    auto *form = dynamic_cast<CFormView *>(GetActiveView());
    if (!form || !form->IsWindowVisible() || (focus && !dynamic_cast<CFrameWnd *>(focus)))
        return FALSE;
    stepTabStop(form, nullptr);
    return TRUE;
}

void CFrameWnd::OnClose()
{
    CDocument *doc = GetActiveDocument();
    // The active document is asked first and may refuse. What follows depends on whether this is
    // the main window, which closes every document, or a document's frame, which closes its own.
    if (doc && !doc->CanCloseFrame(this))
        return;
    CWinApp *app = AfxGetApp();
    HWND me = m_hWnd;
    if (app && app->m_pMainWnd == this) {
        // closing the main window closes every document, each may refuse
        for (CDocTemplate *t : app->templates_)
            for (CDocument *d : t->docs_)
                if (d != doc && !d->SaveModified())
                    return;
        for (CDocTemplate *t : app->templates_) {
            // OnCloseDocument takes the document out of docs_ and deletes it, so the loop has to
            // run over a copy of the list.
            std::vector<CDocument *> ds = t->docs_;
            for (CDocument *d : ds)
                d->OnCloseDocument();
        }
        // Closing the documents may have destroyed this frame, and PostNcDestroy deletes the
        // object. The test therefore uses the handle saved in a local and reads no member before
        // it is known that the window still exists.
        if (IsWindow(me))
            DestroyWindow();
        return;
    }
    if (doc) {
        doc->OnCloseDocument();
        return;
    }
    DestroyWindow();
}

void CFrameWnd::OnSize(UINT, int, int) { RecalcLayout(); }
// A frame owns itself: it must be created with new, and it is gone once its window has been
// destroyed. Code that calls DestroyWindow on a frame must not use the object afterwards.
void CFrameWnd::PostNcDestroy() { delete this; }
RECT CFrameWnd::NonClientInsets() const { return CWnd::NonClientInsets(); }
void CFrameWnd::OnPaint(CDC *) {}
void CFrameWnd::OnHelp()
{
    CWinApp *app = AfxGetApp();
    WinHelp(m_hWnd, app ? app->m_pszHelpFilePath.c_str() : "", HELP_FINDER, 0);
}

CFrameWnd *CWnd::GetParentFrame() const
{
    // The search starts at the parent, so a frame does not find itself. It climbs on only from
    // windows with WS_CHILD, which keeps it from leaving a popup for the window that owns it. For
    // an MDI child it passes the client window and finds the main frame.
    for (CWnd *p = GetParent(); p; p = (p->GetStyle() & WS_CHILD) ? p->GetParent() : nullptr)
        if (auto *f = dynamic_cast<CFrameWnd *>(p))
            return f;
    return nullptr;
}

// ---------------------------------------------------------------- MDI
namespace {
// The area that holds the MDI children, and the owner of the record of which child is active.
// active is a plain pointer, so CMDIChildWnd::PostNcDestroy clears it when that child goes.
class MDIClientWnd : public CWnd {
public:
    CMDIFrameWnd *frame = nullptr;
    CWnd *active = nullptr;
    void OnPaint(CDC *dc) override
    {
        RECT r;
        GetClientRect(&r);
        dc->FillSolidRect(r, RGB(128, 128, 128));
    }
    void OnSize(UINT, int cx, int cy) override
    {
        for (CWnd *c = GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
            if (c->IsZoomed()) {
                // A maximized child is made larger than the client area by its insets and moved up
                // and left, so that its caption and borders fall outside. With insets of 2, 20, 2,
                // 2 and a client of 600 by 400 it is placed at (-2, -20) with 604 by 422, and its
                // own client area fits exactly.
                RECT in = c->NonClientInsets();
                c->SetWindowPos(nullptr, -in.left, -in.top, cx + in.left + in.right, cy + in.top + in.bottom,
                                SWP_NOZORDER | SWP_NOACTIVATE);
            }
    }
    void PostNcDestroy() override { delete this; }
};
}  // namespace

BOOL CMDIFrameWnd::OnCreateClient(CREATESTRUCT *, CCreateContext *)
{
    // The client window takes the id of the first pane, so CFrameWnd::RecalcLayout sizes it as it
    // would a view. It deletes itself in PostNcDestroy once it has a window; the delete here
    // covers the case where creation failed.
    auto *c = new MDIClientWnd;
    c->frame = this;
    if (!c->CreateEx(WS_EX_CLIENTEDGE, "MDICLIENT", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, RECT {0, 0, 0, 0},
                     this, AFX_IDW_PANE_FIRST)) {
        delete c;
        return FALSE;
    }
    m_hWndMDIClient = c->m_hWnd;
    return TRUE;
}

CWnd *CMDIFrameWnd::MDIGetActive(BOOL *maximized) const
{
    // maximized is written in each case, with FALSE when no child is active, so the caller need
    // not set it first.
    auto *c = dynamic_cast<MDIClientWnd *>(CWnd::FromHandle(m_hWndMDIClient));
    CWnd *a = c && c->active && IsWindow(c->active->m_hWnd) ? c->active : nullptr;
    if (maximized)
        *maximized = a ? a->IsZoomed() : FALSE;
    return a;
}

void CMDIFrameWnd::MDIActivate(CWnd *child)
{
    auto *c = dynamic_cast<MDIClientWnd *>(CWnd::FromHandle(m_hWndMDIClient));
    if (!c || !child || !IsWindow(child->m_hWnd))
        return;
    CWnd *old = MDIGetActive();
    // A child that is already active is left alone. This also stops the repeated calls that come
    // from mouse activation, clicks and WM_SHOWWINDOW, and it spares the views a needless change
    // of activation.
    if (old == child)
        return;
    // The new child is recorded before any message goes out, so a handler that calls MDIGetActive
    // sees the new state. The end of the children list is the top of the stack.
    c->active = child;
    // the active child is drawn above its siblings and hit first
    auto &kids = m_hWndMDIClient->children;
    kids.erase(std::remove(kids.begin(), kids.end(), child->m_hWnd), kids.end());
    kids.push_back(child->m_hWnd);
    // Both messages carry the same pair, the child going out in wParam and the one coming in in
    // lParam. The receiver compares lParam with its own handle to learn which side it is on.
    if (old)
        old->SendMessage(WM_MDIACTIVATE, (WPARAM)old->m_hWnd, (LPARAM)child->m_hWnd);
    child->SendMessage(WM_MDIACTIVATE, (WPARAM)(old ? old->m_hWnd : nullptr), (LPARAM)child->m_hWnd);
    invalidate(m_hWndMDIClient);
}

void CMDIFrameWnd::MDINext(BOOL previous)
{
    if (!IsWindow(m_hWndMDIClient))
        return;
    // Activating moves a child to the end of the list, which makes next and previous undo each
    // other. With the children A, B, C and C active, next takes A and leaves B, C, A; previous
    // then takes C, the last but one, and gives back the old order by activation. Hidden children
    // are passed over, and fewer than two leave nothing to step to.
    std::vector<HWND> kids;
    for (HWND k : m_hWndMDIClient->children)
        if (IsWindow(k) && (k->style & WS_VISIBLE))
            kids.push_back(k);
    if (kids.size() < 2)
        return;
    // the active child is last; next is the bottom one, previous the one below the top
    MDIActivate(CWnd::FromHandle(previous ? kids[kids.size() - 2] : kids.front()));
}

CWnd *CMDIFrameWnd::GetActiveView() const
{
    // The main frame has no view of its own; its active view is the one of the active child. The
    // routing inherited from CFrameWnd reaches the document through this.
    auto *child = dynamic_cast<CFrameWnd *>(MDIGetActive());
    return child ? child->GetActiveView() : nullptr;
}

void CMDIFrameWnd::RecalcLayout(BOOL notify) { CFrameWnd::RecalcLayout(notify); }

BOOL CMDIFrameWnd::OnCommand(WPARAM w, LPARAM l)
{
    // The active child gets the command before the main frame does. Control notifications (lParam
    // and a code both set) are not passed down, as they belong to the window that got them.
    if (l == 0 || HIWORD(w) == 0)
        if (CWnd *a = MDIGetActive())
            if (a->OnCommand(w, l))
                return TRUE;
    return CFrameWnd::OnCommand(w, l);
}

BOOL CMDIFrameWnd::OnUpdateCommand(CCmdUI *ui)
{
    if (CWnd *a = MDIGetActive())
        if (a->OnUpdateCommand(ui))
            return TRUE;
    return CFrameWnd::OnUpdateCommand(ui);
}

BOOL CMDIChildWnd::LoadChild(UINT resId, DWORD style, CMDIFrameWnd *mdi, CCreateContext *ctx)
{
    // The child can only be made inside an existing client window; without one this fails before
    // anything is created. As in CFrameWnd::LoadFrame, ctx_ is valid only during CreateEx.
    mdiFrame_ = mdi;
    resId_ = resId;
    ctx_ = ctx;
    CWnd *client = mdi ? CWnd::FromHandle(mdi->m_hWndMDIClient) : nullptr;
    if (!client)
        return FALSE;
    static int cascade = 0;
    int off = 20 * (cascade++ % 6);
    RECT rc {off, off, off + 320, off + 220};
    // The child stays hidden here. When InitialUpdateFrame shows it later, WM_SHOWWINDOW makes it
    // the active child.
    BOOL ok = CreateEx(0, "AfxMDIChild", AfxLoadString(resId), (style | WS_CHILD | WS_CAPTION | WS_SYSMENU) & ~WS_VISIBLE,
                       rc, client, 0);
    ctx_ = nullptr;
    return ok;
}

LRESULT CMDIChildWnd::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_NCLBUTTONDOWN) {
        // The point is in screen coordinates, as the window rectangle is. The right 20 pixels of
        // the caption's height are the close box, where OnNcPaint draws the "x"; a press elsewhere
        // in the frame activates the child. The close request is posted, so the child is not
        // destroyed while this message is being handled.
        POINT p {(short)LOWORD(l), (short)HIWORD(l)};
        RECT wr;
        GetWindowRect(&wr);
        if (p.y < wr.top + 20 && p.x >= wr.right - 20)
            PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        else if (mdiFrame_)
            mdiFrame_->MDIActivate(this);
        return 0;
    }
    if (msg == WM_MOUSEACTIVATE) {
        if (mdiFrame_)
            mdiFrame_->MDIActivate(this);
        return 0;
    }
    // the child's system menu steps through its siblings
    if (msg == WM_SYSCOMMAND && (w == SC_NEXTWINDOW || w == SC_PREVWINDOW) && mdiFrame_) {
        mdiFrame_->MDINext(w == SC_PREVWINDOW);
        return 0;
    }
    if (msg == WM_MDIACTIVATE) {
        // The same message reaches the child that gains and the one that loses the activation. The
        // view is told its side, and the repaint changes the colour of the caption.
        bool on = (HWND)l == m_hWnd;
        if (auto *v = dynamic_cast<CView *>(GetActiveView()))
            v->OnActivateView(on, on ? v : nullptr, on ? nullptr : v);
        Invalidate();
        return 0;
    }
    if (msg == WM_SHOWWINDOW && w && mdiFrame_) {
        // The state of the old child has to be read before MDIActivate, which replaces it. The old
        // child is restored and the new one maximized in its place, so only one child at a time
        // fills the client area.
        LRESULT r = CFrameWnd::WindowProc(msg, w, l);
        // while the children are maximized, a child that appears is too
        BOOL maximized = FALSE;
        CWnd *old = mdiFrame_->MDIGetActive(&maximized);
        mdiFrame_->MDIActivate(this);
        if (old && old != this && maximized && IsWindow(m_hWnd)) {
            old->ShowWindow(SW_RESTORE);
            ShowWindow(SW_SHOWMAXIMIZED);
        }
        return r;
    }
    return CFrameWnd::WindowProc(msg, w, l);
}
RECT CMDIChildWnd::NonClientInsets() const
{
    if (IsZoomed())
        return RECT {2, 20, 2, 2};
    return RECT {2, 20, 2, 2};
}
void CMDIChildWnd::OnNcPaint(CDC *dc)
{
    // the caption, in window coordinates above the client area
    RECT cr;
    GetClientRect(&cr);
    bool active = mdiFrame_ && mdiFrame_->MDIGetActive() == this;
    // The caption is drawn 19 pixels high within the top inset of 20. Width and height have to
    // agree with NonClientInsets and with the close box tested in WindowProc.
    RECT cap {0, 0, cr.right + 4, 19};
    dc->FillSolidRect(cap, active ? RGB(0, 0, 128) : RGB(128, 128, 128));
    dc->DrawText(GetWindowText(), RECT {4, 0, cr.right - 20, 19}, DT_NOPREFIX, RGB(255, 255, 255));
    dc->DrawText("x", RECT {cr.right - 16, 0, cr.right, 19}, 1, RGB(255, 255, 255));
}
void CMDIChildWnd::OnLButtonDown(UINT, CPoint)
{
    if (mdiFrame_)
        mdiFrame_->MDIActivate(this);
}
void CMDIChildWnd::OnClose() { CFrameWnd::OnClose(); }
void CMDIChildWnd::PostNcDestroy()
{
    // mdiFrame_ is copied because no member may be read after delete this. Clearing the active
    // child comes first, as otherwise MDIGetActive would read a deleted object.
    CMDIFrameWnd *f = mdiFrame_;
    // the client forgets a child that goes, so that nothing reads it after
    if (f && IsWindow(f->m_hWnd))
        if (auto *c = dynamic_cast<MDIClientWnd *>(CWnd::FromHandle(f->m_hWndMDIClient)); c && c->active == this)
            c->active = nullptr;
    const CWnd *self = this;  // its window record still names it until the layer drops it
    delete this;
    // When no child is active any more, the first visible one in the list takes over. self serves
    // only for comparing addresses and is not followed; it keeps the deleted child from being
    // picked again.
    if (f && IsWindow(f->m_hWnd) && !f->MDIGetActive()) {
        for (HWND k : f->m_hWndMDIClient->children)
            if (k->obj != self && IsWindow(k) && (k->style & WS_VISIBLE)) {
                f->MDIActivate(CWnd::FromHandle(k));
                break;
            }
    }
}

// ---------------------------------------------------------------- views and documents
void CView::OnInitialUpdate()
{
    // The controls are filled from the view's data first, then OnUpdate runs with no sender, which
    // stands for a change to the whole document.
    UpdateData(FALSE);
    OnUpdate(nullptr, 0, nullptr);
}
void CView::OnActivateView(BOOL, CView *, CView *) {}
LRESULT CView::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_INITIALUPDATE) {
        OnInitialUpdate();
        return 0;
    }
    if (msg == WM_MOUSEACTIVATE) {
        // A click makes this view the active one in its frame, and the message goes on to the
        // frame, where an MDI child also brings itself to the front.
        if (CFrameWnd *f = GetParentFrame()) {
            if (f->GetActiveView() != this)
                f->SetActiveView(this);
            return f->SendMessage(WM_MOUSEACTIVATE, w, l);
        }
        return 0;
    }
    if (msg == WM_DESTROY) {
        // The base class handles the message first, while the document can still be reached. Then
        // the view leaves the document's list, so the document does not call a view that is about
        // to be deleted.
        LRESULT r = CWnd::WindowProc(msg, w, l);
        if (CDocument *d = m_pDocument) {
            auto &v = d->views_;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
            m_pDocument = nullptr;
        }
        return r;
    }
    return CWnd::WindowProc(msg, w, l);
}
void CView::PostNcDestroy() { delete this; }

BOOL CFormView::CreateForm(CWnd *parent, UINT id, CCreateContext *)
{
    // Only the style of the template is used; the size comes from the frame's layout. An unknown
    // template still gives a plain visible child, and WS_CHILD is forced because the form has to
    // live inside the frame.
    const DLGTEMPLATE *t = AfxFindDialogTemplate(tmpl_.empty() ? "IDD_WINSCRIPT_FORMVIEW_TEMPLATE" : tmpl_.c_str());
    DWORD style = (t ? t->style : WS_CHILD) | WS_CHILD | WS_VISIBLE;
    return CreateEx(0, "AfxFrameOrView", "", style, RECT {0, 0, 0, 0}, parent, id);
}
void CFormView::SetScrollSizes(int, SIZE total)
{
    total_ = CSize(total.cx, total.cy);
    Invalidate();
}
void CFormView::ShowScrollBar(UINT bar, BOOL show)
{
    // bar: 0 horizontal, 1 vertical, 3 both
    if (bar == 0 || bar == 3)
        hbar_ = show;
    if (bar == 1 || bar == 3)
        vbar_ = show;
    // Both style bits are removed and those wanted are added in the same call, so the style agrees
    // with hbar_ and vbar_ whatever it was before.
    ModifyStyle(WS_HSCROLL | WS_VSCROLL, (hbar_ ? (DWORD)WS_HSCROLL : 0u) | (vbar_ ? (DWORD)WS_VSCROLL : 0u));
}
BOOL CFormView::PreTranslateMessage(MSG *m) { return AfxStepTabStop(this, m); }

void CFormView::OnPaint(CDC *dc)
{
    RECT r;
    GetClientRect(&r);
    if (vbar_)
        dc->FillSolidRect(RECT {r.right - 16, 0, r.right, r.bottom}, RGB(192, 192, 192));
    if (hbar_)
        dc->FillSolidRect(RECT {0, r.bottom - 16, r.right, r.bottom}, RGB(192, 192, 192));
}

void CDocument::UpdateFrameTitles()
{
    // Each view may sit in a frame of its own, so the title goes to all of them, but only to
    // frames that ask for it with FWS_ADDTOTITLE.
    for (CView *v : views_)
        if (CFrameWnd *f = v->GetParentFrame())
            if (f->GetStyle() & FWS_ADDTOTITLE)
                f->SetWindowText(title_);
}

void CDocument::OnCloseDocument()
{
    // The frames are collected before any is destroyed, because destroying a frame destroys its
    // views, and each view takes itself out of views_. A frame with several views is listed once.
    // The handle is tested again since closing one frame may close another.
    std::vector<CFrameWnd *> frames;
    for (CView *v : views_)
        if (CFrameWnd *f = v->GetParentFrame())
            if (std::find(frames.begin(), frames.end(), f) == frames.end())
                frames.push_back(f);
    CDocTemplate *t = m_pDocTemplate;
    for (CFrameWnd *f : frames)
        if (IsWindow(f->m_hWnd))
            f->DestroyWindow();
    // The template forgets the document before it is deleted. The object is gone when this
    // function returns, so callers must not touch it again.
    if (t)
        t->RemoveDocument(this);
    delete this;
}

void CDocument::ActivateFrame()
{
    if (CView *v = GetFirstView())
        if (CFrameWnd *f = v->GetParentFrame()) {
            f->ShowWindow(SW_SHOW);
            f->SetActiveWindow();
        }
}

void CDocTemplate::AddDocument(CDocument *d)
{
    d->m_pDocTemplate = this;
    docs_.push_back(d);
}
void CDocTemplate::RemoveDocument(CDocument *d) { docs_.erase(std::remove(docs_.begin(), docs_.end(), d), docs_.end()); }

BOOL CDocTemplate::GetDocString(CString &s, DocStringIndex index) const
{
    // Part number index is found by skipping that many line feeds. In the string of resource 301
    // the first part is empty, since it starts with a line feed, and index 4 gives ".jvr". Past
    // the last part s becomes empty and the result is FALSE. A string without line feeds, such as
    // that of 129, has part 0 only.
    std::string all = AfxLoadString(resId_).str();
    size_t at = 0;
    for (int k = 0; k < (int)index && at != std::string::npos; k++)
        at = all.find('\n', at) == std::string::npos ? std::string::npos : all.find('\n', at) + 1;
    s = at == std::string::npos ? std::string() : all.substr(at, all.find('\n', at) - at);
    return !s.IsEmpty();
}

std::vector<std::string> CDocTemplate::FilterExtensions() const
{
    CString all;
    GetDocString(all, filterExt);
    std::vector<std::string> exts;
    std::string e;
    // The loop goes one step past the end and treats that step as a ";", so the last extension is
    // stored by the same code as the others. "*.abc;.xyz" gives ".abc" and ".xyz": a leading star
    // is dropped, and empty entries are skipped.
    for (size_t at = 0; at <= all.str().size(); at++) {
        char c = at < all.str().size() ? all[(int)at] : ';';
        if (c != ';') {
            e += c;
            continue;
        }
        if (!e.empty() && e[0] == '*')
            e.erase(0, 1);
        if (!e.empty())
            exts.push_back(e);
        e.clear();
    }
    return exts;
}

namespace {
// two names of one file (relative, through links), else the same text
bool samePath(const char *a, const char *b)
{
    // The error-code form does not throw. It compares the files themselves, so two spellings of
    // one path match; when the file system cannot answer, the texts decide.
    std::error_code ec;
    bool same = std::filesystem::equivalent(a, b, ec);
    return ec ? strcmp(a, b) == 0 : same;
}
}  // namespace

CDocTemplate::Confidence CDocTemplate::MatchDocType(const char *path, CDocument *&match)
{
    // An open document outranks the extension, because opening the same file again should lead to
    // its window. Documents without a path are new ones and cannot match. Otherwise a known
    // extension gives native and anything else foreign.
    match = nullptr;
    for (CDocument *d : docs_)
        if (!d->GetPathName().IsEmpty() && samePath(d->GetPathName(), path)) {
            match = d;
            return yesAlreadyOpen;
        }
    // The second test refuses a dot that belongs to a folder: in "/a.b/file" the last dot is
    // followed by a slash, so the file has no extension. The comparison ignores case.
    const char *dot = strrchr(path, '.');
    if (dot && !strchr(dot, '/'))
        for (const std::string &ext : FilterExtensions())
            if (strcasecmp(dot, ext.c_str()) == 0)
                return yesAttemptNative;
    return yesAttemptForeign;
}

CDocument *CDocTemplate::OpenDocumentFile(const char *, BOOL visible)
{
    // The document joins the template before the frame exists, so views made along with the frame
    // find a complete document. If no frame can be had, it is taken out of the list again before
    // it is deleted, as docs_ would otherwise keep a dead pointer.
    CDocument *doc = newDoc_ ? newDoc_() : nullptr;
    if (!doc)
        return nullptr;
    AddDocument(doc);
    CFrameWnd *frame = newFrame_ ? newFrame_() : nullptr;
    if (!frame) {
        RemoveDocument(doc);
        delete doc;
        return nullptr;
    }
    // The context travels through LoadChild or LoadFrame to OnCreateClient, which makes the view
    // and ties it to doc. It lives on this stack, and the frames drop their pointer to it before
    // they return.
    CCreateContext ctx;
    ctx.newView = newView_;
    ctx.doc = doc;
    ctx.tmpl = this;
    BOOL ok;
    CWinApp *app = AfxGetApp();
    auto *mdiMain = app ? dynamic_cast<CMDIFrameWnd *>(app->m_pMainWnd) : nullptr;
    if (auto *child = dynamic_cast<CMDIChildWnd *>(frame))
        ok = child->LoadChild(resId_, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, mdiMain, &ctx);
    else
        ok = frame->LoadFrame(resId_, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &ctx);
    if (!ok) {
        RemoveDocument(doc);
        delete doc;
        if (!IsWindow(frame->m_hWnd))
            delete frame;
        return nullptr;
    }
    if (!doc->OnNewDocument()) {
        frame->DestroyWindow();
        return nullptr;
    }
    InitialUpdateFrame(frame, doc, visible);
    return doc;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd *frame, CDocument *doc, BOOL visible)
{
    frame->InitialUpdateFrame(doc, visible);
}

// ---------------------------------------------------------------- dialogs
BOOL CDialog::InitModalIndirect(const DLGTEMPLATE *t, CWnd *parent)
{
    if (!t)
        return FALSE;
    // The template is copied, so the caller's may be a local variable. DoModal refuses to run
    // before this has been called. A null parent keeps the one already set.
    tmplCopy_ = *t;
    haveTemplate_ = true;
    if (parent)
        parent_ = parent;
    return TRUE;
}

static BOOL createDialogWindow(CDialog *d, CWnd *owner)
{
    DWORD style = d->tmplCopy_.style;
    // dialog units of the template follow the base unit of the default font
    int cx = d->tmplCopy_.cx * 6 / 4, cy = d->tmplCopy_.cy * 13 / 8;
    RECT rc {100, 100, 100 + cx, 100 + cy};
    // The window is made hidden and shown only after the font is set and WM_INITDIALOG has filled
    // it, so nobody sees it half built. The initialisation may destroy the window, hence the test
    // after it.
    if (!d->CreateEx(d->tmplCopy_.dwExtendedStyle, "#32770", "", style & ~WS_VISIBLE, rc, owner, 0))
        return FALSE;
    d->SendMessage(WM_SETFONT, (WPARAM)defaultFont(), FALSE);
    BOOL focusDefault = (BOOL)d->SendMessage(WM_INITDIALOG, 0, 0);
    if (!IsWindow(d->m_hWnd))
        return FALSE;
    if (style & WS_VISIBLE || d->IsModal())
        d->ShowWindow(SW_SHOW);
    // The first control that takes the focus has it as the dialog comes up,
    // also when the dialog is shown only later (a modeless one): its own
    // style says whether it shows, not the still hidden dialog around it.
    if (focusDefault)
        for (CWnd *c = d->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
            if ((c->GetStyle() & WS_TABSTOP) && c->IsWindowEnabled() && (c->GetStyle() & WS_VISIBLE)) {
                c->SetFocus();
                break;
            }
    return TRUE;
}

BOOL CDialog::CreateIndirect(const DLGTEMPLATE *t, CWnd *parent)
{
    if (!t)
        return FALSE;
    // Unlike DoModal this returns at once, and the dialog lives on until it is destroyed. modal_
    // has to be false before the window is made, as it decides whether the dialog is shown and
    // what EndDialog does.
    tmplCopy_ = *t;
    haveTemplate_ = true;
    modal_ = false;
    if (parent)
        parent_ = parent;
    return createDialogWindow(this, parent_);
}

int CDialog::DoModal()
{
    if (!haveTemplate_)
        return -1;
    // These are reset before the window is made, because OnInitDialog may already call EndDialog;
    // the loop then ends at once with that result. -1 remains when the dialog could not be
    // created.
    modal_ = true;
    ended_ = false;
    result_ = -1;
    // The top-level window of the parent is disabled, not just the parent, so the whole window
    // behind the dialog takes no input. If it was already disabled, as when dialogs are nested, it
    // is left so at the end.
    CWnd *owner = parent_ ? parent_->GetTopLevelParent() : nullptr;
    bool ownerWasEnabled = owner && owner->IsWindowEnabled();
    if (owner)
        owner->EnableWindow(FALSE);
    HWND me = nullptr;
    if (createDialogWindow(this, owner)) {
        me = m_hWnd;
        winapi::runModal([&] { return ended_ || !IsWindow(me); });
    }
    // The owner is enabled before the dialog goes, because a disabled window cannot take the
    // activation back. It is tested again since it may have been destroyed while the dialog ran.
    if (owner && IsWindow(owner->m_hWnd) && ownerWasEnabled)
        owner->EnableWindow(TRUE);
    if (IsWindow(me))
        DestroyWindow();
    if (owner && IsWindow(owner->m_hWnd))
        owner->SetActiveWindow();
    return result_;
}

BOOL CDialog::OnInitDialog() { return TRUE; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }
void CDialog::EndDialog(int r)
{
    // A modal dialog is only marked as ended: the loop in DoModal sees the flag and destroys the
    // window, so handlers may still use the controls after this call. A modeless dialog is hidden
    // and remains for its owner to destroy.
    result_ = r;
    ended_ = true;
    if (!modal_ && IsWindow(m_hWnd))
        ShowWindow(SW_HIDE);
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_INITDIALOG)
        return OnInitDialog();
    return CWnd::WindowProc(msg, w, l);
}

// Tab and Shift+Tab among the tab stops of a dialog or form (its children
// that are shown, enabled and WS_TABSTOP, in the order they were made):
// from the one that holds the focus to the next, round at the ends; from
// elsewhere to the first (going back, the last). The focus may be inside
// a control (a tree list's tree, a combo box's field): the stop is the
// container's child that holds it. A field reached is selected whole.
static void stepTabStop(CWnd *container, CWnd *focus)
{
    std::vector<CWnd *> stops;
    for (CWnd *c = container->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
        if ((c->GetStyle() & WS_TABSTOP) && c->IsWindowEnabled() && c->IsWindowVisible())
            stops.push_back(c);
    if (stops.empty())
        return;
    CWnd *from = focus;
    // Climbs from the focused window to the direct child of the container. From a focus outside
    // the container it ends at a window that is no stop, and from null it does not move at all;
    // both lead to the first or last stop.
    while (from && from->GetParent() && from->GetParent() != container)
        from = from->GetParent();
    auto it = std::find(stops.begin(), stops.end(), from);
    bool back = GetKeyState(VK_SHIFT) < 0;
    // Going back adds size - 1 instead of taking 1 away, as the index is unsigned. With three
    // stops, forward from 2 gives (2 + 1) % 3 = 0, and back from 0 gives (0 + 2) % 3 = 2.
    size_t i = it != stops.end() ? (it - stops.begin() + (back ? stops.size() - 1 : 1)) % stops.size()
                                 : back ? stops.size() - 1 : 0;
    stops[i]->SetFocus();
    if (auto *e = dynamic_cast<CEdit *>(stops[i]))
        e->SetSel(0, -1);
}

BOOL AfxStepTabStop(CWnd *container, const MSG *m)
{
    if (!container || !m || m->message != WM_KEYDOWN || m->wParam != VK_TAB)
        return FALSE;
    // TRUE is returned even when the container has no stop, so a Tab pressed there is used up and
    // does not reach the control as a character.
    stepTabStop(container, CWnd::FromHandle(m->hwnd));
    return TRUE;
}

BOOL CDialog::OnCommand(WPARAM w, LPARAM)
{
    // The notification code is not looked at, so a button press, Enter and Escape all end in the
    // same two functions. A derived dialog handles its own ids and leaves the rest to this.
    switch (LOWORD(w)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return FALSE;
    }
}

BOOL CDialog::PreTranslateMessage(MSG *m)
{
    if (m->message != WM_KEYDOWN)
        return FALSE;
    CWnd *focus = CWnd::FromHandle(m->hwnd);
    if (m->wParam == VK_RETURN) {
        // A multi-line field that wants Return keeps the key, so the user can start a new line in
        // it; without ES_WANTRETURN, Enter goes to the dialog.
        if (focus && (focus->GetStyle() & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN) &&
            dynamic_cast<CEdit *>(focus))
            return FALSE;
        // a default push button answers Enter with its own command
        for (CWnd *c = GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
            if (dynamic_cast<CButton *>(c) && (c->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON && c->IsWindowEnabled()) {
                // The message is the one a click on the button would send. Enter thus runs the
                // button's own id, such as 1023 for "&Next" in the event search, and IDOK is sent
                // only when no enabled default button exists.
                SendMessage(WM_COMMAND, MAKEWPARAM(c->GetDlgCtrlID(), BN_CLICKED), (LPARAM)c->m_hWnd);
                return TRUE;
            }
        SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
        return TRUE;
    }
    if (m->wParam == VK_ESCAPE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        return TRUE;
    }
    if (m->wParam == VK_TAB) {
        stepTabStop(this, focus);
        return TRUE;
    }
    return FALSE;
}

// Closing the window counts as Cancel, so a dialog that overrides OnCancel gets to decide here as
// well.
void CDialog::OnClose() { SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); }
void CDialog::OnPaint(CDC *) {}
RECT CDialog::NonClientInsets() const
{
    int b = (GetStyle() & (WS_BORDER | WS_THICKFRAME)) && !(GetStyle() & WS_CAPTION) ? 1 : 0;
    return RECT {b, b, b, b};
}

// ---------------------------------------------------------------- application
static CWinApp *theAppPtr = nullptr;

CWinApp::CWinApp(const char *appName)
{
    // The application object registers itself on construction, so it has to exist before
    // AfxWinMain asks for it. If several are made, the last one counts; the destructor clears the
    // pointer only when it still names the object that is going.
    theAppPtr = this;
    if (appName)
        m_pszAppName = appName;
}
CWinApp::~CWinApp()
{
    if (theAppPtr == this)
        theAppPtr = nullptr;
}
CWinApp *AfxGetApp() { return theAppPtr; }
CWnd *AfxGetMainWnd() { return theAppPtr ? theAppPtr->m_pMainWnd : nullptr; }

int CWinApp::Run()
{
    // The loop lasts as long as the main window. When pumpOnce(200) reports nothing handled, the
    // idle work runs, which keeps the tool bars up to date. Messages still waiting after the
    // window has gone are handled before ExitInstance gives the exit code.
    while (m_pMainWnd && IsWindow(m_pMainWnd->m_hWnd)) {
        if (!winapi::pumpOnce(200))
            OnIdle(0);
    }
    winapi::runUntilIdle();
    return ExitInstance();
}
// Idle time brings the tool bars of the main window up to date.
BOOL CWinApp::OnIdle(long)
{
    auto *frame = dynamic_cast<CFrameWnd *>(m_pMainWnd);
    if (!frame || !IsWindow(frame->m_hWnd))
        return FALSE;
    for (CControlBar *b : frame->controlBars_)
        if (auto *tb = dynamic_cast<CToolBar *>(b))
            tb->OnUpdateCmdUI(frame);
    return FALSE;
}
BOOL CWinApp::OnAppCommand(UINT id)
{
    switch (id) {
    case ID_FILE_NEW: OnFileNew(); return TRUE;
    case ID_FILE_OPEN: OnFileOpen(); return TRUE;
    case ID_FILE_PRINT_SETUP: OnFilePrintSetup(); return TRUE;
    default: return FALSE;
    }
}
void CWinApp::OnFileNew()
{
    // The first template added is the one a new document is made from; with none the command does
    // nothing.
    if (!templates_.empty())
        templates_.front()->OpenDocumentFile(nullptr);
}
std::string CWinApp::DocumentFilter() const
{
    // The filter is a list of name and pattern pairs divided by "|", ended by "||". A template
    // named N with the extensions .a and .b adds "N|*.a;*.b|". One without a filter name or
    // without extensions adds nothing, and the entry for all files is there in any case.
    std::string filter;
    for (CDocTemplate *t : templates_) {
        CString name;
        std::string patterns;
        for (const std::string &e : t->FilterExtensions())
            patterns += (patterns.empty() ? "*" : ";*") + e;
        if (t->GetDocString(name, CDocTemplate::filterName) && !patterns.empty())
            filter += name.str() + "|" + patterns + "|";
    }
    return filter + "All files (*)|*||";
}

void CWinApp::OnFileOpen()
{
    std::string path;
    // A queued answer replaces the dialog. An empty one acts like a cancelled dialog, since no
    // document is opened for an empty path.
    if (!winapi::takeAnswer("file", path)) {
        std::string filter = DocumentFilter();
        CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter.c_str(), m_pMainWnd);
        if (dialog.DoModal() != IDOK)
            return;
        path = dialog.GetPathName();
    }
    if (!path.empty())
        OpenDocumentFile(path.c_str());
}

CDocument *CWinApp::OpenDocumentFile(const char *path)
{
    CDocTemplate *best = nullptr;
    CDocument *open = nullptr;
    CDocTemplate::Confidence sure = CDocTemplate::noAttempt;
    for (CDocTemplate *t : templates_) {
        CDocument *match = nullptr;
        CDocTemplate::Confidence c = t->MatchDocType(path, match);
        // Only a strictly higher confidence replaces the best so far, so among equals the template
        // added first wins. An open document is the strongest answer and ends the search.
        if (c > sure) {
            sure = c;
            best = t;
            open = match;
        }
        if (c == CDocTemplate::yesAlreadyOpen)
            break;
    }
    if (!best) {
        std::string said = std::string("Cannot open ") + path + ": no document type takes it";
        AfxMessageBox(said.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    if (open) {
        open->ActivateFrame();
        return open;
    }
    return best->OpenDocumentFile(path);
}
int AfxWinMain(int argc, char **argv)
{
    CWinApp *app = AfxGetApp();
    if (!app)
        return 1;
    // The display is opened before InitInstance, which is where a program makes its windows. If
    // InitInstance fails, the message loop is never entered, but ExitInstance still supplies the
    // exit code.
    winapi::openDisplay();
    app->argv_.assign(argv, argv + argc);
    // the command-line text after the program name, words joined by blanks
    std::string line;
    // Joining loses where one argument ends and the next begins: the two words a and b give the
    // same line as the single argument "a b". argv_ keeps them apart.
    for (int i = 1; i < argc; i++) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    app->m_lpCmdLine = line;
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}

// ---------------------------------------------------------------- message box
namespace {
class MessageBoxDlg : public CDialog {
public:
    std::string title, text;
    std::vector<std::pair<int, std::string>> buttons;
    BOOL OnInitDialog() override
    {
        // the application's title is the box's caption
        SetWindowText(title.c_str());
        CClientDC dc(this);
        // the text's lines, each wrapped at a blank (or, for a word wider
        // than the screen, anywhere) so that the box fits the screen's width
        int most = std::max(200, GetSystemMetrics(SM_CXSCREEN) - 80);
        auto wide = [&](const std::string &t) { return (int)dc.GetTextExtent(t.c_str()).cx; };
        std::vector<std::string> lines;
        size_t from = 0;
        for (;;) {
            size_t nl = text.find('\n', from);
            std::string rest = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
            // The body runs at least once, so an empty line in the text still becomes an empty
            // line in the box. If "aaa bbb" is too wide and "aaa" fits, the cut moves from 7 to
            // the blank at 3, "aaa" is stored, and the rest starts after the blank with "bbb".
            do {
                size_t cut = rest.size();
                // A blank at position 0 is not used as a cut, since an empty piece would bring the
                // loop no further. At least one character is taken each time, so it ends even when
                // a single character is wider than the limit.
                while (cut > 1 && wide(rest.substr(0, cut)) > most) {
                    size_t blank = rest.rfind(' ', cut - 1);
                    cut = blank != std::string::npos && blank > 0 ? blank : cut - 1;
                }
                lines.push_back(rest.substr(0, cut));
                rest = rest.substr(std::min(rest.size(), cut + (cut < rest.size() && rest[cut] == ' ' ? 1 : 0)));
            } while (!rest.empty());
            if (nl == std::string::npos)
                break;
            from = nl + 1;
        }
        int textW = 0;
        for (auto &l : lines)
            textW = std::max(textW, wide(l));
        int lh = std::max(16, (int)dc.GetTextExtent("Ag").cy + 2);
        int textH = lh * (int)lines.size();
        // The width has room for the longest line with 20 pixels on both sides, or for the buttons
        // at 90 each. In height there are 14 pixels above the text, 12 between text and buttons,
        // 24 for the buttons and 14 below: 64 plus the text.
        int w = std::max<int>(textW + 40, 90 * (int)buttons.size() + 20), h = 90 - 26 + textH;
        SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        for (size_t i = 0; i < lines.size(); i++) {
            auto *s = new CStatic;
            int y = 14 + lh * (int)i;
            s->CreateEx(0, "STATIC", lines[i].c_str(), WS_CHILD | WS_VISIBLE, RECT {20, y, w - 20, y + lh}, this,
                        0xFFFF);
        }
        int x = (w - 90 * (int)buttons.size()) / 2, by = 26 + textH;
        for (size_t i = 0; i < buttons.size(); i++) {
            auto *b = new CButton;
            // The first button is the default, so Enter chooses it through
            // CDialog::PreTranslateMessage. Its id is what DoModal returns.
            b->CreateEx(0, "BUTTON", buttons[i].second.c_str(),
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? (DWORD)BS_DEFPUSHBUTTON : (DWORD)BS_PUSHBUTTON),
                        RECT {x, by, x + 80, by + 24}, this, buttons[i].first);
            x += 90;
        }
        CenterWindow();
        return TRUE;
    }
    BOOL OnCommand(WPARAM w, LPARAM) override
    {
        int id = LOWORD(w);
        for (auto &b : buttons)
            if (b.first == id) {
                EndDialog(id);
                return TRUE;
            }
        // Escape and the close box arrive as IDCANCEL, which a box with only an OK button does not
        // have. A single button stands for every way of closing, so such a box then returns IDOK.
        if (id == IDCANCEL || id == IDOK)
            EndDialog(buttons.size() == 1 ? buttons[0].first : id);
        return TRUE;
    }
};

std::vector<std::pair<int, std::string>> buttonsOf(UINT type)
{
    // The order counts beyond the layout: the first button is the default one, and also the result
    // when the box cannot be shown. A type not listed gets a single OK.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
    }
}
}  // namespace

void AfxAbort()
{
    CWinApp *app = AfxGetApp();
    fprintf(stderr, "%s: ended by AfxAbort\n",
            app && !app->m_pszAppName.IsEmpty() ? app->m_pszAppName.c_str() : program_invocation_short_name);
    // abort ends the process without running destructors or exit handlers, so the message is
    // written out first.
    fflush(stderr);
    abort();
}

int AfxMessageBox(const char *text, UINT type, UINT)
{
    CWinApp *app = AfxGetApp();
    std::string t = text ? text : "";
    winapi::lastBox = t;
    winapi::lastBoxType = type;
    // The text also goes to standard error, so that a box nobody sees
    // (no display, a test) still tells its story. An application without a
    // name of its own is the program the user started, named as such.
    std::string title =
        app && !app->m_pszAppName.IsEmpty() ? app->m_pszAppName.c_str() : program_invocation_short_name;
    fprintf(stderr, "%s: %s\n", title.c_str(), t.c_str());
    auto buttons = buttonsOf(type);
    std::string a;
    // A queued answer is taken before the display is touched, so a scripted run needs none. It may
    // be the label in lower case, the label itself or the id as a number: "yes", "Yes" and "6" all
    // give IDYES. Another nonzero number is returned as it is, and anything else means the first
    // button.
    if (winapi::takeAnswer("msgbox", a)) {
        for (auto &b : buttons) {
            std::string lower;
            for (char c : b.second)
                lower += (char)tolower((unsigned char)c);
            if (a == lower || a == b.second || a == std::to_string(b.first))
                return b.first;
        }
        return atoi(a.c_str()) ? atoi(a.c_str()) : buttons.front().first;
    }
    // The box may be needed before AfxWinMain has opened the display, for instance while the
    // program starts. Without a display the first button is taken as the answer, so the caller
    // does not wait for a click that cannot come.
    winapi::openDisplay();
    if (winapi::headless())
        return buttons.front().first;
    MessageBoxDlg dlg;
    dlg.title = title;
    dlg.text = t;
    dlg.buttons = buttons;
    DLGTEMPLATE tmpl {WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 0, 0, 0};
    dlg.InitModalIndirect(&tmpl, AfxGetMainWnd());
    int r = dlg.DoModal();
    // DoModal gives -1 when the box could not be created; the caller then gets the first button's
    // id, as it does without a display.
    return r < 0 ? buttons.front().first : r;
}
