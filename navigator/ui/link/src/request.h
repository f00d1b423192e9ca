// Composing request payloads: items each ended by ";", ids in their text
// form, the pattern prefix (length, ";", pattern, ";") and counted texts.
#pragma once

#include "link/tid.h"

#include <navbase/fault.h>
#include <views/vcollect.h>

#include <string>

namespace linkreq {

struct Payload {
    std::string s;
    Payload &id(tid v, int base = 16)
    {
        char b[64];
        tidtostr(b, v, base);
        s += b;
        s += ';';
        return *this;
    }
    // A 64-bit number in base 16 whatever the id setting: the wizard's
    // question ids come and go whole.
    Payload &hex(long long v)
    {
        char b[32];
        snprintf(b, sizeof b, "%llx;", static_cast<unsigned long long>(v));
        s += b;
        return *this;
    }
    Payload &num(long v)
    {
        s += std::to_string(v);
        s += ';';
        return *this;
    }
    Payload &text(const char *t)
    {
        s += t ? t : "";
        s += ';';
        return *this;
    }
    Payload &raw(const char *t)
    {
        s += t ? t : "";
        return *this;
    }
    Payload &raw(const char *b, size_t n)
    {
        s.append(b, n);
        return *this;
    }
    Payload &pattern(const char *p)
    {
        std::string t = p ? p : "";
        s += std::to_string(t.size());
        s += ';';
        s += t;
        s += ';';
        return *this;
    }
    // Six-digit length, ";", the bytes (no ";" after them).
    Payload &counted(const char *b, size_t n)
    {
        char len[16];
        snprintf(len, sizeof len, "%06d;", int(n));
        s += len;
        s.append(b ? b : "", b ? n : 0);
        return *this;
    }
};

// The one record of a fetch-by-id reply; the fault "Given %d <what>" and
// null otherwise. The collection goes in both cases, the record does not.
template <class R>
R *only_one(VOrdCollect *c, const char *what)
{
    R *r = nullptr;
    if (c->count() == 1) {
        r = dynamic_cast<R *>(c->removeAt(0));
    } else {
        report_fault("vizo", __LINE__, "Given %d %s", c->count(), what);
        c->freeContents();
    }
    delete c;
    return r;
}

}  // namespace linkreq
