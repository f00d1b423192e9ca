// Interface records over file positions.
#include "model/apifposn.h"

#include "model/apifile.h"

// Wraps a file position; the file wrapper is built on the first call, then kept and freed here, so
// callers must not delete it.
ApiFilePosn::~ApiFilePosn() { delete file_; }

int ApiFilePosn::line() { return record_->line(); }

ApiFile *ApiFilePosn::file() {
    if (!file_) {
        Sp<ApdFile> h = record_->file();
        h.set_pio();
        file_ = new ApiFile(h);
    }
    return file_;
}
