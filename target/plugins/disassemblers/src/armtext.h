// Text writers shared by the ARM and Thumb plug-ins (each compiles its own
// copy). Registers print "r0".."r14" and "pc"; numbers "#", a sign, then
// hexadecimal above 9 and decimal below.
#pragma once

#include "discommon.h"

namespace armtext {

using dis::Line;

inline const char *const kCond[16] = {"EQ", "NE", "CS", "CC", "MI", "PL", "VS", "VC",
                                      "HI", "LS", "GE", "LT", "GT", "LE", "", "NV"};
inline const char *const kShift[4] = {"LSL", "LSR", "ASR", "ROR"};

inline unsigned int nPrtAddress(unsigned int address, char *text) {
    sprintf(text + strlen(text), "0x%x", address);
    return address;
}

inline void reg(Line &l, unsigned r, char c = 0) {
    if (r == 15) l.raw("pc");
    else l.put("r%u", r);
    if (c) l.ch(c);
}

inline void freg(Line &l, unsigned r, char c = 0) {
    l.put("f%u", r);
    if (c) l.ch(c);
}

// "#", "-" for a negative value, then the magnitude.
inline void outh(Line &l, int64_t v) {
    l.ch('#');
    if (v < 0) l.ch('-'), v = -v;
    if (v > 9) l.put("0x%llx", (unsigned long long)v);
    else l.put("%lld", (long long)v);
}

inline void spacetocol9(Line &l) { l.padTo(9); }

inline void cond(Line &l, uint32_t w) { l.raw(kCond[w >> 28]); }

// Name, condition, optional suffix letters, blanks to column 9.
inline void opcode(Line &l, const char *name, uint32_t w, const char *suffix = "") {
    l.raw(name);
    cond(l, w);
    l.raw(suffix);
    spacetocol9(l);
}

inline void t_opcode(Line &l, const char *name) {
    l.raw(name);
    spacetocol9(l);
}

// Registers 0..15 ascending; runs of three or more as "first-last", runs of
// two as "a,b".
inline void outregset(Line &l, unsigned mask) {
    l.ch('{');
    bool first = true;
    for (unsigned r = 0; r < 16;) {
        if (!(mask & (1u << r))) {
            r++;
            continue;
        }
        unsigned e = r;
        while (e + 1 < 16 && (mask & (1u << (e + 1)))) e++;
        if (!first) l.ch(',');
        first = false;
        if (e - r >= 2) {
            reg(l, r, '-');
            reg(l, e);
        } else if (e == r + 1) {
            reg(l, r, ',');
            reg(l, e);
        } else {
            reg(l, r);
        }
        r = e + 1;
    }
    l.ch('}');
}

}  // namespace armtext
