/*
 * Shows a project's directories and include paths in two lists and lets the user add, move, delete
 * and find entries. Methods that take which use 0 for directories and 1 for include paths, and the
 * per-list state is indexed the same way. Menu and toolbar commands start from the selected line,
 * pop-up commands from the line pressed, and both end in move_line or remove_line. The edited
 * lists live in the list boxes until exit, which stores them after OK and then calls the client.
 * The last directory added and the project preferences are saved at once, so Cancel does not take
 * them back.
 */
#include "prefs/projinfo.h"

#include <appstate/appinfo.h>
#include <navbase/pathlist.h>
#include <navbase/profile.h>
#include <navbase/strlist.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <navwidgets/listbox.h>
#include <navwidgets/ltoolbar.h>
#include <navwidgets/tbars.h>
#include <views/vdialog.h>
#include <views/vhooks.h>
#include <views/vnotifier.h>
#include <Xm/Xm.h>

#include <cstring>

extern VClass InfoCls;
V_DEFINE_CLASS(ProjectInfo, Info)

ProjectInfo *ProjectInfo::open_window = nullptr;

namespace {
constexpr const char *kGeometry = "Project Information";
constexpr int kLabelHeight = 24;
constexpr int kMinHeight = 400;
constexpr int kMinWidth = 300;
constexpr int kFirstWidth = 520;

// Without a user profile the default is used as it is.
int geometry(const char *key, int default_value)
{
    const char *rc = AppInfo::user_profile();
    return rc ? GetQRKPrivateProfileInt(kGeometry, key, default_value, rc) : default_value;
}

// A toolbar or button that does not exist is passed over, so a bar without one of these buttons
// still works.
void bind(LToolBar *bar, const char *button, VObject *target, method m)
{
    if (LToolBarButton *b = bar ? bar->button(button) : nullptr) {
        b->set_callback(target, m);
    }
}
}  // namespace

// The order of the rows matters: the last two serve the pop-up menus, which the window asks for as
// 2 and 3. Those rows take the plain methods, which use the line under the press; the main menu
// takes the nonpopup ones, which use the selection.
const VizoMenuMethods &ProjectInfo::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(ProjectInfo, add_directory), menuMethod(ProjectInfo, add_directories),
         menuMethod(ProjectInfo, nonpopup_move_directory), menuMethod(ProjectInfo, nonpopup_delete_directory),
         menuMethod(ProjectInfo, add_include_path), menuMethod(ProjectInfo, add_include_paths),
         menuMethod(ProjectInfo, nonpopup_move_include_path), menuMethod(ProjectInfo, nonpopup_delete_include_path),
         menuMethod(ProjectInfo, project_preferences)},
        {menuMethod(ProjectInfo, find), menuMethod(ProjectInfo, repeat_find), menuMethod(ProjectInfo, second_find),
         menuMethod(ProjectInfo, second_repeat_find)},
        {menuMethod(ProjectInfo, move_directory), menuMethod(ProjectInfo, delete_directory)},
        {menuMethod(ProjectInfo, move_include_path), menuMethod(ProjectInfo, delete_include_path)},
    };
    return table;
}

ProjectInfo::ProjectInfo(VWindow *parent, const char *project_file, const char *name, VObject *client, method done,
                         int edit)
    : Info(parent, nullptr, 11), file_(project_file ? project_file : ""), name_(name ? name : ""), client_(client),
      done_(done), edit_(edit)
{
    // The menu bar takes its share of the height: the lists keep a few
    // lines each. A first opening is as wide as the main window, room for
    // directories nested as real trees nest them (at 300 pixels the
    // directories' own names were cut off).
    int x = geometry("x", 50), y = geometry("y", 50), w = geometry("w", kFirstWidth), h = geometry("h", kMinHeight);
    // A stored size below the minimum is raised, since the lists take their height from what is
    // left: at 400 pixels each gets (400 - 160) / 2 = 120.
    if (w < kMinWidth)
        w = kMinWidth;
    if (h < kMinHeight)
        h = kMinHeight;
    (*this)(VFrame(x, y, w, h), StyleCaption | StyleSizable);
    menus_ = new VizoMenuCollection("projinfj", this, menuMethods());
    std::string title = table_string(0, "PROJECTVIEW_TITLE");
    setTitle((title + (name_.empty() ? "" : " - " + name_)).c_str());

    toolbar = new PROJDIRToolBar;
    toolbar->setup_data();
    toolbar->create(this);
    bind(toolbar, "DLLVAddDLLs", this, methodOf(ProjectInfo, add_directory));
    bind(toolbar, "DLLVAddsDLLs", this, methodOf(ProjectInfo, add_directories));
    bind(toolbar, "DLLVDelDLLs", this, methodOf(ProjectInfo, nonpopup_delete_directory));
    bind(toolbar, "DLLVMovDLLs", this, methodOf(ProjectInfo, nonpopup_move_directory));
    bind(toolbar, "PrefsBtn", this, methodOf(ProjectInfo, project_preferences));
    int list_h = (h - 160) / 2;
    create_textbox(this, 0, 30, w, kLabelHeight, table_string(1, "PROJPREFS_DIRECTORIES_TXT").c_str(), nullptr);
    create_listbox(this, nullptr, 30 + kLabelHeight, w, list_h, 0, 11);
    second_toolbar = new PROJINCLToolBar;
    second_toolbar->setup_data();
    second_toolbar->create(this);
    bind(second_toolbar, "IncPthVAdd", this, methodOf(ProjectInfo, add_include_path));
    bind(second_toolbar, "IncPthVAdds", this, methodOf(ProjectInfo, add_include_paths));
    bind(second_toolbar, "IncPthVDel", this, methodOf(ProjectInfo, nonpopup_delete_include_path));
    bind(second_toolbar, "IncPthVMov", this, methodOf(ProjectInfo, nonpopup_move_include_path));
    create_second_textbox(this, 0, 0, w, kLabelHeight, table_string(1, "PROJPREFS_INCLUDE_PATHS_TXT").c_str(),
                          nullptr);
    create_second_listbox(0, 0, w, list_h, this);
    create_buttonbar(0, h - 60, w, nullptr);
    do_attachments();
    // The lists ask this window about moves.
    for (QRKListBox *l : {list, second_list})
        if (l)
            l->allow_popup_menu(this, OwnerProjectInfo);
    // Each list's pop-up menu hangs on its own list: a menu posts on a
    // press over its owner, and one owner for both would answer a press on
    // either list with the menu posted first.
    for (int which : {0, 1})
        if (VizoPopupMenu *p = menus_->menu(which ? 3 : 2); p && list_of(which))
            p->setOwner(list_of(which));
    // Stored entries go straight into the lists, not through add_to. One whose directory has since
    // vanished is still shown, no message appears, and the last added directory stays as it was.
    for (const std::string &d : file_.entries(ProjectFile::kDirectories))
        add(d.c_str());
    for (const std::string &d : file_.entries(ProjectFile::kIncludePaths))
        second_add(d.c_str());
    // Lets VizoAppDirAdd find the window; a window opened later takes the place over.
    open_window = this;
    show();
    // Made smaller by hand, the lists went under the menu bar and the
    // buttons until none of their lines showed: the window keeps the size
    // it opens at least at.
    if (outer())
        XtVaSetValues(outer(), XmNminWidth, kMinWidth, XmNminHeight, kMinHeight, NULL);
}

ProjectInfo::~ProjectInfo()
{
    delete menus_;
    // A newer window may have taken over the pointer, and that one must stay reachable.
    if (open_window == this)
        open_window = nullptr;
}

// Returns true when the path is in the list afterwards, whether added now or already there, and
// false for an empty or refused one.
bool ProjectInfo::add_to(int which, const char *path)
{
    if (!path || !*path)
        return false;
    std::string dir = path;
    // Drops one trailing slash so that "/src/" and "/src" count as the same entry; the length test
    // keeps the root "/" intact.
    if (dir.size() >= 2 && dir.back() == '/')
        dir.pop_back();
    std::string problem = project_directory_problem(dir);
    if (!problem.empty()) {
        refusal_ = problem;
        VReport::message(1, table_string(0, "PROJECTVIEW_TITLE").c_str(), problem.c_str(), this);
        return false;
    }
    QRKListBox *l = list_of(which);
    // A directory already listed ends the call here, so its subdirectories are not searched and it
    // is not recorded as the last one added.
    for (int i = 0; l && i < l->count(); ++i)
        if (dir == l->stringAt(i).gets())
            return true;   // once is enough
    which ? second_add(dir.c_str()) : add(dir.c_str());
    if (l && l->count() > 0)
        l->selectItem(l->count() - 1);
    file_.save_last_added(which != 0, dir);
    // The flag has to be off during the loop: add_to calls itself for each directory found, and
    // GetRecursiveDirectories has already gone all the way down. It is put back afterwards, and
    // choose clears it at the end.
    if (with_subdirectories_[which]) {
        // Below it, depth first; those already listed stay where they are.
        with_subdirectories_[which] = 0;
        if (StrList *below = GetRecursiveDirectories(dir.c_str())) {
            for (const char *d = below->first_string(); d; d = below->next_string())
                add_to(which, d);
            // The list of directories found belongs to this method. One that is refused is
            // reported and the loop goes on with the next.
            delete below;
        }
        with_subdirectories_[which] = 1;
        // The next choice starts at the directory chosen, not inside the
        // last one found below it.
        file_.save_last_added(which != 0, dir);
    }
    return true;
}

bool ProjectInfo::add_selected_directory(const char *path) { return add_to(0, path); }
bool ProjectInfo::add_selected_include_path(const char *path) { return add_to(1, path); }

// The path goes to the list whose chooser is open; when neither is, it is ignored.
void ProjectInfo::add_from_file_dialog(const char *path)
{
    if (adding_[0])
        add_to(0, path);
    else if (adding_[1])
        add_to(1, path);
}

long ProjectInfo::choose(int which, int with_subdirectories)
{
    // Set while the dialog is up, so that a path arriving through VizoAppDirAdd in the meantime
    // reaches the right list.
    adding_[which] = 1;
    with_subdirectories_[which] = with_subdirectories;
    std::string start = file_.last_added(which != 0);
    const char *title = with_subdirectories ? (which ? "SELECT_INCLUDE_TO_ADD_WITH_SUBDIRECTORY_TITLE"
                                                     : "SELECT_DIRECTORY_TO_ADD_WITH_SUBDIRECTORY_TITLE")
                                            : (which ? "SELECT_INCLUDE_TO_ADD_TITLE" : "SELECT_DIRECTORY_TO_ADD_TITLE");
    // The chooser opens ten pixels to the right of this window, so the lists stay in view.
    int x = frame().x, y = frame().y, w = frame().w;
    char *chosen = VFileSelect::dialog(start.c_str(), "*", table_string(0, title).c_str(), this, x + w + 10, y + 30,
                                       // the label the dialog knows as its add-directory route
                                       which ? views::translate("ADD_INCLUDE_TXT", "Add Include Directory")
                                             : views::translate("ADD_DIRECTORY_TXT", "Add Directory"));
    if (chosen)
        add_to(which, chosen);
    // The array belongs to this method; deleting null after no choice does nothing.
    delete[] chosen;
    adding_[which] = 0;
    with_subdirectories_[which] = 0;
    return 1;
}

long ProjectInfo::add_directory(VObject &) { return choose(0, 0); }
long ProjectInfo::add_include_path(VObject &) { return choose(1, 0); }
long ProjectInfo::add_directories(VObject &) { return choose(0, 1); }
long ProjectInfo::add_include_paths(VObject &) { return choose(1, 1); }

// Copies the selection to popup_line_, so that one action serves both the main menu and the pop-up
// menu. Without a selection the user has already been told and the action is not run.
long ProjectInfo::on_selected(int which, long (ProjectInfo::*action)(int))
{
    int line = selected_line(which);
    if (line < 0)
        return 1;
    popup_line_[which] = line;
    return (this->*action)(which);
}

long ProjectInfo::move_line(int which)
{
    int line = popup_line_[which];
    QRKListBox *l = list_of(which);
    if (!l || line < 0 || line >= l->count())
        return 1;
    // Gives up a move pending in the other list, so at most one is pending. A pending move in this
    // list is simply replaced by the new line. The entry itself stays put until complete_move.
    end_move(1 - which);
    move_source_[which] = line;
    set_move_cursor(1);
    return 1;
}

long ProjectInfo::nonpopup_move_directory(VObject &) { return on_selected(0, &ProjectInfo::move_line); }
long ProjectInfo::nonpopup_move_include_path(VObject &) { return on_selected(1, &ProjectInfo::move_line); }
long ProjectInfo::move_directory(VObject &) { return move_line(0); }
long ProjectInfo::move_include_path(VObject &) { return move_line(1); }

void ProjectInfo::list_popup(QRKListBox *list, int line, int, int sx, int sy)
{
    // The right button chooses the line and offers what can be done to it.
    if (!list || line < 0 || line >= list->count())
        return;
    int which = which_list(list);
    list->selectItem(line);
    // Remembered because the menu command comes later and carries no line of its own.
    popup_line_[which] = line;
    if (menus_)
        menus_->popupAt(which ? 3 : 2, sx, sy);
}

void ProjectInfo::set_move_cursor(int on)
{
    // The list whose move is pending; the directory list before the other.
    QRKListBox *l = move_source_[0] >= 0 ? list : move_source_[1] >= 0 ? second_list : nullptr;
    if (on && l)
        notifier.setCursorFor(l, VNotifier::CursorMove);
    else
        notifier.restoreCursorFor(list ? static_cast<VWindow *>(list) : this);
}

void ProjectInfo::end_move(int which)
{
    if (move_source_[which] < 0)
        return;
    // Marks that no move is pending; the cursor goes back to normal with it.
    move_source_[which] = -1;
    set_move_cursor(0);
}

int ProjectInfo::moving(QRKListBox *list) { return move_source_[which_list(list)] >= 0; }

void ProjectInfo::complete_move(QRKListBox *list, int line)
{
    int which = which_list(list);
    // Read before end_move, which resets it to -1.
    int from = move_source_[which];
    end_move(which);
    if (!list || from < 0 || from >= list->count())
        return;
    // A click below the last line moves the entry to the end: never lost.
    if (line < 0 || line > list->count())
        line = list->count();
    // Dropping an entry before itself or before its next neighbour leaves the order as it is.
    if (line == from || line == from + 1)
        return;
    // A copy, since the line it comes from is deleted below.
    std::string text = list->stringAt(from).gets();
    if (line == list->count())
        list->appendString(text.data());
    else
        list->insertString(text.data(), line);
    list->deleteString(line < from ? from + 1 : from);
    list->selectItem(line < from ? line : line - 1);
}

void ProjectInfo::reset_move(QRKListBox *list) { end_move(which_list(list)); }

// Returns -1 when nothing is selected, after telling the user; the message is also kept in
// refusal_.
int ProjectInfo::selected_line(int which)
{
    QRKListBox *l = list_of(which);
    int line = l ? l->selectedIndex() : -1;
    if (line < 0) {
        refusal_ = table_string(2, which ? "NO_INCLUDE_PATH_SELECTED_MSG" : "NO_DIRECTORY_SELECTED_MSG");
        VReport::message(1, table_string(0, "PROJECTVIEW_TITLE").c_str(), refusal_.c_str(), this);
    }
    return line;
}

long ProjectInfo::remove_line(int which)
{
    QRKListBox *l = list_of(which);
    int line = popup_line_[which];
    // Forgotten at once, so a repeated command cannot delete the line that has moved up into its
    // place.
    popup_line_[which] = -1;
    if (!l || line < 0 || line >= l->count())
        return 1;
    if (move_source_[which] >= 0)
        end_move(which);   // the line to move may be the one going
    l->deleteString(line);
    return 1;
}

long ProjectInfo::nonpopup_delete_directory(VObject &) { return on_selected(0, &ProjectInfo::remove_line); }
long ProjectInfo::nonpopup_delete_include_path(VObject &) { return on_selected(1, &ProjectInfo::remove_line); }
long ProjectInfo::delete_directory(VObject &) { return remove_line(0); }
long ProjectInfo::delete_include_path(VObject &) { return remove_line(1); }

long ProjectInfo::find(VObject &)
{
    if (list)
        list->find();
    return 1;
}

long ProjectInfo::repeat_find(VObject &)
{
    if (list)
        list->repeat_find();
    return 1;
}

long ProjectInfo::second_find(VObject &)
{
    if (second_list)
        second_list->find();
    return 1;
}

long ProjectInfo::second_repeat_find(VObject &)
{
    if (second_list)
        second_list->repeat_find();
    return 1;
}

long ProjectInfo::project_preferences(VObject &)
{
    // The pointer is set only while the dialog runs, so a second request in that time does
    // nothing.
    if (preferences_)
        return 1;   // one at a time (it is modal anyway)
    set_motif_resource(36);
    preferences_ = new ProjectPreferences(this, 100, 100, name_.c_str(), project_preferences_fields(file_));
    preferences_->modal();
    // The settings are read from the dialog before it is deleted, and written only if it was
    // accepted. A nonzero result means the file was not written.
    if (preferences_->accepted() && file_.save_settings(preferences_->settings()) != 0) {
        refusal_ = "The project file cannot be written: " + file_.path();
        VReport::message(2, table_string(0, "PROJECTVIEW_TITLE").c_str(), refusal_.c_str(), this);
    }
    delete preferences_;
    preferences_ = nullptr;
    takeFocus();
    return 1;
}

long ProjectInfo::okclick(VObject &)
{
    // Must be set before exit, which reads it to decide whether the lists are stored.
    accepted_ = 1;
    exit(nullptr);
    return 1;
}

long ProjectInfo::cancelclick(VObject &)
{
    accepted_ = 0;
    exit(nullptr);
    return 1;
}

void ProjectInfo::exit(VMenuItem *)
{
    // The client is told once, however many ways of closing the window are used one after another.
    if (left_)
        return;
    left_ = 1;
    if (accepted_) {
        // The list boxes hold the current order and contents, so both results are rebuilt from
        // them; after Cancel they are left untouched.
        for (int which : {0, 1}) {
            TextList &out = which ? include_paths_ : directories_;
            out.clear();
            QRKListBox *l = list_of(which);
            for (int i = 0; l && i < l->count(); ++i)
                out.push_back(l->stringAt(i).gets());
        }
        file_.save_directories(directories_, include_paths_);
    }
    hide();
    // Cleared before the client is called, so that no path is sent to a window already left.
    if (open_window == this)
        open_window = nullptr;
    // The last step, taken after Cancel as well: the client finds the results in place and the
    // window hidden.
    if (client_ && done_)
        (client_->*done_)(*this);
}

// Carries a path from code that knows no window to the open project window; without one the path
// is dropped.
void VizoAppDirAdd(const char *path)
{
    if (ProjectInfo::open_window)
        ProjectInfo::open_window->add_from_file_dialog(path);
}
