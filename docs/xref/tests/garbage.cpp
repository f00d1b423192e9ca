// Feeds a generated corpus of garbage to the three listing and source
// readers (block format, symbol listing, size listing), as texts and as
// files: binary bytes, endless lines, unbalanced braces and valid sources
// cut at every position or with bytes changed. Built with the address and
// undefined-behaviour sanitizers, it passes when every input ends with
// messages only. The block reader's messages (standard output) go to
// /dev/null; the listing readers' messages and any sanitizer report go to
// standard error, which the test keeps in a log and shows on failure.
#include "compRefDoc.h"
#include "modRefDoc.h"

#include <tcl.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kBlock =
    "/* comment */\nFolder f {\n  NAME net\n  CHILDREN c1 c2 \\\n   c3\n}\n"
    "Component c1 {\nMODULES a.o b.o\nLINK_SYMS s1\nSYNOPSIS  text  \n}\n"
    "Selection sel {\nCOUNT 1\nCHILDREN c2\n}\nModule m {\n}\n";
const char* const kNm =
    "\na.o:\n0000000000000010 T main\n                 U printf\n0000000000000004 C buf\n"
    "0000000000000000 W weak\n0000000000000008 t local\n\nb.o:\nNo symbols in \"b.o\".\n\n"
    "c.o:\n00000020 D data\n";
const char* const kSize =
    "   text\t   data\t    bss\t    dec\t    hex\tfilename\n"
    "     90\t      0\t      0\t     90\t     5a\ta.o (ex lib.a)\n"
    "      1\t      2\t      3\t      6\t      6\tc.o\n";

struct Plugins {
    CDataDocument* comp;
    CDataDocument* mod;
};

CDataDocument* newDocument(DSchema& schema)
{
    CDataDocument* d = schema.schema->createDocument();
    ++d->m_nRefCount;
    return d;
}

std::string g_dir;
int g_files = 0;

std::string writeTemp(const std::string& data, const char* suffix)
{
    std::string path = g_dir + "/in" + std::to_string(g_files++) + suffix;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(2);
    }
    if (write(fd, data.data(), data.size()) != (ssize_t)data.size())
        std::exit(2);
    close(fd);
    return path;
}

size_t g_inputs = 0;

// One input through every reader, in fresh documents and in documents that
// already hold objects.
void feed(const std::string& data, Plugins& p)
{
    ++g_inputs;
    std::string text(data.c_str());   // the raw readers take C strings
    CDataDocument* comp = newDocument(CCompRefDocument::m_schemaData);
    CDataDocument* mod = newDocument(CModRefDocument::m_schemaData);
    for (CDataDocument* d : { comp, mod, p.comp, p.mod }) {
        d->importRaw(text.c_str());
        d->importRawNm(text.c_str());
        d->importRawSize(text.c_str());
    }
    std::string block = writeTemp(data, ".cdf");
    std::string nm = writeTemp(data, ".nm");
    std::string siz = writeTemp(data, ".SiZ");
    comp->import(block.c_str());
    mod->import(nm.c_str());
    mod->import(siz.c_str());
    p.mod->import(nm.c_str());
    unlink(block.c_str());
    unlink(nm.c_str());
    unlink(siz.c_str());
    comp->Release();
    mod->Release();
}

} // namespace

int main()
{
    char dirTemplate[] = "/tmp/docgarbage-XXXXXX";
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp ? tmp : "/tmp") + "/docgarbage-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()) && !mkdtemp(dirTemplate))
        return 2;
    g_dir = buf.data();

    Tcl_Interp* interp = Tcl_CreateInterp();
    if (Comprefdoc_Init(interp) != TCL_OK || Modrefdoc_Init(interp) != TCL_OK)
        return 2;

    int report = dup(1);
    if (!std::freopen("/dev/null", "w", stdout))
        return 2;

    Plugins p{ newDocument(CCompRefDocument::m_schemaData), newDocument(CModRefDocument::m_schemaData) };
    std::mt19937 rng(20261217);

    // Binary bytes.
    for (int i = 0; i < 60; ++i) {
        std::string s(rng() % 3000, '\0');
        for (char& c : s)
            c = (char)(rng() & 0xff);
        feed(s, p);
    }
    // Endless lines, in each reader's favourite characters.
    for (const char* unit : { "x", " ", "0", "{", "}", "\\", "/*", "(", ")", "\"", ":" }) {
        std::string s;
        while (s.size() < 40000)   // beyond the scanners' 16 KiB buffers
            s += unit;
        feed(s, p);
        feed("Folder f {\nSYNOPSIS " + s, p);
        feed("a.o:\n00000010 T " + s, p);
        feed("h\n1 2 3 " + s, p);
    }
    // Unbalanced braces and definitions nested without end.
    feed(std::string(50000, '{'), p);
    feed(std::string(50000, '}'), p);
    {
        std::string s;
        for (int i = 0; i < 5000; ++i)
            s += "Component c" + std::to_string(i) + " {\n";
        feed(s, p);
        std::string t;
        for (int i = 0; i < 5000; ++i)
            t += "Folder f { CHILDREN a }\n";
        feed(t, p);
    }
    // A name defined again with another type (its properties must not reach
    // the other class's fields) and the document's own name in a role.
    feed("Module x {\n}\nSelection x {\nCOUNT 3\nARCHIVE a\nNAME n\n}\n", p);
    feed("Component c {\nMODULES . m\nLINK_SYMS .\n}\nFolder . {\n}\n", p);
    feed("Module s.o {\n}\n", p);
    feed("s.o:\n00000010 T s.o\n", p);

    // Valid sources cut at every position, and with changed bytes.
    for (const char* source : { kBlock, kNm, kSize }) {
        std::string s(source);
        for (size_t cut = 0; cut <= s.size(); ++cut)
            feed(s.substr(0, cut), p);
        for (int i = 0; i < 80; ++i) {
            std::string t = s;
            for (int k = 0; k < 4; ++k)
                t[rng() % t.size()] = (char)(rng() & 0xff);
            feed(t, p);
        }
    }

    p.comp->Release();
    p.mod->Release();
    Tcl_DeleteInterp(interp);
    rmdir(g_dir.c_str());
    std::string done = "fed " + std::to_string(g_inputs) + " inputs to the readers\n";
    if (write(report, done.data(), done.size()) < 0)
        return 2;
    return 0;
}
