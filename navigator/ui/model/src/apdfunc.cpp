// Function records and their collection.
#include "model/apdfunc.h"

#include "model/apdclass.h"
#include "model/apdfposn.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace {
// Represents functions together with their callers and the functions they call, both fetched from
// the store by pattern and kept in the record. Several name forms are built once at construction,
// so lists can show them without further work. Because functions and function lists refer to each
// other, possibly in circles, destroying a list also clears the call and caller lists of its
// functions, and each field is emptied before its list is deleted.
const ApdShape kFunctions = {APD_FUNCTION, 0, APD_FUNCTION, "apdfunc", "function", "Functions are ...\n", false};

// An empty string counts as blank. The cast is needed because isspace is undefined for negative
// char values.
bool blank(const char *q) {
    for (; *q; ++q)
        if (!isspace(static_cast<unsigned char>(*q)))
            return false;
    return true;
}

// Leaves out the separating space when there is no real qualifier: "static" and "f" give "static
// f", while "  " and "f" give just "f". The result is a new heap string.
char *joined(const char *qual, const char *name) {
    if (!qual || blank(qual))
        return apd_strdup(name);
    return apd_strdup((std::string(qual) + " " + name).c_str());
}

// Operands are reversed so that higher protection numbers come first: for a = 1 and b = 3 the
// result is 2, which puts b ahead.
int protect(ApdFunction *a, ApdFunction *b) { return b->protection() - a->protection(); }
int by_name(ApdFunction *a, ApdFunction *b) { return apd_strcmp(a->name(), b->name()); }

}  // namespace

ApdFunction::ApdFunction(const char *qual, const char *name, const char *suffix, int protection, int included,
                         int stop_on_entry, int stop_on_exit, int copy, int real, long long class_id,
                         long long file_id, long long id, int library)
    : ApdThing(id, APD_FUNCTION), protectionD(protection), includedD(included), stop_on_entryD(stop_on_entry),
      stop_on_exitD(stop_on_exit), copyD(copy), classD(class_id, APD_CLASS), realD(real),
      calls_patternD(apd_strdup("*")), callers_patternD(apd_strdup("*")), libraryD(library) {
    // With qual "static", name "f" and suffix "(int)", nameD is "f(int)", short_nameD is "f", and
    // the qualified forms are "static f(int)" and "static f". Without a name none of these strings
    // is built, not even the qualifier.
    if (name) {
        nameD = apd_strdup(suffix ? (std::string(name) + suffix).c_str() : name);
        short_nameD = apd_strdup(name);
        qualD = apd_strdup(qual);
        qualified_nameD = joined(qual, nameD);
        qualified_short_nameD = joined(qual, short_nameD);
    }
    // A negative id leaves the position unknown, so file() can ask the store later.
    if (file_id >= 0) {
        fileD = Sp<ApdFilePosn>(file_id, APD_FILEPOSN);
        file_knownD = 1;
    }
}

ApdFunction::ApdFunction(const ApdPlaceholder &p)
    : ApdThing(p), calls_patternD(apd_strdup("*")), callers_patternD(apd_strdup("*")) {}

ApdFunction::~ApdFunction() {
    ::free(qualD);
    ::free(nameD);
    ::free(qualified_nameD);
    ::free(short_nameD);
    ::free(qualified_short_nameD);
    clear_calls_references();
    clear_caller_references();
    ::free(calls_patternD);
    ::free(callers_patternD);
}

// A kept list is marked reused, a newly fetched one not.
ApdFunctions *ApdFunction::lazy(ApdFunctions *&list, char *&stored, const char *pattern, bool calls) {
    // Must be worked out before the call below, which receives list and stored by reference and
    // may replace both.
    bool kept = list && apd_strcmp(stored, pattern) == 0;
    ApdFunctions *got = apd_kept_list(this, list, stored, pattern, [this, calls](ApdStore *s, const char *p) {
        Sp<ApdFunction> self(idD, APD_FUNCTION);
        return calls ? s->ApdGetFunctionCalls(p, self) : s->ApdGetFunctionCallers(p, self);
    });
    if (got)
        got->set_reused(kept ? 1 : 0);
    return got;
}

ApdFunctions *ApdFunction::calls(const char *pattern) { return lazy(callsD, calls_patternD, pattern, true); }
ApdFunctions *ApdFunction::callers(const char *pattern) { return lazy(callersD, callers_patternD, pattern, false); }

// The field is emptied before the list goes, so a list whose destruction
// comes back here (a recursive function) finds nothing left to clear.
void ApdFunction::clear_calls_references() {
    ApdFunctions *old = callsD;
    callsD = nullptr;
    delete old;
}

// Uses the same order as clear_calls_references(), since caller lists can lead back to this
// function in the same way.
void ApdFunction::clear_caller_references() {
    ApdFunctions *old = callersD;
    callersD = nullptr;
    delete old;
}

Sp<ApdFilePosn> &ApdFunction::file() {
    return apd_position(this, fileD, file_knownD,
                        [this](ApdStore *s) { return s->ApdGetFile(Sp<ApdFunction>(idD, APD_FUNCTION)); });
}

void ApdFunction::dump(FILE *f) {
    fputs("Function:\n", f);
    apd_dump_id(f, "idD", idD);
    apd_dump_text(f, "qualD", qualD);
    apd_dump_text(f, "nameD", nameD);
    fprintf(f, "\tincludedD = %d\n", includedD);
    fprintf(f, "\tprotectionD = %d\n", protectionD);
    fprintf(f, "\tstop_on_entryD = %d\n", stop_on_entryD);
    fprintf(f, "\tstop_on_exitD = %d\n", stop_on_exitD);
    fprintf(f, "\tcopyD = %d\n", copyD);
    fprintf(f, "\trealD = %d\n", realD);
    classD.peek()->dump(f);
    fputs("\n", f);
}

ApdFunctions::ApdFunctions(int n) : ApdCollection(n, &kFunctions) {}

ApdFunctions::ApdFunctions(ApdFunctions *other) : ApdCollection(other, &kFunctions, 0, APD_FUNCTION) {}

// Dropping a function list drops the call and caller lists its functions
// keep. Runs at unload too, when no engine may be left: slots that are not
// bound are looked up in the cache and never fetched.
ApdFunctions::~ApdFunctions() {
    for (int i = 0; i < countD; ++i) {
        Pio *p = slotsD[i].pio();
        // The functions themselves are not deleted here; they only lose their two lists. A slot
        // whose id is not in the cache, or whose thing is not a function, is passed over.
        if (!p)
            p = apd_find(slotsD[i].id(), slotsD[i].type());
        auto *fn = p ? dynamic_cast<ApdFunction *>(p->apdthing()) : nullptr;
        if (fn) {
            fn->clear_calls_references();
            fn->clear_caller_references();
        }
    }
}

void ApdFunctions::initialise(ApdFunction *rec, int i) {
    ApdStore *s = apd_store();
    // Without a store the flag is false; the pointer has to be tested before the application kind
    // is read.
    seat(rec, i, APD_FUNCTION, s && s->application_kind() == 3);
}

// Returns the first exact match, or -1 for a null name or no match. The extra name test keeps an
// unnamed slot from matching, however apd_strcmp treats null.
int ApdFunctions::index_of(const char *name) {
    if (!name)
        return -1;
    for (int i = 0; i < countD; ++i)
        if (apd_strcmp(slotsD[i]->name(), name) == 0 && slotsD[i]->name())
            return i;
    return -1;
}

void ApdFunctions::sortbyname() { sort_by(by_name); }
void ApdFunctions::sortbyprotection() { sort_by(protect); }
// Names decide only between equal protections: (1, "a"), (3, "z"), (3, "b") becomes (3, "b"), (3,
// "z"), (1, "a").
void ApdFunctions::sortbyprotectionname() {
    sort_by([](ApdFunction *a, ApdFunction *b) {
        int c = protect(a, b);
        return c != 0 ? c : by_name(a, b);
    });
}
