// Interface records over files.
#include "model/apifile.h"

#include "model/apifunc.h"
#include "model/apisymb.h"

// Wraps a file record for the interface. Its lists are built on first request, kept in a field and
// freed here, so callers must not delete them; ApiFiles::file instead returns a new wrapper that
// the caller deletes.
ApiFile::~ApiFile() {
    delete enums_;
    delete consts_;
    delete macros_;
    delete functions_;
}

const char *ApiFile::name() { return record_->name(); }
const char *ApiFile::fullname() { return record_->fullname(); }

ApiSymbols *ApiFile::symbols(ApiSymbols *&slot, int kind) {
    if (!slot) {
        ApdStore *s = apd_store();
        // Without a store the wrapper still gets made, over a null collection, so callers receive
        // a list with no elements.
        slot = new ApiSymbols(s ? s->ApdGetSymbols(Sp<ApdFile>(record_->id(), APD_FILE), kind, "*") : nullptr, true);
    }
    return slot;
}

ApiSymbols *ApiFile::enums() { return symbols(enums_, 0); }
ApiSymbols *ApiFile::consts() { return symbols(consts_, 1); }
ApiSymbols *ApiFile::macros() { return symbols(macros_, 2); }

ApiFunctions *ApiFile::functions() {
    if (!functions_)
        functions_ = new ApiFunctions(record_->functions("*"));
    return functions_;
}

ApiFile *ApiFiles::file(int i) {
    Sp<ApdFile> h = collection_->file(i);
    h.set_pio();
    return new ApiFile(h);
}
