// Module/symbol cross-reference schema: which object modules import, export
// and declare which symbols, read from symbol listings (nm style) and size
// listings (size style).
#ifndef XREF_MODREFDOC_H
#define XREF_MODREFDOC_H

#include "docmodel/docModel.h"

#include <string>
#include <vector>

class CModRefDocument : public CDataDocument {
public:
    CModRefDocument();
    const CDataType* type() const override;
    int import(const char* path) override;
    int importRawSize(const char* text) override;
    int importRawNm(const char* text) override;
    static CDataDocument* createDocument();

    static DSchema m_schemaData;
    static DDataType* m_types[];
    static DAssociation** m_graphs[];
    static DDataType m_typeData;
    static DAttribute m_attributes[];

    CVariant m_toolchain;
};

class CModRefObject : public CDataObject {
public:
    CModRefObject(long id, const char* name);
    CVariant m_size;
};

class CModRefModule : public CModRefObject {
public:
    using CModRefObject::CModRefObject;
    static CDataObject* create(long id, const char* name);
    const CDataType* type() const override { return m_typeData.type; }
    static DDataType m_typeData;
    static DAttribute m_attributes[];
    CVariant m_textSize, m_dataSize, m_bssSize;
};

class CModRefSymbol : public CModRefObject {
public:
    using CModRefObject::CModRefObject;
    static CDataObject* create(long id, const char* name);
    const CDataType* type() const override { return m_typeData.type; }
    static DDataType m_typeData;
    static DAttribute m_attributes[];
};

// What the symbol-listing reader knows while it reads one listing.
class CModRefParser {
public:
    enum Kind { NM = 0, SIZE = 1, BY_NAME = 2 };
    explicit CModRefParser(CModRefDocument& doc);

    // Reads the open file, or else the text itself, as a listing of the kind.
    static int parse(CModRefDocument& doc, FILE* file, const char* nameOrText, int kind);

    void module(const char* name);
    void symbol(const char* name);
    // One symbol line: its value (or null), type letter and name.
    void symbolLine(const char* value, int letter, const char* name);

    CModRefDocument& m_doc;
    CModRefModule* m_module;
    CModRefSymbol* m_symbol;
    std::string m_sizeText;
    const CPropertyType* m_relation;
    const CDataType* m_moduleType;
    const CDataType* m_symbolType;
    const CPropertyType* m_declares;
    const CPropertyType* m_exports;
    const CPropertyType* m_imports;
};

extern CModRefParser* ModRefParser;

// What the size-listing reader knows: the document it fills.
class CSizeHeader {
public:
    void ProcessLine(const char* text, const char* data, const char* bss, const char* moduleName);
    CModRefDocument* m_doc = nullptr;
};

extern CSizeHeader g_sizeh;
extern CInputManager g_imNmInputManager;
extern CInputManager g_imSizeInputManager;

// The generated readers.
int yymodrefparse();
void yymodreferror(const char* text);
void modRefNmRestart();
int yymodrefsizeparse();
void yymodrefsizeerror(const char* text);
void modRefSizeRestart();

// Messages of both readers: "line N: message: last token".
void modRefNmMessage(const char* text);
void modRefSizeMessage(const char* text);
// A module that a size listing names and the document lacks: the first is
// kept with its message, the rest counted (told once, when the parse ends).
void modRefSizeMissing(const char* moduleName);

// What one listing parse read, for the import's result: the records it
// made (module headers and symbol lines of a symbol listing, the size
// lines applied), its first fault, and the modules a size listing named
// that the document lacks. Reset at the start of each parse.
struct CModRefTally : CImportTally {
    long missing = 0;
    std::vector<std::string> firstMissing;  // the first few of them
    std::string missingMessage;             // the first one's message line
};
extern CModRefTally g_modRefTally;
// Notes a reader's message at `line` as a fault of this parse.
void modRefFault(int line, const char* text);
// Tells that a NUL byte of a listing file at `line` ends it there.
void modRefNulEnd(int line);

extern "C" int Modrefdoc_Init(Tcl_Interp* interp);

#endif
