// Show expressions: what a filter's show action has the navigator shown
// for a call - the contents of the caller's or the called object, the
// automatic variables of the call or of its caller, or the globals.
#pragma once

#include <memory>
#include <string>
#include <vector>

enum ShowRel : int { SR_FROM = 0, SR_TO = 1, SR_AUTOS = 2, SR_CONTENTS = 3 };
// The word of a relation; a code outside the four leaves a fault line and
// gives "".
const char *show_rel_string(int code);

class ShowRlist {
public:
    explicit ShowRlist(ShowRel first) { add(first); }
    void add(ShowRel rel) { rels_.push_back(rel); }
    // Shows the side's object or automatic variables over the current
    // thread's message stack.
    void execute();
    // 1 for a side followed by what to show; "to" "autos" only with flag 0.
    int valid(int flag) const;
    int same_as(const ShowRlist &other) const;
    // The words joined by "."; the text is also returned.
    std::string string() const;
    void print() const;
    const std::vector<ShowRel> &relations() const { return rels_; }

private:
    std::vector<ShowRel> rels_;
};

enum ShowType : int { ST_RELATIONS = 0, ST_GLOBALS = 1 };

class ShowExpr {
public:
    ShowExpr(ShowRlist *relations, ShowType kind) : relations(relations), kind(kind) {}
    void execute();
    int same_as(const ShowExpr &other) const;
    std::string string() const;
    void print() const;

    std::unique_ptr<ShowRlist> relations;   // unused for the globals
    ShowType kind;
};
