/*
 * Matches a line against a small regular expression language, working straight from the pattern
 * text. The find methods set the starting place and call search(), which resets the counters and
 * fold mode and enters _search(). That tries each alternative at successive starts through
 * sequence(), which comes back to _search() for groups and, through repetition(), for whatever
 * follows a repeated element. Match ends are inclusive, so an empty match ends one before its
 * start. Once aborted_ is set, every level unwinds and the search reports no match.
 */
#include "navbase/regexpr.h"

#include "navbase/fault.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {
// The cast is needed because a plain char may be negative, which the ctype functions do not
// accept. Underscore is punctuation here, so \< matches before "var" in "my_var".
bool blankOrPunct(char c) { return isspace(static_cast<unsigned char>(c)) || ispunct(static_cast<unsigned char>(c)); }
bool wordChar(char c) { return isalnum(static_cast<unsigned char>(c)); }
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;   // not a hexadecimal digit: counts 0
}
}  // namespace

// Pattern and line are kept as pointers, so both texts must outlive their use here. Null counts as
// empty text.
Regexpr::Regexpr(const char *pattern, const char *line, unsigned char eol) : pattern_(pattern ? pattern : "")
{
    set_line(line, eol);
}

// The copy shares the texts and line end but not the last match.
Regexpr::Regexpr(const Regexpr &other) : pattern_(other.pattern_), line_(other.line_), eolp_(other.eolp_)
{
    match_start_ = match_end_ = line_;
}

void Regexpr::set_pattern(const char *pattern)
{
    pattern_ = pattern ? pattern : "";
    match_start_ = match_end_ = line_;
}

void Regexpr::set_line(const char *line, unsigned char eol)
{
    line_ = line ? line : "";
    match_start_ = match_end_ = line_;
    set_eol(eol);
}

// 255 stops at the first newline or carriage return, other values at that very character. For
// "ab\ncd", 255 gives offset 2 and 0 gives offset 5.
void Regexpr::set_eol(unsigned char eol)
{
    const char *p = line_;
    if (eol == 255)
        while (*p && *p != '\n' && *p != '\r')
            p++;
    else
        while (*p && static_cast<unsigned char>(*p) != eol)
            p++;   // never past the line's NUL
    eolp_ = p;
}

// Both sides of a comparison pass through here to share one range: the value 233 from "\xE9"
// becomes -23, as does that byte in the line.
int Regexpr::fold(int c) const
{
    c = static_cast<signed char>(c);
    if (fold_)
        c = static_cast<signed char>(toupper(static_cast<unsigned char>(c)));
    return c;
}

// Limits backtracking, which nested repetitions can multiply. The first call over a limit reports
// it; later ones return false silently, so a search gives one report.
bool Regexpr::bounded()
{
    if (aborted_)
        return false;
    if (++steps_ > kMaxSteps || depth_ > kMaxDepth) {
        aborted_ = true;
        report_fault("regexpr", __LINE__, "pattern \"%.200s\" needs more than %s: no match",
                     pattern_, depth_ > kMaxDepth ? "the nesting allowed" : "the steps allowed");
        return false;
    }
    return true;
}

// From p (just inside a group for ')', anywhere for '|' and ']'), the
// position of target at nesting depth zero, skipping quoted text, classes,
// groups and escaped characters; null when there is none before end.
const char *Regexpr::scan_behind(const char *p, const char *end, char target) const
{
    int depth = 0;
    while (p < end) {
        char c = *p;
        if (c == target && depth == 0 && target != ']')
            return p;
        // Depth is ignored for ']' because parentheses inside a class are plain members.
        if (target == ']' && c == ']')
            return p;
        if (c == '\\') {
            p += 2;
            continue;
        }
        if (c == '\'') {
            const char *q = static_cast<const char *>(memchr(p + 1, '\'', size_t(end - p - 1)));
            if (!q)
                return nullptr;
            p = q + 1;
            continue;
        }
        if (c == '[') {
            const char *q = scan_behind(p + 1, end, ']');
            if (!q)
                return nullptr;
            p = q + 1;
            continue;
        }
        if (c == '(')
            depth++;
        else if (c == ')' && depth > 0)
            depth--;
        p++;
    }
    return nullptr;
}

// The end of the element at p (before any repetition operator), and its
// kind: 0 any character, 1 class, 2 group, 3 one character. Null when a
// class or group is not closed.
const char *Regexpr::element_end(const char *p, const char *end, char *kind) const
{
    switch (*p) {
    case '.':
        *kind = 0;
        return p + 1;
    case '[': {
        *kind = 1;
        const char *q = p + 1 < end && p[1] == '^' ? p + 2 : p + 1;
        q = scan_behind(q, end, ']');
        return q ? q + 1 : nullptr;
    }
    case '(': {
        *kind = 2;
        const char *q = scan_behind(p + 1, end, ')');
        return q ? q + 1 : nullptr;
    }
    case '\\': {
        *kind = 3;
        if (p + 1 >= end)
            return p + 1;   // a lone backslash at the end stands for itself
        // Hexadecimal and octal escapes span four characters, as in "\x41" and "\101", cut short
        // at the pattern's end.
        int len = 2;
        if (p[1] == 'x' || p[1] == 'X')
            len = 4;
        else if (p[1] >= '0' && p[1] <= '7')
            len = 4;
        return p + len <= end ? p + len : end;
    }
    default:
        *kind = 3;
        return p + 1;
    }
}

// "\x41" (4*16+1) and "\101" (1*64+0*8+1) both give 65. Note that \b is a backspace, not a word
// boundary. Characters without a special meaning stand for themselves, so "\*" is a plain
// asterisk.
int Regexpr::element_char(const char *p) const
{
    if (*p != '\\' || !p[1])
        return *p;
    char e = p[1];
    switch (tolower(static_cast<unsigned char>(e))) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case 'x': return p[2] ? hexDigit(p[2]) * 16 + (p[3] ? hexDigit(p[3]) : 0) : 0;
    default: break;
    }
    if (e >= '0' && e <= '7' && p[2] && p[3])
        return static_cast<signed char>((e - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0'));
    return e;
}

// cls includes its brackets. Range ends are folded like the tested character, so after \O the
// class [a-c] accepts 'B'.
bool Regexpr::test_field(Span cls, int c) const
{
    const char *p = cls.begin + 1;
    const char *close = cls.end - 1;
    bool negate = p < close && *p == '^';
    if (negate)
        p++;
    int x = fold(c);
    bool member = false;
    while (p < close && !member) {
        if (p + 2 < close && p[1] == '-') {   // "a-]" keeps '-' as a member
            member = x >= fold(p[0]) && x <= fold(p[2]);
            p += 3;
        } else {
            member = x == fold(*p);
            p++;
        }
    }
    return member != negate;
}

bool Regexpr::single(Span element, char kind, const char *lp)
{
    // Tested first, so not even '.' or a negated class can take the line's end.
    if (at_eol(lp))
        return false;
    switch (kind) {
    case 0: return true;
    case 1: return test_field(element, *lp);
    default: return fold(*lp) == fold(element_char(element.begin));
    }
}

// Does the repeated element cover [from, to) exactly? reps receives the
// repetitions; passed is cleared when a group ran past `to` (that place is
// rejected but the scan goes on).
bool Regexpr::covers(Span element, char kind, const char *from, const char *to, int *reps, bool *passed)
{
    *passed = true;
    *reps = 0;
    if (kind != 2) {
        for (const char *t = from; t < to; t++)
            if (!single(element, kind, t))
                return false;
        *reps = int(to - from);
        return true;
    }
    // Anchoring makes the repetitions adjoin: for (ab)* over "abab", pos goes 0, 2, 4 and reps
    // ends at 2.
    Span inner{element.begin + 1, element.end - 1};
    for (const char *pos = from; pos < to;) {
        const char *ms, *me;
        depth_++;
        bool found = _search(inner, pos, true, &ms, &me);
        depth_--;
        if (!found)
            return false;
        const char *next = me + 1;
        // An empty repetition would leave pos unchanged and loop forever, so the whole search is
        // given up.
        if (next == pos) {
            if (!aborted_)
                report_fault("regexpr", __LINE__, "pattern \"%.200s\" repeats a group that matches empty text: no match",
                             pattern_);
            aborted_ = true;
            return false;
        }
        if (next > to) {
            *passed = false;
            return false;
        }
        pos = next;
        ++*reps;
    }
    return true;
}

// Looks for the rest of the pattern first, then checks that the element covers the gap before it.
// Later places are tried too and the last good one wins, which makes repetition greedy. For a*b on
// "aab", the rest is found at 2, covers() accepts offsets 0 and 1, and lp becomes 3. Since rest
// runs to the pattern's end, Complete also finishes the calling sequence().
Regexpr::Outcome Regexpr::repetition(Span element, char kind, char op, Span rest, const char *&lp)
{
    const char *p0 = lp, *from = p0, *last = nullptr;
    bool stopped = false;
    while (bounded()) {
        bool saved = fold_;
        const char *qs, *qe;
        depth_++;
        bool found = _search(rest, from, false, &qs, &qe);
        depth_--;
        // The rest may contain \O or \o, but the element must be compared in the mode that held
        // before it.
        fold_ = saved;
        if (aborted_ || !found)
            break;
        // Finding the rest right at p0 means zero repetitions, which '+' does not allow.
        if (op == '+' && qs == p0) {
            if (at_eol(qs))
                break;
            from = qs + 1;
            continue;
        }
        bool passed;
        int reps;
        if (!covers(element, kind, p0, qs, &reps, &passed)) {
            if (aborted_)
                break;
            // With passed false, a group overran qs and a later place may still fit. Otherwise the
            // element breaks off inside the gap, which later places would contain as well.
            if (passed) {
                stopped = true;
                break;
            }
        } else if (op == '?' && reps >= 2) {
            stopped = true;
            break;
        } else {
            last = qe;
        }
        if (at_eol(qs))
            break;
        from = qs + 1;
    }
    if (aborted_)
        return Failed;
    if (last) {
        lp = last + 1;
        return Complete;
    }
    // After Mismatched, _search() may try the next start; Failed says that later starts would not
    // find the rest either.
    return stopped ? Mismatched : Failed;
}

// Matches one alternative at lp and moves lp past the text taken. _search() relies on the outcome:
// Mismatched lets it try the next start, Failed ends this alternative.
Regexpr::Outcome Regexpr::sequence(Span pattern, const char *&lp, const char *)
{
    const char *p = pattern.begin, *end = pattern.end;
    while (bounded()) {
        if (p >= end || *p == '|')
            return Complete;
        char c = *p;
        if (c == '^') {
            if (lp != line_)
                return Failed;
            p++;
            continue;
        }
        if (c == '$') {
            if (at_eol(lp)) {
                touched_eol_ = true;
                p++;
                continue;
            }
            lp++;
            return Mismatched;
        }
        // Quoted text has no escapes or operators, but it does follow the fold mode.
        if (c == '\'') {
            const char *close = static_cast<const char *>(memchr(p + 1, '\'', size_t(end - p - 1)));
            if (!close)
                return Failed;
            for (const char *t = p + 1; t < close; t++) {
                if (at_eol(lp)) {
                    touched_eol_ = true;
                    return Mismatched;
                }
                if (fold(*lp) != fold(*t)) {
                    lp++;
                    return Mismatched;
                }
                lp++;
            }
            p = close + 1;
            continue;
        }
        if (c == '\\' && p + 1 < end) {
            char e = p[1];
            // \O turns case folding on and \o turns it off for what follows; neither takes a
            // character from the line.
            if (e == 'O' || e == 'o') {
                fold_ = e == 'O';
                p += 2;
                continue;
            }
            // Word tests take no character either. For "\<cat\>" in "a cat.", the blank before 'c'
            // satisfies the first and the dot after 't' the second.
            if (e == '<' || e == '>') {
                bool here = !at_eol(lp);
                bool ok = e == '<' ? here && wordChar(*lp) && (lp == line_ || blankOrPunct(lp[-1]))
                                   : lp > line_ && wordChar(lp[-1]) && (!here || blankOrPunct(*lp));
                if (!here)
                    touched_eol_ = true;
                if (!ok) {
                    if (here)
                        lp++;
                    return Mismatched;
                }
                p += 2;
                continue;
            }
        }
        char kind;
        const char *xe = element_end(p, end, &kind);
        if (!xe)
            return Failed;
        Span x{p, xe};
        if (xe < end && (*xe == '?' || *xe == '+' || *xe == '*'))
            return repetition(x, kind, *xe, Span{xe + 1, end}, lp);
        if (kind == 2) {
            const char *ms, *me;
            depth_++;
            // Not anchored, so finding nothing from lp onwards rules out later starts too, while a
            // match further on is only a mismatch here.
            bool found = _search(Span{p + 1, xe - 1}, lp, false, &ms, &me);
            depth_--;
            if (!found)
                return Failed;
            if (ms != lp)
                return Mismatched;
            lp = me + 1;
            p = xe;
            continue;
        }
        if (at_eol(lp)) {
            touched_eol_ = true;
            return Mismatched;
        }
        if (!single(x, kind, lp)) {
            lp++;
            return Mismatched;
        }
        lp++;
        p = xe;
    }
    return Failed;
}

// Each alternative is tried at all its starts before the next one: b|a on "ab" gives the 'b' at
// offset 1, not the 'a' at 0.
bool Regexpr::_search(Span pattern, const char *from, bool anchored, const char **mstart, const char **mend)
{
    // Nested searches clear this flag for their own starts, so the enclosing search's value is put
    // back at the end.
    bool outerTouched = touched_eol_;
    const char *alt = pattern.begin;
    bool found = false;
    while (!found && !aborted_) {
        const char *next = scan_behind(alt, pattern.end, '|');
        for (const char *start = from;; start++) {
            touched_eol_ = false;
            const char *lp = start;
            Outcome o = sequence(pattern.begin == alt ? pattern : Span{alt, pattern.end}, lp, start);
            if (aborted_)
                break;
            if (o == Complete) {
                *mstart = start;
                *mend = lp - 1;
                found = true;
                break;
            }
            // When a mismatch ran into the line's end, a later start would have even less text to
            // work with.
            if (o == Failed || anchored || touched_eol_ || at_eol(start))
                break;
        }
        if (found || !next)
            break;
        alt = next + 1;
    }
    touched_eol_ = outerTouched;
    return found && !aborted_;
}

// Begins at match_start_, which the find methods set. "cat" in "a cat" gives offsets 2 and 4; they
// are handed out only when both pointers are given.
bool Regexpr::search(const char **start, const char **end)
{
    fold_ = false;
    aborted_ = false;
    steps_ = 0;
    depth_ = 0;
    const char *ms, *me;
    if (!_search(Span{pattern_, pattern_ + strlen(pattern_)}, match_start_, false, &ms, &me))
        return false;
    match_start_ = ms;
    match_end_ = me;
    if (start && end) {
        *start = ms;
        *end = me;
    }
    return true;
}

bool Regexpr::find_first(const char **start, const char **end)
{
    match_start_ = line_;
    return search(start, end);
}

// Moves one character past the last start, so matches may overlap: "aa" in "aaa" is found at 0,
// then at 1.
bool Regexpr::find_next(const char **start, const char **end)
{
    if (at_eol(match_start_))
        return false;
    match_start_++;
    return search(start, end);
}

bool Regexpr::find_next_skipcurrent(const char **start, const char **end)
{
    if (match_end_ >= match_start_ && at_eol(match_end_))
        return false;
    // After an empty match, move on one character so callers that loop
    // always make progress.
    const char *from = match_end_ >= match_start_ ? match_end_ + 1 : match_start_ + 1;
    // from may equal eolp_, which still allows an empty match at the line's end.
    if (from > eolp_)
        return false;
    match_start_ = from;
    return search(start, end);
}

// out needs room for the match plus one character.
void Regexpr::last_occurence(char *out) const
{
    size_t n = match_end_ >= match_start_ ? size_t(match_end_ - match_start_ + 1) : 0;
    memcpy(out, match_start_, n);
    out[n] = *eolp_;
}

bool Regexpr::find_first(char *out)
{
    bool ok = find_first(nullptr, nullptr);
    if (ok)
        last_occurence(out);
    return ok;
}

bool Regexpr::find_next(char *out)
{
    bool ok = find_next(nullptr, nullptr);
    if (ok)
        last_occurence(out);
    return ok;
}

bool Regexpr::find_next_skipcurrent(char *out)
{
    bool ok = find_next_skipcurrent(nullptr, nullptr);
    if (ok)
        last_occurence(out);
    return ok;
}

RegExprMatch *regexpr_match = nullptr;

// Turns a wildcard filter into an anchored pattern: "pre*" becomes "^pre.*$" and "x@" becomes
// "^x*$". Other characters keep their pattern meaning.
RegExprMatch::RegExprMatch(const char *filter)
{
    std::string p = "^";
    for (const char *f = filter ? filter : ""; *f; f++) {
        if (*f == '*')
            p += ".*";
        else if (*f == '?')
            p += '.';
        else if (*f == '@')
            p += '*';
        else
            p += *f;
    }
    p += '$';
    pattern_ = new char[p.size() + 1];
    memcpy(pattern_, p.c_str(), p.size() + 1);
}

RegExprMatch::~RegExprMatch() { delete[] pattern_; }

bool RegExprMatch::match(const char *name) const
{
    // With 0 as the line end, newlines in the name are ordinary characters.
    Regexpr r(pattern_, name, 0);
    return r.find_first(nullptr, nullptr);
}

void cppv_rem_setup(const char *filter)
{
    delete regexpr_match;
    regexpr_match = new RegExprMatch(filter);
}

// Without a filter set, no name matches.
bool cppv_rem_match(const char *name) { return regexpr_match && regexpr_match->match(name); }

void cppv_rem_cleanup()
{
    delete regexpr_match;
    // Cleared so that a later setup or cleanup does not delete the same object again.
    regexpr_match = nullptr;
}
