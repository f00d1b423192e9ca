// The Project Information window: a project's source directories and
// include paths in two lists, added through the file dialog (its Add
// Directory button adds each chosen directory at once), deleted, and
// written to the project file when the window is confirmed. The window
// tells its client when it is left, by OK, Cancel or the window manager.
#pragma once

#include "prefs/projectfile.h"
#include "prefs/projprefsdialog.h"

#include <navinfo/info.h>
#include <navwidgets/listbox.h>
#include <navviews/menus.h>

#include <string>

class VizoMenuCollection;

class ProjectInfo : public Info, public ListBoxOwner {
    V_DECLARE_CLASS(ProjectInfo)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    ProjectInfo() = default;
    // `project_file` must be open in the profile store; `client`'s `done`
    // runs once the window is left (it may delete the window).
    ProjectInfo(VWindow *parent, const char *project_file, const char *name, VObject *client, method done,
                int edit);
    ~ProjectInfo() override;

    // One chosen directory for a list: refused with a message when it
    // holds ";" or is gone, not added twice; remembered as where the next
    // choice starts. True when it is in the list afterwards.
    bool add_selected_directory(const char *path);
    bool add_selected_include_path(const char *path);
    // What the file dialog's Add Directory button hands over: to the list
    // whose choice is open, else nothing.
    void add_from_file_dialog(const char *path);

    long add_directory(VObject &);
    long add_include_path(VObject &);
    // The same, each chosen directory followed by every directory below it
    // that the list does not hold yet.
    long add_directories(VObject &);
    long add_include_paths(VObject &);
    // The selected line becomes the one to move: the next click on a line
    // of its list puts it before that line (past the last line: at the
    // end); the pointer leaving the list ends the move with no change.
    long nonpopup_move_directory(VObject &);
    long nonpopup_move_include_path(VObject &);
    int move_source(int which) const { return move_source_[which]; }
    // The same from a list's pop-up menu, on the line it was opened on.
    long move_directory(VObject &);
    long move_include_path(VObject &);
    // Deletes the selected line (the pop-up forms: the pop-up's line).
    long nonpopup_delete_directory(VObject &);
    long nonpopup_delete_include_path(VObject &);
    long delete_directory(VObject &);
    long delete_include_path(VObject &);
    // The lists' own find and repeat find (directories, include paths).
    long find(VObject &);
    long repeat_find(VObject &);
    long second_find(VObject &);
    long second_repeat_find(VObject &);
    // The window menu, the find menu and the two lists' pop-up menus, read
    // from the menu description "projinfj".
    VizoMenuCollection *menus() const { return menus_; }

    // What the lists ask of their window.
    void list_popup(QRKListBox *list, int line, int lineTop, int sx, int sy) override;
    int moving(QRKListBox *list) override;
    void complete_move(QRKListBox *list, int line) override;
    void reset_move(QRKListBox *list) override;
    // The move cursor over the list being moved in, or its own cursor.
    void set_move_cursor(int on) override;
    // The Project Preferences dialog on the project file's parser settings:
    // accepted, they are written to the project file at once (a later
    // Cancel of this window keeps them).
    long project_preferences(VObject &);
    // The dialog while it runs, else null.
    ProjectPreferences *preferences_dialog() const { return preferences_; }
    long okclick(VObject &) override;
    long cancelclick(VObject &) override;
    void exit(VMenuItem *item) override;

    int accepted() const { return accepted_; }
    int editing() const { return edit_; }
    const TextList &directories() const { return directories_; }
    const TextList &include_paths() const { return include_paths_; }
    ProjectParseSettings settings() const { return file_.settings(); }
    const std::string &project_file() const { return file_.path(); }
    // The message of the last refusal ("" when none).
    const std::string &last_refusal() const { return refusal_; }
    int adding_directory() const { return adding_[0]; }
    int adding_include_path() const { return adding_[1]; }

    // The one window open, for the file dialog's Add Directory route.
    static ProjectInfo *open_window;

private:
    bool add_to(int which, const char *path);
    long choose(int which, int with_subdirectories);
    // The selected line of a list; -1 (told in a message) when none.
    int selected_line(int which);
    int which_list(const QRKListBox *l) const { return l == second_list ? 1 : 0; }
    long remove_line(int which);
    // The selected line as the pop-up line, then the pop-up action.
    long on_selected(int which, long (ProjectInfo::*action)(int));
    long move_line(int which);
    void end_move(int which);
    QRKListBox *list_of(int which) const { return which ? second_list : list; }
    ProjectFile file_{""};
    std::string name_;
    VObject *client_ = nullptr;
    method done_ = nullptr;
    int edit_ = 0, accepted_ = 0, left_ = 0;
    int adding_[2] = {0, 0}, with_subdirectories_[2] = {0, 0}, move_source_[2] = {-1, -1};
    TextList directories_, include_paths_;
    std::string refusal_;
    ProjectPreferences *preferences_ = nullptr;
    VizoMenuCollection *menus_ = nullptr;
    int popup_line_[2] = {-1, -1};
};

extern VClass ProjectInfoCls;

// The file dialog's Add Directory button: the chosen directory to the
// open Project Information window's list being added to.
void VizoAppDirAdd(const char *path);
