// Module records and their collection.
#include "model/apdmod.h"

#include "model/apdfile.h"
#include "model/apdfunc.h"

#include <cstdlib>
#include <string>

namespace {
const ApdShape kModules = {APD_MODULE, -1, APD_MODULE, "apdmod", "module", "Modules are ...\n", false};

// Hands out a reference for callers that have no record left to refer into. All of them share one
// static handle, so it is emptied on each call in case an earlier caller assigned through its
// reference.
Sp<ApdFile> &no_file() {
    static Sp<ApdFile> none;
    none = Sp<ApdFile>();
    return none;
}
}  // namespace

ApdModule::ApdModule(const char *name, int included, long long id)
    : ApdThing(id, APD_MODULE), nameD(apd_strdup(name)), includedD(included), files_patternD(apd_strdup("*")),
      functions_patternD(apd_strdup("*")) {}

// A placeholder needs both patterns as well, because functions() and files() hand them to
// apd_kept_list just as for a real module.
ApdModule::ApdModule(const ApdPlaceholder &p)
    : ApdThing(p), files_patternD(apd_strdup("*")), functions_patternD(apd_strdup("*")) {}

ApdModule::~ApdModule() {
    ::free(nameD);
    ::free(files_patternD);
    ::free(functions_patternD);
    delete functionsD;
    delete filesD;
}


// The kept list, the pattern stored with it and the requested pattern go to apd_kept_list; the
// lambda supplies only the query, narrowed to this module by its id.
ApdFunctions *ApdModule::functions(const char *pattern) {
    return apd_kept_list(this, functionsD, functions_patternD, pattern, [this](ApdStore *s, const char *p) {
        return s->ApdGetFunctions(p, Sp<ApdModule>(idD, APD_MODULE));
    });
}

ApdFiles *ApdModule::files(const char *pattern) {
    return apd_kept_list(this, filesD, files_patternD, pattern, [this](ApdStore *s, const char *p) {
        return s->ApdGetFiles(p, Sp<ApdModule>(idD, APD_MODULE));
    });
}

Sp<ApdFile> &ApdModule::file(const char *pattern) {
    // The hold is taken before files(), whose query can cost this module its place. orphaned() is
    // then asked before any field is used again, and an orphaned module answers with the static
    // empty handle.
    ApdBusy hold(this);
    ApdFiles *list = files(pattern);
    if (hold.orphaned())
        return no_file();
    if (!list || list->count() == 0) {
        // With a null or empty list the flag is cleared, so a result from an earlier pattern does
        // not linger, and the module's own fileD is returned.
        source_foundD = 0;
        return fileD;
    }
    // This reference comes from the list, not from fileD, so it is good only as long as the list
    // is kept.
    Sp<ApdFile> &first = list->first_source_file();
    source_foundD = list->source_found();
    return first;
}

void ApdModule::dump(FILE *f) {
    fputs("Module:\n", f);
    apd_dump_id(f, "idD", idD);
    apd_dump_text(f, "nameD", nameD);
    fprintf(f, "\tincludedD = %d\n", includedD);
    // The fields are read directly, not through functions() and files(), so a list that was not
    // fetched yet prints as 0 instead of starting a query.
    if (functionsD)
        functionsD->dump(f);
    else
        fputs("\tfunctionsD = 0\n", f);
    if (filesD)
        filesD->dump(f);
    else
        fputs("\tfilesD = 0\n", f);
    fputs("\n", f);
}

ApdModules::ApdModules(int n) : ApdCollection(n, &kModules) {}

void ApdModules::initialise(ApdModule *rec, int i) { seat(rec, i, APD_MODULE, false); }

void ApdModules::sortbyname() {
    sort_by([](ApdModule *a, ApdModule *b) { return apd_strcmp(a->name(), b->name()); });
}
