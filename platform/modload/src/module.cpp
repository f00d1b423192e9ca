// Module records: one per loaded module, known to tools by a small
// identifier (never by its host address) and to the symbol table by its
// 16-bit group number. A record being loaded has its group (its symbols
// go in under it) but no identifier yet: tools see a module only once its
// load has succeeded, so that a failed load shows nowhere, in a listing, a
// lookup or the numbering of the next module.
#include "modloadPriv.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace {

// Keeps the host-side records of target modules: creates them, gives out their numbers, finds them
// again, and stores their segments and undefined symbol names. A record enters the loading set
// first, moves to byId in modulePublish, and leaves whichever holds it through moduleDelete. One
// lock guards both containers and both counters, and it is recursive because functions that hold
// it call others that take it. Lookups by group search both containers, while those by identifier,
// name or address see published records only. Accessors such as moduleInfoGet test a record
// pointer for null only, so callers must pass a live one.
std::recursive_mutex modLock;
std::map<uint32_t, MODULE_ID> byId;        // in load order (ids only grow)
std::set<MODULE_ID> loading;               // made, not yet published
uint32_t nextId = 0x100;                  // 1 means "every module" to tools
// The next candidate, not a promise that it is free: moduleGroupNew still checks it against the
// records in use.
uint16_t nextGroup = 1;

// Both buffers must hold 256 bytes. "host:/a/b.o" gives "b.o" and "host:/a", "/b.o" gives "b.o"
// and "/", and a plain "b.o" gives an empty directory. A colon separates only when there is no
// slash, and then it stays in the directory part: "host:b.o" gives "b.o" and "host:".
void splitName(const char *fileName, char *name, char *dir)
{
    const char *slash = strrchr(fileName, '/');
    const char *base = slash != nullptr ? slash + 1 : fileName;
    if (slash == nullptr) {
        const char *colon = strchr(fileName, ':');
        if (colon != nullptr)
            base = colon + 1;
    }
    snprintf(name, 256, "%s", base);
    size_t dirLen = static_cast<size_t>(base - fileName);
    if (slash != nullptr && dirLen > 1)
        dirLen--;   // drop the "/" that ends the directory, keep a lone "/"
    // Longer directories are cut to 255 characters to leave room for the terminator.
    // moduleFindByName splits its argument here too, so stored and searched names are cut alike.
    if (dirLen > 255)
        dirLen = 255;
    memcpy(dir, fileName, dirLen);
    dir[dirLen] = '\0';
}

// The caller holds modLock. Loading records count as well, since their symbols already carry the
// group.
bool groupInUse(uint16_t g)
{
    for (auto &e : byId)
        if (e.second->group == g)
            return true;
    for (MODULE_ID m : loading)
        if (m->group == g)
            return true;
    return false;
}

}  // namespace

bool moduleKnown(MODULE_ID m)
{
    // Compares pointers only: a stale record must never be read.
    std::lock_guard<std::recursive_mutex> g(modLock);
    for (auto &e : byId)
        if (e.second == m)
            return true;
    return loading.count(m) != 0;
}

// The record must not be null; callers test that first.
ModulePriv *modPriv(MODULE_ID m)
{
    return static_cast<ModulePriv *>(m->priv);
}

// Hands out numbers in rising order and wraps from 0xffff to 1, passing over those still held by a
// record. A return of 0 means that no group is free.
uint16_t moduleGroupNew()
{
    std::lock_guard<std::recursive_mutex> g(modLock);
    // 0x10000 tries are enough to go once round the 65535 usable numbers before giving up.
    for (int tries = 0; tries < 0x10000; tries++) {
        uint16_t grp = nextGroup++;
        if (nextGroup == 0)
            nextGroup = 1;
        if (grp != 0 && !groupInUse(grp))
            return grp;
    }
    return 0;
}

// The low half is the running byte sum and the high half the sum of those sums, which is what
// makes order count: from 0, bytes 1, 2 give 0x00040003 and bytes 2, 1 give 0x00050003. Passing an
// earlier result as sum continues it over the next block, as moduleTargetChecksumGet does between
// segments.
uint32_t ldChecksum(const unsigned char *bytes, size_t n, uint32_t sum)
{
    // 32-bit Fletcher-like sum: cheap and order-sensitive.
    uint32_t a = sum & 0xffff, b = sum >> 16;
    for (size_t i = 0; i < n; i++) {
        // The modulus is below 65536, so both halves always fit their 16 bits when packed.
        a = (a + bytes[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

extern "C" {

// Fills in only the descriptive fields. The group and identifier come from moduleCreateLoading and
// modulePublish. A null format is stored as an empty string.
int moduleInit(MODULE_ID m, const char *fileName, const char *format, int flags)
{
    if (m == nullptr || fileName == nullptr) {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return ERROR;
    }
    splitName(fileName, m->name, m->path);
    snprintf(m->format, sizeof m->format, "%s", format != nullptr ? format : "");
    m->flags = flags;
    return OK;
}

}  // extern "C"

MODULE_ID moduleCreateLoading(const char *fileName, const char *format, int flags)
{
    // Zeroed memory matters here: the identifier reads as 0 until publishing, and the segment list
    // starts out empty.
    MODULE_ID m = static_cast<MODULE_ID>(calloc(1, sizeof(struct module)));
    ModulePriv *p = new (std::nothrow) ModulePriv;
    if (m == nullptr || p == nullptr) {
        // Either allocation may have succeeded alone; free and delete both accept null.
        free(m);
        delete p;
        errnoSet(MODLOAD_ERR_NO_MEMORY);
        return nullptr;
    }
    m->priv = p;
    if (moduleInit(m, fileName, format, flags) != OK) {
        delete p;
        free(m);
        return nullptr;
    }
    // Held from choosing the group until the record is in the loading set, so that no other thread
    // sees the number as free in between.
    std::lock_guard<std::recursive_mutex> g(modLock);
    m->group = moduleGroupNew();
    if (m->group == 0) {
        delete p;
        free(m);
        errnoSet(ZPX_ERR_LOADER_MAX_MODULES_LOADED);
        return nullptr;
    }
    loading.insert(m);
    return m;
}

void modulePublish(MODULE_ID m)
{
    std::lock_guard<std::recursive_mutex> g(modLock);
    // A record that is not in the loading set is left alone, so a second call cannot give a module
    // a second identifier.
    if (loading.erase(m) == 0)
        return;
    m->id = nextId++;
    byId[m->id] = m;
}

extern "C" {

MODULE_ID moduleCreate(const char *fileName, const char *format, int flags)
{
    MODULE_ID m = moduleCreateLoading(fileName, format, flags);
    if (m != nullptr)
        modulePublish(m);
    return m;
}

// Frees the host record with its segment list and private part. Target memory listed in allocs and
// symbols added under the group are not touched here, so the caller deals with them separately.
int moduleDelete(MODULE_ID m)
{
    std::lock_guard<std::recursive_mutex> g(modLock);
    // The pointer is looked up before anything is read through it, so deleting a record twice ends
    // in an error return.
    if (m == nullptr || !moduleKnown(m)) {
        errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND);
        return ERROR;
    }
    if (loading.erase(m) != 0) {
        // A load that failed: its group goes back too when it was the last
        // handed out, so that the next module numbers as if it never was.
        uint16_t after = m->group == 0xffff ? 1 : uint16_t(m->group + 1);
        // With group 5 handed out last, nextGroup is 6 and goes back to 5. Had another load taken
        // 6 meanwhile, nextGroup would be 7 and stays there.
        if (after == nextGroup)
            nextGroup = m->group;
    } else {
        byId.erase(m->id);
    }
    MODULE_SEGMENT *s = m->segments;
    while (s != nullptr) {
        // The link is saved first because free makes the segment unreadable.
        MODULE_SEGMENT *n = s->next;
        free(s);
        s = n;
    }
    delete modPriv(m);
    free(m);
    return OK;
}

MODULE_ID moduleIdCheck(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> g(modLock);
    auto it = byId.find(id);
    if (it == byId.end()) {
        errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND);
        return nullptr;
    }
    return it->second;
}

// Gives 0 for null and also for a record still loading, as numbering starts at 0x100.
uint32_t moduleIdGet(MODULE_ID m)
{
    return m != nullptr ? m->id : 0;
}

MODULE_ID moduleFindByName(const char *name)
{
    if (name == nullptr) {
        errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND);
        return nullptr;
    }
    char base[256], dir[256];
    splitName(name, base, dir);
    // The directory is compared only when the caller wrote a slash, so "host:b.o" matches on "b.o"
    // alone.
    bool withDir = strchr(name, '/') != nullptr;
    std::lock_guard<std::recursive_mutex> g(modLock);
    // Newest first, so that a name loaded twice finds its latest copy.
    for (auto it = byId.rbegin(); it != byId.rend(); ++it) {
        MODULE_ID m = it->second;
        if (strcmp(m->name, base) != 0)
            continue;
        if (withDir && strcmp(m->path, dir) != 0)
            continue;
        return m;
    }
    errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND);
    return nullptr;
}

// Accepts an identifier in decimal, hexadecimal with 0x or octal with a leading 0: "256" and
// "0x100" name the same module.
MODULE_ID moduleIdFigure(const char *nameOrNumber)
{
    if (nameOrNumber == nullptr) {
        errnoSet(ZPX_ERR_LOADER_OBJ_MODULE_NOT_FOUND);
        return nullptr;
    }
    char *end = nullptr;
    unsigned long v = strtoul(nameOrNumber, &end, 0);
    // The whole string must be a number. One that matches no identifier is still tried as a file
    // name below.
    if (end != nameOrNumber && *end == '\0') {
        MODULE_ID m = moduleIdCheck(static_cast<uint32_t>(v));
        if (m != nullptr)
            return m;
    }
    return moduleFindByName(nameOrNumber);
}

MODULE_ID moduleFindByGroup(int group)
{
    // The symbol table's view: a module being loaded owns its symbols too.
    std::lock_guard<std::recursive_mutex> g(modLock);
    for (auto &e : byId)
        if (e.second->group == static_cast<uint16_t>(group))
            return e.second;
    for (MODULE_ID m : loading)
        if (m->group == static_cast<uint16_t>(group))
            return m;
    errnoSet(ZPX_ERR_SYMTBL_NO_SUCH_MODULE);
    return nullptr;
}

// The newest published module covering the address answers; modules still loading are not
// searched.
int moduleFloatAbiByAddr(TGT_ADDR_T addr)
{
    std::lock_guard<std::recursive_mutex> g(modLock);
    for (auto it = byId.rbegin(); it != byId.rend(); ++it)
        for (MODULE_SEGMENT *s = it->second->segments; s != nullptr; s = s->next)
            if (addr >= s->address && addr - s->address < s->size)
                return it->second->floatAbi;
    return MODULE_FLOAT_UNKNOWN;
}

int moduleFlagsGet(MODULE_ID m)
{
    return m != nullptr ? m->flags : ERROR;
}

char *moduleNameGet(MODULE_ID m)
{
    return m != nullptr ? m->name : nullptr;
}

// Fills ids in ascending order and returns how many were written, which is at most max even when
// more modules exist.
int moduleIdListGet(uint32_t *ids, int max)
{
    std::lock_guard<std::recursive_mutex> g(modLock);
    int n = 0;
    for (auto &e : byId) {
        if (n >= max)
            break;
        ids[n++] = e.first;
    }
    return n;
}

int moduleSegAdd(MODULE_ID m, int type, TGT_ADDR_T address, uint32_t size, int flags,
                 uint32_t checksum)
{
    if (m == nullptr) {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return ERROR;
    }
    MODULE_SEGMENT *s = static_cast<MODULE_SEGMENT *>(calloc(1, sizeof(MODULE_SEGMENT)));
    if (s == nullptr) {
        errnoSet(MODLOAD_ERR_NO_MEMORY);
        return ERROR;
    }
    s->address = address;
    s->size = size;
    s->type = type;
    s->flags = flags;
    s->checksum = checksum;
    // Walking a pointer to the link handles an empty list like any other, and appending keeps the
    // segments in the order they were added, the order the target checksum runs in.
    MODULE_SEGMENT **tail = &m->segments;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = s;
    return OK;
}

MODULE_SEGMENT *moduleSegFirst(MODULE_ID m)
{
    return m != nullptr ? m->segments : nullptr;
}

MODULE_SEGMENT *moduleSegNext(MODULE_SEGMENT *seg)
{
    return seg != nullptr ? seg->next : nullptr;
}

int moduleInfoGet(MODULE_ID m, MODULE_INFO *info)
{
    if (m == nullptr || info == nullptr) {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return ERROR;
    }
    memset(info, 0, sizeof *info);
    memcpy(info->name, m->name, sizeof info->name);
    memcpy(info->path, m->path, sizeof info->path);
    memcpy(info->format, m->format, sizeof info->format);
    info->group = m->group;
    info->flags = m->flags;
    // These stay at LD_NO_ADDRESS for a segment type the module lacks. Where several segments
    // share a type, the last one in the list is reported.
    info->textAddr = info->dataAddr = info->bssAddr = LD_NO_ADDRESS;
    for (MODULE_SEGMENT *s = m->segments; s != nullptr; s = s->next) {
        if (s->type == SEGMENT_TEXT) {
            info->textAddr = s->address;
            info->textSize = s->size;
        } else if (s->type == SEGMENT_DATA) {
            info->dataAddr = s->address;
            info->dataSize = s->size;
        } else if (s->type == SEGMENT_BSS) {
            info->bssAddr = s->address;
            info->bssSize = s->size;
        }
    }
    return OK;
}

int moduleUndefSymAdd(MODULE_ID m, const char *name)
{
    if (m == nullptr || name == nullptr) {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return ERROR;
    }
    try {
        // Growing the vector can throw, and an exception must not leave through the C interface.
        modPriv(m)->undefs.emplace_back(name);
    } catch (...) {
        errnoSet(MODLOAD_ERR_NO_MEMORY);
        return ERROR;
    }
    return OK;
}

int moduleUndefSymCount(MODULE_ID m)
{
    return m != nullptr ? static_cast<int>(modPriv(m)->undefs.size()) : 0;
}

// The string belongs to the module: adding another undefined symbol or deleting the module can
// invalidate the pointer.
const char *moduleUndefSymGet(MODULE_ID m, int index)
{
    if (m == nullptr || index < 0 || index >= moduleUndefSymCount(m))
        return nullptr;
    return modPriv(m)->undefs[static_cast<size_t>(index)].c_str();
}

int moduleHostChecksumGet(MODULE_ID m, uint32_t *pSum)
{
    if (m == nullptr || pSum == nullptr) {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return ERROR;
    }
    *pSum = modPriv(m)->hostChecksum;
    return OK;
}

// Reads the text segments back from the target and runs one checksum through them in list order. A
// module without text gives 0, and a failed read returns ERROR with *pSum unchanged.
int moduleTargetChecksumGet(MODULE_ID m, uint32_t *pSum)
{
    if (m == nullptr || pSum == nullptr) {
        errnoSet(MODLOAD_ERR_INVALID_ARGUMENT);
        return ERROR;
    }
    uint32_t sum = 0;
    std::vector<unsigned char> buf;
    for (MODULE_SEGMENT *s = m->segments; s != nullptr; s = s->next) {
        if (s->type != SEGMENT_TEXT || s->size == 0)
            continue;
        buf.resize(s->size);
        if (tgtMemRead(s->address, buf.data(), s->size) != 0)
            return ERROR;
        sum = ldChecksum(buf.data(), buf.size(), sum);
    }
    *pSum = sum;
    return OK;
}

}  // extern "C"
