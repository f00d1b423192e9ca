// Interface records over members.
#include "model/apimemb.h"

#include "model/apifposn.h"

// Wraps a member record; the definition is built once and freed here, while each element from
// ApiMembers::member is a new wrapper for the caller to delete.
ApiMember::~ApiMember() { delete defn_; }

const char *ApiMember::name() { return record_->name(); }
int ApiMember::protection() { return record_->protection(); }

ApiFilePosn *ApiMember::defn() {
    if (!defn_) {
        Sp<ApdFilePosn> h = record_->file();
        h.set_pio();
        defn_ = new ApiFilePosn(h);
    }
    return defn_;
}

ApiMember *ApiMembers::member(int i) {
    Sp<ApdMember> h = collection_->member(i);
    h.set_pio();
    return new ApiMember(h);
}
