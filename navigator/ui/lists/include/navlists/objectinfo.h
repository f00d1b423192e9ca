// The live objects of one class: one line an object, sorted by name and
// instance, kept current as the engine reports objects of the class
// created and deleted. A pop-up on an object's line opens data browsers on
// it (kept by the window's own browser manager, closed with it), its
// message view, the editor at the class's source, definition or the place
// where the object was made, switches the class's tracing, shows the
// object's attributes or its cross-reference in the object views. The
// Class View opens it for the class of its current node; its size is kept
// in section "Object Information".
#pragma once

#include "navinfo/info.h"
#include "navlists/listwindows.h"

#include <navclasses/classdisplay.h>
#include <navclasses/classview.h>
#include <navdisplay/browsermgr.h>
#include <navinfo/dataview.h>
#include <model/apdobj.h>
#include <navviews/menus.h>

#include <cstdarg>
#include <functional>
#include <memory>
#include <string>

class ApdClasses;
class DisplayMgr;

class ObjectInfo : public Info,
                   public ListBoxOwner,
                   public BrowserOwner,
                   public DataOpener,
                   public CompanionRunStates {
    V_DECLARE_CLASS(ObjectInfo)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    enum Menu { DismissMenu = 0, PopupMenu = 1 };
    enum Popup { kData = 0, kMessages, kEditSource, kEditDefinition, kWhereCreated, kExcludeClass, kAttributes,
                 kVisualXref };

    ObjectInfo();
    // `objects` (a copy of the class's live objects) is taken over; the
    // window opens at the pointer; `closed` tells the opener it went.
    ObjectInfo(ApdObjects *objects, VWindow *parent, DisplayMgr *dm, const char *classname,
               std::function<void(ObjectInfo *)> closed);
    ~ObjectInfo() override;
    int free() override;
    bool close() override;

    void setWindowTitle();
    void fill_listbox();
    void redraw_listbox();
    void add(Sp<ApdObject> object);
    void remove(Sp<ApdObject> object);
    void update_classes(ApdClasses *classes);
    void include_this_class(const char *name);
    void exclude_this_class(const char *name);
    void altermenu(int line);
    static void getsize(int *w, int *h);
    void savesize();
    // What closing writes to the profile: the size, unless its own exit
    // wrote it already.
    void save_places();

    // --- menus ---
    void exit(VMenuItem *item) override;
    long m_exit(VObject &) { return exit(nullptr), 1; }
    long clearbrowser(VObject &);
    long clearbrowsers(VObject &);
    long data(VObject &);
    long messages(VObject &);
    long editsource(VObject &);
    long editdefinition(VObject &);
    long wherecreated(VObject &);
    long excludeclass(VObject &);
    long attributes(VObject &);
    long visualxref(VObject &);
    void list_popup(QRKListBox *list, int line, int lineTop, int sx, int sy) override;

    // --- run states, from the opener ---
    void step() override;
    void tidybrowsers() override;
    void run() override;
    void halt() override;
    void completed() override;
    void terminate() override;
    void enablemenus();
    void disablemenus();

    // BrowserOwner: only the two browser items.
    bool hasItem(Item item) const override { return item == ClearBrowsers || item == ClearAllBrowsers; }
    void switchItem(Item item, int on) override;
    void restoreBrowsersLabel() override;
    // DataOpener
    void expanddata(DataView *from, long long objectId, long long dataId, int mode, const char *name,
                    const char *cast, int x, int y) override;
    void expandauto(DataView *, Sp<ApdCallMessage>, long long, int, const char *, const char *, int,
                    int) override {}
    void closeBrowser(DataView *browser) override;

    static int ObjectInfoUpdateClasses(void *window, va_list args);
    static int ObjectInfoAddObj(void *window, va_list args);
    static int ObjectInfoRemoveObj(void *window, va_list args);

    ApdObjects *objects = nullptr;
    BrowserMgr *browsers = nullptr;
    std::string classname;
    int excluded = 0;
    DisplayMgr *dm = nullptr;

private:
    // The object the pop-up was opened on (gone: none): a line's object
    // may be deleted while its pop-up is open.
    Sp<ApdObject> popup_object();
    long edit(Sp<ApdFilePosn> &(*place)(Sp<ApdObject> &object));
    std::unique_ptr<BrowserEngine> engine_;
    std::function<void(ObjectInfo *)> closed_;
    long long popup_id_ = 0;
    bool registered_ = false;
    bool size_saved_ = false;
};

extern VClass ObjectInfoCls;

// Opens the Object Information window of a class for the Class View: a
// copy of the class's live objects, or a warning (through `tell`) and no
// window when it has none.
ObjectInfo *open_object_list(DisplayMgr *dm, long long class_id, const char *classname, VWindow *parent,
                             const listwin::Tell &tell, std::function<void(ObjectInfo *)> closed);
// Gives the Class View its opener of Object Information windows.
void register_object_list();
