// The module/symbol cross-reference schema plug-in: schema records, document
// and object classes, attribute accessors and the two listing readers'
// actions.
#include "modRefDoc.h"
#include "docmodel/docAccessors.h"

#include <tcl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

CModRefParser* ModRefParser = nullptr;
CModRefTally g_modRefTally;
CSizeHeader g_sizeh;
CInputManager g_imNmInputManager;
CInputManager g_imSizeInputManager;

// ---------------------------------------------------------------------------
// Attribute accessors.

DOC_ACCESSORS(CModRefModule, Size, m_size)
DOC_ACCESSORS(CModRefModule, TextSize, m_textSize)
DOC_ACCESSORS(CModRefModule, DataSize, m_dataSize)
DOC_ACCESSORS(CModRefModule, BssSize, m_bssSize)
DOC_ACCESSORS(CModRefSymbol, Size, m_size)
DOC_ACCESSORS(CModRefDocument, Toolchain, m_toolchain)

#define ATTR(name, Class, Word) DOC_ATTR(name, Class, Word)
#define ATTR_END DOC_ATTR_END

DAttribute CModRefModule::m_attributes[] = {
    ATTR("size", CModRefModule, Size), ATTR("textSize", CModRefModule, TextSize),
    ATTR("dataSize", CModRefModule, DataSize), ATTR("bssSize", CModRefModule, BssSize), ATTR_END,
};
DAttribute CModRefSymbol::m_attributes[] = { ATTR("size", CModRefSymbol, Size), ATTR_END };
DAttribute CModRefDocument::m_attributes[] = { ATTR("toolchain", CModRefDocument, Toolchain), ATTR_END };

// ---------------------------------------------------------------------------
// Schema records.

static DAssociationEnd imports = { nullptr, 0, "imports", &CModRefSymbol::m_typeData };
static DAssociationEnd importedBy = { nullptr, 0, "importedBy", nullptr };
static DAssociationEnd exports = { nullptr, 0, "exports", &CModRefSymbol::m_typeData };
static DAssociationEnd exportedBy = { nullptr, 0, "exportedBy", nullptr };
static DAssociationEnd declares = { nullptr, 0, "declares", &CModRefSymbol::m_typeData };
static DAssociationEnd declaredBy = { nullptr, 0, "declaredBy", nullptr };
static DAssociationEnd uses = { nullptr, 0, "uses", nullptr };
static DAssociationEnd users = { nullptr, 0, "users", nullptr };

static DAssociation imports_importedBy = { &imports, &importedBy };
static DAssociation exports_exportedBy = { &exports, &exportedBy };
static DAssociation declares_declaredBy = { &declares, &declaredBy };
static DAssociation uses_users = { &uses, &users };

static DAssociation* modules2symbols[] = {
    &imports_importedBy, &exports_exportedBy, &declares_declaredBy, &uses_users, nullptr,
};

static DAssociationEnd* moduleEnds[] = { &imports, &exports, &declares, &uses, &users, nullptr };
static DAssociationEnd* symbolEnds[] = { &importedBy, &exportedBy, &declaredBy, nullptr };
static DAssociationEnd* documentEnds[] = { nullptr };

DDataType CModRefModule::m_typeData = {
    nullptr, "Module", &CModRefModule::create, moduleEnds, CModRefModule::m_attributes
};
DDataType CModRefSymbol::m_typeData = {
    nullptr, "Symbol", &CModRefSymbol::create, symbolEnds, CModRefSymbol::m_attributes
};
DDataType CModRefDocument::m_typeData = {
    nullptr, "ModRefDocument", nullptr, documentEnds, CModRefDocument::m_attributes
};

DDataType* CModRefDocument::m_types[] = {
    &CModRefModule::m_typeData, &CModRefSymbol::m_typeData, &CModRefDocument::m_typeData, nullptr,
};
DAssociation** CModRefDocument::m_graphs[] = { modules2symbols, nullptr };

DSchema CModRefDocument::m_schemaData = {
    nullptr, "ModRefDoc", &CModRefDocument::createDocument, CModRefDocument::m_types,
    CModRefDocument::m_graphs,
};

// ---------------------------------------------------------------------------
// Classes.

CModRefDocument::CModRefDocument() : CDataDocument(*m_schemaData.schema) {}

CDataDocument* CModRefDocument::createDocument()
{
    return new CModRefDocument;
}

const CDataType* CModRefDocument::type() const
{
    return m_typeData.type;
}

int CModRefDocument::import(const char* path)
{
    if (!path)
        return -1;
    FILE* file = openImportFile(path);
    if (!file)
        return -1;
    CModRefParser::parse(*this, file, path, CModRefParser::BY_NAME);
    std::fclose(file);
    // A file that gave no record but faults is no listing of its kind (a
    // binary, a size listing read before its symbols): the script hears of
    // it instead of going on with an empty document. Nothing was recorded,
    // so the document is as it was.
    if (g_modRefTally.failIfNothingRead(std::string("Error reading file: ") + path))
        return -1;
    return 0;
}

// The raw forms take the listing text itself; a text that gave nothing
// fails as a file does, naming which listing it was taken for.
int CModRefDocument::importRawNm(const char* text)
{
    CModRefParser::parse(*this, nullptr, text, CModRefParser::NM);
    return g_modRefTally.failIfNothingRead("Error parsing raw: the symbol listing") ? -1 : 0;
}

int CModRefDocument::importRawSize(const char* text)
{
    CModRefParser::parse(*this, nullptr, text, CModRefParser::SIZE);
    return g_modRefTally.failIfNothingRead("Error parsing raw: the size listing") ? -1 : 0;
}

// A new object's size is the size text of the symbol line being read.
CModRefObject::CModRefObject(long id, const char* name)
    : CDataObject(id, name), m_size(ModRefParser ? ModRefParser->m_sizeText.c_str() : "") {}

CDataObject* CModRefModule::create(long id, const char* name)
{
    return new CModRefModule(id, name);
}

CDataObject* CModRefSymbol::create(long id, const char* name)
{
    return new CModRefSymbol(id, name);
}

// ---------------------------------------------------------------------------
// The symbol-listing reader's actions.

CModRefParser::CModRefParser(CModRefDocument& doc)
    : m_doc(doc), m_module(nullptr), m_symbol(nullptr), m_relation(nullptr),
      m_moduleType(CModRefModule::m_typeData.type), m_symbolType(CModRefSymbol::m_typeData.type),
      m_declares(m_moduleType->findPropertyType("declares")),
      m_exports(m_moduleType->findPropertyType("exports")),
      m_imports(m_moduleType->findPropertyType("imports")) {}

static bool endsInSiz(const char* name)
{
    size_t n = name ? std::strlen(name) : 0;
    return n >= 4 && strcasecmp(name + n - 4, ".siz") == 0;
}

void modRefFault(int line, const char* text)
{
    g_modRefTally.noteFault(line, text);
}

void modRefNulEnd(int line)
{
    const char* text = "a NUL byte (\\x00) ends the listing: the rest of the file is not read";
    std::fprintf(stderr, "line %d: %s\n", line, text);
    modRefFault(line, text);
}

// The modules of a size listing that the document lacks, told once: one
// line per module made thousands of lines for a listing read before its
// symbols. A single one keeps its own line.
static void tellMissing(const char* source)
{
    const CModRefTally& t = g_modRefTally;
    if (t.missing == 1) {
        std::fputs(t.missingMessage.c_str(), stderr);
    } else if (t.missing > 1) {
        std::string names;
        for (const std::string& n : t.firstMissing)
            names += (names.empty() ? "" : ", ") + docShown(n, DOC_SHOW_TEXT);
        std::fprintf(stderr, "%ld modules of %s are not in the document; first: %s\n", t.missing, source,
                     names.c_str());
    }
}

// A listing text that a script gave ends where it holds a NUL: a text is
// read as far as its terminating NUL. Tcl hands a NUL within a string as
// the two bytes C0 80, which the readers would take into a name and print
// raw in their messages (a box, or nothing, on the terminal). The text is
// read up to the start of that line, so that no name is cut short, and
// the end is told like the readers' messages, as a fault of the parse.
struct NulEnd {
    std::string head;    // what is read
    int line = 0;        // the line of the NUL, 0 when the text has none
    std::string message;
};

static long utf8Chars(const char* from, const char* to)
{
    long n = 0;
    for (const char* c = from; c < to; c++)
        n += ((unsigned char)*c & 0xC0) != 0x80;
    return n;
}

static NulEnd nulEnd(const char* text)
{
    NulEnd end;
    const char* nul = text ? std::strstr(text, "\xC0\x80") : nullptr;
    if (!nul)
        return end;
    const char* lineStart = nul;
    while (lineStart > text && lineStart[-1] != '\n')
        lineStart--;
    end.head.assign(text, lineStart);
    end.line = 1 + (int)std::count(text, lineStart, '\n');
    const long rest = utf8Chars(lineStart, lineStart + std::strlen(lineStart));
    end.message = "a NUL byte (\\x00) at character " + std::to_string(utf8Chars(lineStart, nul) + 1) +
                  " ends the text: this line and the rest (" + std::to_string(rest) +
                  (rest == 1 ? " character" : " characters") + ") are not read";
    return end;
}

int CModRefParser::parse(CModRefDocument& doc, FILE* file, const char* nameOrText, int kind)
{
    if (kind == BY_NAME)
        kind = endsInSiz(nameOrText) ? SIZE : NM;
    g_modRefTally = CModRefTally();
    const NulEnd nul = file ? NulEnd() : nulEnd(nameOrText);
    const char* text = nul.line ? nul.head.c_str() : nameOrText;
    auto tellNul = [&nul]() {
        if (!nul.line)
            return;
        std::fprintf(stderr, "line %d: %s\n", nul.line, nul.message.c_str());
        modRefFault(nul.line, nul.message.c_str());
    };
    int result;
    if (kind == SIZE) {
        g_sizeh.m_doc = &doc;
        if (file)
            g_imSizeInputManager.SetFile(file);
        else
            g_imSizeInputManager.SetBuffer(text);
        modRefSizeRestart();
        result = yymodrefsizeparse();
        g_imSizeInputManager.Clean();
        g_sizeh.m_doc = nullptr;
        tellNul();
        tellMissing(file ? nameOrText : "the size listing");
        return result;
    }
    CModRefParser parser(doc);
    ModRefParser = &parser;
    if (file)
        g_imNmInputManager.SetFile(file);
    else
        g_imNmInputManager.SetBuffer(text);
    modRefNmRestart();
    result = yymodrefparse();
    g_imNmInputManager.Clean();
    ModRefParser = nullptr;
    tellNul();
    return result;
}

void CModRefParser::module(const char* name)
{
    // A name that already belongs to a symbol is no module.
    m_module = dynamic_cast<CModRefModule*>(m_doc.findCreate(name, m_moduleType));
    if (m_module)
        g_modRefTally.records++;
}

void CModRefParser::symbol(const char* name)
{
    m_symbol = dynamic_cast<CModRefSymbol*>(m_doc.findCreate(name, m_symbolType));
    if (!m_symbol)
        return;
    g_modRefTally.records++;
    if (!m_sizeText.empty()) {
        const char* current = m_symbol->m_size.getTag() == CVariant::STRING
                                  ? m_symbol->m_size.strVal() : "";
        if (!*current ||
            std::strtol(current, nullptr, 16) < std::strtol(m_sizeText.c_str(), nullptr, 16))
            m_symbol->m_size = m_sizeText.c_str();
    }
    if (m_module && m_relation)
        m_doc.associate(*m_relation, *m_module, *m_symbol);
}

void CModRefParser::symbolLine(const char* value, int letter, const char* name)
{
    const CPropertyType* relation;
    bool weak = false;
    if (letter == 'U')
        relation = m_imports;
    else if (letter == 'C')
        relation = m_declares;
    else if (letter == 'W') {
        relation = m_declares;
        weak = true;
    } else if (letter >= 'A' && letter <= 'Z')
        relation = m_exports;
    else
        return;   // local symbols are not recorded
    m_sizeText = value ? std::string("0x") + value : std::string();
    if (weak)
        m_sizeText = "0x0";
    m_relation = relation;
    symbol(name);
}

// ---------------------------------------------------------------------------
// The size-listing reader's action.

void CSizeHeader::ProcessLine(const char* text, const char* data, const char* bss,
                              const char* moduleName)
{
    CModRefModule* module = m_doc ? dynamic_cast<CModRefModule*>(m_doc->find(moduleName)) : nullptr;
    if (!module) {
        modRefSizeMissing(moduleName);
        return;
    }
    g_modRefTally.records++;
    module->m_textSize = text;
    module->m_dataSize = data;
    module->m_bssSize = bss;
}

extern "C" int Modrefdoc_Init(Tcl_Interp* interp)
{
    if (!Tcl_InitStubs(interp, "8.6", 0))
        return TCL_ERROR;
    return docRegisterSchema(interp, CModRefDocument::m_schemaData);
}
