/*
 * zpxparse - the argument parsers of the table-driven request commands.
 *
 * Each parser turns the words behind a command's options into the request
 * record it sends. A parser that fails leaves its message in the result and
 * releases whatever it allocated itself: the engine then frees only the
 * record, without the kind's free routine.
 */
#include "zpxtclInt.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void setResult(Tcl_Interp *interp, const char *text)
{
    Tcl_SetResult(interp, const_cast<char *>(text), TCL_VOLATILE);
}

/* Enumeration word into a 32-bit field. */
int enumGet(Tcl_Interp *interp, const char *type, const char *word, uint32_t *p)
{
    long v = enumFromString(interp, type, word);
    if (v < 0)
        return 1;
    *p = static_cast<uint32_t>(v);
    return 0;
}

int u32(Tcl_Interp *interp, const char *word, uint32_t *p)
{
    return zpxTclU32Get(interp, word, p) == TCL_OK ? 0 : 1;
}

/* A non-negative int word; "invalid <what>" for a negative one. */
int nonNeg(Tcl_Interp *interp, const char *word, int *p, const char *what)
{
    if (Tcl_GetInt(interp, word, p) != TCL_OK)
        return 1;
    if (*p < 0) {
        Tcl_ResetResult(interp);
        Tcl_AppendResult(interp, "invalid ", what, (char *)nullptr);
        return 1;
    }
    return 0;
}

int noMemory(Tcl_Interp *interp)
{
    setResult(interp, "virtual memory exhausted");
    return 1;
}

/* A copy of the named block's bytes, owned by the request that is being
 * parsed, and their count. The request is sent after the parser returns
 * and the store's lock is long gone by then: another interpreter of the
 * process may delete or grow the block meanwhile, so a request never
 * points into the block's own storage. NULL with "block not found" (or
 * "virtual memory exhausted") in the result. */
char *blockBytes(Tcl_Interp *interp, const char *name, int *pLength)
{
    unsigned char *data = nullptr;
    size_t n = 0;
    int rc = memBlockBytesCopy(name, &data, &n);
    if (rc == 1)
        setResult(interp, "block not found");
    else if (rc != 0)
        noMemory(interp);
    *pLength = static_cast<int>(n);
    return rc == 0 ? reinterpret_cast<char *>(data) : nullptr;
}

/* Offset and count words of a block write: the area [offset, offset+count)
 * must lie inside the block; a count of 0 takes the rest of the block. */
int blockArea(Tcl_Interp *interp, int length, int argc, const char **argv, int *pOffset,
              int *pCount)
{
    *pOffset = 0;
    *pCount = 0;
    if (argc >= 1 && nonNeg(interp, argv[0], pOffset, "offset"))
        return 1;
    if (argc >= 2 && nonNeg(interp, argv[1], pCount, "count"))
        return 1;
    if (*pCount == 0)
        *pCount = length - *pOffset;
    if (*pCount < 0 || static_cast<long>(*pOffset) + *pCount > length) {
        setResult(interp, "attempt to write nonexistent area of block");
        return 1;
    }
    return 0;
}

/* The area of a block write as the request's own bytes: the block's copy
 * (from blockBytes) with the area moved to its front, so that the
 * request's free routine releases it by the source pointer. The copy is
 * released and NULL answered, with the message in the result, when the
 * words do not name an area of the block. */
char *blockAreaKeep(Tcl_Interp *interp, char *bytes, int length, int argc, const char **argv,
                    uint32_t *pCount)
{
    int offset, count;
    if (blockArea(interp, length, argc, argv, &offset, &count)) {
        free(bytes);
        return nullptr;
    }
    memmove(bytes, bytes + offset, static_cast<size_t>(count));
    *pCount = static_cast<uint32_t>(count);
    return bytes;
}

/* The letters of a call's -argtypes, by argument kind (ZPX_ARG_*). */
const char kArgTypeLetters[] = {'i', 'd', 'f', '.'};

/* Up to ten argument words of a call into args[] with their kinds into
 * *kinds (the record's pReserved); more give the usage message.
 * With `types` (the -argtypes word: a letter for each word, i an integer,
 * d a double's first word and . its second, f a float's bits, . a word
 * left out to align a double; words past its end are integers) every
 * argument is a word given as an integer, as the target shell passes its
 * words. Without it each argument is an integer (one word), a number with
 * a decimal point or an exponent (2.5, 1e-3: a double, two words in
 * target order) or such a number followed by f (2.5f: a float). */
int callArgs(Tcl_Interp *interp, const char *cmdName, ZPX_CONN conn, int argc, const char **argv,
             const char *types, uint32_t *args, uint32_t *kinds)
{
    *kinds = 0;
    if (types != nullptr) {
        size_t n = strlen(types);
        bool ok = n <= ZPX_MAX_ARGS;
        for (size_t i = 0; ok && i < n; i++) {
            const char *k = static_cast<const char *>(memchr(kArgTypeLetters, types[i], sizeof kArgTypeLetters));
            ok = k != nullptr;
            uint32_t kind = ok ? static_cast<uint32_t>(k - kArgTypeLetters) : 0;
            if (ok && kind == ZPX_ARG_DBL)
                ok = i + 1 < n && types[i + 1] == '.';
            *kinds |= kind << (2 * i);
        }
        if (!ok) {
            Tcl_AppendResult(interp, "bad argument types \"", types,
                             "\": a letter for each word: i an integer, d a double (its second word .), "
                             "f a float, . no argument",
                             (char *)nullptr);
            return 1;
        }
        if (argc > ZPX_MAX_ARGS)
            return zpxTclUsage(interp, cmdName);
        for (int i = 0; i < argc; i++)
            if (u32(interp, argv[i], &args[i]))
                return 1;
        return 0;
    }
    int w = 0;
    for (int i = 0; i < argc; i++) {
        int iv;
        if (w < ZPX_MAX_ARGS && Tcl_GetInt(nullptr, argv[i], &iv) == TCL_OK) {
            args[w++] = static_cast<uint32_t>(iv);
            continue;
        }
        std::string text = argv[i];
        bool isFloat = text.size() > 1 && (text.back() == 'f' || text.back() == 'F');
        if (isFloat)
            text.pop_back();
        double d;
        bool number = text.find_first_of(".eEnN") != std::string::npos &&
                      Tcl_GetDouble(nullptr, text.c_str(), &d) == TCL_OK;
        if (!number) {
            if (w >= ZPX_MAX_ARGS)
                return zpxTclUsage(interp, cmdName);
            return u32(interp, argv[i], &args[w]);   // the integer's own message
        }
        if (w + (isFloat ? 1 : 2) > ZPX_MAX_ARGS)
            return zpxTclUsage(interp, cmdName);
        if (isFloat) {
            float f = static_cast<float>(d);
            memcpy(&args[w], &f, sizeof f);
            *kinds |= ZPX_ARG_FLT << (2 * w);
            w++;
            continue;
        }
        uint64_t bits;
        memcpy(&bits, &d, sizeof bits);
        bool little = zpxTclTargetLittleEndian(conn) != 0;
        args[w] = little ? static_cast<uint32_t>(bits) : static_cast<uint32_t>(bits >> 32);
        args[w + 1] = little ? static_cast<uint32_t>(bits >> 32) : static_cast<uint32_t>(bits);
        *kinds |= (ZPX_ARG_DBL << (2 * w)) | (ZPX_ARG_NONE << (2 * (w + 1)));
        w += 2;
    }
    return 0;
}

/* The data words of a scan or a VIO write, "-string text" or "-memblk
 * block", as a copy of the bytes of the request's own (its kind's free
 * routine releases it) and their count. The text's bytes are those the
 * script wrote: a NUL in it is one zero byte, not Tcl's two-byte form of
 * it. The block's bytes are copied too, so that a block freed or grown by
 * another interpreter while the request is under way cannot change what
 * is sent. Any other first word sends no data. */
int dataWords(Tcl_Interp *interp, const char **words, char **pData, uint32_t *pCount)
{
    unsigned char *data = nullptr;
    size_t n = 0;
    if (strcmp(words[0], "-string") == 0) {
        if ((data = memBlockTextBytes(words[1], &n)) == nullptr)
            return noMemory(interp);
    } else if (strcmp(words[0], "-memblk") == 0) {
        int rc = memBlockBytesCopy(words[1], &data, &n);
        if (rc == 1) {
            setResult(interp, "block not found");
            return 1;
        }
        if (rc != 0)
            return noMemory(interp);
    }
    *pData = reinterpret_cast<char *>(data);
    *pCount = static_cast<uint32_t>(n);
    return 0;
}

/* A call's "-argtypes TYPES" at argv[*i] (any word beginning "-a"), when
 * at least `need` words remain: the types, and *i past them. */
const char *callArgTypesOption(int argc, const char **argv, int *i, int need)
{
    if (argc - *i < need || strncmp(argv[*i], "-a", 2) != 0)
        return nullptr;
    const char *types = argv[*i + 1];
    *i += 2;
    return types;
}

}  // namespace

/* ---- helpers shared with the other objects ------------------------------ */

extern "C" char zpxTclArgTypeLetter(uint32_t kind)
{
    return kArgTypeLetters[kind & 3];
}

extern "C" int zpxTclU32Get(Tcl_Interp *interp, const char *word, uint32_t *pValue)
{
    int v;
    if (Tcl_GetInt(interp, word, &v) != TCL_OK)
        return TCL_ERROR;
    *pValue = static_cast<uint32_t>(v);
    return TCL_OK;
}

extern "C" int zpxTclUsage(Tcl_Interp *interp, const char *cmdName)
{
    Tcl_AppendResult(interp, "usage: ", cmdName, zpxTclSynopsis(cmdName), (char *)nullptr);
    return 1;
}

extern "C" int zpxTclModuleIdWord(const char *word, uint32_t *pId)
{
    size_t len = strlen(word);
    if (len > 10 || len < 3 || word[0] != '0' || word[1] != 'x')
        return 0;
    for (size_t i = 2; i < len; i++)
        if (!isxdigit(static_cast<unsigned char>(word[i])))
            return 0;
    *pId = static_cast<uint32_t>(strtoul(word + 2, nullptr, 16));
    return 1;
}

/* ---- PARAM records ------------------------------------------------------ */

extern "C" int tpMsgP(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                      const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_PARAM *>(record);
    if (argc != 1)
        return zpxTclUsage(interp, cmdName);
    r->param.valueType = V_UINT32;
    return u32(interp, argv[0], &r->param.value.v_uint32);
}

extern "C" int tpMsgP_2(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                        const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_PARAM *>(record);
    r->param.valueType = V_UINT32;
    if (argc == 0 || (argc == 1 && strcmp(argv[0], "ZPX_ALL_EVENTS") == 0)) {
        r->param.value.v_uint32 = 0xffffffffu;
        return 0;
    }
    if (argc == 1 && isdigit(static_cast<unsigned char>(argv[0][0])))
        return u32(interp, argv[0], &r->param.value.v_uint32);
    return zpxTclUsage(interp, cmdName);
}

extern "C" int tpMsgP0(Tcl_Interp *, const char *, ZPX_CONN, int, const char **, void *record)
{
    auto *r = static_cast<ZPX_MSG_PARAM *>(record);
    r->param.valueType = V_UINT32;
    r->param.value.v_uint32 = 0;
    return 0;
}

extern "C" int tpMsgString(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                           const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_PARAM *>(record);
    if (argc < 1)
        return zpxTclUsage(interp, cmdName);
    size_t size = 0;
    for (int i = 0; i < argc; i++)
        size += strlen(argv[i]) + 1;   /* a blank between words, the terminator last */
    char *s = static_cast<char *>(malloc(size));
    if (s == nullptr)
        return noMemory(interp);
    char *p = s;
    for (int i = 0; i < argc; i++) {
        size_t n = strlen(argv[i]);
        memcpy(p, argv[i], n);
        p += n;
        *p++ = (i + 1 < argc) ? ' ' : '\0';
    }
    r->param.valueType = V_PCHAR;
    r->param.value.v_pchar = s;
    return 0;
}

extern "C" void tpMsgStringF(void *record)
{
    auto *r = static_cast<ZPX_MSG_PARAM *>(record);
    free(r->param.value.v_pchar);
    r->param.value.v_pchar = nullptr;
}

/* The program travels without white space. The words of a command belong
 * to Tcl, so the compacted program is a copy of our own. */
extern "C" int tpGProg(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                       const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_PARAM *>(record);
    if (argc != 1)
        return zpxTclUsage(interp, cmdName);
    char *s = static_cast<char *>(malloc(strlen(argv[0]) + 1));
    if (s == nullptr)
        return noMemory(interp);
    char *d = s;
    for (const char *p = argv[0]; *p; p++)
        if (!isspace(static_cast<unsigned char>(*p)))
            *d++ = *p;
    *d = '\0';
    r->param.valueType = V_PCHAR;
    r->param.value.v_pchar = s;
    return 0;
}

extern "C" void tpGProgF(void *record)
{
    tpMsgStringF(record);
}

extern "C" int tpAgentMode(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                           const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_PARAM *>(record);
    if (argc != 1)
        return zpxTclUsage(interp, cmdName);
    r->param.valueType = V_UINT32;
    return enumGet(interp, "AGENT_MODE", argv[0], &r->param.value.v_uint32);
}

extern "C" int tpToolId(Tcl_Interp *interp, const char *cmdName, ZPX_CONN conn, int argc,
                        const char **, void *record)
{
    if (argc != 0)
        return zpxTclUsage(interp, cmdName);
    zpxTclCoreGet(conn, &static_cast<ZPX_MSG_TOOL_ID *>(record)->zpxCore);
    return 0;
}

/* ---- memory ------------------------------------------------------------- */

extern "C" int tpMemB(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                      const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_MEM_BLOCK_DESC *>(record);
    if (argc != 2)
        return zpxTclUsage(interp, cmdName);
    return u32(interp, argv[0], &r->startAddr) || u32(interp, argv[1], &r->numBytes);
}

extern "C" int tpMemSet(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                        const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_MEM_SET_DESC *>(record);
    if (argc != 3)
        return zpxTclUsage(interp, cmdName);
    r->width = 1;
    return u32(interp, argv[0], &r->startAddr) || u32(interp, argv[1], &r->numItems) ||
           u32(interp, argv[2], &r->value);
}

extern "C" int tpMemSet0(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                         const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_MEM_SET_DESC *>(record);
    if (argc != 2)
        return zpxTclUsage(interp, cmdName);
    r->width = 1;
    r->value = 0;
    return u32(interp, argv[0], &r->startAddr) || u32(interp, argv[1], &r->numItems);
}

extern "C" int tpMemMove(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                         const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_MEM_MOVE_DESC *>(record);
    if (argc != 3)
        return zpxTclUsage(interp, cmdName);
    return u32(interp, argv[0], &r->source) || u32(interp, argv[1], &r->destination) ||
           u32(interp, argv[2], &r->numBytes);
}

extern "C" int tpMemScan(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                         const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_MEM_SCAN_DESC *>(record);
    r->match = 1;
    if (argc == 5 && strcmp(argv[0], "-notmatch") == 0) {
        r->match = 0;
        argc--;
        argv++;
    }
    if (argc != 4)
        return zpxTclUsage(interp, cmdName);
    if (u32(interp, argv[0], &r->startAddr) || u32(interp, argv[1], &r->endAddr))
        return 1;
    return dataWords(interp, argv + 2, &r->pattern, &r->numBytes);
}

extern "C" void tpMemScanF(void *record)
{
    auto *r = static_cast<ZPX_MSG_MEM_SCAN_DESC *>(record);
    free(r->pattern);
    r->pattern = nullptr;
}

/* The reply brings its own buffer for the bytes read (the client library
 * decodes them into storage it allocates and zpxExchangeFree releases), so
 * no host buffer travels in the request; the count is all that is checked. */
extern "C" int tpMemRead(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                         const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_MEM_READ_DESC *>(record);
    if (argc != 2)
        return zpxTclUsage(interp, cmdName);
    return u32(interp, argv[0], &r->source) || u32(interp, argv[1], &r->numBytes);
}

extern "C" void tpMemReadF(void *) {}

extern "C" int tpMemWidthRead(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                              const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_MEM_WIDTH_READ_DESC *>(record);
    if (argc != 2 && argc != 3)
        return zpxTclUsage(interp, cmdName);
    if (u32(interp, argv[0], &r->source) || u32(interp, argv[1], &r->numBytes))
        return 1;
    int width = 4;
    if (argc == 3) {
        if (nonNeg(interp, argv[2], &width, "width"))
            return 1;
        if (width != 1 && width != 2 && width != 4)
            return zpxTclUsage(interp, cmdName);
    }
    r->width = static_cast<uint8_t>(width);
    return 0;
}

extern "C" void tpMemWidthReadF(void *) {}

extern "C" int tpMemCopy(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                         const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_MEM_COPY_DESC *>(record);
    if (argc < 2)
        return zpxTclUsage(interp, cmdName);
    if (u32(interp, argv[1], &r->destination))
        return 1;
    int length;
    char *bytes = blockBytes(interp, argv[0], &length);
    if (bytes == nullptr)
        return 1;
    r->source = blockAreaKeep(interp, bytes, length, argc > 4 ? 2 : argc - 2, argv + 2, &r->numBytes);
    return r->source == nullptr;
}

extern "C" void tpMemCopyF(void *record)
{
    auto *r = static_cast<ZPX_MSG_MEM_COPY_DESC *>(record);
    free(r->source);
    r->source = nullptr;
}

extern "C" int tpMemWidthCopy(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                              const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_MEM_WIDTH_COPY_DESC *>(record);
    if (argc < 2)
        return zpxTclUsage(interp, cmdName);
    int length;
    char *bytes = blockBytes(interp, argv[0], &length);
    if (bytes == nullptr)
        return 1;
    int width = 4;
    bool ok = u32(interp, argv[1], &r->destination) == 0;
    if (ok && argc >= 3) {
        ok = Tcl_GetInt(interp, argv[2], &width) == TCL_OK;
        if (ok && width != 1 && width != 2 && width != 4) {
            setResult(interp, "width = 1 | 2 | 4");
            ok = false;
        }
    }
    if (!ok) {
        free(bytes);
        return 1;
    }
    r->source = blockAreaKeep(interp, bytes, length, argc > 5 ? 2 : (argc > 3 ? argc - 3 : 0),
                              argv + 3, &r->numBytes);
    r->width = static_cast<uint8_t>(width);
    return r->source == nullptr;
}

extern "C" void tpMemWidthCopyF(void *record)
{
    auto *r = static_cast<ZPX_MSG_MEM_WIDTH_COPY_DESC *>(record);
    free(r->source);
    r->source = nullptr;
}

/* ---- registers ---------------------------------------------------------- */

extern "C" int tpRegRead(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                         const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_REG_READ *>(record);
    if (argc != 5)
        return zpxTclUsage(interp, cmdName);
    return enumGet(interp, "CONTEXT_TYPE", argv[0], &r->context.contextType) ||
           u32(interp, argv[1], &r->context.contextId) ||
           enumGet(interp, "REG_SET_TYPE", argv[2], &r->regSetType) ||
           u32(interp, argv[3], &r->memRegion.baseAddr) || u32(interp, argv[4], &r->memRegion.size);
}

extern "C" int tpRegWrite(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                          const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_REG_WRITE *>(record);
    if (argc != 6)
        return zpxTclUsage(interp, cmdName);
    if (enumGet(interp, "CONTEXT_TYPE", argv[0], &r->context.contextType) ||
        u32(interp, argv[1], &r->context.contextId) ||
        enumGet(interp, "REG_SET_TYPE", argv[2], &r->regSetType) ||
        u32(interp, argv[3], &r->memXfer.destination) || u32(interp, argv[4], &r->memXfer.numBytes))
        return 1;
    int length;
    char *bytes = blockBytes(interp, argv[5], &length);
    if (bytes == nullptr)
        return 1;
    if (static_cast<uint32_t>(length) < r->memXfer.numBytes) {
        free(bytes);
        setResult(interp, "block to small to write that many registers");
        return 1;
    }
    r->memXfer.source = bytes;
    return 0;
}

extern "C" void tpRegWriteF(void *record)
{
    auto *r = static_cast<ZPX_MSG_REG_WRITE *>(record);
    free(r->memXfer.source);
    r->memXfer.source = nullptr;
}

/* ---- contexts ----------------------------------------------------------- */

extern "C" int tpCtx(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                     const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_CONTEXT *>(record);
    r->contextType = CONTEXT_TASK;
    if (argc == 2)
        return enumGet(interp, "CONTEXT_TYPE", argv[0], &r->contextType) ||
               u32(interp, argv[1], &r->contextId);
    if (argc == 1)
        return u32(interp, argv[0], &r->contextId);
    return zpxTclUsage(interp, cmdName);
}

extern "C" int tpCtxStepD(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                          const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_CONTEXT_STEP_DESC *>(record);
    r->context.contextType = CONTEXT_TASK;
    switch (argc) {
    case 1:
        return u32(interp, argv[0], &r->context.contextId);
    case 2:
        return enumGet(interp, "CONTEXT_TYPE", argv[0], &r->context.contextType) ||
               u32(interp, argv[1], &r->context.contextId);
    case 4:
        return enumGet(interp, "CONTEXT_TYPE", argv[0], &r->context.contextType) ||
               u32(interp, argv[1], &r->context.contextId) || u32(interp, argv[2], &r->startAddr) ||
               u32(interp, argv[3], &r->endAddr);
    default:
        return zpxTclUsage(interp, cmdName);
    }
}

extern "C" int tpCtxDesc(Tcl_Interp *interp, const char *cmdName, ZPX_CONN conn, int argc,
                         const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_CONTEXT_DESC *>(record);
    if (argc < 9 || argc > 9 + ZPX_MAX_ARGS)
        return zpxTclUsage(interp, cmdName);
    if (enumGet(interp, "CONTEXT_TYPE", argv[0], &r->contextType))
        return 1;
    r->name = const_cast<char *>(argv[1]);
    return u32(interp, argv[2], &r->priority) || enumGet(interp, "TASK_OPTION", argv[3], &r->options) ||
           u32(interp, argv[4], &r->stackBase) || u32(interp, argv[5], &r->stackSize) ||
           u32(interp, argv[6], &r->entry) || u32(interp, argv[7], &r->redirIn) ||
           u32(interp, argv[8], &r->redirOut) ||
           callArgs(interp, cmdName, conn, argc - 9, argv + 9, nullptr, r->args, &r->pReserved);
}

// A call's leading result-type word: "-d..." a double, "-f..." a float
// (its bits in the low word of the result), "-i..." an int. How many
// words it took (0 or 1).
static int callReturnType(const char *word, uint32_t *type)
{
    if (strncmp(word, "-d", 2) == 0)
        *type = ZPX_CALL_RET_DBL;
    else if (strncmp(word, "-f", 2) == 0)
        *type = ZPX_CALL_RET_FLT;
    else if (strncmp(word, "-i", 2) == 0)
        *type = ZPX_CALL_RET_INT;
    else
        return 0;
    return 1;
}

extern "C" int tpDirCall(Tcl_Interp *interp, const char *cmdName, ZPX_CONN conn, int argc,
                         const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_CONTEXT_DESC *>(record);
    // An optional first word gives the result's type: "-d" a double and
    // "-f" a float (the result is then a double), "-i" an int; then
    // optionally the argument types.
    r->returnType = ZPX_CALL_RET_INT;
    int i = argc > 0 ? callReturnType(argv[0], &r->returnType) : 0;
    const char *types = callArgTypesOption(argc, argv, &i, 3);
    if (argc - i < 1 || argc - i > 1 + ZPX_MAX_ARGS)
        return zpxTclUsage(interp, cmdName);
    return u32(interp, argv[i], &r->entry) ||
           callArgs(interp, cmdName, conn, argc - i - 1, argv + i + 1, types, r->args, &r->pReserved);
}

extern "C" int tpCallP(Tcl_Interp *interp, const char *cmdName, ZPX_CONN conn, int argc,
                       const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_CONTEXT_DESC *>(record);
    if (argc < 1 || argc > 20)
        return zpxTclUsage(interp, cmdName);
    r->returnType = ZPX_CALL_RET_INT;
    r->priority = 4;
    r->options = 0;
    r->redirIn = 0;
    r->redirOut = 1;
    int i = callReturnType(argv[0], &r->returnType);
    const char *types = callArgTypesOption(argc, argv, &i, 3);
    /* Each option at most once, and only in this order. */
    static const struct {
        const char *prefix;
        size_t offset;
    } opts[] = {
        {"-p", offsetof(ZPX_MSG_CONTEXT_DESC, priority)},
        {"-rIn", offsetof(ZPX_MSG_CONTEXT_DESC, redirIn)},
        {"-rOut", offsetof(ZPX_MSG_CONTEXT_DESC, redirOut)},
        {"-o", offsetof(ZPX_MSG_CONTEXT_DESC, options)},
    };
    for (const auto &o : opts) {
        if (argc - i >= 3 && strncmp(argv[i], o.prefix, strlen(o.prefix)) == 0) {
            auto *field = reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(r) + o.offset);
            if (u32(interp, argv[i + 1], field))
                return 1;
            i += 2;
        }
    }
    if (i >= argc)
        return zpxTclUsage(interp, cmdName);
    return u32(interp, argv[i], &r->entry) ||
           callArgs(interp, cmdName, conn, argc - i - 1, argv + i + 1, types, r->args, &r->pReserved);
}

/* ---- symbols and modules ------------------------------------------------ */

extern "C" int tpSymFind(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                         const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_SYMBOL_DESC *>(record);
    if (argc < 2)
        return zpxTclUsage(interp, cmdName);
    int i = 0;
    if (strcmp(argv[0], "-exact") == 0) {
        r->symbol.exactName = 1;
        i++;
    }
    if (argc - i >= 2 && strcmp(argv[i], "-name") == 0) {
        r->symbol.name = const_cast<char *>(argv[i + 1]);
    } else if (argc - i >= 2 && strcmp(argv[i], "-value") == 0) {
        if (u32(interp, argv[i + 1], &r->symbol.value))
            return 1;
    } else {
        setResult(interp, "expecting -name or -value");
        return 1;
    }
    i += 2;
    if (i == argc)
        return 0;
    uint32_t type;
    if (argc - i != 2 || strcmp(argv[i], "-type") != 0) {
        setResult(interp, "expecting -type <type>");
        return 1;
    }
    if (u32(interp, argv[i + 1], &type))
        return 1;
    r->symbol.type = static_cast<uint8_t>(type);
    r->symbol.typeMask = 0xff;
    return 0;
}

extern "C" int tpSymAdd(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                        const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_SYMBOL_DESC *>(record);
    if (argc != 3)
        return zpxTclUsage(interp, cmdName);
    uint32_t type;
    r->symbol.name = const_cast<char *>(argv[0]);
    if (u32(interp, argv[1], &r->symbol.value) || u32(interp, argv[2], &type))
        return 1;
    r->symbol.type = static_cast<uint8_t>(type);
    return 0;
}

extern "C" int tpSymRmv(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                        const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_SYMBOL_DESC *>(record);
    if (argc != 2)
        return zpxTclUsage(interp, cmdName);
    uint32_t type;
    r->symbol.name = const_cast<char *>(argv[0]);
    if (u32(interp, argv[1], &type))
        return 1;
    r->symbol.type = static_cast<uint8_t>(type);
    return 0;
}

extern "C" int tpModNameId(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                           const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_MOD_NAME_OR_ID *>(record);
    if (argc != 1)
        return zpxTclUsage(interp, cmdName);
    if (!zpxTclModuleIdWord(argv[0], &r->moduleId)) {
        r->moduleId = 0;
        r->filename = const_cast<char *>(argv[0]);
    }
    return 0;
}

extern "C" int tpModNameId_2(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                             const char **argv, void *record)
{
    static char pathnameGet[] = "ZPX_OBJ_MODULE_PATHNAME_GET";
    auto *r = static_cast<ZPX_MSG_MOD_NAME_OR_ID *>(record);
    if (argc != 1)
        return zpxTclUsage(interp, cmdName);
    r->filename = pathnameGet;
    return u32(interp, argv[0], &r->moduleId);
}

extern "C" int tpLdMFile(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                         const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_LD_M_FILE_DESC *>(record);
    if (argc < 1 || argc > 5)
        return zpxTclUsage(interp, cmdName);
    r->filename = const_cast<char *>(argv[argc - 1]);
    LD_M_SECTION *sec = static_cast<LD_M_SECTION *>(calloc(3, sizeof(LD_M_SECTION)));
    if (sec == nullptr)
        return noMemory(interp);
    for (int i = 0; i < 3; i++)
        sec[i].addr = 0xffffffffu;   /* all ones: the loader chooses */
    int nAddr = 0;
    for (int i = 0; i < argc - 1; i++) {
        if (strstr(argv[i], "0x") != nullptr) {
            if (nAddr >= 3) {
                free(sec);
                return zpxTclUsage(interp, cmdName);
            }
            if (u32(interp, argv[i], &sec[nAddr].addr)) {
                free(sec);
                return 1;
            }
            nAddr++;
        } else if (enumGet(interp, "LOAD_FLAG", argv[i], &r->loadFlag)) {
            free(sec);
            return 1;
        }
    }
    r->nSections = 3;
    r->section = sec;
    return 0;
}

extern "C" void tpLdMFileF(void *record)
{
    auto *r = static_cast<ZPX_MSG_LD_M_FILE_DESC *>(record);
    free(r->section);
    r->section = nullptr;
    r->nSections = 0;
}

/* ---- events and event points -------------------------------------------- */

extern "C" int tpEvent(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                       const char **argv, void *record)
{
    if (argc != 1)
        return zpxTclUsage(interp, cmdName);
    static_cast<ZPX_MSG_EVENT_DESC *>(record)->eventDesc.event = const_cast<char *>(argv[0]);
    return 0;
}

extern "C" int tpEventRe(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                         const char **argv, void *record)
{
    if (argc != 1)
        return zpxTclUsage(interp, cmdName);
    static_cast<ZPX_MSG_EVENT_REG_DESC *>(record)->evtRegExp = const_cast<char *>(argv[0]);
    return 0;
}

namespace {
/* CONTEXT_TYPE contextId ACTION_TYPE actionArg callRtn callArg */
int contextAction(Tcl_Interp *interp, const char **argv, ZPX_CONTEXT *c, ZPX_ACTION *a)
{
    return enumGet(interp, "CONTEXT_TYPE", argv[0], &c->contextType) ||
           u32(interp, argv[1], &c->contextId) ||
           enumGet(interp, "ACTION_TYPE", argv[2], &a->actionType) ||
           u32(interp, argv[3], &a->actionArg) || u32(interp, argv[4], &a->callRtn) ||
           u32(interp, argv[5], &a->callArg);
}
}  // namespace

extern "C" int tpEvtPt(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                       const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_EVTPT_DESC *>(record);
    if (argc != 8)
        return zpxTclUsage(interp, cmdName);
    return enumGet(interp, "EVENT_TYPE", argv[0], &r->evtpt.event.eventType) ||
           u32(interp, argv[1], &r->evtpt.event.eventArg) ||
           contextAction(interp, argv + 2, &r->evtpt.context, &r->evtpt.action);
}

extern "C" int tpEvtPt_2(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                         const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_EVTPT_DESC_2 *>(record);
    if (argc < 8)
        return zpxTclUsage(interp, cmdName);
    int nArgs = argc - 7;
    if (enumGet(interp, "EVENT_TYPE", argv[0], &r->evtpt.event.eventType))
        return 1;
    uint32_t *args = static_cast<uint32_t *>(calloc(nArgs, sizeof(uint32_t)));
    if (args == nullptr)
        return noMemory(interp);
    for (int i = 0; i < nArgs; i++) {
        if (u32(interp, argv[1 + i], &args[i])) {
            free(args);
            return 1;
        }
    }
    if (contextAction(interp, argv + 1 + nArgs, &r->evtpt.context, &r->evtpt.action)) {
        free(args);
        return 1;
    }
    r->evtpt.event.numArgs = static_cast<uint32_t>(nArgs);
    r->evtpt.event.args = args;
    return 0;
}

extern "C" void tpEvtPt_2F(void *record)
{
    auto *r = static_cast<ZPX_MSG_EVTPT_DESC_2 *>(record);
    free(r->evtpt.event.args);
    r->evtpt.event.args = nullptr;
    r->evtpt.event.numArgs = 0;
}

/* ---- files, consoles, VIO ----------------------------------------------- */

extern "C" int tpConsD(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                       const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_CONSOLE_DESC *>(record);
    if (argc != 1 && argc != 2)
        return zpxTclUsage(interp, cmdName);
    r->consDesc.name = const_cast<char *>(argv[0]);
    if (argc == 2) {
        r->consDesc.display = const_cast<char *>(argv[1]);
    } else {
        char *d = getenv("DISPLAY");
        if (d == nullptr) {
            setResult(interp, "No $DISPLAY variable found:  you must specify a display");
            return 1;
        }
        r->consDesc.display = d;
    }
    return 0;
}

extern "C" int tpOpenD(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                       const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_OPEN_DESC *>(record);
    r->channel = 0xffffffffu;
    if (argc >= 2 && strcmp(argv[0], "-channel") == 0) {
        if (u32(interp, argv[1], &r->channel))
            return 1;
        argc -= 2;
        argv += 2;
        if (argc < 3) {
            setResult(interp, "expecting: filename, flags, mode");
            return 1;
        }
    }
    if (argc < 3)
        return zpxTclUsage(interp, cmdName);
    r->filename = const_cast<char *>(argv[0]);
    return enumGet(interp, "OPEN_FLAG", argv[1], &r->flags) || u32(interp, argv[2], &r->mode);
}

extern "C" int tpKillDesc(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                          const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_KILL_DESC *>(record);
    if (argc != 1 && argc != 2)
        return zpxTclUsage(interp, cmdName);
    if (enumGet(interp, "OBJ_KILL_REQUEST", argv[0], &r->request))
        return 1;
    r->arg.valueType = V_UINT32;
    return argc == 2 ? u32(interp, argv[1], &r->arg.value.v_uint32) : 0;
}

extern "C" int tpTsLock(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                        const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_TS_LOCK *>(record);
    if (argc > 1)
        return zpxTclUsage(interp, cmdName);
    return argc == 1 ? u32(interp, argv[0], &r->lockType) : 0;
}

extern "C" int tpTsUnlock(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                          const char **, void *record)
{
    if (argc != 0)
        return zpxTclUsage(interp, cmdName);
    static_cast<ZPX_MSG_TS_UNLOCK *>(record)->force = 0;
    return 0;
}

/* The two service descriptions are allocated with the record (not shared
 * static storage), so that interpreters on other threads cannot overwrite
 * each other's request. */
extern "C" int tpSvcDesc(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                         const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_SERVICE_DESC *>(record);
    if (argc != 8)
        return zpxTclUsage(interp, cmdName);
    uint32_t rpcNum;
    if (u32(interp, argv[0], &rpcNum))
        return 1;
    auto *zdb = static_cast<ZPX_ZDB_SERVICE_DESC *>(calloc(1, sizeof(ZPX_ZDB_SERVICE_DESC)));
    auto *zpx = static_cast<ZPX_ZPX_SERVICE_DESC *>(calloc(1, sizeof(ZPX_ZPX_SERVICE_DESC)));
    if (zdb == nullptr || zpx == nullptr) {
        free(zdb);
        free(zpx);
        return noMemory(interp);
    }
    zdb->rpcNum = rpcNum;
    zdb->name = const_cast<char *>(argv[1]);
    zdb->svcObjFile = const_cast<char *>(argv[2]);
    zdb->initRtnName = const_cast<char *>(argv[3]);
    zpx->svcObjFile = const_cast<char *>(argv[4]);
    zpx->svcProcName = const_cast<char *>(argv[5]);
    zpx->inProcName = const_cast<char *>(argv[6]);
    zpx->outProcName = const_cast<char *>(argv[7]);
    r->pZdbSvcDesc = zdb;
    r->pZpxSvcDesc = zpx;
    return 0;
}

extern "C" void tpSvcDescF(void *record)
{
    auto *r = static_cast<ZPX_MSG_SERVICE_DESC *>(record);
    free(r->pZdbSvcDesc);
    free(r->pZpxSvcDesc);
    r->pZdbSvcDesc = nullptr;
    r->pZpxSvcDesc = nullptr;
}

extern "C" int tpVioCtl(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                        const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_VIO_CTL_DESC *>(record);
    if (argc != 3)
        return zpxTclUsage(interp, cmdName);
    return u32(interp, argv[0], &r->channel) ||
           enumGet(interp, "VIO_CTL_REQUEST", argv[1], &r->request) || u32(interp, argv[2], &r->arg);
}

extern "C" int tpVioCopyW(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                          const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_VIO_COPY_DESC *>(record);
    if (argc != 3)
        return zpxTclUsage(interp, cmdName);
    if (u32(interp, argv[0], &r->channel))
        return 1;
    return dataWords(interp, argv + 1, &r->baseAddr, &r->maxBytes);
}

extern "C" void tpVioCopyWF(void *record)
{
    auto *r = static_cast<ZPX_MSG_VIO_COPY_DESC *>(record);
    free(r->baseAddr);
    r->baseAddr = nullptr;
}

extern "C" int tpVioCopyR(Tcl_Interp *interp, const char *cmdName, ZPX_CONN, int argc,
                          const char **argv, void *record)
{
    auto *r = static_cast<ZPX_MSG_VIO_COPY_DESC *>(record);
    if (argc != 2)
        return zpxTclUsage(interp, cmdName);
    if (u32(interp, argv[0], &r->channel) || u32(interp, argv[1], &r->maxBytes))
        return 1;
    if (r->maxBytes > MEMBLK_MAX_SIZE) {
        setResult(interp, "VIO reads limited to 256K");
        return 1;
    }
    r->baseAddr = static_cast<char *>(calloc(r->maxBytes ? r->maxBytes : 1, 1));
    if (r->baseAddr == nullptr)
        return noMemory(interp);
    return 0;
}

extern "C" void tpVioCopyRF(void *record)
{
    auto *r = static_cast<ZPX_MSG_VIO_COPY_DESC *>(record);
    free(r->baseAddr);
    r->baseAddr = nullptr;
}
