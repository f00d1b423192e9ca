// A window's menus built from a menu-description file (see
// docs/design/menu-descriptions.md): menu-bar menus, pop-up menus and
// cascades, each item bound to a member function of the window through the
// window's method table, and addressed later by menu number and item id.
#pragma once

#include <navbase/gstring.h>
#include <views/vmenu.h>

#include <string>
#include <vector>

// The window's methods by menu number, then by item id; an empty entry has
// no method. Entries are kit methods, so a virtual member function called
// through the table answers in the window's own class.
using VizoMenuMethods = std::vector<std::vector<method>>;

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
