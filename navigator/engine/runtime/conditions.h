// Filter conditions: a tree of nodes evaluated for one call. Inner nodes
// combine conditions (and, or, not); leaves compare two reference objects,
// each a literal or an origin followed by a chain of qualifiers, through
// the value sets they derive.
#pragma once

#include "valuesets.h"

#include <memory>
#include <string>
#include <vector>

class Mdesc;
class Filter;
class Filterset;

class QueryNode {
public:
    virtual ~QueryNode() = default;
    // 1 when the condition holds for the call.
    virtual int satisfied(Filterset *set, Mdesc *call) = 0;
    // 1 when the names the condition uses resolve in the set; else 0 with
    // the error text written into `error` (of `room` bytes).
    virtual int reformat(Filterset *set, char *error, size_t room) = 0;
    virtual void print() = 0;
};

class QBinaryNode : public QueryNode {
public:
    QBinaryNode(QueryNode *left, QueryNode *right) : left(left), right(right) {}
    int reformat(Filterset *set, char *error, size_t room) override;
    std::unique_ptr<QueryNode> left, right;
};

class AndNode : public QBinaryNode {
public:
    using QBinaryNode::QBinaryNode;
    int satisfied(Filterset *set, Mdesc *call) override;
    void print() override;
};

class OrNode : public QBinaryNode {
public:
    using QBinaryNode::QBinaryNode;
    int satisfied(Filterset *set, Mdesc *call) override;
    void print() override;
};

class QUnaryNode : public QueryNode {
public:
    explicit QUnaryNode(QueryNode *operand) : operand(operand) {}
    int reformat(Filterset *set, char *error, size_t room) override;
    std::unique_ptr<QueryNode> operand;
};

class NotNode : public QUnaryNode {
public:
    using QUnaryNode::QUnaryNode;
    int satisfied(Filterset *set, Mdesc *call) override;
    void print() override;
};

class NullNode : public QueryNode {
public:
    int satisfied(Filterset *, Mdesc *) override { return 1; }
    int reformat(Filterset *, char *, size_t) override { return 1; }
    void print() override {}
};

// Qualifier codes of a chain.
enum Rqual : int {
    RQ_MATCHED = 0,
    RQ_PARENT = 1,
    RQ_ANCESTOR = 2,
    RQ_OFFSPRING = 3,
    RQ_CLASS = 4,
    RQ_METHOD = 5,
    RQ_ID = 6,
    RQ_CREATION_NUMBER = 7,
    RQ_CREATION_LEVEL = 8,
    RQ_BASECLASS = 9,
    RQ_TYPE = 10,
    RQ_NAME = 11,
    RQ_WMESSAGE = 12,
    RQ_UNUSED13 = 13,
    RQ_MEMORY = 14,
    RQ_IBASECLASS = 15,
    RQ_MEMBER = 16,
};
// The keyword of a code; a code without one leaves a fault line and gives
// a text of its number.
const char *rqual_str(int code);

// Origins of an expression.
enum Qoitype : int { QO_FROM = 0, QO_TO = 1, QO_METHOD = 2, QO_FILTER = 3 };

class QobjId {
public:
    // For QO_FILTER, the name of the filter, resolved later.
    QobjId(Qoitype kind, const char *filter_name = nullptr) : kind(kind), name(filter_name ? filter_name : "") {}
    Qoitype kind;
    std::string name;
    Filter *filter = nullptr;
    void print();
};

// A qualifier chain. Items are codes, except that the item after a MEMBER
// code is the member's name. `add` puts an item in front, so a chain is
// built from its last qualifier to its first.
class Qexpr {
public:
    explicit Qexpr(Rqual code) { add(code); }
    explicit Qexpr(const char *member_name) { add(member_name); }
    void add(Rqual code) { items_.insert(items_.begin(), Item{code, {}}); }
    void add(const char *member_name) { items_.insert(items_.begin(), Item{-1, member_name ? member_name : ""}); }
    int derive(QSet *set, size_t level);
    // The keywords joined by "."; a member's name follows its keyword in
    // parentheses and the creation-type word is "MEMORY".
    std::string string() const;
    void print();

private:
    struct Item {
        int code;   // -1 for a member's name
        std::string name;
    };
    std::vector<Item> items_;
};

enum Ratype : int { RA_NUMBER = 0, RA_STRING = 1, RA_QSTRING = 2 };
const char *ratype_str(int kind);

struct Ratom {
    Ratype kind;
    int number = 0;
    std::string text;
};

enum Rotype : int { RO_EXPRESSION = 0, RO_ATOM = 1 };
const char *rotype_str(int kind);

class Robject {
public:
    Robject(QobjId *origin, Qexpr *chain) : kind(RO_EXPRESSION), origin(origin), chain(chain) {}
    explicit Robject(int number) : kind(RO_ATOM), atom(new Ratom{RA_NUMBER, number, {}}) {}
    Robject(const char *text, Ratype kind) : kind(RO_ATOM), atom(new Ratom{kind, 0, text ? text : ""}) {}
    int reformat(Filterset *set, char *error, size_t room);
    int derive(QSet *set);
    void print();

    Rotype kind;
    int resolved = 0;
    std::unique_ptr<QobjId> origin;
    std::unique_ptr<Qexpr> chain;
    std::unique_ptr<Ratom> atom;
};

class LeafNode : public QueryNode {
public:
    LeafNode(Robject *left, Robject *right) : left(left), right(right) {}
    int satisfied(Filterset *set, Mdesc *call) override;
    int reformat(Filterset *set, char *error, size_t room) override;
    void print_leaf(const char *op);

    QSet left_set, right_set;
    std::unique_ptr<Robject> left, right;
};

class EqualsNode : public LeafNode {
public:
    using LeafNode::LeafNode;
    int satisfied(Filterset *set, Mdesc *call) override;
    void print() override { print_leaf("=="); }
};

class GreaterThNode : public LeafNode {
public:
    using LeafNode::LeafNode;
    int satisfied(Filterset *set, Mdesc *call) override;
    void print() override { print_leaf(">"); }
};

class LessThNode : public LeafNode {
public:
    using LeafNode::LeafNode;
    int satisfied(Filterset *set, Mdesc *call) override;
    void print() override { print_leaf("<"); }
};

class ModulusNode : public LeafNode {
public:
    using LeafNode::LeafNode;
    int satisfied(Filterset *, Mdesc *) override { return 0; }
    void print() override {}
};
