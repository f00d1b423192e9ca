// The database's hash tables: bucket by bucket, and within a bucket in
// insertion order, is the order of every listing the engine writes.
#pragma once

#include "navbase/dll.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

template <class T> class BucketTable {
public:
    // `buckets` is a power of two; records are hashed by the name `key` gives.
    using Key = const std::string &(*)(const T *);
    using Same = bool (*)(const T *, const T *);
    BucketTable(unsigned buckets, Key key, Same same) : sizeD(buckets ? buckets : 1), keyD(key), sameD(same) {}

    // False (nothing inserted) when an equal record is already there.
    bool insert(T *record)
    {
        unsigned h = hash(keyD(record));
        if (bucketsD.empty()) {
            for (const Entry &e : smallD)
                if (e.first == h && sameD(e.second, record))
                    return false;
            smallD.emplace_back(h, record);
            if (smallD.size() > kSmall)
                spread();
        } else {
            auto &b = bucketsD[h];
            for (T *r : b)
                if (sameD(r, record))
                    return false;
            b.push_back(record);
        }
        countD++;
        return true;
    }
    // The first record of the name for which `accept` holds.
    template <class F> T *seek(const std::string &name, F accept) const
    {
        unsigned h = hash(name);
        if (bucketsD.empty()) {
            for (const Entry &e : smallD)
                if (e.first == h && keyD(e.second) == name && accept(e.second))
                    return e.second;
            return nullptr;
        }
        for (T *r : bucketsD[h])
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
        if (bucketsD.empty()) {
            for (auto it = smallD.begin(); it != smallD.end(); ++it)
                if (it->second == record) {
                    smallD.erase(it);
                    countD--;
                    return;
                }
            return;
        }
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
        if (bucketsD.empty()) {
            // The order the buckets would give: by bucket, then as inserted.
            std::vector<Entry> order(smallD);
            std::stable_sort(order.begin(), order.end(),
                             [](const Entry &a, const Entry &b) { return a.first < b.first; });
            for (const Entry &e : order)
                visit(e.second);
            return;
        }
        for (const auto &b : bucketsD)
            for (T *r : b)
                visit(r);
    }
    size_t count() const { return countD; }

private:
    // Most tables (a class's members) hold a few records: those stay in one
    // list with their bucket numbers, and the buckets are made only once the
    // table grows past kSmall. A class used to cost hundreds of empty
    // buckets, most of a load's memory.
    static constexpr size_t kSmall = 24;
    using Entry = std::pair<unsigned, T *>;
    void spread()
    {
        bucketsD.resize(sizeD);
        for (const Entry &e : smallD)
            bucketsD[e.first].push_back(e.second);
        std::vector<Entry>().swap(smallD);
    }
    unsigned hash(const std::string &name) const { return AlphaHash(name.c_str(), sizeD); }
    unsigned sizeD;
    std::vector<Entry> smallD;
    std::vector<std::vector<T *>> bucketsD;
    Key keyD;
    Same sameD;
    size_t countD = 0;
};
