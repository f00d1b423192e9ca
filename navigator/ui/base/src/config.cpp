#include "navbase/config.h"

#include "navbase/fault.h"
#include "navbase/lfile.h"
#include "navbase/pathlist.h"
#include "navbase/strutil.h"

#include <cstring>
#include <memory>

ConfigPair::ConfigPair(const char *key, const char *value) : key_(lstrdup(key)), value_(lstrdup(value)) {}

ConfigPair::~ConfigPair()
{
    delete[] key_;
    delete[] value_;
}

int ConfigPair::match(const char *key) const { return strcmp(key_, key) == 0; }

void ConfigPair::set_value(const char *value)
{
    delete[] value_;
    value_ = lstrdup(value);
}

Config::Config(const char *path, const char *filename)
{
    const char *found = nullptr;
    FILE *f = lfpathopen(path ? path : "", filename, &found, "r");
    if (!f)
        return;
    std::unique_ptr<char[]> line(new char[4096]);
    while (lfgets(line.get(), 4096, f)) {
        char *eq = strchr(line.get(), '=');
        if (!eq)
            continue;
        *eq = 0;
        std::unique_ptr<char[]> key(new char[strlen(line.get()) + 1]);
        std::unique_ptr<char[]> value(new char[strlen(eq + 1) + 1]);
        top_n_tail_whitespace(line.get(), key.get());
        top_n_tail_whitespace(eq + 1, value.get());
        append(new ConfigPair(key.get(), value.get()));
    }
    if (lfclose(f) != 0)
        report_fault("config", __LINE__, "Failed to close %s", filename);
    loaded_ = 1;
}

static ConfigPair *pairAt(Dlist *list)
{
    Dll_item_s *c = list->current();
    return c == list->head() ? nullptr : static_cast<ConfigPair *>(static_cast<Ditem *>(c));
}

const char *Config::match_rest(ConfigPair *pair, const char *key, const char *value)
{
    while (pair) {
        if (pair->match(key)) {
            if (value)
                pair->set_value(value);
            return pair->value();
        }
        next();
        pair = pairAt(this);
    }
    if (value) {
        ConfigPair *p = new ConfigPair(key, value);
        append(p);
        return p->value();
    }
    return nullptr;
}

const char *Config::match_first(const char *key, const char *value)
{
    if (loaded_ != 1)
        return nullptr;
    first();
    return match_rest(pairAt(this), key, value);
}

const char *Config::match_next(const char *key, const char *value)
{
    if (loaded_ != 1)
        return nullptr;
    if (current() != head())
        next();
    return match_rest(pairAt(this), key, value);
}

int Config::match_value(const char *key, const char *value)
{
    const char *v = match(key);
    return v && value && strcmp(v, value) == 0;
}

int Config::write(const char *path, const char *filename)
{
    if (loaded_ != 1)
        return 0;
    const char *found = nullptr;
    FILE *f = lfpathopen(path ? path : "", filename, &found, "w");
    if (!f) {
        loaded_ = 0;
        report_fault("config", __LINE__, "Failed to open %s on path %s (configuration)", filename, path ? path : "");
        return -1;
    }
    for (Dll_item_s *i = dll_first(head()); i != head(); i = dll_next(i)) {
        ConfigPair *p = static_cast<ConfigPair *>(static_cast<Ditem *>(i));
        lfprintf(f, "%s = %s\n", p->key(), p->value());
    }
    lfclose(f);
    return 0;
}
