// Interface records over functions.
#pragma once

#include "model/apdfunc.h"

class ApiClass;
class ApiFilePosn;
class ApiFunctions;

class ApiFunction {
public:
    explicit ApiFunction(Sp<ApdFunction> record) : record_(record) {}
    ~ApiFunction();
    ApiFunction(const ApiFunction &) = delete;
    ApiFunction &operator=(const ApiFunction &) = delete;
    const char *name();
    // "public", "protected", "private" or "unknown".
    const char *protection();
    ApiClass *classp();
    ApiFilePosn *defn();
    ApiFunctions *calls();
    ApiFunctions *callers();

private:
    Sp<ApdFunction> record_;
    ApiClass *classp_ = nullptr;
    ApiFilePosn *defn_ = nullptr;
    ApiFunctions *calls_ = nullptr;
    ApiFunctions *callers_ = nullptr;
};

class ApiFunctions {
public:
    explicit ApiFunctions(ApdFunctions *collection) : collection_(collection) {}
    // The programming interface's lists: the wrapper is the only holder of
    // the collection its query answered and frees it with itself.
    ApiFunctions(ApdFunctions *collection, bool owned) : collection_(collection), owned_(owned) {}
    ~ApiFunctions() {
        if (owned_)
            delete collection_;
    }
    ApiFunctions(const ApiFunctions &) = delete;
    ApiFunctions &operator=(const ApiFunctions &) = delete;
    int count() const { return collection_ ? collection_->count() : 0; }
    ApiFunction *function(int i);

private:
    ApdFunctions *collection_;
    bool owned_ = false;
};
