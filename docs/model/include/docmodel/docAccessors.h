// Attribute accessors of schema plug-ins: free functions over CDataObject,
// each casting to the class whose attribute list holds it, and the
// attribute records that name them.
#ifndef DOCMODEL_DOCACCESSORS_H
#define DOCMODEL_DOCACCESSORS_H

#include "docmodel/docModel.h"

// Class_getWord and Class_setWord over the CVariant field of Class.
#define DOC_ACCESSORS(Class, Word, field)                                      \
    void Class##_get##Word(const CDataObject* o, CVariant& result)             \
    {                                                                          \
        result = static_cast<const Class*>(o)->field;                          \
    }                                                                          \
    void Class##_set##Word(CDataObject* o, const CVariant& value)              \
    {                                                                          \
        static_cast<Class*>(o)->field = value;                                 \
    }

// The attribute record of name through Class_getWord / Class_setWord, and
// the record that ends a list.
#define DOC_ATTR(name, Class, Word) { nullptr, name, Class##_get##Word, Class##_set##Word }
#define DOC_ATTR_END { nullptr, nullptr, nullptr, nullptr }

#endif
