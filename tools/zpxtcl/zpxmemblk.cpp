/*
 * zpxmemblk - the memory-block store and its Tcl commands.
 *
 * Memory reads and register reads hand their bytes to scripts as blocks;
 * writes, scans and VIO writes take blocks back. Multi-byte values are kept
 * in the block's own byte order (that of the target), never the host's, so a
 * block read from a big-endian target can be edited and written back as is.
 */
#include "zpxmemblk.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

/* The store is shared by every interpreter of the process; a second
 * interpreter may live on another thread (the visualiser's), so the list
 * and the name counter are guarded. */
std::recursive_mutex blockLock;
MEM_BLOCK *blockList = nullptr;
long blockCounter = 0;

/* Takes the next number; a creation that fails afterwards still uses it. */
long blockNumberNext()
{
    std::lock_guard<std::recursive_mutex> g(blockLock);
    return blockCounter++;
}

MEM_BLOCK *blockNew(long number, int length, int allocSize, char order, unsigned char fill)
{
    MEM_BLOCK *b = static_cast<MEM_BLOCK *>(calloc(1, sizeof(MEM_BLOCK)));
    if (b == nullptr)
        return nullptr;
    b->data = static_cast<unsigned char *>(malloc(allocSize > 0 ? allocSize : 1));
    if (b->data == nullptr) {
        free(b);
        return nullptr;
    }
    memset(b->data, fill, allocSize > 0 ? allocSize : 1);
    snprintf(b->name, sizeof b->name, "mblk%ld", number);
    b->length = length;
    b->allocSize = allocSize;
    b->byteOrder = order;
    b->fill = fill;
    return b;
}

void blockLink(MEM_BLOCK *b)
{
    std::lock_guard<std::recursive_mutex> g(blockLock);
    b->next = blockList;
    blockList = b;
}

void blockFree(MEM_BLOCK *b)
{
    free(b->data);
    free(b);
}

void valueStore(MEM_BLOCK *b, int offset, int width, uint32_t value)
{
    for (int i = 0; i < width; i++) {
        int shift = (b->byteOrder == 'B') ? 8 * (width - 1 - i) : 8 * i;
        b->data[offset + i] = static_cast<unsigned char>(value >> shift);
    }
}

uint32_t valueLoad(const MEM_BLOCK *b, int offset, int width)
{
    uint32_t v = 0;
    for (int i = 0; i < width; i++) {
        int shift = (b->byteOrder == 'B') ? 8 * (width - 1 - i) : 8 * i;
        v |= static_cast<uint32_t>(b->data[offset + i]) << shift;
    }
    return v;
}

void setResult(Tcl_Interp *interp, const char *text)
{
    Tcl_SetResult(interp, const_cast<char *>(text), TCL_VOLATILE);
}

/* The block of that name, or NULL. The caller holds blockLock for as long
 * as it uses the block: once the lock is let go, another interpreter may
 * delete the block or grow it to new storage. */
MEM_BLOCK *blockFind(const char *name)
{
    if (name == nullptr)
        return nullptr;
    for (MEM_BLOCK *b = blockList; b != nullptr; b = b->next)
        if (strcmp(b->name, name) == 0)
            return b;
    return nullptr;
}

/* Finds the named block or leaves "block not found". The caller holds
 * blockLock. */
MEM_BLOCK *blockGet(Tcl_Interp *interp, const char *name)
{
    MEM_BLOCK *b = blockFind(name);
    if (b == nullptr)
        setResult(interp, "block not found");
    return b;
}

/* The one block word of memBlockDup, memBlockSwap and memBlockInfo: the
 * usage message for another word count, "block not found" for an unknown
 * name. The caller holds blockLock. */
MEM_BLOCK *singleBlock(Tcl_Interp *interp, int argc, const char **argv, const char *usage)
{
    if (argc != 2) {
        setResult(interp, usage);
        return nullptr;
    }
    return blockGet(interp, argv[1]);
}

/* An integer word by Tcl's rules; negative values refused with `negMsg`. */
int nonNegativeGet(Tcl_Interp *interp, const char *word, int *pValue, const char *negMsg)
{
    if (Tcl_GetInt(interp, word, pValue) != TCL_OK)
        return TCL_ERROR;
    if (*pValue < 0) {
        setResult(interp, negMsg);
        return TCL_ERROR;
    }
    return TCL_OK;
}

/* The -b / -w / -l option of memBlockSet and memBlockGet: 0 when the word
 * is not an option, -1 after "bad size", else the width. */
int widthOption(Tcl_Interp *interp, const char *word)
{
    if (word[0] != '-')
        return 0;
    if (strcmp(word, "-b") == 0)
        return 1;
    if (strcmp(word, "-w") == 0)
        return 2;
    if (strcmp(word, "-l") == 0)
        return 4;
    setResult(interp, "bad size: use -b, -w, or -l");
    return -1;
}

/* Grows a block so that `end` bytes fit: to `end` rounded up to 128 bytes,
 * at most MEMBLK_MAX_SIZE. */
int blockGrow(Tcl_Interp *interp, MEM_BLOCK *b, long end)
{
    if (end <= b->allocSize)
        return TCL_OK;
    if (end > MEMBLK_MAX_SIZE) {
        setResult(interp, "block maximum size exceeded");
        return TCL_ERROR;
    }
    long newSize = (end + 127) / 128 * 128;
    if (newSize > MEMBLK_MAX_SIZE)
        newSize = MEMBLK_MAX_SIZE;
    unsigned char *p = static_cast<unsigned char *>(realloc(b->data, newSize));
    if (p == nullptr) {
        setResult(interp, "virtual memory exhausted");
        return TCL_ERROR;
    }
    memset(p + b->allocSize, b->fill, newSize - b->allocSize);
    b->data = p;
    b->allocSize = static_cast<int>(newSize);
    return TCL_OK;
}

/* Reads the optional offset and count words of memBlockGet and
 * memBlockGetString. `unit` is the size of one counted item. On success
 * *pOffset and *pCount are set; *pCount is 0 when no count (or 0) was given. */
int offsetCountGet(Tcl_Interp *interp, MEM_BLOCK *b, int argc, const char **argv, int unit,
                   int *pOffset, int *pCount)
{
    *pOffset = 0;
    *pCount = 0;
    if (argc >= 1 && nonNegativeGet(interp, argv[0], pOffset, "invalid offset") != TCL_OK)
        return TCL_ERROR;
    if (argc >= 2 && nonNegativeGet(interp, argv[1], pCount, "invalid count") != TCL_OK)
        return TCL_ERROR;
    if (*pOffset > b->length ||
        static_cast<long>(*pOffset) + static_cast<long>(*pCount) * unit > b->length) {
        setResult(interp, "request exceeds block size");
        return TCL_ERROR;
    }
    return TCL_OK;
}

/* ---- the commands ------------------------------------------------------- */

const char createUsage[] = "usage: memBlockCreate [-L | -B] [-string text] [size [fill]]";

int memBlockCreateCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    long number = blockNumberNext();
    char order = 'B';
    const char *text = nullptr;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i++) {
        if (strcmp(argv[i], "-L") == 0)
            order = 'L';
        else if (strcmp(argv[i], "-B") == 0)
            order = 'B';
        else if (strcmp(argv[i], "-string") == 0) {
            if (i + 1 >= argc) {
                setResult(interp, createUsage);
                return TCL_ERROR;
            }
            text = argv[++i];
        } else
            break;   /* a negative size: refused below as "bad size" */
    }
    int rest = argc - i;
    if (rest > 2) {
        setResult(interp, createUsage);
        return TCL_ERROR;
    }
    int size = -1;
    int fill = 0;
    if (rest >= 1) {
        if (Tcl_GetInt(interp, argv[i], &size) != TCL_OK)
            return TCL_ERROR;
        if (size < 1) {
            setResult(interp, "bad size");
            return TCL_ERROR;
        }
        if (size > MEMBLK_MAX_SIZE) {
            setResult(interp, "too big");
            return TCL_ERROR;
        }
    }
    if (rest == 2 && Tcl_GetInt(interp, argv[i + 1], &fill) != TCL_OK)
        return TCL_ERROR;
    /* The text's bytes as the script wrote them ("a\0b" gives the block
     * that zero byte, not Tcl's own form of it). */
    unsigned char *textBytes = nullptr;
    size_t textLen = 0;
    if (text != nullptr && (textBytes = memBlockTextBytes(text, &textLen)) == nullptr) {
        setResult(interp, "virtual memory exhausted");
        return TCL_ERROR;
    }
    struct BytesFree {
        unsigned char *p;
        ~BytesFree() { free(p); }
    } bytesFree{textBytes};
    if (size < 0 && text != nullptr) {
        if (textLen + 1 > MEMBLK_MAX_SIZE) {
            setResult(interp, "too big");
            return TCL_ERROR;
        }
        size = static_cast<int>(textLen) + 1;
    }
    int length = size < 0 ? 0 : size;
    int allocSize = size < 0 ? 16 : size;
    MEM_BLOCK *b = blockNew(number, length, allocSize, order, static_cast<unsigned char>(fill));
    if (b == nullptr) {
        setResult(interp, "virtual memory exhausted");
        return TCL_ERROR;
    }
    /* Bytes the text does not cover keep the fill byte; a "-string" block
     * of default size thus ends in a zero byte. */
    if (text != nullptr)
        memcpy(b->data, textBytes, textLen < static_cast<size_t>(length) ? textLen : length);
    blockLink(b);
    setResult(interp, b->name);
    return TCL_OK;
}

int memBlockSetCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    static const char usage[] = "usage: memBlockSet [-b|-w|-l] blockId offset value...";
    int i = 1;
    int width = 1;
    if (argc > 1) {
        int w = widthOption(interp, argv[1]);
        if (w < 0)
            return TCL_ERROR;
        if (w > 0) {
            width = w;
            i++;
        }
    }
    if (argc - i < 3) {
        setResult(interp, usage);
        return TCL_ERROR;
    }
    std::lock_guard<std::recursive_mutex> g(blockLock);
    MEM_BLOCK *b = blockGet(interp, argv[i]);
    if (b == nullptr)
        return TCL_ERROR;
    int offset;
    if (nonNegativeGet(interp, argv[i + 1], &offset, "invalid offset") != TCL_OK)
        return TCL_ERROR;
    long pos = offset;
    for (int v = i + 2; v < argc; v++, pos += width) {
        Tcl_WideInt value;
        Tcl_Obj *o = Tcl_NewStringObj(argv[v], -1);
        Tcl_IncrRefCount(o);
        int rc = Tcl_GetWideIntFromObj(interp, o, &value);
        Tcl_DecrRefCount(o);
        if (rc != TCL_OK)
            return TCL_ERROR;
        long end = pos + width;
        if (blockGrow(interp, b, end) != TCL_OK)
            return TCL_ERROR;
        valueStore(b, static_cast<int>(pos), width, static_cast<uint32_t>(value));
        if (end > b->length)
            b->length = static_cast<int>(end);
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int memBlockGetCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    static const char usage[] = "usage: memBlockGet [-b|-w|-l] blockId [offset] [count]";
    if (argc < 2) {
        setResult(interp, usage);
        return TCL_ERROR;
    }
    int i = 1;
    int width = 1;
    int w = widthOption(interp, argv[1]);
    if (w < 0)
        return TCL_ERROR;
    if (w > 0) {
        width = w;
        i++;
    }
    if (i >= argc) {
        setResult(interp, "missing block handle");
        return TCL_ERROR;
    }
    if (argc - i > 3) {
        setResult(interp, usage);
        return TCL_ERROR;
    }
    std::lock_guard<std::recursive_mutex> g(blockLock);
    MEM_BLOCK *b = blockGet(interp, argv[i]);
    if (b == nullptr)
        return TCL_ERROR;
    int offset, count;
    if (offsetCountGet(interp, b, argc - i - 1, argv + i + 1, width, &offset, &count) != TCL_OK)
        return TCL_ERROR;
    if (count == 0)
        count = (b->length - offset) / width;
    Tcl_DString out;
    Tcl_DStringInit(&out);
    const char *fmt = width == 1 ? "0x%02x " : width == 2 ? "0x%04x " : "0x%08x ";
    for (int n = 0; n < count; n++) {
        char buf[16];
        snprintf(buf, sizeof buf, fmt, valueLoad(b, offset + n * width, width));
        Tcl_DStringAppend(&out, buf, -1);
    }
    Tcl_DStringResult(interp, &out);
    return TCL_OK;
}

int memBlockGetStringCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 2 || argc > 4) {
        setResult(interp, "usage: memBlockGetString blockId [offset] [count]");
        return TCL_ERROR;
    }
    std::lock_guard<std::recursive_mutex> g(blockLock);
    MEM_BLOCK *b = blockGet(interp, argv[1]);
    if (b == nullptr)
        return TCL_ERROR;
    int offset, count;
    if (offsetCountGet(interp, b, argc - 2, argv + 2, 1, &offset, &count) != TCL_OK)
        return TCL_ERROR;
    int limit = count == 0 ? b->length - offset : count;
    int n = 0;
    while (n < limit && b->data[offset + n] != 0)
        n++;
    Tcl_SetObjResult(interp, Tcl_NewStringObj(reinterpret_cast<const char *>(b->data + offset), n));
    return TCL_OK;
}

/* Where memBlockWriteFile puts its bytes. */
enum { WRITE_CREATE, WRITE_APPEND, WRITE_SEEK };

int memBlockWriteFileCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    static const char usage[] =
        "usage: memBlockWriteFile [-append | -seek offset] blockId [|]file [offset] [count]";
    int i = 1;
    int mode = WRITE_CREATE;
    long seekTo = 0;
    if (i < argc && strcmp(argv[i], "-append") == 0) {
        mode = WRITE_APPEND;
        i++;
    } else if (i < argc && strcmp(argv[i], "-seek") == 0) {
        Tcl_WideInt w;
        Tcl_Obj *o = Tcl_NewStringObj(i + 1 < argc ? argv[i + 1] : "", -1);
        Tcl_IncrRefCount(o);
        int rc = Tcl_GetWideIntFromObj(nullptr, o, &w);
        Tcl_DecrRefCount(o);
        if (rc != TCL_OK) {
            setResult(interp, "expecting seek offset");
            return TCL_ERROR;
        }
        i += 2;
        /* -1 is what "-append" stands for; 0 means no seek at all. */
        if (w == -1)
            mode = WRITE_APPEND;
        else if (w < 0) {
            setResult(interp, "bad write mode");
            return TCL_ERROR;
        } else if (w > 0) {
            mode = WRITE_SEEK;
            seekTo = static_cast<long>(w);
        }
    }
    if (argc - i < 2 || argc - i > 4) {
        setResult(interp, usage);
        return TCL_ERROR;
    }
    const char *file = argv[i + 1];
    bool isPipe = file[0] == '|';
    if (isPipe && mode != WRITE_CREATE) {
        setResult(interp, "cannot use -seek or -append with a pipe");
        return TCL_ERROR;
    }
    std::lock_guard<std::recursive_mutex> g(blockLock);
    MEM_BLOCK *b = blockGet(interp, argv[i]);
    if (b == nullptr)
        return TCL_ERROR;
    int offset = 0, count = -1;
    if (argc - i >= 3 && Tcl_GetInt(interp, argv[i + 2], &offset) != TCL_OK)
        return TCL_ERROR;
    if (argc - i >= 4) {
        if (Tcl_GetInt(interp, argv[i + 3], &count) != TCL_OK)
            return TCL_ERROR;
        if (count < 0) {
            setResult(interp, "invalid count");
            return TCL_ERROR;
        }
    }
    if (count < 0)
        count = b->length - offset;
    if (offset < 0 || count < 0 || static_cast<long>(offset) + count > b->length) {
        setResult(interp, "bad offset/count parameters for given block");
        return TCL_ERROR;
    }

    if (strcmp(file, "-") == 0) {
        /* Standard output: whatever Tcl has buffered goes first. */
        Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT);
        if (out != nullptr)
            Tcl_Flush(out);
        fflush(stdout);
        size_t done = 0;
        while (done < static_cast<size_t>(count)) {
            ssize_t n = write(1, b->data + offset + done, count - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                setResult(interp, "write failed");
                return TCL_ERROR;
            }
            done += n;
        }
        Tcl_ResetResult(interp);
        return TCL_OK;
    }

    FILE *fp = nullptr;
    Tcl_DString native;
    Tcl_DStringInit(&native);
    if (isPipe) {
        /* Running the command is the point of the "|" form. */
        fflush(nullptr);
        fp = popen(file + 1, "w");
    } else {
        const char *path = Tcl_TranslateFileName(interp, file, &native);
        if (path == nullptr) {
            Tcl_DStringFree(&native);
            setResult(interp, "could not open output file");
            return TCL_ERROR;
        }
        fp = fopen(path, mode == WRITE_APPEND ? "ab" : mode == WRITE_SEEK ? "r+b" : "wb");
    }
    Tcl_DStringFree(&native);
    if (fp == nullptr) {
        setResult(interp, "could not open output file");
        return TCL_ERROR;
    }
    if (mode == WRITE_SEEK && fseek(fp, seekTo, SEEK_SET) != 0) {
        fclose(fp);
        setResult(interp, "could not seek in file");
        return TCL_ERROR;
    }
    bool ok = fwrite(b->data + offset, 1, count, fp) == static_cast<size_t>(count);
    int closeRc = isPipe ? pclose(fp) : fclose(fp);
    if (!ok || (!isPipe && closeRc != 0)) {
        setResult(interp, "write failed");
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int memBlockDupCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    std::lock_guard<std::recursive_mutex> g(blockLock);
    MEM_BLOCK *b = singleBlock(interp, argc, argv, "usage: memBlockDup blockId");
    if (b == nullptr)
        return TCL_ERROR;
    MEM_BLOCK *d = blockNew(blockNumberNext(), b->length, b->length > 0 ? b->length : 16,
                            b->byteOrder, 0);
    if (d == nullptr) {
        setResult(interp, "could not duplicate block");
        return TCL_ERROR;
    }
    memcpy(d->data, b->data, b->length);
    blockLink(d);
    setResult(interp, d->name);
    return TCL_OK;
}

int memBlockSwapCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    std::lock_guard<std::recursive_mutex> g(blockLock);
    MEM_BLOCK *b = singleBlock(interp, argc, argv, "usage: memBlockSwap blockId");
    if (b == nullptr)
        return TCL_ERROR;
    b->byteOrder = b->byteOrder == 'B' ? 'L' : 'B';
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int memBlockListCmd(ClientData, Tcl_Interp *interp, int argc, const char **)
{
    if (argc != 1) {
        setResult(interp, "usage: memBlockList");
        return TCL_ERROR;
    }
    std::lock_guard<std::recursive_mutex> g(blockLock);
    Tcl_DString out;
    Tcl_DStringInit(&out);
    for (MEM_BLOCK *b = blockList; b != nullptr; b = b->next) {
        Tcl_DStringAppend(&out, b->name, -1);
        Tcl_DStringAppend(&out, " ", 1);
    }
    Tcl_DStringResult(interp, &out);
    return TCL_OK;
}

int memBlockInfoCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    std::lock_guard<std::recursive_mutex> g(blockLock);
    MEM_BLOCK *b = singleBlock(interp, argc, argv, "usage: memBlockInfo blockId");
    if (b == nullptr)
        return TCL_ERROR;
    char buf[64];
    snprintf(buf, sizeof buf, "%d %d %c 0x%02x", b->length, b->allocSize, b->byteOrder, b->fill);
    setResult(interp, buf);
    return TCL_OK;
}

int memBlockDeleteCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2) {
        setResult(interp, "usage: memBlockDelete blockId");
        return TCL_ERROR;
    }
    std::lock_guard<std::recursive_mutex> g(blockLock);
    for (MEM_BLOCK **pp = &blockList; *pp != nullptr; pp = &(*pp)->next) {
        if (strcmp((*pp)->name, argv[1]) == 0) {
            MEM_BLOCK *b = *pp;
            *pp = b->next;
            blockFree(b);
            Tcl_ResetResult(interp);
            return TCL_OK;
        }
    }
    setResult(interp, "block not found");
    return TCL_ERROR;
}

}  // namespace

extern "C" const char *memBlockCreateFromData(int littleEndian, const void *data, int size)
{
    long number = blockNumberNext();
    if (size <= 0 || data == nullptr)
        return nullptr;
    MEM_BLOCK *b = blockNew(number, size, size, littleEndian ? 'L' : 'B', 0);
    if (b == nullptr)
        return nullptr;
    memcpy(b->data, data, size);
    blockLink(b);
    return b->name;
}

extern "C" unsigned char *memBlockTextBytes(const char *text, size_t *pSize)
{
    static Tcl_Encoding utf8 = Tcl_GetEncoding(nullptr, "utf-8");
    Tcl_DString bytes;
    Tcl_DStringInit(&bytes);
    Tcl_UtfToExternalDString(utf8, text, -1, &bytes);
    size_t n = static_cast<size_t>(Tcl_DStringLength(&bytes));
    auto *copy = static_cast<unsigned char *>(malloc(n ? n : 1));
    if (copy != nullptr) {
        memcpy(copy, Tcl_DStringValue(&bytes), n);
        *pSize = n;
    }
    Tcl_DStringFree(&bytes);
    return copy;
}

extern "C" int memBlockBytesCopy(const char *name, unsigned char **pData, size_t *pSize)
{
    std::lock_guard<std::recursive_mutex> g(blockLock);
    MEM_BLOCK *b = blockFind(name);
    if (b == nullptr)
        return 1;
    size_t n = static_cast<size_t>(b->length);
    auto *copy = static_cast<unsigned char *>(malloc(n ? n : 1));
    if (copy == nullptr)
        return 2;
    memcpy(copy, b->data, n);
    *pData = copy;
    *pSize = n;
    return 0;
}

extern "C" void memBlockStoreLock(void)
{
    blockLock.lock();
}

extern "C" void memBlockStoreUnlock(void)
{
    blockLock.unlock();
}

extern "C" MEM_BLOCK *memBlockFind(const char *name)
{
    std::lock_guard<std::recursive_mutex> g(blockLock);
    return blockFind(name);
}

extern "C" int memBlockCommandsAdd(Tcl_Interp *interp)
{
    static const struct {
        const char *name;
        Tcl_CmdProc *proc;
    } cmds[] = {
        {"memBlockCreate", memBlockCreateCmd},       {"memBlockDelete", memBlockDeleteCmd},
        {"memBlockDup", memBlockDupCmd},             {"memBlockGet", memBlockGetCmd},
        {"memBlockGetString", memBlockGetStringCmd}, {"memBlockInfo", memBlockInfoCmd},
        {"memBlockList", memBlockListCmd},           {"memBlockSet", memBlockSetCmd},
        {"memBlockSwap", memBlockSwapCmd},           {"memBlockWriteFile", memBlockWriteFileCmd},
    };
    for (const auto &c : cmds)
        Tcl_CreateCommand(interp, c.name, c.proc, nullptr, nullptr);
    return TCL_OK;
}
