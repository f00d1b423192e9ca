// Run-time schema built once from a plug-in's static records, the built-in
// unresolved type and schema registration.
#include "docmodel/docModel.h"
#include "docInternal.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Turns a plug-in's static records into the run-time schema and makes it known by name to the
// process. Property types, types and the schema write their own address back into the record they
// were built from, and later steps find each other through those fields. Association ends must
// therefore be built before the types that list them, because a type skips an end that has no
// property type yet. Registration sets up Tcl first and builds the schema only if its record does
// not have one.
[[noreturn]] void docAssertFail(const char* text, const char* source)
{
    std::fprintf(stderr, "%s: assertion failed: %s\n", source, text);
    std::fflush(stderr);
    std::abort();
}

// Orders by text, not by address. Maps with this order still keep only the pointers, so the names
// must live as long as the map.
bool COpCmpNames::operator()(const char* a, const char* b) const
{
    return std::strcmp(a, b) < 0;
}

// ---------------------------------------------------------------------------
// Unresolved type.

static DAssociationEnd* unresolvedEnds[] = { nullptr };
// Holds just the terminator with a null name, at which CDataType::initialise stops.
static DAttribute unresolvedAttributes[] = { { nullptr, nullptr, nullptr, nullptr } };

DDataType CUnresolved::m_typeData = {
    nullptr, "Unresolved", &CUnresolved::create, unresolvedEnds, unresolvedAttributes
};

const CDataType* CUnresolved::Type()
{
    // Shared by every schema and document of the process, never freed.
    static CDataType* type = [] {
        // With zero graphs the type has no slots, so slot() gives -1 for every graph and
        // unresolved objects keep their nodes in their own map.
        CDataType* t = new CDataType(m_typeData, 0);
        t->initialise();
        return t;
    }();
    return type;
}

CDataObject* CUnresolved::create(long id, const char* name)
{
    return new CUnresolved(id, name);
}

const CDataType* CUnresolved::type() const
{
    return Type();
}

// Leaves node untouched when the object has none in this graph. setNodes then makes a new one.
bool CUnresolved::getNodeID(long graph, uint32_t& node) const
{
    auto it = m_nodes.find((int)graph);
    if (it == m_nodes.end())
        return false;
    node = it->second;
    return true;
}

// ---------------------------------------------------------------------------
// Property types.

CAttribute::CAttribute(DAttribute& record)
    : CPropertyType(record.name), m_record(record)
{
    // The record is the only place that remembers this object until a type enters it in its
    // properties.
    record.propertyType = this;
}

void CAttribute::setProperty(CDataDocument&, CDataObject& obj, const char* text) const
{
    CVariant value(text);
    // An attribute without a setter is read-only: the text is dropped without an error.
    if (m_record.setter)
        m_record.setter(&obj, value);
}

void CAttribute::getProperty(const CDataDocument&, const CDataObject& obj,
                             CPropertyBag& bag) const
{
    // A nil value goes in first and the getter fills it in place. An attribute without a getter
    // thus still yields one value per object.
    bag.append(CVariant());
    if (m_record.getter)
        m_record.getter(&obj, bag.m_values.back());
}

CAssociationEnd::CAssociationEnd(int graph, uint8_t ownBit, uint8_t reverseBit,
                                 DAssociationEnd& record)
    : CPropertyType(record.role), m_record(record), m_graph(graph),
      m_ownBit(ownBit), m_reverseBit(reverseBit)
{
    // CDataType::initialise reads both fields, the first to enter the property and the second to
    // give the type a slot in that graph.
    record.propertyType = this;
    record.graph = graph;
}

// ---------------------------------------------------------------------------
// Types.

CDataType::CDataType(DDataType& record, int numGraphs)
    : CDataObject(0, record.name), m_record(record),
      m_slots((size_t)numGraphs, -1), m_slotCount(0)
{
    // The first type built from a record stays in it. Association ends that target the record pass
    // that type on when they look up objects.
    if (!record.type)
        record.type = this;
}

void CDataType::initialise()
{
    for (DAssociationEnd** e = m_record.m_associationEnds; e && *e; ++e) {
        DAssociationEnd& end = **e;
        // An end that no graph of the schema holds has no property type.
        if (!end.propertyType)
            continue;
        m_properties[end.role] = end.propertyType;
        // A graph gets its slot at the first end that lies in it. Ends in graphs 2, 0 and 2 give
        // graph 2 slot 0 and graph 0 slot 1, with a slot count of 2.
        if (end.graph >= 0 && (size_t)end.graph < m_slots.size() && m_slots[(size_t)end.graph] == -1)
            m_slots[(size_t)end.graph] = m_slotCount++;
    }
    for (DAttribute* a = m_record.m_attributes; a && a->name; ++a) {
        // The result of new is not lost: the constructor stores it in the record, and the next
        // line reads it from there.
        if (!a->propertyType)
            new CAttribute(*a);
        m_properties[a->name] = a->propertyType;
    }
}

// Gives -1 both for a graph outside the schema and for one that the type has no end in.
int CDataType::slot(long graph) const
{
    if (graph < 0 || (size_t)graph >= m_slots.size())
        return -1;
    return m_slots[(size_t)graph];
}

CPropertyType* CDataType::findPropertyType(const char* name) const
{
    if (!name)
        return nullptr;
    auto it = m_properties.find(name);
    return it == m_properties.end() ? nullptr : it->second;
}

void CDataType::getPropertyNames(CPropertyBag& bag) const
{
    for (auto& p : m_properties)
        bag.append(CVariant(p.first));
}

void CDataType::getAttributeNames(CPropertyBag& bag) const
{
    for (auto& p : m_properties)
        if (p.second->checkTag(CPropertyType::ATTRIBUTE))
            bag.append(CVariant(p.first));
}

void CDataType::getAssociationNames(CPropertyBag& bag) const
{
    for (auto& p : m_properties)
        if (p.second->checkTag(CPropertyType::ASSOCIATION_END))
            bag.append(CVariant(p.first));
}

// Gives null for a type whose record has no constructor, so callers must be ready for that.
CDataObject* CDataType::createNode(long id, const char* name) const
{
    if (!m_record.constructor)
        return nullptr;
    return m_record.constructor(id, name);
}

// ---------------------------------------------------------------------------
// Schema.

CSchema::CSchema(DSchema& record) : m_numGraphs(0), m_record(record)
{
    int g = 0;
    for (DAssociation*** graph = record.m_graphs; graph && *graph; ++graph, ++g) {
        unsigned bits = 1;
        for (DAssociation** a = *graph; *a; ++a) {
            // Each association takes the next two bits of its graph: 1 and 2, then 4 and 8.
            // docReverseMask relies on this pairing to get from one end's bit to the other's.
            uint8_t low = (uint8_t)bits, high = (uint8_t)(bits * 2);
            // Either end may be absent. It still uses up its bit, so the pairs stay aligned.
            if ((*a)->first)
                new CAssociationEnd(g, low, high, *(*a)->first);
            if ((*a)->second)
                new CAssociationEnd(g, high, low, *(*a)->second);
            bits *= 4;   // a fifth association would get no bits
        }
    }
    m_numGraphs = g;

    m_types[CUnresolved::m_typeData.name] = const_cast<CDataType*>(CUnresolved::Type());
    for (DDataType** t = record.m_types; t && *t; ++t) {
        // Runs after the graph loop because it needs the final number of graphs and the property
        // types of the ends.
        CDataType* type = new CDataType(**t, m_numGraphs);
        m_types[(*t)->name] = type;
        type->initialise();
    }
}

CDataDocument* CSchema::createDocument() const
{
    return CDataDocument::createDocument(*this);
}

CDataType* CSchema::findType(const char* name) const
{
    if (!name)
        return nullptr;
    auto it = m_types.find(name);
    return it == m_types.end() ? nullptr : it->second;
}

CPropertyType* CSchema::findPropertyType(const CDataType& type, const char* name) const
{
    return type.findPropertyType(name);
}

void CSchema::typeNames(CPropertyBag& bag) const
{
    for (auto& t : m_types)
        bag.append(CVariant(t.first));
}

CSchema* CDataDocument::createSchema(DSchema& record)
{
    CSchema* schema = new CSchema(record);
    // Lets a later registration of the same record see that the schema exists and keep it.
    record.schema = schema;
    return schema;
}

CDataDocument* CDataDocument::createDocument(const CSchema& schema)
{
    const DSchema& record = schema.record();
    // A schema without a factory ends the process here rather than returning null.
    if (!record.factory)
        docAssertFail("m_typeData.constructor != NULL", "docDocument");
    return record.factory();
}

const char* CDataDocument::typeName(const CDataType& type)
{
    return type.name();
}

// ---------------------------------------------------------------------------
// Registration.

std::map<const char*, DSchema*, COpCmpNames>* pName2DSchema = nullptr;

// Makes a failed new throw CAllocException, which the Tcl commands catch and report as out of
// memory. The handler applies to the whole process.
static void docNewHandler()
{
    throw CAllocException();
}

int docRegisterSchema(Tcl_Interp* interp, DSchema& schema)
{
    std::set_new_handler(docNewHandler);
    // Comes before the other Tcl calls, since they go through the stub table that this sets.
    if (docTclStubs(interp) != 0)
        return 1;   // TCL_ERROR: the interpreter's Tcl is too old
    // Done once per process: the map and the "pbag" object type are shared by all interpreters.
    if (!pName2DSchema) {
        pName2DSchema = new std::map<const char*, DSchema*, COpCmpNames>;
        docTclInstall();
    }
    // Every interpreter that loads a plug-in gets docCreate, not only the
    // first one of the process: a child interpreter, or a second one of a
    // program, would otherwise load the package and find no command to
    // use it by. Loading again into the same interpreter makes it anew.
    docTclCommand(interp);
    // Registering the same record again keeps the first schema, so documents already built on it
    // and new ones share their types.
    if (!schema.schema)
        CDataDocument::createSchema(schema);
    (*pName2DSchema)[schema.name] = &schema;
    return 0;   // TCL_OK
}
