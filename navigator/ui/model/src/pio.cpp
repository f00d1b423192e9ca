// Cache records, the record base and the handles' lookups.
#include "model/pio.h"

#include "model/apdstore.h"
#include "model/piotabs.h"

#include "navbase/fault.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>

// Holds the lifetime rules of cached records. A Pio is the shared cache entry that handles point
// to, so replacing its record is seen through each of them. Records leave an entry through
// release(), which puts off the deletion while an ApdBusy still uses the record. Lookups go
// through the current store and give null when there is none.
ApdThing::~ApdThing() = default;

void ApdThing::release(ApdThing *record) {
    if (!record)
        return;
    if (record->busyD > 0) {
        record->orphanD = true;   // its last user deletes it
        return;
    }
    delete record;
}

// With two holds on an orphaned record, the first to end leaves busyD at 1 and the second deletes
// it.
ApdBusy::~ApdBusy() {
    if (--record_->busyD == 0 && record_->orphanD)
        delete record_;
}

// The entry registers itself with the store, so a caller may drop the pointer. A null record gets
// hash -1 and type -1.
Pio::Pio(ApdThing *record) : hashD(record ? record->id() : -1), apdthingD(record) {
    if (ApdStore *s = apd_store())
        s->add(this, record ? record->thing_type() : -1);
    else
        report_fault("pio", __LINE__, "No record cache for apd %ld with id %llx", record ? record->thing_type() : -1L,
                     (unsigned long long)hashD);
}

Pio::~Pio() = default;

// Passing the record already held changes nothing, which keeps it from being released while the
// entry still points to it.
void Pio::update(ApdThing *record) {
    validate_apdthing();
    if (record == apdthingD)
        return;
    // The field names the new record before the old one goes, so nothing
    // the old one's destructor reaches through the cache sees it.
    ApdThing *old = apdthingD;
    apdthingD = record;
    ApdThing::release(old);
}

void Pio::delete_apdthing() {
    validate_apdthing();
    if (apdthingD) {
        ApdThing *old = apdthingD;
        // Emptied before the release, so a destructor that comes back through the cache finds no
        // record here.
        apdthingD = nullptr;
        ApdThing::release(old);
    }
}

void Pio::validate_apdthing() {
    if (apdthingD && apdthingD->id() != hashD) {
        report_fault("pio", __LINE__, "Pio validation hash %llx id %llx", (unsigned long long)hashD,
                     (unsigned long long)apdthingD->id());
        // Forgotten, not freed: the mismatched record stays with whoever still has a pointer to
        // it.
        apdthingD = nullptr;
    }
}

void Pio::dump(FILE *f) {
    fputs("Pio:\n", f);
    apd_dump_id(f, "hashD", hashD);
    fprintf(f, "\treference_countD = %d\n", reference_countD);
    fprintf(f, "\tapdthingD = %lx ...\n", (unsigned long)apdthingD);
    if (apdthingD)
        apdthingD->dump(f);
}

Pio *apd_find(long long id, long type) {
    ApdStore *s = apd_store();
    return s ? s->find(id, type) : nullptr;
}

Pio *apd_fetch(long long id, long type, ApdMaker make) {
    ApdStore *s = apd_store();
    return s ? s->fetch(id, type, make) : nullptr;
}

void apd_kind_fault(long long id, long type, const char *want) {
    // The kind by its class name as written, not the compiler's encoding.
    int status = -1;
    char *name = abi::__cxa_demangle(want, nullptr, nullptr, &status);
    report_fault("pio", __LINE__, "No record of kind %s for apd %ld with id %llx", status == 0 && name ? name : want,
                 type, (unsigned long long)id);
    // The demangled name is malloc memory, or null on failure, which free accepts.
    free(name);
}

void apd_dump_id(FILE *f, const char *field, long long id) {
    fprintf(f, "\t%s = %llx (%lld)\n", field, (unsigned long long)id, id);
}

void apd_dump_text(FILE *f, const char *field, const char *text) {
    if (text)
        fprintf(f, "\t%s = %s\n", field, text);
    else
        fprintf(f, "\t%s = 0\n", field);
}

// Null compares equal to an empty text.
int apd_strcmp(const char *a, const char *b) {
    return strcmp(a ? a : "", b ? b : "");
}

char *apd_strdup(const char *text) {
    return text ? strdup(text) : nullptr;
}
