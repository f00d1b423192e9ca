// Interface records over functions.
#include "model/apifunc.h"

#include "model/apiclass.h"
#include "model/apifposn.h"

// Wraps a function record for the interface. Its class, definition and call lists are made when
// first asked for and live as long as the wrapper, while ApiFunctions::function hands out a new
// wrapper that the caller deletes.
ApiFunction::~ApiFunction() {
    delete classp_;
    delete defn_;
    delete calls_;
    delete callers_;
}

const char *ApiFunction::name() { return record_->qualified_name(); }

const char *ApiFunction::protection() {
    // Codes outside 0 to 2 still give a text: 3 comes out as "unknown", not as null.
    switch (record_->protection()) {
    case 0:
        return "public";
    case 1:
        return "protected";
    case 2:
        return "private";
    default:
        return "unknown";
    }
}

ApiClass *ApiFunction::classp() {
    if (!classp_)
        classp_ = new ApiClass(record_->classp());
    return classp_;
}

ApiFilePosn *ApiFunction::defn() {
    if (!defn_) {
        Sp<ApdFilePosn> h = record_->file();
        h.set_pio();
        defn_ = new ApiFilePosn(h);
    }
    return defn_;
}

ApiFunctions *ApiFunction::calls() {
    if (!calls_)
        calls_ = new ApiFunctions(record_->calls("*"));
    return calls_;
}

ApiFunctions *ApiFunction::callers() {
    if (!callers_)
        callers_ = new ApiFunctions(record_->callers("*"));
    return callers_;
}

ApiFunction *ApiFunctions::function(int i) {
    Sp<ApdFunction> h = collection_->function(i);
    // Bound before wrapping, so the cache record is counted as in use.
    h.set_pio();
    return new ApiFunction(h);
}
