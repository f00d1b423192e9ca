// Limits on the regular expressions that peers send (registry queries,
// event patterns).  The C library's compiler copies a bounded repetition's
// operand once per count, so nested counts multiply: a 33-byte pattern can
// ask for millions of states.  A pattern is weighed here before it is
// compiled: its length, every count, and the size it has once every
// repetition is written out.
#include "zpxapi.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A count of a {m}, {m,} or {m,n} at p (just after the brace); how many
// copies of the operand the compiler makes.  -1 when it is no count.
long braceCopies(const char *p, const char **end)
{
    char *q;
    long m = strtol(p, &q, 10);
    if (q == p || m < 0)
        return -1;
    long n = m;
    if (*q == ',') {
        const char *r = q + 1;
        if (*r == '}') {
            n = m + 1;   // m copies and a starred one
            q = const_cast<char *>(r);
        } else {
            n = strtol(r, &q, 10);
            if (q == r || n < m)
                return -1;
        }
    }
    if (*q != '}')
        return -1;
    *end = q + 1;
    if (m > ZPX_PATTERN_COUNT_MAX || n > ZPX_PATTERN_COUNT_MAX)
        return ZPX_PATTERN_WEIGHT_MAX + 1;
    return n > 0 ? n : 1;
}

}  // namespace

extern "C" int zpxPatternCheck(const char *pattern)
{
    if (pattern == nullptr)
        return 0;
    if (strlen(pattern) > ZPX_PATTERN_LENGTH_MAX)
        return -1;
    std::vector<long> groups{0};   // the weight of each open group
    const char *p = pattern;
    while (*p) {
        long atom = 1;
        if (*p == '(') {
            groups.push_back(0);
            p++;
            continue;
        }
        if (*p == '|') {
            p++;
            continue;
        }
        if (*p == ')') {
            if (groups.size() < 2)
                return -1;
            atom = groups.back() + 1;
            groups.pop_back();
            p++;
        } else if (*p == '\\') {
            p += p[1] ? 2 : 1;
        } else if (*p == '[') {
            const char *q = p + 1;
            if (*q == '^')
                q++;
            if (*q == ']')
                q++;
            while (*q && *q != ']') {
                if (*q == '[' && (q[1] == ':' || q[1] == '.' || q[1] == '=')) {
                    const char *close = strchr(q + 2, q[1]);
                    q = close && close[1] == ']' ? close + 2 : q + 1;
                } else {
                    q++;
                }
            }
            p = *q ? q + 1 : q;
        } else {
            p++;
        }
        // repetition operators after the atom
        while (*p == '{' || *p == '*' || *p == '+' || *p == '?') {
            if (*p == '{') {
                const char *end;
                long copies = braceCopies(p + 1, &end);
                if (copies < 0) {
                    p++;   // not a count: the compiler takes the brace literally
                    break;
                }
                atom *= copies;
                if (atom > ZPX_PATTERN_WEIGHT_MAX)
                    return -1;
                p = end;
            } else {
                p++;
            }
        }
        groups.back() += atom;
        if (groups.back() > ZPX_PATTERN_WEIGHT_MAX)
            return -1;
    }
    return 0;
}
