// The read-only view of the data model handed to an embedding program:
// wrappers over records and collections. A record wrapper holds a handle
// on its record, so a clearing point cannot free a record a wrapper still
// reads; each link it answers is made on first use and kept.
#pragma once

#include "model/apdclass.h"

class ApiFilePosn;
class ApiMembers;
class ApiFunctions;
class ApiBaseClasses;
class ApiClasses;
class ApiSymbols;

class ApiClass {
public:
    explicit ApiClass(Sp<ApdClass> record);
    ~ApiClass();
    ApiClass(const ApiClass &) = delete;
    ApiClass &operator=(const ApiClass &) = delete;
    const char *name();
    ApiFilePosn *defn();
    ApiMembers *members();
    ApiFunctions *functions();
    ApiBaseClasses *baseclasses();
    ApiClasses *derivedclasses();
    ApiSymbols *enums();
    ApiSymbols *consts();
    ApiSymbols *macros();
    ApdClass *record() { return record_.operator->(); }

private:
    ApiSymbols *symbols(ApiSymbols *&slot, int kind);
    Sp<ApdClass> record_;
    ApiFilePosn *defn_ = nullptr;
    bool no_defn_ = false;   // asked once: the class has no definition
    ApiMembers *members_ = nullptr;
    ApiFunctions *functions_ = nullptr;
    ApiBaseClasses *baseclasses_ = nullptr;
    ApiClasses *derivedclasses_ = nullptr;
    ApiSymbols *enums_ = nullptr;
    ApiSymbols *consts_ = nullptr;
    ApiSymbols *macros_ = nullptr;
};

class ApiBaseClass {
public:
    explicit ApiBaseClass(Sp<ApdBaseClass> record) : record_(record) {}
    ~ApiBaseClass();
    ApiBaseClass(const ApiBaseClass &) = delete;
    ApiBaseClass &operator=(const ApiBaseClass &) = delete;
    ApiClass *classp();

private:
    Sp<ApdBaseClass> record_;
    ApiClass *classp_ = nullptr;
};

class ApiClasses {
public:
    explicit ApiClasses(ApdClasses *collection) : collection_(collection) {}
    // The programming interface's lists: the wrapper is the only holder of
    // the collection its query answered and frees it with itself.
    ApiClasses(ApdClasses *collection, bool owned) : collection_(collection), owned_(owned) {}
    ~ApiClasses() {
        if (owned_)
            delete collection_;
    }
    ApiClasses(const ApiClasses &) = delete;
    ApiClasses &operator=(const ApiClasses &) = delete;
    int count() const { return collection_ ? collection_->count() : 0; }
    ApiClass *classp(int i);

private:
    ApdClasses *collection_;
    bool owned_ = false;
};

class ApiBaseClasses {
public:
    explicit ApiBaseClasses(ApdBaseClasses *collection) : collection_(collection) {}
    int count() const { return collection_ ? collection_->count() : 0; }
    ApiBaseClass *classp(int i);

private:
    ApdBaseClasses *collection_;
};
