/*
 * Carries out, compares and prints show expressions, which ask either for the globals or for a
 * side of the current call and what to show of it. ShowExpr picks by kind and passes relations on
 * to ShowRlist, which checks its list with valid() before reading the message stack and creating
 * an event.
 */
#include "showexpr.h"

#include "events.h"
#include "mdesc.h"
#include "observers.h"

#include "navbase/fault.h"

#include <cstdio>

namespace {
const char kSource[] = "showexpr";
}

const char *show_rel_string(int code)
{
    // Indexed by the code itself, so the words must stay in the order of the SR_ values.
    static const char *const words[] = {"from", "to", "autos", "contents"};
    if (code >= SR_FROM && code <= SR_CONTENTS)
        return words[code];
    report_fault(kSource, __LINE__, "Unexpected rel of %d", code);
    return "";
}

void ShowRlist::execute()
{
    // A list that is not a side and a thing to show names nothing to show.
    if (!valid(0) || !messages)
        return;
    bool to = rels_[0] == SR_TO;
    if (rels_[1] != SR_AUTOS) {
        Mdesc *call = messages->value(0);
        // Contents come from the top message: its target for "to", its source for "from". The
        // global pseudo-object gets no object event.
        Observer *o = call ? (to ? call->target : call->source) : nullptr;
        if (o && o != global_observer)
            ObjectEvent::create(o);
        return;
    }
    if (messages->depth() < 2)
        return;
    // The top call holds the autos of "to", the one below it those of "from"; "from.autos" thus
    // shows the caller.
    Mdesc *call = messages->value(to ? 0 : 1);
    if (call && call->function)
        AutosEvent::create(call);
}

// Accepts from.autos, from.contents and to.contents; to.autos passes only when flag is 0, as in
// execute().
int ShowRlist::valid(int flag) const
{
    if (rels_.size() != 2)
        return 0;
    if (rels_[0] == SR_FROM)
        return rels_[1] == SR_AUTOS || rels_[1] == SR_CONTENTS ? 1 : 0;
    if (rels_[0] == SR_TO)
        return rels_[1] == SR_CONTENTS || (rels_[1] == SR_AUTOS && flag == 0) ? 1 : 0;
    return 0;
}

int ShowRlist::same_as(const ShowRlist &other) const { return rels_ == other.rels_ ? 1 : 0; }

std::string ShowRlist::string() const
{
    std::string out;
    for (ShowRel r : rels_) {
        // Puts the dot between words only, as in "from.autos".
        if (!out.empty())
            out += ".";
        out += show_rel_string(r);
    }
    return out;
}

void ShowRlist::print() const { printf("\n\tShowRlist: %s", string().c_str()); }

void ShowExpr::execute()
{
    // A relations expression without a list ends in the fault report.
    if (kind == ST_GLOBALS)
        GlobalsEvent::create();
    else if (kind == ST_RELATIONS && relations)
        relations->execute();
    else
        report_fault(kSource, __LINE__, "Unexpected type of %d", int(kind));
}

int ShowExpr::same_as(const ShowExpr &other) const
{
    if (kind != other.kind)
        return 0;
    if (kind == ST_GLOBALS)
        return 1;
    if (kind == ST_RELATIONS)
        return relations && other.relations && relations->same_as(*other.relations) ? 1 : 0;
    report_fault(kSource, __LINE__, "Unexpected type of %d", int(kind));
    return 0;
}

std::string ShowExpr::string() const
{
    if (kind == ST_RELATIONS)
        return relations ? relations->string() : "";
    if (kind == ST_GLOBALS)
        return "show globals";
    report_fault(kSource, __LINE__, "Unexpected type of %d", int(kind));
    return "";
}

void ShowExpr::print() const
{
    if (kind == ST_RELATIONS && relations)
        relations->print();
    else if (kind == ST_GLOBALS)
        printf("\n\tshow globals");
    else
        report_fault(kSource, __LINE__, "Unexpected type of %d", int(kind));
}
