/*
 * Carries out the commands on a canvas's selected object and runs the window around that canvas,
 * with its data browsers. A command in VizoView goes from the selected item to an object handle
 * and on to the engine's record, and ends quietly when a step yields nothing. AppVizoView builds
 * the canvas, the browser manager and the engine adapter in its constructor, and passes the run
 * states on to them. The windows it opens are filed with the browser manager by kind, and the
 * clearing commands reach them through it. The selection, the remembered browser object and the
 * menu labels are shared state that has to change together.
 */
#include "navviewbase/appvizoview.h"

#include "navviewbase/hiddenobj.h"
#include "navviews/menus.h"

#include <appdb/appdb.h>
#include <appstate/dbcallbacks.h>
#include <model/apdclass.h>
#include <model/apddata.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <views/vnotifier.h>


// The menus and the display belong to the canvas and go with it; the two dialogs are only
// forgotten here, not deleted.
VizoView::~VizoView()
{
    delete menus;
    delete display;
    preferences_dialog = reveal_dialog = nullptr;
}

namespace {

enum Table { Titles = 0, Texts = 1, Messages = 2 };

// Never answers null, so callers can use `->text()` on the result directly. A missing key gives
// one shared empty string, which is static and therefore stays valid after the return.
const GString *tableText(int table, const char *key)
{
    static const GString none("");
    const GString *t = GStringTables::GetGString(table, key);
    return t ? t : &none;
}

}  // namespace

// An item id of 0 counts as no object, as does no selection; both give an empty handle, which
// callers test by its id.
Sp<ApdObject> VizoView::selectedObject() const
{
    long long id = selected ? selected->itemObjectId() : 0;
    return id ? Sp<ApdObject>(id, APD_OBJECT) : Sp<ApdObject>();
}

// The handle comes back through the parameter so that the caller still holds it while it works
// with the record pointer.
ApdObject *VizoView::selectedRecord(Sp<ApdObject> &object) const
{
    object = selectedObject();
    // An empty handle would answer a placeholder record, not nothing.
    return object.id() > 0 ? object.operator->() : nullptr;
}

// Takes null, so the result of selectedRecord can be passed straight in. An object whose class
// handle is empty also answers null.
ApdClass *VizoView::classOf(ApdObject *object)
{
    return object && object->classp().id() > 0 ? object->classp().operator->() : nullptr;
}

// The editor hook is set by AppVizoView only when it has a display manager; without the hook, a
// place or a database this does nothing. An empty file name is treated like an unknown file.
void VizoView::editAt(ApdFilePosn *where)
{
    if (!where || !db || !edit_source_file)
        return;
    const char *file = db->ApdGetFullFileName(where->file());
    if (file && *file) {
        std::string name = file;   // the link's buffer is reused
        edit_source_file(name.c_str(), where->line());
    }
}

void VizoView::showclass()
{
    Sp<ApdObject> object;
    ApdObject *o = selectedRecord(object);
    ApdClass *cls = classOf(o);
    if (cls && cls->name() && show_class) {
        // The hook gets a copy of the name, so the text does not depend on the class record while
        // the other view is brought up.
        std::string name = cls->name();
        show_class(name.c_str());
    }
}

// The caller picks the place with one member pointer and the matching test with the other. The
// place is fetched first, but only the test decides whether it is used.
void VizoView::editClassPlace(Sp<ApdFilePosn> &(ApdClass::*place)(), int (ApdClass::*known)() const)
{
    Sp<ApdObject> object;
    ApdClass *cls = classOf(selectedRecord(object));
    if (!cls)
        return;
    EggTimerPeriod busy;
    Sp<ApdFilePosn> &where = (cls->*place)();
    if ((cls->*known)())
        editAt(where.operator->());
}

// Objects have no separate test for a known place as classes do; the id of the place's handle
// tells instead.
void VizoView::editObjectPlace(Sp<ApdFilePosn> &(ApdObject::*place)())
{
    Sp<ApdObject> object;
    ApdObject *o = selectedRecord(object);
    if (!o)
        return;
    EggTimerPeriod busy;
    Sp<ApdFilePosn> &where = (o->*place)();
    // An unknown place is an empty handle.
    if (where.id())
        editAt(where.operator->());
}

void VizoView::excludeclass()
{
    Sp<ApdObject> object;
    ApdObject *o = selectedRecord(object);
    if (!classOf(o) || !db)
        return;
    // The engine takes a list of classes, so the one class is put into a list of length 1 at index
    // 0.
    ApdClasses one(1);
    one.set(o->classp(), 0);
    // An excluded class is traced again; a traced one is excluded.
    int include = o->classp()->included() ? 0 : 1;
    db->ApdSetClasses(&one, 1, 0, include);
}

void VizoView::object_attributes()
{
    Sp<ApdObject> object;
    ApdObject *o = selectedRecord(object);
    if (!o || !db || !error_handler)
        return;
    // Global objects get a warning in place of the attributes. Both dialogs go through the error
    // handler, which is why it was checked above.
    if (db->is_global_object_id(object)) {
        error_handler->warning_dialog(tableText(Messages, "NOT_ON_GLOBAL_OBJECT_MSG"));
        return;
    }
    show_object_attributes(db, object);
}

// Takes any object, not just the selected one, and so makes its own checks for an empty handle, a
// missing database and a missing error handler.
void show_object_attributes(ApplicationDatabase *db, Sp<ApdObject> object)
{
    ApdObject *o = object.id() > 0 ? object.operator->() : nullptr;
    if (!o || !db || !error_handler)
        return;
    const char *memory = ApdObject::memory_type_key(o->memory_type());
    ApdClass *cls = o->classp().id() > 0 ? o->classp().operator->() : nullptr;
    // The first case that fits wins: exclusion of the class, then deletion while active, then
    // being on the stack. An object of an excluded class that is also on the stack is therefore
    // shown as excluded. When none fits, the object is not active.
    const char *state = "NOTACTIVE_STATE_TXT";
    if (cls && !cls->included())
        state = "EXCLUDED_STATE_TXT";
    else if (o->deleted_while_active())
        state = "DELETED_ACTIVE_STATE_TXT";
    else if (db->onstack(object))
        state = "ACTIVE_STATE_TXT";
    GString title;
    title.gsprintf(tableText(Titles, "OBJECT_ATTRIBUTES_TITLE"), o->name() ? o->name() : "");
    // The texts are copied into strings of their own: a null text becomes an empty one, and the
    // pointers handed to the dialog stay valid for the whole call.
    std::string memoryText = tableText(Texts, memory)->text() ? tableText(Texts, memory)->text() : "";
    std::string stateText = tableText(Texts, state)->text() ? tableText(Texts, state)->text() : "";
    error_handler->titled_dialog(&title, tableText(Messages, "OBJECT_ATTRIBUTES_MSG"),
                                 cls && cls->name() ? cls->name() : "", o->instance(), memoryText.c_str(),
                                 stateText.c_str());
}

void VizoView::messages()
{
    if (!selected)
        return;
    // A cluster node reaching this command is a program error and is reported as a fault, while an
    // item without an object id is passed over silently.
    if (selected->itemKind() == CanvasItem::ClusterNode) {
        report_fault("vizoview", __LINE__, "Incorrect cluster message callback");
        return;
    }
    Sp<ApdObject> object = selectedObject();
    if (displaymgr && object.id())
        displaymgr->showmsgs(&object);
}

// Opens no popup; a call that lands here is reported as a fault.
void VizoView::popupat(const CanvasItem *, int, int)
{
    report_fault("vizoview", __LINE__, "still using VizoView::popupat");
}

V_DEFINE_CLASS(AppVizoView, VAppView)

AppVizoView::AppVizoView() : VAppView(false), drawing_area(new VizoView) {}

AppVizoView::AppVizoView(ApplicationDatabase *db, DisplayMgr *dm, long style, const VFrame &frame)
    : VAppView(frame, style | StyleCloseBox | StyleSizable | StyleMaximize | StyleMinimize | StyleCaption), db_(db)
{
    // Without a database a null engine takes the place of the real one, so the browser manager
    // gets an engine in both cases. It has to exist before the manager is built, which receives
    // only a bare pointer to it.
    if (db)
        engine_ = std::make_unique<ModelBrowserEngine>(*db);
    else
        engine_ = std::make_unique<NullBrowserEngine>();
    browsers = new BrowserMgr(this, engine_.get());
    drawing_area = new VizoView(dm);
    drawing_area->db = db;
    // A view of the display manager shows classes in its Class View and
    // source places in the main window's editor.
    if (dm) {
        // Both hooks keep the bare manager pointer, so the display manager must live as long as
        // the hooks can be called.
        drawing_area->show_class = [dm](const char *cls) { dm->showclass(cls); };
        drawing_area->edit_source_file = [dm](const char *file, int line) { dm->edit_source_file(file, line); };
    }
}

AppVizoView::~AppVizoView()
{
    // Deleted by hand in the body, before the members are destroyed, so the engine the browser
    // manager points to still exists at this moment.
    delete browsers;
    delete drawing_area;
}

// The view's exit decides what becomes of it: the display manager (or the
// replay manager) deletes a view it holds, and a view of neither deletes
// itself. The kit must never delete it as well.
bool AppVizoView::close()
{
    // The view may be gone when this returns, so nothing of it may be touched afterwards; the
    // answer is a constant for that reason.
    exit(nullptr);
    return false;
}

int AppVizoView::givenFocus()
{
    if (drawing_area && drawing_area->display)
        return drawing_area->display->takeFocus() ? 1 : 0;
    return 0;
}

// ---------------------------------------------------------------- run states

void AppVizoView::loaded()
{
    if (drawing_area && drawing_area->display)
        drawing_area->display->loaded();
}

void AppVizoView::clear()
{
    if (drawing_area && drawing_area->display)
        drawing_area->display->clear();
}

void AppVizoView::halt()
{
    // Set before the display and the browsers are told, so whatever they call back already sees a
    // halted view.
    halted = 1;
    if (drawing_area && drawing_area->display)
        drawing_area->display->halt();
    if (browsers)
        browsers->halt();
}

void AppVizoView::step()
{
    // With the flag down, getStates goes by the object's own state again.
    completed_ = 0;
    if (drawing_area) {
        // The selection is held twice, as the canvas's pointer and as the display's marks, and
        // both have to be dropped together.
        drawing_area->selected = nullptr;
        if (drawing_area->display) {
            drawing_area->display->reset_selected();
            drawing_area->display->reset_xreferenced();
        }
    }
    // Parameter lists do not outlast a step; the other browsers are left alone here.
    tidyparamlists();
}

void AppVizoView::run()
{
    // A run begins with all that a step resets; only then is the halt lifted and are the browsers
    // told.
    step();
    halted = 0;
    if (browsers)
        browsers->run();
}

void AppVizoView::terminate()
{
    // No later command can then act on an item of the ended run. The flags for halted and
    // completed are left as they are.
    if (drawing_area)
        drawing_area->selected = nullptr;
    if (browsers)
        browsers->terminate();
}

// ---------------------------------------------------------------- browsers

long AppVizoView::clearexpansions(VObject &)
{
    if (!browsers)
        return 0;
    // An id of 0 names no single object and stands for all of them; clearbrowser passes a real id
    // to clear just one.
    if (browsers->collections())
        browsers->clearexpansions(0);
    browsers->delallexprcoll();
    browsers->delallautocoll(0);
    return 1;
}

long AppVizoView::clearbrowser(VObject &)
{
    if (!browsers || !browsers->collections() || !drawing_area)
        return 0;
    // The id is -1 when no object is remembered, and then the selected one is meant. Otherwise the
    // object whose data was opened last is cleared, even if the selection has moved on: with 40
    // remembered and 52 selected, this call clears the browsers of 40 and resets the id, and the
    // next call clears those of 52.
    if (drawing_area->browser_object_id == -1) {
        if (drawing_area->selected)
            browsers->clearexpansions(drawing_area->selected->itemObjectId());
    } else {
        browsers->clearexpansions(drawing_area->browser_object_id);
        drawing_area->browser_object_id = -1;
    }
    return 1;
}

long AppVizoView::clearbrowsers(VObject &)
{
    // Browsers of automatics and expressions stay open. The answer is 1 even when there was
    // nothing to clear, unlike in clearbrowser.
    if (browsers && browsers->collections())
        browsers->clearexpansions(0);
    return 1;
}

long AppVizoView::clearautos(VObject &)
{
    if (browsers)
        browsers->delallautocoll(0);
    return 1;
}

long AppVizoView::clearexpressions(VObject &)
{
    if (browsers)
        browsers->delallexprcoll();
    return 1;
}

void AppVizoView::clearexpansion(ManagedBrowser *browser)
{
    if (browsers && browsers->collections())
        browsers->clearexpansion(browser);
}

void AppVizoView::clearselected()
{
    if (browsers && browsers->collections() && drawing_area && drawing_area->menus) {
        // The data command puts the object's name into this menu entry. With the selection gone
        // the general label returns and the entry is switched off.
        drawing_area->menus->restoreName(dismissMenuIndex(), clearBrowsersIndex());
        // The third argument counts the item indices that follow, one here and three in the data
        // command; it must match their number.
        drawing_area->menus->enable(dismissMenuIndex(), 0, 1, clearBrowsersIndex());
    }
    if (drawing_area)
        drawing_area->selected = nullptr;
}

void AppVizoView::updateautos(Sp<ApdCallMessage> call, int newCall)
{
    if (browsers)
        browsers->updateautos(call, newCall);
}

void AppVizoView::tidybrowsers()
{
    if (browsers)
        browsers->tidybrowsers();
}

void AppVizoView::tidyparamlists()
{
    if (browsers)
        browsers->delallparamlists();
}

void AppVizoView::free_dialog_if_hidden(ManagedBrowser *browser)
{
    if (browsers)
        browsers->free_dialog_if_hidden(browser);
}

// ---------------------------------------------------------------- menus and hiding

void AppVizoView::switchItem(Item item, int on)
{
    if (!drawing_area || !drawing_area->menus)
        return;
    int index = 0;
    switch (item) {
    case ClearAll: index = clearAllIndex(); break;
    case ClearBrowsers: index = clearBrowsersIndex(); break;
    case ClearAllBrowsers: index = clearAllBrowsersIndex(); break;
    case ClearAutomatics: index = clearAutomaticsIndex(); break;
    case ClearExpressions: index = clearExpressionsIndex(); break;
    }
    drawing_area->menus->enable(dismissMenuIndex(), on, 1, index);
}

void AppVizoView::restoreBrowsersLabel()
{
    if (drawing_area && drawing_area->menus)
        drawing_area->menus->restoreName(dismissMenuIndex(), clearBrowsersIndex());
}

void AppVizoView::enable_all(int on)
{
    if (drawing_area && drawing_area->menus)
        drawing_area->menus->enableAll(on);
}

int AppVizoView::things_are_hidden() const
{
    return drawing_area && drawing_area->hidden && drawing_area->hidden->things_hidden() ? 1 : 0;
}

// ---------------------------------------------------------------- data browsers

DataView *AppVizoView::openBrowser(ApdDatas *got, int kind, int toplevel, int resource, int x, int y)
{
    return DataView::openOn(db_, this, got, kind, toplevel, resource, x, y);
}

DataView *AppVizoView::data(Sp<ApdObject> object)
{
    if (!db_)
        return nullptr;
    EggTimerPeriod busy;
    DataView *b = openAtPointer(db_->ApdGetObjectData(object), DataView::DV_OBJECT);
    // Filed under the object's id, which is how clearbrowser later names the browsers it wants
    // cleared.
    if (b)
        browsers->addtodbcoll(b, object.id());
    return b;
}

DataView *AppVizoView::autoslist(Sp<ApdCallMessage> call)
{
    if (!db_)
        return nullptr;
    EggTimerPeriod busy;
    DataView *b = openAtPointer(db_->ApdGetAutoData(call), DataView::DV_AUTO);
    // Filed with the automatics, which carry no object id and are cleared as a group.
    if (b)
        browsers->addtoautocoll(b);
    return b;
}

DataView *AppVizoView::openAtPointer(ApdDatas *got, int kind)
{
    int x = 0, y = 0;
    notifier.getCursorPos(&x, &y);
    // The 1 marks a top-level browser; expandauto passes 0 for a child opened from another one.
    return openBrowser(got, kind, 1, kind == DataView::DV_OBJECT ? 25 : 27, x, y);
}

namespace {

// The bounds of the array expansions a child makes: the ones the user
// chose last become the child's, to answer the question again when the
// child is expanded anew on a later call.
DataView::PrevExpand boundsKeeper(DisplayMgr *dm)
{
    // Without a display manager there is nowhere to keep the bounds, so the child gets no keeper.
    if (!dm)
        return nullptr;
    return [dm](bool set, int lower, int upper) {
        if (set)
            dm->setprevexpandvalues(lower, upper);
        else
            dm->clearprevexpandvalues();
    };
}

}  // namespace

void AppVizoView::expanddata(DataView *from, long long objectId, long long dataId, int mode, const char *name,
                             const char *cast, int x, int y)
{
    DataView::expandObject(db_, this, browsers, from, objectId, dataId, mode, name, cast, x, y);
}

void AppVizoView::expandauto(DataView *from, Sp<ApdCallMessage> call, long long dataId, int mode, const char *name,
                             const char *cast, int x, int y)
{
    if (!db_)
        return;
    EggTimerPeriod busy;
    DataView *b = openBrowser(db_->ApdGetAutoData(call, dataId, mode, name, cast), DataView::DV_AUTO, 0, 28, x, y);
    if (!b)
        return;
    // Both bounds stay 0 when there is no display manager to supply the last ones.
    int lower = 0, upper = 0;
    DisplayMgr *dm = drawing_area ? drawing_area->displaymgr : nullptr;
    if (dm)
        dm->prevexpandvalues(&lower, &upper);
    b->setCall(call);
    // Together with the call, this gives the child what it needs to repeat its expansion: the data
    // id of the browser it came from, the mode, name and cast, and the last bounds. It is set
    // before the child is filed.
    b->setExpansion(from->dataId(), mode, name, cast, lower, upper, boundsKeeper(dm));
    browsers->addtoautocoll(b);
}

void AppVizoView::closeBrowser(DataView *browser)
{
    // Object browsers are filed by object and leave by that way alone. All other kinds, parameter
    // lists and expressions among them, are removed from the collection of automatics.
    if (browser->browserKind() == DataView::DV_OBJECT) {
        clearexpansion(browser);
        return;
    }
    // Done while the browser is still filed, because its pointer is needed for finding the dialog.
    if (browser->browserKind() == DataView::DV_EXPRESSION)
        free_dialog_if_hidden(browser);
    browsers->delfromautocoll(browser);
}

DataView *AppVizoView::listparameters(Sp<ApdCallMessage> call)
{
    if (!db_)
        return nullptr;
    EggTimerPeriod busy;
    ApdCallMessage *c = call.operator->();
    int x = 0, y = 0;
    notifier.getCursorPos(&x, &y);
    set_motif_resource(27);
    // A local copy lets the function below capture the database pointer itself and not the view.
    ApplicationDatabase *db = db_;
    // The arguments have no engine id of their own until an expansion,
    // modification or cross-reference needs one: the call's automatics'.
    auto autosId = [db, call]() -> int {
        // Asks the engine anew each time and frees the list on return. Only a list of exactly one
        // element gives an id; none or several give 0.
        std::unique_ptr<ApdDatas> got(db->ApdGetAutoData(call));
        return got && got->count() == 1 ? int(got->element(0).id()) : 0;
    };
    auto *b = new DataView(db_, DataView::DV_PARAMETERS, 1, 0, c && c->name() ? c->name() : "",
                           VFrame(x, y, 300, 200), autosId);
    b->setOpener(this);
    b->setCall(call);
    if (c)
        b->setElements(c->parameters());
    // The call and its parameters are set before this and before showing, so the window comes up
    // already filled.
    b->updateAutoData();
    b->show();
    browsers->addtoautocoll(b);
    return b;
}

// ---------------------------------------------------------------- expressions

EvalExprDialog *AppVizoView::evaluate(Sp<ApdCallMessage> call, int x, int y, const char *callName)
{
    set_motif_resource(21);
    EggTimerPeriod busy;
    auto *d = new EvalExprDialog(this, this, x, y, call, callName);
    // Filed with the expressions, so that clearexpressions and clearexpansions reach it.
    browsers->addtoexprcoll(d);
    return d;
}

ManagedBrowser *AppVizoView::expr_result(Sp<ApdCallMessage> call, const char *expression, int x, int y, int fresh,
                                         ManagedBrowser *shown)
{
    return DataView::showExpression(db_, this, browsers, call, expression, x, y, fresh, shown);
}

int AppVizoView::contextCounter() const
{
    return db_ ? int(db_->context()) : 0;
}

// ---------------------------------------------------------------- the selected object

long AppVizoView::editdefinition(VObject &)
{
    if (drawing_area)
        drawing_area->editdefinition();
    return 1;
}

long AppVizoView::data(VObject &)
{
    if (!drawing_area || !drawing_area->selected)
        return 0;
    Sp<ApdObject> object = drawing_area->selectedObject();
    DataView *b = data(object);
    // A browser that did not open still answers 1; 0 is kept for having nothing selected. The menu
    // is left unchanged.
    if (!b)
        return 1;
    if (VizoMenuCollection *m = drawing_area->menus) {
        ApdObject *o = object.operator->();
        m->modifyName(dismissMenuIndex(), clearBrowsersIndex(), o && o->name() ? o->name() : "");
        m->enable(dismissMenuIndex(), 1, 3, clearAllIndex(), clearBrowsersIndex(), clearAllBrowsersIndex());
        // Goes with the renamed entry: clearbrowser must clear the object the menu names, whatever
        // is selected by then. A view without menus remembers nothing and goes by the selection.
        drawing_area->browser_object_id = object.id();
    }
    return 1;
}

void AppVizoView::getStates(const CanvasItem *item, int &no_data, int &no_creation, int &no_deletion,
                            int &run_completed)
{
    // These values stand when there is no item or no record: no data to look at, and nothing else
    // ruled out.
    no_data = 1, no_creation = 0, no_deletion = 0, run_completed = 0;
    Sp<ApdObject> object(item ? item->itemObjectId() : 0, APD_OBJECT);
    ApdObject *o = object.id() > 0 ? object.operator->() : nullptr;
    if (o && (o->deleted() || o->deleted_while_active() || o->deleted_with_children())) {
        // Only what lives beyond a call can still be looked at.
        no_data = o->memory_type() == 1 || o->memory_type() == 3 ? 0 : 1;
    } else if (o) {
        no_data = 0;
        no_deletion = 1;
    }
    // A finished run overrides the data state found above. A live object starts with no_data 0 and
    // no_deletion 1, and ends with no_data 1, no_deletion 1 and run_completed 1.
    if (completed_) {
        no_data = 1;
        run_completed = 1;
    }
}

void AppVizoView::set_display_name(const char *application)
{
    // A view without a title key keeps the title it has. A null application selects the format
    // that has no place for its name.
    const char *key = titleKey();
    if (!key)
        return;
    GString title;
    if (application)
        title.gsprintf(tableText(Titles, "TITLE_FORMAT_APP"), tableText(Titles, key)->text(), application);
    else
        title.gsprintf(tableText(Titles, "TITLE_FORMAT"), tableText(Titles, key)->text());
    setTitle(title.text() ? title.text() : "");
}
