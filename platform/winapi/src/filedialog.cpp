// The file and folder chooser: folders and files of one folder read from
// the file system, type filters, a name field that takes paths.
#include "internal.h"
#include "winapi/filedialog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace winapi::detail;

namespace {
// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined counts as not being one.
bool isDir(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
// A link whose target is gone counts as absent, because stat looks at the target and not at the
// link.
bool exists(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}
// "/a/b" gives "/a", while "/a" and "/" both give "/", so climbing upwards stops at the root and
// never yields an empty path.
std::string parentOf(const std::string &p)
{
    size_t s = p.find_last_of('/');
    return s == std::string::npos || s == 0 ? "/" : p.substr(0, s);
}
std::string baseOf(const std::string &p)
{
    size_t s = p.find_last_of('/');
    return s == std::string::npos ? p : p.substr(s + 1);
}
// The root already ends in a slash; without the special case "/" and "etc" would give "//etc".
std::string join(const std::string &d, const std::string &n) { return d == "/" ? "/" + n : d + "/" + n; }
// an absolute path with "." and ".." folded, without a trailing slash
std::string normalize(const std::string &p)
{
    std::string full;
    // A path that OpenFileParse turns down comes back unchanged, so callers still have text to
    // test and to show in a message.
    return OpenFileParse(p.c_str(), full) ? full : p;
}
bool byName(const std::string &a, const std::string &b)
{
    int c = strcasecmp(a.c_str(), b.c_str());
    // Names that differ just in case fall back to a byte comparison, so "A" and "a" have a fixed
    // order whatever order readdir returns them in.
    return c ? c < 0 : a < b;
}
// names in a field: one name as typed, or several each in double quotes
std::vector<std::string> namesIn(const std::string &text)
{
    std::vector<std::string> out;
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return out;
    // Without a leading quote the whole trimmed text is a single name, so spaces inside it
    // survive: my file.txt is one name, not two.
    if (text[first] != '"') {
        size_t last = text.find_last_not_of(' ');
        out.push_back(text.substr(first, last - first + 1));
        return out;
    }
    // Goes from one quoted name to the next and skips what lies between them: "a.txt" "b c.txt"
    // gives a.txt and b c.txt. An empty pair of quotes adds nothing.
    for (size_t at = first; at < text.size();) {
        size_t q = text.find('"', at);
        if (q == std::string::npos)
            break;
        size_t e = text.find('"', q + 1);
        // With the closing quote missing, the rest of the text is taken as the last name.
        if (e == std::string::npos) {
            out.push_back(text.substr(q + 1));
            break;
        }
        if (e > q + 1)
            out.push_back(text.substr(q + 1, e - q - 1));
        at = e + 1;
    }
    return out;
}
}  // namespace

// Splits at the bars and pairs the parts up: "Text|*.txt|All|*.*||" gives (Text, *.txt) and (All,
// *.*). The final "||" may be left out, since the end of the string also ends the list.
std::vector<std::pair<std::string, std::string>> CFileDialog::ParseFilter(const std::string &filter)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < filter.size()) {
        size_t e = filter.find('|', at);
        if (e == std::string::npos)
            e = filter.size();
        if (e == at)  // "||" ends the list
            break;
        parts.push_back(filter.substr(at, e - at));
        at = e + 1;
    }
    // The test on k + 1 leaves an unpaired last part for the step below; with three parts the loop
    // takes 0 and 1 and stops.
    for (size_t k = 0; k + 1 < parts.size(); k += 2)
        out.emplace_back(parts[k], parts[k + 1]);
    if (parts.size() % 2)  // a description without its pattern
        out.emplace_back(parts.back(), "*.*");
    return out;
}

bool CFileDialog::Matches(const std::string &name, const std::string &patterns)
{
    size_t at = 0;
    // The bound is inclusive so that an empty string or an empty tail after the last ";" still
    // gets a pass; such empty patterns match nothing. After the last pattern, at becomes size + 1
    // and the loop ends.
    while (at <= patterns.size()) {
        size_t e = patterns.find(';', at);
        if (e == std::string::npos)
            e = patterns.size();
        std::string p = patterns.substr(at, e - at);
        // For a pattern of blanks alone the search returns npos and this erases everything; the
        // next line then gets npos + 1, which is 0, and erases from the start of an empty string.
        p.erase(0, p.find_first_not_of(' '));
        p.erase(p.find_last_not_of(' ') + 1);
        // "*.*" is handled apart because fnmatch would demand a real dot and drop names such as
        // Makefile. Other patterns are case-sensitive, and FNM_PERIOD keeps wildcards from
        // matching a leading dot.
        if (p == "*.*" || p == "*" || (!p.empty() && fnmatch(p.c_str(), name.c_str(), FNM_PERIOD) == 0))
            return true;
        at = e + 1;
    }
    return false;
}

CFileDialog::CFileDialog(BOOL open, const char *defExt, const char *fileName, DWORD flags, const char *filter,
                         CWnd *parent)
    : CDialog(parent), flags_(flags), open_(open != 0), defExt_(defExt ? defExt : ""),
      fileName_(fileName ? fileName : "")
{
    filters_ = ParseFilter(filter && *filter ? filter : "All Files (*.*)|*.*||");
    // A filter that starts with a bar parses to nothing. OnInitDialog takes filters_.front(), so
    // the list must hold at least one entry.
    if (filters_.empty())
        filters_.emplace_back("All Files (*.*)", "*.*");
    readOnly_ = (flags & OFN_READONLY) != 0;
}
CFileDialog::~CFileDialog() {}

int CFileDialog::DoModal()
{
    // The object can be run again; a cancelled run must not leave the paths of an earlier one
    // behind.
    paths_.clear();
    // The template carries no size and no controls. OnInitDialog sets the size and builds the
    // controls.
    DLGTEMPLATE t {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 0, 0, 0};
    InitModalIndirect(&t, parent_);
    int r = CDialog::DoModal();
    // as the platform's chooser does, the process moves to the folder of
    // the chosen files unless asked not to
    if (r == IDOK && !folders_ && !(flags_ & OFN_NOCHANGEDIR) && chdir(dir_.c_str()) != 0)
        fprintf(stderr, "cannot change to the folder %s: %s\n", dir_.c_str(), strerror(errno));
    return r;
}

BOOL CFileDialog::OnInitDialog()
{
    // The extra 22 units make room for the read-only check box: with y at 266 in its row, the type
    // list ends at 314 and the box at 338.
    const int W = 500, H = folders_ || (flags_ & OFN_HIDEREADONLY) ? 330 : 352;
    SetWindowPos(nullptr, 0, 0, W, H, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowText(!title_.empty() ? title_.c_str() : folders_ ? "Browse for Folder" : open_ ? "Open" : "Save As");
    HFONT font = GetFont();
    auto make = [&](CWnd *w, const char *cls, const char *text, DWORD style, RECT r, int id, DWORD ex = 0) {
        w->CreateEx(ex, cls, text, WS_CHILD | WS_VISIBLE | style, r, this, id);
        w->SetFont(font, FALSE);
    };
    int y = 8;
    if (folders_) {
        make(new CStatic, "STATIC", prompt_.empty() ? "Please select a folder below:" : prompt_.c_str(), 0,
             RECT {10, y, W - 10, y + 18}, kPrompt);
        y += 22;
    }
    make(new CStatic, "STATIC", "Look in:", 0, RECT {10, y, 80, y + 18}, 0xFFFF);
    folderText = new CStatic;
    make(folderText, "STATIC", "", 0, RECT {84, y, W - 10, y + 18}, kFolderText);
    y += 24;
    int listBottom = y + 190;
    // The folder list takes the full width when choosing folders. Otherwise it shares the row with
    // the file list, which exists just in that mode, as do the type list and the read-only box.
    folders = new CListBox;
    make(folders, "LISTBOX", "", (DWORD)WS_TABSTOP | LBS_NOTIFY, RECT {10, y, folders_ ? W - 10 : 190, listBottom},
         kFolderList);
    if (!folders_) {
        files = new CListBox;
        DWORD sel = (flags_ & OFN_ALLOWMULTISELECT) ? (DWORD)LBS_EXTENDEDSEL : 0u;
        make(files, "LISTBOX", "", (DWORD)WS_TABSTOP | LBS_NOTIFY | sel, RECT {198, y, W - 10, listBottom}, kFileList);
    }
    y = listBottom + 10;
    make(new CStatic, "STATIC", folders_ ? "Folder:" : "File name:", 0, RECT {10, y + 2, 90, y + 20}, 0xFFFF);
    name = new CEdit;
    make(name, "EDIT", fileName_.c_str(), WS_TABSTOP | WS_BORDER, RECT {94, y, W - 110, y + 24}, kNameEdit,
         WS_EX_CLIENTEDGE);
    auto *ok = new CButton;
    make(ok, "BUTTON", okTitle_.empty() ? (folders_ ? "OK" : open_ ? "Open" : "Save") : okTitle_.c_str(),
         (DWORD)WS_TABSTOP | BS_DEFPUSHBUTTON, RECT {W - 100, y, W - 10, y + 26}, IDOK);
    y += 34;
    auto *cancel = new CButton;
    make(cancel, "BUTTON", "Cancel", WS_TABSTOP, RECT {W - 100, y, W - 10, y + 26}, IDCANCEL);
    if (!folders_) {
        make(new CStatic, "STATIC", "Files of type:", 0, RECT {10, y + 2, 90, y + 20}, 0xFFFF);
        types = new CListBox;
        make(types, "LISTBOX", "", (DWORD)WS_TABSTOP | LBS_NOTIFY, RECT {94, y, W - 110, y + 48}, kTypeList);
        for (auto &f : filters_)
            types->AddString(f.first.c_str());
        types->SendMessage(LB_SETCURSEL, 0);
        // Set before the first enter() below, which fills the file list through this pattern.
        pattern_ = filters_.front().second;
        if (!(flags_ & OFN_HIDEREADONLY)) {
            readOnlyBox = new CButton;
            make(readOnlyBox, "BUTTON", "Open as read-only", (DWORD)WS_TABSTOP | BS_AUTOCHECKBOX,
                 RECT {94, y + 54, W - 110, y + 72}, kReadOnlyCheck);
            readOnlyBox->SendMessage(BM_SETCHECK, readOnly_ ? 1 : 0);
        }
    }
    if (!searchFile_.empty())
        ok->EnableWindow(FALSE);  // the folder that holds the file ends it
    // where it starts: the initial folder (from "~" or the current
    // directory when not absolute) if there is one, else the current directory
    char cwd[4096];
    // dir_ has to be valid before resolve() is called, since a relative initial folder is joined
    // onto it.
    dir_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    std::string start = initialDir_.empty() ? dir_ : resolve(initialDir_);
    if (!isDir(start))
        start = dir_;
    // A folder can exist and still not be readable; enter() then reports it and the root is tried
    // instead.
    if (!enter(start))
        enter("/");
    // over its owner, but whole on the screen with room above it for a
    // window manager's caption (an owner at the top would push that off)
    CenterWindow();
    RECT at;
    GetWindowRect(&at);
    // On a screen 1024 wide, left is kept within 8 and 516. The inner max matters on a small
    // screen: at 480 the upper limit would be -28, below the lower one, which std::clamp does not
    // allow.
    SetWindowPos(nullptr, std::clamp((int)at.left, 8, std::max(8, GetSystemMetrics(SM_CXSCREEN) - W - 8)),
                 std::clamp((int)at.top, 40, std::max(40, GetSystemMetrics(SM_CYSCREEN) - H - 8)), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    name->SetFocus();
    name->SetSel(0, -1);
    // FALSE tells the dialog code that the focus has been set here and must be left alone.
    return FALSE;
}

// Shows folder d. The folder is opened before anything is changed, so on failure the lists, the
// field and dir_ still describe the previous folder.
bool CFileDialog::enter(const std::string &d)
{
    DIR *dp = opendir(d.c_str());
    if (!dp) {
        refuse("Cannot open the folder \"" + d + "\": " + strerror(errno) + ".");
        return false;
    }
    std::vector<std::string> dirs;
    for (dirent *e; (e = readdir(dp));) {
        std::string n = e->d_name;
        // Skipping names with a leading dot hides dot folders and also drops "." and ".."; the way
        // up is added separately below.
        if (n[0] != '.' && isDir(join(d, n)))
            dirs.push_back(n);
    }
    closedir(dp);
    std::sort(dirs.begin(), dirs.end(), byName);
    dir_ = d;
    folderText->SetWindowText(d.c_str());
    folders->SendMessage(LB_RESETCONTENT);
    if (d != "/")
        folders->SendMessage(LB_SETITEMDATA, folders->AddString(".."), 1);
    for (auto &n : dirs)
        folders->SendMessage(LB_SETITEMDATA, folders->AddString(n.c_str()), 1);
    // When choosing folders the field follows the folder shown. When choosing files it is left
    // alone, so a name already typed survives a change of folder.
    if (folders_) {
        name->SetWindowText(d.c_str());
        // Reaching the folder that holds the wanted file is the answer itself. This can happen
        // during OnInitDialog, when the starting folder already holds it.
        if (!searchFile_.empty() && exists(join(d, searchFile_))) {
            paths_ = {d};
            EndDialog(IDOK);
        }
    } else {
        fillFiles();
    }
    return true;
}

void CFileDialog::fillFiles()
{
    // Cleared before the folder is opened, so an unreadable folder leaves an empty list rather
    // than the files of the previous one.
    files->SendMessage(LB_RESETCONTENT);
    DIR *dp = opendir(dir_.c_str());
    if (!dp)
        return;
    std::vector<std::string> names;
    for (dirent *e; (e = readdir(dp));) {
        std::string n = e->d_name;
        // Whatever is not a folder is listed, including links whose target is gone.
        if (n[0] != '.' && !isDir(join(dir_, n)) && Matches(n, pattern_))
            names.push_back(n);
    }
    closedir(dp);
    std::sort(names.begin(), names.end(), byName);
    for (auto &n : names)
        files->AddString(n.c_str());
}

void CFileDialog::nameFromSelection()
{
    auto sel = files->GetSelectedItems();
    std::string text;
    // One name is written bare and several are quoted, the two forms namesIn() reads back:
    // selecting a.txt and b.txt gives "a.txt" "b.txt". With nothing selected the field is emptied.
    if (sel.size() == 1) {
        text = files->GetText(sel[0]);
    } else {
        for (int i : sel)
            text += (text.empty() ? "\"" : " \"") + files->GetText(i) + "\"";
    }
    name->SetWindowText(text.c_str());
}

std::string CFileDialog::resolve(const std::string &typed) const
{
    std::string p = typed;
    // Just "~" and "~/..." are expanded; "~name" is an ordinary relative name.
    if (p == "~" || p.rfind("~/", 0) == 0) {
        const char *home = getenv("HOME");
        p = std::string(home ? home : "") + p.substr(1);
    }
    // With dir_ "/home/u", "../x" becomes "/home/x". If HOME is not set, "~" leaves an empty
    // string, which resolves to the current folder.
    return normalize(p[0] == '/' ? p : join(dir_, p));
}

void CFileDialog::refuse(const std::string &text)
{
    // The handle is kept in a local because the message box runs its own message loop, during
    // which this window may be destroyed. After that no member may be touched, hence the IsWindow
    // test.
    HWND me = m_hWnd;
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    if (!IsWindow(me))
        return;
    SetActiveWindow();
    if (name) {
        name->SetFocus();
        name->SetSel(0, -1);
    }
}

// Called with choose true for the OK button and false for Return in the field, which first shows a
// new folder and does not accept it yet.
void CFileDialog::typedFolder(bool choose)
{
    std::string text = name->GetWindowText().str();
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        // nothing typed: the folder selected in the list, else the one shown
        int i = folders->GetCurSel();
        // A selected ".." counts as no selection here and gives the folder shown, not its parent.
        std::string pick = i >= 0 && folders->GetText(i) != ".." ? join(dir_, folders->GetText(i)) : dir_;
        if (choose) {
            paths_ = {pick};
            EndDialog(IDOK);
        } else {
            enter(pick);
        }
        return;
    }
    std::string p = resolve(text.substr(first, text.find_last_not_of(' ') - first + 1));
    if (!isDir(p)) {
        refuse("The folder \"" + p + "\" does not exist.\nCheck the path and try again.");
        return;
    }
    // Return on a different folder just goes there. A second Return finds p equal to dir_ and
    // falls through to accept it.
    if (!choose && p != dir_) {
        enter(p);
        return;
    }
    // While a file is being searched for, a typed folder does not end the dialog here; that is
    // left to the check in enter().
    if (searchFile_.empty()) {
        paths_ = {p};
        EndDialog(IDOK);
    }
}

void CFileDialog::typedNames()
{
    std::vector<std::string> names = namesIn(name->GetWindowText().str());
    if (names.empty()) {
        MessageBeep(0);
        return;
    }
    // A lone name may also navigate: a pattern refilters the list and a folder is entered, both
    // without ending the dialog. Among several names neither is done.
    if (names.size() == 1) {
        std::string p = resolve(names[0]);
        std::string base = baseOf(p);
        if (base.find_first_of("*?[") != std::string::npos) {
            // a pattern: the files of its folder that pass it
            std::string d = parentOf(p);
            if (!isDir(d)) {
                refuse("The folder \"" + d + "\" does not exist.\nCheck the path and try again.");
                return;
            }
            // enter() fills the list with the old pattern, so the list is filled again below once
            // the new one is set.
            if (d != dir_ && !enter(d))
                return;
            pattern_ = base;
            // The typed pattern belongs to none of the listed types, so no type stays selected. It
            // holds until a type is picked.
            types->SendMessage(LB_SETCURSEL, (WPARAM)-1);
            fillFiles();
            name->SetWindowText("");
            return;
        }
        if (isDir(p)) {
            if (enter(p))
                name->SetWindowText("");
            return;
        }
    }
    if (names.size() > 1 && !(flags_ & OFN_ALLOWMULTISELECT)) {
        refuse("Only one file can be chosen here.");
        return;
    }
    std::vector<std::string> chosen;
    // Names are checked in turn and gathered in a local list. A refusal or a "no" at any name
    // returns with the dialog open and paths_ untouched.
    for (auto &n : names) {
        std::string p = resolve(n);
        if (!isDir(parentOf(p))) {
            refuse("The folder \"" + parentOf(p) + "\" does not exist.\nCheck the path and try again.");
            return;
        }
        if (isDir(p)) {
            refuse("\"" + p + "\" is a folder, not a file.");
            return;
        }
        // With the extension "txt", "report" becomes "report.txt" while "v1.2" stays as it is,
        // because any dot counts as an extension. This comes before the existence test, so the
        // tests and questions below concern the final name.
        if (!defExt_.empty() && baseOf(p).find('.') == std::string::npos)
            p += "." + defExt_;
        bool there = exists(p);
        if (!there && (flags_ & OFN_FILEMUSTEXIST)) {
            refuse(p + "\nFile not found.\nCheck the file name and try again.");
            return;
        }
        if (!there && (flags_ & OFN_CREATEPROMPT) &&
            AfxMessageBox((p + "\nThis file does not exist.\nDo you want to create it?").c_str(),
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        struct stat st;
        // This looks at the permission bits, not at what the current user may do: mode 0444 is
        // refused, 0644 is not.
        if (there && (flags_ & OFN_NOREADONLYRETURN) && stat(p.c_str(), &st) == 0 && !(st.st_mode & 0222)) {
            refuse(p + "\nThis file is read-only.\nUse a different name.");
            return;
        }
        if (there && !open_ && (flags_ & OFN_OVERWRITEPROMPT) &&
            AfxMessageBox((p + " already exists.\nDo you want to replace it?").c_str(), MB_YESNO | MB_ICONEXCLAMATION) !=
                IDYES)
            return;
        chosen.push_back(p);
    }
    // names was not empty and each one that passed was added, so chosen.front() below is valid.
    paths_ = chosen;
    if (readOnlyBox)
        readOnly_ = readOnlyBox->SendMessage(BM_GETCHECK) != 0;
    // the answer's folder is the one of its files
    dir_ = parentOf(chosen.front());
    // dir_ must be set by now: DoModal changes the process to that folder once the dialog has
    // ended with IDOK.
    EndDialog(IDOK);
}

void CFileDialog::OnOK()
{
    if (folders_)
        typedFolder(true);
    else
        typedNames();
}

BOOL CFileDialog::PreTranslateMessage(MSG *m)
{
    if (m->message == WM_KEYDOWN && m->wParam == VK_RETURN) {
        CWnd *focus = CWnd::FromHandle(m->hwnd);
        // Return is caught here before the base class sees it and is consumed even when no folder
        // is selected.
        if (focus == folders) {  // Return on a folder enters it
            int i = folders->GetCurSel();
            if (i >= 0)
                enter(folders->GetText(i) == ".." ? parentOf(dir_) : join(dir_, folders->GetText(i)));
            return TRUE;
        }
        if (focus == name && folders_) {
            typedFolder(false);
            return TRUE;
        }
        // With no file selected, Return in the file list does nothing; with a selection it goes on
        // to the base class.
        if (focus == files && files->GetSelectedItems().empty())
            return TRUE;
    }
    return CDialog::PreTranslateMessage(m);
}

BOOL CFileDialog::OnCommand(WPARAM w, LPARAM l)
{
    int id = LOWORD(w), code = HIWORD(w);
    if (id == kFolderList && code == LBN_DBLCLK) {
        int i = folders->GetCurSel();
        if (i >= 0)
            enter(folders->GetText(i) == ".." ? parentOf(dir_) : join(dir_, folders->GetText(i)));
        return TRUE;
    }
    // A single click when choosing folders writes the path into the field without entering the
    // folder, though it ends the dialog if the searched file is there.
    if (id == kFolderList && code == LBN_SELCHANGE && folders_) {
        int i = folders->GetCurSel();
        std::string p = i < 0 ? dir_ : folders->GetText(i) == ".." ? parentOf(dir_) : join(dir_, folders->GetText(i));
        name->SetWindowText(p.c_str());
        if (!searchFile_.empty() && exists(join(p, searchFile_))) {
            paths_ = {p};
            EndDialog(IDOK);
        }
        return TRUE;
    }
    if (id == kFileList && code == LBN_SELCHANGE) {
        nameFromSelection();
        return TRUE;
    }
    if (id == kFileList && code == LBN_DBLCLK) {
        // The field is refreshed first because typedNames() reads its names from there and not
        // from the list.
        nameFromSelection();
        typedNames();
        return TRUE;
    }
    if (id == kTypeList && code == LBN_SELCHANGE) {
        int i = types->GetCurSel();
        // The type list was filled from filters_ in order and without sorting, so a row number is
        // also an index into filters_.
        if (i >= 0 && i < (int)filters_.size()) {
            pattern_ = filters_[i].second;
            fillFiles();
        }
        return TRUE;
    }
    return CDialog::OnCommand(w, l);
}
