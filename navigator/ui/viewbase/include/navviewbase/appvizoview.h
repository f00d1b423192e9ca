// The frame of every drawn view of a traced application: a top-level kit
// view holding the view's drawing area (its canvas, menus and hidden
// objects) and its browser manager, answering the run states that the
// display manager fans out to every open view, and declaring the menu
// handlers and operations each concrete view overrides.
#pragma once

#include <navdisplay/browsermgr.h>
#include <navdisplay/vizodisplay.h>
#include <navinfo/dataview.h>
#include <navinfo/evalexpr.h>
#include <model/apdclass.h>
#include <model/apdobj.h>
#include <views/vwindow.h>

#include <functional>
#include <memory>

class ApdClass;
class ApdDatas;
class ApdFilePosn;
class ApdObject;
class DisplayMgr;
class HiddenObjectManager;
class ApplicationDatabase;
class ReplayMgr;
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
    // The engine the commands below ask (none: they do nothing).
    ApplicationDatabase *db = nullptr;
    // The main window's editor, and the class view showing a class: a view
    // of a display manager goes through it (AppVizoView), others through
    // whoever holds them (none: nothing opens).
    std::function<void(const char *file, int line)> edit_source_file;
    std::function<void(const char *cls)> show_class;

    // --- commands on the selected object; nothing without one
    // The run-time object drawn by the selected item (empty: none).
    Sp<ApdObject> selectedObject() const;
    void showclass();
    // The editor at the class's source, its definition, or where the
    // object was created or deleted, when the engine knows the place.
    void editsource() { editClassPlace(&ApdClass::file, &ApdClass::file_known); }
    void editdefinition() { editClassPlace(&ApdClass::defn, &ApdClass::defn_known); }
    void wherecreated() { editObjectPlace(&ApdObject::wherecreated); }
    void wheredeleted() { editObjectPlace(&ApdObject::wheredeleted); }
    // Switches the tracing of the selected object's class.
    void excludeclass();
    // The attributes dialog: class, instance, memory and state.
    void object_attributes();
    // The object's messages; a cluster node has none (a fault).
    void messages();
    void objofclass() {}
    void expandobjname() {}
    // Every view that pops up menus has its own; this one is a fault.
    void popupat(const CanvasItem *, int, int);

private:
    // The selected object's record (null: none), its handle in `object`.
    ApdObject *selectedRecord(Sp<ApdObject> &object) const;
    static ApdClass *classOf(ApdObject *object);
    void editAt(ApdFilePosn *where);
    void editClassPlace(Sp<ApdFilePosn> &(ApdClass::*place)(), int (ApdClass::*known)() const);
    void editObjectPlace(Sp<ApdFilePosn> &(ApdObject::*place)());
};

class AppVizoView : public VAppView, public BrowserOwner, public DataOpener, public ExprOpener, public CanvasOwner {
    V_DECLARE_CLASS(AppVizoView)
public:
    AppVizoView();
    // A frame of `frame` (by default the whole screen; the concrete view
    // moves itself to its saved geometry) with the standard decorations;
    // `db` gives the browsers their engine (none: browsers are kept but no
    // engine is asked).
    AppVizoView(ApplicationDatabase *db, DisplayMgr *dm, long style, const VFrame &frame = VFrame::ratios(0, 0, 1, 1));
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
    virtual long editdefinition(VObject &);

    // The drawing area's commands, bound in the views' menu tables.
    long showclass(VObject &) { return forward(&VizoView::showclass); }
    long editsource(VObject &) { return forward(&VizoView::editsource); }
    long wherecreated(VObject &) { return forward(&VizoView::wherecreated); }
    long wheredeleted(VObject &) { return forward(&VizoView::wheredeleted); }
    long excludeclass(VObject &) { return forward(&VizoView::excludeclass); }
    long object_attributes(VObject &) { return forward(&VizoView::object_attributes); }
    // The selected object's data in a browser at the pointer; the dismiss
    // menu's clear items then name it.
    long data(VObject &);

    // Which pop-up items apply to an object: its data (no_data 0), where
    // it was created and deleted, and whether the run has completed.
    void getStates(const CanvasItem *object, int &no_data, int &no_creation, int &no_deletion,
                   int &run_completed);
    // The window title with the application's name (none: the title
    // alone), for the views that have a title key.
    void set_display_name(const char *application);
    virtual const char *titleKey() const { return nullptr; }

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
    // The replay form: the objects alive at the replay manager's (new)
    // start fetched again and drawn; the replay reached its end.
    virtual void reinit_replay(ReplayMgr *) {}
    virtual void replayend() {}
    // Closed by the replay manager, which deletes it later: no trigger
    // reaches it any more, and it asks the manager nothing.
    virtual void retire() {}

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
    // A call's arguments at the pointer (the engine's id of them is asked
    // for when first needed).
    DataView *listparameters(Sp<ApdCallMessage> call);

    // --- expressions: the dialog for a call, filed with the browser
    // manager, and its result browsers
    EvalExprDialog *evaluate(Sp<ApdCallMessage> call, int x, int y, const char *callName = nullptr);
    ManagedBrowser *expr_result(Sp<ApdCallMessage> call, const char *expression, int x, int y, int fresh,
                                ManagedBrowser *shown) override;
    BrowserMgr *browserMgr() override { return browsers; }
    int contextCounter() const override;

    // CanvasOwner
    bool replayView() const override { return drawing_area && drawing_area->replay; }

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
    long forward(void (VizoView::*command)())
    {
        if (drawing_area)
            (drawing_area->*command)();
        return 1;
    }
    // A browser on the one record of `got` (which it deletes), at (x, y).
    DataView *openBrowser(ApdDatas *got, int kind, int toplevel, int resource, int x, int y);
    // A top-level one at the pointer.
    DataView *openAtPointer(ApdDatas *got, int kind);
    std::unique_ptr<BrowserEngine> engine_;
    ApplicationDatabase *db_ = nullptr;
};

extern VClass AppVizoViewCls;

// The attributes dialog of an object: its class, instance, memory type and
// state (excluded, deleted while active, active, not active).
void show_object_attributes(ApplicationDatabase *db, Sp<ApdObject> object);
