// A window's menus built from a menu-description file (see
// docs/design/menu-descriptions.md): menu-bar menus, pop-up menus and
// cascades, each item bound to a member function of the window through the
// window's method table, and addressed later by menu number and item id.
#pragma once

#include <navbase/gstring.h>
#include <views/vmenu.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// One entry of a window's method table: the member function an item runs,
// and its name. Items bind by position (menu number, item id); the name is
// what the item's record in the menu file repeats after "##", so that a
// table and a file that drift apart are found (VizoMenuNameCheck) instead of
// running the wrong handler.
struct VizoMenuMethod {
    VizoMenuMethod() = default;
    VizoMenuMethod(std::nullptr_t) {}
    VizoMenuMethod(method m) : call(m) {}
    VizoMenuMethod(const char *n, method m) : name(n), call(m) {}
    const char *name = nullptr;
    method call = nullptr;
};
// A named entry: menuMethod(ClassInfo, file) runs ClassInfo::file and is
// named "file".
#define menuMethod(cls, m) VizoMenuMethod(#m, methodOf(cls, m))

// The window's methods by menu number, then by item id; an empty entry has
// no method. Entries are kit methods, so a virtual member function called
// through the table answers in the window's own class.
using VizoMenuMethods = std::vector<std::vector<VizoMenuMethod>>;

// One record of a menu-description file, its numbers read: for kinds 0-2
// and 13 `a` is the menu; for 10 and 11 `a` is the item and `b` the menu;
// for 14 `a` is the sub-menu and `b` the menu. `text` is the rest of the
// line, `handler` the remark after "##" (empty when there is none); `ok` is
// false when a number is missing.
struct MenuRecord {
    int line = 0, kind = -1, flags = 0, a = 0, b = 0;
    std::string text, alternate, handler;
    bool ok = false;
};
// The file a description name is read from in the current language.
std::string menuDescriptionPath(const std::string &name);
// The records of a description file in order (comment and empty lines
// dropped); false when the file cannot be read.
bool readMenuDescription(const std::string &path, std::vector<MenuRecord> &records);

// Checks menu files against one window's table by name.
class VizoMenuNameCheck {
public:
    VizoMenuNameCheck(std::string window, const VizoMenuMethods &table) : window_(std::move(window)), table_(table)
    {
    }
    // Appends one line per item record of the file whose handler name is
    // missing or differs from the table's entry at its menu and id (or that
    // has no entry there), naming the file, line, entry and expected
    // handler. False when the file cannot be read.
    bool check(const std::string &path, std::vector<std::string> &problems);
    // The table's entries that no item of the files checked reaches.
    std::vector<std::string> unreached() const;

private:
    std::string window_;
    const VizoMenuMethods &table_;
    std::vector<std::string> files_;
    std::vector<std::pair<int, int>> reached_;
};

class VizoMenuList {
public:
    explicit VizoMenuList(int capacity);
    void add(int menu, int item);
    int position(int menu, int item) const;
    int count() const { return int(menus_.size()); }

private:
    int capacity_;
    std::vector<int> menus_, items_;
};

class VizoPopupMenu : public VObject {
public:
    enum Kind { MenuBar = 0, Popup = 1, Cascade = 2 };
    VizoPopupMenu(const char *title, int kind);
    ~VizoPopupMenu() override;
    VizoPopupMenu(const VizoPopupMenu &) = delete;
    VizoPopupMenu &operator=(const VizoPopupMenu &) = delete;
    VMenuItem *addItem(int id, const char *label, const char *alternate, VObject *client, method m, int shown);
    void addSeparator();
    void addCascadeMenu(VizoPopupMenu *sub);
    void enable(int on);
    void enable(int on, int count, ...);
    void check(int on, int count, ...);
    void enableAll(int on);
    void modifyName(int id, const char *text);
    void restoreName(int id);
    void useAlternateName(int id, int on);
    void addMenuToView(VAppView *view);
    void popupAt(int x, int y);
    int checked(int id) const;
    int enabled(int id) const;
    VMenuItem *item(int id) const { return id >= 0 && id < int(items_.size()) ? items_[size_t(id)] : nullptr; }
    VPopupMenu *menu() const { return menu_; }
    int kind() const { return kind_; }
    const std::string &name() const { return name_; }
    // The window a pop-up menu posts over (made on first use there).
    void setOwner(VWindow *owner) { owner_ = owner; }

private:
    void grow(int id);
    VWindow *owner_ = nullptr;
    std::string name_;
    VPopupMenu *menu_;
    std::vector<std::string> primary_, alternate_;
    std::vector<int> useAlternate_;
    std::vector<VMenuItem *> items_;
    int kind_;
};

class VizoMenuCollection : public VObject {
public:
    // `name`: a description in the language directory (".en" or ".euc"
    // added), or a path (holding "/") to which the same ending is added.
    VizoMenuCollection(const char *name, VWindow *window, const VizoMenuMethods &methods);
    ~VizoMenuCollection() override;
    VizoMenuCollection(const VizoMenuCollection &) = delete;
    VizoMenuCollection &operator=(const VizoMenuCollection &) = delete;

    VizoPopupMenu *menu(int number) const
    {
        return number >= 0 && number < int(menus_.size()) ? menus_[size_t(number)] : nullptr;
    }
    void enable(int menu, int on);
    void enable(int menu, int on, int count, ...);
    void check(int menu, int on, int count, ...);
    void modifyName(int menu, int item, const char *text);
    void restoreName(int menu, int item);
    void useAlternateName(int menu, int item, int on);
    void enableAll(int menu, int on);
    void enableAll(int on);
    void popupAt(int menu, int x, int y);
    int checked(int menu, int item) const;
    int enabled(int menu, int item) const;
    // The file read (empty until read), and how many records were faulty.
    const std::string &path() const { return path_; }
    int faults() const { return faults_; }
    // Whether the navigator was started with a target server (-tgt): items
    // with flags 0 are shown only then.
    static bool targetServer;

private:
    void readInMenus();
    VizoPopupMenu *addMenu(const char *title, int number, int flags, int kind);
    std::string name_, path_;
    std::vector<VizoPopupMenu *> menus_;
    VWindow *window_;
    VizoMenuMethods methods_;
    VizoMenuList *left_out_ = nullptr;
    int faults_ = 0;
};

// Splits the number before the first blank off the front of `line`; false
// (and nothing changed) when there is no blank or no number.
bool getNumeral(std::string &line, int &value);
