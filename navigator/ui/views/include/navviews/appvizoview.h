// The frame of every drawn view of a traced application: a top-level kit
// view holding the view's drawing area (its canvas, menus and hidden
// objects) and its browser manager, answering the run states that the
// display manager fans out to every open view, and declaring the menu
// handlers and operations each concrete view overrides.
#pragma once

#include <navdisplay/browsermgr.h>
#include <navdisplay/vizodisplay.h>
#include <navinfo/dataview.h>
#include <views/vwindow.h>

#include <memory>

class ApdDatas;
class DisplayMgr;
class HiddenObjectManager;
class ModelDatabase;
class ViewPreferences;
class VizoMenuCollection;

// What a view draws with: the canvas, the menus, the object the last
// pop-up menu was opened on and the view's hidden objects. The canvas is a
// child window of the frame (it scrolls itself); this holds and owns it.
class VizoView {
public:
    explicit VizoView(DisplayMgr *dm = nullptr) : displaymgr(dm) {}
    ~VizoView();
    VizoView(const VizoView &) = delete;
    VizoView &operator=(const VizoView &) = delete;

    DisplayMgr *displaymgr = nullptr;
    VizoDisplay *display = nullptr;
    const CanvasItem *selected = nullptr;
    long long browser_object_id = -1;
    int cursor_x = 0, cursor_y = 0;
    int replay = 0;
    int iconic = 0;
    ViewPreferences *preferences_dialog = nullptr;
    ViewPreferences *reveal_dialog = nullptr;
    VizoMenuCollection *menus = nullptr;
    HiddenObjectManager *hidden = nullptr;
};

class AppVizoView : public VAppView, public BrowserOwner, public DataOpener {
    V_DECLARE_CLASS(AppVizoView)
public:
    AppVizoView();
    // A frame of `frame` (by default the whole screen; the concrete view
    // moves itself to its saved geometry) with the standard decorations;
    // `db` gives the browsers their engine (none: browsers are kept but no
    // engine is asked).
    AppVizoView(ModelDatabase *db, DisplayMgr *dm, long style, const VFrame &frame = VFrame::ratios(0, 0, 1, 1));
    ~AppVizoView() override;

    // --- kit ---
    bool close() override;
    int givenFocus() override;

    // --- menu handlers the views bind (nothing in the base) ---
    virtual long references_to(VObject &) { return 0; }
    virtual long references_from(VObject &) { return 0; }
    virtual long hide_object(VObject &) { return 0; }
    virtual long hide_class(VObject &) { return 0; }
    virtual long hide_branch(VObject &) { return 0; }
    virtual long exit(VObject *) { return 0; }
    virtual long temporal(VObject &) { return 0; }
    virtual long configure(VObject &) { return 0; }
    virtual long settings(VObject &) { return 0; }
    virtual long expand_names(VObject &) { return 0; }
    virtual long full_message_names(VObject &) { return 0; }
    virtual long view_preferences(VObject &) { return 0; }
    virtual long reveal_hidden_objects(VObject &) { return 0; }
    virtual long printview(VObject &) { return 0; }
    virtual long printsetup(VObject &) { return 0; }

    // --- run states ---
    virtual void loaded();
    virtual void halt();
    virtual void completed() { completed_ = 1; }
    virtual void run();
    virtual void step();
    virtual void terminate();
    virtual void clear();
    virtual void unload() {}
    virtual void savesettings() {}
    virtual void getsettings() {}
    virtual void redraw_display() {}
    virtual void clear_hiding() {}
    virtual void set_new_hiding() {}

    // --- where the shared menu items are ---
    virtual int dismissMenuIndex() { return 0; }
    virtual int popupMenuIndex() { return 0; }
    virtual int clearAllIndex() { return 0; }
    virtual int clearBrowsersIndex() { return 0; }
    virtual int clearAllBrowsersIndex() { return 0; }
    virtual int clearAutomaticsIndex() { return 0; }
    virtual int clearExpressionsIndex() { return 0; }
    virtual int excludeClassIndex() { return 0; }

    // --- browsers ---
    long clearexpansions(VObject &);
    long clearbrowser(VObject &);
    long clearbrowsers(VObject &);
    long clearautos(VObject &);
    long clearexpressions(VObject &);
    void clearexpansion(ManagedBrowser *browser);
    void clearselected();
    void updateautos(Sp<ApdCallMessage> call, int newCall);
    void tidybrowsers();
    void tidyparamlists();
    void free_dialog_if_hidden(ManagedBrowser *browser);

    // --- data browsers, opened at the pointer and filed with the browser
    // manager; none when the engine answers no single data record ---
    DataView *data(Sp<ApdObject> object);
    DataView *autoslist(Sp<ApdCallMessage> call);
    void expanddata(DataView *from, long long objectId, long long dataId, int mode, const char *name,
                    const char *cast, int x, int y) override;
    void expandauto(DataView *from, Sp<ApdCallMessage> call, long long dataId, int mode, const char *name,
                    const char *cast, int x, int y) override;
    void closeBrowser(DataView *browser) override;

    // --- filtering and hiding ---
    void enable_all(int on);
    int things_are_hidden() const;

    // BrowserOwner: the clear items of the dismiss menu.
    void switchItem(Item item, int on) override;
    void restoreBrowsersLabel() override;

    VizoView *drawing_area = nullptr;
    BrowserMgr *browsers = nullptr;
    int halted = 1;
    int completed_ = 0;

private:
    // A browser on the one record of `got` (which it deletes), at (x, y).
    DataView *openBrowser(ApdDatas *got, int kind, int toplevel, int resource, int x, int y);
    // A top-level one at the pointer.
    DataView *openAtPointer(ApdDatas *got, int kind);
    std::unique_ptr<BrowserEngine> engine_;
    ModelDatabase *db_ = nullptr;
};

extern VClass AppVizoViewCls;
