// Reference records and their collection.
#include "model/apdref.h"

#include "model/apdobj.h"

#include "navbase/gstring.h"

#include <cstdlib>

namespace {
const ApdShape kReferences = {APD_REFERENCE, -1, APD_REFERENCE, "apdref", "reference", "References are ...\n", false};

// Frees the old text and keeps a private copy of the new one. The field is passed by reference so
// that the three text setters can share this body.
void replace(char *&field, const char *text) {
    ::free(field);
    field = apd_strdup(text);
}
}  // namespace

ApdReference::ApdReference(Sp<ApdObject> subject, Sp<ApdObject> other, int from, long long id)
    : ApdThing(id, APD_REFERENCE), subjectD(subject), otherD(other), fromD(from) {}

ApdReference::ApdReference(const ApdPlaceholder &p) : ApdThing(p) {}

ApdReference::~ApdReference() {
    ::free(objectD);
    ::free(memberD);
    ::free(reftypeD);
    // The three texts come from apd_strdup and go back through free, while the value is a GString
    // object and needs delete.
    delete valueD;
}

void ApdReference::set_object(const char *text) { replace(objectD, text); }
void ApdReference::set_member(const char *text) { replace(memberD, text); }
void ApdReference::set_reftype(const char *text) { replace(reftypeD, text); }

// The reference takes over the value and deletes the one it held; null simply clears it.
void ApdReference::set_value(GString *value) {
    // Without this test, setting the same pointer again would delete the value and then keep the
    // dangling pointer.
    if (value == valueD)
        return;
    delete valueD;
    valueD = value;
}

void ApdReference::dump(FILE *f) {
    fputs("Reference:\n", f);
    apd_dump_id(f, "idD", idD);
    // Both objects are dumped in full, with their own child lists, so this output can be much
    // longer than the reference itself.
    subjectD.peek()->dump(f);
    otherD.peek()->dump(f);
    fprintf(f, "\tfromD = %d\n", fromD);
    apd_dump_text(f, "objectD", objectD);
    apd_dump_text(f, "memberD", memberD);
    apd_dump_text(f, "reftypeD", reftypeD);
    if (valueD) {
        GString line;
        GString format(" valueD = %1#S\n");
        line.gsprintf(&format, valueD);
        line.print(f, 0);
    } else {
        fputs("\tvalueD = 0\n", f);
    }
    fputs("\n", f);
}

ApdReferences::ApdReferences(int n) : ApdCollection(n, &kReferences) {}

void ApdReferences::initialise(ApdReference *rec, int i) {
    // A null record has no type to ask for, so APD_REFERENCE is given instead.
    seat(rec, i, rec ? rec->thing_type() : APD_REFERENCE, false);
}
