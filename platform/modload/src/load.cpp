// Loads and unloads: the loader plug-in is chosen by object format, the
// relocator plug-in is bound by the routine names the target information
// gives, and everything a load takes from the target is recorded so that
// a failed load leaves nothing behind.
#include "modloadPriv.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

struct Loader {
    const char *format;
    const char *plugin;
    const char *init, *check, *manage;
    void *handle = nullptr;
    bool tried = false;
    bool ready = false;
    LOAD_FMT_CHECK_RTN checkRtn = nullptr;
    LOAD_FMT_MANAGE_RTN manageRtn = nullptr;
};

Loader loaders[] = {
    {"elf", "objelf", "objElfFmtInit", "objElfFmtCheck", "objElfFmtManage"},
    {"coff", "objcoff", "objCoffFmtInit", "objCoffFmtCheck", "objCoffFmtManage"},
    {"aout", "objaout", "objAoutFmtInit", "objAoutFmtCheck", "objAoutFmtManage"},
    {"som", "objsom", "objSomFmtInit", "objSomFmtCheck", "objSomFmtManage"},
};

// Loads and unloads run one at a time: the loaders keep process-wide state.
std::recursive_mutex loadLock;
std::string wantedFormat;
std::string coreFileName;
std::string coreBuilder = "unknown";
std::map<std::string, void *> relocHandles;
void *cplusHandle = nullptr;
bool cplusTried = false;
CPLUS_LOAD_FIXUP_RTN cplusLoad = nullptr;
CPLUS_UNLOAD_FIXUP_RTN cplusUnload = nullptr;

thread_local LoadCtx *current = nullptr;

// Plug-ins are found where the host-support library finds every plug-in
// (ZORVAN_PLUGIN_PATH, $ZORVAN_BASE/host/lib, host/lib of the program).
void *pluginOpen(const std::string &name)
{
    char *path = dynlkPathFind(name.c_str());
    if (path == nullptr)
        return nullptr;
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr)
        dornLogErr("Can't load plug-in %s: %s\n", path, dlerror());
    free(path);
    return h;
}

bool loaderBind(Loader &l)
{
    if (l.tried)
        return l.ready;
    l.tried = true;
    l.handle = pluginOpen(l.plugin);
    if (l.handle == nullptr) {
        dornDebug("no loader plug-in %s for the %s format\n", l.plugin, l.format);
        return false;
    }
    auto init = reinterpret_cast<LOAD_FMT_INIT_RTN>(dlsym(l.handle, l.init));
    l.checkRtn = reinterpret_cast<LOAD_FMT_CHECK_RTN>(dlsym(l.handle, l.check));
    l.manageRtn = reinterpret_cast<LOAD_FMT_MANAGE_RTN>(dlsym(l.handle, l.manage));
    if (init == nullptr || l.checkRtn == nullptr || l.manageRtn == nullptr) {
        dornLogErr("Loader plug-in %s lacks its entries\n", l.plugin);
        dlclose(l.handle);
        l.handle = nullptr;
        return false;
    }
    if (init() != OK) {
        dornLogErr("Loader plug-in %s could not bind its relocator\n", l.plugin);
        // Keep it bound: a later attach may supply relocator names.
        l.tried = false;
        dlclose(l.handle);
        l.handle = nullptr;
        return false;
    }
    l.ready = true;
    return true;
}

void cplusBind()
{
    if (cplusTried)
        return;
    cplusTried = true;
    cplusHandle = pluginOpen("ctorsup");
    if (cplusHandle == nullptr) {
        dornDebug("no C++ constructor support plug-in\n");
        return;
    }
    cplusLoad = reinterpret_cast<CPLUS_LOAD_FIXUP_RTN>(dlsym(cplusHandle, "cplusLoadFixup"));
    cplusUnload = reinterpret_cast<CPLUS_UNLOAD_FIXUP_RTN>(dlsym(cplusHandle, "cplusUnloadFixup"));
}

// Finds the loader whose check entry accepts the image.
Loader *loaderFind(const char *image, size_t size)
{
    // The check entries read from a descriptor: give them the file's head.
    int fd = memfd_create("modload-check", MFD_CLOEXEC);
    if (fd < 0) {
        errnoSet(MODLOAD_ERR_NO_MEMORY);
        return nullptr;
    }
    size_t head = std::min<size_t>(size, 4096);
    if (write(fd, image, head) != static_cast<ssize_t>(head)) {
        close(fd);
        errnoSet(MODLOAD_ERR_NO_MEMORY);
        return nullptr;
    }
    Loader *found = nullptr, *only = nullptr;
    int firstErr = 0, candidates = 0;
    for (Loader &l : loaders) {
        if (!wantedFormat.empty() && wantedFormat != l.format)
            continue;
        if (!loaderBind(l))
            continue;
        candidates++;
        only = &l;
        lseek(fd, 0, SEEK_SET);
        int mine = 0;
        errnoSet(0);
        int rc = l.checkRtn(fd, &mine);
        if (rc == OK && mine) {
            found = &l;
            break;
        }
        if (firstErr == 0)
            firstErr = rc != OK ? MODLOAD_ERR_BAD_FORMAT : errnoGet();
    }
    close(fd);
    // With one loader for the target, its manage entry refuses the module
    // itself, with the reason in its own words.
    if (found == nullptr && candidates == 1)
        return only;
    if (found == nullptr) {
        const char *fam = tgtCpuFamilyNameGet();
        dornLogErr("Object module is not in a known format for the %s target\n",
                   fam != nullptr ? fam : "attached");
        errnoSet(firstErr != 0 ? firstErr : ZPX_ERR_LOADER_CANT_ATTACH_OMF_MANAGER);
    }
    return found;
}

void giveBack(const std::vector<TGT_ADDR_T> &allocs,
              const std::vector<std::pair<TGT_PART_ID, TGT_ADDR_T>> &parts)
{
    for (auto it = allocs.rbegin(); it != allocs.rend(); ++it)
        tgtMemFree(*it);
    for (auto &p : parts)
        tgtMemPartFree(p.first, p.second);
}

bool readAll(int fd, std::vector<char> &buf)
{
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        off_t pos = lseek(fd, 0, SEEK_CUR);
        if (pos < 0)
            pos = 0;
        if (st.st_size > pos)
            buf.reserve(static_cast<size_t>(st.st_size - pos));
    }
    char chunk[65536];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        buf.insert(buf.end(), chunk, chunk + n);
    }
}

MODULE_ID loadImage(const char *name, const char *image, size_t size, int flags,
                    TGT_ADDR_T *pText, TGT_ADDR_T *pData, TGT_ADDR_T *pBss,
                    SYMTAB_ID symTbl, std::atomic<bool> *cancel,
                    std::atomic<uint32_t> *progress)
{
    if (symTbl == nullptr)
        symTbl = loadSymTblGet();
    if (size == 0) {
        dornLogErr("Object module %s is empty\n", name);
        errnoSet(ZPX_ERR_LOADER_NULL_SIZE_OBJ_MODULE);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> g(loadLock);
    Loader *l = loaderFind(image, size);
    if (l == nullptr)
        return nullptr;
    MODULE_ID m = moduleCreateLoading(name, l->format, flags);
    if (m == nullptr)
        return nullptr;
    modPriv(m)->symTbl = symTbl;

    LoadCtx ctx;
    ctx.image = image;
    ctx.size = size;
    ctx.module = m;
    ctx.cancel = cancel;
    ctx.progress = progress;
    LoadCtx *outer = current;
    current = &ctx;

    SEG_INFO seg;
    memset(&seg, 0, sizeof seg);
    TGT_ADDR_T t = pText ? *pText : LD_NO_ADDRESS;
    TGT_ADDR_T d = pData ? *pData : LD_NO_ADDRESS;
    TGT_ADDR_T b = pBss ? *pBss : LD_NO_ADDRESS;
    // The loader writes through the pointers; it must never see the
    // caller's file image as writable memory it owns.
    std::vector<char> own(image, image + size);
    int rc = l->manageRtn(own.data(), flags, pText ? &t : nullptr, pData ? &d : nullptr,
                          pBss ? &b : nullptr, symTbl, m, &seg);
    if (rc == OK && cancel != nullptr && cancel->load()) {
        errnoSet(ZPX_ERR_LOADER_LOAD_CANCELED);
        rc = ERROR;
    }
    current = outer;

    if (rc != OK) {
        int err = errnoGet();
        symRemoveGroup(symTbl, m->group);
        giveBack(ctx.allocs, ctx.partAllocs);
        if (seg.pSdaInfo != nullptr)
            free(seg.pSdaInfo);
        moduleDelete(m);
        errnoSet(err != 0 ? err : ZPX_ERR_LOADER_RELOCATION_ERROR);
        return nullptr;
    }

    ModulePriv *mp = modPriv(m);
    mp->allocs = ctx.allocs;
    mp->partAllocs = ctx.partAllocs;
    mp->textProtected = !(flags & LOAD_FULLY_LINKED) && (seg.flagsText & SEG_TEXT_PROTECT);
    int owned = (flags & LOAD_FULLY_LINKED) ? 0 : 1;
    if (seg.sizeText != 0 || !(flags & LOAD_FULLY_LINKED))
        moduleSegAdd(m, SEGMENT_TEXT, seg.addrText, seg.sizeText, owned, 0);
    if (seg.sizeData != 0 || !(flags & LOAD_FULLY_LINKED))
        moduleSegAdd(m, SEGMENT_DATA, seg.addrData, seg.sizeData, owned, 0);
    if (seg.sizeBss != 0 || !(flags & LOAD_FULLY_LINKED))
        moduleSegAdd(m, SEGMENT_BSS, seg.addrBss, seg.sizeBss, owned, 0);
    if (seg.pSdaInfo != nullptr)
        free(seg.pSdaInfo);
    {
        uint32_t sum = 0;
        if (moduleTargetChecksumGet(m, &sum) == OK) {
            mp->hostChecksum = sum;
            mp->hasChecksum = true;
        }
    }
    if (pText)
        *pText = t;
    if (pData)
        *pData = d;
    if (pBss)
        *pBss = b;

    // Loaded: from now on tools see it, numbered after the last module
    // they could see.
    modulePublish(m);
    // Constructors of what we downloaded; the core file's run on the
    // target by themselves.
    cplusBind();
    if (cplusLoad != nullptr && !(flags & LOAD_NO_DOWNLOAD))
        cplusLoad(m, flags, symTbl);
    return m;
}

struct AsyncCtx {
    std::vector<char> image;
    std::string name;
    int flags = 0;
    TGT_ADDR_T addr[3];
    bool given[3];
    std::atomic<bool> cancel{false};
    std::atomic<uint32_t> progress[3];
    std::atomic<int> state{ASYNC_LOAD_RUNNING};
    int errCode = 0;
    std::string errText;      // the error lines of a failed load
    MODULE_ID module = nullptr;
    uint32_t moduleId = 0;
    std::thread worker;
    bool abandoned = false;   // under asyncLock: the worker releases the context
};

std::mutex asyncLock;
std::set<AsyncCtx *> asyncCtxs;
std::condition_variable asyncEnded;   // a load has left the running state

const char *lastPart(const std::string &path)
{
    size_t slash = path.rfind('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

LoadCtx *ldCurrent()
{
    return current;
}

void ldCurrentSet(LoadCtx *ctx)
{
    current = ctx;
}

extern "C" {

int loadLibInit(const char *coreFile, const char *objectFormat)
{
    std::lock_guard<std::recursive_mutex> g(loadLock);
    coreFileName = coreFile != nullptr ? coreFile : "";
    // No format given: the target CPU's own (its relocator names are for it).
    if (objectFormat == nullptr || objectFormat[0] == '\0')
        objectFormat = tgtObjFormatGet();
    wantedFormat = objectFormat != nullptr ? objectFormat : "";
    // The server's -format help names the a.out format "a.out".
    if (wantedFormat == "a.out")
        wantedFormat = "aout";
    if (loadSymTblGet() == nullptr)
        return ERROR;
    loadLeadingCharSet(tgtLeadingCharGet());
    bool any = false;
    for (Loader &l : loaders) {
        if (!wantedFormat.empty() && wantedFormat != l.format)
            continue;
        l.tried = false;
        if (loaderBind(l))
            any = true;
    }
    cplusBind();
    if (!any) {
        dornLogErr("No object module loader for the %s format\n",
                   wantedFormat.empty() ? "target's" : wantedFormat.c_str());
        errnoSet(ZPX_ERR_LOADER_CANT_ATTACH_OMF_MANAGER);
        return ERROR;
    }
    return OK;
}

void loadLibExit(void)
{
    std::lock_guard<std::recursive_mutex> g(loadLock);
    uint32_t ids[1000];
    int n;
    while ((n = moduleIdListGet(ids, 1000)) > 0) {
        for (int i = 0; i < n; i++)
            unldByModuleId(moduleIdCheck(ids[i]), 0);
    }
    for (Loader &l : loaders) {
        if (l.handle != nullptr)
            dlclose(l.handle);
        l.handle = nullptr;
        l.tried = l.ready = false;
    }
    for (auto &h : relocHandles)
        dlclose(h.second);
    relocHandles.clear();
}

MODULE_ID loadModuleAtSym(int fd, int flags, TGT_ADDR_T *pText, TGT_ADDR_T *pData,
                          TGT_ADDR_T *pBss, SYMTAB_ID symTbl)
{
    std::vector<char> buf;
    if (!readAll(fd, buf)) {
        dornLogErr("Can't read object module: %s\n", strerror(errno));
        errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND);
        return nullptr;
    }
    const char *path = pathFdGet(fd);
    char name[64];
    if (path == nullptr) {
        snprintf(name, sizeof name, "fd%d", fd);
        path = name;
    }
    return loadImage(path, buf.data(), buf.size(), flags, pText, pData, pBss, symTbl,
                     nullptr, nullptr);
}

MODULE_ID loadModuleAt(int fd, int flags, TGT_ADDR_T *pText, TGT_ADDR_T *pData,
                       TGT_ADDR_T *pBss)
{
    return loadModuleAtSym(fd, flags, pText, pData, pBss, nullptr);
}

MODULE_ID loadModule(int fd, int flags)
{
    return loadModuleAtSym(fd, flags, nullptr, nullptr, nullptr, nullptr);
}

MODULE_ID loadModuleAtFromFileName(const char *name, const char *image, size_t size,
                                   int flags, TGT_ADDR_T *pText, TGT_ADDR_T *pData,
                                   TGT_ADDR_T *pBss)
{
    if (name == nullptr || image == nullptr) {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return nullptr;
    }
    return loadImage(name, image, size, flags, pText, pData, pBss, nullptr, nullptr,
                     nullptr);
}

int unldByModuleId(MODULE_ID m, int options)
{
    (void)options;
    std::lock_guard<std::recursive_mutex> g(loadLock);
    if (m == nullptr || !moduleKnown(m)) {
        errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND);
        return ERROR;
    }
    cplusBind();
    if (cplusUnload != nullptr)
        cplusUnload(m);
    ModulePriv *p = modPriv(m);
    SYMTAB_ID tbl = p->symTbl != nullptr ? p->symTbl : loadSymTblGet();
    symRemoveGroup(tbl, m->group);
    for (MODULE_SEGMENT *s = m->segments; s != nullptr; s = s->next) {
        if (s->type != SEGMENT_TEXT || s->size == 0 || s->flags == 0)
            continue;
        // The memory goes back to the pool: writable again, and no stale
        // copy of the old text in the host cache.
        if (p->textProtected)
            tgtMemProtect(s->address, s->size, 0);
        tgtMemCacheSet(s->address, s->size, TGT_CACHE_NONE, 0);
    }
    giveBack(p->allocs, p->partAllocs);
    return moduleDelete(m);
}

int unld(MODULE_INFO *info, int options)
{
    if (info == nullptr) {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return ERROR;
    }
    std::string full = info->path[0] ? std::string(info->path) + "/" + info->name : info->name;
    MODULE_ID m = moduleFindByName(full.c_str());
    if (m == nullptr)
        m = moduleFindByName(info->name);
    if (m == nullptr)
        return ERROR;
    return unldByModuleId(m, options);
}

const char *loadCoreBuilderGet(void)
{
    return coreBuilder.c_str();
}

void loadCoreBuilderSet(const char *builder)
{
    coreBuilder = builder != nullptr ? builder : "unknown";
}

/* ---- asynchronous loads ------------------------------------------------ */

ASYNC_LOAD_CTX asyncLoadModuleAt(int fd, const char *name, const char *image, size_t size,
                                 int flags, TGT_ADDR_T *pText, TGT_ADDR_T *pData,
                                 TGT_ADDR_T *pBss)
{
    AsyncCtx *c = new (std::nothrow) AsyncCtx;
    if (c == nullptr) {
        errnoSet(MODLOAD_ERR_NO_MEMORY);
        return nullptr;
    }
    try {
        if (image != nullptr) {
            c->image.assign(image, image + size);
        } else if (!readAll(fd, c->image)) {
            dornLogErr("Can't read object module: %s\n", strerror(errno));
            delete c;
            errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND);
            return nullptr;
        }
        const char *path = name != nullptr ? name : pathFdGet(fd);
        c->name = path != nullptr ? path : "module";
    } catch (...) {
        delete c;
        errnoSet(MODLOAD_ERR_NO_MEMORY);
        return nullptr;
    }
    c->flags = flags;
    TGT_ADDR_T *in[3] = {pText, pData, pBss};
    for (int i = 0; i < 3; i++) {
        c->given[i] = in[i] != nullptr;
        c->addr[i] = in[i] != nullptr ? *in[i] : LD_NO_ADDRESS;
        c->progress[i] = 0;
    }
    c->progress[2] = static_cast<uint32_t>(c->image.size());
    {
        std::lock_guard<std::mutex> g(asyncLock);
        asyncCtxs.insert(c);
    }
    c->worker = std::thread([c]() {
        c->progress[0] = 1;
        dornErrTextClear();
        MODULE_ID m = loadImage(c->name.c_str(), c->image.data(), c->image.size(), c->flags,
                                c->given[0] ? &c->addr[0] : nullptr,
                                c->given[1] ? &c->addr[1] : nullptr,
                                c->given[2] ? &c->addr[2] : nullptr, nullptr, &c->cancel,
                                c->progress);
        c->errCode = m == nullptr ? errnoGet() : 0;
        if (m == nullptr)
            c->errText = dornErrTextGet();
        c->module = m;
        c->moduleId = m != nullptr ? moduleIdGet(m) : 0;
        std::lock_guard<std::mutex> g(asyncLock);
        c->state = m != nullptr ? ASYNC_LOAD_DONE : ASYNC_LOAD_FAILED;
        asyncEnded.notify_all();
        if (c->abandoned) {
            // Nobody will ask for the report: the context goes with the thread.
            c->worker.detach();
            asyncCtxs.erase(c);
            delete c;
        }
    });
    return reinterpret_cast<ASYNC_LOAD_CTX>(c);
}

void asyncLoadWaitByName(const char *name)
{
    if (name == nullptr)
        return;
    std::string want = lastPart(name);
    std::unique_lock<std::mutex> g(asyncLock);
    asyncEnded.wait(g, [&]() {
        for (AsyncCtx *c : asyncCtxs)
            if (c->state.load() == ASYNC_LOAD_RUNNING && want == lastPart(c->name))
                return false;
        return true;
    });
}

int asyncLoadContextVerify(ASYNC_LOAD_CTX ctx)
{
    std::lock_guard<std::mutex> g(asyncLock);
    if (asyncCtxs.count(reinterpret_cast<AsyncCtx *>(ctx)) == 0) {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return ERROR;
    }
    return OK;
}

int asyncLoadReport(ASYNC_LOAD_CTX ctx, ASYNC_LOAD_REPORT *report)
{
    if (asyncLoadPeek(ctx, report) != OK)
        return ERROR;
    AsyncCtx *c = reinterpret_cast<AsyncCtx *>(ctx);
    if (report->state == ASYNC_LOAD_RUNNING)
        return OK;
    c->worker.join();
    // A load of the same name may have replaced the module since.
    if (c->module != nullptr && moduleIdCheck(c->moduleId) != c->module)
        c->module = nullptr;
    report->errCode = c->errCode;
    snprintf(report->errText, sizeof report->errText, "%s", c->errText.c_str());
    report->module = c->module;
    report->textAddr = c->addr[0];
    report->dataAddr = c->addr[1];
    report->bssAddr = c->addr[2];
    if (c->module != nullptr) {
        MODULE_INFO info;
        if (moduleInfoGet(c->module, &info) == OK) {
            report->textAddr = info.textAddr;
            report->dataAddr = info.dataAddr;
            report->bssAddr = info.bssAddr;
        }
    }
    {
        std::lock_guard<std::mutex> g(asyncLock);
        asyncCtxs.erase(c);
    }
    delete c;
    return OK;
}

int asyncLoadPeek(ASYNC_LOAD_CTX ctx, ASYNC_LOAD_REPORT *report)
{
    if (report == nullptr || asyncLoadContextVerify(ctx) != OK) {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return ERROR;
    }
    AsyncCtx *c = reinterpret_cast<AsyncCtx *>(ctx);
    memset(report, 0, sizeof *report);
    report->state = c->state.load();
    for (int i = 0; i < 3; i++)
        report->progress[i] = c->progress[i].load();
    return OK;
}

int asyncLoadAbandon(ASYNC_LOAD_CTX ctx)
{
    AsyncCtx *c = reinterpret_cast<AsyncCtx *>(ctx);
    std::unique_lock<std::mutex> g(asyncLock);
    if (asyncCtxs.count(c) == 0) {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return ERROR;
    }
    c->cancel = true;
    if (c->state.load() == ASYNC_LOAD_RUNNING) {
        c->abandoned = true;
        return OK;
    }
    asyncCtxs.erase(c);
    g.unlock();
    c->worker.join();
    delete c;
    return OK;
}

int asyncLoadCancel(ASYNC_LOAD_CTX ctx)
{
    if (asyncLoadContextVerify(ctx) != OK)
        return ERROR;
    reinterpret_cast<AsyncCtx *>(ctx)->cancel = true;
    return OK;
}

int asyncLoadUpdate(int phase, uint32_t count, uint32_t total)
{
    LoadCtx *c = current;
    if (c == nullptr)
        return OK;
    if (c->progress != nullptr) {
        c->progress[0] = static_cast<uint32_t>(phase);
        c->progress[1] = count;
        if (total != 0)
            c->progress[2] = total;
    }
    if (c->cancel != nullptr && c->cancel->load()) {
        errnoSet(ZPX_ERR_LOADER_LOAD_CANCELED);
        return ERROR;
    }
    return OK;
}

/* ---- services for loaders and relocators ---------------------------------- */

int loadRelocLink(RELOC_LINK *table, int count)
{
    if (table == nullptr || count <= 0 || table[0].rtnName == nullptr ||
        table[0].rtnName[0] == '\0') {
        dornLogErr("No relocator routine names for the target CPU\n");
        errnoSet(ZPX_ERR_LOADER_NO_RELOCATION_ROUTINE);
        return ERROR;
    }
    std::lock_guard<std::recursive_mutex> g(loadLock);
    std::string first = table[0].rtnName;
    // The plug-in whose name is the longest prefix of the first routine
    // ("ppcElfSegReloc" is in ppcElf.so).
    std::string best;
    for (size_t n = first.size(); n > 0 && best.empty(); n--) {
        char *path = dynlkPathFind(first.substr(0, n).c_str());
        if (path != nullptr)
            best = first.substr(0, n);
        free(path);
    }
    if (best.empty()) {
        dornLogErr("No relocator plug-in holds %s\n", first.c_str());
        errnoSet(ZPX_ERR_LOADER_NO_RELOCATION_ROUTINE);
        return ERROR;
    }
    void *h = relocHandles.count(best) ? relocHandles[best] : pluginOpen(best);
    if (h == nullptr) {
        errnoSet(ZPX_ERR_LOADER_NO_RELOCATION_ROUTINE);
        return ERROR;
    }
    relocHandles[best] = h;
    for (int i = 0; i < count; i++) {
        if (table[i].pRtn == nullptr)
            continue;
        *table[i].pRtn = nullptr;
        if (table[i].rtnName != nullptr && table[i].rtnName[0] != '\0')
            *table[i].pRtn = dlsym(h, table[i].rtnName);
    }
    return OK;
}

int loadFlagsCheck(int flags, TGT_ADDR_T *pText, TGT_ADDR_T *pData, TGT_ADDR_T *pBss)
{
    int common = flags & (LOAD_COMMON_MATCH_NONE | LOAD_COMMON_MATCH_USER | LOAD_COMMON_MATCH_ALL);
    if (common != 0 && (common & (common - 1)) != 0)
        return 1;   // several common-matching rules at once
    if ((flags & LOAD_NO_SYMBOLS) && (flags & LOAD_ALL_SYMBOLS))
        return 1;
    if ((flags & LOAD_CPLUS_XTOR_AUTO) && (flags & LOAD_CPLUS_XTOR_MANUAL))
        return 1;
    if (flags & LOAD_FULLY_LINKED) {
        // A linked module keeps its own addresses.
        TGT_ADDR_T *a[3] = {pText, pData, pBss};
        for (TGT_ADDR_T *p : a)
            if (p != nullptr && *p != LD_NO_ADDRESS)
                return 1;
    }
    return 0;
}

TGT_ADDR_T loadTargetAlloc(uint32_t size, uint32_t alignment)
{
    uint32_t tgtAlign = static_cast<uint32_t>(std::max(tgtMemAlignGet(), 1));
    uint32_t align = std::max(alignment, tgtAlign);
    TGT_ADDR_T a = tgtMemAlign(align, size == 0 ? 1 : size);
    if (a == 0) {
        dornLogErr("Can't allocate %u bytes of target memory\n", size);
        errnoSet(ZPX_ERR_TGTMEM_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (LoadCtx *c = current)
        c->allocs.push_back(a);
    return a;
}

int loadSegmentsAllocate(SEG_INFO *seg)
{
    if (seg == nullptr) {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return ERROR;
    }
    uint32_t at = std::max<uint32_t>(seg->flagsText, 1);
    uint32_t ad = std::max<uint32_t>(seg->flagsData, 1);
    uint32_t ab = std::max<uint32_t>(seg->flagsBss, 1);
    // Text is write-protected only where the target can do it.
    const TGT_INFO *info = tgtInfoGet();
    bool protect = info != nullptr && info->hasWriteProtect && seg->sizeText != 0;
    // The target protects whole pages. Text taken from the pool therefore
    // starts on a page and owns every page it touches: protecting it must
    // not make the module's own data, or the next allocation, read-only,
    // and lifting it at unload must not expose a neighbour's text.
    uint32_t page = 1;
    if (protect && info->pageSize > 1 && (info->pageSize & (info->pageSize - 1)) == 0)
        page = info->pageSize;
    auto roundUp = [](uint64_t v, uint32_t to) { return (v + to - 1) / to * to; };
    if (seg->addrText == LD_NO_ADDRESS && seg->addrData == LD_NO_ADDRESS &&
        seg->addrBss == LD_NO_ADDRESS) {
        // One block; the loader padded the sizes so each part starts aligned
        // relative to the block, which padding the text by a multiple of
        // every alignment keeps true.
        uint32_t align = std::max({at, ad, ab, page});
        uint64_t textSpan = page > 1 ? roundUp(seg->sizeText, align) : seg->sizeText;
        uint64_t total = textSpan + seg->sizeData + seg->sizeBss;
        if (total > 0xFFFFFFF0u) {
            errnoSet(ZPX_ERR_TGTMEM_NOT_ENOUGH_MEMORY);
            return ERROR;
        }
        TGT_ADDR_T a = loadTargetAlloc(static_cast<uint32_t>(total), align);
        if (a == 0)
            return ERROR;
        seg->addrText = a;
        seg->addrData = a + static_cast<uint32_t>(textSpan);
        seg->addrBss = seg->addrData + seg->sizeData;
    } else {
        struct {
            TGT_ADDR_T *addr;
            uint64_t size;
            uint32_t align;
        } parts[3] = {{&seg->addrText, roundUp(seg->sizeText, page), std::max(at, page)},
                      {&seg->addrData, seg->sizeData, ad},
                      {&seg->addrBss, seg->sizeBss, ab}};
        for (auto &p : parts) {
            if (*p.addr != LD_NO_ADDRESS)
                continue;
            if (p.size == 0) {
                *p.addr = 0;
                continue;
            }
            if (p.size > 0xFFFFFFF0u) {
                errnoSet(ZPX_ERR_TGTMEM_NOT_ENOUGH_MEMORY);
                return ERROR;
            }
            TGT_ADDR_T a = loadTargetAlloc(static_cast<uint32_t>(p.size), p.align);
            if (a == 0)
                return ERROR;
            *p.addr = a;
        }
    }
    seg->flagsText = protect ? SEG_TEXT_PROTECT : 0;
    seg->sizeProtectText = seg->sizeText;
    return OK;
}

uint32_t loadAlignGet(uint32_t alignment, uint32_t value)
{
    if (alignment <= 1)
        return 0;
    uint32_t rem = value % alignment;
    return rem == 0 ? 0 : alignment - rem;
}

int loadCommonManage(uint32_t size, const char *name, SYMTAB_ID symTbl, TGT_ADDR_T *pValue,
                     SYM_TYPE *pType, int flags, SEG_INFO *seg, uint16_t group)
{
    (void)seg;
    if (name == nullptr || pValue == nullptr || pType == nullptr) {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return ERROR;
    }
    if (flags & (LOAD_COMMON_MATCH_USER | LOAD_COMMON_MATCH_ALL)) {
        // An existing global data or bss symbol of that name takes the common.
        struct Match {
            const char *name;
            bool userOnly;
            SYMBOL_ID found;
        } match{name, (flags & LOAD_COMMON_MATCH_ALL) == 0, nullptr};
        SYMBOL_ID s = symEach(
            symTbl,
            [](char *n, TGT_ADDR_T, SYM_TYPE t, void *arg, uint16_t grp) -> int {
                auto *mm = static_cast<Match *>(arg);
                SYM_TYPE basic = t & SYM_BASIC_MASK;
                if (strcmp(n, mm->name) != 0 || !(t & SYM_GLOBAL) ||
                    (basic != SYM_DATA && basic != SYM_BSS))
                    return 1;
                if (mm->userOnly) {
                    MODULE_ID m = moduleFindByGroup(grp);
                    if (m == nullptr || (m->flags & LOAD_FULLY_LINKED))
                        return 1;   // the core file's symbols are not the user's
                }
                return 0;
            },
            &match);
        if (s != nullptr) {
            *pValue = s->value;
            *pType = s->type;
            return OK;
        }
    }
    uint32_t align = 1;
    while (align < 8 && align < size)
        align <<= 1;
    TGT_ADDR_T a = loadTargetAlloc(size, align);
    if (a == 0) {
        dornLogErr("Can't allocate common symbol %s (%u bytes)\n", name, size);
        return ERROR;
    }
    if (tgtMemSet(a, size, 0) != 0) {
        dornLogErr("Can't clear common symbol %s\n", name);
        return ERROR;
    }
    *pValue = a;
    *pType = SYM_BSS | SYM_GLOBAL;
    if ((flags & LOAD_GLOBAL_SYMBOLS) && symAdd(symTbl, name, a, *pType, group) != OK) {
        dornLogErr("Can't add '%s' to symbol table\n", name);
        return ERROR;
    }
    return OK;
}

int loadUndefSymAdd(MODULE_ID m, const char *name)
{
    return moduleUndefSymAdd(m, name);
}

int loadCoreFileCheck(TGT_ADDR_T addr, const void *hostBytes, uint32_t count)
{
    std::vector<unsigned char> buf(count);
    if (count == 0)
        return 0;
    if (tgtMemRead(addr, buf.data(), count) != 0)
        return 1;
    return memcmp(buf.data(), hostBytes, count) != 0 ? 1 : 0;
}

int loadCoreTextCache(TGT_ADDR_T addr, const void *hostBytes, uint32_t count)
{
    // The core file's text is what already runs on the target: it is kept
    // on the host only, so that reads of it need not go to the target. An
    // area the cache will not take is left to the target; a write or mode
    // change the server refuses fails the load with the server's reason.
    if (count == 0 || tgtMemCacheSet(addr, count, TGT_CACHE_BUFFER, 0) != 0)
        return OK;
    if (tgtMemWrite(hostBytes, addr, count) != 0 ||
        tgtMemCacheSet(addr, count, TGT_CACHE_TEXT, 0) != 0) {
        int err = errnoGet();
        dornLogErr("Can't keep the core file's text at 0x%x (%u bytes) in the target cache\n",
                   addr, count);
        tgtMemCacheSet(addr, count, TGT_CACHE_NONE, 0);
        errnoSet(err);
        return ERROR;
    }
    return OK;
}

int loadOutputToFile(const char *moduleName, SEG_INFO *seg)
{
    // The relocated text and data, one after the other, into
    // "<module>.out" in the directory MODLOAD_OUTPUT_DIR names (else the
    // current one): a way to inspect a relocation without running it.
    if (moduleName == nullptr || seg == nullptr) {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return ERROR;
    }
    const char *dir = getenv("MODLOAD_OUTPUT_DIR");
    const char *base = strrchr(moduleName, '/');
    base = base != nullptr ? base + 1 : moduleName;
    std::string path = std::string(dir != nullptr ? dir : ".") + "/" + base + ".out";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        dornLogErr("Can't create %s: %s\n", path.c_str(), strerror(errno));
        errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND);
        return ERROR;
    }
    int rc = OK;
    struct {
        TGT_ADDR_T a;
        uint32_t n;
    } parts[2] = {{seg->addrText, seg->sizeText}, {seg->addrData, seg->sizeData}};
    for (auto &p : parts) {
        if (p.n == 0)
            continue;
        std::vector<unsigned char> buf(p.n);
        if (tgtMemRead(p.a, buf.data(), p.n) != 0 ||
            write(fd, buf.data(), p.n) != static_cast<ssize_t>(p.n))
            rc = ERROR;
    }
    close(fd);
    return rc;
}

void loadBufferFree(void **ppBuf)
{
    if (ppBuf != nullptr) {
        free(*ppBuf);
        *ppBuf = nullptr;
    }
}

size_t loadImageSizeGet(void)
{
    return current != nullptr ? current->size : 0;
}

}  // extern "C"

extern "C" TGT_ADDR_T loadTargetPartAlloc(uint32_t part, uint32_t size, TGT_ADDR_T after)
{
    TGT_ADDR_T a = tgtMemPartAlloc(part, size, after);
    if (a == 0) {
        errnoSet(ZPX_ERR_TGTMEM_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (LoadCtx *c = ldCurrent())
        c->partAllocs.emplace_back(part, a);
    return a;
}
