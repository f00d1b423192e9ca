// Interface records over modules.
#include "model/apimod.h"

#include "model/apifile.h"
#include "model/apifunc.h"
#include "model/apisymb.h"

// Wraps a module record for the interface. File, function and symbol lists are created on demand,
// kept for the wrapper's lifetime and freed here; ApiModules::module returns a fresh wrapper that
// the caller deletes.
ApiModule::~ApiModule() {
    delete files_;
    delete functions_;
    delete enums_;
    delete consts_;
    delete macros_;
}

const char *ApiModule::name() { return record_->name(); }

ApiFiles *ApiModule::files() {
    if (!files_)
        files_ = new ApiFiles(record_->files("*"));
    return files_;
}

ApiFunctions *ApiModule::functions() {
    if (!functions_)
        functions_ = new ApiFunctions(record_->functions("*"));
    return functions_;
}

// Taking the field by reference lets one body fill whichever list the caller names; a filled field
// is returned without asking the store again.
ApiSymbols *ApiModule::symbols(ApiSymbols *&slot, int kind) {
    if (!slot) {
        ApdStore *s = apd_store();
        slot = new ApiSymbols(s ? s->ApdGetSymbols(Sp<ApdModule>(record_->id(), APD_MODULE), kind, "*") : nullptr,
                              true);
    }
    return slot;
}

ApiSymbols *ApiModule::enums() { return symbols(enums_, 0); }
ApiSymbols *ApiModule::consts() { return symbols(consts_, 1); }
ApiSymbols *ApiModule::macros() { return symbols(macros_, 2); }

ApiModule *ApiModules::module(int i) {
    Sp<ApdModule> h = collection_->module(i);
    h.set_pio();
    return new ApiModule(h);
}
