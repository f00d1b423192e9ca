// The symbols of one kind (enumerations 0, constants 1, macros 2) that
// belong to a class, a module or a file: one line a symbol, a name filter
// that asks the engine again, and the editor at a symbol's place. The
// window keeps its geometry in section "Symbol Information", so it opens
// where the last one closed.
#pragma once

#include "navinfo/info.h"
#include "navinfo/listwindows.h"
#include <navviews/menus.h>

#include <functional>

class ApdSymbols;
class DisplayMgr;

class SymbolInfo : public Info, public ListBoxOwner {
    V_DECLARE_CLASS(SymbolInfo)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    // Whose symbols: the engine's record type of the owner.
    enum Owner { OwnerClass, OwnerModule, OwnerFile };
    SymbolInfo();
    // `closed` is called when the window manager closes it (the opener
    // deletes it).
    SymbolInfo(Owner owner, long long owner_id, const char *owner_name, DisplayMgr *dm, const char *kindtext, int kind,
               std::function<void(SymbolInfo *)> closed);
    ~SymbolInfo() override;
    bool close() override;

    void fill_listbox(const char *pattern);
    long filter_changed(VObject &pattern);
    int no_of_symbols() const;
    long edit(VObject &);
    long nonpopup_edit(VObject &);
    void list_popup(QRKListBox *list, int line, int lineTop, int sx, int sy) override;

    static void getsize(int *x, int *y, int *w, int *h);
    void savesize();

    ApdSymbols *symbols = nullptr;
    Owner owner = OwnerClass;
    long long owner_id = 0;
    int symbol_kind = 0;
    DisplayMgr *dm = nullptr;
    listwin::Tell tell;

private:
    std::function<void(SymbolInfo *)> closed_;
};

extern VClass SymbolInfoCls;
