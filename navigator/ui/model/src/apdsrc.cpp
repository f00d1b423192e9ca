// Source-line stop points and their collection.
#include "model/apdsrc.h"

#include "navbase/gstring.h"

#include <cstdlib>

namespace {
const ApdShape kSources = {APD_SOURCE, -1, APD_SOURCE, "apdsrc", "source", "Sources are ...\n", false};
}

// The short form starts with an empty condition, not a null one. The other two constructors do the
// same when they have none, so a new record always has a GString in conditionD.
ApdSource::ApdSource(long long file_id, const char *name, int line, long long id)
    : ApdThing(id, APD_SOURCE), nameD(apd_strdup(name)), lineD(line), fileidD(file_id), conditionD(new GString("")) {}

// A condition passed in becomes the record's property and is deleted with it, whereas the name and
// the threads text are copied and stay with the caller.
ApdSource::ApdSource(long long file_id, const char *name, int line, GString *condition, int break_flag,
                     int display_flag, int count, const char *threads, long long id)
    : ApdThing(id, APD_SOURCE), nameD(apd_strdup(name)), lineD(line), fileidD(file_id),
      conditionD(condition ? condition : new GString("")), breakD(break_flag), displayD(display_flag),
      break_countD(count), threadsD(apd_strdup(threads)) {}

ApdSource::ApdSource(const ApdPlaceholder &p) : ApdThing(p), conditionD(new GString("")) {}

ApdSource::~ApdSource() {
    ::free(nameD);
    delete conditionD;
    ::free(threadsD);
}

void ApdSource::dump(FILE *f) {
    fputs("Source:\n", f);
    apd_dump_id(f, "idD", idD);
    apd_dump_text(f, "nameD", nameD);
    fprintf(f, "\tlineD = %d\n", lineD);
    if (conditionD) {
        fputs("\t", f);
        GString line;
        GString format("conditionD = %1#S\n");
        line.gsprintf(&format, conditionD);
        line.print(f, 0);
    } else {
        fputs("\tconditionD = 0\n", f);
    }
    apd_dump_id(f, "fileidD", fileidD);
    fputs("\n", f);
}

ApdSources::ApdSources(int n) : ApdCollection(n, &kSources) {}

// The caller decides whether the record is fresh, and any value other than 0 counts as yes.
void ApdSources::initialise(ApdSource *rec, int i, int fresh) { seat(rec, i, APD_SOURCE, fresh != 0); }

void ApdSources::sortbynameline() {
    sort_by([](ApdSource *a, ApdSource *b) {
        int c = apd_strcmp(a->name(), b->name());
        return c != 0 ? c : a->line() - b->line();
    });
}

// There is no check for duplicates here: adding the same handle twice appends it twice. With sort
// set, the whole list is reordered and indexes obtained earlier may no longer fit.
void ApdSources::add(Sp<ApdSource> h, int sort) {
    append(h);
    if (sort)
        sortbynameline();
}

void ApdSources::remove(Sp<ApdSource> h) { remove_id(h->id()); }

// Looks up by line number alone, without regard to name or file, and returns the first match in
// the current order, or -1 if there is none. Each slot's record is reached in turn until one
// matches.
int ApdSources::index_of(int line) {
    for (int i = 0; i < countD; ++i)
        if (slotsD[i]->line() == line)
            return i;
    return -1;
}
