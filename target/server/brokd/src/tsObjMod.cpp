// Object-module and symbol procedures (70-78, 83-87): loads (synchronous,
// asynchronous with progress and cancel, and from files that the tool sends
// in 8 KiB packets), unloads, module information, lists and checksums, and
// symbol lists, lookups, additions and removals, over the module-loading
// library. Installed into the server's procedure table at start-up.
#include "brokdInt.h"
#include "tsSymLk.h"

#include <modload.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t PACKET_SIZE = 8192;
constexpr uint32_t BATCH = 256;
constexpr uint32_t MODULE_LIST_MAX = 1000;
// Largest file a tool may send: a transfer allocates its whole size first.
constexpr uint32_t TRANSFER_MAX = 256u << 20;
constexpr uint32_t EVT_SYM_ADDED = 12, EVT_SYM_REMOVED = 13, EVT_OBJ_LOADED = 14,
                   EVT_OBJ_UNLOADED = 15;

// What waits in a tool's pending-work slot between requests.
constexpr uint32_t PENDING_MAGIC = 0x4d4f444c;
enum PendingKind { PEND_LOAD = 1, PEND_TRANSFER, PEND_SYMBOLS };
struct Pending {
    uint32_t magic;
    int kind;
    ASYNC_LOAD_CTX ctx;           // PEND_LOAD
    uint32_t packets, lastPacket, pos, size, cap;
    char *image, *name;           // PEND_TRANSFER (cap: bytes allocated so far)
    ZPX_SYMBOL *rest;             // PEND_SYMBOLS
};

Pending *pendingOf(TS_TOOL *t)
{
    auto *p = static_cast<Pending *>(t->pending);
    return (p != nullptr && p->magic == PENDING_MAGIC) ? p : nullptr;
}

void pendingClear(TS_TOOL *t)
{
    Pending *p = pendingOf(t);
    if (p != nullptr) {
        if (p->kind == PEND_LOAD && p->ctx != nullptr)
            asyncLoadAbandon(p->ctx);   // cancelled; released when it has ended
        free(p->image);
        free(p->name);
        tsSymListFree(&p->rest);
    }
    free(t->pending);
    t->pending = nullptr;
}

Pending *pendingNew(TS_TOOL *t, int kind)
{
    pendingClear(t);
    Pending *p = static_cast<Pending *>(calloc(1, sizeof(Pending)));
    if (p != nullptr) {
        p->magic = PENDING_MAGIC;
        p->kind = kind;
        t->pending = p;
    }
    return p;
}

uint32_t err()
{
    int e = errnoGet();
    return e != 0 ? static_cast<uint32_t>(e) : ZPX_ERR_SVR_EINVAL;
}

SYMTAB_ID tableOf(uint32_t id)
{
    // Tools name the main table by 0; no host address is taken from a request.
    return id == 0 ? static_cast<SYMTAB_ID>(tgtSymTblIdGet() ? tgtSymTblIdGet() : loadSymTblGet())
                   : nullptr;
}

void moduleEvent(uint32_t type, MODULE_ID m, const char *name, bool withGroup, uint32_t toolId)
{
    char line[TS_EVT_LINE_MAX];
    tsEvtLineStart(line, type);
    tsEvtIntFieldAdd(line, moduleIdGet(m));
    tsEvtStrFieldAdd(line, name);
    if (withGroup)
        tsEvtIntFieldAdd(line, m->group);
    tsEvtPutAllButMe(line, toolId, 0, nullptr);
}

std::string baseName(const char *path)
{
    const char *slash = strrchr(path, '/');
    if (slash != nullptr)
        return slash + 1;
    const char *colon = strchr(path, ':');
    return colon != nullptr ? colon + 1 : path;
}

// Unloads a module of the same file name before it is loaded again. The
// core file's module is never taken for such a module: it holds the
// symbols of the image the target runs, and a load of that file which then
// fails (an executable cannot be moved) would leave the target without a
// single symbol until the server restarts.
bool unloadPrevious(const char *fileName, uint32_t toolId, uint32_t *pErr)
{
    // Another tool's load of the name, still running, is the module this
    // one replaces once it is there.
    asyncLoadWaitByName(fileName);
    MODULE_ID old = moduleFindByName(fileName);
    if (old == nullptr || (old->flags & LOAD_FILE_OUTPUT) ||
        (old->flags & LOAD_CORE_FILE) == LOAD_CORE_FILE)
        return true;
    char line[TS_EVT_LINE_MAX];
    tsEvtLineStart(line, EVT_OBJ_UNLOADED);
    tsEvtIntFieldAdd(line, moduleIdGet(old));
    tsEvtStrFieldAdd(line, old->name);
    tsEvtIntFieldAdd(line, old->group);
    if (unldByModuleId(old, 0) != 0) {
        *pErr = err();
        return false;
    }
    tsEvtPutAllButMe(line, toolId, 0, nullptr);
    return true;
}

// A module record describing a module already present (no file is read).
MODULE_ID loadModuleInfo(const char *fileName, uint32_t flags, uint32_t nSections,
                         const LD_M_SECTION *sections)
{
    const char *fmt = tgtObjFormatGet();
    MODULE_ID m = moduleCreate(fileName, fmt != nullptr ? fmt : "", static_cast<int>(flags));
    if (m == nullptr) {
        dornLogErr("Can't allocate memory for module information.\n");
        return nullptr;
    }
    if (const TGT_INFO *info = tgtInfoGet())
        m->cpuType = static_cast<int>(info->cpuType);
    for (uint32_t i = 0; sections != nullptr && i < nSections; i++) {
        int type = i < 6 ? (2 << i) : i == 6 ? 128 : 0;
        if (moduleSegAdd(m, type, sections[i].addr, sections[i].length,
                         static_cast<int>(sections[i].flags), 0) != 0) {
            moduleDelete(m);
            return nullptr;
        }
    }
    return m;
}

struct Prepared {
    int fd = -1;
    uint32_t flags = 0;
    TGT_ADDR_T addr[3] = {LD_NO_ADDRESS, LD_NO_ADDRESS, LD_NO_ADDRESS};
};

// Preparation steps 2 to 4: the file, the flags, the wanted addresses.
bool prepare(const char *fileName, uint32_t loadFlag, uint32_t nSections,
             const LD_M_SECTION *sections, bool openFile, Prepared *p, uint32_t *pErr,
             uint32_t bindErr)
{
    if (openFile) {
        p->fd = open(fileName, O_RDONLY | O_CLOEXEC);
        if (p->fd < 0) {
            *pErr = errno == ENOENT ? ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND : err();
            dornLogErr("Can't open object module %s\n", fileName);
            dornLogMsg("It could be a permission problem or the target server\n");
            dornLogMsg("has no access to the module.\n");
            return false;
        }
        if (pathFdBind(p->fd, fileName) != 0) {
            *pErr = bindErr != 0 ? bindErr : err();
            close(p->fd);
            p->fd = -1;
            return false;
        }
    }
    p->flags = loadFlag != 0 ? loadFlag : LOAD_GLOBAL_SYMBOLS;
    if (sections != nullptr && nSections >= 1 && nSections <= 3)
        for (uint32_t i = 0; i < nSections; i++)
            p->addr[i] = sections[i].addr;
    return true;
}

void closeFile(Prepared *p)
{
    if (p->fd >= 0) {
        pathFdBind(p->fd, nullptr);
        close(p->fd);
        p->fd = -1;
    }
}

// Fills the load reply; 0 or an error code.
uint32_t loadReply(ZPX_MSG_LD_M_FILE_DESC *out, MODULE_ID m, const char *fileName, uint32_t flags,
                   const TGT_ADDR_T addr[3])
{
    out->filename = strdup(baseName(fileName).c_str());
    out->moduleId = moduleIdGet(m);
    out->loadFlag = flags;
    out->nSections = 3;
    out->section = static_cast<LD_M_SECTION *>(calloc(3, sizeof(LD_M_SECTION)));
    if (out->filename == nullptr || out->section == nullptr)
        return ZPX_ERR_SVR_NOT_ENOUGH_MEMORY;
    for (int i = 0; i < 3; i++)
        out->section[i].addr = addr[i];
    if (tsSymUndefAdd(&out->undefSymList.pSymbol, m) != 0)
        return ZPX_ERR_SVR_NOT_ENOUGH_MEMORY;
    return 0;
}

// Loads from the prepared file (or image) and replies.
void loadAndReply(ZPX_MSG_LD_M_FILE_DESC *out, const char *fileName, Prepared *p, bool infoOnly,
                  uint32_t nSections, const LD_M_SECTION *sections, const char *image,
                  uint32_t imageSize, uint32_t toolId)
{
    MODULE_ID m;
    if (infoOnly)
        m = loadModuleInfo(fileName, p->flags, nSections, sections);
    else if (image != nullptr)
        m = loadModuleAtFromFileName(fileName, image, imageSize, static_cast<int>(p->flags),
                                     &p->addr[0], &p->addr[1], &p->addr[2]);
    else
        m = loadModuleAt(p->fd, static_cast<int>(p->flags), &p->addr[0], &p->addr[1], &p->addr[2]);
    uint32_t e = m == nullptr ? err() : 0;
    closeFile(p);
    if (m == nullptr) {
        tsMsgErrSet(&out->zpxCore, e);
        return;
    }
    if ((e = loadReply(out, m, fileName, p->flags, p->addr)) != 0)
        tsMsgErrSet(&out->zpxCore, e);
    if (!infoOnly)
        moduleEvent(EVT_OBJ_LOADED, m, baseName(fileName).c_str(), false, toolId);
}

MODULE_ID moduleByRequest(uint32_t moduleId, const char *fileName)
{
    if (fileName != nullptr && fileName[0] != '\0')
        return moduleFindByName(fileName);
    if (moduleId != 0)
        return moduleIdCheck(moduleId);
    errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND);
    return nullptr;
}

uint32_t unloadModule(MODULE_ID m, uint32_t toolId)
{
    MODULE_INFO info;
    if (moduleInfoGet(m, &info) != 0)
        return err();
    uint32_t id = moduleIdGet(m);
    uint16_t group = m->group;
    if (unld(&info, 0) != 0 && unldByModuleId(m, 0) != 0)
        return err();
    char line[TS_EVT_LINE_MAX];
    tsEvtLineStart(line, EVT_OBJ_UNLOADED);
    tsEvtIntFieldAdd(line, id);
    tsEvtStrFieldAdd(line, info.name);
    tsEvtIntFieldAdd(line, group);
    tsEvtPutAllButMe(line, toolId, 0, nullptr);
    return 0;
}

// Cuts a chain after BATCH records: the rest goes to the slot.
void batchReply(TS_TOOL *t, ZPX_MSG_SYM_LIST *out, ZPX_SYMBOL *chain)
{
    ZPX_SYMBOL *cut = chain;
    uint32_t n = 1;
    while (cut != nullptr && n < BATCH) {
        cut = cut->next;
        n++;
    }
    out->symList.pSymbol = chain;
    if (cut == nullptr || cut->next == nullptr) {
        out->moreToCome = FALSE;
        pendingClear(t);
        return;
    }
    ZPX_SYMBOL *rest = cut->next;
    cut->next = nullptr;
    Pending *p = pendingOf(t);
    if (p == nullptr || p->kind != PEND_SYMBOLS)
        p = pendingNew(t, PEND_SYMBOLS);
    if (p == nullptr) {
        tsSymListFree(&rest);
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_NOT_ENOUGH_MEMORY);
        return;
    }
    p->rest = rest;
    out->moreToCome = TRUE;
}

bool loadRunning(TS_TOOL *t)
{
    Pending *p = pendingOf(t);
    if (p == nullptr || p->kind != PEND_LOAD)
        return false;
    ASYNC_LOAD_REPORT r;
    // Looking is enough: a finished load stays in the slot until reported.
    return asyncLoadContextVerify(p->ctx) == 0 && asyncLoadPeek(p->ctx, &r) == 0 &&
           r.state == ASYNC_LOAD_RUNNING;
}

}  // namespace

extern "C" {

int tsObjModLoadCancel(uint32_t toolId)
{
    TS_TOOL *t = tsEvtToolFind(toolId);
    if (t == nullptr) {
        errno = ZPX_ERR_SVR_INVALID_CLIENT_ID;
        return -1;
    }
    Pending *p = pendingOf(t);
    if (p != nullptr && p->kind == PEND_LOAD && p->ctx != nullptr &&
        asyncLoadCancel(p->ctx) != 0) {
        errno = err();
        return -1;
    }
    pendingClear(t);
    return 0;
}

int tsObjModLoadRunning(uint32_t toolId)
{
    TS_TOOL *t = tsEvtToolFind(toolId);
    return t != nullptr && loadRunning(t) ? 1 : 0;
}

void tsObjModPendingFree(TS_TOOL *tool)
{
    if (tool != nullptr)
        pendingClear(tool);
}

TS_HANDLER(tsZpxObjModLoad)
{
    auto *in = static_cast<ZPX_MSG_LD_M_FILE_DESC *>(request);
    auto *out = static_cast<ZPX_MSG_LD_M_FILE_DESC *>(reply);
    const char *fileName = in->filename != nullptr ? in->filename : "";
    uint32_t e = 0;
    bool infoOnly = (in->loadFlag & LOAD_MODULE_INFO_ONLY) != 0;
    if (!unloadPrevious(fileName, in->zpxCore.objId, &e)) {
        tsMsgErrSet(&out->zpxCore, e);
        return reply;
    }
    Prepared p;
    if (!prepare(fileName, in->loadFlag, in->nSections, in->section, !infoOnly, &p, &e, 0)) {
        tsMsgErrSet(&out->zpxCore, e);
        return reply;
    }
    loadAndReply(out, fileName, &p, infoOnly, in->nSections, in->section, nullptr, 0,
                 in->zpxCore.objId);
    return reply;
}

TS_HANDLER(tsZpxObjModuleLoad_2)
{
    auto *in = static_cast<ZPX_MSG_FILE_LOAD_DESC *>(request);
    auto *out = static_cast<ZPX_MSG_LD_M_FILE_DESC *>(reply);
    out->zpxCore.objId = in->zpxCore.objId;
    TS_TOOL *t = tsEvtToolFind(in->zpxCore.objId);
    if (t == nullptr) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_EINVAL);
        return reply;
    }
    ZPX_LD_M_FILE_DESC &fd = in->fileDesc;

    if (in->flags & ZPX_LOAD_PROGRESS_REPORT) {
        Pending *p = pendingOf(t);
        if (p == nullptr || p->kind != PEND_LOAD) {
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_EINVAL);
            return reply;
        }
        ASYNC_LOAD_REPORT r;
        if (asyncLoadReport(p->ctx, &r) != 0) {
            tsMsgErrSet(&out->zpxCore, err());
            return reply;
        }
        if (r.state == ASYNC_LOAD_RUNNING) {
            out->nSections = 1;
            out->section = static_cast<LD_M_SECTION *>(calloc(1, sizeof(LD_M_SECTION)));
            if (out->section == nullptr) {
                tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_NOT_ENOUGH_MEMORY);
                return reply;
            }
            out->section[0] = {r.progress[0], r.progress[1], r.progress[2]};
            out->loadFlag = ZPX_ERR_LOADER_LOAD_IN_PROGRESS;
            return reply;
        }
        std::string name = p->name != nullptr ? p->name : "";
        uint32_t flags = p->size;   // the load flags, kept in the size word
        p->ctx = nullptr;           // released by the report that saw the end
        pendingClear(t);
        if (r.state == ASYNC_LOAD_FAILED) {
            // the load's reason was logged on its own thread: the tool gets it
            tgtRpcErrTextSet(r.errText);
            tsMsgErrSet(&out->zpxCore, r.errCode != 0 ? r.errCode : ZPX_ERR_SVR_EINVAL);
            return reply;
        }
        if (r.state != ASYNC_LOAD_DONE) {
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_EINVAL);
            return reply;
        }
        if (r.module == nullptr || r.module->name[0] == '\0') {
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND);
            return reply;
        }
        TGT_ADDR_T addr[3] = {r.textAddr, r.dataAddr, r.bssAddr};
        uint32_t e = loadReply(out, r.module, name.c_str(), flags, addr);
        if (e != 0)
            tsMsgErrSet(&out->zpxCore, e);
        moduleEvent(EVT_OBJ_LOADED, r.module, baseName(name.c_str()).c_str(), false,
                    in->zpxCore.objId);
        return reply;
    }

    // A new load clears the slot, unless a load is still running there.
    bool starts = in->numItems == 0 || in->numPacket == 1;
    if (starts) {
        Pending *p = pendingOf(t);
        if (p != nullptr && p->kind == PEND_LOAD) {
            ASYNC_LOAD_REPORT r;
            if (asyncLoadPeek(p->ctx, &r) == 0 && r.state == ASYNC_LOAD_RUNNING) {
                tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_EINVAL);
                return reply;
            }
            asyncLoadReport(p->ctx, &r);
            p->ctx = nullptr;
            dornLogWarn("A previous load status report has been dropped.\n");
        }
        pendingClear(t);
    }

    const char *image = nullptr;
    uint32_t imageSize = 0;
    std::string name = fd.filename != nullptr ? fd.filename : "";
    char *heldImage = nullptr;
    if (in->numItems != 0) {
        // A packet of a file that the tool sends: every packet must follow
        // the one before and stay inside the announced size.
        Pending *p = pendingOf(t);
        if (in->numPacket == 1) {
            if (in->fileSize == 0 || in->fileSize > TRANSFER_MAX) {
                tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_EINVAL);
                return reply;
            }
            // one transfer per tool (a new first packet ends the old one);
            // the image grows as its packets come, so an announced size
            // holds nothing until the bytes arrive
            p = pendingNew(t, PEND_TRANSFER);
            if (p == nullptr || (p->name = strdup(name.c_str())) == nullptr) {
                pendingClear(t);
                tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_NOT_ENOUGH_MEMORY);
                return reply;
            }
            p->size = in->fileSize;
            p->packets = (in->fileSize + PACKET_SIZE - 1) / PACKET_SIZE;
        } else if (p == nullptr || p->kind != PEND_TRANSFER || in->numPacket != p->lastPacket + 1) {
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_EINVAL);
            return reply;
        }
        if (in->buffer == nullptr || in->numItems > p->size - p->pos) {
            pendingClear(t);
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_EINVAL);
            return reply;
        }
        if (p->pos + in->numItems > p->cap) {
            uint32_t cap = p->cap ? p->cap : PACKET_SIZE;
            while (cap < p->pos + in->numItems)
                cap = cap > p->size / 2 ? p->size : cap * 2;
            if (cap > p->size)
                cap = p->size;
            char *grown = static_cast<char *>(realloc(p->image, cap));
            if (grown == nullptr) {
                pendingClear(t);
                tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_NOT_ENOUGH_MEMORY);
                return reply;
            }
            p->image = grown;
            p->cap = cap;
        }
        memcpy(p->image + p->pos, in->buffer, in->numItems);
        p->pos += in->numItems;
        p->lastPacket = in->numPacket;
        if (in->numPacket < p->packets)
            return reply;   // more packets to come
        if (p->pos != p->size) {
            pendingClear(t);
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_EINVAL);
            return reply;
        }
        heldImage = p->image;
        p->image = nullptr;
        name = p->name;
        imageSize = p->size;
        image = heldImage;
        pendingClear(t);
    }

    uint32_t e = 0;
    if (!unloadPrevious(name.c_str(), in->zpxCore.objId, &e)) {
        free(heldImage);
        tsMsgErrSet(&out->zpxCore, e);
        return reply;
    }
    Prepared prep;
    if (!prepare(name.c_str(), fd.loadFlag, fd.nSections, fd.section, image == nullptr, &prep, &e,
                 ZPX_ERR_SVR_NOT_ENOUGH_MEMORY)) {
        free(heldImage);
        tsMsgErrSet(&out->zpxCore, e);
        return reply;
    }
    if (in->flags & ZPX_LOAD_ASYNCHRONOULSY) {
        ASYNC_LOAD_CTX ctx = asyncLoadModuleAt(prep.fd, name.c_str(), image, imageSize,
                                               static_cast<int>(prep.flags), &prep.addr[0],
                                               &prep.addr[1], &prep.addr[2]);
        e = ctx == nullptr ? err() : 0;
        closeFile(&prep);
        free(heldImage);
        Pending *p = ctx != nullptr ? pendingNew(t, PEND_LOAD) : nullptr;
        if (ctx != nullptr && p == nullptr)
            e = ZPX_ERR_SVR_NOT_ENOUGH_MEMORY;
        if (p != nullptr) {
            p->ctx = ctx;
            p->name = strdup(name.c_str());
            p->size = prep.flags;
        }
        if (e != 0)
            tsMsgErrSet(&out->zpxCore, e);
        return reply;
    }
    loadAndReply(out, name.c_str(), &prep, false, 0, nullptr, image, imageSize, in->zpxCore.objId);
    free(heldImage);
    return reply;
}

TS_HANDLER(tsZpxObjModUnLoad)
{
    auto *in = static_cast<ZPX_MSG_PARAM *>(request);
    auto *out = static_cast<ZPX_MSG_RESULT *>(reply);
    MODULE_ID m = moduleIdCheck(in->param.value.v_uint32);
    uint32_t e = m == nullptr ? err() : unloadModule(m, in->zpxCore.objId);
    if (e != 0)
        tsMsgErrSet(&out->zpxCore, e);
    return reply;
}

TS_HANDLER(tsZpxObjModUnload_2)
{
    auto *in = static_cast<ZPX_MSG_MOD_NAME_OR_ID *>(request);
    auto *out = static_cast<ZPX_MSG_RESULT *>(reply);
    MODULE_ID m = moduleByRequest(in->moduleId, in->filename);
    uint32_t e = m == nullptr ? err() : unloadModule(m, in->zpxCore.objId);
    if (e != 0)
        tsMsgErrSet(&out->zpxCore, e);
    return reply;
}

TS_HANDLER(tsZpxObjModList)
{
    (void)request;
    auto *out = static_cast<ZPX_MSG_MODULE_LIST *>(reply);
    out->modIdList = static_cast<uint32_t *>(calloc(MODULE_LIST_MAX, sizeof(uint32_t)));
    if (out->modIdList == nullptr) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_NOT_ENOUGH_MEMORY);
        return reply;
    }
    out->numObjMod = static_cast<uint32_t>(moduleIdListGet(out->modIdList, MODULE_LIST_MAX));
    return reply;
}

TS_HANDLER(tsZpxObjModInfoGet)
{
    auto *in = static_cast<ZPX_MSG_MOD_NAME_OR_ID *>(request);
    auto *out = static_cast<ZPX_MSG_MODULE_INFO *>(reply);
    bool pathName = in->filename != nullptr && strncmp(in->filename, "ZPX_", 4) == 0;
    MODULE_ID m = pathName ? moduleIdCheck(in->moduleId) : moduleByRequest(in->moduleId, in->filename);
    MODULE_INFO info;
    if (m == nullptr || moduleInfoGet(m, &info) != 0) {
        tsMsgErrSet(&out->zpxCore, err());
        return reply;
    }
    std::string name = info.name;
    if (pathName && info.path[0] != '\0') {
        std::string dir = info.path;
        name = dir + (dir.back() == '/' ? "" : "/") + info.name;
    }
    out->moduleId = moduleIdGet(m);
    out->moduleName = strdup(name.c_str());
    out->format = strdup(info.format);
    out->group = info.group;
    out->loadFlag = static_cast<uint32_t>(info.flags);
    uint32_t others = 0;
    for (MODULE_SEGMENT *s = moduleSegFirst(m); s != nullptr; s = moduleSegNext(s))
        if (s->type != SEGMENT_TEXT && s->type != SEGMENT_DATA && s->type != SEGMENT_BSS)
            others++;
    out->nSegments = 3 + others;
    out->segment = static_cast<OBJ_SEGMENT *>(calloc(out->nSegments, sizeof(OBJ_SEGMENT)));
    if (out->moduleName == nullptr || out->format == nullptr || out->segment == nullptr) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_NOT_ENOUGH_MEMORY);
        return reply;
    }
    out->segment[0] = {0, info.textAddr, info.textSize, 0, 0};
    out->segment[1] = {0, info.dataAddr, info.dataSize, 0, 0};
    out->segment[2] = {0, info.bssAddr, info.bssSize, 0, 0};
    uint32_t i = 3;
    for (MODULE_SEGMENT *s = moduleSegFirst(m); s != nullptr; s = moduleSegNext(s))
        if (s->type != SEGMENT_TEXT && s->type != SEGMENT_DATA && s->type != SEGMENT_BSS)
            out->segment[i++] = {static_cast<uint32_t>(s->type), s->address, s->size, 0, 0};
    return reply;
}

TS_HANDLER(tsZpxObjModFind)
{
    auto *in = static_cast<ZPX_MSG_MOD_NAME_OR_ID *>(request);
    auto *out = static_cast<ZPX_MSG_MOD_NAME_OR_ID *>(reply);
    MODULE_ID m = moduleByRequest(in->moduleId, in->filename);
    if (m == nullptr) {
        tsMsgErrSet(&out->zpxCore, err());
        return reply;
    }
    out->moduleId = moduleIdGet(m);
    out->filename = strdup(m->name);
    if (out->filename == nullptr)
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_NOT_ENOUGH_MEMORY);
    return reply;
}

TS_HANDLER(tsZpxObjModUndefSymAdd)
{
    auto *in = static_cast<ZPX_MSG_SYMBOL_DESC *>(request);
    auto *out = static_cast<ZPX_MSG_RESULT *>(reply);
    MODULE_ID m = moduleFindByGroup(in->symbol.group);
    if (m == nullptr || in->symbol.name == nullptr ||
        moduleUndefSymAdd(m, in->symbol.name) != 0)
        tsMsgErrSet(&out->zpxCore, err());
    return reply;
}

TS_HANDLER(tsZpxObjModuleChecksum)
{
    auto *in = static_cast<ZPX_MSG_MOD_NAME_OR_ID *>(request);
    auto *out = static_cast<ZPX_MSG_RESULT *>(reply);
    uint32_t ids[MODULE_LIST_MAX];
    int n = 0;
    if (in->moduleId == 1 || (in->filename != nullptr && !strcmp(in->filename, "ZPX_ALL_MODULE_CHECK"))) {
        n = moduleIdListGet(ids, MODULE_LIST_MAX);
    } else {
        MODULE_ID m = in->filename != nullptr && in->filename[0] ? moduleFindByName(in->filename) : nullptr;
        if (m == nullptr)
            m = moduleIdCheck(in->moduleId);
        if (m == nullptr) {
            tsMsgErrSet(&out->zpxCore, err());
            return reply;
        }
        ids[n++] = moduleIdGet(m);
    }
    for (int i = 0; i < n; i++) {
        MODULE_ID m = moduleIdCheck(ids[i]);
        uint32_t host, target;
        if (m == nullptr || moduleHostChecksumGet(m, &host) != 0) {
            tsMsgErrSet(&out->zpxCore, err());
            return reply;
        }
        if (moduleTargetChecksumGet(m, &target) != 0) {
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_BAD_TARGET_CHECKSUM);
            return reply;
        }
        if (host != target) {
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_CHECKSUM_MISMATCH);
            return reply;
        }
    }
    return reply;
}

TS_HANDLER(tsZpxSymTblInfoGet)
{
    auto *in = static_cast<ZPX_MSG_PARAM *>(request);
    auto *out = static_cast<ZPX_MSG_SYM_TBL_INFO *>(reply);
    SYMTAB_ID tbl = tableOf(in->param.value.v_uint32);
    if (tbl == nullptr || tbl->magic != SYMTBL_MAGIC) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SYMTBL_INFO_NO_VALID_TABLE);
        return reply;
    }
    out->symTblId = in->param.value.v_uint32;
    out->symNum = static_cast<uint32_t>(tbl->symCount);
    out->sameNameOk = tbl->sameNameOk ? TRUE : FALSE;
    return reply;
}

TS_HANDLER(tsZpxSymFind)
{
    auto *in = static_cast<ZPX_MSG_SYMBOL_DESC *>(request);
    auto *out = static_cast<ZPX_MSG_SYMBOL_DESC *>(reply);
    const ZPX_SYMBOL &s = in->symbol;
    bool byName = s.name != nullptr && s.name[0] != '\0';
    bool byValue = s.value != 0;
    if (byName == byValue) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_INVALID_FIND_REQUEST);
        return reply;
    }
    SYMTAB_ID tbl = tableOf(s.symTblId);
    if (tbl == nullptr) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SYMTBL_INVALID_SYMTBL);
        return reply;
    }
    out->symbol.symTblId = s.symTblId;
    TGT_ADDR_T value = 0;
    SYM_TYPE type = 0;
    if (byValue) {
        char *name = nullptr;
        if (symByValueAndTypeFind(tbl, s.value, &name, &value, &type, s.type, s.typeMask) != 0) {
            tsMsgErrSet(&out->zpxCore, err());
            return reply;
        }
        out->symbol.name = name;
    } else if (symFindByNameAndType(tbl, s.name, &value, &type, s.type, s.typeMask) == 0) {
        out->symbol.name = strdup(s.name);
    } else {
        std::string under = std::string("_") + s.name;
        if (s.exactName || symFindByNameAndType(tbl, under.c_str(), &value, &type, s.type,
                                                s.typeMask) != 0) {
            tsMsgErrSet(&out->zpxCore, err());
            return reply;
        }
        out->symbol.name = strdup(under.c_str());
    }
    if (out->symbol.name == nullptr) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_NOT_ENOUGH_MEMORY);
        return reply;
    }
    out->symbol.value = value;
    out->symbol.type = type;
    return reply;
}

TS_HANDLER(tsZpxSymAdd)
{
    auto *in = static_cast<ZPX_MSG_SYMBOL_DESC *>(request);
    auto *out = static_cast<ZPX_MSG_RESULT *>(reply);
    const ZPX_SYMBOL &s = in->symbol;
    SYMTAB_ID tbl = tableOf(s.symTblId);
    if (tbl == nullptr || symAdd(tbl, s.name, s.value, s.type, s.group) != 0) {
        tsMsgErrSet(&out->zpxCore, tbl == nullptr ? ZPX_ERR_SYMTBL_INVALID_SYMTBL : err());
        return reply;
    }
    char line[TS_EVT_LINE_MAX];
    tsEvtLineStart(line, EVT_SYM_ADDED);
    tsEvtStrFieldAdd(line, std::string(s.name).substr(0, 280).c_str());
    tsEvtIntFieldAdd(line, s.value);
    tsEvtPutAllButMe(line, in->zpxCore.objId, 0, nullptr);
    return reply;
}

TS_HANDLER(tsZpxSymRemove)
{
    auto *in = static_cast<ZPX_MSG_SYMBOL_DESC *>(request);
    auto *out = static_cast<ZPX_MSG_RESULT *>(reply);
    const ZPX_SYMBOL &s = in->symbol;
    SYMTAB_ID tbl = tableOf(s.symTblId);
    if (tbl == nullptr || s.name == nullptr || symRemove(tbl, s.name, s.type) != 0) {
        tsMsgErrSet(&out->zpxCore, tbl == nullptr ? ZPX_ERR_SYMTBL_INVALID_SYMTBL : err());
        return reply;
    }
    char line[TS_EVT_LINE_MAX];
    tsEvtLineStart(line, EVT_SYM_REMOVED);
    tsEvtStrFieldAdd(line, std::string(s.name).substr(0, 280).c_str());
    tsEvtIntFieldAdd(line, s.type);
    tsEvtPutAllButMe(line, in->zpxCore.objId, 0, nullptr);
    return reply;
}

TS_HANDLER(tsZpxSymListGet)
{
    auto *in = static_cast<ZPX_MSG_SYM_MATCH_DESC *>(request);
    auto *out = static_cast<ZPX_MSG_SYM_LIST *>(reply);
    TS_TOOL *t = tsEvtToolFind(in->zpxCore.objId);
    if (t == nullptr) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_INVALID_CLIENT_ID);
        return reply;
    }
    if (loadRunning(t)) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_LOADER_LOAD_IN_PROGRESS);
        return reply;
    }
    if (in->giveMeNext) {
        Pending *p = pendingOf(t);
        if (p == nullptr || p->kind != PEND_SYMBOLS) {
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_EINVAL);
            return reply;
        }
        ZPX_SYMBOL *chain = p->rest;
        p->rest = nullptr;
        batchReply(t, out, chain);
        return reply;
    }
    SYMTAB_ID tbl = tableOf(in->symTblId);
    ZPX_SYMBOL *chain = nullptr;
    uint32_t count = 0;
    int rc;
    bool moduleGiven = in->byModuleName ? (in->module.moduleName != nullptr && in->module.moduleName[0])
                                        : in->module.moduleId != 0;
    if (!moduleGiven) {
        if (in->matchString && !in->listUnknownSym)
            rc = tsSymLookup(tbl, in->stringToMatch, &chain, &count);
        else
            rc = tsSymLkAddr(tbl, in->adrs, &chain, &count);
    } else {
        MODULE_ID m = in->byModuleName ? moduleFindByName(in->module.moduleName)
                                       : moduleIdCheck(in->module.moduleId);
        if (m == nullptr) {
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SYMTBL_NO_SUCH_MODULE);
            return reply;
        }
        if (in->listUnknownSym) {
            if (tsSymUndefAdd(&out->symList.pSymbol, m) != 0)
                tsMsgErrSet(&out->zpxCore, static_cast<uint32_t>(-1));
            out->moreToCome = FALSE;
            return reply;
        }
        if (in->matchString) {
            rc = tsSymLookup(tbl, in->stringToMatch, &chain, &count);
            if (rc == 0)
                tsSymListSift(m->group, &chain);
        } else {
            rc = tsSymLkGrp(tbl, m->group, &chain, &count);
        }
    }
    if (rc != 0) {
        tsSymListFree(&chain);
        tsMsgErrSet(&out->zpxCore, err());
        return reply;
    }
    batchReply(t, out, chain);
    return reply;
}

}  // extern "C"

