// Name patterns in the navigator's wildcard form ("*" any run, "?" any one
// character, "@" the element before repeated; everything else keeps the
// matcher's meaning) and the ordered pattern lists of the class, function
// and module tables. Patterns and names are kept whole, however long.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class MRegExp {
public:
    explicit MRegExp(const char *text);
    // Nonzero when the pattern matches the whole name (case-sensitive).
    int match(const char *name) const;
    int match(const std::vector<std::string> &names) const;
    void store(FILE *file) const { fprintf(file, "%s\n", textD.c_str()); }
    const char *text() const { return textD.c_str(); }
    const std::string &expression() const { return expressionD; }

private:
    std::string textD;
    std::string expressionD;
    bool allD = false;   // the pattern "*": every name
};

class MRegExps {
public:
    MRegExp *append(const char *text);
    MRegExp *match(const char *name) const;   // first pattern matching the name
    MRegExp *find(const char *text) const;     // first pattern of exactly that text
    // Takes the pattern out of the list and hands it to the caller.
    std::unique_ptr<MRegExp> take(MRegExp *pattern);
    void store(FILE *file) const;
    // "%s;" per pattern, then "0".
    std::string format_list() const;
    void remove_matching(const std::vector<std::string> &names, MRegExps *removed);
    void merge(MRegExps *other);
    // 1 when the patterns matching any of the names may go (they are then in
    // `removed` for the caller to discard), 0 when the navigator keeps them.
    int get_broken_REs_to_remove(const std::vector<std::string> &names, MRegExps *removed);
    size_t size() const { return listD.size(); }
    bool empty() const { return listD.empty(); }
    void clear() { listD.clear(); }
    const std::vector<std::unique_ptr<MRegExp>> &items() const { return listD; }

private:
    std::vector<std::unique_ptr<MRegExp>> listD;
};

// The exchange that asks the navigator whether broken patterns may be
// dropped: gets the pattern-list text, answers the first reply character
// minus '0'. The engine core installs the real one; without one the
// patterns are dropped.
using BrokenREsExchange = int (*)(const char *pattern_list);
void set_broken_REs_exchange(BrokenREsExchange exchange);
