/*
 * Evaluates a filter's condition tree against one call. First reformat walks the tree and binds
 * filter names to the filters of a set; then satisfied walks it again, with inner nodes combining
 * the answers of their operands. A leaf has each of its two sides derive a value set, by starting
 * from an origin or literal and applying the qualifier chain step by step, and then compares the
 * sets. The sets live in the leaf and are overwritten by each evaluation, so one tree can serve
 * only one evaluation at a time.
 */
#include "conditions.h"

#include "filters.h"

#include "navbase/fault.h"

#include <cstdio>

namespace {
const char kSource[] = "query";
}

// ---- keywords ----

const char *rqual_str(int code)
{
    // The position in the table is the code, so the order must follow Rqual. Codes 13 and 14 have
    // no word and take the fault path, which returns null; callers must be ready for that.
    static const char *const words[] = {
        "MATCHED", "PARENT", "ANCESTOR", "OFFSPRING", "CLASS", "METHOD", "ID", "CREATION_NUMBER",
        "CREATION_LEVEL", "BASECLASS", "TYPE", "NAME", "WMESSAGE", nullptr, nullptr, "IBASECLASS", "MEMBER"};
    if (code >= 0 && code <= RQ_MEMBER && words[code])
        return words[code];
    report_fault(kSource, __LINE__, "Unexpected rqual of %d", code);
    return nullptr;
}

const char *rotype_str(int kind)
{
    // An unknown kind gives an empty text, not null, so the result can go straight to printf.
    return kind == RO_EXPRESSION ? "EXPRESSION" : kind == RO_ATOM ? "ATOM" : "";
}

const char *ratype_str(int kind)
{
    // A qualified string has no keyword of its own.
    return kind == RA_NUMBER ? "NUMBER" : kind == RA_STRING ? "STRING" : "";
}

// ---- inner nodes ----

int QBinaryNode::reformat(Filterset *set, char *error, size_t room)
{
    // Stops at the first side that fails, so the error text is that side's and the other side
    // stays unresolved.
    return left->reformat(set, error, room) && right->reformat(set, error, room) ? 1 : 0;
}

int AndNode::satisfied(Filterset *set, Mdesc *call)
{
    // The right side is not evaluated when the left one fails, so its leaves keep the sets of an
    // earlier call.
    return left->satisfied(set, call) && right->satisfied(set, call) ? 1 : 0;
}

void AndNode::print()
{
    left->print();
    printf("\n\tAND");
    right->print();
}

int OrNode::satisfied(Filterset *set, Mdesc *call)
{
    return left->satisfied(set, call) || right->satisfied(set, call) ? 1 : 0;
}

void OrNode::print()
{
    left->print();
    printf("\n\tOR");
    right->print();
}

int QUnaryNode::reformat(Filterset *set, char *error, size_t room) { return operand->reformat(set, error, room); }

// A leaf also answers 0 when a side cannot be derived, for example when there is no parent. Under
// a NOT that counts as satisfied.
int NotNode::satisfied(Filterset *set, Mdesc *call) { return operand->satisfied(set, call) ? 0 : 1; }

void NotNode::print()
{
    printf("\n\t!");
    operand->print();
}

// ---- origins and chains ----

void QobjId::print()
{
    switch (kind) {
    case QO_FROM:
        printf("\nFROM");
        break;
    case QO_TO:
        printf("\nTO");
        break;
    case QO_METHOD:
        printf("\nMETHOD");
        break;
    case QO_FILTER:
        // Once resolved, the filter's own name is shown; before that, the name given in the
        // condition.
        printf("\n%s", filter ? filter->name() : name.c_str());
        break;
    default:
        report_fault(kSource, __LINE__, "Unexpected qobjid type of %d", int(kind));
    }
}

// Each step moves the set on and recurses with the next level. PARENT.NAME moves to the parent at
// level 0, then takes its name at level 1 and ends there. A step that finds nothing fails the
// whole chain, and items behind a value such as ID or NAME are not looked at.
int Qexpr::derive(QSet *set, size_t level)
{
    // Past the last item the code is MATCHED: a chain that ends on a
    // qualifier that continues ends with the match count.
    int code = level < items_.size() ? items_[level].code : RQ_MATCHED;
    switch (code) {
    case RQ_MATCHED:
        set->matched();
        return 1;
    case RQ_PARENT:
        return set->parent() ? derive(set, level + 1) : 0;
    case RQ_ANCESTOR:
        return set->ancestor() ? derive(set, level + 1) : 0;
    case RQ_CLASS:
        return set->classp() ? derive(set, level + 1) : 0;
    case RQ_METHOD:
        return set->previous() ? derive(set, level + 1) : 0;
    // Unlike the steps above, the base class steps drop the answer of the rest of the chain and
    // answer 1.
    case RQ_BASECLASS:
        set->baseclass();
        derive(set, level + 1);
        return 1;
    case RQ_IBASECLASS:
        set->ibaseclass();
        derive(set, level + 1);
        return 1;
    case RQ_ID:
        set->id();
        return 1;
    case RQ_CREATION_NUMBER:
        set->instance();
        return 1;
    case RQ_CREATION_LEVEL:
        set->creation_level();
        return 1;
    case RQ_TYPE:
        set->type();
        return 1;
    case RQ_NAME:
        set->name();
        return 1;
    case RQ_WMESSAGE:
        set->wmessage();
        return 1;
    case RQ_MEMORY:
        set->memory();
        return 1;
    case RQ_MEMBER: {
        // The member's name is the next item; a chain that ends at MEMBER
        // names no member, and the derivation fails.
        if (level + 1 >= items_.size() || items_[level + 1].code != -1)
            return 0;
        return set->member(items_[level + 1].name.c_str());
    }
    default:
        report_fault(kSource, __LINE__, "type is %d", code);
        return 1;
    }
}

std::string Qexpr::string() const
{
    std::string out;
    for (const Item &i : items_) {
        // A name attaches to the keyword before it without a dot: the items PARENT, MEMBER and the
        // name count give "PARENT.MEMBER(count)".
        if (i.code == -1) {
            out += "(" + i.name + ")";
            continue;
        }
        if (!out.empty())
            out += ".";
        // MEMORY is handled here because rqual_str has no word for it and would report a fault.
        // Other codes without a word appear as their number.
        const char *w = i.code == RQ_MEMORY ? "MEMORY" : rqual_str(i.code);
        out += w ? w : std::to_string(i.code);
    }
    return out;
}

void Qexpr::print() { printf("\nQexpr: %s", string().c_str()); }

// ---- reference objects ----

int Robject::reformat(Filterset *set, char *error, size_t room)
{
    if (resolved || kind == RO_ATOM)
        return 1;
    // Set before the lookup, so a name is looked up once; a later call, even with another set,
    // answers 1 and keeps the filter pointer as it is.
    resolved = 1;
    switch (origin->kind) {
    case QO_FROM:
    case QO_TO:
    case QO_METHOD:
        return 1;
    case QO_FILTER:
        origin->filter = set ? set->lookup(origin->name.c_str()) : nullptr;
        if (origin->filter)
            return 1;
        snprintf(error, room, "filter %s not specified", origin->name.c_str());
        return 0;
    default:
        report_fault(kSource, __LINE__, "Unexpected qoitype of %d", int(origin->kind));
        return 0;
    }
}

// The origin or literal must fill the set before the chain runs, since the qualifiers work on what
// the set holds. An origin without a chain stands for itself.
int Robject::derive(QSet *set)
{
    if (kind == RO_ATOM) {
        if (atom->kind == RA_NUMBER)
            set->atomic(atom->number);
        else if (atom->kind == RA_STRING)
            set->atomic(atom->text.c_str());
        else
            set->atomic(atom->text.c_str(), 1);
        return 1;
    }
    // Only expressions get here; an atom has a null origin, so the kind must be tested first.
    switch (origin->kind) {
    case QO_FROM:
        set->source();
        break;
    case QO_TO:
        set->target();
        break;
    case QO_METHOD:
        set->message();
        break;
    case QO_FILTER:
        // An origin that was never resolved names no filter of the set.
        if (!origin->filter)
            return 0;
        set->filter(origin->filter);
        break;
    default:
        report_fault(kSource, __LINE__, "Unexpected qoitype of %d", int(origin->kind));
        break;
    }
    return chain ? chain->derive(set, 0) : 1;
}

void Robject::print()
{
    printf("\n\tRobject: type %s ", rotype_str(kind));
    if (kind == RO_EXPRESSION) {
        origin->print();
        printf("\nQexpr: %s", chain ? chain->string().c_str() : "");
        return;
    }
    printf("\n\t\tRatom: type %s ", ratype_str(atom->kind));
    if (atom->kind == RA_NUMBER)
        printf("\n\t\t\tnumber %ld", long(atom->number));
    else
        printf("\n\t\t\tstring %s", atom->text.c_str());
}

// ---- comparisons ----

int LeafNode::satisfied(Filterset *set, Mdesc *call)
{
    // Both sets need the call and the filter set before either side derives, as the derivation
    // reads its starting objects from them.
    left_set.set_context(call, set);
    right_set.set_context(call, set);
    if (!left->derive(&left_set))
        return 0;
    if (!right->derive(&right_set))
        return 0;
    // Subclasses rely on this order: only after an answer of 1 have both sets been derived and
    // found compatible, so they call this method before comparing.
    return left_set.compatible(right_set);
}

int LeafNode::reformat(Filterset *set, char *error, size_t room)
{
    return left->reformat(set, error, room) && right->reformat(set, error, room) ? 1 : 0;
}

void LeafNode::print_leaf(const char *op)
{
    left->print();
    printf("\n%s", op);
    right->print();
}

int EqualsNode::satisfied(Filterset *set, Mdesc *call)
{
    // True when the sets share a value, not when they are equal throughout.
    return LeafNode::satisfied(set, call) && left_set.includes1of(right_set) ? 1 : 0;
}

int GreaterThNode::satisfied(Filterset *set, Mdesc *call)
{
    if (!LeafNode::satisfied(set, call))
        return 0;
    // Order is defined here for integers only; other kinds leave a fault line and do not satisfy
    // the condition. Testing the left set comes after the compatibility check on both.
    if (left_set.kind() != QS_INTEGER) {
        report_fault(kSource, __LINE__, "> check on type %d", int(left_set.kind()));
        return 0;
    }
    return left_set.greaterth1of(right_set);
}

int LessThNode::satisfied(Filterset *set, Mdesc *call)
{
    if (!LeafNode::satisfied(set, call))
        return 0;
    // The same integer rule as for ">", so a comparison of names with "<" answers 0.
    if (left_set.kind() != QS_INTEGER) {
        report_fault(kSource, __LINE__, "< check on type %d", int(left_set.kind()));
        return 0;
    }
    return left_set.lessth1of(right_set);
}
