// Disassembly listing of the target server: walks target memory with the
// disassembler plug-in bound at target initialisation, labels every
// instruction at which a symbol starts, prints address operands through the
// symbolic address printer, and demangles C++ names. Also the batching of
// the memory-disassemble procedure (256 lines a reply, the rest in the
// tool's pending-work slot).
//
// The procedure itself is tsMemDisassembleReply below; the handler of
// procedure 42 (tsZpxMemDisassemble) hands its request and reply to it.
//
// Demangling uses the C++ run-time's demangler: the old "gnu" and "arm"
// schemes are gone from today's compilers, so both styles map to the
// current scheme (the one every name the cross compilers emit uses).
#include "brokdInt.h"
#include "tsSymLk.h"

// glibc declares basename already; libiberty would declare it again.
#define HAVE_DECL_BASENAME 1
#include <libiberty/demangle.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>

extern "C" {

typedef unsigned int (*TS_DSM_ADDR_PRINTER)(unsigned int address, char *text);
typedef int (*TS_DSM_PRINT_RTN)(const unsigned char *instBytes, int byteOrderFlag,
                                unsigned int address, TS_DSM_ADDR_PRINTER prtAddress,
                                char *out, int printAddr, int printOpcodes);
typedef int (*TS_DSM_COUNT_RTN)(const unsigned char *instBytes, int byteOrderFlag);

// Chunk size of the listing's text; grows for a line that does not fit and
// never shrinks (a plain word: two listings may read and grow it at once,
// its value only matters as a size).
uint32_t dsmBufferSize = 10240;


const char *demangleStyleGet(void) { return "gnu"; }

}  // extern "C"

namespace {

constexpr size_t kTextBuf = 10000;     // the plug-in's output buffer
constexpr size_t kCountBytes = 48;     // bytes read for each instruction in count mode
// A range listing reads its whole range at once: bound what one request
// may make the server allocate and read.
constexpr uint32_t kMaxRange = 16u << 20;
// A count listing reads target memory once for each instruction and the
// whole listing is built before the first line is sent: bound what one
// request may ask for, so that a huge count (a -1 from a script, say) is
// refused at once instead of walking all of target memory while its tool
// times out. 65536 instructions are 256 full batches and list in well
// under a second on the simulator.
constexpr uint32_t kMaxCount = 65536;
constexpr uint32_t kBatchLines = 256;
constexpr uint32_t kPendingMagic = 0x4453414d;   // "DSAM"

struct Chunk {
    Chunk *next;
    size_t used, size;
    char text[1];
};

void chunksFree(Chunk *c) {
    while (c) {
        Chunk *n = c->next;
        free(c);
        c = n;
    }
}

Chunk *chunkNew(size_t size) {
    auto *c = static_cast<Chunk *>(malloc(sizeof(Chunk) + size));
    if (c) {
        c->next = nullptr;
        c->used = 0;
        c->size = size;
    }
    return c;
}

// Nearest symbol at or below the address: its value and name (malloc'd, the
// caller frees); false when there is none.
bool nearestSymbol(TGT_ADDR_T address, char **name, TGT_ADDR_T *value) {
    SYM_TYPE type;
    *name = nullptr;
    auto tbl = static_cast<SYMTAB_ID>(tgtSymTblIdGet());
    if (!tbl) return false;
    if (symByValueFind(tbl, address, name, value, &type) != 0) {
        *name = nullptr;
        return false;
    }
    return true;
}

int fail(uint32_t code) {
    errno = (int)code;
    return -1;
}

}  // namespace

extern "C" {

char *tsDemangle(const char *name, int mode, const char *style) {
    if (mode > 2) {
        dornLogErr("Unknown demangling mode\n");
        return strdup(name);
    }
    if (mode == 0) return strdup(name);
    const char *n = name;
    char lead = tgtLeadingCharGet();
    if (lead && *n == lead) n++;
    // Both styles the targets' compilers used ("gnu", "arm") are read as
    // today's scheme: libiberty no longer has the old ones.
    if (!style || (strcmp(style, "gnu") != 0 && strcmp(style, "arm") != 0)) return strdup(name);
    // Without DMGL_TYPES only mangled names are taken: a plain C name such
    // as "i" is not read as a type code.
    int options = DMGL_GNU_V3 | (mode == 2 ? DMGL_PARAMS | DMGL_ANSI : 0);
    char *d = cplus_demangle(n, options);
    return d ? d : strdup(name);
}

unsigned int tsSymbolicAddr(unsigned int address, char *text) {
    char *name = nullptr;
    TGT_ADDR_T value = 0;
    bool written = false;
    if (nearestSymbol(address, &name, &value) && address - value <= 0x1000) {
        char *d = tsDemangle(name, 2, demangleStyleGet());
        if (d) {
            size_t len = strlen(text);
            if (address == value) strcpy(text + len, d);
            else sprintf(text + len, "%s + %#x", d, address - value);
            free(d);
            written = true;
        } else {
            written = true;   // no memory for the temporary: nothing appended
        }
    }
    free(name);
    if (!written) sprintf(text + strlen(text), "%#x", address);
    return address;
}

int tsMemDisassemble(ZPX_DASM_INST_LIST *result, TGT_ADDR_T startAddr, uint32_t nInst,
                     TGT_ADDR_T endAddr, int printAddr, int printOpcodes, int hexAddr) {
    auto print = reinterpret_cast<TS_DSM_PRINT_RTN>(dsmPrintRtn);
    auto count = reinterpret_cast<TS_DSM_COUNT_RTN>(dsmCountRtn);
    if (!print || !count) return fail(ZPX_ERR_SVR_SERVICE_NOT_AVAILABLE);
    Chunk *head = chunkNew(dsmBufferSize), *tail = head;
    if (!head) return fail(ZPX_ERR_SVR_NOT_ENOUGH_MEMORY);
    TS_DSM_ADDR_PRINTER prt = hexAddr ? nullptr : tsSymbolicAddr;
    const TGT_INFO *info = tgtInfoGet();
    if (!info) {
        chunksFree(head);
        return fail(ZPX_ERR_SVR_TARGET_NOT_ATTACHED);
    }
    int byteOrderFlag = info->endian != 1234 ? 1 : 0;

    bool countMode = nInst != 0;
    if (nInst > kMaxCount) {
        dornLogWarn("Disassembly of %u instructions refused: at most %u in one request\n", nInst,
                    kMaxCount);
        chunksFree(head);
        return fail(ZPX_ERR_SVR_EINVAL);
    }
    uint32_t range = (!countMode && endAddr > startAddr) ? endAddr - startAddr : 0;
    if (!countMode && range > kMaxRange) {
        chunksFree(head);
        return fail(ZPX_ERR_SVR_EINVAL);
    }
    size_t bufSize = countMode ? kCountBytes : (size_t)range + 32;
    auto *bytes = static_cast<unsigned char *>(calloc(1, bufSize));
    char *text = static_cast<char *>(malloc(kTextBuf));
    if (!bytes || !text) {
        free(bytes);
        free(text);
        chunksFree(head);
        return fail(ZPX_ERR_SVR_NOT_ENOUGH_MEMORY);
    }
    int rc = 0;
    uint32_t code = 0;
    // The 32 bytes after the range let its last instruction run past the
    // end; code that ends where readable memory ends has no such bytes, and
    // then the range alone is read (the rest stays zero).
    if (!countMode && range > 0 && tgtMemRead(startAddr, bytes, range + 32) != 0 &&
        tgtMemRead(startAddr, bytes, range) != 0) {
        rc = -1;
        code = ZPX_ERR_AGENT_MEM_ACCESS_ERROR;
    }
    uint64_t total = 0;
    uint32_t offset = 0, listed = 0;
    while (rc == 0 && (countMode ? listed < nInst : offset < range)) {
        TGT_ADDR_T address = startAddr + offset;
        // A range has no count to refuse up front, but its listing is held
        // whole (and copied once) until its tool has fetched every batch:
        // the same bound as a count's, met while listing, keeps what one
        // request makes the server hold at a few megabytes whatever the
        // range and the instruction set.
        if (!countMode && listed == kMaxCount) {
            dornLogWarn("Disassembly of 0x%x..0x%x refused: more than %u instructions in one request\n",
                        (unsigned)startAddr, (unsigned)endAddr, kMaxCount);
            rc = -1;
            code = ZPX_ERR_SVR_EINVAL;
            break;
        }
        char *symName = nullptr, *label = nullptr;
        TGT_ADDR_T symValue = 0;
        bool haveSym = nearestSymbol(address, &symName, &symValue);
        if (haveSym && symValue == address) {
            label = tsDemangle(symName, 2, demangleStyleGet());
            if (!label) {
                free(symName);
                rc = -1;
                code = ZPX_ERR_SVR_NOT_ENOUGH_MEMORY;
                break;
            }
        }
        const unsigned char *inst;
        size_t readable = SIZE_MAX;
        if (countMode) {
            // 48 bytes, or as many as memory has there (an instruction near
            // the end of readable memory); the rest stays zero.
            readable = 0;
            static const size_t tries[] = {kCountBytes, 32, 16, 8, 4, 2};
            for (size_t want : tries) {
                memset(bytes, 0, kCountBytes);
                if (tgtMemRead(address, bytes, (uint32_t)want) == 0) {
                    readable = want;
                    break;
                }
            }
            if (!readable) {
                free(symName);
                free(label);
                rc = -1;
                code = ZPX_ERR_AGENT_MEM_ACCESS_ERROR;
                break;
            }
            inst = bytes;
        } else {
            inst = bytes + offset;
        }
        int size = count(inst, byteOrderFlag);
        if (size <= 0) size = 1;   // never loop on the spot
        if ((size_t)size > readable) {   // the instruction runs into unreadable memory
            free(symName);
            free(label);
            rc = -1;
            code = ZPX_ERR_AGENT_MEM_ACCESS_ERROR;
            break;
        }

        // A symbol that starts inside this instruction: restart there, so
        // that it gets its own labelled line.
        char *nextName = nullptr;
        TGT_ADDR_T nextValue = 0;
        bool haveNext = nearestSymbol(address + (uint32_t)size, &nextName, &nextValue);
        if (haveNext && (!haveSym || nextValue != symValue) && nextValue > address &&
            nextValue < address + (uint32_t)size) {
            offset = nextValue - startAddr;
            free(symName);
            free(nextName);
            free(label);
            continue;
        }
        free(nextName);

        listed++;
        memset(text, 0, kTextBuf);
        char sizeText[32];
        snprintf(sizeText, sizeof sizeText, "%lu ", (unsigned long)size);
        errno = 0;
        if (print(inst, byteOrderFlag, address, prt, text, printAddr, printOpcodes) == -1) {
            // Only the plug-in that reads target memory itself fails here.
            free(symName);
            free(label);
            rc = -1;
            code = errno ? (uint32_t)errno : ZPX_ERR_AGENT_MEM_ACCESS_ERROR;
            break;
        }
        text[kTextBuf - 1] = '\0';
        const char *lab = label ? label : "";
        size_t lineLen = strlen(lab) + 3 + strlen(sizeText) + strlen(text) + 1;
        if (tail->used + lineLen + 1 > tail->size) {
            if (dsmBufferSize < lineLen + 1) dsmBufferSize += (uint32_t)(10 * lineLen);
            Chunk *c = chunkNew(dsmBufferSize);
            if (!c) {
                free(symName);
                free(label);
                rc = -1;
                code = ZPX_ERR_SVR_NOT_ENOUGH_MEMORY;
                break;
            }
            tail->next = c;
            tail = c;
        }
        int w = snprintf(tail->text + tail->used, tail->size - tail->used, "{%s} %s%s\n", lab,
                         sizeText, text);
        tail->used += (size_t)w;
        total += (uint64_t)w;
        offset += (uint32_t)size;
        free(symName);
        free(label);
    }
    free(bytes);
    free(text);
    if (rc == 0) {
        char *all = static_cast<char *>(malloc(total + 1));
        if (!all) {
            rc = -1;
            code = ZPX_ERR_SVR_NOT_ENOUGH_MEMORY;
        } else {
            size_t at = 0;
            for (Chunk *c = head; c; c = c->next) {
                memcpy(all + at, c->text, c->used);
                at += c->used;
            }
            all[at] = '\0';
            result->pInst = all;
            result->nextInst = startAddr + offset;
            result->listSize = (uint32_t)total;
        }
    }
    chunksFree(head);
    return rc == 0 ? 0 : fail(code);
}

}  // extern "C"

namespace {

// What a tool's pending-work slot keeps of a long listing: one block, the
// text right after the header, so that whoever empties the slot frees it
// whole with free().
struct PendingListing {
    uint32_t magic;
    uint32_t pos;          // offset of the first line not yet sent
    TGT_ADDR_T nextInst;
    uint32_t listSize;
    char text[1];
};

// Length of the first `lines` lines of `s` (all of it when it has fewer).
size_t linesLength(const char *s, uint32_t lines) {
    const char *p = s;
    while (lines > 0 && *p) {
        const char *nl = strchr(p, '\n');
        if (!nl) return strlen(s);
        p = nl + 1;
        lines--;
    }
    return (size_t)(p - s);
}

void slotRelease(TS_TOOL *t) {
    if (t->pending) tsObjModPendingFree(t);
}

char *copyOf(const char *s, size_t n) {
    char *c = static_cast<char *>(malloc(n + 1));
    if (c) {
        memcpy(c, s, n);
        c[n] = '\0';
    }
    return c;
}

}  // namespace

extern "C" {

// The memory-disassemble procedure: a first request lists and sends up to
// 256 lines, keeping the rest in the tool's slot; a continuation request
// (giveMeNext) sends the next 256.
void *tsMemDisassembleReply(void *request, void *reply) {
    auto *in = static_cast<ZPX_MSG_DASM_DESC *>(request);
    auto *out = static_cast<ZPX_MSG_DASM_INST_LIST *>(reply);
    TS_TOOL *t = tsEvtToolFind(in->zpxCore.objId);
    if (!t) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_INVALID_CLIENT_ID);
        return reply;
    }
    if (tsObjModLoadRunning(t->id)) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_LOADER_LOAD_IN_PROGRESS);
        return reply;
    }
    if (!in->giveMeNext) {
        ZPX_DASM_INST_LIST list = {nullptr, 0, 0};
        if (tsMemDisassemble(&list, in->startAddr, in->nInst, in->endAddr, in->printAddr,
                             in->printOpcodes, in->hexAddr) != 0) {
            tsMsgErrSet(&out->zpxCore, (uint32_t)errno);
            return reply;
        }
        out->instList.nextInst = list.nextInst;
        out->instList.listSize = list.listSize;
        // A new listing ends whatever rest of an earlier one still waits.
        auto *old = static_cast<PendingListing *>(t->pending);
        if (old && old->magic == kPendingMagic) {
            free(old);
            t->pending = nullptr;
        }
        size_t first = linesLength(list.pInst, kBatchLines);
        // A range listing has no count to go by: it too travels in batches
        // once it is longer than one, or its reply may be too big to send.
        if (first >= list.listSize) {
            out->instList.pInst = list.pInst;
            out->moreToCome = FALSE;
            return reply;
        }
        size_t rest = list.listSize - first;
        auto *p = static_cast<PendingListing *>(malloc(sizeof(PendingListing) + list.listSize));
        char *batch = copyOf(list.pInst, first);
        if (!p || !batch) {
            free(p);
            free(batch);
            free(list.pInst);
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_NOT_ENOUGH_MEMORY);
            return reply;
        }
        p->magic = kPendingMagic;
        p->pos = (uint32_t)first;
        p->nextInst = list.nextInst;
        p->listSize = list.listSize;
        memcpy(p->text, list.pInst, list.listSize + 1);
        free(list.pInst);
        (void)rest;
        slotRelease(t);
        t->pending = p;
        out->instList.pInst = batch;
        out->moreToCome = TRUE;
        return reply;
    }
    // Continuation. With nothing pending there is nothing more: an empty
    // text and no more to come.
    auto *p = static_cast<PendingListing *>(t->pending);
    if (!p || p->magic != kPendingMagic) {
        out->instList.pInst = strdup("");
        out->moreToCome = FALSE;
        return reply;
    }
    const char *from = p->text + p->pos;
    size_t n = linesLength(from, kBatchLines);
    bool more = n < strlen(from);
    char *batch = copyOf(from, more ? n : strlen(from));
    if (!batch) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_NOT_ENOUGH_MEMORY);
        return reply;
    }
    out->instList.pInst = batch;
    out->instList.nextInst = p->nextInst;
    out->instList.listSize = p->listSize;
    out->moreToCome = more ? TRUE : FALSE;
    if (more) {
        p->pos += (uint32_t)n;
    } else {
        free(p);
        t->pending = nullptr;
    }
    return reply;
}

}  // extern "C"
