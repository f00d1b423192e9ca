// Component configuration schema: components, subsystems and selections of
// components, initialisation groups, configuration parameters, modules,
// symbols and folders, with their descriptive attributes and relations.
#ifndef XREF_COMPREFDOC_H
#define XREF_COMPREFDOC_H

#include "docmodel/docModel.h"

// Declares the document class and the object classes that the schema's static tables tie together.
// Three bases form a chain, each adding fields to the one before, and COMPREF_CLASS derives a
// concrete class from the link whose fields it needs. A generated class brings a create function
// that builds it from id and name, and a type() that answers from its own static record, so that
// an object reports its concrete class.
class CCompRefDocument : public CDataDocument {
public:
    CCompRefDocument();
    static CDataDocument* createDocument();

    static DSchema m_schemaData;
    static DDataType* m_types[];
    static DAssociation** m_graphs[];
};

// Bases only: they are no types of the schema.
class CCompRefObject : public CDataObject {
public:
    using CDataObject::CDataObject;
    // The inherited constructors hand id and name up to CDataObject unchanged, so these fields
    // start with CVariant's default value.
    CVariant m_dname, m_synopsis, m_help;
};

class CCompRefInitObject : public CCompRefObject {
public:
    using CCompRefObject::CCompRefObject;
    CVariant m_initRoutine, m_prototype, m_shutdownRoutine;
};

class CCompRefComponent : public CCompRefInitObject {
public:
    using CCompRefInitObject::CCompRefInitObject;
    CVariant m_headers, m_configlettes, m_macroNest, m_bspStubs, m_archive;
};

// The object classes of the schema, each with its static type record.
#define COMPREF_CLASS(Class, Base, Fields)                                      \
    class Class : public Base {                                                \
    public:                                                                    \
        using Base::Base;                                                      \
        static CDataObject* create(long id, const char* name)                  \
        {                                                                      \
            return new Class(id, name);                                        \
        }                                                                      \
        const CDataType* type() const override { return m_typeData.type; }     \
        static DDataType m_typeData;                                           \
        Fields                                                                 \
    };

#define COMPREF_NOFIELDS
// The second argument picks the link of the base chain: an init group gets the three routine
// fields and the descriptive ones, but none that CCompRefComponent adds.
COMPREF_CLASS(CInitGroup, CCompRefInitObject, COMPREF_NOFIELDS)
COMPREF_CLASS(CComponent, CCompRefComponent, COMPREF_NOFIELDS)
COMPREF_CLASS(CScaleable, CCompRefComponent, COMPREF_NOFIELDS)
COMPREF_CLASS(CSelection, CCompRefComponent, CVariant m_count;)
COMPREF_CLASS(CParameter, CCompRefObject, CVariant m_default; CVariant m_type; CVariant m_storage;)
COMPREF_CLASS(CModule, CCompRefObject, COMPREF_NOFIELDS)
COMPREF_CLASS(CSymbol, CCompRefObject, COMPREF_NOFIELDS)
COMPREF_CLASS(CFolder, CCompRefObject, COMPREF_NOFIELDS)

extern "C" int Comprefdoc_Init(Tcl_Interp* interp);

#endif
