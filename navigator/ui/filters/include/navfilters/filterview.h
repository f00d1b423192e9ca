// The Filter Files window: the filter files (".flt") of one directory, the
// filter directory, one line each, with a "$" in front of the file the
// engine has loaded. From its list the user loads a file into the engine
// and unloads it again, and opens a file in the filter editor or in the
// text editor; its tool bar and File menu make new files, open any file
// and choose the directory.
//
// Loading does not wait: the engine reads the file and acknowledges it
// ("filter_loaded"), and the mark moves only then, to the line of the file
// acknowledged. Unloading waits for the engine's "filter_unloaded"; the
// mark goes only when it comes. Both acknowledgements tell the console and
// have the activity-set report rebuilt.
//
// The display manager makes the window once; closing it only hides it, so
// the list, the mark and the directory stay until the program is unloaded.
#pragma once

#include <navviewbase/appvizoview.h>
#include <navwidgets/listbox.h>
#include <navviews/menus.h>

#include <set>
#include <string>

class DisplayMgr;
class DisplayView;
class FilterEditor;
class FilterView;
class LToolBar;
class VizoMenuCollection;

class FilterBox : public QRKListBox {
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    FilterBox(int x, int y, int w, int h, FilterView *owner);
    ~FilterBox() override;
    FilterBox(const FilterBox &) = delete;
    FilterBox &operator=(const FilterBox &) = delete;

    // One line per "*.flt" file of the directory, in the order the
    // directory lists them, none marked; the line of five blanks when
    // there is none. A directory that cannot be entered lists the working
    // directory's files.
    void fill_from_dir(const char *dir);
    // A file saved into the filter directory: its line goes to the end (an
    // older line of that name and the blank line go).
    void add_to_list(const char *name);

    // The file name of line `index` ("" for none or the blank line).
    std::string file_at(int index);
    // The line of a file name (-1: none).
    int line_of(const std::string &name);
    // The loaded mark: on line `index` alone, or on none.
    void mark(int index);
    void unmark();
    int marked() const { return marked_index; }

    // The right button selects the line under the pointer in every run
    // state; while the program is halted its pop-up menu opens, the first
    // item reading "unload" on the marked line.
    int rmouseDn(int x, int y) override;
    int mouseEnter(int state) override;
    int mouseExit(int state) override;

    // The pop-up items, on the selected line.
    long load_filter(VObject &);
    long edit_filter(VObject &);
    long edit_filter_ascii(VObject &);

    FilterView *view;
    VizoMenuCollection *menus = nullptr;
    short marked_index = -1;

private:
    bool filled_ = false;
};

class FilterView : public AppVizoView {
    V_DECLARE_CLASS(FilterView)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    FilterView();
    FilterView(DisplayMgr *dm, ApplicationDatabase *db);
    ~FilterView() override;

    // ---- the display manager's side ----
    long exit(VObject *) override;
    bool close() override;
    void run() override;
    void halt() override;
    void step() override {}
    void savesettings() override;
    static void getsize(int *x, int *y, int *w, int *h);
    // The close box and the three tool-bar buttons together.
    void enableoptions(int on);
    // The lines that carry the loaded mark ("$" kept), new strings in a
    // new collection the caller owns.
    VOrdCollect *loaded_filters();
    // Unloads the loaded filter for the activity-set report; the named
    // line loses its mark once the engine has said so.
    void unload_filter(const char *name);

    // ---- the engine's acknowledgements (triggers 39 and 40) ----
    void filter_ack(const char *path);
    void filter_unload_ack(const char *name);

    // ---- files of the filter directory ----
    void load_filter(const char *name);
    // Asks the engine to unload the loaded filter; its acknowledgement
    // (or none) follows. 1 when the engine said it unloaded.
    int unload_loaded();
    void gfilt_editor(const std::string &name);
    void edit_filter_ascii(const char *name);
    // The filter editor closing on `path`: a file carrying the loaded mark
    // is unloaded and loaded again, so the engine holds what was saved.
    void reload_filter(const char *path);
    void add_file(const char *path);
    // Where the editor writes a path: a bare file name is a file of the
    // filter directory (joined with "/"), any other path as it stands.
    std::string full_filter_filename(const char *path) const;
    const std::string &filter_directory() const { return directory_; }

    // ---- menus and buttons ----
    long new_filter(VObject &);
    long open_filter(VObject &);
    long select_filters(VObject &);
    long m_exit(VObject &) { return exit(nullptr); }
    // Makes `dir` the filter directory: the list shows its files, the title
    // names it and the profile keeps it.
    void choose_directory(const char *dir);

    // An editor tells the window it opened it, and that it is gone.
    void editor_opened(FilterEditor *e) { editors_.insert(e); }
    void editor_gone(FilterEditor *e) { editors_.erase(e); }
    const std::set<FilterEditor *> &editors() const { return editors_; }

    FilterBox *list = nullptr;
    LToolBar *tool_bar = nullptr;
    int halted_ = 1;
    DisplayView *entry = nullptr;

private:
    void show_directory(const char *dir);
    FilterEditor *editor(const std::string &path, int mode);
    std::string directory_;
    ApplicationDatabase *db_ = nullptr;
    DisplayMgr *dm_ = nullptr;
    std::set<FilterEditor *> editors_;
    bool registered_ = false;
};

extern VClass FilterViewCls;

// The Filter Files window and the activity-set report join the display
// manager's table of views.
void register_filter_windows();
