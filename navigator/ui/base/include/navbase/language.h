// The current language and the message string tables read from the
// language directory ("<dir>/lang/<name>.en", ".euc" for wide Japanese).
#pragma once

#include "navbase/dll.h"
#include "navbase/gstring.h"

#include <cstdio>

class Darray;

class Language {
public:
    Language(const char *code, const char *directory, int englishFiles);
    ~Language();
    int kind() const { return kind_; }
    bool is_wide() const { return kind_ == 2; }
    int charset() const { return 0; }
    const char *language_code() const { return kind_ == 2 ? "ja" : "en"; }
    int english_files() const { return english_; }
    const char *directory() const { return directory_; }
    const char *fullpath_for_filename(const char *name);

private:
    int kind_;
    int english_;
    char *last_ = nullptr;
    char *directory_ = nullptr;
};

extern Language *CurrentLanguage;
Language *CreateCurrentLanguage(const char *code, const char *directory, int englishFiles);
void DestroyCurrentLanguage();
// True when the current language is Japanese: the window kit then chooses
// Japanese fonts.
bool vizo_for_japanese();

// Largest line, key and text the readers take; longer ones are cut.
inline constexpr int kTableLineSize = 4352;
inline constexpr int kTableKeySize = 255;

struct LGString {
    LGString(GString *text, const char *key);
    explicit LGString(const char *key);
    ~LGString();
    char *key;
    GString *text;
};

class GStringTable : public Htable {
public:
    GStringTable(const char *name, unsigned size);
    GStringTable(const char *name, Language *language, unsigned size);
    ~GStringTable() override;
    GString *seek(const char *key);
    GString *seek(LGString *entry) { return seek(entry->key); }
    int reading() const { return reading_; }
    const char *path() const { return path_; }

private:
    void setup_file(const char *name);
    void read_file();
    LGString *read_line();
    int reading_ = 1;
    FILE *stream_ = nullptr;
    char *path_ = nullptr;
    Language *language_;
    bool eof_ = false;
};

class GStringArray {
public:
    GStringArray();
    explicit GStringArray(const char *name);
    GStringArray(const char *name, Language *language);
    ~GStringArray();
    GString *elementAt(int i) const;
    int count() const { return count_; }
    void add(GString *s);
    int reading() const { return reading_; }

private:
    void read_file(const char *name);
    int reading_ = 1;
    Language *language_;
    Darray *strings_;
    int count_ = 0;
};

// Reads one table line into key and text (cut to their limits); answers
// false at end of file. Comments ("#" keys) and empty keys are returned
// too: callers skip them.
bool gstring_table_line(FILE *stream, bool *eof, char *key, GString *text, const Language *language,
                        bool keyed);
