// Interface records over symbols.
#include "model/apisymb.h"

#include "model/apifposn.h"

// Wraps a symbol record; its definition is made once and freed here, whereas ApiSymbols::symbol
// returns a new wrapper that the caller deletes.
ApiSymbol::~ApiSymbol() { delete defn_; }

const char *ApiSymbol::name() { return record_->name_text(); }

ApiFilePosn *ApiSymbol::defn() {
    if (!defn_) {
        Sp<ApdFilePosn> h = *record_->file();
        h.set_pio();
        defn_ = new ApiFilePosn(h);
    }
    return defn_;
}

ApiSymbol *ApiSymbols::symbol(int i) {
    Sp<ApdSymbol> h = collection_->symbol(i);
    h.set_pio();
    return new ApiSymbol(h);
}
