/*
 * Shows a list of names in a window, lets the user mark or pick among them, and hands the outcome
 * to an owner as an included and an excluded list. One class serves three kinds: libraries and
 * modules carry an "x" marker when excluded, while for files the selected line is the included
 * one. The list box itself holds the state: initialise() builds the window and unpack() fills it,
 * the commands change only lines and markers, and exit() reads everything back. The owner is
 * called once, after which further exits do nothing.
 */
#include "navsource/loadinfo.h"

#include <navinfo/listwarn.h>

#include <appstate/appsel_flags.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navbase/vgstring.h>
#include <navkit/navkit.h>
#include <navwidgets/icons.h>
#include <navwidgets/tbars.h>
#include <views/vdialog.h>
#include <views/vstring.h>

#include <X11/IntrinsicP.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern VClass InfoCls;
V_DEFINE_CLASS(LoadInfo, Info)

namespace {

const char kSource[] = "loadinfo";
// Width of the marker field in front of each name: "x" or a blank, then four blanks. name_at()
// cuts off the same number of characters, so the list's indentation and this constant must agree.
const int kMarkerColumn = 5;
const char kGeometry[] = "Load Information";
const char kDownload[] = "Download";

// Menus of the description files, by number.
enum { kMenuDismiss = 0, kMenuActions = 1, kMenuFind = 2, kMenuDllPopup = 3, kMenuModulePopup = 4,
       kMenuFilePopup = 5 };

// Shows the table's text for the key in a dialog when both an error handler and the text exist;
// otherwise it reports the text, or the bare key, as a fault.
void warn(const char *key)
{
    const GString *text = GStringTables::GetGString(2, key);   // the table's own
    if (error_handler && text)
        error_handler->warning_dialog(text);
    else
        report_fault(kSource, __LINE__, "%s", text && text->text() ? text->text() : key);
}

// A copy of a name as a kit string for the lists handed back.
VString *item(const std::string &name) { return new VString(name.c_str()); }

// Takes the pointer by reference and nulls it, so a second call does nothing. exit() and the
// destructor can therefore both free the same members.
void free_list(VOrdCollect *&c)
{
    if (c) {
        c->freeContents();
        delete c;
        c = nullptr;
    }
}

// Gives null for a null collection or entry; exit() reads a null at position 0 as "no file
// chosen". The text belongs to the collection and is gone once that is freed.
const char *str_at(VOrdCollect *c, int i)
{
    auto *s = static_cast<VString *>(c ? c->idAt(i) : nullptr);
    return s ? s->gets() : nullptr;
}

}  // namespace

// Both ways of adding a name pass through here before the name reaches the list. Null is refused
// silently, a semicolon with a fault report.
bool load_item_acceptable(const char *name)
{
    if (!name)
        return false;
    if (strchr(name, ';')) {
        report_fault(kSource, __LINE__, "the name \"%s\" holds a \";\", which would split a list item; not added",
                     name);
        return false;
    }
    return true;
}

const char *loadinfo_menu_file(int kind) { return kind == kLoadFiles ? "zrldinfo" : "loadinfo"; }

LoadInfo::LoadInfo() = default;

// Takes over the added list, which the destructor frees; the included and excluded lists are only
// read. A null added list is replaced by an empty one because add_selected_dlls() writes to it
// without a test.
LoadInfo::LoadInfo(VWindow *parent, VOrdCollect *excluded, VOrdCollect *included, VOrdCollect *added,
                   LoadListOwner *owner)
    : Info(parent, nullptr, OwnerLoadInfo), owner_(owner), added_(added), kind_(kLoadDlls), parent_(parent),
      can_add_(1)
{
    if (!added_)
        added_ = new VOrdCollect;
    initialise(included, excluded);
}

// Any kind other than kLoadFiles is treated as kLoadModules, and only kLoadFiles may add names.
LoadInfo::LoadInfo(VWindow *parent, VOrdCollect *excluded, VOrdCollect *included, LoadListOwner *owner, int kind)
    : Info(parent, nullptr, OwnerLoadInfo), owner_(owner), kind_(kind == kLoadFiles ? kLoadFiles : kLoadModules),
      parent_(parent), can_add_(kind == kLoadFiles ? 1 : 0)
{
    initialise(included, excluded);
}

LoadInfo::~LoadInfo()
{
    if (!list)
        return;   // the registry's empty instance
    // Withdraws the callback registered in initialise(), which holds this pointer and must not run
    // after the window is gone.
    forget_at_ending(this);
    savesize();
    free_list(added_);
    free_list(included_);
    free_list(excluded_);
}

void LoadInfo::getsize(int *x, int *y, int *w, int *h)
{
    *x = 50, *y = 50, *w = 255, *h = 300;
    profile_geometry(kGeometry, x, y, w, h);
}

void LoadInfo::savesize() { save_profile_geometry(this, kGeometry); }

// Rows stand in the order of the kMenu numbers, and the position within a row is the item number
// used by enable() and useAlternateName(). Moving an entry means changing those calls too.
const VizoMenuMethods &LoadInfo::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(LoadInfo, m_exit)},
        {menuMethod(LoadInfo, include_all), menuMethod(LoadInfo, exclude_all), menuMethod(LoadInfo, include_selected),
         menuMethod(LoadInfo, exclude_selected), menuMethod(LoadInfo, m_add), menuMethod(LoadInfo, m_ok),
         menuMethod(LoadInfo, m_cancel)},
        {menuMethod(LoadInfo, m_find), menuMethod(LoadInfo, m_repeat_find)},
        {menuMethod(LoadInfo, m_include_exclude), menuMethod(LoadInfo, m_remove)},
        {menuMethod(LoadInfo, m_include_exclude)},
        {menuMethod(LoadInfo, m_include_exclude), menuMethod(LoadInfo, m_remove)},
    };
    return table;
}

// The steps depend on each other: the frame needs the measured lines, the toolbar and list need
// the frame, and unpack() needs a list whose indentation is already set.
void LoadInfo::initialise(VOrdCollect *included, VOrdCollect *excluded)
{
    static const char *const titles[] = {"", "DLLSLIST_TITLE", "MODULESLIST_TITLE", "MODULES_TITLE"};
    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    // Until the user sizes it, the window opens wide enough for its
    // lines: a library's path cut at the default width showed only the
    // folders all lines share, never the library's own name.
    std::vector<std::string> lines;
    // Measured lines get the same five leading characters that the marker field takes on screen,
    // so the width allows for it; file lines have no such field.
    const std::string marks = kind_ == kLoadFiles ? "" : "x" + std::string(kMarkerColumn - 1, ' ');
    for (VOrdCollect *names : {included, excluded})
        for (int i = 0; names && i < names->count(); ++i)
            lines.push_back(marks + str_at(names, i));
    widen_for_lines(kGeometry, lines, &x, &y, &w, &h);
    (*this)(VFrame(x, y, w, h), StyleCaption | StyleSizable | StyleCloseBox);
    // Keeps the size even if the program ends with the window still open; the destructor saves it
    // in the ordinary case.
    keep_at_ending(this, [this] { savesize(); });
    const GString *format = GStringTables::GetGString(0, "TITLE_FORMAT");   // the table's own
    // kind_ indexes the titles directly, slot 0 being a filler, as in the array in list_popup(). A
    // new kind needs an entry in both.
    std::string kindTitle = table_string(0, titles[kind_]);
    if (format && !kindTitle.empty()) {
        std::unique_ptr<VString> title(VGString::gsprintf(format, kindTitle.c_str()));
        if (title)
            setTitle(title->gets());
    }

    menus = new VizoMenuCollection(loadinfo_menu_file(kind_), this, menuMethods());
    if (kind_ != kLoadDlls) {
        menus->useAlternateName(kMenuActions, 4, 1);
        if (kind_ == kLoadModules)
            menus->enable(kMenuActions, 0, 1, 4);
    }
    create_toolbar();
    create_listbox(w, h);
    list->allow_popup_menu(this, OwnerLoadInfo);
    if (kind_ != kLoadFiles) {
        list->set_indentation(kMarkerColumn);
        list->set_selection_method(3);
    }
    list->set_font(QRKListBox::default_fontname(), QRKListBox::default_fontsize());
    do_attachments();
    unpack(included, excluded);
    show();
    if (view_icons)
        view_icons->setIconForView(this, 0);
    bringToTop();
}

void LoadInfo::create_toolbar()
{
    if (kind_ == kLoadDlls)
        toolbar = new DLLVToolBar;
    else if (kind_ == kLoadFiles)
        toolbar = new FLEVToolBar;
    else
        toolbar = new MSVToolBar;
    toolbar->setup_data();
    toolbar->create(this);
    const struct {
        const char *name;
        method m;
        bool marking;
    } buttons[] = {
        {"EXVInAllBtn", methodOf(LoadInfo, include_all), true},
        {"EXVExAllBtn", methodOf(LoadInfo, exclude_all), true},
        {"EXVInSelBtn", methodOf(LoadInfo, include_selected), true},
        {"EXVExSelBtn", methodOf(LoadInfo, exclude_selected), true},
    };
    // Marking buttons are wired only for the kinds that have markers. Each lookup is tested, so a
    // toolbar without a given button is simply passed over.
    for (auto &b : buttons)
        if (kind_ != kLoadFiles)
            if (LToolBarButton *button = toolbar->button(b.name))
                button->set_callback(this, b.m);
    if (can_add_)
        if (LToolBarButton *button = toolbar->button("DLLVAddDLLs"))
            button->set_callback(this, methodOf(LoadInfo, m_add));
    if (kind_ == kLoadFiles) {
        if (LToolBarButton *button = toolbar->button("OKVOkBtn"))
            button->set_callback(this, methodOf(LoadInfo, m_ok));
        if (LToolBarButton *button = toolbar->button("OKVCancelBtn"))
            button->set_callback(this, methodOf(LoadInfo, m_cancel));
    }
}

void LoadInfo::create_listbox(int w, int h)
{
    // The toolbar has the top 30 pixels; with h = 300 the list runs from 30 down to 300.
    Info::create_listbox(this, nullptr, 30, w, h - 30, 0, OwnerLoadInfo);
    list->uponClick(this, nullptr, methodOf(Info, listDefault));
}

// Only a file list treats this as confirmation, going through the same checks as OK.
void LoadInfo::doubleclick(int)
{
    if (kind_ == kLoadFiles)
        ok();
}

// Puts both collections into one list, then restores their difference: for files the included
// names are selected, for the other kinds the excluded ones get an "x".
void LoadInfo::unpack(VOrdCollect *included, VOrdCollect *excluded)
{
    auto insert = [&](const char *name) {
        // The list takes a writable buffer, so the name is copied together with its terminating
        // NUL.
        std::vector<char> copy(name, name + strlen(name) + 1);
        return list->QRKinsertString(copy.data());
    };
    for (int i = 0; included && i < included->count(); ++i)
        insert(str_at(included, i));
    for (int i = 0; excluded && i < excluded->count(); ++i)
        insert(str_at(excluded, i));
    // Marks by name once every line is in: inserting moves lines.
    VOrdCollect *marked = kind_ == kLoadFiles ? included : excluded;
    for (int i = 0; marked && i < marked->count(); ++i)
        for (int line = 0; line < list->count(); ++line)
            if (name_at(line) == str_at(marked, i)) {
                if (kind_ == kLoadFiles)
                    list->selectItem(line);
                else
                    list->place_marker('x', line);
                break;
            }
}

// Gives the name without its marker field: "x    libm.so" becomes "libm.so". Lines of five
// characters or fewer give an empty string, and file lines come back whole.
std::string LoadInfo::name_at(int line)
{
    std::string s = list ? list->stringAt(line).gets() : "";
    if (kind_ != kLoadFiles)
        s = s.size() > size_t(kMarkerColumn) ? s.substr(kMarkerColumn) : std::string();
    return s;
}

void LoadInfo::list_popup(QRKListBox *, int line, int, int sx, int sy)
{
    set_popup_line(line);
    altermenu(line);
    static const int popup[] = {0, kMenuDllPopup, kMenuModulePopup, kMenuFilePopup};
    if (menus)
        menus->popupAt(popup[kind_], sx, sy);
}

// Fits the popup to the line under the pointer: the wording of the include/exclude item follows
// the marker, and for libraries one item is enabled only if the name is in added_.
void LoadInfo::altermenu(int line)
{
    if (kind_ == kLoadFiles || !menus)
        return;
    bool excluded = list->stringAt(line).gets()[0] == 'x';
    std::string name = name_at(line);
    if (kind_ == kLoadDlls) {
        bool added = false;
        for (int i = 0; added_ && i < added_->count(); ++i)
            added = added || name == str_at(added_, i);
        menus->enable(kMenuDllPopup, added ? 1 : 0, 1, 1);
        menus->useAlternateName(kMenuDllPopup, 0, excluded ? 1 : 0);
    } else {
        menus->useAlternateName(kMenuModulePopup, 0, excluded ? 1 : 0);
    }
}

// Flips the marker of the popup's line. The marker is the only record of the change until exit()
// reads it.
void LoadInfo::include_exclude()
{
    if (kind_ == kLoadFiles || popup_line < 0 || popup_line >= list->count())
        return;
    bool excluded = list->stringAt(popup_line).gets()[0] == 'x';
    list->place_marker(excluded ? ' ' : 'x', popup_line);
}

// Sets the marker instead of flipping it, so repeating the command changes nothing. With
// selected_only zero every line is affected.
void LoadInfo::include_exclude_list(int selected_only, int include)
{
    if (kind_ == kLoadFiles)
        return;
    for (int i = 0; i < list->count(); ++i)
        if (!selected_only || list->selected(i))
            list->place_marker(include ? ' ' : 'x', i);
}

void LoadInfo::remove_item()
{
    int i = list->selectedIndex();
    if (i >= 0)
        list->deleteString(i);
}

void LoadInfo::add_items()
{
    if (kind_ == kLoadDlls)
        add_dlls();
    else if (kind_ == kLoadFiles)
        add_files();
}

void LoadInfo::add_dlls()
{
    if (!can_add_)
        return;
    std::string title = table_string(0, "SELECT_DLL_TO_ADD_TITLE");
    std::string prompt = table_string(1, "ADD_DLL_TXT");
    do {
        std::unique_ptr<char[]> chosen(
            VFileSelect::dialog("*", "*", title.c_str(), this, -1, -1, prompt.c_str(), 1));
        if (chosen)
            add_selected_dlls(chosen.get());
        // The dialog comes back as long as its add button was what closed it. The flag is cleared
        // before each new round; left set, it would reopen the dialog even after a cancel.
        if (!VizoAppAddDllsWasPressed())
            break;
        VizoAppAddDllsPressed(0);
    } while (true);
}

void LoadInfo::add_selected_dlls(const char *selection)
{
    if (!selection)
        return;
    // One path, or a directory followed by blank-separated names in it.
    std::vector<std::string> paths;
    const char *blank = strchr(selection, ' ');
    if (!blank) {
        paths.push_back(selection);
    } else {
        // "/lib a.so b.so" gives the directory "/lib" and the rest "a.so b.so", which become
        // "/lib/a.so" and "/lib/b.so".
        std::string dir(selection, size_t(blank - selection));
        std::string rest(blank + 1), name;
        // Runs one step past the end so that the last name, which no blank follows, is stored too.
        // Empty names are dropped, so repeated blanks do no harm.
        for (size_t at = 0; at <= rest.size(); ++at) {
            if (at == rest.size() || rest[at] == ' ') {
                if (!name.empty())
                    paths.push_back(dir + "/" + name);
                name.clear();
            } else {
                name += rest[at];
            }
        }
    }
    for (const std::string &p : paths) {
        // Each path is judged on its own; a refused one is skipped and the others still go in.
        if (!check_exetype(p.c_str()) || !load_item_acceptable(p.c_str()))
            continue;
        std::vector<char> copy(p.c_str(), p.c_str() + p.size() + 1);
        list->QRKinsertString(copy.data());
        // Recorded with its own copy of the name, so that altermenu() can tell added libraries
        // from those listed at the start.
        added_->add(item(p));
    }
}

void LoadInfo::add_files()
{
    if (!can_add_)
        return;
    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    char dir[1024];
    // Starts in the directory stored by the last add_selected_file(), or "*" when none is stored.
    profile_string(kDownload, "directory", "*", dir, sizeof dir);
    std::string title = table_string(0, "SELECT_MODULE_TO_ADD_TITLE");
    std::string prompt = table_string(1, "ADD_MODULE_TXT");
    // Opens beside the window: with x = 50, y = 50 and w = 255 the dialog goes to 315, 80.
    std::unique_ptr<char[]> chosen(
        VFileSelect::dialog(dir, "*.o", title.c_str(), this, x + w + 10, y + 30, nullptr, 0));
    if (chosen)
        add_selected_file(chosen.get());
}

void LoadInfo::add_selected_file(const char *path)
{
    if (!path || !list || !load_item_acceptable(path))
        return;
    // A file already listed is not inserted twice, but its directory is still remembered below.
    bool listed = false;
    for (int i = 0; i < list->count() && !listed; ++i)
        listed = name_at(i) == path;
    if (!listed) {
        std::vector<char> copy(path, path + strlen(path) + 1);
        list->QRKinsertString(copy.data());
    }
    // For "/u/me/a.o" this stores "/u/me" and the length 5. A path without a slash leaves the
    // stored directory alone.
    if (const char *slash = strrchr(path, '/')) {
        std::string dir(path, size_t(slash - path));
        profile_write(kDownload, "directory_length", std::to_string(dir.size()).c_str());
        profile_write(kDownload, "directory", dir.c_str());
    }
}

// ok_ must be set before exit(), which reads it both to decide on the file check and to report to
// the owner.
void LoadInfo::ok()
{
    ok_ = 1;
    exit(nullptr);
}

void LoadInfo::cancel() { exit(nullptr); }

// Rebuilds both result lists from the lines on screen and gives them to the owner. For files
// confirmed with OK, a missing choice or unreadable file keeps the window open instead.
void LoadInfo::exit(VMenuItem *)
{
    if (left_)
        return;
    free_list(included_);
    free_list(excluded_);
    included_ = new VOrdCollect(20);
    excluded_ = new VOrdCollect(20);
    int n = list->count();
    if (kind_ != kLoadFiles) {
        for (int i = 0; i < n; ++i)
            (list->stringAt(i).gets()[0] == 'x' ? excluded_ : included_)->add(item(name_at(i)));
    } else {
        int chosen = n <= 1 ? 0 : list->selectedIndex();
        for (int i = 0; i < n; ++i)
            (i == chosen ? included_ : excluded_)->add(item(name_at(i)));
        // Checked only on OK, so the user can always cancel. The file is opened just to see that
        // it can be read, and closed again at once.
        if (ok_) {
            const char *file = str_at(included_, 0);
            const char *refused = nullptr;
            if (!file)
                refused = "NO_MODULES_FOR_DOWNLOAD_MSG";
            else if (FILE *f = fopen(file, "r"))
                fclose(f);
            else
                refused = "NONEXISTING_MODULES_FOR_DOWNLOAD_MSG";
            if (refused) {
                // Without this reset, a cancel after a refused OK would be reported to the owner
                // as an OK. left_ is still false here, so the user can try again.
                ok_ = 0;
                free_list(included_);
                free_list(excluded_);
                warn(refused);
                return;
            }
        }
    }
    // Set before the owner is called, so a call that leads back into exit() returns at once.
    left_ = true;
    hide();
    // The window still owns both lists and frees them in its destructor, so an owner that needs
    // the names for longer must copy them.
    if (owner_)
        owner_->loadinfoexit(included_, excluded_, ok_);
}

long LoadInfo::m_exit(VObject &)
{
    exit(nullptr);
    return 1;
}

long LoadInfo::m_add(VObject &)
{
    add_items();
    return 1;
}

long LoadInfo::m_ok(VObject &)
{
    ok();
    return 1;
}

long LoadInfo::m_cancel(VObject &)
{
    cancel();
    return 1;
}

long LoadInfo::m_find(VObject &)
{
    list->find();
    return 1;
}

long LoadInfo::m_repeat_find(VObject &)
{
    list->repeat_find();
    return 1;
}

// Relies on list_popup() having set popup_line; include_exclude() ignores a line outside the list.
long LoadInfo::m_include_exclude(VObject &)
{
    include_exclude();
    return 1;
}

long LoadInfo::m_remove(VObject &)
{
    remove_item();
    return 1;
}
