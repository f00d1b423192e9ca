// The data browsers and expression dialogs one window opened: kept current
// while the traced program runs, their engine data released when they
// close, and the owner's "clear" menu items kept in step with what is open.
//
// The manager speaks to its browsers, dialogs, owner and engine through the
// small interfaces below, which the data browser, the expression dialog and
// the owning windows implement.
#pragma once

#include <appstate/dbcallbacks.h>
#include <model/apdmsg.h>
#include <model/pio.h>

#include <map>
#include <memory>
#include <vector>

class ApplicationDatabase;
class VOrdCollect;
class VWindow;

// A data browser as the manager sees it.
class ManagedBrowser {
public:
    enum Kind { ObjectData = 0, Automatics = 1, ParamList = 2, ExprResult = 3 };
    virtual ~ManagedBrowser() = default;
    virtual int browserKind() const = 0;
    // The engine's data id (-1 for none).
    virtual long long dataId() const = 0;
    // The object or call the data belongs to.
    virtual long long objectId() const = 0;
    // Opened on an object or on a call's automatics (0: an expansion).
    virtual int topLevel() const = 0;
    virtual int inScope() const = 0;
    virtual long long parentDataId() const = 0;
    virtual bool onView() const = 0;
    virtual void hideBrowser() = 0;
    virtual void setParentBrowser(ManagedBrowser *parent) = 0;
    // In or out of scope for a call (in scope: the automatics of that call
    // are fetched from the engine).
    virtual void setInScope(int on, Sp<ApdCallMessage> call) = 0;
    // The call of its automatics record, and that call's function.
    virtual Sp<ApdCallMessage> browserCall() = 0;
    virtual long long browserFunctionId() = 0;
    // A copy of the elements into the browser's data record.
    virtual void setElements(VOrdCollect *elements) = 0;
    // Refills, keeping the top line.
    virtual void updateObjectData() = 0;
    virtual void updateAutoData() = 0;
    virtual void run() {}
    virtual void halt() {}
    virtual VWindow *browserWindow() { return nullptr; }
};

// An expression dialog as the manager sees it.
class ManagedExprDialog {
public:
    virtual ~ManagedExprDialog() = default;
    // The browser that shows its result (kept in the automatics), or none.
    virtual ManagedBrowser *resultBrowser() = 0;
    virtual bool onView() const = 0;
    virtual void resetExpressionDialog() = 0;
    virtual void apply(int again, Sp<ApdCallMessage> call) = 0;
    // Hides the result browser and lets go of it.
    virtual void freeResult() = 0;
    virtual VWindow *dialogWindow() { return nullptr; }
};

// The window that owns a manager: its "clear" items.
class BrowserOwner {
public:
    enum Item { ClearAll, ClearBrowsers, ClearAllBrowsers, ClearAutomatics, ClearExpressions };
    virtual ~BrowserOwner() = default;
    // An Object Information window has only the two browser items.
    virtual bool hasItem(Item) const { return true; }
    virtual void switchItem(Item item, int on) = 0;
    // The clear-browsers item back to the label its menu description gives.
    virtual void restoreBrowsersLabel() {}
};

// What the manager asks of the engine and the data model.
class BrowserEngine {
public:
    virtual ~BrowserEngine() = default;
    virtual DBCallbacks &callbacks() = 0;
    virtual void freeData(long long dataId) = 0;
    virtual VOrdCollect *updateData(long long dataId) = 0;
    virtual VOrdCollect *updateData(long long dataId, Sp<ApdCallMessage> call) = 0;
    virtual bool running() const = 0;
    virtual bool sourceTracing() const = 0;
};

// No engine: browsers are kept and closed, nothing is asked (a view of no
// application database).
class NullBrowserEngine : public BrowserEngine {
public:
    DBCallbacks &callbacks() override { return callbacks_; }
    void freeData(long long) override {}
    VOrdCollect *updateData(long long) override { return nullptr; }
    VOrdCollect *updateData(long long, Sp<ApdCallMessage>) override { return nullptr; }
    bool running() const override { return false; }
    bool sourceTracing() const override { return false; }

private:
    DBCallbacks callbacks_;
};

// The engine of a real application database.
class ModelBrowserEngine : public BrowserEngine {
public:
    explicit ModelBrowserEngine(ApplicationDatabase &db) : db_(db) {}
    DBCallbacks &callbacks() override;
    void freeData(long long dataId) override;
    VOrdCollect *updateData(long long dataId) override;
    VOrdCollect *updateData(long long dataId, Sp<ApdCallMessage> call) override;
    bool running() const override;
    bool sourceTracing() const override;

private:
    ApplicationDatabase &db_;
};

class BrowserMgr {
public:
    BrowserMgr(BrowserOwner *owner, BrowserEngine *engine);
    ~BrowserMgr();
    BrowserMgr(const BrowserMgr &) = delete;
    BrowserMgr &operator=(const BrowserMgr &) = delete;

    // --- object-data browsers, by object ---
    void addtodbcoll(ManagedBrowser *browser, long long id);
    const std::vector<ManagedBrowser *> *findcollection(long long id) const;
    void clearexpansions(long long id);
    void clear(long long id);
    void clearexpansion(ManagedBrowser *browser);
    void clear_all();
    void tidybrowsers();
    void browserupdate(long long id);
    void terminate();

    // --- expression dialogs ---
    void addtoexprcoll(ManagedExprDialog *dialog);
    void delfromexprcoll(ManagedExprDialog *dialog);
    void delallexprcoll();
    void updateallexprcoll(Sp<ApdCallMessage> call);
    int expr_count(int onViewOnly) const;
    int free_result(ManagedBrowser *browser);
    void free_dialog_if_hidden(ManagedBrowser *browser);

    // --- automatics, parameter lists and expression results ---
    void addtoautocoll(ManagedBrowser *browser);
    void removefromautocoll(ManagedBrowser *browser);
    void delfromautocoll(ManagedBrowser *browser);
    void delallautocoll(int keepTop);
    void delallparamlists();
    void clear_autos(long long id);
    void updateautos(Sp<ApdCallMessage> call, int newCall);
    // What updateautos needs of a call: its handle, function and return.
    struct CallFacts {
        Sp<ApdCallMessage> handle;
        long long function = 0, returned = 0;
    };
    static CallFacts factsOf(ApdCallMessage *call);
    void updateautos(const CallFacts &call, int newCall);
    void updateautoexpansionids(long long oldId, ManagedBrowser *browser);
    int auto_on_view_count() const;
    void update_auto_menu();

    // --- menus and run states ---
    void enable_browser_menu(int on) { item(BrowserOwner::ClearBrowsers, on); }
    void enable_all_browsers_menu(int on) { item(BrowserOwner::ClearAllBrowsers, on); }
    void enable_auto_menu(int on) { item(BrowserOwner::ClearAutomatics, on); }
    void enable_expression_menu(int on) { item(BrowserOwner::ClearExpressions, on); }
    void enable_clearall_menu(int on) { item(BrowserOwner::ClearAll, on); }
    void restore_browser_menus();
    void disable_browser_menus();
    void set_cursor(int shape, int on);
    void run();
    void halt();

    // What is open, for the owners and the tests.
    int collections() const { return int(dbColl_.size()); }
    const std::vector<ManagedBrowser *> &autos() const { return autoColl_; }
    const std::vector<ManagedExprDialog *> &dialogs() const { return exprColl_; }

    // The data-model call-backs.
    static int BrowserMgrRemoveObj(void *reg, va_list args);
    static int BrowserMgrAddMessage(void *reg, va_list args);
    static int BrowserMgrExprCollAddMessage(void *mgr, va_list args);
    static int BrowserMgrAutosCollAddMessage(void *mgr, va_list args);

private:
    // One object's three registrations share this record: its own context,
    // so that two objects' registrations are told apart.
    struct Reg {
        BrowserMgr *mgr;
        ManagedBrowser *browser;
        long long objectId;
    };
    void item(BrowserOwner::Item i, int on);
    void registerBrowser(ManagedBrowser *b, long long id);
    void unregisterBrowser(ManagedBrowser *b);
    // Closes one object-data browser: engine data (unless `keepData`),
    // collection, registrations, the browser itself.
    void close(ManagedBrowser *b, bool keepData = false);
    void autoMenuStep();
    void dropAutoTrigger();
    void destroyAuto(size_t i, bool release);
    ManagedExprDialog *dialogOf(ManagedBrowser *browser) const;

    BrowserOwner *owner_;
    BrowserEngine *engine_;
    std::vector<std::vector<ManagedBrowser *>> dbColl_;
    std::vector<ManagedExprDialog *> exprColl_;
    std::vector<ManagedBrowser *> autoColl_;
    std::map<ManagedBrowser *, std::unique_ptr<Reg>> regs_;
    bool exprRegistered_ = false, autoRegistered_ = false;
};
