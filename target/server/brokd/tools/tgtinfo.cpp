// tgtinfo: attaches to a target server by name and prints what it says of
// itself and its target, and optionally a few bytes of target memory.
//   tgtinfo serverName [address [count]]
#include <dorn.h>
#include <zpxapi.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A 32-bit number as C writes it (0x120000, 1179648, 04400000); false for
// anything else, which strtoul would quietly read as 0 or as its first digits.
bool number(const char *word, uint32_t *value) {
    char *end = nullptr;
    errno = 0;
    unsigned long v = strtoul(word, &end, 0);
    if (end == word || *end != '\0' || word[0] == '-' || errno != 0 || v > 0xffffffffUL)
        return false;
    *value = (uint32_t)v;
    return true;
}

// The server answers the information request from what the target told it
// at attach, alive or not: one round trip to the agent says whether the
// target itself still answers. False (and why, and what to do, on standard
// error) when it does not.
bool targetAnswers(HEXCHANGE ex, const ZPX_CORE *core, const char *server) {
    ZPX_MSG_TOOL_ID in{};
    in.zpxCore = *core;
    ZPX_MSG_RESULT out{};
    bool ok = zpxExchange(ex, ZPX_AGENT_MODE_GET, &in, &out) == 0 && !out.zpxCore.errCode;
    uint32_t e = out.zpxCore.errCode ? out.zpxCore.errCode : zpxExchangeErrGet(ex);
    zpxExchangeFree(ex, ZPX_AGENT_MODE_GET, &out);
    if (ok)
        return true;
    fprintf(stderr, "tgtinfo: the target of %s does not answer: %s\n", server, zpxErrCodeMsg(e));
    fprintf(stderr,
            "tgtinfo: the target server %s runs, but its target stopped answering (a "
            "simulator that ended, a board reset or unplugged): start the target again on the "
            "port the server was given with -p; the server's log says what it tried.\n",
            server);
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "-help") || !strcmp(argv[1], "--help"))) {
        printf("usage: tgtinfo serverName [address [count]]\n"
               "  attaches to a target server by name (or the beginning of one) and prints\n"
               "  what it says of itself and its target, and count bytes of target memory\n"
               "  at address (16 by default)\n");
        return dornStdoutCheck();
    }
    if (argc < 2 || argc > 4) {
        fprintf(stderr, "usage: tgtinfo serverName [address [count]]\n");
        return 2;
    }
    uint32_t address = 0, count = 16;
    for (int i = 2; i < argc; i++) {
        if (!number(argv[i], i == 2 ? &address : &count)) {
            // The example is of the word's own kind: an address for the
            // address, a count for the count.
            fprintf(stderr, "tgtinfo: %s is not %s\n", argv[i],
                    i == 2 ? "an address (a number such as 0x120000)"
                           : "a byte count (a number such as 16)");
            return 2;
        }
    }
    HZPX h = nullptr;
    if (zpxInitialize(&h) != 0 || !h) {
        fprintf(stderr, "tgtinfo: cannot initialise the client library\n");
        return 1;
    }
    if (zpxToolAttach(h, argv[1], "tgtinfo") != 0) {
        const char *why = zpxErrMsgGet(h);
        fprintf(stderr, "tgtinfo: cannot attach to %s: %s\n", argv[1], why);
        // the first two mistakes of a session (no registry there, no such
        // server) come with what to do, as in the target shell
        char hint[512];
        if (zpxAttachHint(why, argv[1], hint, sizeof hint))
            fprintf(stderr, "tgtinfo: %s", hint);
        zpxTerminate(h);
        return 1;
    }
    HEXCHANGE ex = zpxExchangeHandleGet(h);
    ZPX_MSG_TOOL_ID in{};
    in.zpxCore = *zpxMsgCoreGet(h);
    ZPX_MSG_TS_INFO info{};
    int rc = 0;
    if (zpxExchange(ex, ZPX_TS_INFO_GET, &in, &info) != 0 || info.zpxCore.errCode) {
        uint32_t e = info.zpxCore.errCode ? info.zpxCore.errCode : zpxExchangeErrGet(ex);
        fprintf(stderr, "tgtinfo: no target information: %s\n", zpxErrCodeMsg(e));
        if (e == ZPX_ERR_SVR_TARGET_NOT_ATTACHED)
            fprintf(stderr,
                    "tgtinfo: the target server %s runs, but its target does not answer: start "
                    "the target (or tgtsim on the port the server was given with -p); the "
                    "server's log says what it tried.\n",
                    argv[1]);
        rc = 1;
    } else if (!targetAnswers(ex, zpxMsgCoreGet(h), argv[1])) {
        // The server keeps what the target told it at attach; printed now it
        // would pass a dead board off as a live one.
        rc = 1;
    } else {
        const ZPX_RT_INFO &r = info.tgtInfo.rtInfo;
        printf("server      %s (tool id %#x)\n", zpxTargetNameGet(h), zpxToolIdGet(h));
        printf("link        %s type %u speed %u\n", info.tgtLink.name ? info.tgtLink.name : "",
               info.tgtLink.type, info.tgtLink.speed);
        printf("agent       %s mtu %u mode %u\n",
               info.tgtInfo.agentInfo.agentVersion ? info.tgtInfo.agentInfo.agentVersion : "",
               info.tgtInfo.agentInfo.mtu, info.tgtInfo.agentInfo.mode);
        printf("cpu         %u %s-endian\n", r.cpuType, r.endian == 1234 ? "big" : "little");
        printf("bsp         %s\n", r.bspName ? r.bspName : "");
        printf("memory      %#x size %#x, host pool %#x size %#x\n", r.memBase, r.memSize,
               r.hostPoolBase, r.hostPoolSize);
        printf("lock        %s (user %s)\n", info.lockMsg ? info.lockMsg : "",
               info.userName ? info.userName : "");
        int n = 0;
        for (ZPX_TOOL_DESC *t = info.toolList; t; t = t->next)
            n++;
        printf("tools       %d attached\n", n);
    }
    zpxExchangeFree(ex, ZPX_TS_INFO_GET, &info);
    if (rc == 0 && argc >= 3) {
        ZPX_MSG_MEM_READ_DESC rd{};
        rd.zpxCore = *zpxMsgCoreGet(h);
        rd.source = address;
        rd.numBytes = count;
        ZPX_MSG_MEM_COPY_DESC mem{};
        if (zpxExchange(ex, ZPX_MEM_READ, &rd, &mem) != 0 || mem.zpxCore.errCode) {
            uint32_t e = mem.zpxCore.errCode ? mem.zpxCore.errCode : zpxExchangeErrGet(ex);
            fprintf(stderr, "tgtinfo: memory read failed: %s\n", zpxErrCodeMsg(e));
            rc = 1;
        } else {
            for (uint32_t i = 0; i < mem.numBytes; i++)
                printf("%s%02x", i % 16 == 0 ? (i ? "\n" : "") : " ",
                       (unsigned char)mem.source[i]);
            printf("\n");
        }
        zpxExchangeFree(ex, ZPX_MEM_READ, &mem);
    }
    zpxToolDetach(h);
    zpxTerminate(h);
    // What was printed must have reached the output: a full disk or a
    // closed pipe fails the run instead of losing the report unseen.
    bool earlier = ferror(stdout);
    if (fflush(stdout) != 0 || earlier) {
        fprintf(stderr, "tgtinfo: writing the output: %s\n", earlier ? "failed" : strerror(errno));
        rc = 1;
    }
    return rc;
}
