/*
 * Shows a list of files, for the program or for one module, and opens editors, source views,
 * function lists, symbol lists and search hits from it. A row number in the list is also an index
 * into files, so filtering replaces both together. Toolbar commands first turn the selection into
 * popup_line, the popup menu sets it from the clicked row, and the commands themselves work from
 * popup_line. Windows opened from here are tracked in vectors, which they leave when they close,
 * and the destructor closes those that remain. The display manager reaches the program's list
 * through an entry that owns the window.
 */
#include "navsource/fileinfo.h"
#include "navsource/findinfile.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>
#include <model/apdmod.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>
#include <navlists/classinfo.h>
#include <navinfo/listwarn.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/icons.h>
#include <navwidgets/panel.h>
#include <navwidgets/pleasewait.h>
#include <navwidgets/tbars.h>
#include <views/vnotifier.h>
#include <views/vstring.h>

#include <algorithm>
#include <cstring>
#include <memory>

extern VClass InfoCls;
V_DEFINE_CLASS(FileInfo, Info)

std::function<void(FileInfo *, const char *, ApdFIFPosns *)> FileInfo::show_hits;

namespace {

const char kSection[] = "File Information";
constexpr int kToolBarHeight = 30;

enum { kMenuPopup = 2 };

ApplicationDatabase *db() { return ApplicationDatabase::ApplBase(); }

std::vector<std::string> names_of(ApdFiles *fs)
{
    std::vector<std::string> names;
    for (int i = 0; fs && i < fs->count(); ++i)
        names.push_back(fs->file(i)->name() ? fs->file(i)->name() : "");
    return names;
}

}  // namespace

FileInfo::FileInfo() = default;

// The window takes over fs and deletes it later. The size is worked out from the names before the
// window is created, because the call with the frame is what creates it.
FileInfo::FileInfo(ApdFiles *fs, VWindow *parent, DisplayMgr *dm) : Info(parent, dm, OwnerFileInfo)
{
    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    widen_for_lines(kSection, names_of(fs), &x, &y, &w, &h);
    (*this)(VFrame(x, y, w, h), StyleCaption | StyleSizable | StyleCloseBox);
    setTitle(list_window_title("FILELIST_TITLE", appinfo && appinfo->get_appname() ? appinfo->get_appname() : "")
                 .c_str());
    initialise(fs, w, h);
}

// The opener and the module change two things later: exit reports to the opener instead of the
// display manager, and filtering asks the module for its files.
FileInfo::FileInfo(ApdFiles *fs, VWindow *parent, DisplayMgr *dm, FileInfoOwner *opener, const char *modname,
                   Sp<ApdModule> mod)
    : Info(parent, dm, OwnerFileInfo), module(mod), modinfo(opener), module_name(modname ? modname : "")
{
    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    widen_for_lines(kSection, names_of(fs), &x, &y, &w, &h);
    (*this)(VFrame(x, y, w, h), StyleCaption | StyleSizable | StyleCloseBox);
    setTitle(list_window_title("FILELIST_TITLE", module_name).c_str());
    initialise(fs, w, h);
}

const VizoMenuMethods &FileInfo::menuMethods()
{
    // The table is static, so it is built once and shared by every file list.
    static const VizoMenuMethods table = {
        {menuMethod(FileInfo, nonpopup_editfile), menuMethod(FileInfo, nonpopup_function_list),
         menuMethod(FileInfo, nonpopup_source)},
        {menuMethod(FileInfo, find), menuMethod(FileInfo, repeat_find)},
        {menuMethod(FileInfo, editfile), menuMethod(FileInfo, function_list), menuMethod(FileInfo, source)},
        {menuMethod(FileInfo, nonpopup_enum_symbol), menuMethod(FileInfo, nonpopup_const_symbol),
         menuMethod(FileInfo, nonpopup_macro_symbol)},
        {menuMethod(FileInfo, enum_symbol), menuMethod(FileInfo, const_symbol), menuMethod(FileInfo, macro_symbol)},
    };
    return table;
}

void FileInfo::initialise(ApdFiles *fs, int w, int h)
{
    // Null becomes an empty collection, so the rest of the class can use files without a null
    // check.
    files = fs ? fs : new ApdFiles(0);
    tell = listwin::warning_box(this);
    menus = new VizoMenuCollection("fileinfj", this, menuMethods());
    toolbar = new JFIVToolBar;
    toolbar->setup_data();
    toolbar->create(this);
    const std::pair<const char *, method> buttons[] = {
        {"EditBtn", methodOf(FileInfo, nonpopup_editfile)},
        {"SubFuncBtn", methodOf(FileInfo, nonpopup_function_list)},
        {"SymbEnumBtn", methodOf(FileInfo, nonpopup_enum_symbol)},
        {"SymbConstBtn", methodOf(FileInfo, nonpopup_const_symbol)},
        {"SymbMacroBtn", methodOf(FileInfo, nonpopup_macro_symbol)},
    };
    // A button missing from the toolbar is passed over.
    for (auto &b : buttons)
        if (LToolBarButton *button = toolbar->button(b.first))
            button->set_callback(this, b.second);
    // The bottom 60 pixels are kept for the two boxes of 30 each. In a window 400 high the filter
    // box starts at 340 and the search box at 370.
    Info::create_listbox(this, display_manager, kToolBarHeight, w, h - 60, 0, OwnerFileInfo);
    // File names in UTF-8 shown in the list font's letters; the lines read
    // back stay the names on disk.
    list->showNamesInLatin1(true);
    filterbox = create_filterbox(nullptr, nullptr, this, methodOf(FileInfo, filter_changed), 0, h - 60, w, 1, list);
    // The search box starts empty, as the find-in-files window's own does:
    // the filter's "*" there went in front of what the user typed, and the
    // pattern "*text" found nothing.
    second_filterbox = create_filterbox("Find in Files", "", this, methodOf(FileInfo, grep_changed), 0, h - 30, w, 0,
                                        list);
    do_attachments();
    list->set_selection_method(3);
    list->uponClick(this, nullptr, methodOf(FileInfo, nonpopup_editfile));
    // Refreshing is off while the rows go in and comes back on once they are all there.
    list->refresh(0);
    fill_listbox();
    list->refresh(1);
    list->allow_popup_menu(this, OwnerFileInfo);
    list->set_font(QRKListBox::default_fontname(), QRKListBox::default_fontsize());
}

FileInfo::~FileInfo()
{
    if (!list)
        return;   // the registry's empty instance
    // The place is saved first, while the window still has its size and position.
    savesize();
    // The hit windows close with the list (each deletes itself later).
    for (FindInFileInfo *w : std::vector<FindInFileInfo *>(fifinfos))
        w->exit(nullptr);
    for (auto it = methinfos.rbegin(); it != methinfos.rend(); ++it) {
        (*it)->opening.owner = nullptr;   // it must not come back to a window going away
        delete *it;
    }
    while (!symbolinfos.empty()) {
        // The window leaves the vector before it is deleted, so its close callback finds nothing
        // to remove and the loop still ends.
        SymbolInfo *s = symbolinfos.back();
        symbolinfos.pop_back();
        delete s;
    }
    delete files;
}

void FileInfo::getsize(int *x, int *y, int *w, int *h)
{
    // Room for a dozen lines of the list in its font, whatever the
    // screen's resolution.
    int dw = 0, dh = 0;
    QRKListBox::roomy_size(12, QRKListBox::kListChrome, 520, &dw, &dh);
    *x = 100, *y = 100, *w = dw, *h = dh;
    // The defaults are set first and then offered to the profile, so a place stored earlier can
    // replace them.
    profile_geometry(kSection, x, y, w, h);
}

void FileInfo::savesize() { save_profile_geometry(this, kSection); }

void FileInfo::save_places()
{
    savesize();
    for (FindInFileInfo *w : fifinfos)
        w->savesize();
    listwin::save_newest_first(methinfos, &MethodInfo::save_places);
    listwin::save_newest_first(symbolinfos, &SymbolInfo::savesize);
}

void FileInfo::fill_listbox()
{
    // Rows are added in the order of files; the commands depend on this when they use a row as an
    // index.
    for (int i = 0; i < files->count(); ++i)
        add(files->file(i)->name());
    list->set_to_top();
}

void FileInfo::showfile(long long id)
{
    int at = -1;
    for (int i = 0; i < files->count() && at < 0; ++i)
        if (files->file(i).id() == id)
            at = i;
    // The old selection is cleared first. If the id is not in the list, for instance because the
    // filter hides that file, nothing stays selected.
    list->selectItem(-1);
    if (at >= 0)
        list->selectItem(at);
}

long FileInfo::filter_changed(VObject &typed)
{
    EggTimerPeriod busy;
    const char *given = static_cast<VString &>(typed).gets();
    // An emptied filter box means every file again.
    std::string pattern = given && *given ? given : "*";
    list->hide_updates(1);
    list->clearList();
    ApdFiles *fresh = nullptr;
    if (module) {
        // The module keeps its list per pattern: the window takes a copy.
        ApdFiles *kept = module->files(pattern.c_str());
        // The window deletes its collection on the next filter change, so it must not hold the
        // module's own. The database's answer below is taken over without a copy.
        fresh = kept ? new ApdFiles(kept) : nullptr;
    } else if (db()) {
        fresh = db()->ApdGetFiles(pattern.c_str());
    }
    // The old collection goes only after the new one has been fetched. If the fetch gave nothing,
    // an empty collection takes its place and the list shows no rows.
    delete files;
    files = fresh ? fresh : new ApdFiles(0);
    fill_listbox();
    list->hide_updates(0);
    return 1;
}

long FileInfo::grep_changed(VObject &typed)
{
    EggTimerPeriod busy;
    const char *given = static_cast<VString &>(typed).gets();
    std::string pattern = given ? given : "";
    int n = list->count();
    // The search covers the selected rows. With rows 1 and 4 selected, two files are searched;
    // with none selected, all the rows now shown are, so the filter narrows the search too.
    std::vector<int> chosen;
    for (int i = 0; i < n; ++i)
        if (list->selected(i))
            chosen.push_back(i);
    if (chosen.empty())   // nothing selected: every listed file
        for (int i = 0; i < n; ++i)
            chosen.push_back(i);
    int k = int(chosen.size());
    ApdFIFPosns *hits = nullptr;
    bool refused = false;
    // An empty pattern or an empty list starts no search and ends in the warning that nothing
    // matched.
    if (k > 0 && !pattern.empty()) {
        ApdFiles searched(k);
        for (int i = 0; i < k; ++i)
            searched.set(files->file(chosen[size_t(i)]), i);
        // The wait window lives until the end of this block, so it is gone before a warning or the
        // hit window appears.
        std::unique_ptr<PleaseWait> wait = search_wait(this, k, pattern.c_str());
        hits = db() ? db()->ApdGrepFiles(pattern.c_str(), &searched) : nullptr;
        // With a database, a null answer means the pattern was refused, while an empty collection
        // means no match. Without a database the case counts as no match.
        refused = db() && !hits;
    }
    if (refused)
        return 1;   // an invalid pattern: the engine's error told why
    if (!hits || hits->count() == 0) {
        delete hits;
        list_warning("NO_MATCHING_FILES_FOR_GREP");
        return 1;
    }
    // A set hook replaces the hit window. The hits are passed to it and are not deleted here.
    if (show_hits) {
        show_hits(this, pattern.c_str(), hits);
        return 1;
    }
    set_motif_resource(15);
    // The mark is taken before the window is made, so that the later test can tell whether making
    // or showing it used a place the user had kept.
    long mark = profile_place_mark();
    // The callback takes the closed window out of fifinfos. It holds this list's pointer, which is
    // why the destructor has to close the hit windows before the list goes.
    auto *w = new FindInFileInfo(pattern.c_str(), hits, static_cast<DisplayMgr *>(display_manager),
                                 [this](FindInFileInfo *closed) {
                                     fifinfos.erase(std::remove(fifinfos.begin(), fifinfos.end(), closed),
                                                    fifinfos.end());
                                 });
    fifinfos.push_back(w);
    w->show();
    if (!profile_place_kept_since(mark))   // a place the user kept stands
        navwidgets::place_beside(w, this);   // the file list stays in sight
    return 1;
}

int FileInfo::check_selected()
{
    // Exactly one file must be selected; several or none give a warning and 0. On success the row
    // becomes popup_line, so a toolbar command then runs just like one from the popup menu.
    if (list->multiple_selection()) {
        list_warning("MULTIPLE_FILE_SELECTED_MSG");
        return 0;
    }
    int line = list->selectedIndex();
    if (line < 0) {
        list_warning("NO_FILE_SELECTED_MSG");
        return 0;
    }
    set_popup_line(line);
    return 1;
}

long FileInfo::nonpopup(long (FileInfo::*command)(VObject &))
{
    // A failed check has already warned the user, so the command is skipped and the click counts
    // as handled. The commands ignore their argument, so an empty object is enough.
    if (!check_selected())
        return 1;
    VObject none;
    return (this->*command)(none);
}

long FileInfo::nonpopup_editfile(VObject &) { return nonpopup(&FileInfo::editfile); }
long FileInfo::nonpopup_function_list(VObject &) { return nonpopup(&FileInfo::function_list); }
long FileInfo::nonpopup_enum_symbol(VObject &) { return nonpopup(&FileInfo::enum_symbol); }
long FileInfo::nonpopup_const_symbol(VObject &) { return nonpopup(&FileInfo::const_symbol); }
long FileInfo::nonpopup_macro_symbol(VObject &) { return nonpopup(&FileInfo::macro_symbol); }
long FileInfo::enum_symbol(VObject &) { return symbol(0); }
long FileInfo::const_symbol(VObject &) { return symbol(1); }
long FileInfo::macro_symbol(VObject &) { return symbol(2); }

long FileInfo::symbol(int kind)
{
    // The row is checked again here because a filter change may have shortened the list since
    // popup_line was set.
    if (popup_line < 0 || popup_line >= files->count())
        return 1;
    Sp<ApdFile> owner = files->file(popup_line);
    std::string name = owner->name() ? owner->name() : "";
    // Clear of the main window and the views shown as well as of the
    // list: beside the list alone it stood over the console and the class
    // list. Placed as it maps, not once filled; a place the user kept
    // stands.
    navwidgets::BesideWhenMapped beside(this, DisplayMgr::in_sight_of(static_cast<DisplayMgr *>(display_manager)));
    // The newest symbol window, if there is one, is passed along with the request. A null result
    // means no window opened, and nothing is tracked.
    SymbolInfo *s = open_symbols(SymbolInfo::OwnerFile, static_cast<DisplayMgr *>(display_manager), owner.id(), name, kind,
                                 symbolinfos.empty() ? nullptr : symbolinfos.back(), tell,
                                 [this](SymbolInfo *w) { delete_symbolinfo(w); });
    if (s)
        symbolinfos.push_back(s);
    return 1;
}

void FileInfo::delete_symbolinfo(SymbolInfo *w)
{
    symbolinfos.erase(std::remove(symbolinfos.begin(), symbolinfos.end(), w), symbolinfos.end());
}

void FileInfo::list_popup(QRKListBox *, int line, int, int sx, int sy)
{
    if (line < 0 || line >= files->count())
        return;
    // The line is set before the menu opens because the menu's commands read it. A click outside
    // the rows opens no menu.
    set_popup_line(line);
    if (menus)
        menus->popupAt(kMenuPopup, sx, sy);
}

long FileInfo::editfile(VObject &)
{
    auto *dm = static_cast<DisplayMgr *>(display_manager);
    if (popup_line < 0 || popup_line >= files->count() || !dm)
        return 1;
    const char *path = files->file(popup_line)->fullname();
    // A file without a path is passed over without a message.
    if (path && *path)
        dm->edit_source_file(path, 0);
    return 1;
}

long FileInfo::nonpopup_source(VObject &) { return nonpopup(&FileInfo::source); }

long FileInfo::source(VObject &)
{
    auto *dm = static_cast<DisplayMgr *>(display_manager);
    if (popup_line < 0 || popup_line >= files->count() || !dm)
        return 1;
    EggTimerPeriod busy;
    const char *path = files->file(popup_line)->fullname();
    std::string name = path ? path : "";   // the link's buffer is reused
    if (!name.empty())
        dm->showfile(name.c_str(), 1);
    return 1;
}

long FileInfo::function_list(VObject &)
{
    if (popup_line < 0 || popup_line >= files->count())
        return 1;
    EggTimerPeriod busy;
    // The owner leads the function list back to delete_methinfo when it closes, and methinfos is
    // passed along so that the new window is tracked.
    MethodInfoOpening o;
    o.kind = MethodInfoOpening::kFile;
    o.owner = this;
    o.file = files->file(popup_line);
    o.name = o.file->name() ? o.file->name() : "";
    open_owned_function_list(o.file->functions("*"), this, static_cast<DisplayMgr *>(display_manager), o, methinfos,
                             "FILE_NO_MEMBER_FUNCTIONS_MSG");
    return 1;
}

long FileInfo::find(VObject &)
{
    list->find();
    return 1;
}

long FileInfo::repeat_find(VObject &)
{
    list->repeat_find();
    return 1;
}

void FileInfo::delete_methinfo(MethodInfo *w)
{
    // Just forgets the window and does not delete it, since this is called for one that is already
    // closing.
    methinfos.erase(std::remove(methinfos.begin(), methinfos.end(), w), methinfos.end());
}

void FileInfo::exit(VMenuItem *)
{
    // A list opened from a module tells its opener first, so that the opener drops its pointer,
    // and then deletes itself. Otherwise the display manager is asked to close the entry, whose
    // destructor deletes this window. Nothing may use the object after either path.
    if (modinfo) {
        modinfo->delete_fileinfo(this);
        delete this;
    } else if (auto *dm = static_cast<DisplayMgr *>(display_manager); dm && entry) {
        dm->view_exit(entry);
    }
}

void FileInfo::enable_buttons_and_menus(int on)
{
    // The state is passed on to the open function lists, so they follow this window.
    Info::enable_buttons_and_menus(on);
    for (MethodInfo *w : methinfos)
        w->enable_buttons_and_menus(on);
}

void FileInfo::set_cursor(int shape, int on)
{
    for (MethodInfo *w : methinfos)
        w->set_cursor(shape, on);
}

// ---- the display manager's file list -------------------------------------------------------------

namespace {

// Owns the file list: deleting the entry deletes the window. The constructor also stores the entry
// in the window, which exit needs to ask the display manager to close it. Module lists have no
// entry and take the other path there.
class FileListEntry : public DisplayView {
public:
    explicit FileListEntry(FileInfo *w) : window_(w) { window_->entry = this; }
    ~FileListEntry() override { delete window_; }
    VWindow *window() override { return window_; }
    void enable_buttons_and_menus(int on) override { window_->enable_buttons_and_menus(on); }
    void set_cursor(int shape, int on) override { window_->set_cursor(shape, on); }
    void showfile(long long file) override { window_->showfile(file); }
    void save_places() override { window_->save_places(); }
    FileInfo *window_;
};

DisplayView *open_file_list(DisplayMgr &mgr, const DisplayViewRequest &)
{
    // Without a database the window still opens, with an empty list.
    ApplicationDatabase *d = db();
    set_motif_resource(15);
    auto *w = new FileInfo(d ? d->ApdGetFiles("*") : nullptr, nullptr, &mgr);
    w->show();
    if (view_icons)
        view_icons->setIconForView(w, 11);
    return new FileListEntry(w);
}

}  // namespace

// Has to run before the display manager is asked for a view of this kind, as this is what ties the
// kind to the function that opens it.
void register_file_list() { DisplayMgr::register_view(kViewFileList, open_file_list); }
