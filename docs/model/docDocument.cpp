// Documents, objects, values, bags and sets.
#include "docmodel/docModel.h"
#include "docInternal.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <sys/stat.h>

char* StrDup(const char* text)
{
    if (!text)
        text = "";
    size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

// ---------------------------------------------------------------------------
// CVariant

CVariant::CVariant() : m_tag(NIL) { m_value.raw = 0; }

CVariant::CVariant(const CVariant& other) : m_tag(NIL)
{
    m_value.raw = 0;
    *this = other;
}

CVariant::CVariant(const char* text) : m_tag(STRING) { m_value.str = StrDup(text); }

CVariant::CVariant(long id) : m_tag(ID) { m_value.raw = 0; m_value.id = id; }

CVariant::CVariant(int value) : m_tag(INTEGER) { m_value.raw = 0; m_value.i = value; }

CVariant::~CVariant() { clear(); }

void CVariant::clear()
{
    if (m_tag == STRING)
        delete[] m_value.str;
    m_tag = NIL;
    m_value.raw = 0;
}

CVariant& CVariant::operator=(const CVariant& other)
{
    if (this == &other)
        return *this;
    if (other.m_tag == STRING) {
        char* copy = StrDup(other.m_value.str);
        clear();
        m_tag = STRING;
        m_value.str = copy;
    } else {
        clear();
        m_tag = other.m_tag;
        m_value.raw = other.m_value.raw;
    }
    return *this;
}

CVariant& CVariant::operator=(const char* text)
{
    char* copy = StrDup(text);
    clear();
    m_tag = STRING;
    m_value.str = copy;
    return *this;
}

CVariant& CVariant::operator=(long id)
{
    clear();
    m_tag = ID;
    m_value.id = id;
    return *this;
}

CVariant& CVariant::operator=(int value)
{
    clear();
    m_tag = INTEGER;
    m_value.i = value;
    return *this;
}

bool CVariant::operator<(const CVariant& other) const
{
    if (m_tag != other.m_tag)
        return m_tag < other.m_tag;
    switch (m_tag) {
    case ID:
        return m_value.id < other.m_value.id;
    case STRING:
        return std::strcmp(m_value.str, other.m_value.str) < 0;
    case INTEGER:
        return m_value.i < other.m_value.i;
    default:
        return false;
    }
}

bool CVariant::operator==(const CVariant& other) const
{
    if (m_tag != other.m_tag)
        return false;
    switch (m_tag) {
    case ID:
        return m_value.id == other.m_value.id;
    case STRING:
        return std::strcmp(m_value.str, other.m_value.str) == 0;
    case INTEGER:
        return m_value.i == other.m_value.i;
    default:
        return false;
    }
}

std::ostream& operator<<(std::ostream& out, const CVariant& value)
{
    switch (value.getTag()) {
    case CVariant::ID:
        return out << value.idVal();
    case CVariant::STRING:
        return out << value.strVal();
    case CVariant::INTEGER:
        return out << value.intVal();
    case CVariant::NIL:
        return out << "{NIL}";
    }
    return out << "{unknown variant type}";
}

// ---------------------------------------------------------------------------
// CDataObject

CDataObject::CDataObject(long id, const char* name) : m_id(id), m_name(StrDup(name)) {}

CDataObject::CDataObject(const char* name) : m_id(0), m_name(StrDup(name)) {}

CDataObject::~CDataObject() { delete[] m_name; }

const CDataType* CDataObject::type() const { return CUnresolved::Type(); }

void CDataObject::propertyNames(CPropertyBag& bag) const { type()->getPropertyNames(bag); }
void CDataObject::attributeNames(CPropertyBag& bag) const { type()->getAttributeNames(bag); }
void CDataObject::associationNames(CPropertyBag& bag) const { type()->getAssociationNames(bag); }

bool COpCmpCDataObjects::operator()(const CDataObject* a, const CDataObject* b) const
{
    return std::strcmp(a->name(), b->name()) < 0;
}
bool COpCmpCDataObjects::operator()(const char* a, const CDataObject* b) const
{
    return std::strcmp(a, b->name()) < 0;
}
bool COpCmpCDataObjects::operator()(const CDataObject* a, const char* b) const
{
    return std::strcmp(a->name(), b) < 0;
}

// ---------------------------------------------------------------------------
// CRefCount

CRefCount::~CRefCount()
{
    if (m_nRefCount != 0)
        docAssertFail("m_nRefCount == 0", "docDocument");
}

void CRefCount::Release()
{
    if (--m_nRefCount <= 0) {
        m_nRefCount = 0;
        delete this;
    }
}

// ---------------------------------------------------------------------------
// CDataDocument

CDataDocument::CDataDocument(const CSchema& schema)
    : CDataObject(0, "."), m_imp(new CDataDocImp), m_schema(&schema)
{
    m_imp->allocateGraphs(schema.numGraphs());
    m_imp->m_objects.insert(this);
    m_imp->m_table.push_back(VTable{ this, 0 });
    m_imp->initAssociations(*this);
}

CDataDocument::~CDataDocument()
{
    Delete();
}

void CDataDocument::Delete()
{
    delete m_imp;
    m_imp = nullptr;
}

long CDataDocument::size() const
{
    return m_imp ? (long)m_imp->m_table.size() : 0;
}

CDataObject* CDataDocument::operator[](long id) const
{
    if (!m_imp || id < 0 || (size_t)id >= m_imp->m_table.size())
        return nullptr;
    return m_imp->m_table[(size_t)id].object;
}

CDataObject* CDataDocument::find(const char* name) const
{
    if (!m_imp || !name)
        return nullptr;
    auto it = m_imp->m_objects.find(name);
    return it == m_imp->m_objects.end() ? nullptr : *it;
}

CDataObject* CDataDocument::findCreate(const char* name, const CDataType* type)
{
    if (!m_imp || !name)
        return nullptr;
    if (!type)
        type = CUnresolved::Type();

    CDataObject* existing = find(name);
    if (existing == this)
        return this;   // the document's own entry is never replaced
    if (existing && existing->type() == type)
        return existing;
    if (existing && existing->type() != CUnresolved::Type())
        return existing;   // another resolved type: left as it is

    long id = existing ? existing->id() : (long)m_imp->nextID();
    CDataObject* candidate = type->createNode(id, name);
    if (!candidate)
        return existing;   // a type without objects of its own

    if (!existing) {
        m_imp->m_objects.insert(candidate);
        m_imp->m_table.push_back(VTable{ candidate, 0 });
        m_imp->initAssociations(*candidate);
        return candidate;
    }

    // The candidate takes the unresolved object's place, id and relations.
    candidate->setId(existing->id());
    m_imp->transferAssociations(*existing, *candidate);
    m_imp->m_objects.erase(existing);
    delete existing;
    m_imp->m_objects.insert(candidate);
    return candidate;
}

void CDataDocument::associate(const CPropertyType& p, CDataObject& from, CDataObject& to)
{
    p.associate(*this, from, to);
}

void CDataDocument::setProperty(const CPropertyType& p, CDataObject& obj, const char* text)
{
    p.setProperty(*this, obj, text);
}

void CDataDocument::getProperty(const CPropertyType& p, const CDataObject& obj,
                                CPropertyBag& bag) const
{
    p.getProperty(*this, obj, bag);
}

CDataType* CDataDocument::findType(const char* name) const
{
    return m_schema->findType(name);
}

CPropertyType* CDataDocument::findPropertyType(const CDataType& type, const char* name) const
{
    return m_schema->findPropertyType(type, name);
}

void CDataDocument::typeNames(CPropertyBag& bag) const
{
    m_schema->typeNames(bag);
}

FILE* openImportFile(const char* path)
{
    FILE* file = std::fopen(path, "r");
    if (!file)
        return nullptr;
    struct stat st;
    if (fstat(fileno(file), &st) != 0) {
        int err = errno;
        std::fclose(file);
        errno = err;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        std::fclose(file);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    return file;
}

std::string importFailureText(int err)
{
    if (err == EISDIR)
        return ": a directory, not a regular file or a pipe";
    if (err == EINVAL)
        return ": not a regular file or a pipe";
    // The system's own text for why the open failed (a missing file, a
    // permission, a path through a plain file); the category's message is
    // safe from any thread, unlike strerror's shared buffer.
    if (err != 0)
        return ": " + std::generic_category().message(err);
    return "";
}

namespace {
std::string g_importFault;
}

void docImportFaultSet(const std::string& text)
{
    g_importFault = text;
}

std::string docImportFaultTake()
{
    std::string text;
    text.swap(g_importFault);
    return text;
}

void CImportTally::noteFault(int line, const char* text)
{
    if (fault.empty() && text && *text) {
        faultLine = line;
        fault = text;
    }
}

std::string docShown(const std::string& text, DocShow how)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        bool plain = how == DOC_SHOW_ASCII ? (c >= 0x20 && c < 0x7f)
                                           : (c >= 0x20 || c == '\n' || c == '\t') && c != 0x7f;
        if (plain) {
            out += (char)c;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool CImportTally::failIfNothingRead(const std::string& source) const
{
    if (records != 0 || fault.empty())
        return false;
    docImportFaultSet(source + ": nothing could be read from it (line " + std::to_string(faultLine) + ": " +
                      docShown(fault, DOC_SHOW_ASCII) + ")");
    return true;
}

int CDataDocument::import(const char* path)
{
    if (!path)
        return -1;
    FILE* file = openImportFile(path);
    if (!file)
        return -1;
    CImportTally tally;
    importBlocks(file, nullptr, path, &tally);
    std::fclose(file);
    // A definition that was made stays, so the import succeeds with its
    // messages; none made means the document is as it was.
    if (tally.failIfNothingRead(std::string("Error reading file: ") + path))
        return -1;
    return 0;
}

// A text that gave no definition but faults (a binary, a listing, a
// script handed over by mistake) fails as a file of it does: the caller
// hears of it instead of going on with a document that lacks it. A text
// that defined something keeps it and succeeds with its messages, and an
// empty text or one of comments alone is no fault.
int CDataDocument::importRaw(const char* argument)
{
    CImportTally tally;
    importBlocks(nullptr, argument ? argument : "", "<buffer>", &tally);
    return tally.failIfNothingRead("Error parsing raw: the block-format text") ? -1 : 0;
}

int CDataDocument::importRawSize(const char*)
{
    return -1;
}

int CDataDocument::importRawNm(const char*)
{
    return -1;
}

// ---------------------------------------------------------------------------
// Bags and sets

CPropertyBag::CPropertyBag(CDataDocument& doc) : m_doc(&doc)
{
    ++doc.m_nRefCount;
}

CPropertySet::CPropertySet(CDataDocument& doc) : m_doc(&doc)
{
    ++doc.m_nRefCount;
}

CPropertySet& CPropertySet::operator=(const CPropertyBag& bag)
{
    m_doc = bag.m_doc;
    m_values.clear();
    for (auto& v : bag.m_values)
        m_values.insert(v);
    return *this;
}
