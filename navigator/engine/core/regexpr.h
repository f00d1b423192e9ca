// The engine's line matcher: the pattern is interpreted in place on every
// search (no compilation), with backtracking. Recursion grows with the
// pattern's repetitions and groups, never with the line, and every search
// has a budget of steps and of depth: a search that would pass either
// fails with a fault line instead of exhausting the stack or the time.
#pragma once

#include <cstddef>

namespace kstrn {

class Regexpr {
public:
    explicit Regexpr(const char *pattern = ".*", const char *line = "", int eol = 0xFF);
    Regexpr(const Regexpr &other);
    Regexpr &operator=(const Regexpr &) = delete;

    void set_pattern(const char *pattern);
    void set_line(const char *line, int eol);
    // 0xFF: the first NUL, newline or carriage return ends the line;
    // any other value is the end character itself (a NUL always ends it).
    void set_eol(int eol);

    // 1 with the first and last (inclusive) character of the match.
    int find_first(const char **start = nullptr, const char **end = nullptr);
    int find_next(const char **start = nullptr, const char **end = nullptr);
    int find_next_skipcurrent(const char **start = nullptr, const char **end = nullptr);
    // The same, copying the matched text into `buffer` (which must hold the
    // match and one more character).
    int find_first(char *buffer);
    int find_next(char *buffer);
    int find_next_skipcurrent(char *buffer);
    void last_occurence(char *buffer) const;

    // Why a pattern cannot be matched (a class, group or quoted text that
    // is not closed), in words; null when it can be.
    static const char *fault(const char *pattern);

    // Whether the last search ran out of its step or depth budget.
    bool overflowed() const { return overflowD; }

    static constexpr unsigned long kMaxSteps = 20000000;
    static constexpr int kMaxDepth = 2000;

private:
    enum Result { MATCH, MISMATCH, FAIL };
    int search(size_t from, const char **start, const char **end);
    Result seq(const char *p, const char *pend, size_t s, size_t *end, int depth);
    long one(const char *p, const char *e, size_t s, int depth, bool *failed);
    Result group(const char *p, const char *pend, size_t s, size_t *end, int depth);
    bool budget(int depth);

    const char *patternD;
    const char *lineD;
    int eolD = 0;
    size_t lengthD = 0;      // characters before the end of the line
    size_t startD = 0, endD = 0;
    bool matchedD = false;
    int icaseD = 0;
    unsigned long stepsD = 0;
    bool overflowD = false;
};

}  // namespace kstrn
