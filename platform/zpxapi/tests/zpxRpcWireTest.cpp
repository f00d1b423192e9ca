// The RPC headers written and read word by word (zpxRpcWire.h) against the
// RPC library's own xdr_callmsg and xdr_replymsg: the same bytes out, the
// same answer and fields in, on a memory stream (where the header is taken
// in one piece) and on a record stream that lends its buffer rarely (where
// the routines go field by field), for good and for malformed messages.
#include "zpxRpcWire.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<char>;

Bytes words(std::initializer_list<uint32_t> ws)
{
    Bytes b;
    for (uint32_t v : ws)
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(char((v >> s) & 0xff));
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ---- streams ---------------------------------------------------------------
// `filler` words go first, so that a header starts at several places of a
// record stream's buffer (and straddles its end at some).
Bytes encodeMem(const std::function<bool_t(XDR *)> &put, bool &ok)
{
    Bytes buf(4096);
    XDR x;
    xdrmem_create(&x, buf.data(), u_int(buf.size()), XDR_ENCODE);
    ok = put(&x);
    buf.resize(xdr_getpos(&x));
    xdr_destroy(&x);
    return buf;
}

struct RecordSink {
    Bytes out;
    static int write(void *self, void *p, int n)
    {
        auto *s = static_cast<RecordSink *>(self);
        s->out.insert(s->out.end(), static_cast<char *>(p), static_cast<char *>(p) + n);
        return n;
    }
};

// The bytes of one record (its marks taken out) written through a record
// stream of 128-byte buffers after `filler` words.
Bytes encodeRec(const std::function<bool_t(XDR *)> &put, int filler, bool &ok)
{
    RecordSink sink;
    XDR x;
    xdrrec_create(&x, 128, 128, &sink, nullptr, RecordSink::write);
    x.x_op = XDR_ENCODE;
    for (int i = 0; i < filler; i++) {
        u_int f = 0xf111e700u + u_int(i);
        EXPECT_TRUE(xdr_u_int(&x, &f));
    }
    ok = put(&x);
    EXPECT_TRUE(xdrrec_endofrecord(&x, TRUE));
    xdr_destroy(&x);
    Bytes body;
    for (size_t at = 0; at + 4 <= sink.out.size();) {
        uint32_t mark;
        memcpy(&mark, sink.out.data() + at, 4);
        uint32_t n = ntohl(mark) & 0x7fffffffu;
        body.insert(body.end(), sink.out.begin() + long(at + 4), sink.out.begin() + long(at + 4 + n));
        at += 4 + n;
    }
    return Bytes(body.begin() + 4 * filler, body.end());
}

// A record stream that hands out its bytes a few at a time: the buffer
// seldom holds a header in one piece.
struct RecordSource {
    Bytes in;
    size_t at = 0;
    size_t step = 8;
    static int read(void *self, void *p, int n)
    {
        auto *s = static_cast<RecordSource *>(self);
        size_t k = std::min({size_t(n), s->step, s->in.size() - s->at});
        if (k == 0)
            return -1;
        memcpy(p, s->in.data() + s->at, k);
        s->at += k;
        return int(k);
    }
};

bool decodeMem(const Bytes &msg, const std::function<bool_t(XDR *)> &get)
{
    Bytes copy = msg;
    XDR x;
    xdrmem_create(&x, copy.data(), u_int(copy.size()), XDR_DECODE);
    bool ok = get(&x);
    xdr_destroy(&x);
    return ok;
}

bool decodeRec(const Bytes &msg, size_t step, const std::function<bool_t(XDR *)> &get)
{
    RecordSource src;
    src.in = cat({words({0x80000000u | uint32_t(msg.size())}), msg});
    src.step = step;
    XDR x;
    xdrrec_create(&x, 128, 128, &src, RecordSource::read, nullptr);
    x.x_op = XDR_DECODE;
    bool ok = xdrrec_skiprecord(&x) && get(&x);
    xdr_destroy(&x);
    return ok;
}

// ---- messages ----------------------------------------------------------------
char credBody[] = "\0\0\0\x05" "\0\0\0\x02" "vm\0\0" "\0\0\0\0" "\0\0\0\0" "\0\0\0\x01" "\0\0\0\0";
char verfBody[] = "\0\0\0\x03";

struct rpc_msg aCall(uint32_t proc)
{
    struct rpc_msg m;
    memset(&m, 0, sizeof m);
    m.rm_xid = 0x01020304;
    m.rm_direction = CALL;
    m.rm_call.cb_rpcvers = RPC_MSG_VERSION;
    m.rm_call.cb_prog = 0x55555555;
    m.rm_call.cb_vers = 1;
    m.rm_call.cb_proc = proc;
    m.rm_call.cb_cred = {AUTH_UNIX, credBody, 28};
    m.rm_call.cb_verf = {AUTH_NONE, nullptr, 0};
    return m;
}

u_int resultWord = 0x0badcafe;

struct rpc_msg aReply(u_int *result)
{
    struct rpc_msg m;
    memset(&m, 0, sizeof m);
    m.rm_xid = 0x0a0b0c0d;
    m.rm_direction = REPLY;
    m.rm_reply.rp_stat = MSG_ACCEPTED;
    m.acpted_rply.ar_verf = {AUTH_NONE, verfBody, 4};
    m.acpted_rply.ar_stat = SUCCESS;
    m.acpted_rply.ar_results.where = reinterpret_cast<caddr_t>(result);
    m.acpted_rply.ar_results.proc = reinterpret_cast<xdrproc_t>(xdr_u_int);
    return m;
}

// What a decoded call or reply says, field by field, as text.
std::string describeCall(const struct rpc_msg &m)
{
    const struct opaque_auth &c = m.rm_call.cb_cred, &v = m.rm_call.cb_verf;
    return std::to_string(m.rm_xid) + " " + std::to_string(m.rm_direction) + " " +
           std::to_string(m.rm_call.cb_rpcvers) + " " + std::to_string(m.rm_call.cb_prog) + " " +
           std::to_string(m.rm_call.cb_vers) + " " + std::to_string(m.rm_call.cb_proc) + " cred " +
           std::to_string(c.oa_flavor) + ":" + std::string(c.oa_base, c.oa_length) + " verf " +
           std::to_string(v.oa_flavor) + ":" + std::string(v.oa_base, v.oa_length);
}

std::string describeReply(const struct rpc_msg &m, u_int result)
{
    std::string s = std::to_string(m.rm_xid) + " " + std::to_string(m.rm_direction) + " " +
                    std::to_string(m.rm_reply.rp_stat);
    if (m.rm_reply.rp_stat == MSG_ACCEPTED) {
        const struct accepted_reply &ar = m.acpted_rply;
        s += " verf " + std::to_string(ar.ar_verf.oa_flavor) + ":" +
             std::string(ar.ar_verf.oa_base, ar.ar_verf.oa_length) + " stat " + std::to_string(ar.ar_stat);
        if (ar.ar_stat == SUCCESS)
            s += " result " + std::to_string(result);
        if (ar.ar_stat == PROG_MISMATCH)
            s += " vers " + std::to_string(ar.ar_vers.low) + "-" + std::to_string(ar.ar_vers.high);
    } else {
        const struct rejected_reply &rj = m.rjcted_rply;
        s += " rejected " + std::to_string(rj.rj_stat);
        if (rj.rj_stat == RPC_MISMATCH)
            s += " vers " + std::to_string(rj.rj_vers.low) + "-" + std::to_string(rj.rj_vers.high);
        else
            s += " why " + std::to_string(rj.rj_why);
    }
    return s;
}

// Decodes `msg` as a call with `get` on every kind of stream; answers
// "refused" or the fields, and expects every stream to agree.
std::string callAs(const Bytes &msg, bool_t (*get)(XDR *, struct rpc_msg *))
{
    std::string first;
    for (int way = 0; way < 3; way++) {
        char area[2 * MAX_AUTH_BYTES];
        struct rpc_msg m;
        memset(&m, 0, sizeof m);
        m.rm_call.cb_cred.oa_base = area;
        m.rm_call.cb_verf.oa_base = area + MAX_AUTH_BYTES;
        auto fn = [&](XDR *x) { return get(x, &m); };
        bool ok = way == 0 ? decodeMem(msg, fn) : decodeRec(msg, way == 1 ? 8 : 3, fn);
        std::string got = ok ? describeCall(m) : "refused";
        if (way == 0)
            first = got;
        else
            EXPECT_EQ(got, first) << "stream " << way;
    }
    return first;
}

std::string replyAs(const Bytes &msg, bool_t (*get)(XDR *, struct rpc_msg *))
{
    std::string first;
    for (int way = 0; way < 3; way++) {
        char verf[MAX_AUTH_BYTES];
        u_int result = 0;
        struct rpc_msg m;
        memset(&m, 0, sizeof m);
        m.acpted_rply.ar_verf.oa_base = verf;
        m.acpted_rply.ar_results.where = reinterpret_cast<caddr_t>(&result);
        m.acpted_rply.ar_results.proc = reinterpret_cast<xdrproc_t>(xdr_u_int);
        auto fn = [&](XDR *x) { return get(x, &m); };
        bool ok = way == 0 ? decodeMem(msg, fn) : decodeRec(msg, way == 1 ? 8 : 3, fn);
        std::string got = ok ? describeReply(m, result) : "refused";
        if (way == 0)
            first = got;
        else
            EXPECT_EQ(got, first) << "stream " << way;
    }
    return first;
}

}  // namespace

TEST(RpcWire, HeadersAreTheLibrarysBytesOnEveryStream)
{
    // xid, CALL, RPC version 2, program, version 1, procedure 10, AUTH_UNIX
    // with its 28 bytes, AUTH_NONE verifier
    const Bytes callBytes = cat({words({0x01020304, 0, 2, 0x55555555, 1, 10, 1, 28}),
                                 Bytes(credBody, credBody + 28), words({0, 0})});
    // xid, REPLY, MSG_ACCEPTED, AUTH_NONE verifier of 4 bytes (3), SUCCESS, result
    const Bytes replyBytes = words({0x0a0b0c0d, 1, 0, 0, 4, 3, 0, 0x0badcafe});
    struct rpc_msg call = aCall(10), reply = aReply(&resultWord);
    bool ok;
    EXPECT_EQ(encodeMem([&](XDR *x) { return zpxCallPut(x, &call); }, ok), callBytes);
    EXPECT_TRUE(ok);
    EXPECT_EQ(encodeMem([&](XDR *x) { return xdr_callmsg(x, &call); }, ok), callBytes);
    EXPECT_EQ(encodeMem([&](XDR *x) { return zpxReplyPut(x, &reply); }, ok), replyBytes);
    EXPECT_TRUE(ok);
    EXPECT_EQ(encodeMem([&](XDR *x) { return xdr_replymsg(x, &reply); }, ok), replyBytes);
    // a record buffer of 128 bytes less its mark, the header starting at
    // every word of its last 60 bytes: in one piece or not
    for (int filler = 16; filler < 32; filler++) {
        EXPECT_EQ(encodeRec([&](XDR *x) { return zpxCallPut(x, &call); }, filler, ok), callBytes) << filler;
        EXPECT_TRUE(ok);
        EXPECT_EQ(encodeRec([&](XDR *x) { return zpxReplyPut(x, &reply); }, filler, ok), replyBytes)
            << filler;
        EXPECT_TRUE(ok);
    }
    // a verifier of 5 bytes: padded with zeros, as XDR opaque data is
    char five[] = "abcde";
    reply.acpted_rply.ar_verf = {AUTH_NONE, five, 5};
    EXPECT_EQ(encodeMem([&](XDR *x) { return zpxReplyPut(x, &reply); }, ok),
              cat({words({0x0a0b0c0d, 1, 0, 0, 5}), Bytes{'a', 'b', 'c', 'd', 'e', 0, 0, 0},
                   words({0, 0x0badcafe})}));
    // the replies the library writes itself (failures) and those it refuses
    struct rpc_msg failed = aReply(&resultWord);
    failed.acpted_rply.ar_stat = PROG_MISMATCH;
    failed.acpted_rply.ar_vers.low = 1;
    failed.acpted_rply.ar_vers.high = 2;
    EXPECT_EQ(encodeMem([&](XDR *x) { return zpxReplyPut(x, &failed); }, ok),
              encodeMem([&](XDR *x) { return xdr_replymsg(x, &failed); }, ok));
    struct rpc_msg tooLong = aCall(1);
    tooLong.rm_call.cb_cred.oa_length = MAX_AUTH_BYTES + 1;
    encodeMem([&](XDR *x) { return zpxCallPut(x, &tooLong); }, ok);
    EXPECT_FALSE(ok);
}

TEST(RpcWire, DecodersTakeAndRefuseWhatTheLibraryDoes)
{
    const Bytes cred = Bytes(credBody, credBody + 28);
    const std::vector<Bytes> calls = {
        cat({words({7, 0, 2, 0x55555555, 1, 10, 1, 28}), cred, words({0, 0})}),
        cat({words({7, 0, 2, 1, 2, 3, 0, 0, 6, 4}), Bytes{'v', 'e', 'r', 'f'}}),   // verifier with a body
        cat({words({7, 0, 2, 1, 2, 3, 0, 3}), Bytes{'a', 'b', 'c', 0}, words({0, 0})}),   // odd length
        words({7, 1, 2, 1, 2, 3, 0, 0, 0, 0}),                          // a reply, not a call
        words({7, 0, 3, 1, 2, 3, 0, 0, 0, 0}),                          // RPC version 3
        cat({words({7, 0, 2, 1, 2, 3, 1, MAX_AUTH_BYTES + 1}), Bytes(404, 0), words({0, 0})}),
        cat({words({7, 0, 2, 1, 2, 3, 0, 0, 0, MAX_AUTH_BYTES + 1}), Bytes(404, 0)}),
    };
    for (const Bytes &c : calls) {
        std::string want = callAs(c, xdr_callmsg);
        EXPECT_EQ(callAs(c, zpxCallGet), want);
        // and every message cut short
        for (size_t n = 0; n < c.size(); n += 4) {
            Bytes cut(c.begin(), c.begin() + long(n));
            EXPECT_EQ(callAs(cut, zpxCallGet), callAs(cut, xdr_callmsg)) << n;
        }
    }
    EXPECT_NE(callAs(calls[0], zpxCallGet), "refused");
    EXPECT_EQ(callAs(calls[3], zpxCallGet), "refused");

    const std::vector<Bytes> replies = {
        words({9, 1, 0, 0, 4, 3, 0, 0x0badcafe}),         // accepted, SUCCESS, result
        cat({words({9, 1, 0, 1, 6}), Bytes{'a', 'b', 'c', 'd', 'e', 'f', 0, 0}, words({0, 5})}),
        words({9, 1, 0, 0, 0, 2, 1, 3}),                   // PROG_MISMATCH 1-3
        words({9, 1, 0, 0, 0, 3}),                         // PROC_UNAVAIL
        words({9, 1, 0, 0, 0, 77}),                        // a status the library does not know
        words({9, 1, 1, 0, 2, 4}),                         // denied: RPC_MISMATCH 2-4
        words({9, 1, 1, 1, 5}),                            // denied: AUTH_ERROR, AUTH_TOOWEAK
        words({9, 1, 1, 7, 0}),                            // denied for an unknown reason
        words({9, 1, 2, 0, 0}),                            // neither accepted nor denied
        words({9, 0, 0, 0, 0, 0, 0}),                      // a call
        words({9, 1, 0, 0, MAX_AUTH_BYTES + 1, 0, 0}),     // verifier too long
    };
    for (const Bytes &r : replies) {
        std::string want = replyAs(r, xdr_replymsg);
        EXPECT_EQ(replyAs(r, zpxReplyGet), want);
        for (size_t n = 0; n < r.size(); n += 4) {
            Bytes cut(r.begin(), r.begin() + long(n));
            EXPECT_EQ(replyAs(cut, zpxReplyGet), replyAs(cut, xdr_replymsg)) << n;
        }
    }
    EXPECT_EQ(replyAs(replies[0], zpxReplyGet), "9 1 0 verf 0:" + std::string("\0\0\0\3", 4) +
                                                     " stat 0 result 195939070");
    EXPECT_EQ(replyAs(replies[5], zpxReplyGet), "9 1 1 rejected 0 vers 2-4");
}
