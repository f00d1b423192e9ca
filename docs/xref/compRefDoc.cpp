// The component configuration schema plug-in: static schema records, the
// document and object classes and their attribute accessors. Documents of
// this schema are read from block-format sources by the library.
#include "compRefDoc.h"
#include "docmodel/docAccessors.h"

#include <tcl.h>

// ---------------------------------------------------------------------------
// Attribute accessors: free functions over CDataObject, each casting to the
// class whose attribute list holds it.

#define COMPREF_ACCESSORS(Class, Word, field) DOC_ACCESSORS(Class, Word, field)

// NAME reads as the object's own name until it is written.
#define COMPREF_DNAME(Class)                                                   \
    void Class##_getDName(const CDataObject* o, CVariant& result)              \
    {                                                                          \
        const Class* c = static_cast<const Class*>(o);                         \
        if (c->m_dname.isNil())                                                \
            result = c->name();                                                \
        else                                                                   \
            result = c->m_dname;                                               \
    }                                                                          \
    void Class##_setDName(CDataObject* o, const CVariant& value)               \
    {                                                                          \
        static_cast<Class*>(o)->m_dname = value;                               \
    }

// HELP has one pair of accessors, generated for the base class and shared through ATTR_HELP by the
// attribute lists. The other attributes get a pair for each class, because their fields are
// reached by a cast to that class.
COMPREF_ACCESSORS(CCompRefObject, Help, m_help)

#define COMPREF_OBJECT_ACCESSORS(Class)                                        \
    COMPREF_DNAME(Class)                                                       \
    COMPREF_ACCESSORS(Class, Synopsis, m_synopsis)

#define COMPREF_INIT_ACCESSORS(Class)                                          \
    COMPREF_OBJECT_ACCESSORS(Class)                                            \
    COMPREF_ACCESSORS(Class, InitRoutine, m_initRoutine)                       \
    COMPREF_ACCESSORS(Class, ShutdownRoutine, m_shutdownRoutine)               \
    COMPREF_ACCESSORS(Class, Prototype, m_prototype)

#define COMPREF_COMPONENT_ACCESSORS(Class)                                     \
    COMPREF_INIT_ACCESSORS(Class)                                              \
    COMPREF_ACCESSORS(Class, Configlettes, m_configlettes)                     \
    COMPREF_ACCESSORS(Class, Headers, m_headers)                               \
    COMPREF_ACCESSORS(Class, MacroNest, m_macroNest)                           \
    COMPREF_ACCESSORS(Class, Archive, m_archive)                               \
    COMPREF_ACCESSORS(Class, BspStubs, m_bspStubs)

COMPREF_INIT_ACCESSORS(CInitGroup)
COMPREF_COMPONENT_ACCESSORS(CComponent)
COMPREF_COMPONENT_ACCESSORS(CScaleable)
COMPREF_COMPONENT_ACCESSORS(CSelection)
COMPREF_ACCESSORS(CSelection, Count, m_count)
COMPREF_OBJECT_ACCESSORS(CParameter)
COMPREF_ACCESSORS(CParameter, Storage, m_storage)
COMPREF_ACCESSORS(CParameter, Default, m_default)
COMPREF_ACCESSORS(CParameter, Type, m_type)
COMPREF_OBJECT_ACCESSORS(CFolder)

#define ATTR(name, Class, Word) DOC_ATTR(name, Class, Word)
#define ATTR_HELP { nullptr, "HELP", CCompRefObject_getHelp, CCompRefObject_setHelp }
#define ATTR_END DOC_ATTR_END

#define COMPONENT_ATTRIBUTES(Class)                                            \
    ATTR("NAME", Class, DName), ATTR("SYNOPSIS", Class, Synopsis), ATTR_HELP,  \
    ATTR("INIT_RTN", Class, InitRoutine),                                      \
    ATTR("SHUTDOWN_RTN", Class, ShutdownRoutine),                              \
    ATTR("CONFIGLETTES", Class, Configlettes), ATTR("HDR_FILES", Class, Headers), \
    ATTR("MACRO_NEST", Class, MacroNest), ATTR("ARCHIVE", Class, Archive),     \
    ATTR("BSP_STUBS", Class, BspStubs), ATTR("PROTOTYPE", Class, Prototype)

static DAttribute initGroupAttributes[] = {
    ATTR("NAME", CInitGroup, DName), ATTR("SYNOPSIS", CInitGroup, Synopsis), ATTR_HELP,
    ATTR("INIT_RTN", CInitGroup, InitRoutine), ATTR("SHUTDOWN_RTN", CInitGroup, ShutdownRoutine),
    ATTR("PROTOTYPE", CInitGroup, Prototype), ATTR_END,
};
// The list carries no length, so ATTR_END has to come last; without it a reader would run past the
// array.
static DAttribute componentAttributes[] = { COMPONENT_ATTRIBUTES(CComponent), ATTR_END };
// Holds the same attribute names as the component list but needs its own array, since each entry
// points to accessors that cast to CScaleable.
static DAttribute subsystemAttributes[] = { COMPONENT_ATTRIBUTES(CScaleable), ATTR_END };
// Selection has the component attributes plus COUNT, which no other type has.
static DAttribute selectionAttributes[] = {
    COMPONENT_ATTRIBUTES(CSelection), ATTR("COUNT", CSelection, Count), ATTR_END,
};
// Parameters have no init or shutdown routine; STORAGE, DEFAULT and TYPE occur in this list only.
static DAttribute parameterAttributes[] = {
    ATTR("NAME", CParameter, DName), ATTR("SYNOPSIS", CParameter, Synopsis), ATTR_HELP,
    ATTR("STORAGE", CParameter, Storage), ATTR("DEFAULT", CParameter, Default),
    ATTR("TYPE", CParameter, Type), ATTR_END,
};
// Shared by Module and Symbol, which have no attributes. A list with just the end marker is still
// needed, as the type record points to one.
static DAttribute noAttributes[] = { ATTR_END };
static DAttribute folderAttributes[] = {
    ATTR("NAME", CFolder, DName), ATTR("SYNOPSIS", CFolder, Synopsis), ATTR_HELP, ATTR_END,
};

// ---------------------------------------------------------------------------
// Association ends, named after their role, and the associations.

#define END(var, role, target) static DAssociationEnd var = { nullptr, 0, role, target };
// The null property type and graph number 0 are filled in when the schema is built. A role name
// with a leading underscore is the opposite direction of the name without it. A null target leaves
// unknown names written to the role unresolved until an object of that name is created with a
// type.
END(container, "_CHILDREN", nullptr)
END(containees, "CHILDREN", nullptr)
END(initBefore, "INIT_BEFORE", nullptr)
END(initBeforeMe, "_INIT_BEFORE", nullptr)
END(initAfter, "INIT_AFTER", nullptr)
END(initAfterMe, "_INIT_AFTER", nullptr)
END(initGroup, "_INIT_ORDER", nullptr)
END(initObjects, "INIT_ORDER", nullptr)
END(uses, "USES", nullptr)
END(usedBy, "_USES", nullptr)
END(hideUnless, "HIDE_UNLESS", nullptr)
END(hides, "_HIDE_UNLESS", nullptr)
END(requires_, "REQUIRES", nullptr)
END(requiredBy, "_REQUIRES", nullptr)
END(excludes, "EXCLUDES", nullptr)
END(excludedBy, "_EXCLUDES", nullptr)
END(include_when, "INCLUDE_WHEN", nullptr)
END(_include_when, "_INCLUDE_WHEN", nullptr)
END(defaults, "DEFAULTS", nullptr)
END(defaultFor, "_DEFAULTS", nullptr)
END(modules, "MODULES", &CModule::m_typeData)
END(modulesComponent, "_MODULES", nullptr)
END(linkSyms, "LINK_SYMS", &CSymbol::m_typeData)
END(linkDataSyms, "LINK_DATASYMS", &CSymbol::m_typeData)
END(_linkSyms, "_LINK_SYMS", nullptr)
END(_linkDataSyms, "_LINK_DATASYMS", nullptr)
END(parameters, "CFG_PARAMS", nullptr)
END(parametersComponent, "_CFG_PARAMS", nullptr)

static DAssociation initBefore_initBeforeMe = { &initBefore, &initBeforeMe };
static DAssociation initAfter_initAfterMe = { &initAfter, &initAfterMe };
// The order of the two ends matters, as the first gets the lower mask bit. In third place of its
// graph, this association gives _INIT_ORDER bit 16 and INIT_ORDER bit 32.
static DAssociation initGroup_initObjects = { &initGroup, &initObjects };
static DAssociation include_when__include_when = { &include_when, &_include_when };
// Here too the underscore role comes first, so _CHILDREN owns bit 1 and CHILDREN bit 2.
static DAssociation container_containees = { &container, &containees };
static DAssociation defaults_defaultFor = { &defaults, &defaultFor };
// The MODULES end names a target type, so unknown names written to it become Module objects
// directly. _MODULES has no target.
static DAssociation modules_component = { &modules, &modulesComponent };
// Unlike MODULES, CFG_PARAMS has no target type: a parameter named before it is defined stays
// unresolved until then, and keeps its id and relations when it is resolved.
static DAssociation parameters_component = { &parameters, &parametersComponent };
static DAssociation uses_usedBy = { &uses, &usedBy };
static DAssociation hideUnless_hides = { &hideUnless, &hides };
static DAssociation requires_requiredBy = { &requires_, &requiredBy };
static DAssociation excludes_excludedBy = { &excludes, &excludedBy };
// Both symbol associations target the same type, so a name listed under LINK_SYMS and
// LINK_DATASYMS is one Symbol object with two relations.
static DAssociation linkSyms__linkSyms = { &linkSyms, &_linkSyms };
static DAssociation linkDataSyms__linkDataSyms = { &linkDataSyms, &_linkDataSyms };

// Four associations use up the eight mask bits of a graph. A fifth would get no bits, so a further
// association belongs in a graph with room or in a new one. Changing the order changes the bits.
static DAssociation* initObjects2initObjects[] = {
    &initBefore_initBeforeMe, &initAfter_initAfterMe, &initGroup_initObjects,
    &include_when__include_when, nullptr,
};
// This graph is full as well, with four associations. It is the one that Module, Parameter and
// Folder take part in.
static DAssociation* container2containees[] = {
    &container_containees, &defaults_defaultFor, &modules_component, &parameters_component, nullptr,
};
static DAssociation* component2component[] = {
    &uses_usedBy, &hideUnless_hides, &requires_requiredBy, &excludes_excludedBy, nullptr,
};
// Two associations use bits 1 to 8, which leaves room for two more.
static DAssociation* component2symbol[] = {
    &linkSyms__linkSyms, &linkDataSyms__linkDataSyms, nullptr,
};

// ---------------------------------------------------------------------------
// Roles of each type (a role listed twice counts once).

static DAssociationEnd* initGroupEnds[] = {
    &initBefore, &initBeforeMe, &initAfter, &initAfterMe, &initGroup, &initObjects, nullptr,
};
// Component has _DEFAULTS but neither DEFAULTS nor CHILDREN: it can be the default of a container
// without being one. It is also the only type with the INCLUDE_WHEN roles.
static DAssociationEnd* componentEnds[] = {
    &container, &initGroup, &initBefore, &initBeforeMe, &initAfter, &initAfterMe,
    &uses, &usedBy, &hideUnless, &hides, &requires_, &requiredBy, &include_when, &_include_when,
    &linkSyms, &_linkSyms, &linkDataSyms, &_linkDataSyms, &excludes, &excludedBy, &defaultFor,
    &modules, &linkSyms, &linkDataSyms, &parameters, nullptr,
};
// Adds CHILDREN and DEFAULTS to what a component has, but lacks INCLUDE_WHEN and the reverse
// symbol roles _LINK_SYMS and _LINK_DATASYMS.
static DAssociationEnd* subsystemEnds[] = {
    &container, &containees, &initGroup, &initBefore, &initBeforeMe, &initAfter, &initAfterMe,
    &uses, &usedBy, &hideUnless, &hides, &requires_, &requiredBy, &excludes, &excludedBy,
    &defaults, &defaultFor, &linkSyms, &linkDataSyms, &modules, &parameters, nullptr,
};
// The same roles as a subsystem plus _LINK_SYMS and _LINK_DATASYMS. The repeated linkSyms and
// linkDataSyms entries add nothing.
static DAssociationEnd* selectionEnds[] = {
    &container, &containees, &initGroup, &initBefore, &initBeforeMe, &initAfter, &initAfterMe,
    &uses, &usedBy, &hideUnless, &hides, &requires_, &requiredBy, &linkSyms, &_linkSyms,
    &linkDataSyms, &_linkDataSyms, &excludes, &excludedBy, &defaults, &defaultFor,
    &modules, &linkSyms, &linkDataSyms, &parameters, nullptr,
};
// Parameters, modules and symbols have only the reverse ends, so on their side a relation is read
// or written through an underscore role.
static DAssociationEnd* parameterEnds[] = { &parametersComponent, nullptr };
static DAssociationEnd* moduleEnds[] = { &modulesComponent, nullptr };
static DAssociationEnd* symbolEnds[] = { &_linkSyms, &_linkDataSyms, nullptr };
// All four roles lie in the container graph, so a folder takes part in no other: a relation such
// as USES or INIT_BEFORE cannot include it.
static DAssociationEnd* folderEnds[] = { &container, &containees, &defaults, &defaultFor, nullptr };

// ---------------------------------------------------------------------------
// Types and the schema.

#define TYPE(Class, name, ends, attributes) \
    DDataType Class::m_typeData = { nullptr, name, &Class::create, ends, attributes };
// The string is the name by which a type is looked up, and it can differ from the class name:
// CScaleable is found as "Subsystem". The null first field receives the type object when the
// schema is built, so type() depends on that step.
TYPE(CInitGroup, "InitGroup", initGroupEnds, initGroupAttributes)
TYPE(CComponent, "Component", componentEnds, componentAttributes)
TYPE(CScaleable, "Subsystem", subsystemEnds, subsystemAttributes)
TYPE(CSelection, "Selection", selectionEnds, selectionAttributes)
TYPE(CParameter, "Parameter", parameterEnds, parameterAttributes)
TYPE(CModule, "Module", moduleEnds, noAttributes)
TYPE(CSymbol, "Symbol", symbolEnds, noAttributes)
TYPE(CFolder, "Folder", folderEnds, folderAttributes)

DDataType* CCompRefDocument::m_types[] = {
    &CInitGroup::m_typeData, &CComponent::m_typeData, &CScaleable::m_typeData,
    &CSelection::m_typeData, &CParameter::m_typeData, &CModule::m_typeData,
    &CSymbol::m_typeData, &CFolder::m_typeData, nullptr,
};

// The position in this list is the graph number stored in each association end: 0 for init order,
// 1 for containers, 2 for components, 3 for symbols.
DAssociation** CCompRefDocument::m_graphs[] = {
    initObjects2initObjects, container2containees, component2component, component2symbol, nullptr,
};

// The schema pointer is null until the schema is built from this record. The record and the tables
// it points to are static, so they last as long as the library is loaded.
DSchema CCompRefDocument::m_schemaData = {
    nullptr, "CompRefDoc", &CCompRefDocument::createDocument, CCompRefDocument::m_types,
    CCompRefDocument::m_graphs,
};

// Dereferences the schema pointer of the static record, so no document may be constructed before
// the schema is built.
CCompRefDocument::CCompRefDocument() : CDataDocument(*m_schemaData.schema) {}

CDataDocument* CCompRefDocument::createDocument()
{
    // The new document is returned without a reference counted for the caller, who must count one
    // before relying on Release().
    return new CCompRefDocument;
}

// Tcl's load command finds this function by name, derived from the library's file name: first
// letter upper case, the rest lower case, then _Init. C linkage keeps the name unmangled, so
// renaming either side breaks loading.
extern "C" int Comprefdoc_Init(Tcl_Interp* interp)
{
    // Must come before any other Tcl call, because in a stubs build those go through the table
    // that this call sets up. The 0 accepts later versions with the same major number. On failure
    // the interpreter already holds the message.
    if (!Tcl_InitStubs(interp, "8.6", 0))
        return TCL_ERROR;
    // The record is passed itself because the document constructor reads the schema pointer from
    // it. The result goes straight back to Tcl, so a failed registration makes the load fail.
    return docRegisterSchema(interp, CCompRefDocument::m_schemaData);
}
