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
    int count() const { return collection_ ? collection_->count() : 0; }
    ApiFile *file(int i);

private:
    ApdFiles *collection_;
};
