/*
 * Shows the filter files of one directory in a list whose first column marks the file the engine
 * has loaded, and lets the user load, unload, edit and create them. A load is only requested here;
 * the mark moves when the engine's acknowledgement arrives through a callback, while an unload is
 * answered at once and goes through the same acknowledgement method. Both acknowledgements fire
 * the report trigger so that other windows can follow. The list holds bare names, and the window
 * joins them to its current directory whenever a path is needed, so list and directory must change
 * together.
 */
#include "navfilters/filterview.h"

#include "navfilters/filtereditor.h"
#include "navfilters/filterfile.h"

#include "asking.h"

#include <appdb/appdb.h>
#include <appstate/appstate.h>
#include <appstate/dbcallbacks.h>
#include <appdb/dirsel.h>
#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>
#include <navinfo/listwarn.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <navwidgets/ltoolbar.h>
#include <navwidgets/panel.h>
#include <navwidgets/tbars.h>
#include <views/vstring.h>

#include <Xm/List.h>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

V_DEFINE_CLASS(FilterView, AppVizoView)

namespace {

const char kSection[] = "FilterView";
constexpr int kBarHeight = 30;

bool is_directory(const std::string &path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The arguments must be read as the trigger sends them: here the path of the loaded file, in the
// next function the name of the unloaded one. A null becomes an empty string, which matches no
// line.
int FilterViewFilterLoadAck(void *data, va_list args)
{
    const char *path = va_arg(args, const char *);
    static_cast<FilterView *>(data)->filter_ack(path ? path : "");
    return 1;
}

int FilterViewFilterUnloadAck(void *data, va_list args)
{
    const char *name = va_arg(args, const char *);
    static_cast<FilterView *>(data)->filter_unload_ack(name ? name : "");
    return 1;
}

VFrame saved_frame()
{
    int x, y, w, h;
    FilterView::getsize(&x, &y, &w, &h);
    return VFrame(x, y, w, h);
}

// The names of the directory's "*.flt" files, as the directory lists them.
std::vector<std::string> filter_files(const std::string &dir)
{
    std::vector<std::string> out;
    DIR *d = opendir(dir.empty() ? "." : dir.c_str());
    // A directory that cannot be opened falls back to the working directory; if that fails too,
    // the result is empty. The match is case-sensitive, so "a.FLT" is passed over.
    if (!d)
        d = opendir(".");
    if (!d)
        return out;
    while (dirent *e = readdir(d))
        if (fnmatch("*.flt", e->d_name, 0) == 0)
            out.push_back(e->d_name);
    closedir(d);
    return out;
}

// The list's appendString takes a char pointer that is not const, so it gets a copy; the extra
// element is the closing zero.
std::vector<char> writable(const std::string &s) { return std::vector<char>(s.c_str(), s.c_str() + s.size() + 1); }

}  // namespace

// ---- the list ---------------------------------------------------------------------

const VizoMenuMethods &FilterBox::menuMethods()
{
    // The three places in this row are the items that rmouseDn renames by number, so the two must
    // keep the same length.
    static const VizoMenuMethods table = {{menuMethod(FilterBox, load_filter), menuMethod(FilterBox, edit_filter),
                                             menuMethod(FilterBox, edit_filter_ascii)}};
    return table;
}

FilterBox::FilterBox(int x, int y, int w, int h, FilterView *owner)
    : QRKListBox(x, y, w, h, owner, 0, 0, 0), view(owner)
{
    menus = new VizoMenuCollection("filtbox", this, menuMethods());
}

FilterBox::~FilterBox() { delete menus; }

void FilterBox::fill_from_dir(const char *dir)
{
    std::vector<std::string> names = filter_files(dir ? dir : "");
    hide_updates(1);
    clearList();
    // The leading blank is the mark column. file_at strips one character from a line, so each name
    // must be added with it.
    for (const std::string &n : names) {
        std::vector<char> line = writable(" " + n);
        appendString(line.data(), 0);
    }
    if (names.empty()) {
        std::vector<char> blank = writable(BlankListBoxLine);
        appendString(blank.data(), 0);
    }
    hide_updates(0);
    // A new list shows every file unmarked.
    marked_index = -1;
}

// Puts the name at the end of the list, dropping an unmarked line it already had, so a saved file
// does not appear twice.
void FilterBox::add_to_list(const char *name)
{
    hide_updates(1);
    if (count() > 0 && stringAt(0).gets() == std::string(BlankListBoxLine))
        deleteString(0);
    std::string loaded = marked_index >= 0 ? file_at(marked_index) : "";
    int old = line_of(name ? name : "");
    // The test on old comes first and also covers a null name, for which line_of gets an empty
    // string and returns -1, so name is not read.
    if (old >= 0 && std::string(stringAt(old).gets()) == std::string(" ") + name)
        deleteString(old);
    std::vector<char> line = writable(std::string(" ") + (name ? name : ""));
    appendString(line.data(), 0);
    // The loaded file keeps its mark where its line is now.
    marked_index = short(loaded.empty() ? -1 : line_of(loaded));
    hide_updates(0);
}

// Gives the name without its mark column. A bad index, an empty line and the placeholder of an
// empty list all give an empty string, which callers take as no file.
std::string FilterBox::file_at(int index)
{
    if (index < 0 || index >= count())
        return "";
    std::string line = stringAt(index).gets();
    if (line == BlankListBoxLine || line.empty())
        return "";
    return line.substr(1);
}

int FilterBox::line_of(const std::string &name)
{
    if (name.empty())
        return -1;
    for (int i = 0; i < count(); ++i)
        if (file_at(i) == name)
            return i;
    return -1;
}

// The old mark is removed first, so at most one line carries it; an index out of range leaves none
// marked.
void FilterBox::mark(int index)
{
    unmark();
    if (index < 0 || index >= count())
        return;
    place_marker('$', index);
    marked_index = short(index);
}

void FilterBox::unmark()
{
    // The character is checked as well as the index, so that a line without the mark is not
    // touched.
    if (marked_index >= 0 && marked_index < count() && stringAt(marked_index).gets()[0] == '$')
        place_marker(' ', marked_index);
    marked_index = -1;
}

int FilterBox::rmouseDn(int x, int y)
{
    Widget l = list();
    if (!l)
        return 0;
    // Motif counts list positions from 1 while stringAt counts from 0, hence the subtraction
    // further down.
    int position = filterask::line_at(l, y);
    XmListDeselectAllItems(l);
    // The line under the pointer is selected because the menu's methods work on selectedIndex.
    // False keeps the selection from calling the list's own callbacks.
    if (position >= 1 && position <= count())
        XmListSelectPos(l, position, False);
    // A click below the last line, an empty list or a running application is used up without
    // showing a menu.
    if (position < 1 || position > count() || !view || !view->halted_ || effectively_empty() || !menus)
        return 1;
    std::string line = stringAt(position - 1).gets();
    // The first item has two names, and the marked line takes the second, in keeping with
    // load_filter, which unloads a marked file.
    menus->useAlternateName(0, 0, line[0] == '$' ? 1 : 0);
    std::string name = line.substr(1);
    for (int item = 0; item < 3; ++item)
        menus->modifyName(0, item, name.c_str());
    filterask::popup_at(menus, 0, l, x, y);
    return 1;
}

int FilterBox::mouseEnter(int)
{
    if (view && view->halted_)
        change_pointer_for_popup(this, 1);
    return 1;
}

int FilterBox::mouseExit(int)
{
    if (view && view->halted_)
        change_pointer_for_popup(this, 0);
    return 1;
}

long FilterBox::load_filter(VObject &)
{
    int i = selectedIndex();
    std::string name = file_at(i);
    if (name.empty() || !view)
        return 1;
    // The mark goes when the engine says the file is unloaded, not before.
    if (stringAt(i).gets()[0] == '$')
        view->unload_loaded();
    else
        view->load_filter(name.c_str());
    return 1;
}

long FilterBox::edit_filter(VObject &)
{
    std::string name = file_at(selectedIndex());
    if (!name.empty() && view)
        view->gfilt_editor(name);
    return 1;
}

long FilterBox::edit_filter_ascii(VObject &)
{
    std::string name = file_at(selectedIndex());
    if (!name.empty() && view)
        view->edit_filter_ascii(name.c_str());
    return 1;
}

// ---- the window -------------------------------------------------------------------

FilterView::FilterView() = default;

const VizoMenuMethods &FilterView::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(FilterView, m_exit)},
        {menuMethod(FilterView, new_filter), menuMethod(FilterView, open_filter), menuMethod(FilterView, select_filters)}};
    return table;
}

FilterView::FilterView(DisplayMgr *dm, ApplicationDatabase *db)
    : AppVizoView(db, dm, StyleDefault, saved_frame()), db_(db), dm_(dm)
{
    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    setTitle(list_window_title("DYNAMIC_FILTERS_TITLE", "").c_str());
    char stored[2048] = "";
    profile_string(kSection, "filt_dir", "", stored, sizeof stored);
    // The stored value may be a directory or a path to a file; in the second case its directory
    // part is used.
    directory_ = is_directory(stored) ? std::string(stored) : filterfile::directory_of(stored);
    if (!directory_.empty())
        show_directory(directory_.c_str());
    move(x, y, w, h);
    drawing_area->menus = new VizoMenuCollection("filtview", this, menuMethods());
    tool_bar = new DFVToolBar;
    tool_bar->frame = VFrame(0, 0, w, kBarHeight);
    tool_bar->setup_data();
    tool_bar->create(this);
    tool_bar->bind(this, {{"DFVNewBtn", methodOf(FilterView, new_filter)},
                          {"DFVOpenBtn", methodOf(FilterView, open_filter)},
                          {"DFVDirBtn", methodOf(FilterView, select_filters)}});
    list = new FilterBox(0, kBarHeight, w, h - kBarHeight, this);
    list->set_font(QRKListBox::default_fontname(), QRKListBox::default_fontsize());
    list->attachWin(AttachLeft, AttachFrame, 0);
    list->attachWin(AttachRight, AttachFrame, 0);
    list->attachWin(AttachBottom, AttachFrame, 0);
    if (tool_bar->window())
        list->attachWin(AttachTop, tool_bar->window(), AttachWindow, 0);
    else
        list->attachWin(AttachTop, AttachFrame, kBarHeight);
    frameChildren(-1, -1, 0);
    // The width kept by the user stands; the first opening is as wide as
    // the title and the bars need in the fonts the server gave (120 pixels
    // cut the title "Filter files").
    if (profile_int(kSection, "w", -1) < 0) {
        int needed = navwidgets::width_for_contents(this);
        if (needed > w) {
            w = needed;
            move(x, y, w, h);
            frameChildren(-1, -1, 0);
        }
    }
    list->fill_from_dir(directory_.c_str());
    enableoptions(1);
    halted_ = 1;
    if (ApplBase) {
        ApplBase->callbacks().Register(kTrigFilterLoaded, FilterViewFilterLoadAck, this);
        ApplBase->callbacks().Register(kTrigFilterUnloaded, FilterViewFilterUnloadAck, this);
        registered_ = true;
    }
}

FilterView::~FilterView()
{
    if (!list)
        return;   // the registry's empty instance
    // The callbacks go first, so that no acknowledgement reaches a window that is being taken
    // down.
    if (registered_ && ApplBase) {
        ApplBase->callbacks().Unregister(kTrigFilterLoaded, FilterViewFilterLoadAck, this);
        ApplBase->callbacks().Unregister(kTrigFilterUnloaded, FilterViewFilterUnloadAck, this);
    }
    // Editors can outlive this window and hold a pointer to it, so each is told to drop it.
    for (FilterEditor *e : editors_)
        e->forget_owner();
    savesettings();
    hide();
    delete tool_bar;
}

void FilterView::getsize(int *x, int *y, int *w, int *h)
{
    *x = profile_int(kSection, "x", 100);
    *y = profile_int(kSection, "y", 100);
    *w = profile_int(kSection, "w", 120);
    *h = profile_int(kSection, "h", 300);
}

void FilterView::savesettings()
{
    // An icon has no useful geometry, so the stored place is left alone; the directory is written
    // in either state.
    if (!isIconic()) {
        profile_write(kSection, "iconic", "0");
        save_profile_geometry(this, kSection);
    }
    profile_write(kSection, "filt_dir", directory_.c_str());
}

// Sets the title and the stored directory but not directory_, which the caller keeps. An empty
// name changes the title and leaves the profile as it was.
void FilterView::show_directory(const char *dir)
{
    if (dir && *dir) {
        setTitle(list_window_title("DYNAMIC_FILTERS_TITLE", dir).c_str());
        profile_write(kSection, "filt_dir", dir);
    } else {
        setTitle(list_window_title("DYNAMIC_FILTERS_TITLE", "").c_str());
    }
}

long FilterView::exit(VObject *)
{
    if (dm_ && entry)
        dm_->filterviewexit(entry);
    return 1;
}

bool FilterView::close()
{
    bool held = dm_ && entry;
    exit(nullptr);
    return !held;
}

void FilterView::enableoptions(int on)
{
    enable_wm_close(on, this);
    if (tool_bar)
        for (const char *b : {"DFVNewBtn", "DFVOpenBtn", "DFVDirBtn"})
            if (LToolBarButton *button = tool_bar->button(b))
                button->set_enabled(on);
}

void FilterView::run()
{
    AppVizoView::run();
    halted_ = 0;
    enableoptions(0);
}

void FilterView::halt()
{
    AppVizoView::halt();
    halted_ = 1;
    enableoptions(1);
}

// Returns copies of the marked lines, mark included. The collection and its strings belong to the
// caller, who must free both; with nothing loaded it is empty, not null.
VOrdCollect *FilterView::loaded_filters()
{
    auto *out = new VOrdCollect;
    for (int i = 0; list && i < list->count(); ++i) {
        VString line = list->stringAt(i);
        if (line.gets()[0] == '$')
            out->add(new VString(line.gets()));
    }
    return out;
}

int FilterView::unload_loaded()
{
    // A null reply means nothing was unloaded: the mark stays and 0 is returned, which stops
    // reload_filter from loading again.
    char *reply = db_ ? db_->UnloadFilter() : nullptr;
    if (!reply)
        return 0;
    std::string name = reply;   // the link's buffer is reused
    filter_unload_ack(name.c_str());
    return 1;
}

// The name is not needed, because the engine's unload takes none.
void FilterView::unload_filter(const char *) { unload_loaded(); }

void FilterView::filter_ack(const char *path)
{
    filterask::console(filterask::text(2, "FILTER_LOADED_MSG", path));
    // The mark goes to the file the engine acknowledged: the user may have
    // chosen another line while the engine read it. A file that is not in
    // the list (another directory) marks none; either way the file loaded
    // before is not loaded any more.
    int line = -1;
    for (int i = 0; list && i < list->count() && line < 0; ++i) {
        std::string name = list->file_at(i);
        // Whole paths are compared, so a file of the same name loaded from another directory does
        // not get the mark.
        if (!name.empty() && filterfile::joined(directory_, name) == path)
            line = i;
    }
    if (list) {
        list->unmark();
        if (line >= 0)
            list->mark(line);
    }
    // FilterReport follows this trigger, so its section of loaded filters is rebuilt after the
    // mark is in place. The order matters, as that section is read from the marks.
    if (ApplBase)
        ApplBase->callbacks().FireTrigger(kTrigFilterReport, 0);
}

void FilterView::filter_unload_ack(const char *name)
{
    filterask::console(filterask::text(2, "FILTER_UNLOADED_MSG", name));
    if (list)
        list->unmark();
    if (ApplBase)
        ApplBase->callbacks().FireTrigger(kTrigFilterReport, 0);
}

void FilterView::load_filter(const char *name)
{
    // This just sends the request; the mark waits for filter_ack.
    if (db_)
        db_->LoadFilter(filterfile::joined(directory_, name ? name : "").c_str());
}

FilterEditor *FilterView::editor(const std::string &path, int mode) { return FilterEditor::open(this, path, mode); }

void FilterView::gfilt_editor(const std::string &name) { editor(filterfile::joined(directory_, name), 1); }

void FilterView::edit_filter_ascii(const char *name)
{
    if (dm_)
        dm_->edit_source_file(filterfile::joined(directory_, name ? name : "").c_str(), -1);
}

void FilterView::reload_filter(const char *path)
{
    std::string name = filterfile::name_of(path ? path : "");
    int line = list ? list->line_of(name) : -1;
    // A file that is not in the list, or is not the loaded one, needs no reload. A missing list
    // gives -1, so the first test also guards the use of list in the second.
    if (line < 0 || line != list->marked())
        return;
    if (unload_loaded())
        load_filter(name.c_str());
}

void FilterView::add_file(const char *path)
{
    if (list)
        list->add_to_list(filterfile::name_of(path ? path : "").c_str());
}

std::string FilterView::full_filter_filename(const char *path) const
{
    std::string p = path ? path : "";
    // A bare "a.flt" is placed in the current directory, while any path with a slash, even
    // "sub/a.flt", is returned unchanged.
    return p.find('/') == std::string::npos ? filterfile::joined(directory_, p) : p;
}

void FilterView::choose_directory(const char *dir)
{
    if (!dir || !*dir)
        return;
    if (list)
        list->fill_from_dir(dir);
    show_directory(dir);
    // All three steps use the same name, so the list, the title with the profile, and the base for
    // joining paths stay in agreement.
    directory_ = dir;
}

long FilterView::new_filter(VObject &)
{
    std::string title = table_string(0, "CREATE_FILTER_FILE_TITLE");
    for (;;) {
        std::string typed;
        if (!filterask::input(title.c_str(), "File name:", ".flt", this, &typed))
            return 1;
        std::string path = filterfile::joined(directory_, filterfile::completed_name(typed));
        // The temporary stream is true when the file can be opened for reading, which serves as
        // the test that it exists.
        if (std::ifstream(path)) {
            int answer = filterask::question("FILE_EXISTS_TITLE", "OVERWRITE_MSG", this, true, false);
            // No asks for another name, Yes goes on to the editor, and any other answer gives up
            // the whole request.
            if (answer == filterask::kNo)
                continue;
            if (answer != filterask::kYes)
                return 1;
        }
        editor(path, 0);
        return 1;
    }
}

long FilterView::open_filter(VObject &)
{
    std::string chosen = filterask::choose_file(filterfile::joined(directory_, "*.flt"), "*.flt", "OPEN_FILTER_TITLE",
                                                "SELECT_FILTER_TXT", this);
    if (!chosen.empty())
        editor(filterfile::completed_name(chosen), 1);
    return 1;
}

long FilterView::select_filters(VObject &)
{
    VString result("");
    VString initial(directory_.c_str());
    set_motif_resource(116);
    { DirectorySelector selector(this, result, &initial, 0); }
    // The selector lives just within the braces above, so its answer is complete by now. An empty
    // result leaves the current directory as it is.
    if (result.gets() && *result.gets())
        choose_directory(result.gets());
    return 1;
}
