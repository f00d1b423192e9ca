// Input of the generated scanners, the import record and how a parsed block
// definition is applied to a document.
#include "docmodel/docModel.h"
#include "docmodel/docParserStack.h"
#include "docInternal.h"

#include <cstdlib>
#include <cstring>

CInputManager g_imInputManager;
CCursor* pCursor = nullptr;

// ---------------------------------------------------------------------------
// CInputManager

void CInputManager::Clean()
{
    m_enumSource = IM_NOTSET;
    m_file = nullptr;
    m_start = m_pos = m_end = nullptr;
    m_finalLineBreak = false;
    m_lastByte = '\n';
}

void CInputManager::SetFile(FILE* file)
{
    Clean();
    m_file = file;
    m_enumSource = IM_FILE;
}

void CInputManager::SetBuffer(const char* text)
{
    Clean();
    if (!text)
        text = "";
    m_start = m_pos = text;
    m_end = text + std::strlen(text);
    m_enumSource = IM_BUFFER;
}

void CInputManager::YYInput(char* buffer, int& count, int maximum)
{
    DOC_ASSERT(m_enumSource != IM_NOTSET, "docCursor");
    count = 0;
    if (maximum <= 0)
        return;
    if (m_enumSource == IM_FILE) {
        size_t n = std::fread(buffer, 1, (size_t)maximum, m_file);
        count = (int)n;
        if (n > 0) {
            m_lastByte = buffer[n - 1];
        } else if (m_lastByte != '\n' && !m_finalLineBreak) {
            // A file whose last line has no line break (an editor's, a
            // script's printf) ends as a text in memory does: its last line
            // is read, not lost to a syntax error at the end of the file.
            m_finalLineBreak = true;
            buffer[0] = '\n';
            count = 1;
        }
        return;
    }
    if (m_pos < m_end) {
        size_t n = (size_t)(m_end - m_pos);
        if (n > (size_t)maximum)
            n = (size_t)maximum;
        std::memcpy(buffer, m_pos, n);
        m_pos += n;
        count = (int)n;
        return;
    }
    // A text in memory ends with a line break of its own, so that its last
    // line is complete even when the text lacks one.
    if (!m_finalLineBreak) {
        m_finalLineBreak = true;
        buffer[0] = '\n';
        count = 1;
    }
}

// ---------------------------------------------------------------------------
// CCursor

CCursor::CCursor(const char* sourceName)
    : m_line(1), m_source(sourceName ? sourceName : ""), m_properties(nullptr) {}

CCursor::~CCursor()
{
    delete m_properties;
}

void CCursor::message(const char* kind, int code, const char* text)
{
    m_tally.noteFault(m_line, text);
    std::printf("%s(%d) : %s %d: %s\n", m_source.c_str(), m_line, kind, code, text ? text : "");
    std::fflush(stdout);
}

void CCursor::warning(int code, const char* text) { message("warning", code, text); }
void CCursor::error(int code, const char* text) { message("error", code, text); }
void CCursor::fatalError(int code, const char* text) { message("fatal error", code, text); }

void CCursor::commit()
{
    std::printf("type(%s)\nname(%s)\n-----------------\n", m_type.c_str(), m_name.c_str());
    if (m_properties)
        for (auto& p : *m_properties)
            std::printf("prop_name(%s)\nvalue(%s)\n", p.first.c_str(), p.second.c_str());
    std::printf("\n");
    std::fflush(stdout);
    delete m_properties;
    m_properties = nullptr;
}

// ---------------------------------------------------------------------------
// CDocCursor

CDocCursor::CDocCursor(CDataDocument& doc, const char* sourceName)
    : CCursor(sourceName), m_doc(doc), m_schema(doc.getSchema()) {}

static std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

void CDocCursor::commit()
{
    CPropertyMap* props = m_properties;
    m_properties = nullptr;
    CPropertyMap empty;
    const CPropertyMap& map = props ? *props : empty;

    const CDataType* type = m_schema->findType(m_type.c_str());
    if (!type) {
        warning(0, ("Unknown object type " + quoted(m_type)).c_str());
    } else if (m_name.empty()) {
        // The parser has reported the missing name; there is nothing to define.
    } else if (m_name == ".") {
        warning(0, ("The name \".\" is the document itself; definition of " + quoted(m_type) +
                    " skipped").c_str());
    } else if (!type->record().constructor) {
        warning(0, ("Objects of type " + quoted(m_type) + " cannot be defined; " +
                    quoted(m_name) + " skipped").c_str());
    } else {
        CDataObject* obj = m_doc.findCreate(m_name.c_str(), type);
        if (obj && obj->type() != type) {
            warning(0, ("Object " + quoted(m_name) + " is a " +
                        quoted(CDataDocument::typeName(*obj->type())) + ", not a " +
                        quoted(m_type) + "; its properties are skipped").c_str());
        } else if (obj) {
            ++m_tally.records;
            for (auto& p : map) {
                const CPropertyType* pt = m_doc.findPropertyType(*type, p.first.c_str());
                if (pt)
                    m_doc.setProperty(*pt, *obj, p.second.c_str());
                else
                    warning(0, ("Unknown object property " + quoted(p.first)).c_str());
            }
        }
    }
    delete props;
}

// ---------------------------------------------------------------------------
// Imports

int CDataDocument::importBlocks(FILE* file, const char* text, const char* sourceName, CImportTally* tally)
{
    CDocCursor cursor(*this, sourceName);
    pCursor = &cursor;
    if (file)
        g_imInputManager.SetFile(file);
    else
        g_imInputManager.SetBuffer(text);
    docScanRestart();
    int result = yydocparse();
    g_imInputManager.Clean();
    pCursor = nullptr;
    if (tally)
        *tally = cursor.m_tally;
    return result;
}

void yydocerror(const char* text)
{
    if (pCursor)
        pCursor->error(100, text);
}

// ---------------------------------------------------------------------------
// Parser stacks

void docParserStackGrow(DocParserStack& keep, void** states, long stateBytes, size_t stateSize,
                        void** values, long valueBytes, size_t valueSize, long* size,
                        void (*report)(const char*))
{
    if (*size >= DOC_PARSER_MAXDEPTH) {
        report("yacc stack overflow");
        return;
    }
    long grown = *size + *size / 2;
    if (grown > DOC_PARSER_MAXDEPTH)
        grown = DOC_PARSER_MAXDEPTH;
    if (keep.capacity < grown) {
        bool inKeep = (*states == keep.states);
        void* s = std::realloc(keep.states, (size_t)grown * stateSize);
        if (!s) {
            report("yyparse: memory exhausted");
            return;
        }
        keep.states = s;
        void* v = std::realloc(keep.values, (size_t)grown * valueSize);
        if (!v) {
            report("yyparse: memory exhausted");
            if (inKeep)
                *states = keep.states;
            return;
        }
        keep.values = v;
        keep.capacity = grown;
        if (inKeep) {
            *states = keep.states;
            *values = keep.values;
            *size = grown;
            return;
        }
    }
    if (*states != keep.states) {
        std::memmove(keep.states, *states, (size_t)stateBytes);
        std::memmove(keep.values, *values, (size_t)valueBytes);
    }
    *states = keep.states;
    *values = keep.values;
    *size = grown;
}
