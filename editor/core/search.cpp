#include "search.h"

#include <cstdio>
#include <cstring>
#include <regex.h>
#include <utility>

namespace rivuv {

void strlwr(std::string &s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
}

namespace {

// A text to search, lower-cased with the pattern for "Ignore case"; the
// pattern is compiled once for all searches in it. Replace All searches
// the text as it was before its first pass: each pass searched a fresh
// copy of the rest of the text from the widget, which in a UTF-8 locale
// converts every letter of it, and on a 100,000-line file 11,000
// replacements held the window for minutes.
class Subject {
public:
    Subject(std::string text, const std::string &pattern, const SearchOptions &o)
        : o_(o), text_(std::move(text)), pattern_(pattern)
    {
        if (o.ignoreCase) {
            strlwr(text_);
            strlwr(pattern_);
        }
    }
    ~Subject()
    {
        if (compiled_)
            regfree(&re_);
    }
    Subject(const Subject &) = delete;
    Subject &operator=(const Subject &) = delete;

    size_t size() const { return text_.size(); }
    // The first match from `from`, as Find would find it there.
    Found find(int from, int *so, int *eo, std::string *error)
    {
        const char *subject = text_.c_str() + from;
        if (!o_.regexp) {
            const char *k = strstr(subject, pattern_.c_str());
            if (!k)
                return Found::No;
            *so = int(k - subject);
            *eo = *so + int(pattern_.size());
            return Found::Yes;
        }
        if (!compiled_) {
            int rc = regcomp(&re_, pattern_.c_str(), 0);
            if (rc != 0) {
                char buf[256];
                regerror(rc, &re_, buf, sizeof buf);
                if (error)
                    *error = buf;
                return Found::BadPattern;
            }
            compiled_ = true;
        }
        regmatch_t m[1];
        if (regexec(&re_, subject, 1, m, 0) != 0)
            return Found::No;
        *so = int(m[0].rm_so);
        *eo = int(m[0].rm_eo);
        return Found::Yes;
    }
private:
    SearchOptions o_;
    std::string text_, pattern_;
    regex_t re_{};
    bool compiled_ = false;
};

// Searches `pattern` in the text from `from` to its end, as Find does;
// [so, eo) is the match relative to `from`.
Found search(const EditText &w, int from, const std::string &pattern, const SearchOptions &o, int *so, int *eo,
             std::string *error)
{
    return Subject(w.range(from, w.length()), pattern, o).find(0, so, eo, error);
}

}  // namespace

Found findString(EditText &w, const std::string &pattern, const SearchOptions &o, unsigned long time,
                 std::string *error)
{
    int p = w.cursor();
    int so = -1, eo = -1;
    Found f = search(w, p, pattern, o, &so, &eo, error);
    if (f == Found::BadPattern)
        return f;
    if (f == Found::No) {
        w.clearSelection(time);
        return Found::No;
    }
    w.select(p + so, p + eo, time);
    moveTo(w, p + eo);
    return Found::Yes;
}

bool selectionMatches(const EditText &w, const std::string &pattern, const SearchOptions &o)
{
    int l, r, so, eo;
    if (!w.selection(l, r))
        return false;
    return search(w, l, pattern, o, &so, &eo, nullptr) == Found::Yes && so == 0 && eo == r - l;
}

bool replaceSelection(EditText &w, const std::string &with)
{
    int l, r;
    if (!w.selection(l, r))
        return false;
    if (w.cursor() == l) {
        w.replace(l, r, "");
        w.replace(l, l, with);
    } else {
        w.replace(r, r, with);
        w.replace(l, r, "");
    }
    moveTo(w, l + int(with.size()));
    return true;
}

bool replaceMatch(EditText &w, const std::string &pattern, const std::string &with, const SearchOptions &o)
{
    return selectionMatches(w, pattern, o) && replaceSelection(w, with);
}

int replaceAll(EditText &w, const std::string &pattern, const std::string &with, const SearchOptions &o,
               unsigned long time, Found *last, std::string *error, const ReplaceProgress &progress)
{
    int n = 0;
    Found f = Found::No;
    // An empty search text matches everywhere and nowhere: nothing to do.
    if (!pattern.empty()) {
        // A match left selected by Find counts; any other selection is the
        // user's and stays as it is.
        if (replaceMatch(w, pattern, with, o))
            n++;
        // Before the copy of the text, which takes a while in a large
        // one: nothing is searched yet (a total of 0).
        if (progress)
            progress(0, 0, n);
        // Each pass makes the edits Find and Replace would make: the cursor
        // at the match's end, the replacement in, the match out, the cursor
        // after the replacement. Only what the user sees at the end is
        // selected: the empty match the search stops at. The search goes
        // on after the replacement, where the text is still the one taken
        // before the first pass; `moved` is how far the replacements so
        // far have moved it in the widget.
        Subject text(w.text(), pattern, o);
        const long total = long(text.size());
        int p = w.cursor(), moved = 0;
        for (;;) {
            int so = 0, eo = 0;
            f = text.find(p - moved, &so, &eo, error);
            if (f == Found::BadPattern)
                break;
            if (f == Found::No) {
                w.clearSelection(++time);
                break;
            }
            int l = p + so, r = p + eo;
            if (l == r) {
                w.select(l, r, ++time);
                moveTo(w, r);
                break;
            }
            moveTo(w, r);
            w.replace(r, r, with);
            w.replace(l, r, "");
            p = l + int(with.size());
            moved += int(with.size()) - (r - l);
            moveTo(w, p);
            n++;
            if (progress)
                progress(long(p - moved), total, n);
        }
    }
    if (last)
        *last = f;
    return n;
}

void gotoPosition(EditText &w, int pos)
{
    w.showFrom(pos <= 2 ? 0 : pos - 2);
    moveTo(w, pos);
}

GotoResult gotoString(EditText &w, const std::string &s)
{
    int n;
    if (sscanf(s.c_str(), "%d", &n) != 1)
        return GotoResult::Nothing;
    std::string t = w.text();
    size_t pos = 0;
    for (int i = 1; i < n; i++) {
        size_t nl = t.find('\n', pos);
        if (nl == std::string::npos)
            return pos < t.size() ? GotoResult::Bell : GotoResult::Nothing;
        pos = nl + 1;
    }
    if (pos >= t.size())
        return GotoResult::Nothing;
    gotoPosition(w, int(pos));
    return GotoResult::Moved;
}

bool matchBracket(EditText &w, unsigned long time)
{
    static const std::string open = "([{", close = ")]}";
    std::string t = w.text();
    int p = w.cursor();
    if (p < 0 || p >= int(t.size()))
        return false;
    char c = t[size_t(p)];
    size_t k;
    int dir;
    char partner;
    if ((k = open.find(c)) != std::string::npos) {
        dir = 1;
        partner = close[k];
    } else if ((k = close.find(c)) != std::string::npos) {
        dir = -1;
        partner = open[k];
    } else {
        return false;
    }
    int depth = 0;
    for (int i = p + dir; i >= 0 && i < int(t.size()); i += dir) {
        if (t[size_t(i)] == c) {
            depth++;
        } else if (t[size_t(i)] == partner) {
            if (depth == 0) {
                if (dir > 0)
                    w.select(p, i + 1, time);
                else
                    w.select(i, p + 1, time);
                moveTo(w, p);
                return true;
            }
            depth--;
        }
    }
    return false;
}

}  // namespace rivuv
