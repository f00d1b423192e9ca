// The engine's line matcher. Elements: characters, ".", classes with
// ranges and negation, groups with alternatives, quoted literals, "^", "$",
// word starts and ends, case switches, escapes, and the postfix "?", "+"
// and "*" (greedy: the longest span after which the rest matches).
#include "regexpr.h"

#include "navbase/fault.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace kstrn {

namespace {
// A character that is no hex digit counts as 0, so "\x4g" stands for 0x40.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(tolower((unsigned char)c));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0;
}
bool isOctal(char c) { return c >= '0' && c <= '7'; }

// The end of the element at p (the postfix not included); nullptr when it
// is not closed before pend.
const char *elementEnd(const char *p, const char *pend);

// Past a class "[...]".
const char *classEnd(const char *p, const char *pend)
{
    // A "]" belongs to the class only when escaped; in "[]" it closes the class at once. For
    // "[^\]]+" the result points at the "+".
    const char *q = p + 1;
    if (q < pend && *q == '^')
        ++q;
    while (q < pend && *q != ']') {
        if (*q == '\\' && q + 1 < pend)
            ++q;
        ++q;
    }
    return q < pend ? q + 1 : nullptr;
}

const char *groupEnd(const char *p, const char *pend)
{
    const char *q = p + 1;
    while (q < pend && *q != ')') {
        if (*q == '|') {
            ++q;
            continue;
        }
        // Steps over whole elements, so a ")" inside a class, a quoted text or a nested group does
        // not close this group.
        const char *e = elementEnd(q, pend);
        if (!e)
            return nullptr;
        q = e;
        if (q < pend && (*q == '?' || *q == '+' || *q == '*'))
            ++q;
    }
    return q < pend ? q + 1 : nullptr;
}

const char *elementEnd(const char *p, const char *pend)
{
    switch (*p) {
    case '[': return classEnd(p, pend);
    case '(': return groupEnd(p, pend);
    case '\'': {
        // A backslash has no meaning inside quotes: the next quote ends the text.
        const char *q = static_cast<const char *>(memchr(p + 1, '\'', size_t(pend - p - 1)));
        return q ? q + 1 : nullptr;
    }
    case '\\':
        if (p + 1 >= pend)
            return p + 1;
        // An octal escape needs three digits: "\101" is one element of four characters, while
        // "\12" is the element "\1" followed by a plain "2".
        if (isOctal(p[1]) && p + 3 < pend && isOctal(p[2]) && isOctal(p[3]))
            return p + 4;
        if ((p[1] == 'x' || p[1] == 'X') && p + 3 < pend)
            return p + 4;
        return p + 2;
    default: return p + 1;
    }
}

}  // namespace

// Returns null for a well-formed pattern, otherwise a constant text for the first top-level
// element that is not closed. An unclosed class inside a group is therefore reported as the
// group's fault. A top-level "|" passes as an ordinary one-character element.
const char *Regexpr::fault(const char *pattern)
{
    const char *p = pattern ? pattern : "", *end = p + strlen(p);
    while (p < end) {
        const char *e = elementEnd(p, end);
        if (!e) {
            switch (*p) {
            case '[': return "a class opened with \"[\" is not closed with \"]\"";
            case '(': return "a group opened with \"(\" is not closed with \")\"";
            default: return "a quoted text opened with \"'\" is not closed";
            }
        }
        p = e;
    }
    return nullptr;
}

namespace {

// The character an escape stands for.
int escapeChar(const char *p, const char *e)
{
    if (e - p == 1)
        return '\\';
    char c = p[1];
    if (e - p == 4 && isOctal(c))
        return ((p[1] - '0') << 6) | ((p[2] - '0') << 3) | (p[3] - '0');
    if (e - p == 4 && (c == 'x' || c == 'X'))
        return (hexValue(p[2]) << 4) | hexValue(p[3]);
    switch (tolower((unsigned char)c)) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    default: return (unsigned char)c;
    }
}

bool isWordChar(int c) { return isalnum(c); }
// An underscore is punctuation and so a break, not part of a word: "\<b" matches the "b" of "a_b".
bool isBreak(int c) { return isspace(c) || ispunct(c); }

// Zero-width and literal elements that take no postfix.
bool takesPostfix(const char *p, const char *e)
{
    if (*p == '\'' || *p == '^' || *p == '$')
        return false;
    if (*p == '\\' && e - p == 2 && (p[1] == '<' || p[1] == '>' || p[1] == 'O' || p[1] == 'o'))
        return false;
    return true;
}
}  // namespace

// Pattern and line are kept as pointers, not copied, so both must outlive their use here. Null
// becomes the empty string.
Regexpr::Regexpr(const char *pattern, const char *line, int eol) : patternD(pattern ? pattern : ""), lineD(line ? line : "")
{
    set_eol(eol);
}

// The copy shares the texts but starts without a match, so find_next() on it finds nothing until
// find_first() has succeeded.
Regexpr::Regexpr(const Regexpr &other) : patternD(other.patternD), lineD(other.lineD) { set_eol(other.eolD); }

void Regexpr::set_pattern(const char *pattern)
{
    patternD = pattern ? pattern : "";
    startD = endD = 0;
    matchedD = false;
}

void Regexpr::set_line(const char *line, int eol)
{
    lineD = line ? line : "";
    set_eol(eol);
}

// Sets where the line ends and forgets the last match, whose offsets belong to the old line. The
// value 0xFF means the first newline or carriage return: "ab\r\n" gets length 2 and the terminator
// "\r". With another value the line runs to that character, or to the NUL when it is absent.
void Regexpr::set_eol(int eol)
{
    startD = endD = 0;
    matchedD = false;
    if (eol == 0xFF) {
        lengthD = strcspn(lineD, "\n\r");
        eolD = (unsigned char)lineD[lengthD];
    } else {
        eolD = eol & 0xFF;
        const char *at = eolD ? strchr(lineD, eolD) : nullptr;
        lengthD = at ? size_t(at - lineD) : strlen(lineD);
    }
}

bool Regexpr::budget(int depth)
{
    // Once the limit is hit every further call fails at once, so the nested calls unwind without
    // trying more alternatives or spans.
    if (overflowD)
        return false;
    if (++stepsD > kMaxSteps || depth > kMaxDepth) {
        overflowD = true;
        report_fault("regexpr", __LINE__, "match given up after %lu steps at depth %d on a line of %zu characters",
                     stepsD, depth, lengthD);
        return false;
    }
    return true;
}

// Characters compare through the case rule.
#define SAME(a, b) (icaseD ? toupper((unsigned char)(a)) == toupper((unsigned char)(b)) : (a) == (b))

// One repetition of the element [p, e) at s: the characters it takes, -1
// for a mismatch; *failed for a malformed element or a budget overrun.
long Regexpr::one(const char *p, const char *e, size_t s, int depth, bool *failed)
{
    switch (*p) {
    case '.': return s < lengthD ? 1 : -1;
    case '[': {
        // Even a negated class needs a character to take, so "[^x]" does not match at the end of
        // the line.
        if (s >= lengthD)
            return -1;
        unsigned char c = (unsigned char)lineD[s];
        const char *q = p + 1, *close = e - 1;
        bool negate = q < close && *q == '^';
        if (negate)
            ++q;
        bool in = false;
        while (q < close) {
            int lo = (unsigned char)*q;
            if (*q == '\\' && q + 1 < close)
                lo = (unsigned char)*++q;
            ++q;
            int hi = lo;
            // A "-" is a range sign only with a character after it inside the class; in "[a-]" it
            // stands for itself.
            if (q + 1 < close && *q == '-') {
                hi = (unsigned char)q[1];
                q += 2;
            }
            if (icaseD) {
                int u = toupper(c);
                if ((u >= toupper(lo) && u <= toupper(hi)) || (tolower(c) >= tolower(lo) && tolower(c) <= tolower(hi)))
                    in = true;
            } else if (c >= lo && c <= hi) {
                in = true;
            }
        }
        return in != negate ? 1 : -1;
    }
    case '(': {
        size_t end = 0;
        // The group sees nothing of what follows it and reports one length, that of its first
        // matching alternative. "(a|ab)c" therefore finds nothing in "abc", while "(ab|a)c" does.
        Result r = group(p + 1, e - 1, s, &end, depth + 1);
        if (r == FAIL) {
            *failed = true;
            return -1;
        }
        return r == MATCH ? long(end - s) : -1;
    }
    case '\\': {
        if (s >= lengthD)
            return -1;
        int c = escapeChar(p, e);
        return SAME((unsigned char)lineD[s], c) ? 1 : -1;
    }
    default: return s < lengthD && SAME(lineD[s], *p) ? 1 : -1;
    }
}

// A group's alternatives, each tried at s in order.
Regexpr::Result Regexpr::group(const char *p, const char *pend, size_t s, size_t *end, int depth)
{
    const char *alt = p;
    for (;;) {
        Result r = seq(alt, pend, s, end, depth);
        // A FAIL without an overrun, as from "^" past the line start, rules out this alternative
        // alone: in "(^a|b)" the "b" is still tried.
        if (r == MATCH || overflowD)
            return overflowD ? FAIL : r;
        // The next alternative of this level.
        const char *q = alt;
        while (q < pend && *q != '|') {
            const char *e = elementEnd(q, pend);
            if (!e)
                return FAIL;
            q = e;
            if (q < pend && (*q == '?' || *q == '+' || *q == '*'))
                ++q;
        }
        if (q >= pend)
            return MISMATCH;
        alt = q + 1;
    }
}

// The alternative at p, anchored at s.
Regexpr::Result Regexpr::seq(const char *p, const char *pend, size_t s, size_t *end, int depth)
{
    for (;;) {
        if (!budget(depth))
            return FAIL;
        if (p >= pend || *p == '|') {
            *end = s;
            return MATCH;
        }
        const char *e = elementEnd(p, pend);
        if (!e)
            return FAIL;
        if (*p == '^') {
            if (s != 0)
                return FAIL;
            p = e;
            continue;
        }
        if (*p == '$') {
            // A MISMATCH, since a later start may still reach the end of the line.
            if (s != lengthD)
                return MISMATCH;
            p = e;
            continue;
        }
        if (*p == '\'') {
            for (const char *q = p + 1; q < e - 1; ++q, ++s)
                if (s >= lengthD || !SAME(lineD[s], *q))
                    return MISMATCH;
            p = e;
            continue;
        }
        if (*p == '\\' && e - p == 2) {
            char c = p[1];
            if (c == 'O' || c == 'o') {
                // The case rule is member state, so it stays in force for the elements that
                // follow, even past the end of a group.
                icaseD = c == 'O';
                p = e;
                continue;
            }
            if (c == '<') {
                bool at = s < lengthD && isWordChar((unsigned char)lineD[s]) &&
                          (s == 0 || isBreak((unsigned char)lineD[s - 1]));
                if (!at)
                    return MISMATCH;
                p = e;
                continue;
            }
            if (c == '>') {
                bool at = s > 0 && isWordChar((unsigned char)lineD[s - 1]) &&
                          (s >= lengthD || isBreak((unsigned char)lineD[s]));
                if (!at)
                    return MISMATCH;
                p = e;
                continue;
            }
        }
        bool failed = false;
        if (e < pend && (*e == '?' || *e == '+' || *e == '*') && takesPostfix(p, e)) {
            char op = *e;
            // spans[k] is the position after k repetitions. For "a*ab" on "aaab" it becomes 0, 1,
            // 2, 3; the rest "ab" mismatches at 3 and matches at 2.
            std::vector<size_t> spans{s};
            size_t cur = s;
            while (op != '?' || spans.size() < 2) {
                long n = one(p, e, cur, depth, &failed);
                if (failed)
                    return FAIL;
                if (n <= 0)
                    break;   // a mismatch, or an empty repetition that would never end
                cur += size_t(n);
                spans.push_back(cur);
                if (!budget(depth))
                    return FAIL;
            }
            size_t least = op == '+' ? 1 : 0;
            if (spans.size() <= least)
                return MISMATCH;
            int saved = icaseD;
            // The test comes before the decrement, so the last index tried is `least` itself and
            // an unsigned k of 0 ends the loop without being used.
            for (size_t k = spans.size(); k-- > least;) {
                // An attempt at the rest may have passed a case switch, which must not leak into
                // the next, shorter attempt.
                icaseD = saved;
                Result r = seq(e + 1, pend, spans[k], end, depth + 1);
                if (r != MISMATCH)
                    return r;
            }
            icaseD = saved;
            return MISMATCH;
        }
        long n = one(p, e, s, depth, &failed);
        if (failed)
            return FAIL;
        if (n < 0)
            return MISMATCH;
        s += size_t(n);
        p = e;
    }
}

// Tries one top-level alternative at every start before it turns to the next, so "b|a" on "ab"
// reports the "b". The step budget covers the whole call, and an overrun returns 0 like a plain
// miss. A failed search leaves the previous match in place.
int Regexpr::search(size_t from, const char **start, const char **end)
{
    const char *pend = patternD + strlen(patternD);
    const char *alt = patternD;
    stepsD = 0;
    overflowD = false;
    for (;;) {
        // Includes the end of the line as a start, so that "$" or an empty match can be found
        // there.
        for (size_t s = from; s <= lengthD; ++s) {
            icaseD = 0;
            size_t e = 0;
            Result r = seq(alt, pend, s, &e, 0);
            if (overflowD)
                return 0;
            if (r == MATCH) {
                startD = s;
                endD = e;   // one past the last character
                matchedD = true;
                // The caller's end pointer is inclusive, unlike endD; for an empty match it lies
                // one before the start.
                if (start && end) {
                    *start = lineD + s;
                    *end = lineD + e - 1;
                }
                return 1;
            }
            if (r == FAIL)
                break;
        }
        // The next top-level alternative.
        const char *q = alt;
        while (q < pend && *q != '|') {
            const char *e = elementEnd(q, pend);
            if (!e)
                return 0;
            q = e;
            if (q < pend && (*q == '?' || *q == '+' || *q == '*'))
                ++q;
        }
        if (q >= pend)
            return 0;
        alt = q + 1;
    }
}

int Regexpr::find_first(const char **start, const char **end) { return search(0, start, end); }

// Goes on one character after the last start, so matches may overlap: "aa" on "aaa" is found at 0
// and then at 1.
int Regexpr::find_next(const char **start, const char **end)
{
    if (!matchedD || startD >= lengthD)
        return 0;
    return search(startD + 1, start, end);
}

int Regexpr::find_next_skipcurrent(const char **start, const char **end)
{
    if (!matchedD || endD >= lengthD + 1 || (endD > 0 && endD - 1 >= lengthD))
        return 0;
    // Goes on behind the last match, so "aa" on "aaaa" is found at 0 and 2. An end equal to the
    // line length is still searched, which lets "b|$" find the end of "ab" after the "b".
    return search(endD, start, end);
}

// Ends the copy with the line's terminator, not necessarily a NUL: "bc" from a line ended by a
// newline gives "bc\n". The buffer needs room for the match and one character more.
void Regexpr::last_occurence(char *buffer) const
{
    size_t n = endD > startD ? endD - startD : 0;
    memcpy(buffer, lineD + startD, n);
    buffer[n] = char(eolD);
}

int Regexpr::find_first(char *buffer)
{
    // Calls the overload with two pointers, left at their defaults; on a miss the buffer is not
    // touched.
    if (!find_first())
        return 0;
    last_occurence(buffer);
    return 1;
}

int Regexpr::find_next(char *buffer)
{
    if (!find_next())
        return 0;
    last_occurence(buffer);
    return 1;
}

int Regexpr::find_next_skipcurrent(char *buffer)
{
    if (!find_next_skipcurrent())
        return 0;
    last_occurence(buffer);
    return 1;
}

}  // namespace kstrn
