// The database's hash tables: bucket by bucket, and within a bucket in
// insertion order, is the order of every listing the engine writes.
#pragma once

#include "navbase/dll.h"

#include <string>
#include <vector>

template <class T> class BucketTable {
public:
    // `buckets` is a power of two; records are hashed by the name `key` gives.
    using Key = const std::string &(*)(const T *);
    using Same = bool (*)(const T *, const T *);
    // The buckets are made at the first insert: most classes of a project
    // hold few members, and an empty table costs no buckets.
    BucketTable(unsigned buckets, Key key, Same same) : nbucketsD(buckets ? buckets : 1), keyD(key), sameD(same) {}

    // False (nothing inserted) when an equal record is already there.
    bool insert(T *record)
    {
        if (bucketsD.empty())
            bucketsD.resize(nbucketsD);
        auto &b = bucketsD[hash(keyD(record))];
        for (T *r : b)
            if (sameD(r, record))
                return false;
        b.push_back(record);
        countD++;
        return true;
    }
    // The first record of the name for which `accept` holds.
    template <class F> T *seek(const std::string &name, F accept) const
    {
        if (bucketsD.empty())
            return nullptr;
        for (T *r : bucketsD[hash(name)])
            if (keyD(r) == name && accept(r))
                return r;
        return nullptr;
    }
    T *seek(const std::string &name) const
    {
        return seek(name, [](T *) { return true; });
    }
    void remove(T *record)
    {
        if (bucketsD.empty())
            return;
        auto &b = bucketsD[hash(keyD(record))];
        for (auto it = b.begin(); it != b.end(); ++it)
            if (*it == record) {
                b.erase(it);
                countD--;
                return;
            }
    }
    template <class F> void walk(F visit) const
    {
        for (const auto &b : bucketsD)
            for (T *r : b)
                visit(r);
    }
    size_t count() const { return countD; }

private:
    unsigned hash(const std::string &name) const { return AlphaHash(name.c_str(), nbucketsD); }
    unsigned nbucketsD;
    std::vector<std::vector<T *>> bucketsD;
    Key keyD;
    Same sameD;
    size_t countD = 0;
};
