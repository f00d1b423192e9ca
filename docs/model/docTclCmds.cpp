// Tcl commands of the document library: docCreate, one command per document
// and one per property set, and the "pbag" object type in which lists of
// values (object ids and strings) travel, shown as object names.
//
// Reference counts: a document command, every set command and every live
// "pbag" value hold one reference on their document; deleting the document
// command frees the document's content at once, and the document itself goes
// with its last reference.
#include "docmodel/docModel.h"
#include "docInternal.h"

#include <tcl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

namespace {

const char OUT_OF_MEMORY[] = "Error: Out of memory.";

void pbagFree(Tcl_Obj* obj);
void pbagDup(Tcl_Obj* src, Tcl_Obj* dup);
void pbagUpdateString(Tcl_Obj* obj);

Tcl_ObjType pbagObjType = { "pbag", pbagFree, pbagDup, pbagUpdateString, nullptr };

CPropertyBag* bagOf(Tcl_Obj* obj)
{
    return static_cast<CPropertyBag*>(obj->internalRep.twoPtrValue.ptr1);
}

void releaseBag(CPropertyBag* bag)
{
    CDataDocument* doc = bag->m_doc;
    delete bag;
    doc->Release();
}

void releaseSet(CPropertySet* set)
{
    CDataDocument* doc = set->m_doc;
    delete set;
    doc->Release();
}

// The bytes of a value; an object id gives its object's name, a string
// itself; integers and nil values (and ids that name nothing) have none.
bool variantBytes(const CDataDocument& doc, const CVariant& v, std::string& text)
{
    switch (v.getTag()) {
    case CVariant::ID: {
        const CDataObject* obj = doc[v.idVal()];
        if (!obj)
            return false;
        text = obj->name();
        return true;
    }
    case CVariant::STRING:
        text = v.strVal();
        return true;
    default:
        return false;
    }
}

// CVariant2DString: the text of a value as a Tcl string. Values and names
// hold the bytes their source gave, which need not be UTF-8 (a description
// written in Latin-1, a name out of a binary listing), while a Tcl string
// must be: a script's puts of one that is not fails. Tcl's own UTF-8
// reading keeps what is UTF-8 and takes any other byte as the Latin-1
// character of its value, as Tcl does when it reads such a file.
bool variantText(const CDataDocument& doc, const CVariant& v, std::string& text)
{
    if (!variantBytes(doc, v, text))
        return false;
    if (std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; }))
        return true;
    static Tcl_Encoding utf8 = Tcl_GetEncoding(nullptr, "utf-8");
    Tcl_DString ds;
    Tcl_ExternalToUtfDString(utf8, text.data(), (int)text.size(), &ds);
    text.assign(Tcl_DStringValue(&ds), (size_t)Tcl_DStringLength(&ds));
    Tcl_DStringFree(&ds);
    return true;
}

// The object a Tcl text names. A name whose bytes are not UTF-8 reached
// the script as the Latin-1 characters of its bytes (variantText), so a
// text that names no object is tried again as those bytes: a list of
// names a command gave reads back as the same objects.
const CDataObject* findByText(const CDataDocument& doc, const char* text)
{
    if (const CDataObject* obj = doc.find(text))
        return obj;
    if (std::all_of(text, text + std::strlen(text), [](char c) { return (unsigned char)c < 0x80; }))
        return nullptr;
    static Tcl_Encoding latin1 = Tcl_GetEncoding(nullptr, "iso8859-1");
    Tcl_DString ds;
    Tcl_UtfToExternalDString(latin1, text, -1, &ds);
    const CDataObject* obj = doc.find(Tcl_DStringValue(&ds));
    Tcl_DStringFree(&ds);
    return obj;
}

void pbagFree(Tcl_Obj* obj)
{
    if (CPropertyBag* bag = bagOf(obj))
        releaseBag(bag);
    obj->internalRep.twoPtrValue.ptr1 = nullptr;
}

void pbagDup(Tcl_Obj* src, Tcl_Obj* dup)
{
    CPropertyBag* from = bagOf(src);
    CPropertyBag* copy = nullptr;
    if (from) {
        copy = new CPropertyBag(*from->m_doc);
        copy->m_values = from->m_values;
    }
    dup->internalRep.twoPtrValue.ptr1 = copy;
    dup->internalRep.twoPtrValue.ptr2 = nullptr;
    dup->typePtr = &pbagObjType;
}

void setStringRep(Tcl_Obj* obj, const char* text, size_t length)
{
    obj->bytes = Tcl_Alloc((unsigned)length + 1);
    std::memcpy(obj->bytes, text, length);
    obj->bytes[length] = '\0';
    obj->length = (int)length;
}

void pbagUpdateString(Tcl_Obj* obj)
{
    CPropertyBag* bag = bagOf(obj);
    if (!bag || bag->m_doc->HasBeenDeleted() || bag->m_values.empty()) {
        setStringRep(obj, "", 0);
        return;
    }
    std::string text;
    if (bag->m_values.size() == 1) {
        variantText(*bag->m_doc, bag->m_values[0], text);
        setStringRep(obj, text.data(), text.size());
        return;
    }
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    for (const CVariant& v : bag->m_values)
        if (variantText(*bag->m_doc, v, text))
            Tcl_DStringAppendElement(&ds, text.c_str());
    setStringRep(obj, Tcl_DStringValue(&ds), (size_t)Tcl_DStringLength(&ds));
    Tcl_DStringFree(&ds);
}

// Makes obj a "pbag" holding the bag (which already holds its reference).
void pbagObjSet(Tcl_Obj* obj, CPropertyBag* bag)
{
    if (obj->typePtr && obj->typePtr->freeIntRepProc)
        obj->typePtr->freeIntRepProc(obj);
    Tcl_InvalidateStringRep(obj);
    obj->internalRep.twoPtrValue.ptr1 = bag;
    obj->internalRep.twoPtrValue.ptr2 = nullptr;
    obj->typePtr = &pbagObjType;
}

int setBagResult(Tcl_Interp* interp, CPropertyBag* bag)
{
    Tcl_Obj* obj = Tcl_NewObj();
    pbagObjSet(obj, bag);
    Tcl_SetObjResult(interp, obj);
    return TCL_OK;
}

int errorResult(Tcl_Interp* interp, const std::string& text)
{
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), (int)text.size()));
    return TCL_ERROR;
}

// Reads a Tcl list into values: elements that name objects of the document
// become their ids, the others strings. A malformed list is Tcl's error.
int listToValues(Tcl_Interp* interp, CDataDocument& doc, Tcl_Obj* list, std::vector<CVariant>& out)
{
    int n = 0;
    Tcl_Obj** elems = nullptr;
    if (Tcl_ListObjGetElements(interp, list, &n, &elems) != TCL_OK)
        return TCL_ERROR;
    for (int i = 0; i < n; ++i) {
        const char* s = Tcl_GetString(elems[i]);
        if (const CDataObject* obj = findByText(doc, s))
            out.push_back(CVariant(obj->id()));
        else
            out.push_back(CVariant(s));
    }
    return TCL_OK;
}

// The object's own bag when it is a "pbag" of the set's document, otherwise
// a new bag read from the object as a list (created = true; the caller
// releases it).
int pbagGetCreateFromObj(CPropertySet& set, CPropertyBag*& bag, bool& created,
                         Tcl_Interp* interp, Tcl_Obj* obj)
{
    bag = nullptr;
    created = false;
    if (set.m_doc->HasBeenDeleted())
        return TCL_OK;
    if (obj->typePtr == &pbagObjType && bagOf(obj) && bagOf(obj)->m_doc == set.m_doc) {
        bag = bagOf(obj);
        return TCL_OK;
    }
    std::vector<CVariant> values;
    if (listToValues(interp, *set.m_doc, obj, values) != TCL_OK)
        return TCL_ERROR;
    bag = new CPropertyBag(*set.m_doc);
    bag->m_values = std::move(values);
    created = true;
    return TCL_OK;
}

// A new set on the set's document from a list (the caller releases it).
int psetCreate(CPropertySet& set, CPropertySet*& out, Tcl_Interp* interp, Tcl_Obj* obj)
{
    out = nullptr;
    if (set.m_doc->HasBeenDeleted())
        return TCL_OK;
    std::vector<CVariant> values;
    if (listToValues(interp, *set.m_doc, obj, values) != TCL_OK)
        return TCL_ERROR;
    out = new CPropertySet(*set.m_doc);
    for (auto& v : values)
        out->m_values.insert(v);
    return TCL_OK;
}

// ---------------------------------------------------------------------------
// Method tables and dispatch.

struct tclMethod {
    const char* word;
    Tcl_ObjCmdProc* proc;
};

std::string methodList(const tclMethod* table)
{
    std::string s = "{ ";
    for (const tclMethod* m = table; m->word; ++m)
        s += std::string(m->word) + " ";
    return s + "}";
}

int messageDispatcher(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[],
                      const tclMethod* table)
{
    std::string cmd = Tcl_GetString(objv[0]);
    if (objc < 2)
        return errorResult(interp, "wrong # args: should be " + cmd + " " + methodList(table));
    const char* word = Tcl_GetString(objv[1]);
    for (const tclMethod* m = table; m->word; ++m) {
        if (std::strcmp(m->word, word) != 0)
            continue;
        try {
            return m->proc(cd, interp, objc, objv);
        } catch (const CAllocException&) {
            return errorResult(interp, OUT_OF_MEMORY);
        } catch (const std::bad_alloc&) {
            return errorResult(interp, OUT_OF_MEMORY);
        }
    }
    return errorResult(interp, cmd + ": Invalid method: " + word + "\nValid methods are " +
                                   methodList(table));
}

int wrongArgs(Tcl_Interp* interp, Tcl_Obj* const objv[], const char* usage)
{
    Tcl_WrongNumArgs(interp, 1, objv, usage);
    return TCL_ERROR;
}

std::string pointerName(const char* prefix, const void* p)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%p", prefix, p);
    return buf;
}

int setObjCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
void _setDestroyer(ClientData cd);

// A new set command on the document; the result is its name.
int newSetCommand(Tcl_Interp* interp, CDataDocument& doc)
{
    CPropertySet* set = new CPropertySet(doc);
    std::string name = pointerName("_set_", set);
    Tcl_CreateObjCommand(interp, name.c_str(), setObjCmd, set, _setDestroyer);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(name.c_str(), -1));
    return TCL_OK;
}

// ---------------------------------------------------------------------------
// Document commands.

CDataDocument* docOf(ClientData cd)
{
    return static_cast<CDataDocument*>(cd);
}

int docSetCreate(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc != 2)
        return wrongArgs(interp, objv, "no parameters");
    return newSetCommand(interp, *docOf(cd));
}

int docInstances(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc != 2 && objc != 3)
        return wrongArgs(interp, objv, "method parameters: ?typeName? ");
    CPropertyBag* bag = new CPropertyBag(*docOf(cd));
    instances(*bag, objc == 3 ? Tcl_GetString(objv[2]) : nullptr);
    return setBagResult(interp, bag);
}

int docTypes(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc != 2)
        return wrongArgs(interp, objv, "no method parameters");
    CPropertyBag* bag = new CPropertyBag(*docOf(cd));
    docOf(cd)->typeNames(*bag);
    return setBagResult(interp, bag);
}

// A failed import: what it could not read when it says so, else the
// command's own text for the failure.
static int importError(Tcl_Interp* interp, const std::string& otherwise)
{
    std::string fault = docImportFaultTake();
    return errorResult(interp, fault.empty() ? otherwise : fault);
}

int docImport(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc != 3)
        return wrongArgs(interp, objv, "method parameters: fileName ");
    const char* path = Tcl_GetString(objv[2]);
    errno = 0;
    docImportFaultTake();
    if (docOf(cd)->import(path) != 0)
        return importError(interp, std::string("Error opening file: ") + path + importFailureText(errno));
    Tcl_ResetResult(interp);
    return TCL_OK;
}

enum enumImportSourceType { IMPORT_RAW = 0, IMPORT_RAW_NM = 1, IMPORT_RAW_SIZE = 2 };

int rawImport(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[],
              enumImportSourceType kind)
{
    if (objc != 3)
        return wrongArgs(interp, objv, "method parameters: fileName ");
    const char* argument = Tcl_GetString(objv[2]);
    CDataDocument* doc = docOf(cd);
    docImportFaultTake();
    int status = kind == IMPORT_RAW      ? doc->importRaw(argument)
                 : kind == IMPORT_RAW_NM ? doc->importRawNm(argument)
                                         : doc->importRawSize(argument);
    if (status != 0)
        return importError(interp, "Error parsing raw.");
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int docImportRaw(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return rawImport(cd, interp, objc, objv, IMPORT_RAW);
}

int docImportRawNm(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return rawImport(cd, interp, objc, objv, IMPORT_RAW_NM);
}

int docImportRawSize(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return rawImport(cd, interp, objc, objv, IMPORT_RAW_SIZE);
}

int docSize(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc != 2)
        return wrongArgs(interp, objv, "method takes no parameters");
    Tcl_SetObjResult(interp, Tcl_NewLongObj(docOf(cd)->size() - 1));
    return TCL_OK;
}

int deleteCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc != 2)
        return wrongArgs(interp, objv, "method takes no parameters");
    Tcl_DeleteCommand(interp, Tcl_GetString(objv[0]));
    Tcl_ResetResult(interp);
    return TCL_OK;
}

const tclMethod docClass[] = {
    { "setCreate", docSetCreate },
    { "instances", docInstances },
    { "types", docTypes },
    { "import", docImport },
    { "importRaw", docImportRaw },
    { "importRawNm", docImportRawNm },
    { "importRawSize", docImportRawSize },
    { "size", docSize },
    { "delete", deleteCommand },
    { nullptr, nullptr },
};

int docObjCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return messageDispatcher(cd, interp, objc, objv, docClass);
}

void _docDestroyer(ClientData cd)
{
    CDataDocument* doc = docOf(cd);
    doc->Delete();
    doc->Release();
}

// ---------------------------------------------------------------------------
// Set commands.

CPropertySet* setOf(ClientData cd)
{
    return static_cast<CPropertySet*>(cd);
}

// Every set method but delete first checks that the document still has its
// content.
bool documentGone(ClientData cd, Tcl_Interp* interp, Tcl_Obj* const objv[])
{
    if (!setOf(cd)->m_doc->HasBeenDeleted())
        return false;
    errorResult(interp, std::string(Tcl_GetString(objv[0])) +
                            ": ERROR: Parent document has been deleted.");
    return true;
}

#define SET_METHOD_START()                           \
    if (documentGone(cd, interp, objv))              \
        return TCL_ERROR;                            \
    CPropertySet& set = *setOf(cd);                  \
    CDataDocQuery query(set)

int setGet(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    SET_METHOD_START();
    if (objc != 3)
        return wrongArgs(interp, objv, "method paramaters: property_name");
    CPropertyBag* bag = new CPropertyBag(*set.m_doc);
    query.getProperty(*bag, Tcl_GetString(objv[2]));
    return setBagResult(interp, bag);
}

int setSet(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    SET_METHOD_START();
    if (objc != 4)
        return wrongArgs(interp, objv, "method paramaters: property_name");
    const char* name = Tcl_GetString(objv[2]);
    if (set.m_values.empty())
        return errorResult(interp, std::string("ERROR: Invalid property name: ;") + name);
    query.setProperty(name, Tcl_GetString(objv[3]));
    Tcl_ResetResult(interp);
    return TCL_OK;
}

enum SetListing { CONTENTS, TYPES, PROPERTIES, ATTRIBUTES };

int setListing(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], SetListing what)
{
    SET_METHOD_START();
    if (objc != 2)
        return wrongArgs(interp, objv, "no method parameters");
    CPropertyBag* bag = new CPropertyBag(*set.m_doc);
    switch (what) {
    case CONTENTS: query.contents(*bag); break;
    case TYPES: query.typeNames(*bag); break;
    case PROPERTIES: query.propertyNames(*bag); break;
    case ATTRIBUTES: query.attributeNames(*bag); break;
    }
    return setBagResult(interp, bag);
}

int setContents(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return setListing(cd, interp, objc, objv, CONTENTS);
}

int setTypes(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return setListing(cd, interp, objc, objv, TYPES);
}

int setProperties(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return setListing(cd, interp, objc, objv, PROPERTIES);
}

int setAttributes(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return setListing(cd, interp, objc, objv, ATTRIBUTES);
}

int setInstances(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    SET_METHOD_START();
    if (objc != 2 && objc != 3)
        return wrongArgs(interp, objv, "method parameters: ?typeName? ");
    CPropertyBag* bag = new CPropertyBag(*set.m_doc);
    query.instances(*bag, objc == 3 ? Tcl_GetString(objv[2]) : nullptr);
    return setBagResult(interp, bag);
}

int setSetCreate(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    SET_METHOD_START();
    (void)query;
    if (objc != 2)
        return wrongArgs(interp, objv, "no parameters expected");
    return newSetCommand(interp, *set.m_doc);
}

int setAssign(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    SET_METHOD_START();
    (void)query;
    if (objc != 3)
        return wrongArgs(interp, objv, "method paramaters: <node list>");
    CPropertyBag* bag = nullptr;
    bool created = false;
    if (pbagGetCreateFromObj(set, bag, created, interp, objv[2]) != TCL_OK)
        return TCL_ERROR;
    if (bag) {
        set = *bag;
        if (created)
            releaseBag(bag);
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(pointerName("_set_", &set).c_str(), -1));
    return TCL_OK;
}

// "&" intersection, "+" union, "-" difference, "^" symmetric difference of the
// set and a list; the set itself is not changed.
int setBinaryOp(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    SET_METHOD_START();
    (void)query;
    if (objc < 3)
        return wrongArgs(interp, objv, "binary set operation: operator list");
    CPropertySet* other = nullptr;
    if (psetCreate(set, other, interp, objv[2]) != TCL_OK)
        return TCL_ERROR;
    CPropertyBag* bag = new CPropertyBag(*set.m_doc);
    auto out = std::back_inserter(bag->m_values);
    const auto& a = set.m_values;
    const auto& b = other->m_values;
    switch (Tcl_GetString(objv[1])[0]) {
    case '&': std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), out); break;
    case '+': std::set_union(a.begin(), a.end(), b.begin(), b.end(), out); break;
    case '-': std::set_difference(a.begin(), a.end(), b.begin(), b.end(), out); break;
    default: std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), out); break;
    }
    releaseSet(other);
    return setBagResult(interp, bag);
}

int setSize(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    SET_METHOD_START();
    (void)query;
    if (objc != 2)
        return wrongArgs(interp, objv, "method takes no parameters");
    Tcl_SetObjResult(interp, Tcl_NewLongObj((long)set.m_values.size()));
    return TCL_OK;
}

const tclMethod psetClass[] = {
    { "get", setGet },
    { "set", setSet },
    { "contents", setContents },
    { "instances", setInstances },
    { "types", setTypes },
    { "properties", setProperties },
    { "attributes", setAttributes },
    { "setCreate", setSetCreate },
    { "=", setAssign },
    { "&", setBinaryOp },
    { "-", setBinaryOp },
    { "+", setBinaryOp },
    { "^", setBinaryOp },
    { "size", setSize },
    { "delete", deleteCommand },
    { nullptr, nullptr },
};

int setObjCmd(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return messageDispatcher(cd, interp, objc, objv, psetClass);
}

void _setDestroyer(ClientData cd)
{
    releaseSet(setOf(cd));
}

// ---------------------------------------------------------------------------
// docCreate

std::string schemaList()
{
    std::string s = "{ ";
    if (pName2DSchema)
        for (auto& p : *pName2DSchema)
            s += std::string(p.first) + " ";
    return s + "}";
}

int docCreateCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc < 2)
        return errorResult(interp, "wrong # args: should be \"docCreate <one of  " + schemaList() + ">\"");
    const char* name = Tcl_GetString(objv[1]);
    auto it = pName2DSchema->find(name);
    if (it == pName2DSchema->end() || !it->second->schema)
        return errorResult(interp, "docCreate : arg1 not a valid schema name.  Must be one of " +
                                       schemaList());
    try {
        CDataDocument* doc = CDataDocument::createDocument(*it->second->schema);
        ++doc->m_nRefCount;
        std::string cmd = pointerName("_doc_", doc);
        Tcl_CreateObjCommand(interp, cmd.c_str(), docObjCmd, doc, _docDestroyer);
        Tcl_SetObjResult(interp, Tcl_NewStringObj(cmd.c_str(), -1));
        return TCL_OK;
    } catch (const CAllocException&) {
        return errorResult(interp, OUT_OF_MEMORY);
    } catch (const std::bad_alloc&) {
        return errorResult(interp, OUT_OF_MEMORY);
    }
}

} // namespace

void docTclInstall()
{
    Tcl_RegisterObjType(&pbagObjType);
}

void docTclCommand(Tcl_Interp* interp)
{
    Tcl_CreateObjCommand(interp, "docCreate", docCreateCmd, nullptr, nullptr);
}

// The library calls Tcl through its own stub table, which the registration
// sets from the interpreter of the plug-in being loaded.
int docTclStubs(Tcl_Interp* interp)
{
    return Tcl_InitStubs(interp, "8.6", 0) ? 0 : -1;
}
