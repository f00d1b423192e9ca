// File records and their collection.
#include "model/apdfile.h"

#include "model/apdfunc.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Represents source files, whose full names and function lists are fetched from the store when
// first needed and then kept in the record. Collections of files can be sorted by name and
// searched for the first one that does not look like a header.
const ApdShape kFiles = {APD_FILE, -1, APD_FILE, "apdfile", "file", "Source Files are ...\n", true};
}

ApdFile::ApdFile(const char *name, long long id)
    : ApdThing(id, APD_FILE), nameD(apd_strdup(name)), functions_patternD(apd_strdup("*")) {}

ApdFile::ApdFile(const char *name, const char *fullname, long long id)
    : ApdThing(id, APD_FILE), nameD(apd_strdup(name)), fullnameD(apd_strdup(fullname)),
      functions_patternD(apd_strdup("*")) {}

ApdFile::ApdFile(const ApdPlaceholder &p) : ApdThing(p), functions_patternD(apd_strdup("*")) {}

ApdFile::~ApdFile() {
    ::free(nameD);
    ::free(fullnameD);
    delete functionsD;
    ::free(functions_patternD);
}

// The store's string is copied, so the record frees only its own memory. If the store has no
// answer nothing is kept, and a later call tries again.
const char *ApdFile::fullname() {
    if (fullnameD)
        return fullnameD;
    ApdStore *s = apd_store();
    if (!s)
        return nullptr;
    ApdBusy hold(this);
    const char *got = s->ApdGetFullFileName(Sp<ApdFile>(idD, APD_FILE));
    if (hold.orphaned())
        return nullptr;
    // The second test covers a nested call that stored the name during the fetch; overwriting it
    // would leak that copy and strand pointers already returned.
    if (got && !fullnameD)
        fullnameD = apd_strdup(got);
    return fullnameD;
}

// Clearing the pointer makes the next fullname() ask again and keeps the destructor from freeing
// the same block twice. Pointers returned earlier are dead after this.
void ApdFile::reset_fullname() {
    ::free(fullnameD);
    fullnameD = nullptr;
}

ApdFunctions *ApdFile::functions(const char *pattern) {
    return apd_kept_list(this, functionsD, functions_patternD, pattern, [this](ApdStore *s, const char *p) {
        return s->ApdGetFunctions(p, Sp<ApdFile>(idD, APD_FILE));
    });
}

void ApdFile::dump(FILE *f) {
    fputs("File:\n", f);
    apd_dump_id(f, "idD", idD);
    apd_dump_text(f, "nameD", nameD);
    apd_dump_text(f, "fullnameD", fullnameD);
    if (functionsD)
        functionsD->dump(f);
    else
        fputs("\tfunctionsD = 0\n", f);
    fputs("\n", f);
}

ApdFiles::ApdFiles(int n) : ApdCollection(n, &kFiles) {}

ApdFiles::ApdFiles(ApdFiles *other) : ApdCollection(other, &kFiles, 0, APD_FILE) {}

void ApdFiles::initialise(ApdFile *rec, int i) { seat(rec, i, APD_FILE, false); }

// The test looks for ".h" or ".H" anywhere in the name, so "b.hpp" counts as a header too. From
// "a.h", "b.hpp", "main.C" it returns the third slot. A file without a name counts as a source. If
// only headers are found it falls back to element 0 and leaves source_foundD as it was.
Sp<ApdFile> &ApdFiles::first_source_file() {
    for (int i = 0; i < countD; ++i) {
        const char *name = slotsD[i]->name();
        if (!name || (!strstr(name, ".h") && !strstr(name, ".H"))) {
            source_foundD = 1;
            return slotsD[i];
        }
    }
    return element(0);
}

void ApdFiles::sortbyname() {
    sort_by([](ApdFile *a, ApdFile *b) { return apd_strcmp(a->name(), b->name()); });
}
