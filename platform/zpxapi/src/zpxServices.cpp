// Direct calls with a ready-made answer: the target's byte order, facts of
// the CPU table, disassembly, module symbol lists and object-module loads.
// Long answers come from the server in batches; these calls join them.
#include "zpxInternal.h"
#include "cpuTable.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace zpxi {

uint32_t request(HZPX h, uint32_t proc, void *in, void *out)
{
    return requestWith(h, proc, in, nullptr, out);
}

uint32_t requestWith(HZPX h, uint32_t proc, void *in, ZPX_XDR_RTN xdrOut, void *out)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return ZPX_ERR_API_INVALID_HANDLE;
    }
    if (!h->attached || h->ex == nullptr) {
        setErr(h, ZPX_ERR_API_NOT_CONNECTED);
        return ZPX_ERR_API_NOT_CONNECTED;
    }
    const ZPX_PROC_DESC *d = zpxProcDescGet(proc);
    if (d == nullptr) {
        setErr(h, ZPX_ERR_EXCHANGE_REQUEST_UNSUPPORTED);
        return ZPX_ERR_EXCHANGE_REQUEST_UNSUPPORTED;
    }
    if (xdrOut == nullptr)
        xdrOut = d->xdrOut;
    *static_cast<ZPX_CORE *>(in) = h->core;
    uint32_t err = 0;
    if (zpxExchangeRaw(h->ex, proc, d->xdrIn, in, xdrOut, out) != 0) {
        err = zpxExchangeErrGet(h->ex);
        if (err == 0)
            err = ZPX_ERR_EXCHANGE;
    } else {
        err = static_cast<ZPX_CORE *>(out)->errCode;
    }
    if (err != 0) {
        xdr_free(reinterpret_cast<xdrproc_t>(xdrOut), static_cast<char *>(out));
        memset(out, 0, sizeof(ZPX_CORE));
        setErr(h, err);
    }
    return err;
}

}  // namespace zpxi

using namespace zpxi;

namespace {

char *dup(const char *s)
{
    return strdup(s != nullptr ? s : "");
}

// A symbol chain in storage of our own (the caller's to keep), appended
// at *tail.
bool symbolsCopy(const ZPX_SYMBOL *s, ZPX_SYMBOL ***tail)
{
    for (; s != nullptr; s = s->next) {
        auto *c = static_cast<ZPX_SYMBOL *>(calloc(1, sizeof(ZPX_SYMBOL)));
        if (c == nullptr)
            return false;
        *c = *s;
        c->next = nullptr;
        c->name = dup(s->name);
        c->moduleName = s->moduleName ? strdup(s->moduleName) : nullptr;
        **tail = c;
        *tail = &c->next;
        if (c->name == nullptr)
            return false;
    }
    return true;
}

void symListRelease(void *p)
{
    zpxSymListFree(static_cast<ZPX_SYM_LIST *>(p));
    free(p);
}

// Every batch of a symbol list request, joined.
ZPX_SYM_LIST *symListCollect(HZPX h, ZPX_MSG_SYM_MATCH_DESC &in)
{
    auto *list = static_cast<ZPX_SYM_LIST *>(calloc(1, sizeof(ZPX_SYM_LIST)));
    if (list == nullptr) {
        setErr(h, ZPX_ERR_API_MEMALLOC);
        return nullptr;
    }
    ZPX_SYMBOL **tail = &list->pSymbol;
    for (;;) {
        ZPX_MSG_SYM_LIST reply{};
        if (request(h, ZPX_SYM_LIST_GET, &in, &reply) != 0) {
            symListRelease(list);
            return nullptr;
        }
        bool ok = symbolsCopy(reply.symList.pSymbol, &tail);
        bool more = reply.moreToCome != 0;
        zpxExchangeFree(h->ex, ZPX_SYM_LIST_GET, &reply);
        if (!ok) {
            symListRelease(list);
            setErr(h, ZPX_ERR_API_MEMALLOC);
            return nullptr;
        }
        if (!more)
            break;
        in.giveMeNext = 1;
    }
    track(h, list, symListRelease);
    return list;
}

ZPX_MSG_SYM_MATCH_DESC moduleMatch(const char *name, TGT_ADDR_T value, BOOL32 unknownOnly)
{
    ZPX_MSG_SYM_MATCH_DESC in{};
    in.matchString = name != nullptr;
    in.stringToMatch = const_cast<char *>(name);
    in.adrs = name == nullptr ? value : 0;
    in.listUnknownSym = unknownOnly ? 1 : 0;
    return in;
}

// ---- object-module loads ----

// The server reads files in packets of this size.
constexpr uint32_t kLoadPacket = 8192;

void fileDescClear(ZPX_LD_M_FILE_DESC *d)
{
    free(d->filename);
    free(d->section);
    zpxSymListFree(&d->undefSymList);
    memset(d, 0, sizeof *d);
}

// A copy of the reply's module descriptor, in storage of our own.
bool fileDescCopy(const ZPX_MSG_LD_M_FILE_DESC &r, ZPX_LD_M_FILE_DESC *d)
{
    d->filename = dup(r.filename);
    d->loadFlag = r.loadFlag;
    d->moduleId = r.moduleId;
    d->nSections = r.section != nullptr ? r.nSections : 0;
    if (d->nSections > 0) {
        d->section = static_cast<LD_M_SECTION *>(calloc(d->nSections, sizeof(LD_M_SECTION)));
        if (d->section == nullptr)
            return false;
        memcpy(d->section, r.section, d->nSections * sizeof(LD_M_SECTION));
    }
    ZPX_SYMBOL **tail = &d->undefSymList.pSymbol;
    return d->filename != nullptr && symbolsCopy(r.undefSymList.pSymbol, &tail);
}

void fileDescRelease(void *p)
{
    fileDescClear(static_cast<ZPX_LD_M_FILE_DESC *>(p));
    free(p);
}

void reportRelease(void *p)
{
    fileDescClear(&static_cast<ZPX_LOAD_REPORT *>(p)->fileDesc);
    free(p);
}

// The name as the server should see it: it does not share our working
// directory.
std::string absolutePath(const char *file)
{
    if (file[0] == '/')
        return file;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr)
        return file;
    return std::string(cwd) + "/" + file;
}

// Sends one load (by name, or the file in packets) with fileFlags; on
// success *reply holds the last answer, which the caller releases.
uint32_t loadSend(HZPX h, const ZPX_LD_M_FILE_DESC *desc, uint32_t fileFlags,
                  ZPX_MSG_LD_M_FILE_DESC *reply)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return ZPX_ERR_API_INVALID_HANDLE;
    }
    if (desc == nullptr || desc->filename == nullptr || desc->nSections > 3) {
        setErr(h, ZPX_ERR_API_INVALID_ARG);
        return ZPX_ERR_API_INVALID_ARG;
    }
    std::string path = absolutePath(desc->filename);
    ZPX_MSG_FILE_LOAD_DESC in{};
    in.fileDesc.filename = const_cast<char *>(path.c_str());
    in.fileDesc.loadFlag = desc->loadFlag;
    in.fileDesc.nSections = desc->nSections;
    in.fileDesc.section = desc->nSections > 0 ? desc->section : nullptr;
    in.flags = fileFlags;
    if (desc->moduleId != 0)
        return request(h, ZPX_OBJ_MODULE_LOAD, &in, reply);

    FILE *fp = fopen(desc->filename, "rb");
    if (fp == nullptr) {
        setErr(h, ZPX_ERR_API_FILE_NOT_FOUND);
        return ZPX_ERR_API_FILE_NOT_FOUND;
    }
    std::string image;
    char buf[kLoadPacket];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0)
        image.append(buf, n);
    bool readError = ferror(fp) != 0;
    fclose(fp);
    uint32_t err = readError ? ZPX_ERR_API_CANT_READ_FROM_FILE
                 : image.empty() ? ZPX_ERR_API_NULL_SIZE_FILE
                 : image.size() > ZPX_MAX_BUFFER ? ZPX_ERR_API_INVALID_ARG : 0;
    if (err != 0) {
        setErr(h, err);
        return err;
    }
    uint32_t packets = static_cast<uint32_t>((image.size() + kLoadPacket - 1) / kLoadPacket);
    in.fileSize = static_cast<uint32_t>(image.size());
    for (uint32_t p = 1; p <= packets; p++) {
        size_t at = static_cast<size_t>(p - 1) * kLoadPacket;
        size_t len = image.size() - at < kLoadPacket ? image.size() - at : kLoadPacket;
        in.numPacket = p;
        in.numItems = static_cast<uint32_t>(len);
        in.buffer = &image[at];
        memset(reply, 0, sizeof *reply);
        if ((err = request(h, ZPX_OBJ_MODULE_LOAD, &in, reply)) != 0)
            return err;
        if (p < packets)
            zpxExchangeFree(h->ex, ZPX_OBJ_MODULE_LOAD, reply);
    }
    return 0;
}

}  // namespace

extern "C" {

int zpxTargetEndianGet(HZPX h)
{
    ZPX_MSG_TOOL_ID in{};
    ZPX_MSG_TS_INFO out{};
    if (request(h, ZPX_TS_INFO_GET, &in, &out) != 0)
        return -1;
    int little = out.tgtInfo.rtInfo.endian == 4321 ? 1 : 0;
    zpxExchangeFree(h->ex, ZPX_TS_INFO_GET, &out);
    return little;
}

int zpxTargetCpuTypeGet(HZPX h)
{
    ZPX_MSG_TOOL_ID in{};
    ZPX_MSG_TS_INFO out{};
    if (request(h, ZPX_TS_INFO_GET, &in, &out) != 0)
        return -1;
    int cpu = static_cast<int>(out.tgtInfo.rtInfo.cpuType);
    zpxExchangeFree(h->ex, ZPX_TS_INFO_GET, &out);
    return cpu;
}

/* From the client library's own copy of the CPU table: the facts of a CPU
 * type need no target and no server. */
char *zpxCpuInfoGet(uint32_t cpu, int infoType)
{
    const TGT_CPU_DESC *d = cpuTableRow(cpu);
    if (d == nullptr)
        return nullptr;
    const char *fact = nullptr;
    char lead[2] = {d->leadingChar, '\0'};
    switch (infoType) {
    case 1: fact = d->archDir; break;
    case 2: fact = d->leadingChar ? lead : nullptr; break;
    case 3: fact = d->demangler; break;
    case 4: fact = d->cpuName; break;
    }
    return fact != nullptr && fact[0] != '\0' ? strdup(fact) : nullptr;
}

char *zpxMemDisassemble(HZPX h, TGT_ADDR_T startAddr, uint32_t nInst, TGT_ADDR_T endAddr,
                        BOOL32 printAddr, BOOL32 printOpcodes, BOOL32 hexAddr)
{
    ZPX_MSG_DASM_DESC in{};
    in.startAddr = startAddr;
    in.nInst = nInst;
    in.endAddr = endAddr;
    in.printAddr = printAddr ? 1 : 0;
    in.printOpcodes = printOpcodes ? 1 : 0;
    in.hexAddr = hexAddr ? 1 : 0;
    std::string text;
    for (;;) {
        ZPX_MSG_DASM_INST_LIST reply{};
        if (request(h, ZPX_MEM_DISASSEMBLE, &in, &reply) != 0)
            return nullptr;
        if (reply.instList.pInst != nullptr)
            text += reply.instList.pInst;
        bool more = reply.moreToCome != 0;
        zpxExchangeFree(h->ex, ZPX_MEM_DISASSEMBLE, &reply);
        if (!more)
            break;
        in.giveMeNext = 1;
    }
    char *out = strdup(text.c_str());
    if (out == nullptr) {
        setErr(h, ZPX_ERR_API_MEMALLOC);
        return nullptr;
    }
    track(h, out, free);
    return out;
}

ZPX_SYM_LIST *zpxSymListByModuleNameGet(HZPX h, const char *moduleName, const char *name,
                                        TGT_ADDR_T value, BOOL32 unknownOnly)
{
    ZPX_MSG_SYM_MATCH_DESC in = moduleMatch(name, value, unknownOnly);
    in.byModuleName = 1;
    in.module.moduleName = const_cast<char *>(moduleName ? moduleName : "");
    return symListCollect(h, in);
}

ZPX_SYM_LIST *zpxSymListByModuleIdGet(HZPX h, uint32_t moduleId, const char *name,
                                      TGT_ADDR_T value, BOOL32 unknownOnly)
{
    ZPX_MSG_SYM_MATCH_DESC in = moduleMatch(name, value, unknownOnly);
    in.module.moduleId = moduleId;
    return symListCollect(h, in);
}

ZPX_SYM_LIST *zpxSymListGet(HZPX h, const char *regex)
{
    ZPX_MSG_SYM_MATCH_DESC in = moduleMatch(regex, 0, 0);
    return symListCollect(h, in);
}

ZPX_LD_M_FILE_DESC *zpxObjModuleLoad(HZPX h, const ZPX_LD_M_FILE_DESC *desc)
{
    ZPX_MSG_LD_M_FILE_DESC reply{};
    if (loadSend(h, desc, 0, &reply) != 0)
        return nullptr;
    auto *d = static_cast<ZPX_LD_M_FILE_DESC *>(calloc(1, sizeof(ZPX_LD_M_FILE_DESC)));
    bool ok = d != nullptr && fileDescCopy(reply, d);
    zpxExchangeFree(h->ex, ZPX_OBJ_MODULE_LOAD, &reply);
    if (!ok) {
        if (d != nullptr)
            fileDescRelease(d);
        setErr(h, ZPX_ERR_API_MEMALLOC);
        return nullptr;
    }
    track(h, d, fileDescRelease);
    return d;
}

int zpxObjModuleLoadStart(HZPX h, const ZPX_LD_M_FILE_DESC *desc)
{
    ZPX_MSG_LD_M_FILE_DESC reply{};
    if (loadSend(h, desc, ZPX_LOAD_ASYNCHRONOULSY, &reply) != 0)
        return -1;
    zpxExchangeFree(h->ex, ZPX_OBJ_MODULE_LOAD, &reply);
    return 0;
}

ZPX_LOAD_REPORT *zpxObjModuleLoadProgressReport(HZPX h)
{
    ZPX_MSG_FILE_LOAD_DESC in{};
    ZPX_MSG_LD_M_FILE_DESC reply{};
    in.flags = ZPX_LOAD_PROGRESS_REPORT;
    if (request(h, ZPX_OBJ_MODULE_LOAD, &in, &reply) != 0)
        return nullptr;
    auto *r = static_cast<ZPX_LOAD_REPORT *>(calloc(1, sizeof(ZPX_LOAD_REPORT)));
    bool ok = r != nullptr;
    if (ok && reply.loadFlag == ZPX_ERR_LOADER_LOAD_IN_PROGRESS && reply.nSections >= 1 &&
        reply.section != nullptr) {
        r->progress[0] = reply.section[0].flags;
        r->progress[1] = reply.section[0].addr;
        r->progress[2] = reply.section[0].length;
    } else if (ok) {
        r->loadState = 1;
        ok = fileDescCopy(reply, &r->fileDesc);
    }
    zpxExchangeFree(h->ex, ZPX_OBJ_MODULE_LOAD, &reply);
    if (!ok) {
        if (r != nullptr)
            reportRelease(r);
        setErr(h, ZPX_ERR_API_MEMALLOC);
        return nullptr;
    }
    track(h, r, reportRelease);
    return r;
}

int zpxObjModuleLoadCancel(HZPX h)
{
    static char cancel[] = "zpxObjModuleLoadCancel";
    ZPX_MSG_PARAM in{};
    ZPX_MSG_RESULT out{};
    in.param.valueType = V_PCHAR;
    in.param.value.v_pchar = cancel;
    if (request(h, ZPX_COMMAND_SEND, &in, &out) != 0)
        return -1;
    zpxExchangeFree(h->ex, ZPX_COMMAND_SEND, &out);
    return 0;
}

}  // extern "C"
