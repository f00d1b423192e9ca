// The data members window of one class.
#include "navlists/datainfo.h"

#include <model/apdclass.h>
#include <model/apdmemb.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>
#include <navbase/vgstring.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/panel.h>
#include <navwidgets/tbars.h>
#include <views/vdialog.h>
#include <views/vstring.h>

#include <algorithm>
#include <memory>

// Lists the data members of one class by name, coloured by protection, and opens the source of the
// chosen one. The members come from the model by class id and name pattern, and three check boxes
// then decide which of them get a line. As a hidden member has no line, line_members maps list
// lines back to indexes in members, and both edit commands go through that map. A new filter or a
// click on a check box fetches the members again and rebuilds list and map together.
extern VClass InfoCls;
V_DEFINE_CLASS(DataInfo, Info)

namespace {
constexpr const char *kSection = "Data Information";
// Protection codes of the engine's member records.
enum { kPublic = 0, kProtected = 1, kPrivate = 2 };
enum { MenuActions, MenuFind, MenuPopup };
constexpr int kToolBarHeight = 35, kBarHeight = 30;

// Without a class name the general title is used. With the name Foo, a table text of "Members"
// gives "Members: Foo", and a missing text gives just "Foo".
std::string title_text(const char *classname)
{
    if (!classname)
        return listwin::text(0, "DATA_MEMBERSLIST_TITLE");
    const GString *format = GStringTables::GetGString(0, "CLASS_DATA_MEMBERSLIST_TITLE");
    std::unique_ptr<VString> t(format ? VGString::gsprintf(format, classname) : nullptr);
    std::string s = t ? t->gets() : "";
    // A table text without a place for the name still names the class.
    if (s.find(classname) == std::string::npos)
        s += std::string(s.empty() ? "" : ": ") + classname;
    return s;
}
}  // namespace

// The result belongs to the caller, who must delete it. It is null for class id 0 or when the
// model gives no list; kept itself is not deleted here.
ApdMembers *class_members(long long class_id, int full, const char *pattern)
{
    if (!class_id)
        return nullptr;
    Sp<ApdClass> c(class_id, APD_CLASS);
    ApdMembers *kept = full ? c->full_members(pattern) : c->own_members(pattern);
    return kept ? new ApdMembers(kept) : nullptr;
}

DataInfo::DataInfo() = default;

const VizoMenuMethods &DataInfo::menuMethods()
{
    // The rows follow MenuActions, MenuFind and MenuPopup, as list_popup() opens its menu by that
    // index. The first row works on the list's selection, the last on the popup_line already set.
    static const VizoMenuMethods table = {
        {menuMethod(DataInfo, nonpopup_edit)},
        {menuMethod(DataInfo, list_find), menuMethod(DataInfo, list_repeat_find)},
        {menuMethod(DataInfo, edit)},
    };
    return table;
}

// Takes over m: redraw_listbox() or the destructor deletes it.
DataInfo::DataInfo(ApdMembers *m, DisplayMgr *mgr, long long cls, const char *classname, int full_,
                   std::function<void(DataInfo *)> closed)
    : Info(nullptr, nullptr, OwnerDataInfo), members(m), full(full_), class_id(cls), dm(mgr),
      closed_(std::move(closed))
{
    tell = listwin::warning_box(this);
    int w, h;
    getsize(&w, &h);
    // At the pointer, moved back onto the screen when it would leave it.
    int x = 0, y = 0;
    notifier.getCursorPos(&x, &y);
    checkpos(&x, &y, w, h);
    (*this)(VFrame(x, y, w, h), StyleCaption | StyleSizable | StyleCloseBox);
    setTitle(title_text(classname).c_str());
    menus = new VizoMenuCollection("dtainfj", this, menuMethods());
    // Indexed by protection code, and needed before create_checkbar() and fill_listbox(), which
    // read them through protection_colour().
    colours_[kPublic] = new VColor(0, 127, 0);
    colours_[kProtected] = new VColor(0, 0, 127);
    colours_[kPrivate] = new VColor(255, 0, 0);

    toolbar = new JDTVToolBar;
    toolbar->frame = VFrame(0, 0, w, kToolBarHeight);
    toolbar->setup_data();
    toolbar->create(this);
    toolbar->bind(this, {{"EditBtn", methodOf(DataInfo, nonpopup_edit)}});
    // The 60 is two bars of kBarHeight, the check boxes and the filter. With h = 400 the list gets
    // 305 and ends at 340, the check bar ends at 370 and the filter box fills the rest.
    int main_height = h - 60 - kToolBarHeight;
    create_listbox(nullptr, mgr, kToolBarHeight, w, main_height, 30, OwnerDataInfo);
    create_checkbar(kToolBarHeight + main_height);
    filterbox = create_filterbox(nullptr, "*", this, methodOf(DataInfo, filter_changed), 0, h - kBarHeight, w, 1,
                                 list);
    do_attachments();
    list->uponClick(this, nullptr, methodOf(DataInfo, nonpopup_edit));
    list->allow_popup_menu(this, OwnerDataInfo);
    list->set_font(QRKListBox::default_fontname(), QRKListBox::default_fontsize());
    // Comes after create_checkbar(), because appendString() drops every line whose check box is
    // missing or unchecked.
    fill_listbox();
}

DataInfo::~DataInfo()
{
    if (!list)
        return;   // the registry's empty instance
    savesize();
    delete members;
    delete private_box;
    delete protected_box;
    delete public_box;
    for (VColor *c : colours_)
        delete c;
    // Goes after the three check boxes that were given it.
    delete checkbox_font_;
}

void DataInfo::getsize(int *w, int *h)
{
    // Room for a dozen lines of the list in its font, whatever the
    // screen's resolution.
    int dw = 0, dh = 0;
    QRKListBox::roomy_size(12, QRKListBox::kListChrome, 520, &dw, &dh);
    *w = profile_int(kSection, "w", dw);
    *h = profile_int(kSection, "h", dh);
}

// The position is left out, since the window opens at the pointer each time.
void DataInfo::savesize() { listwin::savesize(this, kSection, false); }

// The owner is told while the window is still whole; only then is the deletion arranged.
void DataInfo::exit(VMenuItem *)
{
    if (closed_)
        closed_(this);
    deleteLater();
}

void DataInfo::create_checkbar(int y)
{
    // As wide as the window (the attachments keep it so); each box as
    // wide as its label needs.
    int ww = 0, wh = 0;
    clientSize(&ww, &wh);
    checkbar = new VToolBar(VFrame(0, y, std::max(ww, 1), kBarHeight), this);
    checkbox_font_ = new VFont(global_vizo_fontface, profile_int("CheckBox", "fontsize", 12));
    const struct {
        VCheckBox **box;
        int x, w, protection;
        const char *label;
    } boxes[] = {
        {&private_box, 5, 60, kPrivate, "DM_PRIVATE_TXT"},
        {&protected_box, 65, 80, kProtected, "DM_PROTECTED_TXT"},
        {&public_box, 145, 55, kPublic, "DM_PUBLIC_TXT"},
    };
    // The left edge still free. A box starts at its own x unless the one before needs more room:
    // if next is 80, the second box starts at 80 and not at 65.
    int next = 0;
    // Each box is checked before its click method is attached, so setting the first state cannot
    // start a fetch while the window is being built.
    for (auto &b : boxes) {
        *b.box = new VCheckBox(VFrame(std::max(b.x, next), 5, b.w, 20), checkbar, nullptr, StyleAutoToggle,
                               listwin::text(1, b.label).c_str());
        navwidgets::setControlFont(*b.box, checkbox_font_);
        // The label in the colour of the lines it lets through.
        navwidgets::setControlTextColour(*b.box, *protection_colour(b.protection));
        next = navwidgets::fit_check_box(*b.box, b.x, b.w, next);
        (*b.box)->check(true);
        (*b.box)->uponClick(this, methodOf(DataInfo, redraw_listbox));
    }
}

// An unknown code gets the public colour, which keeps the index within colours_.
const VColor *DataInfo::protection_colour(int protection) const
{
    return protection == kProtected ? colours_[kProtected] : protection == kPrivate ? colours_[kPrivate]
                                                                                   : colours_[kPublic];
}

// Returns the index of the new last line, or -1 when none was added: box unchecked, unknown
// protection or no text.
int DataInfo::appendString(const char *text, int protection)
{
    VCheckBox *box = protection == kPublic      ? public_box
                     : protection == kProtected ? protected_box
                     : protection == kPrivate   ? private_box
                                                : nullptr;
    if (!box || !box->isChecked() || !text)
        return -1;
    std::vector<char> copy(text, text + strlen(text) + 1);
    list->appendString(copy.data(), 0, protection_colour(protection));
    return list->count() - 1;
}

void DataInfo::fill_listbox()
{
    int n = members ? members->count() : 0;
    // With A public, B private and C public and the private box off, the lines are A and C and the
    // map starts 0, 2, -1. The list must be empty on entry, or the line numbers would not fit the
    // map.
    line_members.assign(size_t(n + 3), -1);
    if (n > 0)
        list->expand_strTable(n + 3);
    for (int i = 0; i < n; ++i) {
        Sp<ApdMember> &m = members->member(i);
        if (!m.id() || !m->name())
            continue;
        int line = appendString(m->name(), m->protection());
        if (line >= 0)
            line_members[size_t(line)] = i;
    }
    list->set_to_top();
}

ApdMembers *DataInfo::fetch(const char *pattern) { return class_members(class_id, full, pattern); }

long DataInfo::redraw_listbox(VObject &)
{
    EggTimerPeriod busy;
    list->hide_updates(1);
    // From here until the refill line_members holds indexes into a deleted list, so no line may be
    // looked up in between. A null from fetch() simply gives an empty list.
    delete members;
    members = fetch(filter.c_str());
    list->clearList();
    fill_listbox();
    list->hide_updates(0);
    return 1;
}

long DataInfo::filter_changed(VObject &pattern)
{
    // The sender must pass a VString, as the cast is unchecked. The pattern is kept so that a
    // click on a check box fetches with it again.
    filter = static_cast<VString &>(pattern).gets();
    return redraw_listbox(pattern);
}

// Gives -1 for a line out of range as well as for an unused entry of the map.
int DataInfo::box_to_apd(int line) const
{
    return line >= 0 && size_t(line) < line_members.size() ? line_members[size_t(line)] : -1;
}

int DataInfo::valid_popup_line(int line)
{
    if (line < 0 || line >= list->count())
        return 0;
    std::string t = list->stringAt(line).gets();
    // For a text of blanks alone the search gives npos, and erase() then empties t, so the line is
    // refused.
    t.erase(0, t.find_first_not_of(' '));
    return !t.empty() && t != "private:" && t != "protected:" && t != "public:";
}

long DataInfo::edit(VObject &)
{
    int i = box_to_apd(popup_line);
    if (i < 0 || !members)
        return 0;
    EggTimerPeriod busy;
    return listwin::edit_at(dm, members->member(i)->file()) ? 1 : 0;
}

// Copies the selection into popup_line, the only place edit() looks.
long DataInfo::nonpopup_edit(VObject &o)
{
    int line = list->selectedIndex();
    if (line < 0 || !valid_popup_line(line)) {
        tell(listwin::message("NO_MEMBER_SELECTED_MSG"));
        return 0;
    }
    set_popup_line(line);
    return edit(o);
}

void DataInfo::list_popup(QRKListBox *, int line, int, int sx, int sy)
{
    if (!valid_popup_line(line) || !menus)
        return;
    set_popup_line(line);
    menus->popupAt(MenuPopup, sx, sy);
}
