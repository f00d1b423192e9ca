// Interface records over file positions.
#pragma once

#include "model/apdfposn.h"

// Wraps one file position; once its handle is bound, the reference count keeps the cache's
// clearing points from freeing the record.
class ApiFile;

class ApiFilePosn {
public:
    explicit ApiFilePosn(Sp<ApdFilePosn> record) : record_(record) {}
    ~ApiFilePosn();
    ApiFilePosn(const ApiFilePosn &) = delete;
    ApiFilePosn &operator=(const ApiFilePosn &) = delete;
    int line();
    ApiFile *file();

private:
    Sp<ApdFilePosn> record_;
    ApiFile *file_ = nullptr;
};
