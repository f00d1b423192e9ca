// The document library: schema-typed documents of named objects, their
// values, bags and sets, the relation graphs between objects, the block
// import format and the queries that the Tcl commands answer with.
//
// Schema plug-ins declare their schema as constant static records (the D*
// structures below) and register it with docRegisterSchema from their Tcl
// package init routine; the library builds the run-time schema (the C*
// classes) once from them.
#ifndef DOCMODEL_DOCMODEL_H
#define DOCMODEL_DOCMODEL_H

#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

struct Tcl_Interp;

class CDataObject;
class CDataType;
class CPropertyType;
class CSchema;
class CDataDocument;
class CDataDocImp;
class CVariant;
class CPropertyBag;
class CPropertySet;
class CAdjacency;
struct CImportTally;

// Raised by the library's new-handler when memory runs out.
class CAllocException {};

// Stops the program with the condition's text when an internal rule breaks.
[[noreturn]] void docAssertFail(const char* text, const char* source);
#define DOC_ASSERT(cond, source) \
    do { if (!(cond)) docAssertFail(#cond, source); } while (0)

// A copy of a C string in the library's allocator (free with delete[]).
char* StrDup(const char* text);

// Byte-wise order of C strings.
struct COpCmpNames {
    bool operator()(const char* a, const char* b) const;
};

// ---------------------------------------------------------------------------
// Static schema records (the contract with the schema plug-ins). Fields that
// the library fills are left null by a plug-in.

struct DDataType;

struct DAttribute {
    CPropertyType* propertyType;                          // set by the library
    const char* name;
    void (*getter)(const CDataObject*, CVariant& result);
    void (*setter)(CDataObject*, const CVariant& value);
};

struct DAssociationEnd {
    CPropertyType* propertyType;                          // set by the library
    int graph;                                            // set by the library
    const char* role;
    DDataType* target;                                    // null: unresolved names
};

struct DAssociation {
    DAssociationEnd* first;
    DAssociationEnd* second;
};

struct DDataType {
    CDataType* type;                                      // set by the library
    const char* name;
    CDataObject* (*constructor)(long id, const char* name);
    DAssociationEnd** m_associationEnds;                  // null-terminated
    DAttribute* m_attributes;                             // ends at a null name
};

struct DSchema {
    CSchema* schema;                                      // set by the library
    const char* name;
    CDataDocument* (*factory)();
    DDataType** m_types;                                  // null-terminated
    DAssociation*** m_graphs;                             // null-terminated lists
};

// Registers a schema plug-in's record; the first registration in the process
// also creates the "pbag" object type and the docCreate command.
int docRegisterSchema(Tcl_Interp* interp, DSchema& schema);

// ---------------------------------------------------------------------------
// Values.

class CVariant {
public:
    enum Tag { ID = 0, STRING = 1, INTEGER = 2, NIL = 3 };

    CVariant();
    CVariant(const CVariant& other);
    CVariant(const char* text);
    CVariant(long id);
    CVariant(int value);
    ~CVariant();

    CVariant& operator=(const CVariant& other);
    CVariant& operator=(const char* text);
    CVariant& operator=(long id);
    CVariant& operator=(int value);

    Tag getTag() const { return m_tag; }
    bool isNil() const { return m_tag == NIL; }
    const char* strVal() const { return m_value.str; }
    long idVal() const { return m_value.id; }
    int intVal() const { return m_value.i; }

    bool operator<(const CVariant& other) const;
    bool operator==(const CVariant& other) const;

private:
    void clear();

    Tag m_tag;
    // Pointer-sized, so that a string value keeps its whole address.
    union {
        long id;
        char* str;
        int i;
        intptr_t raw;
    } m_value;
};

std::ostream& operator<<(std::ostream& out, const CVariant& value);

// ---------------------------------------------------------------------------
// Objects.

class CDataObject {
public:
    CDataObject(long id, const char* name);
    explicit CDataObject(const char* name);
    virtual ~CDataObject();
    virtual const CDataType* type() const;

    long id() const { return m_id; }
    void setId(long id) { m_id = id; }
    const char* name() const { return m_name; }

    void propertyNames(CPropertyBag& bag) const;
    void attributeNames(CPropertyBag& bag) const;
    void associationNames(CPropertyBag& bag) const;

protected:
    long m_id;
    char* m_name;

private:
    CDataObject(const CDataObject&) = delete;
    CDataObject& operator=(const CDataObject&) = delete;
};

// An object named before its type was given; it holds its graph nodes itself
// until a definition replaces it.
class CUnresolved : public CDataObject {
public:
    CUnresolved(long id, const char* name) : CDataObject(id, name) {}
    const CDataType* type() const override;

    static CDataObject* create(long id, const char* name);
    static const CDataType* Type();
    static DDataType m_typeData;

    bool getNodeID(long graph, uint32_t& node) const;
    void setNodeID(long graph, uint32_t node) { m_nodes[(int)graph] = node; }

private:
    std::map<int, uint32_t> m_nodes;
};

// ---------------------------------------------------------------------------
// Run-time schema.

class CPropertyType : public CDataObject {
public:
    enum Tag { ATTRIBUTE = 0, ASSOCIATION_END = 1 };
    explicit CPropertyType(const char* name) : CDataObject(0, name) {}
    virtual bool checkTag(Tag tag) const = 0;
    virtual void associate(CDataDocument& doc, CDataObject& from, CDataObject& to) const = 0;
    virtual void setProperty(CDataDocument& doc, CDataObject& obj, const char* text) const = 0;
    virtual void getProperty(const CDataDocument& doc, const CDataObject& obj,
                             CPropertyBag& bag) const = 0;
};

class CAttribute : public CPropertyType {
public:
    explicit CAttribute(DAttribute& record);
    bool checkTag(Tag tag) const override { return tag == ATTRIBUTE; }
    void associate(CDataDocument&, CDataObject&, CDataObject&) const override {}
    void setProperty(CDataDocument& doc, CDataObject& obj, const char* text) const override;
    void getProperty(const CDataDocument& doc, const CDataObject& obj,
                     CPropertyBag& bag) const override;
    const DAttribute& record() const { return m_record; }

private:
    DAttribute& m_record;
};

class CAssociationEnd : public CPropertyType {
public:
    CAssociationEnd(int graph, uint8_t ownBit, uint8_t reverseBit, DAssociationEnd& record);
    bool checkTag(Tag tag) const override { return tag == ASSOCIATION_END; }
    void associate(CDataDocument& doc, CDataObject& from, CDataObject& to) const override;
    void setProperty(CDataDocument& doc, CDataObject& obj, const char* text) const override;
    void getProperty(const CDataDocument& doc, const CDataObject& obj,
                     CPropertyBag& bag) const override;

    int graph() const { return m_graph; }
    uint8_t ownBit() const { return m_ownBit; }
    uint8_t reverseBit() const { return m_reverseBit; }
    const DAssociationEnd& record() const { return m_record; }

private:
    DAssociationEnd& m_record;
    int m_graph;
    uint8_t m_ownBit;
    uint8_t m_reverseBit;
};

class CDataType : public CDataObject {
public:
    using PropertyMap = std::map<const char*, CPropertyType*, COpCmpNames>;

    CDataType(DDataType& record, int numGraphs);
    void initialise();

    const DDataType& record() const { return m_record; }
    CPropertyType* findPropertyType(const char* name) const;
    void getPropertyNames(CPropertyBag& bag) const;
    void getAttributeNames(CPropertyBag& bag) const;
    void getAssociationNames(CPropertyBag& bag) const;
    CDataObject* createNode(long id, const char* name) const;
    const PropertyMap& properties() const { return m_properties; }

    // -1 when the type takes no part in the graph, else its slot number.
    int slot(long graph) const;
    int slotCount() const { return m_slotCount; }

private:
    DDataType& m_record;
    PropertyMap m_properties;
    std::vector<int> m_slots;
    int m_slotCount;
};

class CSchema {
public:
    using TypeMap = std::map<const char*, CDataType*, COpCmpNames>;

    explicit CSchema(DSchema& record);
    CDataDocument* createDocument() const;
    CDataType* findType(const char* name) const;
    CPropertyType* findPropertyType(const CDataType& type, const char* name) const;
    void typeNames(CPropertyBag& bag) const;
    int numGraphs() const { return m_numGraphs; }
    const DSchema& record() const { return m_record; }

private:
    int m_numGraphs;
    TypeMap m_types;
    DSchema& m_record;
};

// ---------------------------------------------------------------------------
// Documents.

class CRefCount {
public:
    CRefCount() : m_nRefCount(0) {}
    virtual ~CRefCount();
    void Release();
    int m_nRefCount;
};

// One entry of a document's object table: the object and its graph-node word
// (nothing, one node number, or the address of an array of node numbers,
// depending on how many graphs the object's type takes part in).
struct VTable {
    CDataObject* object;
    uintptr_t nodeWord;
};

// Byte-wise order of objects by name (also finds an object by a C string).
struct COpCmpCDataObjects {
    using is_transparent = void;
    bool operator()(const CDataObject* a, const CDataObject* b) const;
    bool operator()(const char* a, const CDataObject* b) const;
    bool operator()(const CDataObject* a, const char* b) const;
};

class CDataDocImp {
public:
    using ObjectSet = std::set<CDataObject*, COpCmpCDataObjects>;

    ~CDataDocImp();
    void allocateGraphs(int n);
    uint32_t addNodeToGraph(long g, int cookie);
    void clear(long g, uint8_t mask, long node);
    void connect(long g, uint8_t mask, long a, long b);
    void getConnectedObjects(long g, uint8_t mask, long node, CPropertyBag& bag) const;

    // Graph nodes of objects.
    void initAssociations(CDataObject& obj);
    void transferAssociations(CDataObject& old, CDataObject& obj);
    bool getNodeID(const CDataObject& obj, long g, uint32_t& node) const;
    bool getCreateNodeID(CDataObject& obj, long g, uint32_t& node);

    ObjectSet m_objects;
    std::vector<VTable> m_table;
    std::vector<CAdjacency*> m_graphs;

    size_t nextID() const { return m_objects.size(); }

private:
    void setNodes(CDataObject& obj, CDataObject* old);
};

class CDataDocument : public CDataObject, public CRefCount {
public:
    explicit CDataDocument(const CSchema& schema);
    ~CDataDocument() override;

    virtual int import(const char* path);
    virtual int importRaw(const char* argument);
    virtual int importRawSize(const char* argument);
    virtual int importRawNm(const char* argument);

    long size() const;
    CDataObject* operator[](long id) const;
    CDataObject* find(const char* name) const;
    CDataObject* findCreate(const char* name, const CDataType* type);

    void associate(const CPropertyType& p, CDataObject& from, CDataObject& to);
    void setProperty(const CPropertyType& p, CDataObject& obj, const char* text);
    void getProperty(const CPropertyType& p, const CDataObject& obj, CPropertyBag& bag) const;

    CDataType* findType(const char* name) const;
    CPropertyType* findPropertyType(const CDataType& type, const char* name) const;
    void typeNames(CPropertyBag& bag) const;
    static const char* typeName(const CDataType& type);
    static CSchema* createSchema(DSchema& record);
    static CDataDocument* createDocument(const CSchema& schema);

    CDataDocImp* getDataDocImp() const { return m_imp; }
    const CSchema* getSchema() const { return m_schema; }

    void Delete();
    bool HasBeenDeleted() const { return m_imp == nullptr; }

    // Reads a block-format source from an open stream or a text; the source
    // name is what messages show. What it read goes to `tally` when given.
    int importBlocks(FILE* file, const char* text, const char* sourceName, CImportTally* tally = nullptr);

private:
    CDataDocImp* m_imp;
    const CSchema* m_schema;
};

// A plain document pointer; copying it changes no count.
template<class T> using CRefPointer = T*;

class CPropertyBag {
public:
    explicit CPropertyBag(CDataDocument& doc);
    CPropertyBag& operator=(const CPropertyBag& other) = default;

    std::vector<CVariant> m_values;
    CRefPointer<CDataDocument> m_doc;

    void append(const CVariant& v) { m_values.push_back(v); }
    size_t size() const { return m_values.size(); }
    CDataDocument& document() const { return *m_doc; }
};

class CPropertySet {
public:
    explicit CPropertySet(CDataDocument& doc);
    CPropertySet& operator=(const CPropertySet& other) = default;
    CPropertySet& operator=(const CPropertyBag& bag);

    std::set<CVariant> m_values;
    CRefPointer<CDataDocument> m_doc;

    size_t size() const { return m_values.size(); }
    CDataDocument& document() const { return *m_doc; }
};

// ---------------------------------------------------------------------------
// Relation graphs.

struct AdjData {
    uint32_t other;
    uint8_t value;
    uint8_t mask;
};

struct CAdjacents {
    std::vector<AdjData> edges;
    int32_t cookie;
};

// The reverse of a graph mask bit: the other direction of its association.
uint8_t docReverseMask(uint8_t m);

class CAdjacency {
public:
    explicit CAdjacency(int duplicateCheck = 1) : m_duplicateCheck(duplicateCheck) {}
    uint32_t objectAdd(int cookie);
    void associate(long a, long b, uint8_t mask, bool value);
    void reset(long node, uint8_t mask);
    uint8_t operator()(long a, long b, uint8_t mask) const;
    int cookie(long node) const { return m_nodes[(size_t)node].cookie; }
    const std::vector<AdjData>& edges(long node) const { return m_nodes[(size_t)node].edges; }
    size_t nodeCount() const { return m_nodes.size(); }

private:
    // Node numbers are 32-bit: a graph may hold more than 65,536 nodes.
    std::vector<CAdjacents> m_nodes;
    int m_duplicateCheck;
    // Which associations may hold an edge record between two nodes (keyed by
    // the ordered pair): lets a new relation skip the search of a long edge
    // list when the pair was never related through its association.
    std::map<uint64_t, uint8_t> m_pairs;
    static uint64_t pairKey(long a, long b);
};

// ---------------------------------------------------------------------------
// Queries over a set (the Tcl set commands answer through these).

class CDataDocQuery {
public:
    explicit CDataDocQuery(const CPropertySet& set) : m_set(set) {}
    void contents(CPropertyBag& bag) const;
    void instances(CPropertyBag& bag, const char* typeName) const;
    void typeNames(CPropertyBag& bag) const;
    void propertyNames(CPropertyBag& bag) const;
    void attributeNames(CPropertyBag& bag) const;
    void associationNames(CPropertyBag& bag) const;
    void getProperty(CPropertyBag& bag, const char* name) const;
    void setProperty(const char* name, const char* text) const;

private:
    const CPropertySet& m_set;
};

// Every object of the bag's document of the named type (all when null).
void instances(CPropertyBag& bag, const char* typeName);

// Opens a file to import: a regular file or a pipe. Anything else (a
// directory, a device, a socket) is refused with errno EISDIR for a
// directory and EINVAL for the others; null with errno set on failure.
FILE* openImportFile(const char* path);
// The text that follows "Error opening file: " and the path when an
// import failed with `err`: ": " and the reason (empty for errno 0).
std::string importFailureText(int err);
// An import that opened its source but could read nothing usable from it
// leaves the whole error text here before it returns non-zero; the
// "import" command then reports that text instead of the open failure.
// docImportFaultTake hands the text over and clears it ("" when none).
void docImportFaultSet(const std::string& text);
std::string docImportFaultTake();

// Bytes of a source shown in a message or an error text, where they would
// otherwise reach the user's terminal as they are: an escape sequence in
// a binary fed by mistake would act on it. DOC_SHOW_ASCII shows every byte
// other than printable ASCII as \xNN (a script's error text, a single bad
// byte); DOC_SHOW_TEXT only the controls other than the line break and the
// tab, and DEL, so that a listing's UTF-8 names read as they are.
enum DocShow { DOC_SHOW_ASCII, DOC_SHOW_TEXT };
std::string docShown(const std::string& text, DocShow how);

// What one import read: the records it made and its first fault with the
// line it was met on. An import that made no record but met a fault read
// something other than its kind of source (a binary, a long line, a
// listing of another kind) and fails instead of leaving the script an
// empty document to go on with.
struct CImportTally {
    long records = 0;
    int faultLine = 0;
    std::string fault;  // the first fault, "" for none

    // Keeps the first fault only: later ones follow from it.
    void noteFault(int line, const char* text);
    // When nothing usable was read, leaves "<source>: nothing could be read
    // from it (line N: fault)" for the import command and answers true.
    // `source` opens the message ("Error reading file: PATH").
    bool failIfNothingRead(const std::string& source) const;
};

// ---------------------------------------------------------------------------
// Input of the generated scanners and the import record.

// What the scanners ask their input for at most at a time (their
// YY_READ_BUF_SIZE). The scanner's default of 8 KiB makes a token longer
// than that cost a rescan from the token's start for every 8 KiB read,
// which is quadratic in the length of a long line; with no cap each read
// fills the buffer, which doubles as a token grows.
#define DOC_SCANNER_READ_SIZE (1 << 30)

class CInputManager {
public:
    enum Source { IM_NOTSET = 0, IM_FILE = 1, IM_BUFFER = 2 };
    void SetFile(FILE* file);
    void SetBuffer(const char* text);
    void Clean();
    void YYInput(char* buffer, int& count, int maximum);

private:
    Source m_enumSource = IM_NOTSET;
    FILE* m_file = nullptr;
    const char* m_start = nullptr;
    const char* m_pos = nullptr;
    const char* m_end = nullptr;
    bool m_finalLineBreak = false;
    char m_lastByte = '\n';  // of a file: the last byte read ("\n" before any)
};

extern CInputManager g_imInputManager;

using CPropertyMap = std::map<std::string, std::string>;

class CCursor {
public:
    explicit CCursor(const char* sourceName);
    virtual ~CCursor();
    virtual void commit();

    // Each also notes its text as the import's fault.
    void warning(int code, const char* text);
    void error(int code, const char* text);
    void fatalError(int code, const char* text);

    int m_line;
    CImportTally m_tally;
    std::string m_source;
    std::string m_type;
    std::string m_name;
    CPropertyMap* m_properties;

private:
    void message(const char* kind, int code, const char* text);
};

class CDocCursor : public CCursor {
public:
    CDocCursor(CDataDocument& doc, const char* sourceName);
    void commit() override;

private:
    CDataDocument& m_doc;
    const CSchema* m_schema;
};

extern CCursor* pCursor;

#endif
