// The load lists window: one list in which the user edits one of the lists
// that belong to the executable being loaded, the shared libraries it
// needs (each line included or excluded, more may be added), its modules
// (included or excluded) or the object files offered for download (one is
// chosen). The window reads and writes no stored list itself: its owner
// builds the first lists, and when the user leaves the window (Dismiss, OK,
// Cancel, the window manager's close) it hands the final included and
// excluded lists to the owner, which saves them and deletes the window.
#pragma once

#include <navinfo/info.h>
#include <navwidgets/listbox.h>
#include <navviews/menus.h>

// What the window hands its lists back to. `ok` is 1 when the user asked
// for the download (file kind).
class LoadListOwner {
public:
    virtual ~LoadListOwner() = default;
    virtual void loadinfoexit(VOrdCollect *included, VOrdCollect *excluded, int ok) = 0;
};

enum LoadListKind { kLoadDlls = 1, kLoadModules = 2, kLoadFiles = 3 };

// A library, module or file name may become a list item: the stored lists
// end each item with ";", so a name holding one would split into two
// items. A refused name gets one fault line naming it.
bool load_item_acceptable(const char *name);

class LoadInfo : public Info, public ListBoxOwner {
    V_DECLARE_CLASS(LoadInfo)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    LoadInfo();
    // Shared libraries: the window takes over `added` (the libraries the
    // pop-up may remove); the other lists are only read.
    LoadInfo(VWindow *parent, VOrdCollect *excluded, VOrdCollect *included, VOrdCollect *added,
             LoadListOwner *owner);
    // Modules (kLoadModules) or download files (kLoadFiles).
    LoadInfo(VWindow *parent, VOrdCollect *excluded, VOrdCollect *included, LoadListOwner *owner, int kind);
    ~LoadInfo() override;
    int free() override { return 1; }   // only the owner deletes it

    void initialise(VOrdCollect *included, VOrdCollect *excluded);
    void unpack(VOrdCollect *included, VOrdCollect *excluded);
    void create_toolbar();
    void create_listbox(int w, int h);
    void getsize(int *x, int *y, int *w, int *h);
    void savesize();

    // The pop-up protocol of the list box.
    void list_popup(QRKListBox *list, int line, int lineTop, int sx, int sy) override;
    void altermenu(int line);

    void include_exclude();
    void include_exclude_list(int selected_only, int include) override;
    void remove_item();
    void add_items();
    void add_dlls();
    void add_selected_dlls(const char *selection);
    void add_files();
    void add_selected_file(const char *path);
    int check_exetype(const char *) { return 1; }
    void ok();
    void cancel();
    void exit(VMenuItem *item) override;
    void doubleclick(int line) override;

    // Menu and tool-bar call-backs.
    long m_exit(VObject &);
    long m_add(VObject &);
    long m_ok(VObject &);
    long m_cancel(VObject &);
    long m_find(VObject &);
    long m_repeat_find(VObject &);
    long m_include_exclude(VObject &);
    long m_remove(VObject &);

    // The line's name without the marker column.
    std::string name_at(int line);
    int kind() const { return kind_; }
    int ok_flag() const { return ok_; }
    VOrdCollect *added() const { return added_; }
    VWindow *parent_window() const { return parent_; }

private:
    LoadListOwner *owner_ = nullptr;
    VOrdCollect *included_ = nullptr;
    VOrdCollect *excluded_ = nullptr;
    VOrdCollect *added_ = nullptr;
    int kind_ = kLoadDlls;
    VWindow *parent_ = nullptr;
    int ok_ = 0;
    int can_add_ = 0;
    bool left_ = false;
};

// The menu-description files and the tool-bar class of each kind.
const char *loadinfo_menu_file(int kind);
