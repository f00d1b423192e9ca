// The record cache: 25 tables of cache records, one per type number, each
// in the order its records were added. Records are freed only by the
// clearing operations, and only when no handle is bound to them.
#pragma once

#include "model/pio.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

class ApdClasses;

class PioTables {
public:
    PioTables();
    // clear_all(), then the tables go; cache records still referenced are
    // left alone (a handle may still drop its reference on them).
    ~PioTables();
    PioTables(const PioTables &) = delete;
    PioTables &operator=(const PioTables &) = delete;

    void add(Pio *pio, long type);
    bool valid_type(long type);
    Pio *find(long long id, long type);
    long long find_class(const char *name);
    long long find_object(const char *class_name, int instance);
    int object_count();
    void reset_file_fullnames();
    void updateClasses(ApdClasses *classes);
    void clear_all_filtering();

    void clear_all();
    void clear_transient();
    void clear_messages();
    void clear_replay();
    void clear_object(long long id);
    int clear_call(long long id);
    int clear_return(long long id);
    void dump(FILE *f, long type);

    // Entries of one table (tests and dumps).
    int table_count(long type) const;
    Pio *entry(long type, int i) const;

private:
    void clear(const long *types, int n);
    void release_cycles(const long *types, int n);
    int clear_one(long type, long long id);
    std::vector<Pio *> tables_[APD_TYPE_COUNT];
    // Per table: the id of each record to the first position holding it,
    // valid while indexed_ is set (removals clear it).
    std::unordered_map<long long, size_t> index_[APD_TYPE_COUNT];
    bool indexed_[APD_TYPE_COUNT] = {};
    bool empty_[APD_TYPE_COUNT] = {};   // a cache record without its record
    static Pio *scan(const std::vector<Pio *> &table, long long id);
    // Cache records of no valid type (the placeholder of an empty handle):
    // in no table, freed with the cache when nothing refers to them.
    std::vector<Pio *> strays_;
};
