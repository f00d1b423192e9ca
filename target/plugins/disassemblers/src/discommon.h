// Text building shared by the disassembler plug-ins (each plug-in compiles
// its own copy; nothing here is exported).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "celvane/disasm.h"

#define DIS_EXPORT extern "C" __attribute__((visibility("default")))

namespace dis {

// One output line, always terminated, never written past its end. Address
// printers are handed a private scratch text and their result is copied in
// bounded, so a long symbol name cannot run over the caller's buffer.
struct Line {
    static constexpr size_t kMax = DIS_OUT_MIN;
    char buf[kMax];
    size_t len = 0;
    size_t field = 0;   // where the instruction field starts

    Line() { buf[0] = '\0'; }

    void raw(const char *s) {
        size_t n = strlen(s);
        if (n > kMax - 1 - len) n = kMax - 1 - len;
        memcpy(buf + len, s, n);
        len += n;
        buf[len] = '\0';
    }
    void ch(char c) {
        if (len + 1 < kMax) {
            buf[len++] = c;
            buf[len] = '\0';
        }
    }
    __attribute__((format(printf, 2, 3))) void put(const char *fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        int n = vsnprintf(buf + len, kMax - len, fmt, ap);
        va_end(ap);
        if (n > 0) len += (size_t)n < kMax - len ? (size_t)n : kMax - 1 - len;
    }
    // Blanks up to `col` characters into the instruction field.
    void padTo(size_t col) {
        while (len - field < col) ch(' ');
    }
    size_t col() const { return len - field; }
    void address(DIS_ADDR_PRINTER prt, uint32_t a) {
        char scratch[4096];
        scratch[0] = '\0';
        prt(a, scratch);
        scratch[sizeof scratch - 1] = '\0';
        raw(scratch);
    }
    // "{address} {" : the address field and the opening of the hex field.
    void begin(uint32_t address, int printAddr) {
        ch('{');
        if (printAddr) put("%08x", address);
        raw("} {");
    }
    // "} {" : closes the hex field and opens the instruction field.
    void startInst() {
        raw("} {");
        field = len;
    }
    void end() { ch('}'); }
};

inline uint32_t be32(const unsigned char *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
inline uint32_t le32(const unsigned char *p) {
    return (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
}
inline uint16_t be16(const unsigned char *p) { return (uint16_t)(p[0] << 8 | p[1]); }
inline uint16_t le16(const unsigned char *p) { return (uint16_t)(p[1] << 8 | p[0]); }

inline int32_t sext(uint32_t v, int bits) {
    uint32_t m = 1u << (bits - 1);
    v &= (bits == 32) ? 0xffffffffu : ((1u << bits) - 1);
    return (int32_t)((v ^ m) - m);
}

// Copies a finished line over the caller's buffer.
inline void copyOut(const Line &l, char *out) { memcpy(out, l.buf, l.len + 1); }

}  // namespace dis
