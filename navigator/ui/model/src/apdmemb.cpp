// Member records and their collection.
#include "model/apdmemb.h"

#include "model/apdclass.h"
#include "model/apdfposn.h"

#include <cstdlib>

namespace {
const ApdShape kMembers = {APD_MEMBER, -1, APD_MEMBER, "apdmemb", "member", "", false};
// The subtraction runs from b to a, so larger protection values sort first: with 3 in a and 1 in b
// the result is -2, which puts a ahead.
int protect(ApdMember *a, ApdMember *b) { return b->protection() - a->protection(); }
int by_name(ApdMember *a, ApdMember *b) { return apd_strcmp(a->name(), b->name()); }
}  // namespace

ApdMember::ApdMember(const char *name, int protection, long long file_id, long long id)
    : ApdThing(id, APD_MEMBER), nameD(apd_strdup(name)), protectionD(protection) {
    // A negative file id means there is no position, while 0 counts as a real one. The handle and
    // file_knownD are set together, so the flag is raised here only when fileD names a position.
    if (file_id >= 0) {
        fileD = Sp<ApdFilePosn>(file_id, APD_FILEPOSN);
        file_knownD = 1;
    }
}

ApdMember::ApdMember(const ApdPlaceholder &p) : ApdThing(p) {}

ApdMember::~ApdMember() { ::free(nameD); }

void ApdMember::dump(FILE *f) {
    fputs("Member:\n", f);
    apd_dump_id(f, "idD", idD);
    apd_dump_text(f, "nameD", nameD);
    fprintf(f, "\tprotectionD = %d\n", protectionD);
    fputs("\n", f);
}

ApdMembers::ApdMembers(Sp<ApdClass> cls, int n) : ApdCollection(n, &kMembers), classD(cls) {}

// The class handle is taken from the other collection; a null argument gives an empty handle
// instead.
ApdMembers::ApdMembers(ApdMembers *other)
    : ApdCollection(other, &kMembers, -1, APD_MEMBER), classD(other ? other->classp() : Sp<ApdClass>()) {}

void ApdMembers::initialise(ApdMember *rec, int i) { seat(rec, i, APD_MEMBER, false); }

void ApdMembers::dump_title(FILE *f) {
    const char *name = classD.peek()->name();
    // A class may have no name, and a null pointer must not reach %s.
    fprintf(f, "Members for %s are ...\n", name ? name : "(null)");
}

void ApdMembers::sortbyname() { sort_by(by_name); }
void ApdMembers::sortbyprotection() { sort_by(protect); }
void ApdMembers::sortbyprotectionname() {
    // Protection decides first and the name only breaks ties, so members of equal protection come
    // out alphabetically within their group.
    sort_by([](ApdMember *a, ApdMember *b) {
        int c = protect(a, b);
        return c != 0 ? c : by_name(a, b);
    });
}
