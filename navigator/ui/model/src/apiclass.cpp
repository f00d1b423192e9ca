// Interface records over classes and base classes.
#include "model/apiclass.h"

#include "model/apifposn.h"
#include "model/apifunc.h"
#include "model/apimemb.h"
#include "model/apisymb.h"

// A copy of the linked handle, bound: the record comes from the cache or
// the engine, or is the placeholder.
template <class T>
static Sp<T> bound(Sp<T> h) {
    h.set_pio();
    return h;
}

ApiClass::ApiClass(Sp<ApdClass> record) : record_(bound(record)) {}

ApiClass::~ApiClass() {
    delete defn_;
    delete members_;
    delete functions_;
    delete baseclasses_;
    delete derivedclasses_;
    delete enums_;
    delete consts_;
    delete macros_;
}

const char *ApiClass::name() { return record_->name(); }

// Null for a class without a definition (the file-scope pseudo-class, a
// class only declared): there is no file and line to show.
ApiFilePosn *ApiClass::defn() {
    if (!defn_ && !no_defn_) {
        Sp<ApdFilePosn> h = record_->defn();
        if (h.type() != APD_FILEPOSN)
            no_defn_ = true;
        else
            defn_ = new ApiFilePosn(bound(h));
    }
    return defn_;
}

ApiMembers *ApiClass::members() {
    if (!members_)
        members_ = new ApiMembers(record_->own_members("*"));
    return members_;
}

ApiFunctions *ApiClass::functions() {
    if (!functions_)
        functions_ = new ApiFunctions(record_->own_functions("*"));
    return functions_;
}

ApiBaseClasses *ApiClass::baseclasses() {
    if (!baseclasses_)
        baseclasses_ = new ApiBaseClasses(record_->baseclasses());
    return baseclasses_;
}

ApiClasses *ApiClass::derivedclasses() {
    if (!derivedclasses_)
        derivedclasses_ = new ApiClasses(record_->derivedclasses());
    return derivedclasses_;
}

ApiSymbols *ApiClass::symbols(ApiSymbols *&slot, int kind) {
    if (!slot) {
        ApdStore *s = apd_store();
        slot = new ApiSymbols(s ? s->ApdGetSymbols(Sp<ApdClass>(record_->id(), APD_CLASS), kind, "*") : nullptr, true);
    }
    return slot;
}

ApiSymbols *ApiClass::enums() { return symbols(enums_, 0); }
ApiSymbols *ApiClass::consts() { return symbols(consts_, 1); }
ApiSymbols *ApiClass::macros() { return symbols(macros_, 2); }

ApiBaseClass::~ApiBaseClass() { delete classp_; }

ApiClass *ApiBaseClass::classp() {
    if (!classp_)
        classp_ = new ApiClass(record_->classp());
    return classp_;
}

ApiClass *ApiClasses::classp(int i) { return new ApiClass(collection_->classp(i)); }
ApiBaseClass *ApiBaseClasses::classp(int i) { return new ApiBaseClass(bound(collection_->baseclass(i))); }
