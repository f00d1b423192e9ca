// One line of a value shown by the data views: level, kind, type, name and
// value text.
#pragma once

#include "views/vobject.h"

class GString;

class DataElement : public VObject {
    V_DECLARE_CLASS(DataElement)
public:
    DataElement();
    DataElement(int level, int kind, const char *type, const char *name, GString *value);
    ~DataElement() override;
    DataElement(const DataElement &) = delete;
    DataElement &operator=(const DataElement &) = delete;
    int free() override;
    // A new element with copies of every field.
    DataElement *copy() const;

    int level() const { return levelD; }
    int kind() const { return kindD; }
    const char *type_name() const { return typenameD; }
    const char *name() const { return nameD; }
    GString *value() const { return valueD; }

private:
    int levelD = 0;
    int kindD = 0;
    char *typenameD = nullptr;
    char *nameD = nullptr;
    GString *valueD = nullptr;
};

extern VClass DataElementCls;

class VOrdCollect;
// Deletes the elements of a kit collection from the last to the first,
// then the collection.
void apd_free_elements(VOrdCollect *elements);
