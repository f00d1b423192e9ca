// The filter editor: one filter file in five rows, one filter each, with
// its name, its condition, the actions on entry and on return, the initial
// box and a Clear button. OK checks the rows and writes the file (a new
// file replaces the old one only once it is whole; a file that cannot be
// written is reported and another name asked for); Cancel and the close
// box ask first when a name or a condition was changed. Several editors
// may be open at once, each on its own file.
#pragma once

#include <navfilters/filterfile.h>

#include <views/vdialog.h>
#include <views/vwindow.h>
#include <navviews/menus.h>

#include <string>
#include <vector>

class FilterEditor;
class FilterView;
class LToolBar;
class SubFilter;
class VizoMenuCollection;

// The actions of one row's entry or return list: its right button offers
// the actions to insert above the selected one (or at the end) and the
// deletion of the selected one.
class ActionsBox : public VListBox {
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    ActionsBox(const VFrame &frame, SubFilter *row);
    ~ActionsBox() override;
    ActionsBox(const ActionsBox &) = delete;
    ActionsBox &operator=(const ActionsBox &) = delete;

    int rmouseDn(int x, int y) override;
    int mouseEnter(int state) override;
    int mouseExit(int state) override;

    // Inserts "verb" or "verb argument" before the selected line, or at the
    // end without one.
    void handle_action(const char *verb, const char *argument);
    void clear();
    std::vector<std::string> get_data() const;
    void fill_data(const std::vector<std::string> &actions);

    // The pop-up's items ("actionbx"): menu 0, then its cascades 1 and 2.
    long add_action(VObject &);
    long remove_action(VObject &);
    long break_action(VObject &);
    long exclude_action(VObject &);
    long remove_entry(VObject &);
    long show_tree_view_action(VObject &) { return handle_action("showview", "creation"), 1; }
    long show_reference_view_action(VObject &) { return handle_action("showview", "reference"), 1; }
    long show_obj_view_action(VObject &) { return handle_action("showview", "ordered"), 1; }
    long show_msg_view_action(VObject &) { return handle_action("showview", "message"), 1; }
    long show_stack_view_action(VObject &) { return handle_action("showview", "stack"), 1; }
    long hide_tree_view_action(VObject &) { return handle_action("hideview", "creation"), 1; }
    long hide_reference_view_action(VObject &) { return handle_action("hideview", "reference"), 1; }
    long hide_obj_view_action(VObject &) { return handle_action("hideview", "ordered"), 1; }
    long hide_msg_view_action(VObject &) { return handle_action("hideview", "message"), 1; }
    long hide_stack_view_action(VObject &) { return handle_action("hideview", "stack"), 1; }

    SubFilter *row;
    // The pop-up of the last right button press (each press makes its own;
    // the one before goes then, never from inside its own item).
    VizoMenuCollection *menus = nullptr;

private:
    void name_action(const char *verb, const char *titleKey, const char *promptKey);
    static void pressed_around(Widget around, XtPointer self, XEvent *event, Boolean *);
};

class SubFilter : public VView {
public:
    SubFilter(const VFrame &frame, FilterEditor *editor);
    ~SubFilter() override;
    SubFilter(const SubFilter &) = delete;
    SubFilter &operator=(const SubFilter &) = delete;

    // 1 when the row passes: empty, or named with a condition whose
    // parentheses balance. A failing row shows its message.
    int check_data();
    int data_changed();
    void reset_changed();
    long clear_subfilter(VObject &);
    int initial();
    std::string get_name();
    filterfile::Filter get_data();
    void fill_data(const filterfile::Filter &filter);
    int resized(int w, int h) override;

    FilterEditor *editor;
    VEditLine *name = nullptr;
    VTextEditor *expression = nullptr;
    ActionsBox *entry_actions = nullptr;
    ActionsBox *return_actions = nullptr;
    VCheckBox *initial_box = nullptr;
    VPushButton *clear = nullptr;
    short used = 1;
    short error_kind = 0;
    int width = 600, height = 80;
    short laying_out = 1;

private:
    // The row's window follows the size the editor gives it.
    static void follow(Widget, XtPointer self, XEvent *event, Boolean *);
};

class FilterEditor : public VAppView {
public:
    // Opens an editor on `path`: mode 1 reads the existing file first (a
    // file with six or more brace blocks asks whether to edit it anyway;
    // No opens nothing and answers null), mode 0 starts empty and touches
    // no file until it is saved.
    static FilterEditor *open(FilterView *owner, const std::string &path, int mode);
    ~FilterEditor() override;

    // OK: 1 when the file was written and the editor closed.
    int create_file();
    // Cancel and the close box.
    long cancel_editor(VObject &);
    long ok_editor(VObject &) { return create_file(); }
    bool close() override;
    // 1 when the editor may close: nothing changed, saved, or not to be
    // saved; 0 when it stays.
    int save_changes();
    int check_data();
    int resized(int w, int h) override;
    void move_action_labels(int entry_x, int return_x);
    // The owner is going: the editor no longer tells it anything.
    void forget_owner() { owner = nullptr; }

    std::string path;
    FilterView *owner;
    short mode;
    std::vector<std::string> comments;
    SubFilter *rows[filterfile::kSlots] = {};
    VTextBox *labels[4] = {};
    LToolBar *tool_bar = nullptr;
    short constructing = 1;

private:
    FilterEditor(FilterView *owner, const std::string &path, int mode, const filterfile::File &content);
    // Writes the rows to the file, asking for another name while it cannot
    // be written; false when the user gives none.
    bool write_file();
    void set_title();
    void close_editor();
    int client_height_ = 616;
    bool closing_ = false;
};
