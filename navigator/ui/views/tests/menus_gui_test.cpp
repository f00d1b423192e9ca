// Menus read from description files: labels with mnemonics and
// accelerators, separators, cascades, alternate labels, the shown rules,
// binding through the method table (an override answers), the state
// operations, a menu popped up and chosen with the pointer, and the faults:
// a missing method, malformed lines and a missing file.
#include "kitgui.h"

#include "navviews/menus.h"

#include <Xm/RowColumn.h>

using namespace kitgui;

namespace {

struct Base : VAppView {
    explicit Base(const VFrame &f) : VAppView(f, StyleCaption) {}
    std::vector<std::string> calls;
    virtual long open(VObject &) { return calls.push_back("base open"), 1; }
    long close(VObject &) { return calls.push_back("close"), 1; }
    long sub(VObject &) { return calls.push_back("sub"), 1; }
};
struct Derived : Base {
    using Base::Base;
    long open(VObject &) override { return calls.push_back("derived open"), 1; }
};

const char kMenus[] = "# a window's menus\n"
                      "0 8 0 &File\n"
                      "10 8 0 0 &Open...\tCtrl+O\n"
                      "13 0 0 -\n"
                      "11 8 1 0 &Close\n"
                      "0 &Close all\n"
                      "10 0 2 0 Target only\n"
                      "10 8 3 0 No method\n"
                      "2 0 1 More\n"
                      "10 8 0 1 Sub item\n"
                      "14 8 1 0 -\n"
                      "1 0 2 Pop\n"
                      "10 8 0 2 Pop open\n"
                      "  \t  10 8 1 2 Pop close\r\n"
                      "13 0 2\n"            // malformed: no text after the menu number
                      "10 8 x 2 Bad id\n"   // malformed: not a number
                      "10 8 5 7 Unknown menu\n"
                      "99 0 Unknown kind\n";

}  // namespace

using MenusGui = kitgui::KitGui;

TEST_F(MenusGui, DescriptionsBuildMenusBoundThroughTheTable)
{
    start();
    std::string path = home_.write("winmenus.en", kMenus);
    path = path.substr(0, path.size() - 3);
    set_motif_resource(0);
    Derived view(VFrame(40, 40, 400, 300));
    VizoMenuMethods methods = {
        {methodOf(Base, open), methodOf(Base, close), methodOf(Base, close)},   // menu 0; item 3 has none
        {methodOf(Base, sub)},
        {methodOf(Base, open), methodOf(Base, close)},
    };
    VizoMenuCollection menus(path.c_str(), &view, methods);
    view.show();
    waitFor([&] { return viewable(view.outer()) && caughtUp(); });
    EXPECT_EQ(menus.faults(), 3);   // two malformed lines and the item without a method
    std::string faults = faultLog();
    EXPECT_NE(faults.find("menu 0 item 3 has no method"), std::string::npos) << faults;
    EXPECT_NE(faults.find("something wrong in menu construction"), std::string::npos) << faults;

    // Labels, mnemonics, accelerators, the shown rules.
    VizoPopupMenu *file = menus.menu(0);
    ASSERT_NE(file, nullptr);
    struct Item {
        int menu, id;
        const char *label;
        char mnemonic;
        const char *accel;
        bool shown;
        int enabled;
    };
    const Item items[] = {
        {0, 0, "Open...", 'O', "Ctrl+O", true, 1},
        {0, 1, "Close", 'C', "", true, 1},
        {0, 2, "Target only", 0, "", false, 1},   // flags 0 without -tgt
        {0, 3, "No method", 0, "", true, 0},      // disabled, not a crash
        {1, 0, "Sub item", 0, "", true, 1},
        {2, 0, "Pop open", 0, "", true, 1},
        {2, 1, "Pop close", 0, "", true, 1},
    };
    for (const Item &it : items) {
        VMenuItem *m = menus.menu(it.menu)->item(it.id);
        ASSERT_NE(m, nullptr) << it.label;
        EXPECT_STREQ(m->label(), it.label);
        EXPECT_EQ(m->mnemonic(), it.mnemonic) << it.label;
        EXPECT_STREQ(m->acceleratorText(), it.accel) << it.label;
        EXPECT_EQ(m->shown(), it.shown) << it.label;
        EXPECT_EQ(menus.enabled(it.menu, it.id), it.enabled) << it.label;
    }
    EXPECT_EQ(menus.menu(7), nullptr);
    EXPECT_EQ(view.menus().count(), 1);   // only the File menu is on the bar
    // File: Open, separator, Close, Target only (kept, not shown), No
    // method, and the cascade to More.
    EXPECT_EQ(file->menu()->count(), 6);
    EXPECT_TRUE(file->menu()->itemAt(1)->isSeparator());
    EXPECT_EQ(file->menu()->itemAt(5)->subMenu(), menus.menu(1)->menu());

    // Through the table: the override answers.
    file->item(0)->activate();
    file->item(1)->activate();
    file->item(3)->activate();   // disabled: nothing
    EXPECT_EQ(view.calls, (std::vector<std::string>{"derived open", "close"}));

    // State operations; unknown menus and ids do nothing and answer 0.
    menus.check(0, 1, 2, 0, 1);
    EXPECT_EQ(menus.checked(0, 0), 1);
    EXPECT_EQ(menus.checked(0, 1), 1);
    menus.enable(0, 0, 1, 1);
    EXPECT_EQ(menus.enabled(0, 1), 0);
    menus.enable(9, 0);
    menus.enable(0, 0, 1, 42);
    EXPECT_EQ(menus.checked(9, 0), 0);
    EXPECT_EQ(menus.enabled(0, 42), 0);
    menus.enableAll(1);
    EXPECT_EQ(menus.enabled(0, 1), 1);
    menus.modifyName(0, 1, "3 files");
    menus.modifyName(0, 1, "2 files");   // rebuilt from the current name
    EXPECT_STREQ(file->item(1)->label(), "Close (2 files)");
    menus.useAlternateName(0, 1, 1);
    EXPECT_STREQ(file->item(1)->label(), "Close all");
    menus.modifyName(0, 1, "x");
    EXPECT_STREQ(file->item(1)->label(), "Close all (x)");
    menus.restoreName(0, 1);
    menus.useAlternateName(0, 1, 0);
    EXPECT_STREQ(file->item(1)->label(), "Close");

    // The pop-up menu at a position, chosen with the pointer.
    view.calls.clear();
    menus.popupAt(2, 300, 300);
    waitFor([&] { return viewable(menus.menu(2)->item(1)->widget()) && caughtUp(); });
    Widget pop = menus.menu(2)->item(1)->widget();
    ASSERT_NE(pop, nullptr);
    shot("menus-popup");
    Position x, y;
    XtTranslateCoords(pop, 10, 5, &x, &y);
    xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    waitFor([&] { return !view.calls.empty(); }, 2000);
    EXPECT_EQ(view.calls, std::vector<std::string>{"close"});
}

TEST_F(MenusGui, AMissingDescriptionLeavesAWindowWithoutMenus)
{
    start();
    set_motif_resource(0);
    Derived view(VFrame(40, 40, 300, 200));
    VizoMenuCollection menus((home_.path() + "/nosuch").c_str(), &view, {});
    view.show();
    EXPECT_EQ(menus.menu(0), nullptr);
    menus.enable(0, 1);
    menus.enableAll(0);
    menus.popupAt(0, 10, 10);
    EXPECT_EQ(menus.checked(0, 0), 0);
    std::string faults = faultLog();
    size_t first = faults.find("cannot read the menu description");
    ASSERT_NE(first, std::string::npos) << faults;
    // One report of the file, the warning included.
    EXPECT_EQ(faults.find("cannot read the menu description", first + 1), std::string::npos) << faults;
    // The -tgt rule and the left-out list.
    VizoMenuList left(1);
    left.add(0, 4);
    left.add(1, 1);   // full: a fault, nothing added
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(left.position(0, 4), 0);
    EXPECT_EQ(left.position(1, 1), -1);
    EXPECT_NE(faultLog().find("add element 1 (max is 1)"), std::string::npos);
    std::string line = "12 rest of it";
    int v = 0;
    EXPECT_TRUE(getNumeral(line, v));
    EXPECT_EQ(v, 12);
    EXPECT_EQ(line, "rest of it");
    std::string bare = "12";
    EXPECT_FALSE(getNumeral(bare, v));
    EXPECT_EQ(bare, "12");
}

// The shipped descriptions of the views and the data browser: read without
// a fault, each menu with the items its window binds (count per menu, a
// pop-up where the windows pop one up).
TEST_F(MenusGui, TheShippedViewDescriptionsHoldTheItemsTheirWindowsBind)
{
    start();
    set_motif_resource(0);
    Base view(VFrame(40, 40, 400, 300));
    struct Shipped {
        const char *name;
        std::vector<int> items;   // per menu
        int popup;                // the menu popped up over the window
    } shipped[] = {
        {"objview", {6, 7, 2, 9, 2}, 3},
        {"treeview", {7, 5, 2, 9, 2, 3, 1}, 3},
        {"clusview", {1, 3, 2, 1, 0, 2, 1}, 3},
        {"dataview", {1, 2, 5}, 2},
    };
    for (const Shipped &s : shipped) {
        VizoMenuMethods methods;
        for (int n : s.items)
            methods.push_back(std::vector<VizoMenuMethod>(size_t(n), methodOf(Base, open)));
        VizoMenuCollection menus(s.name, &view, methods);
        EXPECT_EQ(menus.faults(), 0) << s.name;
        for (size_t m = 0; m < s.items.size(); ++m) {
            VizoPopupMenu *menu = menus.menu(int(m));
            ASSERT_NE(menu, nullptr) << s.name << " menu " << m;
            for (int i = 0; i < s.items[m]; ++i)
                EXPECT_NE(menu->item(i), nullptr) << s.name << " menu " << m << " item " << i;
            EXPECT_EQ(menu->item(s.items[m]), nullptr) << s.name << " menu " << m << " has no more items";
        }
        EXPECT_EQ(menus.menu(int(s.items.size())), nullptr) << s.name;
        EXPECT_EQ(menus.menu(s.popup)->kind(), VizoPopupMenu::Popup) << s.name;
    }
}

// Every description a window of the navigator names ships in the language
// directory and reads without a fault (a wide method table binds all).
TEST_F(MenusGui, EveryDescriptionAWindowNamesShipsAndReads)
{
    start();
    set_motif_resource(0);
    Base view(VFrame(40, 40, 400, 300));
    VizoMenuMethods methods(20, std::vector<VizoMenuMethod>(40, methodOf(Base, open)));
    for (const char *name : {"mainvwj",  "clasvwj",  "clasmfvj", "clasinfj", "dtainfj",  "fifinfj",  "fileinfj",
                             "methinfj", "modinfj",  "projinfj", "symbinfj", "clusinfo", "objinfo",  "loadinfo",
                             "wrldinfo", "ctreej",   "msgview",  "omsgview", "stckview", "srcview",  "ssrcview",
                             "objview",  "treeview", "clusview", "dataview", "reptview", "filtview", "filtbox",
                             "filtrept", "actionbx", "fwrules"}) {
        VizoMenuCollection menus(name, &view, methods);
        EXPECT_NE(menus.menu(0), nullptr) << name;
        EXPECT_EQ(menus.faults(), 0) << name;
    }
    EXPECT_EQ(faultLog().find("cannot read the menu description"), std::string::npos) << faultLog();
}
