// The Object Information window.
#include "navlists/objectinfo.h"

#include <appdb/appdb.h>
#include <appstate/dbcallbacks.h>
#include <model/apdclass.h>
#include <model/apddata.h>
#include <model/apdfposn.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navviewbase/appvizoview.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/icons.h>
#include <views/vnotifier.h>
#include <views/vstring.h>

#include <memory>

// Lists the current objects of one class and offers, through a pop-up menu, their data browsers,
// messages, attributes and source positions. Call-backs registered with the application database
// add and remove lines as objects come and go, and note when the class's tracing is switched. Menu
// commands find their object by the id in popup_id_, since lines can shift while a menu is open.
// Menus and browsers follow the run-state calls such as run(), halt() and completed(). Closing
// goes through exit(), which ends the call-backs and hides the window before a deferred deletion.
extern VClass InfoCls;
V_DEFINE_CLASS(ObjectInfo, Info)

namespace {

constexpr const char *kSection = "Object Information";
// The window kinds of the window and of its data browsers.
constexpr int kObjectListWindow = 18, kExpandedDataWindow = 25;

// Item positions in the dismiss menu, in the order of the first row of menuMethods().
enum DismissItem { kClearBrowser = 0, kClearBrowsers, kExit };

// Empty when the object, its class or the class's name is missing, so add() and remove() can
// compare the result without further tests.
std::string class_name_of(Sp<ApdObject> object)
{
    if (object.id() <= 0)
        return "";
    Sp<ApdClass> &c = object->classp();
    return c.id() > 0 && c->name() ? c->name() : "";
}

ApplicationDatabase *database() { return ApplicationDatabase::ApplBase(); }

}  // namespace

ObjectInfo::ObjectInfo() = default;

const VizoMenuMethods &ObjectInfo::menuMethods()
{
    // The rows stand for DismissMenu and PopupMenu. The order within a row has to agree with the
    // item constants, as items are enabled and renamed by those.
    static const VizoMenuMethods table = {
        {menuMethod(ObjectInfo, clearbrowser), menuMethod(ObjectInfo, clearbrowsers), menuMethod(ObjectInfo, m_exit)},
        {menuMethod(ObjectInfo, data), menuMethod(ObjectInfo, messages), menuMethod(ObjectInfo, editsource),
         menuMethod(ObjectInfo, editdefinition), menuMethod(ObjectInfo, wherecreated), menuMethod(ObjectInfo, excludeclass),
         menuMethod(ObjectInfo, attributes), menuMethod(ObjectInfo, visualxref)},
    };
    return table;
}

// Takes over objects_, which the destructor deletes. A null name becomes an empty class name.
ObjectInfo::ObjectInfo(ApdObjects *objects_, VWindow *parent, DisplayMgr *dm_, const char *name,
                       std::function<void(ObjectInfo *)> closed)
    : Info(parent, dm_, 0), objects(objects_), classname(name ? name : ""), dm(dm_), closed_(std::move(closed))
{
    int x = 0, y = 0, w, h;
    notifier.getCursorPos(&x, &y);
    getsize(&w, &h);
    (*this)(VFrame(x, y, w, h), StyleCaption | StyleSizable | StyleCloseBox);
    menus = new VizoMenuCollection("objinfo", this, menuMethods());
    // Nothing to clear yet. After the menu and the on/off flag comes the number of items, which
    // must match the items that follow it.
    menus->enable(DismissMenu, 0, 2, kClearBrowser, kClearBrowsers);
    if (ApplicationDatabase *db = database()) {
        DBCallbacks &cb = db->callbacks();
        cb.Register(kTrigClassInclusion, ObjectInfoUpdateClasses, this);
        cb.Register(kTrigObjectsCreated, ObjectInfoAddObj, this);
        cb.Register(kTrigObjectsDeleted, ObjectInfoRemoveObj, this);
        // Remembers that there was a database to register with. exit() clears it, so the
        // destructor does not unregister a second time.
        registered_ = true;
    }
    setWindowTitle();
    create_listbox(nullptr, dm, 0, w, h, 0, OwnerObjectInfo);
    list->attachWin(AttachLeft, AttachFrame, 0);
    list->attachWin(AttachRight, AttachFrame, 0);
    list->attachWin(AttachTop, AttachFrame, 0);
    list->attachWin(AttachBottom, AttachFrame, 0);
    frameChildren(-1, -1, 0);
    list->hide_updates(1);
    fill_listbox();
    list->hide_updates(0);
    move(x, y, w, h);
    list->allow_popup_menu(this, OwnerObjectInfo);
    // Without a database the browsers still get an engine, so BrowserMgr is not handed a null one.
    if (ApplicationDatabase *db = database())
        engine_ = std::make_unique<ModelBrowserEngine>(*db);
    else
        engine_ = std::make_unique<NullBrowserEngine>();
    browsers = new BrowserMgr(this, engine_.get());
    list->set_font(QRKListBox::default_fontname(), QRKListBox::default_fontsize());
    // The class's tracing, as the record has it now.
    if (objects && objects->count() > 0) {
        // The first object can speak for all, because the list holds objects of a single class. A
        // class without a record counts as traced.
        Sp<ApdClass> &c = objects->object(0)->classp();
        excluded = c.id() > 0 && !c->included() ? 1 : 0;
    }
    // A window opened after the program has completed sets its menus for that state itself. This
    // stays last, as completed() uses menus and browsers.
    if (ApplicationDatabase *db = database(); db && db->completed())
        completed();
}

ObjectInfo::~ObjectInfo()
{
    if (!menus)
        return;   // the registry's empty instance
    // Still set only when the window is deleted without a pass through exit(), as free() does.
    if (registered_ && database()) {
        DBCallbacks &cb = database()->callbacks();
        cb.Unregister(kTrigClassInclusion, ObjectInfoUpdateClasses, this);
        cb.Unregister(kTrigObjectsCreated, ObjectInfoAddObj, this);
        cb.Unregister(kTrigObjectsDeleted, ObjectInfoRemoveObj, this);
    }
    hide();
    save_places();
    if (browsers && browsers->collections())
        browsers->clearexpansions(0);
    // Must go before engine_, whose raw pointer it was given. The engine_ member is destroyed only
    // after this body has ended.
    delete browsers;
    delete objects;
}

// Deletes at once, unlike exit(), so nothing further up the call stack may still use the window.
int ObjectInfo::free()
{
    delete this;
    return 1;
}

// The close box takes the same path as the exit item. The answer is false because exit() has
// already hidden the window and arranged its deletion.
bool ObjectInfo::close()
{
    exit(nullptr);
    return false;
}

// Falls back to the bare class name when the table has no text or formatting leaves none.
void ObjectInfo::setWindowTitle()
{
    const GString *format = GStringTables::GetGString(0, "OBJECT_LIST_TITLE");
    GString title;
    if (format)
        title.gsprintf(format, classname.c_str());
    setTitle(format && title.text() ? title.text() : classname.c_str());
}

void ObjectInfo::fill_listbox()
{
    int n = objects ? objects->count() : 0;
    if (n > 0)
        list->expand_strTable(n);
    for (int i = 0; i < n; ++i) {
        // An object without a name still gets a line, an empty one, so that line i stays
        // objects->object(i). list_popup() counts on that.
        ApdObject *o = objects->object(i).operator->();
        Info::add(o && o->name() ? o->name() : "");
    }
    list->set_to_top();
}

void ObjectInfo::redraw_listbox()
{
    EggTimerPeriod busy;
    list->clearList();
    fill_listbox();
}

// The call-back reports objects of whatever class, so the window compares class names itself and
// ignores the rest.
void ObjectInfo::add(Sp<ApdObject> object)
{
    // Only the class itself: objects of derived classes are not listed.
    if (!objects || class_name_of(object) != classname)
        return;
    objects->add(object, 1);
    redraw_listbox();
}

void ObjectInfo::remove(Sp<ApdObject> object)
{
    if (!objects || class_name_of(object) != classname)
        return;
    objects->remove(object);
    // clearbrowser() uses popup_id_ without looking it up in the list, so the id of a removed
    // object must not stay behind.
    if (object.id() == popup_id_)
        popup_id_ = 0;
    redraw_listbox();
}

// Only the flag changes here; altermenu() turns it into menu wording the next time the pop-up
// opens. A null list is ignored.
void ObjectInfo::update_classes(ApdClasses *classes)
{
    for (int i = 0; classes && i < classes->count(); ++i) {
        ApdClass *c = classes->classp(i).operator->();
        if (c && c->name() && classname == c->name()) {
            excluded = c->included() ? 0 : 1;
            return;
        }
    }
}

void ObjectInfo::include_this_class(const char *name)
{
    if (name && classname == name)
        excluded = 0;
}

void ObjectInfo::exclude_this_class(const char *name)
{
    if (name && classname == name)
        excluded = 1;
}

void ObjectInfo::altermenu(int line)
{
    VString text = line >= 0 && line < size_of_list() ? list->stringAt(line) : VString();
    std::string object = text.gets() ? text.gets() : "";
    // One item both excludes the class and includes it again, so excluded picks its wording. This
    // comes before the loop that puts the class name into the same item.
    menus->useAlternateName(PopupMenu, kExcludeClass, excluded);
    for (int item : {kEditSource, kEditDefinition, kExcludeClass})
        menus->modifyName(PopupMenu, item, classname.c_str());
    // These items act on the object and carry its name, while those above act on the class. A line
    // out of range leaves the object name empty.
    for (int item : {kData, kMessages, kWhereCreated, kAttributes, kVisualXref})
        menus->modifyName(PopupMenu, item, object.c_str());
}

void ObjectInfo::getsize(int *w, int *h)
{
    // Room for a dozen lines of the list in its font, whatever the
    // screen's resolution.
    int dw = 0, dh = 0;
    QRKListBox::roomy_size(12, QRKListBox::kListChrome, 520, &dw, &dh);
    *w = profile_int(kSection, "w", dw);
    *h = profile_int(kSection, "h", dh);
}

void ObjectInfo::savesize() { listwin::savesize(this, kSection, false); }

void ObjectInfo::save_places()
{
    // Once exit() has taken the size, the hidden window is not measured again.
    if (!size_saved_)
        savesize();
}

// ---------------------------------------------------------------- the pop-up

void ObjectInfo::list_popup(QRKListBox *, int line, int, int sx, int sy)
{
    if (!objects || line < 0 || line >= objects->count())
        return;
    set_popup_line(line);
    popup_id_ = objects->object(line).id();
    altermenu(line);
    menus->popupAt(PopupMenu, sx, sy);
}

// Gives an empty handle when nothing was picked or the object has left the list. Callers test id()
// before going on.
Sp<ApdObject> ObjectInfo::popup_object()
{
    if (!objects || !popup_id_)
        return Sp<ApdObject>();
    for (int i = 0; i < objects->count(); ++i)
        if (objects->object(i).id() == popup_id_)
            return objects->object(i);
    return Sp<ApdObject>();
}

long ObjectInfo::clearbrowser(VObject &)
{
    if (browsers->collections() && popup_id_)
        browsers->clearexpansions(popup_id_);
    return 1;
}

long ObjectInfo::clearbrowsers(VObject &)
{
    // Id 0 clears the browsers of all objects, where clearbrowser() passes the id of one.
    if (browsers->collections())
        browsers->clearexpansions(0);
    return 1;
}

long ObjectInfo::data(VObject &)
{
    Sp<ApdObject> object = popup_object();
    ApplicationDatabase *db = database();
    if (object.id() <= 0 || !db)
        return 1;
    EggTimerPeriod busy;
    int x = 0, y = 0;
    notifier.getCursorPos(&x, &y);
    ApdObject *o = object.operator->();
    DataView *b = DataView::openOn(db, this, db->ApdGetObjectData(object), DataView::DV_OBJECT, 1,
                                   kExpandedDataWindow, x, y);
    if (!b)
        return 1;
    // Reached only when a browser did open. The clear item takes this object's name, and both
    // clear items become usable.
    menus->modifyName(DismissMenu, kClearBrowser, o->name() ? o->name() : "");
    menus->enable(DismissMenu, 1, 2, kClearBrowser, kClearBrowsers);
    // From here the manager knows the browser under its object's id, which is what
    // clearexpansions() is given later.
    browsers->addtodbcoll(b, object.id());
    return 1;
}

void ObjectInfo::expanddata(DataView *from, long long objectId, long long dataId, int mode, const char *name,
                            const char *cast, int x, int y)
{
    DataView::expandObject(database(), this, browsers, from, objectId, dataId, mode, name, cast, x, y);
}

void ObjectInfo::closeBrowser(DataView *browser)
{
    if (browsers->collections())
        browsers->clearexpansion(browser);
}

// Like the other menu commands here, answers 1 even when the object is gone and nothing was done.
long ObjectInfo::messages(VObject &)
{
    Sp<ApdObject> object = popup_object();
    if (object.id() > 0 && dm)
        dm->showmsgs(&object);
    return 1;
}

long ObjectInfo::visualxref(VObject &)
{
    Sp<ApdObject> object = popup_object();
    if (object.id() > 0 && dm)
        dm->visual_xref(object);
    return 1;
}

// place is a plain function pointer, so the lambdas passed in cannot capture anything. It is
// called only once the object is found, and it must return a reference that outlives the call, not
// one to a local.
long ObjectInfo::edit(Sp<ApdFilePosn> &(*place)(Sp<ApdObject> &object))
{
    Sp<ApdObject> object = popup_object();
    if (object.id() <= 0)
        return 1;
    EggTimerPeriod busy;
    Sp<ApdFilePosn> &where = place(object);
    // Id 0 means no position is recorded, and no editor opens.
    if (where.id())
        listwin::edit_at(dm, where);
    return 1;
}

long ObjectInfo::editsource(VObject &)
{
    return edit([](Sp<ApdObject> &o) -> Sp<ApdFilePosn> & { return o->classp()->file(); });
}

long ObjectInfo::editdefinition(VObject &)
{
    return edit([](Sp<ApdObject> &o) -> Sp<ApdFilePosn> & { return o->classp()->defn(); });
}

long ObjectInfo::wherecreated(VObject &)
{
    return edit([](Sp<ApdObject> &o) -> Sp<ApdFilePosn> & { return o->wherecreated(); });
}

long ObjectInfo::excludeclass(VObject &)
{
    Sp<ApdObject> object = popup_object();
    ApplicationDatabase *db = database();
    if (object.id() <= 0 || !db || object->classp().id() <= 0)
        return 1;
    EggTimerPeriod busy;
    // The database call takes a list, so the class is wrapped in a list of one. The excluded flag
    // is not touched here: it changes when the class-inclusion call-back reaches update_classes().
    ApdClasses one(1);
    one.set(object->classp(), 0);
    // An excluded class is traced again; the database tells every window.
    db->ApdSetClasses(&one, 1, ApplicationDatabase::kByList, object->classp()->included() ? 0 : 1);
    return 1;
}

long ObjectInfo::attributes(VObject &)
{
    show_object_attributes(database(), popup_object());
    return 1;
}

// ---------------------------------------------------------------- closing

void ObjectInfo::exit(VMenuItem *)
{
    // The exit may come from the window's own menu: the window goes once
    // that call-back has returned, and hears nothing from the engine until.
    // Its size is taken while it is still on the screen.
    savesize();
    size_saved_ = true;
    hide();
    if (registered_ && database()) {
        DBCallbacks &cb = database()->callbacks();
        cb.Unregister(kTrigClassInclusion, ObjectInfoUpdateClasses, this);
        cb.Unregister(kTrigObjectsCreated, ObjectInfoAddObj, this);
        cb.Unregister(kTrigObjectsDeleted, ObjectInfoRemoveObj, this);
        registered_ = false;
    }
    if (closed_) {
        // Moved out before the call, so the owner is told once even if exit() is entered again. A
        // moved-from function has no guaranteed state, hence the explicit null.
        auto closed = std::move(closed_);
        closed_ = nullptr;
        closed(this);
    }
    deleteLater();
}

// ---------------------------------------------------------------- run states

void ObjectInfo::step() { browsers->tidybrowsers(); }

void ObjectInfo::tidybrowsers() { browsers->tidybrowsers(); }

void ObjectInfo::run()
{
    browsers->tidybrowsers();
    browsers->run();
    // While the program runs, neither the pop-up nor the close box nor the exit item can be used;
    // halt() gives them back.
    disablemenus();
}

void ObjectInfo::halt()
{
    browsers->halt();
    enablemenus();
}

void ObjectInfo::completed()
{
    // Has to come first: it switches on the whole pop-up, and the data item is then taken out
    // again.
    enablemenus();
    // No object data once the program has completed.
    menus->enable(PopupMenu, 0, 1, kData);
}

void ObjectInfo::terminate()
{
    // The browsers are told while the manager still exists; exit() only arranges the deletion, so
    // the members stay valid until this returns.
    browsers->terminate();
    exit(nullptr);
}

void ObjectInfo::disablemenus()
{
    enable_wm_close(0, this);
    menus->enable(DismissMenu, 0, 3, kClearBrowser, kClearBrowsers, kExit);
    menus->enableAll(PopupMenu, 0);
}

void ObjectInfo::enablemenus()
{
    enable_wm_close(1, this);
    // Of the three items disablemenus() turns off, only exit comes back unconditionally. The
    // single clear item returns to its plain name and stays off until data() or switchItem()
    // enables it, and the clear-all item depends on whether any browsers are held.
    menus->enable(DismissMenu, 1, 1, kExit);
    menus->enableAll(PopupMenu, 1);
    menus->restoreName(DismissMenu, kClearBrowser);
    menus->enable(DismissMenu, browsers && browsers->collections() ? 1 : 0, 1, kClearBrowsers);
}

void ObjectInfo::switchItem(Item item, int on)
{
    // The names do not line up: ClearBrowsers is the item for one object, kClearBrowser, and
    // ClearAllBrowsers is kClearBrowsers. Other items are ignored.
    if (item == ClearBrowsers)
        menus->enable(DismissMenu, on, 1, kClearBrowser);
    else if (item == ClearAllBrowsers)
        menus->enable(DismissMenu, on, 1, kClearBrowsers);
}

// Takes off the object name that data() put into the item.
void ObjectInfo::restoreBrowsersLabel() { menus->restoreName(DismissMenu, kClearBrowser); }

// ---------------------------------------------------------------- call-backs

int ObjectInfo::ObjectInfoUpdateClasses(void *window, va_list args)
{
    // window is the this pointer given to Register(), so it must be cast back to ObjectInfo and to
    // no other type. The type named in va_arg has to be the one the trigger passes.
    static_cast<ObjectInfo *>(window)->update_classes(va_arg(args, ApdClasses *));
    return 1;
}

int ObjectInfo::ObjectInfoAddObj(void *window, va_list args)
{
    ApdObjects *o = va_arg(args, ApdObjects *);
    // A null or empty list is ignored; otherwise object 0 is handed on.
    if (o && o->count() > 0)
        static_cast<ObjectInfo *>(window)->add(o->object(0));
    return 1;
}

int ObjectInfo::ObjectInfoRemoveObj(void *window, va_list args)
{
    ApdObjects *o = va_arg(args, ApdObjects *);
    if (o && o->count() > 0)
        static_cast<ObjectInfo *>(window)->remove(o->object(0));
    return 1;
}

// ---------------------------------------------------------------- the opener

ObjectInfo *open_object_list(DisplayMgr *dm, long long class_id, const char *classname, VWindow *parent,
                             const listwin::Tell &tell, std::function<void(ObjectInfo *)> closed)
{
    EggTimerPeriod busy;
    Sp<ApdClass> cls(class_id, APD_CLASS);
    ApdObjects *live = class_id > 0 ? cls->objects() : nullptr;
    // A class without objects gets a message and no window, so callers must expect null.
    if (!live || live->count() == 0) {
        tell(listwin::message("CLASS_NO_CURRENT_OBJECTS_MSG", classname ? classname : ""));
        return nullptr;
    }
    set_motif_resource(kObjectListWindow);
    // live stays with the model. The window gets a list of its own, because its destructor deletes
    // the one it holds.
    auto *w = new ObjectInfo(new ApdObjects(live), parent, dm, classname, std::move(closed));
    w->show();
    if (view_icons)
        view_icons->setIconForView(w, 16);
    return w;
}

namespace {
VWindow *class_view_objects(AppClassView *view, AppClassView::ClassWindow, long long class_id, const char *name)
{
    DisplayMgr *dm = view->drawing_area ? view->drawing_area->displaymgr : nullptr;
    listwin::Tell tell = [view](const std::string &t) {
        if (view->canvas->tell)
            view->canvas->tell(t.c_str());
    };
    // The last one opened gives the new one its size.
    for (auto w = view->class_windows.rbegin(); w != view->class_windows.rend(); ++w)
        if (auto *last = dynamic_cast<ObjectInfo *>(*w)) {
            // Written to the profile now, because the new window's getsize() reads it from there.
            last->savesize();
            break;
        }
    // The call-back runs from exit(), before the deletion, so the view can drop the pointer while
    // it is still good. It holds view by raw pointer, so the view must outlive the window.
    return open_object_list(dm, class_id, name, view, tell, [view](ObjectInfo *w) { view->forget_class_window(w); });
}

// False tells the caller that the window is of another kind and nothing was saved.
bool save_class_view_objects(VWindow *w)
{
    auto *objects = dynamic_cast<ObjectInfo *>(w);
    if (objects)
        objects->save_places();
    return objects != nullptr;
}
}  // namespace

// Has to run before a class view is asked for an ObjectList window, since the view reaches this
// code only through these two entries.
void register_object_list()
{
    AppClassView::class_window_opener(AppClassView::ObjectList) = class_view_objects;
    AppClassView::class_window_saver(AppClassView::ObjectList) = save_class_view_objects;
}
