// Function records (type 13): names, protection, filter and stop-point
// state, class, start position, and the call and caller lists kept per
// name pattern.
#pragma once

#include "model/apdthings.h"

// Keeps the facts about a function and gathers such records in collections that can be searched
// and sorted. Names, flags and the class handle are answered straight from the record, while
// calls(), callers() and file() may need the engine first. The call and caller lists are
// themselves function collections stored in the function record, so code that reaches the same
// record shares them.
class ApdClass;
class ApdFilePosn;
class ApdFunctions;

class ApdFunction : public ApdThing {
public:
    ApdFunction(const char *qual, const char *name, const char *suffix, int protection, int included,
                int stop_on_entry, int stop_on_exit, int copy, int real, long long class_id, long long file_id,
                long long id, int library);
    explicit ApdFunction(const ApdPlaceholder &p);
    ~ApdFunction() override;
    void dump(FILE *f) override;

    const char *qual() const { return qualD; }
    const char *name() const { return nameD; }
    const char *qualified_name() const { return qualified_nameD; }
    const char *short_name() const { return short_nameD; }
    const char *qualified_short_name() const { return qualified_short_nameD; }
    int protection() const { return protectionD; }
    int included() const { return includedD; }
    int stop_on_entry() const { return stop_on_entryD; }
    int stop_on_exit() const { return stop_on_exitD; }
    int copy() const { return copyD; }
    int real() const { return realD; }
    int library() const { return libraryD; }
    // Reads the flag alone, so it can be tested without the engine request that file() may make.
    int file_known() const { return file_knownD; }
    Sp<ApdClass> &classp() { return classD; }
    void set_included(int v) { includedD = v; }
    void set_stop_on_entry(int v) { stop_on_entryD = v; }
    void set_stop_on_exit(int v) { stop_on_exitD = v; }

    ApdFunctions *calls(const char *pattern);
    ApdFunctions *callers(const char *pattern);
    void clear_calls_references();
    void clear_caller_references();
    // While this waits for the engine the record can be replaced in the cache; the answer is then
    // the shared empty handle of apd_no_position().
    Sp<ApdFilePosn> &file();

private:
    // Takes the list and its pattern by reference, so one body can serve both callsD and callersD
    // and update the caller's pair in place; the flag picks the direction.
    ApdFunctions *lazy(ApdFunctions *&list, char *&stored, const char *pattern, bool calls);
    char *qualD = nullptr;
    char *nameD = nullptr;
    char *qualified_nameD = nullptr;
    char *short_nameD = nullptr;
    char *qualified_short_nameD = nullptr;
    int protectionD = 0;
    int includedD = 0;
    int stop_on_entryD = 0;
    int stop_on_exitD = 0;
    int copyD = 0;
    Sp<ApdFilePosn> fileD;
    int file_knownD = 0;
    Sp<ApdClass> classD;
    int realD = 0;
    ApdFunctions *callsD = nullptr;
    ApdFunctions *callersD = nullptr;
    char *calls_patternD = nullptr;
    char *callers_patternD = nullptr;
    int libraryD = 0;
};

class ApdFunctions : public ApdCollection<ApdFunction> {
public:
    explicit ApdFunctions(int n);
    // The call lists live in the function records, so destroying either collection clears them for
    // a function that both hold.
    explicit ApdFunctions(ApdFunctions *other);
    // Clears the call and caller lists of every function it holds, reached
    // through the cache only: no engine request from here.
    ~ApdFunctions() override;
    Sp<ApdFunction> &function(int i) { return element(i); }
    // For a source project always a new cache record.
    void initialise(ApdFunction *rec, int i);
    using ApdCollection<ApdFunction>::index_of;
    // This overload would hide the base class's index_of forms without the using line above.
    int index_of(const char *name);
    void sortbyname();
    void sortbyprotection();
    void sortbyprotectionname();
    int reused() const { return reusedD; }
    void set_reused(int v) { reusedD = v; }

private:
    int reusedD = 0;
};
