/*
 * Looks after three groups of windows, namely object-data browsers in one list per object,
 * expression dialogs and automatics, and keeps their contents and the menu entries in step with
 * the running program. Engine triggers arrive at the static call-backs at the end, which pass an
 * object id or a call to the update methods; these fetch elements by data id and hand them to the
 * browsers. A browser's window object and the data the engine holds for it are released
 * separately. The destructor still calls the engine, which must therefore outlive the manager.
 */
#include "navdisplay/browsermgr.h"

#include <appdb/appdb.h>
#include <appstate/dbcallbacks.h>
#include <model/apdobj.h>
#include <navwidgets/eggtimer.h>
#include <views/vcollect.h>
#include <views/vnotifier.h>

#include <algorithm>

namespace {

// The returned list goes once its elements were copied.
void release(VOrdCollect *list)
{
    if (!list)
        return;
    list->freeContents();
    delete list;
}

template <class T>
bool contains(const std::vector<T *> &v, const T *x)
{
    // Compares addresses and never looks into the object, so it can be asked about an entry of an
    // older copy whose browser may be gone.
    return std::find(v.begin(), v.end(), x) != v.end();
}

template <class T>
void erase(std::vector<T *> &v, const T *x)
{
    // Takes the pointer out of the list only; deleting the object is left to the caller.
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

// The first call of a trigger's list.
ApdCallMessage *firstCall(VOrdCollect *list)
{
    // Gives null for a missing or empty list, and also when the first element is of another class.
    VObject *o = list && list->count() > 0 ? list->idAt(0) : nullptr;
    return dynamic_cast<ApdCallMessage *>(o);
}

}  // namespace

// ---------------------------------------------------------------- engine

DBCallbacks &ModelBrowserEngine::callbacks() { return db_.callbacks(); }
void ModelBrowserEngine::freeData(long long dataId) { db_.FreeData(dataId); }
// The caller has to release the returned list, and has to expect null.
VOrdCollect *ModelBrowserEngine::updateData(long long dataId) { return db_.UpdateData(dataId); }
VOrdCollect *ModelBrowserEngine::updateData(long long dataId, Sp<ApdCallMessage> call)
{
    return db_.UpdateData(dataId, call);
}
bool ModelBrowserEngine::running() const { return db_.running(); }
bool ModelBrowserEngine::sourceTracing() const { return db_.source_tracing() != 0; }

// ---------------------------------------------------------------- life

BrowserMgr::BrowserMgr(BrowserOwner *owner, BrowserEngine *engine) : owner_(owner), engine_(engine) {}

BrowserMgr::~BrowserMgr()
{
    // Object-data browsers go first, while their registrations can still be taken back. Likewise
    // the two call-message triggers are dropped before the dialogs and automatics they would reach
    // are deleted.
    clear_all();
    if (exprRegistered_)
        engine_->callbacks().Unregister(kTrigCallMessages, BrowserMgrExprCollAddMessage, this);
    for (ManagedExprDialog *d : exprColl_)
        delete d;
    dropAutoTrigger();
    for (ManagedBrowser *b : autoColl_) {
        // The data id of a parameter list is not released, here or in destroyAuto.
        if (b->browserKind() != ManagedBrowser::ParamList)
            engine_->freeData(b->dataId());
        delete b;
    }
}

void BrowserMgr::item(BrowserOwner::Item i, int on)
{
    // Both a missing owner and an owner without this menu item are passed over silently.
    if (owner_ && owner_->hasItem(i))
        owner_->switchItem(i, on);
}

// ---------------------------------------------------------------- object-data browsers

void BrowserMgr::registerBrowser(ManagedBrowser *b, long long id)
{
    // The address of this record is the call-backs' argument and must stay the same until they are
    // unregistered. It lives on the heap for that reason: moving the pointer into regs_ does not
    // move the record.
    auto reg = std::make_unique<Reg>(Reg{this, b, id});
    std::string interest = ApplicationDatabase::object_interest(id);
    DBCallbacks &cb = engine_->callbacks();
    cb.Register(kTrigObjectDeleted, BrowserMgrRemoveObj, reg.get(), interest.c_str());
    cb.Register(kTrigObjectCall, BrowserMgrAddMessage, reg.get(), interest.c_str());
    cb.Register(kTrigObjectReturn, BrowserMgrAddMessage, reg.get(), interest.c_str());
    // A browser may be registered once only. A second entry would free the first record while the
    // first three call-backs still point to it.
    regs_[b] = std::move(reg);
}

void BrowserMgr::unregisterBrowser(ManagedBrowser *b)
{
    auto it = regs_.find(b);
    if (it == regs_.end())
        return;
    DBCallbacks &cb = engine_->callbacks();
    Reg *r = it->second.get();
    // The trigger, function and record must match those of registerBrowser. The record is freed
    // last, when no call-back refers to it any more.
    cb.Unregister(kTrigObjectDeleted, BrowserMgrRemoveObj, r);
    cb.Unregister(kTrigObjectCall, BrowserMgrAddMessage, r);
    cb.Unregister(kTrigObjectReturn, BrowserMgrAddMessage, r);
    regs_.erase(it);
}

void BrowserMgr::addtodbcoll(ManagedBrowser *browser, long long id)
{
    if (!browser)
        return;
    // The const_cast is sound because dbColl_ itself is not const here. The list is found by the
    // object of its first browser, so id has to equal browser->objectId(); otherwise later
    // browsers of that object would not join it.
    auto *c = const_cast<std::vector<ManagedBrowser *> *>(findcollection(id));
    if (c)
        c->push_back(browser);
    else
        dbColl_.push_back({browser});
    registerBrowser(browser, id);
}

const std::vector<ManagedBrowser *> *BrowserMgr::findcollection(long long id) const
{
    // A list carries no id of its own, which is why close() removes lists that become empty. The
    // returned pointer holds only until dbColl_ changes.
    for (const auto &c : dbColl_)
        if (!c.empty() && c.front()->objectId() == id)
            return &c;
    return nullptr;
}

void BrowserMgr::close(ManagedBrowser *b, bool keepData)
{
    // keepData is for a run that has ended; otherwise the engine's data goes first, while the
    // browser can still name its data id.
    if (!keepData)
        engine_->freeData(b->dataId());
    for (auto it = dbColl_.begin(); it != dbColl_.end(); ++it)
        if (contains(*it, b)) {
            erase(*it, b);
            // Erasing the list invalidates the iterator, so the loop has to end here.
            if (it->empty())
                dbColl_.erase(it);
            break;
        }
    // Must come before the delete, or a trigger could still reach the deleted browser.
    unregisterBrowser(b);
    delete b;
}

void BrowserMgr::clearexpansions(long long id)
{
    if (dbColl_.empty())
        return;
    // An id of 0 stands for all objects.
    if (id == 0) {
        clear_all();
        disable_browser_menus();
    } else {
        clear(id);
    }
}

void BrowserMgr::clear(long long id)
{
    const auto *c = findcollection(id);
    if (!c)
        return;
    EggTimerPeriod busy;
    // Works on a copy, because close() takes browsers out of the list and drops the list itself
    // with the last one; c is not usable after that.
    std::vector<ManagedBrowser *> all = *c;
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        close(*it);
    disable_browser_menus();
}

void BrowserMgr::clearexpansion(ManagedBrowser *browser)
{
    if (!browser)
        return;
    bool kept = false;
    for (auto &c : dbColl_)
        kept = kept || contains(c, browser);
    // A browser outside the object lists is just deleted: its data is not released and no
    // registration is looked for.
    if (kept)
        close(browser);
    else
        delete browser;
    disable_browser_menus();
}

void BrowserMgr::clear_all()
{
    EggTimerPeriod busy;
    // Copied for the same reason as in clear(). The menus are left to the caller.
    auto all = dbColl_;
    for (auto &c : all)
        for (ManagedBrowser *b : c)
            close(b);
    dbColl_.clear();
}

void BrowserMgr::tidybrowsers()
{
    EggTimerPeriod busy;
    // Each close() may remove a list and invalidate the iterators, so the search starts afresh
    // after every one. A list of a top-level browser T with expansions A and B loses B, then A,
    // and the third search finds nothing and returns.
    for (;;) {
        ManagedBrowser *found = nullptr;
        for (auto &c : dbColl_) {
            for (auto it = c.rbegin(); it != c.rend() && !found; ++it)
                if (!(*it)->topLevel())
                    found = *it;
            if (found)
                break;
        }
        if (!found)
            return;
        close(found);
        disable_browser_menus();
    }
}

void BrowserMgr::terminate()
{
    // The run that held the data is over: nothing to release.
    auto all = dbColl_;
    // The true keeps freeData from being called; the registrations are still taken back and the
    // browsers deleted. Dialogs and automatics are not touched.
    for (auto &c : all)
        for (ManagedBrowser *b : c)
            close(b, true);
    dbColl_.clear();
}

void BrowserMgr::browserupdate(long long id)
{
    const auto *c = findcollection(id);
    if (!c)
        return;
    std::vector<ManagedBrowser *> all = *c;
    for (ManagedBrowser *b : all) {
        // Null means there is no new list: the browser keeps its elements but is still told to
        // update.
        if (VOrdCollect *elements = engine_->updateData(b->dataId())) {
            b->setElements(elements);
            release(elements);
        }
        b->updateObjectData();
    }
}

// ---------------------------------------------------------------- expression dialogs

void BrowserMgr::addtoexprcoll(ManagedExprDialog *dialog)
{
    if (!dialog)
        return;
    exprColl_.push_back(dialog);
    enable_expression_menu(1);
    enable_clearall_menu(1);
    // One registration serves all dialogs, so it is made with the first and the flag prevents a
    // second.
    if (!exprRegistered_) {
        engine_->callbacks().Register(kTrigCallMessages, BrowserMgrExprCollAddMessage, this);
        exprRegistered_ = true;
    }
}

void BrowserMgr::delfromexprcoll(ManagedExprDialog *dialog)
{
    if (!contains(exprColl_, dialog))
        return;
    erase(exprColl_, dialog);
    // The menu follows the dialogs on view, the trigger follows all of them. With one hidden
    // dialog left the menu entry goes off but the trigger stays. The dialog itself is not deleted
    // here.
    if (expr_count(1) == 0) {
        enable_expression_menu(0);
        // The clear-all entry is shared by the three groups and goes off only when none of them
        // needs it.
        if (dbColl_.empty() && auto_on_view_count() == 0)
            enable_clearall_menu(0);
    }
    if (exprColl_.empty() && exprRegistered_) {
        engine_->callbacks().Unregister(kTrigCallMessages, BrowserMgrExprCollAddMessage, this);
        exprRegistered_ = false;
    }
}

void BrowserMgr::delallexprcoll()
{
    auto all = exprColl_;
    // Emptied before the dialogs are reset and deleted, so that a call back into delfromexprcoll
    // finds nothing and returns.
    exprColl_.clear();
    for (ManagedExprDialog *d : all) {
        d->resetExpressionDialog();
        delete d;
    }
    if (exprRegistered_) {
        engine_->callbacks().Unregister(kTrigCallMessages, BrowserMgrExprCollAddMessage, this);
        exprRegistered_ = false;
    }
    enable_expression_menu(0);
    if (dbColl_.empty() && auto_on_view_count() == 0)
        enable_clearall_menu(0);
}

void BrowserMgr::updateallexprcoll(Sp<ApdCallMessage> call)
{
    auto all = exprColl_;
    // Applying one dialog may remove another, so each is looked up again before it is used.
    for (ManagedExprDialog *d : all)
        if (contains(exprColl_, d))
            d->apply(1, call);
}

int BrowserMgr::expr_count(int onViewOnly) const
{
    if (!onViewOnly)
        return int(exprColl_.size());
    return int(std::count_if(exprColl_.begin(), exprColl_.end(), [](ManagedExprDialog *d) { return d->onView(); }));
}

ManagedExprDialog *BrowserMgr::dialogOf(ManagedBrowser *browser) const
{
    // The test for null matters: a dialog can be without a result browser, and a null argument
    // would match it.
    for (ManagedExprDialog *d : exprColl_)
        if (browser && d->resultBrowser() == browser)
            return d;
    return nullptr;
}

int BrowserMgr::free_result(ManagedBrowser *browser)
{
    ManagedExprDialog *d = dialogOf(browser);
    // The 0 tells delfromautocoll that no dialog took charge of the result and that it has to hide
    // the browser itself.
    if (!d)
        return 0;
    d->freeResult();
    return 1;
}

void BrowserMgr::free_dialog_if_hidden(ManagedBrowser *browser)
{
    ManagedExprDialog *d = dialogOf(browser);
    // Leaves the collection, and with it the trigger if it was the last, but is not deleted.
    if (d && !d->onView())
        delfromexprcoll(d);
}

// ---------------------------------------------------------------- automatics

void BrowserMgr::addtoautocoll(ManagedBrowser *browser)
{
    if (!browser)
        return;
    autoColl_.push_back(browser);
    enable_auto_menu(1);
    enable_clearall_menu(1);
    if (!autoRegistered_) {
        engine_->callbacks().Register(kTrigCallMessages, BrowserMgrAutosCollAddMessage, this);
        autoRegistered_ = true;
    }
}

void BrowserMgr::dropAutoTrigger()
{
    // The flag makes repeated calls harmless, so callers need only check that the list is empty.
    if (autoRegistered_) {
        engine_->callbacks().Unregister(kTrigCallMessages, BrowserMgrAutosCollAddMessage, this);
        autoRegistered_ = false;
    }
}

void BrowserMgr::removefromautocoll(ManagedBrowser *browser)
{
    // Only forgets the browser: it is neither deleted nor is its data released, and the menus stay
    // as they are.
    erase(autoColl_, browser);
    if (autoColl_.empty())
        dropAutoTrigger();
}

void BrowserMgr::destroyAuto(size_t i, bool release)
{
    ManagedBrowser *b = autoColl_[i];
    if (release && b->browserKind() != ManagedBrowser::ParamList)
        engine_->freeData(b->dataId());
    // Later entries move down by one, so callers that remove several go from the highest index to
    // the lowest. Menus and trigger are also left to the caller.
    autoColl_.erase(autoColl_.begin() + long(i));
    delete b;
}

void BrowserMgr::autoMenuStep()
{
    // Switches entries off only; addtoautocoll and restore_browser_menus switch them on.
    if (auto_on_view_count() == 0) {
        enable_auto_menu(0);
        if (dbColl_.empty() && expr_count(1) == 0)
            enable_clearall_menu(0);
    }
}

void BrowserMgr::update_auto_menu() { autoMenuStep(); }

void BrowserMgr::delfromautocoll(ManagedBrowser *browser)
{
    if (!contains(autoColl_, browser))
        return;
    // An expression result is first offered to its dialog, and hidden here only if no dialog owns
    // it. After this call the browser may or may not exist: of A, B and C, closing B while C is on
    // view leaves B hidden in the list, and closing C later deletes both.
    if (browser->browserKind() != ManagedBrowser::ExprResult || !free_result(browser))
        browser->hideBrowser();
    // Hidden browsers go from the end; one still on view holds back those
    // before it.
    while (!autoColl_.empty() && !autoColl_.back()->onView())
        destroyAuto(autoColl_.size() - 1, true);
    autoMenuStep();
    if (autoColl_.empty())
        dropAutoTrigger();
}

void BrowserMgr::delallautocoll(int keepTop)
{
    for (size_t i = autoColl_.size(); i-- > 0;) {
        ManagedBrowser *b = autoColl_[i];
        // With keepTop, top-level browsers survive, but a parameter list goes even if it is
        // top-level.
        if (keepTop && b->topLevel() && b->browserKind() != ManagedBrowser::ParamList)
            continue;
        if (b->browserKind() == ManagedBrowser::ExprResult)
            free_result(b);
        destroyAuto(i, true);
    }
    autoMenuStep();
    if (autoColl_.empty())
        dropAutoTrigger();
}

void BrowserMgr::delallparamlists()
{
    for (size_t i = autoColl_.size(); i-- > 0;)
        if (autoColl_[i]->browserKind() == ManagedBrowser::ParamList)
            destroyAuto(i, false);
    autoMenuStep();
    if (autoColl_.empty())
        dropAutoTrigger();
}

void BrowserMgr::clear_autos(long long id)
{
    std::vector<ManagedBrowser *> mine;
    // Collected last first, which suits the removal from the end in delfromautocoll. One such
    // removal can delete several of these browsers, hence the second look at autoColl_ below.
    for (auto it = autoColl_.rbegin(); it != autoColl_.rend(); ++it)
        if ((*it)->objectId() == id)
            mine.push_back(*it);
    for (ManagedBrowser *b : mine)
        if (contains(autoColl_, b))
            delfromautocoll(b);
}

void BrowserMgr::updateautoexpansionids(long long oldId, ManagedBrowser *browser)
{
    // Expansions find their parent by data id. When the parent's id changes from 7 to 9, those
    // still holding 7 are attached to it again here; only direct expansions are reached.
    for (size_t i = autoColl_.size(); i-- > 0;)
        if (autoColl_[i]->parentDataId() == oldId)
            autoColl_[i]->setParentBrowser(browser);
}

int BrowserMgr::auto_on_view_count() const
{
    return int(std::count_if(autoColl_.begin(), autoColl_.end(), [](ManagedBrowser *b) { return b->onView(); }));
}

BrowserMgr::CallFacts BrowserMgr::factsOf(ApdCallMessage *call)
{
    CallFacts f;
    // Without a call the facts keep their initial values. updateautos works from these values and
    // never reads the call message itself.
    if (call) {
        f.handle = Sp<ApdCallMessage>(call->id(), APD_CALL);
        f.function = call->function().id();
        f.returned = call->ret().id();
    }
    return f;
}

void BrowserMgr::updateautos(Sp<ApdCallMessage> call, int newCall)
{
    // The id is tested before the handle is followed.
    updateautos(factsOf(call.id() ? call.operator->() : nullptr), newCall);
}

void BrowserMgr::updateautos(const CallFacts &facts, int newCall)
{
    // Browsers may leave autoColl_ during the update. The loop runs over a copy and looks each one
    // up again before using it.
    const std::vector<ManagedBrowser *> start = autoColl_;
    Sp<ApdCallMessage> call = facts.handle;
    for (size_t i = 0; i < start.size(); i++) {
        ManagedBrowser *b = start[i];
        if (!contains(autoColl_, b))
            continue;
        int kind = b->browserKind();
        // A parameter list or an expression result on view shows one call.
        if ((kind == ManagedBrowser::ParamList || kind == ManagedBrowser::ExprResult) && b->onView())
            continue;
        bool refetched = false;
        if (newCall && b->topLevel() && b->browserFunctionId() == facts.function) {
            // A call that already has its return puts the browser out of scope; one still open
            // brings it into scope with that call.
            if (facts.returned != 0) {
                b->setInScope(0, call);
            } else {
                // setInScope may give the browser another data id. The old one is kept so that its
                // expansions can be attached again; otherwise the loop over expansions below would
                // miss them.
                long long before = b->dataId();
                b->setInScope(1, call);
                updateautoexpansionids(before, b);
                refetched = true;
            }
        }
        if (b->inScope()) {
            // On a new call only top-level browsers fetch here, except those that setInScope has
            // just served and expression results. With newCall 0 every browser in scope that gets
            // this far fetches.
            if ((b->topLevel() && !refetched && kind != ManagedBrowser::ExprResult) || newCall == 0) {
                if (VOrdCollect *elements = engine_->updateData(b->dataId(), call)) {
                    b->setElements(elements);
                    release(elements);
                }
            }
            b->updateAutoData();
        }
        // Its expansions follow it.
        for (size_t j = start.size(); j-- > i;) {
            ManagedBrowser *c = start[j];
            if (!contains(autoColl_, c) || c->topLevel() || c->parentDataId() != b->dataId())
                continue;
            // Parent and expansion are both out of scope, so nothing changes.
            if (!c->inScope() && !b->inScope())
                continue;
            c->setParentBrowser(b);
            // The expansion's own id may change as well, and its expansions have to follow it in
            // the same way.
            long long before = c->dataId();
            c->setInScope(b->inScope(), b->browserCall());
            if (c->inScope())
                updateautoexpansionids(before, c);
        }
    }
}

// ---------------------------------------------------------------- menus and run states

void BrowserMgr::restore_browser_menus()
{
    // Expressions count only when on view, automatics whether on view or not.
    bool browsers = !dbColl_.empty(), autos = !autoColl_.empty(), exprs = expr_count(1) > 0;
    enable_browser_menu(browsers);
    enable_all_browsers_menu(browsers);
    enable_auto_menu(autos);
    enable_expression_menu(exprs);
    enable_clearall_menu(browsers || autos || exprs);
}

void BrowserMgr::disable_browser_menus()
{
    if (owner_ && owner_->hasItem(BrowserOwner::ClearBrowsers))
        owner_->restoreBrowsersLabel();
    // This entry goes off even if other browsers remain; the entry for all browsers waits until
    // the last one has gone.
    enable_browser_menu(0);
    if (dbColl_.empty()) {
        enable_all_browsers_menu(0);
        if (auto_on_view_count() == 0 && expr_count(1) == 0)
            enable_clearall_menu(0);
    }
}

void BrowserMgr::set_cursor(int shape, int on)
{
    auto apply = [&](VWindow *w) {
        // Dialogs and browsers may have no window yet.
        if (!w)
            return;
        if (on)
            notifier.setCursorFor(w, shape);
        else
            notifier.restoreCursorFor(w);
    };
    for (auto &c : dbColl_)
        for (ManagedBrowser *b : c)
            if (b->onView())
                apply(b->browserWindow());
    for (ManagedExprDialog *d : exprColl_) {
        apply(d->dialogWindow());
        if (ManagedBrowser *r = d->resultBrowser())
            apply(r->browserWindow());
    }
    for (ManagedBrowser *b : autoColl_)
        apply(b->browserWindow());
}

void BrowserMgr::run()
{
    // Expression dialogs are not told about run or halt.
    for (auto &c : dbColl_)
        for (ManagedBrowser *b : c)
            b->run();
    for (ManagedBrowser *b : autoColl_)
        b->run();
}

void BrowserMgr::halt()
{
    for (auto &c : dbColl_)
        for (ManagedBrowser *b : c)
            b->halt();
    for (ManagedBrowser *b : autoColl_)
        b->halt();
}

// ---------------------------------------------------------------- call-backs

int BrowserMgr::BrowserMgrRemoveObj(void *reg, va_list)
{
    // The registration names its own object: a list of several deleted
    // objects fires once per object, each with its own interest.
    auto *r = static_cast<Reg *>(reg);
    // Both values are copied out first, because clear() closes the object's browsers and thereby
    // frees the record r points to.
    BrowserMgr *mgr = r->mgr;
    long long id = r->objectId;
    mgr->clear(id);   // drops this registration with the others
    return -1;
}

int BrowserMgr::BrowserMgrAddMessage(void *reg, va_list args)
{
    auto *r = static_cast<Reg *>(reg);
    VOrdCollect *list = va_arg(args, VOrdCollect *);
    // Serves calls and returns alike. The elements of the list are not used: a list that is not
    // empty just causes a fresh fetch for the object.
    if (!list || list->count() == 0)
        return 1;
    // The busy period applies only while the program is not running.
    EggTimerPeriod busy(!r->mgr->engine_->running());
    r->mgr->browserupdate(r->objectId);
    return 1;
}

int BrowserMgr::BrowserMgrExprCollAddMessage(void *m, va_list args)
{
    auto *mgr = static_cast<BrowserMgr *>(m);
    VOrdCollect *list = va_arg(args, VOrdCollect *);
    // With source tracing on, the dialogs are not applied, and the automatics below are not
    // updated either.
    if (mgr->engine_->sourceTracing())
        return 1;
    EggTimerPeriod busy(!mgr->engine_->running());
    ApdCallMessage *call = firstCall(list);
    // Without a first call the dialogs are still applied, with an empty handle.
    mgr->updateallexprcoll(call ? Sp<ApdCallMessage>(call->id(), APD_CALL) : Sp<ApdCallMessage>());
    return 1;
}

int BrowserMgr::BrowserMgrAutosCollAddMessage(void *m, va_list args)
{
    auto *mgr = static_cast<BrowserMgr *>(m);
    VOrdCollect *list = va_arg(args, VOrdCollect *);
    if (mgr->engine_->sourceTracing())
        return 1;
    EggTimerPeriod busy(!mgr->engine_->running());
    // Only the first call of the list is considered, and it is passed as a new call.
    mgr->updateautos(factsOf(firstCall(list)), 1);
    return 1;
}
