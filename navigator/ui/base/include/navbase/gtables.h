// The three string tables every window takes its titles, labels and
// messages from ("uifttls", "uiftxts", "uifmsgs" in the language directory),
// and the translations of the window kit's built-in English labels.
#pragma once

#include "navbase/dll.h"
#include "navbase/gstring.h"
#include "navbase/language.h"
#include "navbase/stringkeys.h"

class Darray;

// One (label, text) pair; both are copies owned by the pair and either
// may be null (a text is null when its key was missing from the tables).
struct GTranslation {
    GTranslation(const GString *label, const GString *text);
    ~GTranslation();
    GString *label;
    GString *text;
};

class GTranslationTable : public Htable {
public:
    GTranslationTable(int owns, unsigned buckets);
    ~GTranslationTable() override;
    int insert(GTranslation *pair) { return Htable::insert(pair); }
    GString *seek(const GString *label);
    GString *seek(GTranslation *probe) { return seek(probe->label); }

private:
    int owns_;
};

class GTranslationArray {
public:
    explicit GTranslationArray(int owns);
    ~GTranslationArray();
    void add(GTranslation *pair);
    GTranslation *elementAt(int i) const;
    int count() const { return count_; }

private:
    int owns_;
    Darray *pairs_;
    int count_ = 0;
};

class GStringTables {
public:
    static GStringTables *CreateGStringTables();
    static void DestroyGStringTables();
    // Owned by the table; null for a missing key, a table not made or a
    // number outside 0-2.
    static GString *GetGString(int table, const char *key);
    static const void *GetString(int table, const char *key);

    ~GStringTables();
    bool create_table(int i);
    static const char *name_of_table(int i);
    const char *fullname_of_table(int i);
    GStringTable *table(int i) const { return i >= 0 && i < 3 ? tables_[i] : nullptr; }
    GString *get_string(int i, const char *key);
    void create_translations();
    void add_translation(const char *label, const GString *text);
    GString *get_translation(const char *label);

private:
    GStringTable *tables_[3] = {nullptr, nullptr, nullptr};
    GTranslationTable *translations_ = nullptr;
};

extern GStringTables *GTables;

// True when label has a translation whose narrow text equals text.
bool CompareInternationalTranslation(const char *label, const char *text);

namespace navbase {
// Called when a table file cannot be read at start-up, with its full path.
// The navigator shows its error dialog; the default writes the message
// "Cannot access language file <path> - sorry cannot continue" to standard
// error.
using CannotAccessFileHook = void (*)(const char *path);
void setCannotAccessFileHook(CannotAccessFileHook hook);
}  // namespace navbase

// Start-up of the tables: makes the object, reads tables 0, 1 and 2 in this
// order and then the kit-label translations. When a table cannot be read
// its full path goes to the hook above, later tables are not tried and the
// answer is false: the program must not start.
bool StartGStringTables();
