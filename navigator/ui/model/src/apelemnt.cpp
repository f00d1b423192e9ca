// Data elements: one line of a shown value.
#include "model/apelemnt.h"

#include "model/pio.h"

#include "navbase/gstring.h"
#include "views/vcollect.h"

#include <cstdlib>

V_DEFINE_CLASS(DataElement, VObject)

DataElement::DataElement() = default;

// The texts are copied but the value is taken over; a null value becomes an empty GString.
DataElement::DataElement(int level, int kind, const char *type, const char *name, GString *value)
    : levelD(level), kindD(kind), typenameD(apd_strdup(type)), nameD(apd_strdup(name)),
      valueD(value ? value : new GString("")) {}

DataElement::~DataElement() {
    ::free(typenameD);
    ::free(nameD);
    delete valueD;
}

// Deletes the element itself, so it must come from new and not be used afterwards. The method
// hides the C library's free inside the class, which is why the destructor writes ::free.
int DataElement::free() {
    delete this;
    return 1;
}

// A deep copy: texts and value are duplicated, so the two elements can be deleted independently.
DataElement *DataElement::copy() const {
    return new DataElement(levelD, kindD, typenameD, nameD, valueD ? new GString(*valueD) : nullptr);
}

void apd_free_elements(VOrdCollect *elements) {
    if (!elements)
        return;
    // Going from the last element to the first, no remaining element has to move, and each leaves
    // the collection before it is deleted.
    for (int i = elements->count(); i-- > 0;)
        delete elements->removeAt(i);
    delete elements;
}
