// Interface records over modules.
#pragma once

#include "model/apdmod.h"

// Presents modules and lists of them to an embedding program. A module wrapper reaches its record
// through a counted handle and has one pointer, null at first, per link; a list wrapper holds a
// bare collection pointer.
class ApiFiles;
class ApiFunctions;
class ApiSymbols;

class ApiModule {
public:
    explicit ApiModule(Sp<ApdModule> record) : record_(record) {}
    ~ApiModule();
    ApiModule(const ApiModule &) = delete;
    ApiModule &operator=(const ApiModule &) = delete;
    const char *name();
    ApiFiles *files();
    ApiFunctions *functions();
    ApiSymbols *enums();
    ApiSymbols *consts();
    ApiSymbols *macros();
    // Binds the handle if needed; when no module can be reached, the handle reports a fault and
    // answers a shared empty record, not null.
    ApdModule *record() { return record_.operator->(); }

private:
    ApiSymbols *symbols(ApiSymbols *&slot, int kind);
    Sp<ApdModule> record_;
    ApiFiles *files_ = nullptr;
    ApiFunctions *functions_ = nullptr;
    ApiSymbols *enums_ = nullptr;
    ApiSymbols *consts_ = nullptr;
    ApiSymbols *macros_ = nullptr;
};

class ApiModules {
public:
    explicit ApiModules(ApdModules *collection) : collection_(collection) {}
    // The programming interface's lists: the wrapper is the only holder of
    // the collection its query answered and frees it with itself.
    ApiModules(ApdModules *collection, bool owned) : collection_(collection), owned_(owned) {}
    ~ApiModules() {
        // The one-argument constructor leaves owned_ false, so that collection stays for its
        // holder to free.
        if (owned_)
            delete collection_;
    }
    // A copy of an owning wrapper would delete the same collection twice.
    ApiModules(const ApiModules &) = delete;
    ApiModules &operator=(const ApiModules &) = delete;
    int count() const { return collection_ ? collection_->count() : 0; }
    ApiModule *module(int i);

private:
    ApdModules *collection_;
    bool owned_ = false;
};
