// The symbols of a class, module or file.
#include "navlists/symbolinfo.h"

#include <appdb/appdb.h>
#include <model/apdclass.h>
#include <model/apdfile.h>
#include <model/apdmod.h>
#include <model/apdsymb.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>
#include <navbase/vgstring.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/tbars.h>
#include <views/vstring.h>

#include <memory>

// Shows the symbols of one class, module or file in a window with a tool bar, a list and a filter
// box. The constructor builds the window and fills the list from the database; a new filter throws
// the held symbol set away and queries again. List line i stands for symbol i of that set, and
// both edit commands rely on this to get from a line to the symbol's file.
extern VClass InfoCls;
V_DEFINE_CLASS(SymbolInfo, Info)

namespace {
constexpr const char *kSection = "Symbol Information";
enum { MenuActions, MenuFind, MenuPopup };

// The string table's format receives kind, list title and owner in that order. Without one the
// title is joined by hand, as in "macro for <list title> - shape.h".
std::string title_text(const char *kindtext, const char *owner)
{
    const GString *format = GStringTables::GetGString(0, "TITLE_FORMAT_FOR_APP");
    std::string list = listwin::text(0, "SYMBOLLIST_TITLE");
    std::unique_ptr<VString> t(format ? VGString::gsprintf(format, kindtext, list.c_str(), owner) : nullptr);
    return t ? t->gets() : std::string(kindtext) + " for " + list + " - " + owner;
}
}  // namespace

SymbolInfo::SymbolInfo() = default;

// The rows follow the order of the menu enum above. The action menu works on the selected line,
// the pop-up menu on the line stored in popup_line, hence the two different edit methods.
const VizoMenuMethods &SymbolInfo::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(SymbolInfo, nonpopup_edit)},
        {menuMethod(SymbolInfo, list_find), menuMethod(SymbolInfo, list_repeat_find)},
        {menuMethod(SymbolInfo, edit)},
    };
    return table;
}

SymbolInfo::SymbolInfo(Owner o, long long id, const char *owner_name, DisplayMgr *mgr, const char *kindtext, int kind,
                       std::function<void(SymbolInfo *)> closed)
    : Info(nullptr, nullptr, OwnerSymbolInfo), owner(o), owner_id(id), symbol_kind(kind), dm(mgr),
      closed_(std::move(closed))
{
    tell = listwin::warning_box(this);
    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    (*this)(VFrame(x, y, w, h), StyleCaption | StyleSizable | StyleCloseBox);
    setTitle(title_text(kindtext ? kindtext : "", owner_name ? owner_name : "").c_str());
    menus = new VizoMenuCollection("symbinfj", this, menuMethods());
    toolbar = new SYMBToolBar;
    toolbar->frame = VFrame(0, 0, w, 30);
    toolbar->setup_data();
    toolbar->create(this);
    toolbar->bind(this, {{"EditBtn", methodOf(SymbolInfo, nonpopup_edit)}});
    // The tool bar and the filter box take 30 each, so a height of 300 leaves 240 for the list and
    // puts the filter box at 270.
    create_listbox(nullptr, mgr, 30, w, h - 60, 0, OwnerSymbolInfo);
    filterbox = create_filterbox(nullptr, "*", this, methodOf(SymbolInfo, filter_changed), 0, h - 30, w, 1, list);
    do_attachments();
    list->uponClick(this, nullptr, methodOf(SymbolInfo, nonpopup_edit));
    list->allow_popup_menu(this, OwnerSymbolInfo);
    list->set_indentation(0);
    list->set_selection_method(0);
    list->set_font(QRKListBox::default_fontname(), QRKListBox::default_fontsize());
    list->hide_updates(1);
    fill_listbox("*");
    list->hide_updates(0);
}

SymbolInfo::~SymbolInfo()
{
    if (!list)
        return;   // the registry's empty instance
    hide();
    savesize();
    delete symbols;
}

void SymbolInfo::getsize(int *x, int *y, int *w, int *h) { listwin::getsize(kSection, x, y, w, h); }

void SymbolInfo::savesize() { listwin::savesize(this, kSection, true); }

// The callback runs while the object is still whole, so its owner can drop the pointer; deletion
// is deferred because this call is still running on the object.
bool SymbolInfo::close()
{
    if (closed_)
        closed_(this);
    deleteLater();
    return false;
}

// Only appends and overwrites the symbols pointer, so a caller refilling the list must first clear
// it and delete the old set.
void SymbolInfo::fill_listbox(const char *pattern)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (db && owner == OwnerClass)
        symbols = db->ApdGetSymbols(Sp<ApdClass>(owner_id, APD_CLASS), symbol_kind, pattern);
    else if (db && owner == OwnerModule)
        symbols = db->ApdGetSymbols(Sp<ApdModule>(owner_id, APD_MODULE), symbol_kind, pattern);
    else if (db)
        symbols = db->ApdGetSymbols(Sp<ApdFile>(owner_id, APD_FILE), symbol_kind, pattern);
    int n = no_of_symbols();
    if (n > 0)
        list->expand_strTable(n);
    for (int i = 0; i < n; ++i) {
        Sp<ApdSymbol> &s = symbols->symbol(i);
        // The name whole: a macro's name may hold any byte.
        if (s.id() && s->name())
            list->appendString(s->name(), 0);
        else
            list->appendString(const_cast<char *>(""), 0);
    }
    if (!n)
        list->appendString(const_cast<char *>(BlankListBoxLine), 0);
    list->set_to_top();
}

long SymbolInfo::filter_changed(VObject &pattern)
{
    EggTimerPeriod busy;
    list->hide_updates(1);
    list->clearList();
    delete symbols;
    // Cleared so that a refill without a database counts 0 symbols instead of reading the deleted
    // set.
    symbols = nullptr;
    fill_listbox(static_cast<VString &>(pattern).gets());
    list->hide_updates(0);
    return 1;
}

int SymbolInfo::no_of_symbols() const { return symbols ? symbols->count() : 0; }

long SymbolInfo::edit(VObject &)
{
    if (popup_line < 0 || popup_line >= no_of_symbols())
        return 0;
    EggTimerPeriod busy;
    return listwin::edit_at(dm, *symbols->symbol(popup_line)->file()) ? 1 : 0;
}

long SymbolInfo::nonpopup_edit(VObject &o)
{
    int line = list->selectedIndex();
    if (line < 0) {
        tell(listwin::message("NO_SYMBOL_SELECTED_MSG"));
        return 0;
    }
    set_popup_line(line);
    return edit(o);
}

// The line is stored before the menu opens, since edit takes its line from popup_line alone.
void SymbolInfo::list_popup(QRKListBox *, int line, int, int sx, int sy)
{
    if (!menus)
        return;
    set_popup_line(line);
    menus->popupAt(MenuPopup, sx, sy);
}
