// The navigator's pattern matcher for finding text in one line of a list
// and for the file-selection filter. Its repetition looks for the rest of
// the pattern to the right and keeps the rightmost place the repeated
// element covers exactly. Work is bounded: a pattern that would nest too
// deep or take too many steps (or repeat a group that matches empty text)
// ends as no match with a line in the fault log.
#pragma once

class Regexpr {
public:
    explicit Regexpr(const char *pattern = ".*", const char *line = "", unsigned char eol = 255);
    Regexpr(const Regexpr &other);
    Regexpr &operator=(const Regexpr &) = delete;

    void set_pattern(const char *pattern);
    void set_line(const char *line, unsigned char eol);
    // 255: the first NUL, newline or carriage return of the line; another
    // value is used when it occurs in the line, else the line's NUL.
    void set_eol(unsigned char eol);

    bool find_first(const char **start, const char **end);
    bool find_next(const char **start, const char **end);
    bool find_next_skipcurrent(const char **start, const char **end);
    bool find_first(char *out);
    bool find_next(char *out);
    bool find_next_skipcurrent(char *out);
    void last_occurence(char *out) const;
    bool search(const char **start, const char **end);

    // Bounds on one search.
    static constexpr int kMaxDepth = 64;
    static constexpr long kMaxSteps = 2000000;

private:
    enum Outcome { Matched, Mismatched, Complete, Failed };
    struct Span {
        const char *begin, *end;   // pattern text [begin, end)
    };

    bool _search(Span pattern, const char *from, bool anchored, const char **mstart, const char **mend);
    Outcome sequence(Span pattern, const char *&lp, const char *lineStart);
    Outcome repetition(Span element, char kind, char op, Span rest, const char *&lp);
    bool covers(Span element, char kind, const char *from, const char *to, int *reps, bool *passed);
    bool single(Span element, char kind, const char *lp);
    bool test_field(Span cls, int c) const;
    const char *scan_behind(const char *p, const char *end, char target) const;
    const char *element_end(const char *p, const char *end, char *kind) const;
    int element_char(const char *p) const;
    int fold(int c) const;
    bool at_eol(const char *lp) const { return lp >= eolp_; }
    bool bounded();

    const char *pattern_;
    const char *line_;
    const char *eolp_;   // where the searchable text ends
    const char *match_start_;
    const char *match_end_;
    bool fold_ = false;
    bool touched_eol_ = false;
    bool aborted_ = false;
    int depth_ = 0;
    long steps_ = 0;
};

// A file-name filter ('*' any text, '?' one character, '@' repeats the
// character before it) matched against whole names.
class RegExprMatch {
public:
    explicit RegExprMatch(const char *filter);
    ~RegExprMatch();
    RegExprMatch(const RegExprMatch &) = delete;
    RegExprMatch &operator=(const RegExprMatch &) = delete;
    bool match(const char *name) const;
    const char *pattern() const { return pattern_; }

private:
    char *pattern_;
};

extern RegExprMatch *regexpr_match;
void cppv_rem_setup(const char *filter);
bool cppv_rem_match(const char *name);
void cppv_rem_cleanup();
