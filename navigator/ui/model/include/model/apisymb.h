// Interface records over symbols.
#pragma once

#include "model/apdsymb.h"

class ApiFilePosn;

class ApiSymbol {
public:
    explicit ApiSymbol(Sp<ApdSymbol> record) : record_(record) {}
    ~ApiSymbol();
    ApiSymbol(const ApiSymbol &) = delete;
    ApiSymbol &operator=(const ApiSymbol &) = delete;
    const char *name();
    ApiFilePosn *defn();

private:
    Sp<ApdSymbol> record_;
    ApiFilePosn *defn_ = nullptr;
};

class ApiSymbols {
public:
    explicit ApiSymbols(ApdSymbols *collection) : collection_(collection) {}
    // The wrapper a symbols query made is the only holder of the answered
    // collection and frees it with itself.
    ApiSymbols(ApdSymbols *collection, bool owned) : collection_(collection), owned_(owned) {}
    ~ApiSymbols() {
        if (owned_)
            delete collection_;
    }
    ApiSymbols(const ApiSymbols &) = delete;
    ApiSymbols &operator=(const ApiSymbols &) = delete;
    int count() const { return collection_ ? collection_->count() : 0; }
    ApiSymbol *symbol(int i);

private:
    ApdSymbols *collection_;
    bool owned_ = false;
};
