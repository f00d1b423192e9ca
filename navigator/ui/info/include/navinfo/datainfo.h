// The data members window of one class: one line a member in its
// protection's colour (public green, protected blue, private red), a bar
// of three check boxes choosing which protections are listed, a name
// filter, and the editor at a member's declaration. Its opener keeps it
// and is told when it closes.
#pragma once

#include "navinfo/info.h"
#include "navinfo/listwindows.h"

#include <model/apdthings.h>
#include <navviews/menus.h>

#include <functional>
#include <vector>

class ApdClass;
class ApdMembers;
class DisplayMgr;
class VCheckBox;
class VColor;

class DataInfo : public Info, public ListBoxOwner {
    V_DECLARE_CLASS(DataInfo)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    DataInfo();
    // `members` is taken over; `full`: inherited members too. `closed` is
    // called when the window manager closes it (the opener deletes it).
    DataInfo(ApdMembers *members, DisplayMgr *dm, long long class_id, const char *classname, int full,
             std::function<void(DataInfo *)> closed);
    ~DataInfo() override;
    void exit(VMenuItem *item) override;

    long filter_changed(VObject &pattern);
    long redraw_listbox(VObject &);
    void fill_listbox();
    // Appends a member's line when its protection is shown: the line's
    // index, or -1.
    int appendString(const char *text, int protection);
    int box_to_apd(int line) const;
    const VColor *protection_colour(int protection) const;
    int valid_popup_line(int line);

    long edit(VObject &);
    long nonpopup_edit(VObject &);
    void list_popup(QRKListBox *list, int line, int lineTop, int sx, int sy) override;

    static void getsize(int *w, int *h);
    void savesize();

    VCheckBox *private_box = nullptr, *protected_box = nullptr, *public_box = nullptr;
    ApdMembers *members = nullptr;
    std::vector<int> line_members;
    int full = 0;
    std::string filter = "*";
    long long class_id = 0;
    DisplayMgr *dm = nullptr;
    listwin::Tell tell;

private:
    void create_checkbar(int y);
    ApdMembers *fetch(const char *pattern);
    std::function<void(DataInfo *)> closed_;
    VColor *colours_[3] = {};
    VFont *checkbox_font_ = nullptr;
};

extern VClass DataInfoCls;

// The members of a class (own or full) that match a pattern, as a new
// collection of the caller's; null without a loaded application.
ApdMembers *class_members(long long class_id, int full, const char *pattern);
