// Thread records (types 8 and 9) with their stacks kept once asked.
#pragma once

#include "model/apdthings.h"

// Keeps what is known of one thread, with three message lists that start out null, and gathers
// threads in a collection of handles. Reading a slot binds its handle to the cached record on
// first use.
class ApdMessages;

// The engine's id of the program's default thread, which the navigator
// names "def".
constexpr long long kApdDefaultThread = 0x10101010;

class ApdThread : public ApdThing {
public:
    ApdThread(const char *name, long long id, int value, long type);
    explicit ApdThread(const ApdPlaceholder &p);
    ~ApdThread() override;
    void dump(FILE *f) override;
    const char *name() const { return nameD; }
    int included() const { return includedD; }
    void set_included(int v) { includedD = v; }
    int value() const { return valueD; }
    void set_value(int v) { valueD = v; }
    ApdMessages *full_stack();
    ApdMessages *filtered_stack();
    ApdMessages *replay_stack();
    void free_full_stack();
    void free_filtered_stack();
    void free_replay_stack();
    void free_stacks();

private:
    // Taking the pointer by reference lets one routine serve all three stack fields and store its
    // result in the caller's field.
    ApdMessages *stack(ApdMessages *&kept, int which);
    char *nameD = nullptr;
    int includedD = 1;
    int valueD = 0;
    ApdMessages *full_stackD = nullptr;
    ApdMessages *filtered_stackD = nullptr;
    ApdMessages *replay_stackD = nullptr;
};

class ApdThreads : public ApdCollection<ApdThread> {
public:
    explicit ApdThreads(int n);
    // An index out of range reports a fault and answers the collection's one null handle, so
    // assigning through that result would change it for later callers.
    Sp<ApdThread> &thread(int i) { return element(i); }
    void initialise(ApdThread *rec, int i);
    void sortbyname();
};
