/*
 * Carries an application view's commands to its drawing area and to the manager of its data
 * browsers. Run-state calls go to the display and the manager, while menu commands clear browsers
 * by object, by kind or all together. Opening a browser runs from a database fetch through
 * openBrowser, which builds the window, to the manager, which files it under its object or among
 * the automatics. Most methods test the drawing area, display, menus and manager before use, so a
 * view lacking some of them lets the call pass. The selected item is shared state: stepping,
 * running, terminating and clearselected all drop it.
 */
#include "navviews/appvizoview.h"

#include "navviews/hiddenobj.h"
#include "navviews/menus.h"

#include <appdb/apdb_model.h>
#include <appdb/dbcallbacks.h>
#include <model/apddata.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <views/vnotifier.h>


// The menus and the display are owned and deleted here; the two dialog pointers are only cleared.
VizoView::~VizoView()
{
    delete menus;
    delete display;
    preferences_dialog = reveal_dialog = nullptr;
}

V_DEFINE_CLASS(AppVizoView, VAppView)

AppVizoView::AppVizoView() : VAppView(false), drawing_area(new VizoView) {}

// The engine is made before the browser manager, which takes a bare pointer to it. Without a
// database a null engine stands in, so the manager has an engine either way.
AppVizoView::AppVizoView(ModelDatabase *db, DisplayMgr *dm, long style, const VFrame &frame)
    : VAppView(frame, style | StyleCloseBox | StyleSizable | StyleMaximize | StyleMinimize | StyleCaption), db_(db)
{
    if (db)
        engine_ = std::make_unique<ModelBrowserEngine>(*db);
    else
        engine_ = std::make_unique<NullBrowserEngine>();
    browsers = new BrowserMgr(this, engine_.get());
    drawing_area = new VizoView(dm);
}

AppVizoView::~AppVizoView()
{
    // The manager goes while engine_ still exists: a member is destroyed only after this body has
    // run, so the manager's pointer to it stays valid throughout its own destruction.
    delete browsers;
    delete drawing_area;
}

bool AppVizoView::close()
{
    exit(nullptr);
    return true;
}

// Answers 1 only when the display really took the focus; with no display it answers 0.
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
    halted = 1;
    if (drawing_area && drawing_area->display)
        drawing_area->display->halt();
    if (browsers)
        browsers->halt();
}

// Drops what belonged to the previous stop: the selection, the display's selected and
// cross-referenced marks, and the parameter lists. It leaves halted alone, which is what sets it
// apart from run.
void AppVizoView::step()
{
    completed_ = 0;
    if (drawing_area) {
        drawing_area->selected = nullptr;
        if (drawing_area->display) {
            drawing_area->display->reset_selected();
            drawing_area->display->reset_xreferenced();
        }
    }
    tidyparamlists();
}

void AppVizoView::run()
{
    // The clearing of a step comes first, so nothing selected at the last stop survives into the
    // run.
    step();
    halted = 0;
    if (browsers)
        browsers->run();
}

void AppVizoView::terminate()
{
    if (drawing_area)
        drawing_area->selected = nullptr;
    if (browsers)
        browsers->terminate();
}

// ---------------------------------------------------------------- browsers

long AppVizoView::clearexpansions(VObject &)
{
    // Only a missing manager gives 0. Missing collections skip just the object browsers;
    // expression and automatic browsers are still deleted.
    if (!browsers)
        return 0;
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
    // An id of -1 means no object was named, and the selected item decides. A named id is used
    // once and then reset: with 7, object 7's expansions are cleared and the next call goes by the
    // selection again. With neither an id nor a selection nothing is cleared, yet the answer is
    // still 1.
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
    // The item gets its plain label back and is disabled, since it refers to the selection that is
    // about to go. The selection itself is dropped even when there are no menus or collections.
    if (browsers && browsers->collections() && drawing_area && drawing_area->menus) {
        drawing_area->menus->restoreName(dismissMenuIndex(), clearBrowsersIndex());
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
    // The 1 is the number of item ids that follow, not a state; the state is `on`.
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
    // Takes ownership of `got`, so the records are freed on every way out. A null set, an empty
    // one or one with several records opens nothing and gives null, which callers must test before
    // filing the browser.
    std::unique_ptr<ApdDatas> records(got);
    if (!records || records->count() != 1)
        return nullptr;
    ApdData *record = records->element(0).operator->();
    set_motif_resource(resource);
    auto *b = new DataView(db_, kind, toplevel, 0, record->name(), VFrame(x, y, 300, 200));
    b->setOpener(this);
    // The record's own type decides whether the browser is tied to an object or to a call. This is
    // settled before the data is set and the window shown.
    if (auto *objectData = dynamic_cast<ApdObjectData *>(record))
        b->setObject(objectData->object().id());
    else if (auto *autoData = dynamic_cast<ApdAutoData *>(record))
        b->setCall(autoData->call());
    b->setData(record);
    b->show();
    return b;
}

// Gives null without a database or when the fetch did not bring exactly one record. The
// constructor that takes a database also makes the manager, so it is used here without a test. The
// busy period lasts until the method returns.
DataView *AppVizoView::data(Sp<ApdObject> object)
{
    if (!db_)
        return nullptr;
    EggTimerPeriod busy;
    DataView *b = openAtPointer(db_->ApdGetObjectData(object), DataView::DV_OBJECT);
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
    if (b)
        browsers->addtoautocoll(b);
    return b;
}

DataView *AppVizoView::openAtPointer(ApdDatas *got, int kind)
{
    // The coordinates stay 0, 0 unless the notifier fills them in.
    int x = 0, y = 0;
    notifier.getCursorPos(&x, &y);
    return openBrowser(got, kind, 1, kind == DataView::DV_OBJECT ? 25 : 27, x, y);
}

namespace {

// The bounds of the array expansions a child makes: the ones the user
// chose last become the child's, to answer the question again when the
// child is expanded anew on a later call.
DataView::PrevExpand boundsKeeper(DisplayMgr *dm)
{
    // Without a display manager the result is an empty function, which must not be called.
    // Otherwise the manager is captured by pointer and has to outlive the browser that holds the
    // function.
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
    if (!db_)
        return;
    EggTimerPeriod busy;
    DataView *b = openBrowser(db_->ApdGetObjectData(Sp<ApdObject>(objectId, APD_OBJECT), dataId, mode, name, cast),
                              DataView::DV_OBJECT, 0, 25, x, y);
    if (!b)
        return;
    b->setObject(objectId);
    // The child keeps its parent's data id with the mode, name and cast of the fetch, which
    // together describe how it was reached. It is filed under the same object, so clearing that
    // object's expansions covers it too.
    b->setExpansion(from->dataId(), mode, name, cast);
    browsers->addtodbcoll(b, objectId);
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
    int lower = 0, upper = 0;
    DisplayMgr *dm = drawing_area ? drawing_area->displaymgr : nullptr;
    // The bounds are read after the fetch, so a choice made during it is the one the child keeps.
    // Without a display manager both stay 0.
    if (dm)
        dm->prevexpandvalues(&lower, &upper);
    b->setCall(call);
    b->setExpansion(from->dataId(), mode, name, cast, lower, upper, boundsKeeper(dm));
    browsers->addtoautocoll(b);
}

void AppVizoView::closeBrowser(DataView *browser)
{
    // Object browsers leave through the object collection and are finished there. The other kinds
    // are taken from the automatics' collection, and an expression browser has its hidden dialog
    // dealt with first, while it is still in that collection.
    if (browser->browserKind() == DataView::DV_OBJECT) {
        clearexpansion(browser);
        return;
    }
    if (browser->browserKind() == DataView::DV_EXPRESSION)
        free_dialog_if_hidden(browser);
    browsers->delfromautocoll(browser);
}
