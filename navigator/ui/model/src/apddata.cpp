// Data records: object data, automatic data and their collection.
#include "model/apddata.h"

#include "model/apdmsg.h"
#include "model/apdobj.h"
#include "model/apelemnt.h"

#include "navbase/gstring.h"
#include "views/vcollect.h"

#include <cstdlib>
#include <string>

namespace {
// Keeps the data elements shown for an object or for a call's automatic variables, with a display
// name taken from the first element. The record kind decides who frees the elements: kind 2
// borrows its collection, other kinds own theirs. Replacing the elements always stores copies and
// makes the record the owner. The two derived records add the object or call message they belong
// to, and their dumps print it after the common fields.
const ApdShape kDatas = {APD_DATA, -1, APD_DATA, "apddata", "data", "Datas are ...\n", false};

// "type name" of the first element.
char *first_name(VOrdCollect *elements) {
    auto *e = elements ? dynamic_cast<DataElement *>(elements->idAt(0)) : nullptr;
    if (!e)
        return nullptr;
    // Null parts become "(null)", since a std::string cannot be built from a null pointer. A type
    // "int" and name "count" give "int count". The result is a heap copy that the destructor frees
    // as nameD.
    std::string s = std::string(e->type_name() ? e->type_name() : "(null)") + " " + (e->name() ? e->name() : "(null)");
    return apd_strdup(s.c_str());
}

void print_value(FILE *f, const GString *value) {
    GString line;
    GString format("%1#S\n");
    line.gsprintf(&format, value);
    line.print(f, 1);
}
}  // namespace

// Takes over the collection passed in unless kind is 2, so a caller must not free it afterwards
// for the other kinds. The count is tested before first_name() because that reads element 0.
ApdData::ApdData(int kind, VOrdCollect *elements, long long id)
    : ApdThing(id, APD_DATA), typeD(kind), elementsD(elements), owns_elementsD(kind != 2) {
    if (kind != 2 && elements && elements->count() > 0)
        nameD = first_name(elements);
}

ApdData::ApdData(const ApdPlaceholder &p) : ApdThing(p) {}

ApdData::~ApdData() {
    if (owns_elementsD)
        apd_free_elements(elementsD);
    delete expansionsD;
    ::free(nameD);
}

// The old elements are freed before the new ones are read, so the argument must not be the
// collection this record owns. Null or empty input still leaves a non-null, empty collection.
void ApdData::set_elements(VOrdCollect *elements) {
    // Elements a kind-2 record borrowed from its call message stay with
    // the message; copies made here are the record's own.
    if (owns_elementsD)
        apd_free_elements(elementsD);
    int n = elements ? elements->count() : 0;
    elementsD = new VOrdCollect(n > 0 ? n : 1);
    for (int i = 0; i < n; ++i)
        if (auto *e = dynamic_cast<DataElement *>(elements->idAt(i)))
            elementsD->add(e->copy());
    // Set for kind 2 as well: from here on the destructor has to free the copies, whatever the
    // kind was.
    owns_elementsD = true;
}

void ApdData::dump_fields(FILE *f) {
    apd_dump_id(f, "idD", idD);
    fprintf(f, "\ttypeD = %d\n", typeD);
    apd_dump_text(f, "nameD", nameD);
    // Entries that are not DataElement are skipped but still use up an index, so the printed
    // numbers match positions in the collection. A null collection ends the loop at once.
    for (int i = 0; elementsD && i < elementsD->count(); ++i) {
        auto *e = dynamic_cast<DataElement *>(elementsD->idAt(i));
        if (!e)
            continue;
        fprintf(f, "\telementsD[%d] = %s %s = ", i, e->type_name() ? e->type_name() : "(null)",
                e->name() ? e->name() : "(null)");
        print_value(f, e->value());
    }
    if (expansionsD)
        expansionsD->dump(f);
    else
        fputs("\texpansionsD = 0\n", f);
    fputs("\n", f);
}

void ApdData::dump(FILE *f) { dump_fields(f); }

ApdObjectData::ApdObjectData(Sp<ApdObject> object, int kind, VOrdCollect *elements, long long id)
    : ApdData(kind, elements, id), objectD(object) {}
ApdObjectData::ApdObjectData(const ApdPlaceholder &p) : ApdData(p) {}
ApdObjectData::~ApdObjectData() = default;

void ApdObjectData::dump(FILE *f) {
    fputs("Object Data:\n", f);
    dump_fields(f);
    objectD.peek()->dump(f);
}

ApdAutoData::ApdAutoData(Sp<ApdCallMessage> call, int kind, VOrdCollect *elements, long long id)
    : ApdData(kind, elements, id), callD(call) {}
ApdAutoData::ApdAutoData(const ApdPlaceholder &p) : ApdData(p) {}
ApdAutoData::~ApdAutoData() = default;

void ApdAutoData::dump(FILE *f) {
    fputs("Auto Data:\n", f);
    dump_fields(f);
    callD.peek()->dump(f);
}

ApdDatas::ApdDatas(int n) : ApdCollection(n, &kDatas) {}

void ApdDatas::initialise(ApdData *rec, int i) { seat(rec, i, APD_DATA, false); }
