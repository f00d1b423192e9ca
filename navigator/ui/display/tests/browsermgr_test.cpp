// The browser manager with recording browsers, dialogs and owner over the
// application database's own trigger registry: registrations that follow
// the browsers, refreshes that reach only the calling object's browsers,
// closing by object, by expansion and by run end, the expression dialogs'
// and automatics' trigger, the menu items, and windows that go while a
// trigger is firing.
#include <gtest/gtest.h>

#include <appdb/appdb.h>
#include <appstate/dbcallbacks.h>
#include <model/apdmsg.h>
#include <navdisplay/browsermgr.h>
#include <views/vcollect.h>
#include <views/vstring.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Stands in for the engine behind the manager. The trigger registry is a real DBCallbacks, so
// registrations, firing and the counts from registered() are not imitated; the data requests alone
// are replaced by log lines.
struct Engine : BrowserEngine {
    DBCallbacks cb;
    Log log;
    bool runningNow = false, tracing = false;
    DBCallbacks &callbacks() override { return cb; }
    void freeData(long long id) override { log.push_back("free " + std::to_string(id)); }
    // The new collection holds one element, so a browser refilled through it reports elements ==
    // 1. That tells a refill from a browser never touched, which stays at 0.
    VOrdCollect *updateData(long long id) override
    {
        log.push_back("update " + std::to_string(id));
        auto *c = new VOrdCollect;
        c->add(new VString("element"));
        return c;
    }
    // The overload for a given call logs the call's id as well and hands back no collection. Ids
    // are logged in decimal, so a call made as 0x40 shows up as 64.
    VOrdCollect *updateData(long long id, Sp<ApdCallMessage> call) override
    {
        log.push_back("update " + std::to_string(id) + " for " + std::to_string(call.id()));
        return nullptr;
    }
    bool running() const override { return runningNow; }
    bool sourceTracing() const override { return tracing; }
};

// A browser without a window: it holds the answers the manager asks for as plain fields, which a
// test may set directly, and logs what is done to it. hideBrowser() only clears shown; the object
// lives on until it is deleted.
struct Browser : ManagedBrowser {
    Browser(Log &l, std::string n, int k, long long data, long long object, int top, long long parent = -1)
        : log(l), name(std::move(n)), kind(k), data_(data), object(object), top(top), parent(parent)
    {
    }
    // Logging the deletion puts it in one sequence with the engine's "free" lines, so a test can
    // check that data is released before its browser goes, and not released twice.
    ~Browser() override { log.push_back("gone " + name); }
    int browserKind() const override { return kind; }
    long long dataId() const override { return data_; }
    long long objectId() const override { return object; }
    int topLevel() const override { return top; }
    int inScope() const override { return scope; }
    long long parentDataId() const override { return parent; }
    bool onView() const override { return shown; }
    void hideBrowser() override { shown = false; }
    void setParentBrowser(ManagedBrowser *p) override { parent = p->dataId(); }
    // The call is kept only on the way into scope. Going out of scope leaves the earlier call in
    // place, so browserCall() still returns it, and a later line for an expansion can carry that
    // older id. Each entry into scope also moves the data id up by 100, as a refetch would: 801
    // becomes 901.
    void setInScope(int on, Sp<ApdCallMessage> c) override
    {
        scope = on;
        log.push_back(name + (on ? " in scope for " : " out of scope for ") + std::to_string(c.id()));
        if (on)
            call = c, data_ += 100;   // fetched again under a new id
    }
    Sp<ApdCallMessage> browserCall() override { return call; }
    long long browserFunctionId() override { return function; }
    // A null collection is recorded as -1, which keeps it apart from an empty one (0).
    void setElements(VOrdCollect *e) override { elements = e ? e->count() : -1; }
    void updateObjectData() override { log.push_back("refill " + name); }
    void updateAutoData() override { log.push_back("refill " + name); }
    Log &log;
    std::string name;
    int kind;
    long long data_, object;
    int top;
    long long parent;
    int scope = 1;
    bool shown = true;
    int elements = 0;
    Sp<ApdCallMessage> call;
    long long function = 0;
};

// An expression dialog that logs its calls. onApply runs inside apply(), and therefore in the
// middle of a trigger firing, which lets a test close windows or withdraw registrations at that
// moment.
struct Dialog : ManagedExprDialog {
    Dialog(Log &l, std::string n, ManagedBrowser *r = nullptr) : log(l), name(std::move(n)), result(r) {}
    ~Dialog() override { log.push_back("gone " + name); }
    ManagedBrowser *resultBrowser() override { return result; }
    bool onView() const override { return shown; }
    void resetExpressionDialog() override { log.push_back("reset " + name); }
    void apply(int again, Sp<ApdCallMessage> call) override
    {
        log.push_back("apply " + name + " " + std::to_string(again) + " " + std::to_string(call.id()));
        if (onApply)
            onApply();
    }
    // The result browser is hidden and let go of, not deleted: this dialog doesn't own it.
    void freeResult() override
    {
        log.push_back("free result " + name);
        if (result)
            result->hideBrowser();
        result = nullptr;
    }
    Log &log;
    std::string name;
    ManagedBrowser *result;
    bool shown = true;
    std::function<void()> onApply;
};

// Keeps the last switch of each menu item. An item that was never switched has no entry in the
// map, which the tests use to tell "never touched" from "switched off".
struct Owner : BrowserOwner {
    std::map<int, int> items;   // item: last switch
    bool objectInfo = false;
    int relabelled = 0;
    // With objectInfo set, the window offers just the two browser items; otherwise it has them
    // all.
    bool hasItem(Item i) const override
    {
        return !objectInfo || i == ClearBrowsers || i == ClearAllBrowsers;
    }
    void switchItem(Item i, int on) override { items[i] = on; }
    void restoreBrowsersLabel() override { relabelled++; }
};

// Fixture with one manager over one engine and one owner. Tests create browsers and dialogs with
// new and hand them to the manager, whose deletions then appear in the log.
class Browsers : public ::testing::Test {
protected:
    // A call of `function` by object 5, returned or not.
    ApdCallMessage *call(long long id, long long function, bool returned = false)
    {
        // A return id of 0 means the call is still open; a returned call gets the id after its
        // own, so 0x30 returns as 0x31. Object 5 is the caller and 6 the callee in every call made
        // here.
        calls_.push_back(std::make_unique<ApdCallMessage>(
            Sp<ApdThread>(), 0, 0, Sp<ApdObject>(5, APD_OBJECT), Sp<ApdObject>(6, APD_OBJECT),
            Sp<ApdFunction>(function, APD_FUNCTION), Sp<ApdReturnMessage>(returned ? id + 1 : 0, APD_RETURN), "f",
            nullptr, id));
        return calls_.back().get();
    }
    // The list a trigger passes (a collection does not own its elements).
    std::unique_ptr<VOrdCollect> listOf(ApdCallMessage *m)
    {
        auto l = std::make_unique<VOrdCollect>();
        l->add(m);
        return l;
    }
    void fireForObject(long trigger, long long object, VOrdCollect *list)
    {
        // The interest string narrows the firing to registrations made for this object, so firing
        // for object 5 leaves object 6's browsers alone.
        engine.cb.FireInterestsTrigger(trigger, ApplicationDatabase::object_interest(object).c_str(), list);
    }
    Browser *browser(std::string name, int kind, long long data, long long object, int top, long long parent = -1)
    {
        return new Browser(log, std::move(name), kind, data, object, top, parent);
    }
    // Owns the messages, since the lists passed to triggers only point at them. Being declared
    // first it is destroyed last, after the engine and manager.
    std::vector<std::unique_ptr<ApdCallMessage>> calls_;
    Engine engine;
    Log &log = engine.log;   // the engine's requests and the windows' doings, in one order
    Owner owner;
    // Declared after the owner and engine it points to, so it is destroyed before them.
    std::unique_ptr<BrowserMgr> mgr = std::make_unique<BrowserMgr>(&owner, &engine);
    void TearDown() override
    {
        // The manager has to go before the counts are read: its destruction is what must withdraw
        // whatever is still registered.
        mgr.reset();
        for (long t : {kTrigCallMessages, kTrigObjectDeleted, kTrigObjectCall, kTrigObjectReturn})
            EXPECT_EQ(engine.cb.registered(t), 0) << "registrations outlive the manager on trigger " << t;
    }
};

TEST_F(Browsers, AnObjectsBrowsersFollowItsCallsAndCloseWithIt)
{
    mgr->addtodbcoll(browser("a", ManagedBrowser::ObjectData, 501, 5, 1), 5);
    mgr->addtodbcoll(browser("a.x", ManagedBrowser::ObjectData, 502, 5, 0), 5);
    mgr->addtodbcoll(browser("a.y", ManagedBrowser::ObjectData, 503, 5, 0), 5);
    mgr->addtodbcoll(browser("b", ManagedBrowser::ObjectData, 601, 6, 1), 6);
    EXPECT_EQ(mgr->collections(), 2);
    ASSERT_NE(mgr->findcollection(5), nullptr);
    EXPECT_EQ(mgr->findcollection(5)->size(), 3u);
    // One registration per browser, not per object: three for object 5 and one for object 6.
    EXPECT_EQ(engine.cb.registered(kTrigObjectCall), 4);

    // A call of object 5, then its return: only 5's browsers, in order,
    // once for each of its browsers' registrations.
    auto c = call(0x77, 1);
    auto calls = listOf(c);
    fireForObject(kTrigObjectCall, 5, calls.get());
    const Log once{"update 501", "refill a", "update 502", "refill a.x", "update 503", "refill a.y"};
    Log thrice;
    // Object 5 has three registrations and each one refreshes all three of its browsers, giving 3
    // x 3 refreshes and 18 log lines.
    for (int i = 0; i < 3; i++)
        thrice.insert(thrice.end(), once.begin(), once.end());
    EXPECT_EQ(log, thrice);
    log.clear();
    fireForObject(kTrigObjectReturn, 5, calls.get());
    EXPECT_EQ(log, thrice) << "refreshed again on the return";
    EXPECT_EQ(static_cast<const Browser *>(mgr->findcollection(5)->front())->elements, 1);

    // Object 5 goes in the engine: its three browsers close in one firing,
    // each releasing its data once; none of its registrations is left.
    log.clear();
    fireForObject(kTrigObjectDeleted, 5, calls.get());
    // Closing runs from the newest browser to the oldest, with the data freed just before each
    // deletion.
    EXPECT_EQ(log, (Log{"free 503", "gone a.y", "free 502", "gone a.x", "free 501", "gone a"}));
    EXPECT_EQ(mgr->findcollection(5), nullptr);
    for (long t : {kTrigObjectDeleted, kTrigObjectCall, kTrigObjectReturn})
        EXPECT_EQ(engine.cb.registered(t), 1) << "only object 6's, trigger " << t;
    EXPECT_EQ(owner.items[BrowserOwner::ClearBrowsers], 0);
    // The count is looked up first because operator[] would insert a 0. The -1 then means that the
    // item was not switched at all, neither on nor off.
    EXPECT_EQ(owner.items.count(BrowserOwner::ClearAllBrowsers) ? owner.items[BrowserOwner::ClearAllBrowsers] : -1,
              -1)
        << "object 6's browsers are still open";
}

TEST_F(Browsers, TidyingKeepsTopLevelBrowsersAndARunEndReleasesNothing)
{
    mgr->addtodbcoll(browser("a", ManagedBrowser::ObjectData, 501, 5, 1), 5);
    mgr->addtodbcoll(browser("a.x", ManagedBrowser::ObjectData, 502, 5, 0), 5);
    mgr->addtodbcoll(browser("b", ManagedBrowser::ObjectData, 601, 6, 1), 6);
    mgr->addtodbcoll(browser("b.x", ManagedBrowser::ObjectData, 602, 6, 0), 6);
    // Expansions of both objects go in one call, and both collections remain because each still
    // holds its top-level browser.
    mgr->tidybrowsers();
    EXPECT_EQ(log, (Log{"free 502", "gone a.x", "free 602", "gone b.x"}));
    EXPECT_EQ(mgr->collections(), 2);
    log.clear();
    mgr->terminate();
    EXPECT_EQ(log, (Log{"gone a", "gone b"})) << "the run that held the data is over";
    EXPECT_EQ(engine.cb.registered(kTrigObjectDeleted), 0);

    mgr->addtodbcoll(browser("c", ManagedBrowser::ObjectData, 701, 7, 1), 7);
    log.clear();
    // With 0 even the top-level browser is closed. The run is not over here, so its data is freed,
    // unlike after terminate().
    mgr->clearexpansions(0);
    EXPECT_EQ(log, (Log{"free 701", "gone c"}));
    EXPECT_EQ(owner.items[BrowserOwner::ClearBrowsers], 0);
    EXPECT_EQ(owner.items[BrowserOwner::ClearAllBrowsers], 0);
    EXPECT_GE(owner.relabelled, 1);
}

TEST_F(Browsers, ExpressionDialogsHoldOneRegistrationAndEachCallAppliesEachOnce)
{
    auto *d1 = new Dialog(log, "d1"), *d2 = new Dialog(log, "d2");
    mgr->addtoexprcoll(d1);
    mgr->addtoexprcoll(d2);
    // Two dialogs share a single registration; it goes with the last dialog and must come back
    // when d3 is added to the emptied collection.
    EXPECT_EQ(engine.cb.registered(kTrigCallMessages), 1);
    EXPECT_EQ(owner.items[BrowserOwner::ClearExpressions], 1);
    mgr->delallexprcoll();
    EXPECT_EQ(engine.cb.registered(kTrigCallMessages), 0);
    EXPECT_EQ(owner.items[BrowserOwner::ClearExpressions], 0);
    EXPECT_EQ(owner.items[BrowserOwner::ClearAll], 0);
    mgr->addtoexprcoll(new Dialog(log, "d3"));
    EXPECT_EQ(engine.cb.registered(kTrigCallMessages), 1);
    log.clear();
    auto list = listOf(call(0x42, 1));
    engine.cb.FireTrigger(kTrigCallMessages, list.get());
    // The 1 is the "again" argument and 66 is 0x42 in decimal.
    EXPECT_EQ(log, (Log{"apply d3 1 66"}));

    // Source-line tracing drives the dialogs itself.
    log.clear();
    engine.tracing = true;
    engine.cb.FireTrigger(kTrigCallMessages, list.get());
    EXPECT_TRUE(log.empty());
    // The skipped firing leaves the dialog in the collection; it is only not applied.
    EXPECT_EQ(mgr->expr_count(0), 1);
}

TEST_F(Browsers, AutomaticsCloseFromTheEndAndKeepTheirTopLevelOnRequest)
{
    auto *top = browser("autos", ManagedBrowser::Automatics, 801, 5, 1);
    auto *mid = browser("autos.x", ManagedBrowser::Automatics, 802, 5, 0, 801);
    auto *params = browser("params", ManagedBrowser::ParamList, 803, 5, 1);
    auto *last = browser("autos.y", ManagedBrowser::Automatics, 804, 5, 0, 801);
    // The order of adding matters below: the collection is trimmed from its end, so a hidden
    // browser waits behind any visible one added later.
    for (auto *b : {top, mid, params, last})
        mgr->addtoautocoll(b);
    EXPECT_EQ(engine.cb.registered(kTrigCallMessages), 1);

    // Closing one in the middle hides it; it stays while the ones after it
    // are on view.
    mgr->delfromautocoll(mid);
    EXPECT_EQ(log, Log{});
    EXPECT_EQ(mgr->autos().size(), 4u);
    // Hidden directly, as if the user had closed it, without telling the manager. The next trim
    // has to find it by onView().
    params->shown = false;
    mgr->delfromautocoll(last);
    // Closing the last one makes the tail entirely hidden, so autos.y, params and autos.x go in
    // that order, and the trim stops at the visible top.
    EXPECT_EQ(log, (Log{"free 804", "gone autos.y", "gone params", "free 802", "gone autos.x"}))
        << "parameter lists hold no engine data";
    EXPECT_EQ(mgr->autos().size(), 1u);
    EXPECT_EQ(owner.items[BrowserOwner::ClearAutomatics], 1) << "the top is still on view";

    // Keeping the top: expansions and parameter lists go.
    mgr->addtoautocoll(browser("autos.z", ManagedBrowser::Automatics, 805, 5, 0, 801));
    // Marked top-level, yet it goes when tops are kept: only the top of the automatics is spared.
    mgr->addtoautocoll(browser("params2", ManagedBrowser::ParamList, 806, 5, 1));
    log.clear();
    mgr->delallautocoll(1);
    EXPECT_EQ(log, (Log{"gone params2", "free 805", "gone autos.z"}));
    EXPECT_EQ(mgr->autos().size(), 1u);
    mgr->delallautocoll(0);
    EXPECT_EQ(engine.cb.registered(kTrigCallMessages), 0);
    EXPECT_EQ(owner.items[BrowserOwner::ClearAutomatics], 0);
}

TEST_F(Browsers, AutomaticsFollowANewCallOfTheirFunction)
{
    auto *top = browser("autos", ManagedBrowser::Automatics, 801, 5, 1);
    // The function id is what ties a browser to a call: 9 matches the calls 0x20 and 0x30 below,
    // and not 0x40, which is of function 3.
    top->function = 9;
    auto *exp = browser("autos.x", ManagedBrowser::Automatics, 802, 5, 0, 801);
    exp->function = 9;
    auto *params = browser("params", ManagedBrowser::ParamList, 803, 5, 1);
    for (auto *b : {top, exp, params})
        mgr->addtoautocoll(b);

    // A new call of function 9 that has not returned: fetched for it, its
    // expansion follows under the new id.
    auto again = call(0x20, 9);
    auto list = listOf(again);
    engine.cb.FireTrigger(kTrigCallMessages, list.get());
    EXPECT_EQ(log, (Log{"autos in scope for 32", "refill autos", "autos.x in scope for 32", "refill autos.x"}));
    EXPECT_EQ(top->dataId(), 901);
    // The top's id changed from 801 to 901 on the refetch, so the expansion must be given its
    // parent again or the link between them would be lost.
    EXPECT_EQ(exp->parentDataId(), 901);
    EXPECT_EQ(params->elements, 0) << "a parameter list on view is left alone";

    // A call that has already returned: out of scope, the expansion too.
    log.clear();
    auto returned = call(0x30, 9, true);
    auto list2 = listOf(returned);
    engine.cb.FireTrigger(kTrigCallMessages, list2.get());
    // The top logs the new call, 0x30 or 48, while the expansion logs 32, the call stored when
    // they last came into scope.
    EXPECT_EQ(log, (Log{"autos out of scope for 48", "autos.x out of scope for 32"}));

    // Another function: refreshed for the call, nothing refetched.
    top->scope = 1;
    log.clear();
    auto other = call(0x40, 3);
    auto list3 = listOf(other);
    engine.cb.FireTrigger(kTrigCallMessages, list3.get());
    EXPECT_EQ(log, (Log{"update 901 for 64", "refill autos", "autos.x in scope for 32", "refill autos.x"}))
        << "its expansion comes back into scope with it";
}

TEST_F(Browsers, AWindowClosedDuringAFiringIsNotCalledAfterIt)
{
    // Two windows' managers on trigger 10; the first one's dialog closes the
    // second window while the trigger fires.
    Log log2;
    Owner owner2;
    auto second = std::make_unique<BrowserMgr>(&owner2, &engine);
    auto *d = new Dialog(log, "closer");
    mgr->addtoexprcoll(d);
    second->addtoexprcoll(new Dialog(log2, "other"));
    // The hook destroys the second manager, with its dialog and registration, while the registry
    // is still working through the trigger's registrations.
    d->onApply = [&] { second.reset(); };
    auto list = listOf(call(0x50, 1));
    engine.cb.FireTrigger(kTrigCallMessages, list.get());
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(log2, (Log{"gone other"})) << "the closed window's dialog was never applied";
    EXPECT_EQ(engine.cb.registered(kTrigCallMessages), 1);

    // A dialog that hands its result back while the trigger fires drops the
    // automatics' registration of the same trigger: it is not called.
    auto *result = browser("result", ManagedBrowser::ExprResult, 901, 5, 1);
    auto *d2 = new Dialog(log, "handsback", result);
    mgr->addtoexprcoll(d2);
    mgr->addtoautocoll(result);
    // The second window is gone, so the first dialog goes back to logging only.
    d->onApply = nullptr;
    d2->onApply = [&] { mgr->removefromautocoll(result); };
    log.clear();
    engine.cb.FireTrigger(kTrigCallMessages, list.get());
    // No line for the result browser appears: its registration was withdrawn during the firing,
    // before its turn came.
    EXPECT_EQ(log, (Log{"apply closer 1 80", "apply handsback 1 80"}));
    EXPECT_EQ(engine.cb.registered(kTrigCallMessages), 1);
    // removefromautocoll() hands the browser back without deleting it, so the test must.
    delete result;
}

TEST_F(Browsers, AnObjectInformationWindowHasOnlyItsBrowserItems)
{
    owner.objectInfo = true;
    mgr->addtodbcoll(browser("a", ManagedBrowser::ObjectData, 501, 5, 1), 5);
    mgr->addtoautocoll(browser("autos", ManagedBrowser::Automatics, 801, 5, 1));
    mgr->addtoexprcoll(new Dialog(log, "d"));
    mgr->restore_browser_menus();
    mgr->delallautocoll(0);
    mgr->delallexprcoll();
    mgr->clearexpansions(0);
    // Every switch leaves a key in the map, so walking the keys finds any item the manager
    // switched, whichever way.
    for (auto &[item, on] : owner.items)
        EXPECT_TRUE(item == BrowserOwner::ClearBrowsers || item == BrowserOwner::ClearAllBrowsers) << item;
    EXPECT_EQ(owner.items[BrowserOwner::ClearBrowsers], 0);
}

}  // namespace
