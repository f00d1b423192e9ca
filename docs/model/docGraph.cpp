// Relation graphs: one undirected adjacency structure per graph of a schema,
// the graph nodes of objects and the operations of association ends.
#include "docmodel/docModel.h"
#include "docInternal.h"

#include <cstring>

// Keeps the associations between objects as undirected graphs, where a relation is two edge
// records, one in the list of each node, carrying opposite bits of one mask pair. CDataDocImp owns
// the graphs and maps an object's id to its node number in a graph, either through its table or,
// for unresolved objects, through the object itself. CAssociationEnd turns property text into
// objects, objects into nodes and nodes into connected pairs, and reads them back as ids. The
// graphs must be allocated before objects get their nodes, since setNodes walks the graphs that
// exist at that moment.
uint8_t docReverseMask(uint8_t m)
{
    // Holds for a mask of one bit: 0x04 is in 0x55 and gives 0x08, while 0x08 is not and gives
    // 0x04.
    return (m & 0x55) ? (uint8_t)(m * 2) : (uint8_t)(m / 2);
}

// ---------------------------------------------------------------------------
// CAdjacency

uint64_t CAdjacency::pairKey(long a, long b)
{
    // The smaller node goes into the high half, so (3, 7) and (7, 3) share the key
    // 0x0000000300000007.
    uint64_t lo = (uint64_t)(a < b ? a : b), hi = (uint64_t)(a < b ? b : a);
    return (lo << 32) | (hi & 0xffffffffu);
}

uint32_t CAdjacency::objectAdd(int cookie)
{
    m_nodes.push_back(CAdjacents{ {}, cookie });
    return (uint32_t)(m_nodes.size() - 1);
}

// With mask 0x04, relating 3 to 7 puts {7, 0x04} in node 3's list and {3, 0x08} in node 7's, and
// marks 0x0c for the pair. Relating them again updates those records instead of adding more.
void CAdjacency::associate(long a, long b, uint8_t mask, bool value)
{
    // Comes before the lookup in m_pairs, which would otherwise create an entry for a node that
    // does not exist.
    if (a < 0 || b < 0 || (size_t)a >= m_nodes.size() || (size_t)b >= m_nodes.size())
        return;
    uint8_t r = docReverseMask(mask);
    uint8_t both = (uint8_t)(mask | r);
    // A new pair starts at 0. These bits spare the search through both edge lists when the two
    // nodes have not been related by this association.
    uint8_t& seen = m_pairs[pairKey(a, b)];

    if (m_duplicateCheck && a == b && (seen & both)) {
        // An object related to itself holds both ends in its one list, one
        // record for each direction, made together; the search below would
        // take the first record for both ends and let the other count the
        // relation again.
        bool found = false;
        for (AdjData& e : m_nodes[(size_t)a].edges) {
            if (e.other == (uint32_t)a && (e.mask & both)) {
                e.value = value;
                found = true;
            }
        }
        if (found)
            return;
    }
    if (m_duplicateCheck && (seen & both)) {
        std::vector<AdjData>& la = m_nodes[(size_t)a].edges;
        for (AdjData& ea : la) {
            if (ea.other != (uint32_t)b || !(ea.mask & both))
                continue;
            for (AdjData& eb : m_nodes[(size_t)b].edges) {
                if (eb.other == (uint32_t)a && (eb.mask & both)) {
                    eb.value = value;
                    // A relation made once from each side ends as one record per node with both
                    // bits set, for example 0x03, rather than two records.
                    eb.mask |= r;
                    break;
                }
            }
            ea.value = value;
            ea.mask |= mask;
            return;
        }
    }
    // Each list is looked up afresh, because for a == b the first push_back may move the storage
    // that the second one appends to.
    m_nodes[(size_t)a].edges.push_back(AdjData{ (uint32_t)b, (uint8_t)value, mask });
    m_nodes[(size_t)b].edges.push_back(AdjData{ (uint32_t)a, (uint8_t)value, r });
    seen |= both;
}

void CAdjacency::reset(long node, uint8_t mask)
{
    if (node < 0 || (size_t)node >= m_nodes.size())
        return;
    uint8_t r = docReverseMask(mask);
    std::vector<AdjData>& list = m_nodes[(size_t)node].edges;
    // Goes backwards so that erasing record i does not shift the records still to be visited.
    for (size_t i = list.size(); i-- > 0;) {
        if (!(list[i].mask & mask))
            continue;
        uint32_t other = list[i].other;
        bool otherGone = false;
        std::vector<AdjData>& ol = m_nodes[other].edges;
        for (size_t j = 0; j < ol.size(); ++j) {
            if (ol[j].other == (uint32_t)node && (ol[j].mask & r)) {
                // Drops just the bit of this direction. A record of 0x03 cleared of 0x02 stays as
                // 0x01, since the relation made from the other side still stands.
                ol[j].mask ^= (ol[j].mask & r);
                if (ol[j].mask == 0) {
                    ol.erase(ol.begin() + (long)j);
                    otherGone = true;
                    if (other == (uint32_t)node && j < i)
                        --i;   // a relation of the node with itself
                }
                break;
            }
        }
        list[i].mask ^= (list[i].mask & mask);
        if (list[i].mask == 0) {
            list.erase(list.begin() + (long)i);
            // The pair's bits go when both records are gone, or associate would keep searching for
            // them. Bits left behind for a self-relation cost only that search, because associate
            // adds new records when it finds none.
            if (otherGone && other != (uint32_t)node) {
                auto it = m_pairs.find(pairKey(node, other));
                if (it != m_pairs.end())
                    it->second &= (uint8_t)~(mask | r);
            }
        }
    }
}

// Gives the value of the first matching edge in a's list. No edge and an edge whose value is 0
// look the same to the caller.
uint8_t CAdjacency::operator()(long a, long b, uint8_t mask) const
{
    if (a < 0 || (size_t)a >= m_nodes.size())
        return 0;
    for (const AdjData& e : m_nodes[(size_t)a].edges)
        if (e.other == (uint32_t)b && (e.mask & mask))
            return e.value;
    return 0;
}

// ---------------------------------------------------------------------------
// CDataDocImp: graphs and object nodes

CDataDocImp::~CDataDocImp()
{
    for (size_t i = 1; i < m_table.size(); ++i) {
        CDataObject* obj = m_table[i].object;
        // nodeWord is a plain node number for a type with one slot and a pointer to an array for
        // two or more. The type must be asked before the object is deleted.
        if (obj && obj->type()->slotCount() >= 2)
            delete[] reinterpret_cast<uint32_t*>(m_table[i].nodeWord);
        delete obj;
    }
    for (CAdjacency* g : m_graphs)
        delete g;
}

void CDataDocImp::allocateGraphs(int n)
{
    for (int i = 0; i < n; ++i) {
        CAdjacency* g = new CAdjacency(1);
        g->objectAdd(0);   // node 0 stands for the document
        m_graphs.push_back(g);
    }
}

// The new node's cookie is the object's id, which getConnectedObjects hands back. An unknown graph
// gives 0, which is the document's node and not an object's.
uint32_t CDataDocImp::addNodeToGraph(long g, int cookie)
{
    if (g < 0 || (size_t)g >= m_graphs.size())
        return 0;
    return m_graphs[(size_t)g]->objectAdd(cookie);
}

void CDataDocImp::clear(long g, uint8_t mask, long node)
{
    if (g < 0 || (size_t)g >= m_graphs.size())
        return;
    m_graphs[(size_t)g]->reset(node, mask);
}

void CDataDocImp::connect(long g, uint8_t mask, long a, long b)
{
    if (g < 0 || (size_t)g >= m_graphs.size())
        return;
    m_graphs[(size_t)g]->associate(a, b, mask, true);
}

void CDataDocImp::getConnectedObjects(long g, uint8_t mask, long node, CPropertyBag& bag) const
{
    if (g < 0 || (size_t)g >= m_graphs.size())
        return;
    const CAdjacency& graph = *m_graphs[(size_t)g];
    if (node < 0 || (size_t)node >= graph.nodeCount())
        return;
    // Ids come out in the order of the edge list. After connecting 3 to 7 with mask 0x01, node 3
    // finds 7 under 0x01 and node 7 finds 3 under 0x02.
    for (const AdjData& e : graph.edges(node))
        if (e.mask & mask)
            bag.append(CVariant((long)graph.cookie(e.other)));
}

// Gives obj its nodes in every graph its type takes part in: old's nodes
// where old (the unresolved object obj replaces) has one, new ones elsewhere.
void CDataDocImp::setNodes(CDataObject& obj, CDataObject* old)
{
    VTable& entry = m_table[(size_t)obj.id()];
    const CDataType* type = obj.type();
    int slots = type->slotCount();
    // The word has to be read by the old object's type, so the array is freed before the entry is
    // handed to obj.
    if (old && entry.object == old && old->type()->slotCount() >= 2)
        delete[] reinterpret_cast<uint32_t*>(entry.nodeWord);
    entry.object = &obj;
    entry.nodeWord = 0;
    if (slots == 0)
        return;
    uint32_t* array = nullptr;
    if (slots >= 2) {
        // Indexed by slot, not by graph: a type in graphs 0 and 3 needs two elements, not four.
        array = new uint32_t[(size_t)slots]();
        entry.nodeWord = reinterpret_cast<uintptr_t>(array);
    }
    const CUnresolved* unresolved = old ? dynamic_cast<const CUnresolved*>(old) : nullptr;
    for (size_t g = 0; g < m_graphs.size(); ++g) {
        int slot = type->slot((long)g);
        if (slot < 0)
            continue;
        uint32_t node;
        // Taking over the unresolved object's node keeps the relations made to it before the real
        // object was created.
        if (!(unresolved && unresolved->getNodeID((long)g, node)))
            node = addNodeToGraph((long)g, (int)obj.id());
        if (slots == 1)
            entry.nodeWord = node;
        else
            array[slot] = node;
    }
}

void CDataDocImp::initAssociations(CDataObject& obj)
{
    setNodes(obj, nullptr);
}

// Reads old's type and nodes, so old must still exist when this is called.
void CDataDocImp::transferAssociations(CDataObject& old, CDataObject& obj)
{
    setNodes(obj, &old);
}

bool CDataDocImp::getNodeID(const CDataObject& obj, long g, uint32_t& node) const
{
    if (obj.id() <= 0 || (size_t)obj.id() >= m_table.size() ||
        m_table[(size_t)obj.id()].object != &obj)
        return false;   // the document itself, or an object of another document
    // The unresolved type has no slots, so such an object carries its own map from graph to node
    // and the table is not used.
    if (const CUnresolved* u = dynamic_cast<const CUnresolved*>(&obj))
        return u->getNodeID(g, node);
    const CDataType* type = obj.type();
    int slot = type->slot(g);
    if (slot < 0)
        return false;
    const VTable& entry = m_table[(size_t)obj.id()];
    if (type->slotCount() == 1)
        node = (uint32_t)entry.nodeWord;
    else
        node = reinterpret_cast<const uint32_t*>(entry.nodeWord)[slot];
    return true;
}

// Adds a node on demand for unresolved objects alone. Other objects got theirs in setNodes, so a
// missing node there means that their type has no end in this graph.
bool CDataDocImp::getCreateNodeID(CDataObject& obj, long g, uint32_t& node)
{
    if (getNodeID(obj, g, node))
        return true;
    CUnresolved* u = dynamic_cast<CUnresolved*>(&obj);
    if (!u || obj.id() <= 0 || g < 0 || (size_t)g >= m_graphs.size())
        return false;
    node = addNodeToGraph(g, (int)obj.id());
    u->setNodeID(g, node);
    return true;
}

// ---------------------------------------------------------------------------
// Association ends

void CAssociationEnd::setProperty(CDataDocument& doc, CDataObject& obj, const char* text) const
{
    CDataDocImp* imp = doc.getDataDocImp();
    uint32_t node;
    if (!imp || !imp->getNodeID(obj, m_graph, node))
        return;
    // The text replaces the former relations, whose records also leave the other objects' lists. A
    // null or blank text therefore just clears the property.
    imp->clear(m_graph, m_ownBit, node);

    const CDataType* target = m_record.target ? m_record.target->type : nullptr;
    std::string names(text ? text : "");
    size_t pos = 0;
    while (pos < names.size()) {
        // Names are split at runs of spaces and tabs, so leading, trailing and repeated blanks
        // give no empty names.
        size_t start = names.find_first_not_of(" \t", pos);
        if (start == std::string::npos)
            break;
        size_t end = names.find_first_of(" \t", start);
        if (end == std::string::npos)
            end = names.size();
        std::string name = names.substr(start, end - start);
        pos = end;
        CDataObject* other = doc.findCreate(name.c_str(), target);
        uint32_t otherNode;
        if (!other || !imp->getCreateNodeID(*other, m_graph, otherNode))
            break;   // an object that takes no part in the graph ends the list
        imp->connect(m_graph, m_ownBit, node, otherNode);
    }
}

void CAssociationEnd::getProperty(const CDataDocument& doc, const CDataObject& obj,
                                  CPropertyBag& bag) const
{
    CDataDocImp* imp = doc.getDataDocImp();
    uint32_t node;
    if (imp && imp->getNodeID(obj, m_graph, node))
        imp->getConnectedObjects(m_graph, m_ownBit, node, bag);
}

// Adds one relation and keeps the existing ones, unlike setProperty. Both objects must already
// have nodes in the graph; otherwise nothing happens.
void CAssociationEnd::associate(CDataDocument& doc, CDataObject& from, CDataObject& to) const
{
    CDataDocImp* imp = doc.getDataDocImp();
    uint32_t a, b;
    if (imp && imp->getNodeID(from, m_graph, a) && imp->getNodeID(to, m_graph, b))
        imp->connect(m_graph, m_ownBit, a, b);
}
