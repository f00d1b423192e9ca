// Value sets of filter conditions: the values one side of a comparison
// stands for while a call is evaluated. A set starts from an origin (the
// call's source or target object, the call, a filter, a literal) and each
// qualifier maps it to a new set, either in place or into the spare buffer.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class Mdesc;
class Filter;
class Filterset;

// What every element of a set is.
enum QSet_type : int {
    QS_OBJECT = 0,    // Observer*
    QS_CLASS = 1,     // Class*
    QS_FILTER = 2,    // Filter*
    QS_CALL = 3,      // Mdesc*
    QS_STRING = 4,    // const char*
    QS_QSTRING = 5,   // const char*, "Class::member"
    QS_INTEGER = 6,   // 32-bit signed
    QS_ID = 7,        // object address, or class or call pointer
};

struct QSet1 {
    int count = 0;
    QSet_type kind = QS_OBJECT;
    std::vector<uintptr_t> elements;
};

class QSet {
public:
    QSet();
    QSet(const QSet &) = delete;
    QSet &operator=(const QSet &) = delete;

    // The context of one evaluation.
    void set_context(Mdesc *call, Filterset *filters)
    {
        call_ = call;
        filters_ = filters;
    }
    Mdesc *call() const { return call_; }

    int size() const { return cur().count; }
    QSet_type kind() const { return cur().kind; }
    uintptr_t element(int i) const { return cur().elements[size_t(i)]; }
    int integer(int i) const { return int(int32_t(uint32_t(element(i)))); }
    const char *text(int i) const { return reinterpret_cast<const char *>(element(i)); }

    // Buffer discipline.
    void start_new_set(QSet_type kind);
    void add(uintptr_t element);
    void end_new_set();
    void start_replace_set(QSet_type kind);
    void replace(uintptr_t element);
    void end_replace_set();
    // False (and a fault line) when the set is not of that kind.
    bool check_type(const char *source, int line, QSet_type kind);

    // Origins: a one-element set.
    void source();
    void target();
    void message();
    void filter(Filter *f);
    void atomic(int number);
    void atomic(const char *text);
    void atomic(const char *text, int qualified);

    // Qualifiers; 0 when the operation failed (the comparison then fails).
    int matched();
    int parent();
    int ancestor();
    int classp();
    int previous();
    int id();
    int instance();
    int creation_level();
    int baseclass();
    int ibaseclass();
    int type();
    int name();
    int wmessage();
    int memory();
    int member(const char *name);

    // Comparisons.
    int compatible(const QSet &other) const;
    int includes1of(const QSet &other) const;
    int greaterth1of(const QSet &other) const;
    int lessth1of(const QSet &other) const;

private:
    QSet1 &cur() { return buffers_[current_]; }
    const QSet1 &cur() const { return buffers_[current_]; }
    void one(QSet_type kind, uintptr_t element);
    // A text that the set keeps for as long as it holds its values.
    uintptr_t keep(std::string text);
    int bases(bool transitive);
    // Elements no operation serves: the fault and an empty set of `kind`.
    int unserved(int line, QSet_type kind);

    int current_ = 0;
    QSet1 buffers_[2];
    int replace_count_ = 0;
    QSet_type replace_kind_ = QS_OBJECT;
    Mdesc *call_ = nullptr;
    Filterset *filters_ = nullptr;
    std::deque<std::string> texts_;
};

// The word of a creation type ("HEAP" ...), nullptr for other types.
const char *creation_type_word(int type);
