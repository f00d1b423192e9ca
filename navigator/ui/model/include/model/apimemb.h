// Interface records over members.
#pragma once

#include "model/apdmemb.h"

// Gives an embedding program members singly or as a list, reading through to the model instead of
// copying it.
class ApiFilePosn;

class ApiMember {
public:
    explicit ApiMember(Sp<ApdMember> record) : record_(record) {}
    ~ApiMember();
    ApiMember(const ApiMember &) = delete;
    ApiMember &operator=(const ApiMember &) = delete;
    const char *name();
    int protection();
    ApiFilePosn *defn();

private:
    Sp<ApdMember> record_;
    ApiFilePosn *defn_ = nullptr;
};

class ApiMembers {
public:
    explicit ApiMembers(ApdMembers *collection) : collection_(collection) {}
    int count() const { return collection_ ? collection_->count() : 0; }
    ApiMember *member(int i);

private:
    // Not owned: no destructor here frees it, so the collection must outlive this wrapper.
    ApdMembers *collection_;
};
