// Source-line stop points (type 22): a line of a file, its condition,
// flags, count and threads.
#pragma once

#include "model/apdthings.h"

// Holds a stop point on a source line and the collection in which such points are sorted, added,
// removed and looked up by line. The file is kept as a plain id and a name.
class GString;

class ApdSource : public ApdThing {
public:
    // Takes no condition, flags, count or threads; the member defaults cover these: no condition,
    // break flag 1, display flag 0, count 1 and null threads.
    ApdSource(long long file_id, const char *name, int line, long long id);
    ApdSource(long long file_id, const char *name, int line, GString *condition, int break_flag, int display_flag,
              int count, const char *threads, long long id);
    explicit ApdSource(const ApdPlaceholder &p);
    ~ApdSource() override;
    void dump(FILE *f) override;
    const char *name() const { return nameD; }
    int line() const { return lineD; }
    long long fileid() const { return fileidD; }
    // A getter despite its name; set_set() changes the flag.
    int set() const { return setD; }
    void set_set(int v) { setD = v; }
    GString *condition() const { return conditionD; }
    int break_flag() const { return breakD; }
    int display_flag() const { return displayD; }
    int break_count() const { return break_countD; }
    const char *threads() const { return threadsD; }

private:
    char *nameD = nullptr;
    int lineD = 0;
    long long fileidD = 0;
    int setD = 0;
    GString *conditionD = nullptr;
    int breakD = 1;
    int displayD = 0;
    int break_countD = 1;
    char *threadsD = nullptr;
};

class ApdSources : public ApdCollection<ApdSource> {
public:
    explicit ApdSources(int n);
    Sp<ApdSource> &source(int i) { return element(i); }
    void initialise(ApdSource *rec, int i, int fresh);
    void sortbynameline();
    void add(Sp<ApdSource> h, int sort);
    void remove(Sp<ApdSource> h);
    using ApdCollection<ApdSource>::index_of;
    // The argument is a source line, not a slot, and carries no file, so equal lines of two files
    // look the same to it.
    int index_of(int line);
};
