// Interface records over files.
#pragma once

#include "model/apdfile.h"

class ApiSymbols;
class ApiFunctions;

class ApiFile {
public:
    explicit ApiFile(Sp<ApdFile> record) : record_(record) {}
    ~ApiFile();
    ApiFile(const ApiFile &) = delete;
    ApiFile &operator=(const ApiFile &) = delete;
    const char *name();
    const char *fullname();
    ApiSymbols *enums();
    ApiSymbols *consts();
    ApiSymbols *macros();
    ApiFunctions *functions();

private:
    ApiSymbols *symbols(ApiSymbols *&slot, int kind);
    Sp<ApdFile> record_;
    ApiSymbols *enums_ = nullptr;
    ApiSymbols *consts_ = nullptr;
    ApiSymbols *macros_ = nullptr;
    ApiFunctions *functions_ = nullptr;
};

class ApiFiles {
public:
    explicit ApiFiles(ApdFiles *collection) : collection_(collection) {}
    // The programming interface's lists: the wrapper is the only holder of
    // the collection its query answered and frees it with itself.
    ApiFiles(ApdFiles *collection, bool owned) : collection_(collection), owned_(owned) {}
    ~ApiFiles() {
        if (owned_)
            delete collection_;
    }
    ApiFiles(const ApiFiles &) = delete;
    ApiFiles &operator=(const ApiFiles &) = delete;
    int count() const { return collection_ ? collection_->count() : 0; }
    ApiFile *file(int i);

private:
    ApdFiles *collection_;
    bool owned_ = false;
};
