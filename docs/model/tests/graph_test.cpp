// The document model below the Tcl layer: graph mask bits, property maps,
// object resolution and relation order, values, and parser stack growth.
#include "docmodel/docModel.h"
#include "docmodel/docParserStack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include <string>
#include <vector>

namespace {

// A small schema: Node objects related through five associations in one
// graph (the fifth gets no bits) and Leaf objects in a second graph.
class Node : public CDataObject {
public:
    using CDataObject::CDataObject;
    static CDataObject* create(long id, const char* name) { return new Node(id, name); }
    // The type pointer in the record starts out null and is filled when the schema is built, so a
    // Node has a type only after schema() has run.
    const CDataType* type() const override { return m_typeData.type; }
    static DDataType m_typeData;
    // Both attributes of Node, LABEL and A3, read and write this one field.
    CVariant m_label;
};

class Leaf : public CDataObject {
public:
    using CDataObject::CDataObject;
    static CDataObject* create(long id, const char* name) { return new Leaf(id, name); }
    const CDataType* type() const override { return m_typeData.type; }
    static DDataType m_typeData;
};

// The cast is unchecked. It holds because only Node's attribute list names these two functions, so
// they are reached with Node objects.
void getLabel(const CDataObject* o, CVariant& r) { r = static_cast<const Node*>(o)->m_label; }
void setLabel(CDataObject* o, const CVariant& v) { static_cast<Node*>(o)->m_label = v; }

// The null property type and the graph number 0 are placeholders that building the schema
// overwrites. The last field is the target type; where it is null, a name written to the role that
// is not yet known becomes an unresolved object.
DAssociationEnd a0 = { nullptr, 0, "A0", nullptr }, b0 = { nullptr, 0, "_A0", nullptr };
DAssociationEnd a1 = { nullptr, 0, "A1", nullptr }, b1 = { nullptr, 0, "_A1", nullptr };
DAssociationEnd a2 = { nullptr, 0, "A2", nullptr }, b2 = { nullptr, 0, "_A2", nullptr };
DAssociationEnd a3 = { nullptr, 0, "A3", nullptr }, b3 = { nullptr, 0, "_A3", nullptr };
DAssociationEnd a4 = { nullptr, 0, "A4", nullptr }, b4 = { nullptr, 0, "_A4", nullptr };
// With a target type set, unknown names written to LEAVES become Leaf objects at once, which is
// why the tests can read _LEAVES on them without calling findCreate first.
DAssociationEnd leaves = { nullptr, 0, "LEAVES", &Leaf::m_typeData };
DAssociationEnd owner = { nullptr, 0, "_LEAVES", nullptr };
DAssociation as0 = { &a0, &b0 }, as1 = { &a1, &b1 }, as2 = { &a2, &b2 }, as3 = { &a3, &b3 },
             as4 = { &a4, &b4 }, asLeaves = { &leaves, &owner };
// The order is significant: an association's position here decides its mask bits. Each one takes
// two bits of an 8-bit mask, so four fit and as4, in fifth place, gets none.
DAssociation* graph0[] = { &as0, &as1, &as2, &as3, &as4, nullptr };
DAssociation* graph1[] = { &asLeaves, nullptr };
// The index in this list becomes the graph number of the ends: 0 for the A roles, 1 for LEAVES and
// _LEAVES.
DAssociation** graphs[] = { graph0, graph1, nullptr };

// A0 is listed twice; the attribute "A3" hides the role of that name.
DAssociationEnd* nodeEnds[] = { &a0, &b0, &a1, &b1, &a2, &b2, &a3, &b3, &a0, &leaves, nullptr };
DAttribute nodeAttributes[] = {
    { nullptr, "LABEL", getLabel, setLabel }, { nullptr, "A3", getLabel, setLabel },
    { nullptr, nullptr, nullptr, nullptr },
};
DAssociationEnd* leafEnds[] = { &owner, nullptr };
DAttribute noAttributes[] = { { nullptr, nullptr, nullptr, nullptr } };

DDataType Node::m_typeData = { nullptr, "Node", &Node::create, nodeEnds, nodeAttributes };
DDataType Leaf::m_typeData = { nullptr, "Leaf", &Leaf::create, leafEnds, noAttributes };
DDataType* types[] = { &Node::m_typeData, &Leaf::m_typeData, nullptr };

// Counts destroyed documents across all tests in the process, so a test must compare it with a
// value taken earlier, not with zero.
int g_documentsFreed = 0;

class TestDocument : public CDataDocument {
public:
    TestDocument();
    ~TestDocument() override { ++g_documentsFreed; }
    static CDataDocument* create() { return new TestDocument; }
};

DSchema schemaRecord = { nullptr, "Test", &TestDocument::create, types, graphs };

// Dereferences the schema pointer, so the schema must be built before a document is constructed.
// Going through schema().createDocument() guarantees that order.
TestDocument::TestDocument() : CDataDocument(*schemaRecord.schema) {}

const CSchema& schema()
{
    // The null test makes the build happen once per process. It fills schemaRecord.schema, which
    // the return below and the TestDocument constructor both read.
    if (!schemaRecord.schema)
        CDataDocument::createSchema(schemaRecord);
    return *schemaRecord.schema;
}

// A document held for the test's duration.
struct Doc {
    CDataDocument* doc;
    // A new document carries no reference for its creator, so one is counted here and given back
    // by Release() in the destructor, which frees the document if it was the last.
    Doc() : doc(schema().createDocument()) { ++doc->m_nRefCount; }
    ~Doc() { doc->Release(); }
    CDataDocument* operator->() const { return doc; }
};

// The names of the objects a role of obj lists, in order.
std::vector<std::string> role(CDataDocument& doc, CDataObject& obj, const char* name)
{
    CPropertyBag bag(doc);
    --doc.m_nRefCount;   // a bag on the stack holds no reference
    // A role the type does not have gives an empty list, the same result as a role without
    // relations. Asking a Leaf for A2 therefore yields no names instead of a failure.
    const CPropertyType* p = obj.type()->findPropertyType(name);
    if (p)
        doc.getProperty(*p, obj, bag);
    std::vector<std::string> out;
    for (auto& v : bag.m_values)
        out.push_back(v.getTag() == CVariant::ID && doc[v.idVal()] ? doc[v.idVal()]->name() : "?");
    return out;
}

void write(CDataDocument& doc, CDataObject& obj, const char* name, const char* text)
{
    // ASSERT_NE returns from this helper only, so the calling test carries on after a failed
    // lookup.
    const CPropertyType* p = obj.type()->findPropertyType(name);
    ASSERT_NE(p, nullptr) << name;
    doc.setProperty(*p, obj, text);
}

using Names = std::vector<std::string>;

TEST(DocSchema, MaskBitsFollowTheAssociationsPositionInItsGraph)
{
    schema();
    // For the association at position p, the first end owns bit 1 << 2p and the second the next
    // bit up; each end's reverse is the other's own bit. A2 is at position 2, so it owns 16 and
    // _A2 owns 32.
    struct { DAssociationEnd* end; int own, reverse; } rows[] = {
        { &a0, 1, 2 }, { &b0, 2, 1 }, { &a1, 4, 8 }, { &b1, 8, 4 }, { &a2, 16, 32 },
        { &b2, 32, 16 }, { &a3, 64, 128 }, { &b3, 128, 64 }, { &a4, 0, 0 }, { &b4, 0, 0 },
        { &leaves, 1, 2 }, { &owner, 2, 1 },
    };
    for (auto& r : rows) {
        auto* end = dynamic_cast<CAssociationEnd*>(r.end->propertyType);
        ASSERT_NE(end, nullptr) << r.end->role;
        EXPECT_EQ(end->ownBit(), r.own) << r.end->role;
        EXPECT_EQ(end->reverseBit(), r.reverse) << r.end->role;
        EXPECT_EQ(r.end->graph, r.end == &leaves || r.end == &owner ? 1 : 0) << r.end->role;
        // Reversing a mask swaps the two bits of each pair, so 4 becomes 8 and 8 becomes 4, while
        // the empty mask of A4 stays 0.
        EXPECT_EQ(docReverseMask((uint8_t)r.own), r.reverse) << r.end->role;
    }
}

TEST(DocSchema, RolesListedTwiceCountOnceAndAttributesHideRoles)
{
    const CDataType* node = schema().findType("Node");
    ASSERT_NE(node, nullptr);
    // Node has roles in both graphs and so two slots. Leaf has its single role in graph 1, hence
    // -1 for graph 0 below.
    EXPECT_EQ(node->slotCount(), 2);
    EXPECT_EQ(node->slot(0), 0);
    EXPECT_EQ(node->slot(1), 1);
    EXPECT_EQ(schema().findType("Leaf")->slot(0), -1);

    Doc d;
    CPropertyBag names(*d.doc), attrs(*d.doc), roles(*d.doc);
    // Takes back the counts of the three bags on the stack. Otherwise Release() in ~Doc would not
    // drop the last reference and the document would stay alive.
    d->m_nRefCount -= 3;
    node->getPropertyNames(names);
    node->getAttributeNames(attrs);
    node->getAssociationNames(roles);
    auto text = [](const CPropertyBag& b) {
        std::string s;
        for (auto& v : b.m_values)
            s += std::string(v.strVal()) + " ";
        return s;
    };
    // Names come out sorted, and the underscore sorts after the capital letters. A3 appears once
    // here, among the attributes, and is gone from the roles, while its reverse _A3 remains.
    EXPECT_EQ(text(names), "A0 A1 A2 A3 LABEL LEAVES _A0 _A1 _A2 _A3 ");
    EXPECT_EQ(text(attrs), "A3 LABEL ");
    EXPECT_EQ(text(roles), "A0 A1 A2 LEAVES _A0 _A1 _A2 _A3 ");

    CPropertyBag types(*d.doc);
    --d->m_nRefCount;
    d->typeNames(types);
    EXPECT_EQ(text(types), "Leaf Node Unresolved ");
}

TEST(DocDocument, FindCreateResolvesUnresolvedObjectsAndKeepsIds)
{
    Doc d;
    EXPECT_EQ(d->size(), 1);
    EXPECT_EQ(d->find("."), d.doc);
    EXPECT_EQ((*d.doc)[0], d.doc);
    const CDataType* node = schema().findType("Node");

    CDataObject* p = d->findCreate("p", node);
    write(*d.doc, *p, "A1", "x q");   // x has no type yet
    CDataObject* x = d->find("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->type(), CUnresolved::Type());
    // The id is saved now because resolving replaces the object. After the next findCreate, x is
    // used only as a pointer value to compare.
    long xid = x->id();

    CDataObject* resolved = d->findCreate("x", node);
    EXPECT_NE(resolved, x);
    EXPECT_EQ(resolved->id(), xid);
    EXPECT_EQ(resolved->type(), node);
    EXPECT_EQ(d->find("x"), resolved);
    EXPECT_EQ((*d.doc)[xid], resolved);
    EXPECT_EQ(role(*d.doc, *resolved, "_A1"), Names{ "p" });
    EXPECT_EQ(role(*d.doc, *p, "A1"), (Names{ "x", "q" }));

    EXPECT_EQ(d->findCreate("x", node), resolved);
    // Once an object has a real type, asking for another type or for none returns it unchanged.
    EXPECT_EQ(d->findCreate("x", schema().findType("Leaf")), resolved);
    EXPECT_EQ(d->findCreate("x", nullptr), resolved);

    // The document's own entry is never replaced.
    EXPECT_EQ(d->findCreate(".", node), d.doc);
    // The four entries are the document itself, p, x and q; resolving x reused its entry.
    EXPECT_EQ(d->size(), 4);
}

TEST(DocGraph, RolesKeepTheOrderInWhichRelationsWereMade)
{
    Doc d;
    const CDataType* node = schema().findType("Node");
    CDataObject* f = d->findCreate("f", node);
    write(*d.doc, *f, "A0", "a b");
    // Writing a role replaces its whole list: a is dropped and loses its reverse relation, b stays
    // and c is added.
    write(*d.doc, *f, "A0", "b c");
    EXPECT_EQ(role(*d.doc, *f, "A0"), (Names{ "b", "c" }));
    CDataObject* a = d->findCreate("a", node);
    EXPECT_EQ(role(*d.doc, *a, "_A0"), Names{});

    CDataObject* x = d->findCreate("x", node);
    // Writing the reverse role on x appends x to f's A0 list and leaves f's other relations alone.
    write(*d.doc, *x, "_A0", "f");
    EXPECT_EQ(role(*d.doc, *f, "A0"), (Names{ "b", "c", "x" }));

    // A relation made again keeps its place.
    CDataObject* b = d->find("b");
    d->associate(*a0.propertyType, *f, *b);
    EXPECT_EQ(role(*d.doc, *f, "A0"), (Names{ "b", "c", "x" }));

    // A Leaf takes no part in graph 0: the names after it are not related.
    write(*d.doc, *f, "LEAVES", "l1");
    write(*d.doc, *x, "A2", "a l1 b");
    EXPECT_EQ(role(*d.doc, *x, "A2"), Names{ "a" });
    EXPECT_EQ(role(*d.doc, *d->find("l1"), "A2"), Names{});
    EXPECT_EQ(role(*d.doc, *d->find("l1"), "_LEAVES"), Names{ "f" });
}

TEST(DocGraph, AssociateMergesAndResetRemovesOneDirectionAtATime)
{
    CAdjacency g(1);
    for (int i = 0; i < 5; ++i)
        g.objectAdd(i * 10);
    g.associate(1, 2, 1, true);
    g.associate(1, 3, 1, true);
    // From node 1 the record now holds its own bit 1 and the reverse bit 2, so the mask is 3. Node
    // 2 sees the same two bits from its side, also 3.
    g.associate(2, 1, 1, true);   // merges into the edge record of 1 and 2
    g.associate(1, 4, 4, true);
    ASSERT_EQ(g.edges(1).size(), 3u);
    EXPECT_EQ(g.edges(1)[0].mask, 3);
    EXPECT_EQ(g.edges(2)[0].mask, 3);
    EXPECT_EQ(g(1, 2, 1), 1);
    EXPECT_EQ(g(1, 4, 1), 0);
    EXPECT_EQ(g.cookie(3), 30);

    // The record shared with 2 keeps the other direction, mask 2 seen from 1 and mask 1 seen from
    // 2. The one with 3 had no other bit and disappears from both lists; the one with 4 uses bit 4
    // and is untouched.
    g.reset(1, 1);   // 1 no longer relates to 2 and 3; 2 still relates to 1
    ASSERT_EQ(g.edges(1).size(), 2u);
    EXPECT_EQ(g.edges(1)[0].other, 2u);
    EXPECT_EQ(g.edges(1)[0].mask, 2);
    EXPECT_EQ(g.edges(1)[1].other, 4u);
    EXPECT_TRUE(g.edges(3).empty());
    EXPECT_EQ(g.edges(2)[0].mask, 1);

    g.associate(1, 3, 1, true);   // made anew: at the end
    EXPECT_EQ(g.edges(1).back().other, 3u);
}

TEST(DocGraph, NodeNumbersBeyondSixteenBits)
{
    Doc d;
    const CDataType* node = schema().findType("Node");
    CDataObject* hub = d->findCreate("hub", node);
    std::string names;
    for (int i = 0; i < 70000; ++i)
        names += "n" + std::to_string(i) + " ";
    write(*d.doc, *hub, "LEAVES", names.c_str());
    // A second owner for the last leaf shows where its relation lands: with a wrapped node number,
    // other would turn up on n4463 instead.
    CDataObject* other = d->findCreate("other", node);
    write(*d.doc, *other, "LEAVES", "n69999");
    CDataObject* last = d->find("n69999");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(role(*d.doc, *last, "_LEAVES"), (Names{ "hub", "other" }));
    // Leaf n69999 has node 70001 of graph 1; a 16-bit node number would have
    // wrapped onto node 4465, leaf n4463.
    EXPECT_EQ(role(*d.doc, *d->find("n4463"), "_LEAVES"), Names{ "hub" });
    EXPECT_EQ(role(*d.doc, *hub, "LEAVES").size(), 70000u);
}

TEST(DocValues, VariantOrderAndSets)
{
    CVariant nil1, nil2;
    std::vector<CVariant> values = { CVariant("b"), CVariant(7L), CVariant("B"), CVariant(3L),
                                     CVariant(5), nil1, nil2 };
    std::set<CVariant> set(values.begin(), values.end());
    std::vector<std::string> order;
    for (auto& v : set) {
        std::ostringstream s;
        s << v;
        order.push_back(s.str());
    }
    // Values are grouped by kind before they are compared: longs, then strings in byte order, then
    // the int, then nil. The two nils are unequal under ==, yet neither orders before the other,
    // so the set keeps one.
    EXPECT_EQ(order, (std::vector<std::string>{ "3", "7", "B", "b", "5", "{NIL}" }));
    EXPECT_FALSE(nil1 == nil2);
    EXPECT_TRUE(CVariant("a") == CVariant("a"));
    EXPECT_FALSE(CVariant(1L) == CVariant(1));

    Doc d;
    EXPECT_EQ(d->importRawNm("x"), -1);
    EXPECT_EQ(d->importRawSize("x"), -1);
    EXPECT_EQ(d->import("/nonexistent/file"), -1);
    // A failed import adds no object; only the document's own entry is there.
    EXPECT_EQ(d->size(), 1);
}

TEST(DocDocument, DeletedContentLeavesAShellThatTheLastReferenceFrees)
{
    CDataDocument* doc = schema().createDocument();
    ++doc->m_nRefCount;                       // the document's command
    doc->findCreate("n", schema().findType("Node"));
    CPropertySet* set = new CPropertySet(*doc);   // a set command
    EXPECT_EQ(doc->m_nRefCount, 2);
    int freed = g_documentsFreed;

    // Delete() empties the document, even of its own entry, and Release() then drops the command's
    // reference. The set's count of one keeps the shell alive.
    doc->Delete();                            // the command is deleted
    doc->Release();
    EXPECT_TRUE(doc->HasBeenDeleted());
    EXPECT_EQ(doc->size(), 0);
    EXPECT_EQ(doc->find("n"), nullptr);
    EXPECT_EQ(g_documentsFreed, freed);

    // Deleting the set does not give back the reference its constructor counted, so the test
    // releases it by hand.
    delete set;                               // the set goes: the last reference
    doc->Release();
    EXPECT_EQ(g_documentsFreed, freed + 1);
}

std::string g_report;
// The growth function takes a plain function pointer with no context argument, so the message is
// passed on through a global.
void report(const char* text) { g_report = text; }

TEST(DocParserStack, GrowsByHalfUpToTenThousandThenStops)
{
    DocParserStack keep;
    short localStates[DOC_PARSER_INITDEPTH];
    double localValues[DOC_PARSER_INITDEPTH];
    for (int i = 0; i < DOC_PARSER_INITDEPTH; ++i) {
        localStates[i] = (short)i;
        localValues[i] = i;
    }
    short* ss = localStates;
    double* vs = localValues;
    long size = DOC_PARSER_INITDEPTH;
    std::vector<long> sizes;
    // Each round pretends that the stacks are full. An unchanged size is the signal to stop, just
    // as it is for a parser.
    while (true) {
        long before = size;
        DOC_YYOVERFLOW(keep, report, "", &ss, size * (long)sizeof(short), &vs,
                       size * (long)sizeof(double), &size);
        if (size == before)
            break;
        sizes.push_back(size);
    }
    // The first step is 500 + 250 = 750; the last one is cut off at the limit of 10,000.
    EXPECT_EQ(sizes.front(), 750);
    EXPECT_EQ(sizes.back(), 10000);
    EXPECT_EQ(g_report, "yacc stack overflow");
    // ss and vs now point into the kept storage, so these reads show that the entries were copied
    // along with every move.
    EXPECT_EQ(ss[499], 499);
    EXPECT_EQ(vs[123], 123.0);
    // The kept storage belongs to the caller and is released with free(). ss and vs point into it
    // and must not be used afterwards.
    std::free(keep.states);
    std::free(keep.values);
}

} // namespace
