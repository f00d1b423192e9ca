/*
 * Runs a Motif file selection dialog and supplies the file search behind it. VFileSelect::dialog
 * builds the box, points it at a directory and pattern, searches, and returns the chosen path once
 * modal() ends. Each search goes through findFiles or findExecutables into listFiles, and its
 * result stays in the file-level list until the next search replaces it. The OK, Cancel and extra
 * buttons all arrive in fileSelectEvent, which stores the selection before it calls ok(), as
 * dialog reads it afterwards.
 */
#include "views/vdialog.h"
#include "views/vdump.h"
#include "views/vhooks.h"

#include <X11/IntrinsicP.h>
#include <Xm/AtomMgr.h>
#include <Xm/FileSB.h>
#include <Xm/Text.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>
#include <xmtext/xmtext.h>

#include <dirent.h>
#include <regex.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

V_DEFINE_ABSTRACT(VFileSelect, VDialog)

namespace {

// The result of the last search, one set for the whole program: listed holds the paths,
// listedItems the same paths as Motif strings in the same order, listedCount long.
std::vector<std::string> listed;
XmString *listedItems = nullptr;
int listedCount = 0;

// Strings go first, then the array, then the count, so a second call finds nothing left to free.
void freeListed()
{
    for (int i = 0; i < listedCount; i++)
        XmStringFree(listedItems[i]);
    delete[] listedItems;
    listedItems = nullptr;
    listedCount = 0;
    listed.clear();
}

// The caller owns the result and frees it with XmStringFree; null text becomes an empty string.
XmString xms(const char *text) { return XmStringCreateLocalized(const_cast<char *>(text ? text : "")); }

// Gives null for a null string; otherwise the result is the caller's to release with XtFree.
char *text(XmString s)
{
    return views::textOf(s);
}

void relabel(Widget w, const char *key, const char *english)
{
    if (!w)
        return;
    XmString s = xms(views::translate(key, english));
    XtVaSetValues(w, XmNlabelString, s, NULL);
    XmStringFree(s);
}

}  // namespace

namespace views {

// stat follows symbolic links, so a link to a regular file passes while directories, pipes and
// dangling links do not. With kind 1 one execute bit is enough, whether it is the owner's, the
// group's or the others'; it need not be this user's.
bool isValidFile(const char *path, int kind)
{
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return kind != 1 || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

// A reference to the shared list, not a copy: the next search in any file dialog changes what it
// shows.
const std::vector<std::string> &lastFileList() { return listed; }

// Turns a shell-like pattern into an anchored expression, so the whole name has to match. A '@'
// stands for the regex repeat that '*' cannot express here: "[a-z]@" gives "^[a-z]*$", while
// "lib*" gives "^lib.*$". Null gives "^$".
std::string wildcardToRegex(const char *pattern)
{
    std::string r = "^";
    for (const char *p = pattern ? pattern : ""; *p; p++) {
        if (*p == '*')
            r += ".*";
        else if (*p == '?')
            r += '.';
        else if (*p == '@')
            r += '*';
        else
            r += *p;
    }
    return r + "$";
}

}  // namespace views

namespace views {

// Returns full paths in byte order, each made of the directory, a slash and the entry's name. A
// null or empty directory, or one that cannot be opened, gives an empty list.
std::vector<std::string> listFiles(const char *dir, const char *pattern, int kind)
{
    std::vector<std::string> out;
    std::string d = dir ? dir : "";
    if (!d.empty() && d.back() != '/')
        d += '/';
    const Hooks &h = hooks();
    // The program's own matcher is used only when both setup and match are present; with either
    // one absent the built-in regex takes over, and re is compiled in that case alone.
    bool own = h.patternSetup && h.patternMatch;
    regex_t re;
    bool ok = true;
    if (own)
        h.patternSetup(pattern ? pattern : "");
    else
        // An invalid pattern lists nothing rather than everything.
        ok = regcomp(&re, wildcardToRegex(pattern).c_str(), REG_EXTENDED | REG_NOSUB) == 0;
    DIR *dp = ok ? opendir(d.c_str()) : nullptr;
    if (dp) {
        // The list grows as entries come, so a directory that grows while
        // it is read cannot overrun it.
        while (dirent *e = readdir(dp)) {
            bool pass = own ? h.patternMatch(e->d_name) : regexec(&re, e->d_name, 0, nullptr, 0) == 0;
            if (!pass)
                continue;
            std::string full = d + e->d_name;
            // Inserting at the upper bound keeps the list sorted after every entry, so no sort is
            // needed at the end. The entries "." and ".." drop out here, being directories.
            if (isValidFile(full.c_str(), kind))
                out.insert(std::upper_bound(out.begin(), out.end(), full), full);
        }
        closedir(dp);
    }
    // Cleanup follows setup even when the directory did not open. On the regex side, only an
    // expression that compiled may be freed.
    if (own) {
        if (h.patternCleanup)
            h.patternCleanup();
    } else if (ok) {
        regfree(&re);
    }
    return out;
}

}  // namespace views

// The search procedure Motif calls with the directory and pattern to look in. It replaces the
// shared list and hands the box the new items; kind 1 keeps executables only.
void findRequiredFiles(Widget w, XtPointer data, int kind)
{
    freeListed();
    auto *cb = static_cast<XmFileSelectionBoxCallbackStruct *>(data);
    char *dir = text(cb ? cb->dir : nullptr);
    char *pattern = text(cb ? cb->pattern : nullptr);
    listed = views::listFiles(dir, pattern, kind);
    XtFree(dir);
    XtFree(pattern);
    listedCount = static_cast<int>(listed.size());
    listedItems = new XmString[listedCount ? listedCount : 1];
    for (int i = 0; i < listedCount; i++)
        listedItems[i] = xms(listed[i].c_str());
    // XmNlistUpdated tells the box that the search has set its file list. It is set for an empty
    // result too, so that the old files do not stay on show.
    XtVaSetValues(w, XmNfileListItemCount, listedCount, XmNfileListItems, listedCount ? listedItems : nullptr,
                  XmNlistUpdated, True, NULL);
}

void findFiles(Widget w, XtPointer data) { findRequiredFiles(w, data, 0); }
void findExecutables(Widget w, XtPointer data) { findRequiredFiles(w, data, 1); }

// hasAdd_ keeps apart a null label, which disables the extra button, and an empty one, which
// leaves it blank but working.
VFileSelect::VFileSelect(const char *title, VWindow *parent, const char *addLabel, int kind)
    : VDialog(VFrame(), parent), title_(title), addLabel_(addLabel), hasAdd_(addLabel != nullptr), kind_(kind)
{
}

// Creates the box and its shell, then sets labels, fonts, keys and callbacks. The filter button
// gets no callback here, so Motif itself handles it.
void VFileSelect::build(Widget parentWidget)
{
    Widget pw = parent_ && parent_->outer() ? parent_->outer() : parentWidget;
    Arg a[4];
    int n = 0;
    // With XmNautoUnmanage off, a button press does not take the box down, which lets the add
    // actions keep it open. The n++ stands outside XtSetArg because the macro may evaluate its
    // first argument twice.
    XtSetArg(a[n], XmNautoUnmanage, False), n++;
    XtSetArg(a[n], XmNfileSearchProc, kind_ == 1 ? findExecutables : findFiles), n++;
    XtSetArg(a[n], XmNdefaultPosition, False), n++;
    box_ = XmCreateFileSelectionDialog(pw, const_cast<char *>(getName()), a, n);
    shell_ = XtParent(box_);
    // Motif does nothing itself when the window is closed from its frame; the WM_DELETE_WINDOW
    // callback below turns that into cancel().
    XtVaSetValues(shell_, XmNtitle, title_.gets(), XmNdeleteResponse, XmDO_NOTHING, NULL);

    Widget ok = XmFileSelectionBoxGetChild(box_, XmDIALOG_OK_BUTTON);
    Widget cancel = XmFileSelectionBoxGetChild(box_, XmDIALOG_CANCEL_BUTTON);
    Widget filter = XmFileSelectionBoxGetChild(box_, XmDIALOG_APPLY_BUTTON);
    Widget help = XmFileSelectionBoxGetChild(box_, XmDIALOG_HELP_BUTTON);
    Widget filterLabel = XmFileSelectionBoxGetChild(box_, XmDIALOG_FILTER_LABEL);
    Widget dirLabel = XmFileSelectionBoxGetChild(box_, XmDIALOG_DIR_LIST_LABEL);
    Widget selLabel = XmFileSelectionBoxGetChild(box_, XmDIALOG_SELECTION_LABEL);
    Widget listLabel = XmFileSelectionBoxGetChild(box_, XmDIALOG_LIST_LABEL);
    relabel(ok, "PUSHBTTN_OK_TXT", "OK");
    relabel(cancel, "PUSHBTTN_CANCEL_TXT", "Cancel");
    relabel(filter, "LDIA_FILTER_TXT", "Filter");
    relabel(filterLabel, "LDIA_FILTER_TXT", "Filter");
    relabel(dirLabel, "LDIA_DIRECTORIES_TXT", "Directories");
    relabel(selLabel, "LDIA_SELECTION_TXT", "Selection");
    relabel(listLabel, "LDIA_FILES_TXT", "Files");
    XmString s = xms(hasAdd_ ? addLabel_.gets() : "");
    XtVaSetValues(help, XmNlabelString, s, NULL);
    XmStringFree(s);
    if (!hasAdd_) {
        // No extra button: a blank area that does not react.
        XtSetSensitive(help, False);
        XtVaSetValues(help, XmNshadowThickness, 0, NULL);
    }
    if (void *fl = views::hooks().fontList ? views::hooks().fontList() : nullptr)
        for (Widget w : {ok, cancel, filter, help, filterLabel, dirLabel, selLabel, listLabel})
            XtVaSetValues(w, XmNfontList, (XmFontList)fl, NULL);
    // Paths come in UTF-8: the fields and lists show their letters.
    for (int child : {XmDIALOG_TEXT, XmDIALOG_FILTER_TEXT, XmDIALOG_LIST, XmDIALOG_DIR_LIST})
        views::drawLocaleLetters(XmFileSelectionBoxGetChild(box_, child));
    // The fields keep the keys of every other field: Home and End left the
    // text typed for the list's first or last file.
    for (int child : {XmDIALOG_TEXT, XmDIALOG_FILTER_TEXT})
        xmtext::keysAsUsersExpect(XmFileSelectionBoxGetChild(box_, child), xmtext::Use::Field);
    XtAddCallback(box_, XmNokCallback, event, this);
    XtAddCallback(box_, XmNcancelCallback, event, this);
    XtAddCallback(box_, XmNhelpCallback, event, this);
    Atom del = XmInternAtom(XtDisplay(shell_), const_cast<char *>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(shell_, del, [](Widget, XtPointer self, XtPointer) {
        static_cast<VFileSelect *>(self)->cancel();
    }, this);
    setWidget(box_);
}

// Receives a route number and the selected path for the module buttons. While it is null, those
// buttons act like an unknown label: the selection is taken and the dialog confirmed.
void (*VFileSelect::loadRoute)(int, const char *) = nullptr;

void VFileSelect::event(Widget, XtPointer self, XtPointer data) { static_cast<VFileSelect *>(self)->fileSelectEvent(data); }

// One handler serves three callbacks and tells them apart by reason. The extra button is Motif's
// Help button, and its present label decides what it does.
void VFileSelect::fileSelectEvent(XtPointer data)
{
    auto *cb = static_cast<XmFileSelectionBoxCallbackStruct *>(data);
    auto takeSelection = [&] {
        char *t = text(cb->value);
        selection_.puts(t);
        XtFree(t);
    };
    switch (cb->reason) {
    case XmCR_HELP: {
        XmString label = nullptr;
        XtVaGetValues(XmFileSelectionBoxGetChild(box_, XmDIALOG_HELP_BUTTON), XmNlabelString, &label, NULL);
        char *l = text(label);
        // Reading XmNlabelString from the widget yields a copy, which has to be freed here.
        XmStringFree(label);
        // The comparison is with the translated text, so the caller's addLabel must come from the
        // same translations for its action to be recognised.
        bool addDir = l && (strcmp(l, views::translate("ADD_DIRECTORY_TXT", "Add Directory")) == 0 ||
                            strcmp(l, views::translate("ADD_INCLUDE_TXT", "Add Include Directory")) == 0);
        int route = 0;
        if (l && !addDir) {
            const struct {
                const char *key, *english;
                int route;
            } routes[] = {{"DLLS_TXT", "DLLs", RouteDlls},
                          {"ADD_DLL_TXT", "Add DLL", RouteAddDll},
                          {"ADD_MODULE_TXT", "Add module", RouteAddModule}};
            // An empty label is kept from matching, even if a translation is empty.
            for (auto &r : routes)
                if (*l && strcmp(l, views::translate(r.key, r.english)) == 0)
                    route = r.route;
        }
        XtFree(l);
        if (route && loadRoute) {
            char *t = XmTextGetString(XmFileSelectionBoxGetChild(box_, XmDIALOG_TEXT));
            selection_.puts(t);
            XtFree(t);
            loadRoute(route, selection_.gets());
            // Adding a module leaves the dialog open for another choice; the other two routes
            // close it through ok().
            if (route != RouteAddModule)
                ok();
            return;
        }
        if (addDir) {
            // The help reason carries no value: read the selection field.
            char *t = XmTextGetString(XmFileSelectionBoxGetChild(box_, XmDIALOG_TEXT));
            selection_.puts(t);
            XtFree(t);
            if (views::hooks().addDirectory)
                views::hooks().addDirectory(selection_);
            return;   // the dialog stays open
        }
        // Any other label confirms the dialog with the field's text, as OK does.
        char *t = XmTextGetString(XmFileSelectionBoxGetChild(box_, XmDIALOG_TEXT));
        selection_.puts(t);
        XtFree(t);
        ok();
        return;
    }
    case XmCR_OK:
        takeSelection();
        ok();
        return;
    case XmCR_CANCEL:
        cancel();
        return;
    default:
        return;
    }
}

// The box's own width follows its button row, and a project's path (a
// folder under HOME, the project file in it) is longer than the fields
// it gives: the user saw only the path's end. The filter and selection
// fields are made as wide as the longer of their texts, as far as the
// screen holds them, and the box grows with them.
namespace {
// Has to run after the directory, pattern and selection are in place, since it measures the texts
// the fields hold at that moment.
void widenToPaths(Widget box_)
{
    Widget fields[] = {XmFileSelectionBoxGetChild(box_, XmDIALOG_FILTER_TEXT),
                       XmFileSelectionBoxGetChild(box_, XmDIALOG_TEXT)};
    size_t longest = 0;
    for (Widget f : fields) {
        if (!f)
            return;
        char *t = XmTextGetString(f);
        longest = std::max(longest, t ? strlen(t) : 0);
        XtFree(t);
    }
    short columns = 0;
    Dimension width = 0;
    XtVaGetValues(fields[1], XmNcolumns, &columns, XmNwidth, &width, NULL);
    // A column's width as the field has it now; the margins of the box
    // and the window's frame take the rest of the screen.
    int perColumn = columns > 0 && width > columns ? width / columns : 8;
    // With 20 columns over 160 pixels a column is 8 wide, and a 1280 pixel screen fits (1280 - 80)
    // / 8 = 150. A longest path of 60 bytes then asks for 64 columns. The fields are never
    // narrowed.
    int fit = (WidthOfScreen(XtScreen(box_)) - 80) / std::max(perColumn, 1);
    int wanted = std::min(int(longest) + 4, fit);
    if (wanted <= columns)
        return;
    for (Widget f : fields)
        XtVaSetValues(f, XmNcolumns, (short)wanted, NULL);
}
}  // namespace

// Returns a new[] copy of the selection, which the caller releases with delete[], or null when
// there is no display or modal() reports false.
char *VFileSelect::dialog(const char *start, const char *filter, const char *title, VWindow *parent, int x,
                          int y, const char *addLabel, int kind, const char *prompt)
{
    if (!notifier.hasDisplay())
        return nullptr;
    VFileSelect fs(title, parent, addLabel, kind);
    fs.realize();
    // The start is a directory, or a path whose directory is used.
    std::string dir = start ? start : ".";
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        size_t slash = dir.rfind('/');
        // "/home/a/p.prj" gives "/home/a", "/p.prj" keeps its slash and gives "/", and a name
        // without a slash gives ".".
        dir = slash == std::string::npos ? "." : dir.substr(0, slash ? slash : 1);
    }
    XmString dm = xms(dir.c_str()), pm = xms(filter && *filter ? filter : "*");
    XtVaSetValues(fs.box_, XmNdirectory, dm, XmNpattern, pm, NULL);
    XmStringFree(dm);
    XmStringFree(pm);
    XmFileSelectionDoSearch(fs.box_, nullptr);
    // A start that names a file (the project or program chosen last) is
    // offered as the selection: Return takes it again.
    if (start && stat(start, &st) == 0 && S_ISREG(st.st_mode)) {
        XmString sm = xms(start);
        XtVaSetValues(fs.box_, XmNtextString, sm, NULL);
        XmStringFree(sm);
    }
    if (prompt && *prompt) {
        XmString label = xms(prompt);
        XtVaSetValues(fs.box_, XmNselectionLabelString, label, NULL);
        XmStringFree(label);
    }
    widenToPaths(fs.box_);
    // A y of 0 counts as no position given, though an x of 0 is accepted.
    if (x >= 0 && y > 0)
        XtVaSetValues(fs.shell_, XmNx, (Position)x, XmNy, (Position)y, NULL);
    if (views::japanese()) {
        // The box is managed first so that the shell has its real height to add 20 pixels to.
        XtManageChild(fs.box_);
        Dimension h = 0;
        XtVaGetValues(fs.shell_, XmNheight, &h, NULL);
        XtVaSetValues(fs.shell_, XmNheight, (Dimension)(h + 20), NULL);
    }
    if (!fs.modal())
        return nullptr;
    // The copy is needed because selection_ goes away with fs on return; the extra byte is for the
    // terminator.
    char *out = new char[fs.selection_.size() + 1];
    strcpy(out, fs.selection_.gets());
    return out;
}
