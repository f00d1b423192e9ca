// A settings file of "key = value" lines held in memory: the first "="
// splits a line, key and value are trimmed, other lines are skipped. A value
// "split over N" continues on the next N lines (values of 4094 characters
// or more are written that way). Writing replaces the file whole: a
// temporary file beside it, synced, then renamed over it.
#pragma once

#include "navbase/dlist.h"

class ConfigPair : public Ditem {
public:
    ConfigPair(const char *key, const char *value);
    ~ConfigPair() override;
    void delete_item() override { delete this; }
    int match(const char *key) const;
    const char *key() const { return key_; }
    const char *value() const { return value_; }
    void set_value(const char *value);

private:
    char *key_;
    char *value_;
};

class Config : public Dlist {
public:
    // Reads `filename` as given, else along `path` (";"-separated items).
    Config(const char *path, const char *filename);
    // An empty settings list that no file has been read into.
    Config() = default;
    ~Config() override {}
    const char *match(const char *key, const char *value = nullptr) { return match_first(key, value); }
    const char *match_first(const char *key, const char *value = nullptr);
    const char *match_next(const char *key, const char *value = nullptr);
    const char *match_rest(ConfigPair *from, const char *key, const char *value = nullptr);
    int match_value(const char *key, const char *value);
    // The value of the i-th pair in file order, or null.
    const char *get_value_at(int i);
    int write(const char *path, const char *filename);
    int loaded() const { return loaded_; }

private:
    int loaded_ = 0;
};
