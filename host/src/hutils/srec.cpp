#include "srec.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool parseHex(const char* s, uint32_t* v)
{
    char* end;
    errno = 0;
    unsigned long long x = strtoull(s, &end, 16);
    if (end == s || errno != 0 || x > 0xFFFFFFFFull || s[0] == '-' || s[0] == '+')
        return false;
    *v = (uint32_t)x;
    return true;
}

const char kHex[] = "0123456789ABCDEF";

// Appends a byte as two hex digits.
inline char* hex2(char* o, unsigned b)
{
    o[0] = kHex[(b >> 4) & 15];
    o[1] = kHex[b & 15];
    return o + 2;
}

// One data record of n bytes at address a, built in a line buffer and
// handed to stdio in one call: a record is written per 16 bytes of image,
// so formatting it piecewise through printf dominated the converters' time.
// Returns the record's type digit.
char emitRecord(FILE* out, bool longMode, uint32_t a, const unsigned char* p, unsigned n)
{
    char line[4 + 8 + 2 * 16 + 3];
    char* o = line;
    unsigned sum;
    *o++ = 'S';
    if (longMode || (a > 0xFFFF && a <= 0xFFFFFF)) {
        *o++ = '2';
        o = hex2(o, n + 4);
        o = hex2(o, (a >> 16) & 0xFF);
        sum = n + 4 + ((a >> 16) & 0xFF);
    } else if (a <= 0xFFFF) {
        *o++ = '1';
        o = hex2(o, n + 3);
        sum = n + 3;
    } else {
        *o++ = '3';
        o = hex2(o, n + 5);
        o = hex2(o, a >> 24);
        o = hex2(o, (a >> 16) & 0xFF);
        sum = n + 5 + (a >> 24) + ((a >> 16) & 0xFF);
    }
    o = hex2(o, (a >> 8) & 0xFF);
    o = hex2(o, a & 0xFF);
    sum += ((a >> 8) & 0xFF) + (a & 0xFF);
    for (unsigned i = 0; i < n; i++) {
        o = hex2(o, p[i]);
        sum += p[i];
    }
    o = hex2(o, ~sum & 0xFF);
    *o++ = '\n';
    fwrite(line, 1, (size_t)(o - line), out);
    return line[1];
}

void emit(SrecWriter* w)
{
    if (w->n == 0)
        return;
    w->widest = std::max(w->widest, emitRecord(w->out, w->longMode, w->addr, w->rec, w->n));
    w->addr += w->n;
    w->n = 0;
}

// How many bytes a record starting at the writer's address may carry.
unsigned limitAt(const SrecWriter* w)
{
    uint32_t a = w->addr;
    uint64_t border = 0;
    if (!w->longMode && a <= 0xFFFF)
        border = 0x10000;
    else if (a <= 0xFFFFFF)
        border = 0x1000000;
    if (border && border - a < 16)
        return (unsigned)(border - a);
    return 16;
}

} // namespace

int srecParseArgs(int argc, char** argv, bool allowBios, SrecOptions* o, const char* name)
{
    // The usage alone would leave the user to guess which word was wrong:
    // the line before it names that word.
    auto refuse = [name](const char* fmt, const char* a, const char* b = "") {
        fprintf(stderr, "%s: ", name);
        fprintf(stderr, fmt, a, b);
        fputc('\n', stderr);
        return -1;
    };
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (!strcmp(a, "-a") || !strcmp(a, "-p") || !strcmp(a, "-s")) {
            if (i + 1 >= argc)
                return refuse("%s needs a hexadecimal address after it", a);
            uint32_t v;
            if (!parseHex(argv[++i], &v))
                return refuse("%s takes a hexadecimal address of 32 bits at most, not \"%s\"", a, argv[i]);
            if (a[1] == 'a') { o->start = v; o->haveStart = true; }
            else if (a[1] == 'p') { o->pc = v; o->havePc = true; }
            else { o->sp = v; o->haveSp = true; }
        } else if (!strcmp(a, "-l")) {
            o->longMode = true;
        } else if (!strcmp(a, "-v")) {
            o->vector = true;
        } else if (allowBios && !strcmp(a, "-b")) {
            o->bios = true;
        } else if (a[0] == '-') {
            return refuse("unknown option %s", a);
        } else if (o->path) {
            return refuse("one input file only, not both %s and %s", o->path, a);
        } else {
            o->path = a;
        }
    }
    return 0;
}

void writeBytes(FILE* out, uint32_t value, unsigned* sum)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned b = (value >> shift) & 0xFF;
        fprintf(out, "%02X", b);
        *sum += b;
    }
}

void srecBegin(SrecWriter* w, FILE* out, bool longMode, uint32_t start)
{
    w->out = out;
    w->longMode = longMode;
    w->addr = start;
    w->n = 0;
    w->widest = w->longMode ? '2' : 0;
    w->limit = limitAt(w);
}

void srecPut(SrecWriter* w, unsigned char byte)
{
    w->rec[w->n++] = byte;
    if (w->n == w->limit) {
        emit(w);
        w->limit = limitAt(w);
    }
}

void srecPutBlock(SrecWriter* w, const unsigned char* p, size_t n)
{
    // Whole records straight from the caller's bytes; only a record's
    // leading or trailing part goes through the pending buffer.
    while (n > 0) {
        if (w->n == 0 && n >= w->limit) {
            w->widest = std::max(w->widest, emitRecord(w->out, w->longMode, w->addr, p, w->limit));
            w->addr += w->limit;
            p += w->limit;
            n -= w->limit;
            w->limit = limitAt(w);
            continue;
        }
        unsigned take = w->limit - w->n;
        if (take > n)
            take = (unsigned)n;
        memcpy(w->rec + w->n, p, take);
        w->n += take;
        p += take;
        n -= take;
        if (w->n == w->limit) {
            emit(w);
            w->limit = limitAt(w);
        }
    }
}

void srecFlush(SrecWriter* w)
{
    emit(w);
    w->limit = limitAt(w);
}

void srecVector(FILE* out, bool longMode, uint32_t sp, uint32_t pc)
{
    unsigned sum;
    if (longMode) {
        fputs("S20C000000", out);
        sum = 12;
    } else {
        fputs("S10B0000", out);
        sum = 11;
    }
    writeBytes(out, sp, &sum);
    writeBytes(out, pc, &sum);
    fprintf(out, "%02X\n", ~sum & 0xFF);
}

void srecEnd(const SrecWriter* w)
{
    // The terminator of the widest data records, each with its own address
    // length: an S9 record has two address bytes, an S8 three, an S7 four.
    // An S9 written with three (count 4, as the converters once ended every
    // image) is taken by srecord with a warning and refused by binutils'
    // reader ("bad checksum in S-record file").
    const char* end = w->widest == '3' ? "S70500000000FA\n" : w->widest == '2' ? "S804000000FB\n" : "S9030000FC\n";
    fputs(end, w->out);
}

bool srecFits(bool longMode, uint32_t start, uint64_t size)
{
    if (size == 0)
        return true;
    uint64_t last = (uint64_t)start + size - 1;
    return longMode ? last <= 0xFFFFFF : last <= 0xFFFFFFFFull;
}

int srecCopy(SrecWriter* w, FILE* in, uint64_t n, unsigned* sum)
{
    unsigned char buf[4096];
    while (n > 0) {
        size_t want = n < sizeof buf ? (size_t)n : sizeof buf;
        size_t got = fread(buf, 1, want, in);
        srecPutBlock(w, buf, got);
        if (sum)
            for (size_t i = 0; i < got; i++)
                *sum += buf[i];
        if (got < want) {
            srecFlush(w);
            return -1;
        }
        n -= got;
    }
    return 0;
}
