#include "navbase/language.h"

#include "navbase/dlist.h"
#include "navbase/lfile.h"

#include <cstring>
#include <string>

Language *CurrentLanguage = nullptr;

Language::Language(const char *code, const char *directory, int englishFiles) : english_(englishFiles)
{
    if (!code || !*code)
        kind_ = 0;
    else if (strncmp(code, "ja", 2) == 0)
        kind_ = 2;
    else
        kind_ = 1;
    if (directory) {
        std::string d = directory;
        const char *first = strstr(directory, "lang");
        if (!(first && first[4] == 0))
            d += "lang";
        directory_ = lstrdup(d.c_str());
    }
}

Language::~Language()
{
    delete[] last_;
    delete[] directory_;
}

const char *Language::fullpath_for_filename(const char *name)
{
    delete[] last_;
    last_ = nullptr;
    if (!name)
        return nullptr;
    std::string p = directory_ ? std::string(directory_) + "/" + name : std::string(name);
    last_ = lstrdup(p.c_str());
    return last_;
}

Language *CreateCurrentLanguage(const char *code, const char *directory, int englishFiles)
{
    delete CurrentLanguage;
    CurrentLanguage = new Language(code, directory, englishFiles);
    return CurrentLanguage;
}

void DestroyCurrentLanguage()
{
    delete CurrentLanguage;
    CurrentLanguage = nullptr;
}

bool vizo_for_japanese() { return CurrentLanguage && CurrentLanguage->kind() == 2; }

LGString::LGString(GString *t, const char *k) : key(lstrdup(k)), text(t) {}
LGString::LGString(const char *k) : key(lstrdup(k)), text(nullptr) {}
LGString::~LGString()
{
    delete[] key;
    delete text;
}

namespace {
unsigned gstring_hash(void *entry, unsigned size) { return AlphaHash(static_cast<LGString *>(entry)->key, size); }
int gstring_matches(void *a, void *b)
{
    return strcmp(static_cast<LGString *>(a)->key, static_cast<LGString *>(b)->key);
}
void gstring_visit(void *) {}
void gstring_free(void *entry) { delete static_cast<LGString *>(entry); }

// Fills `text` from the bytes of a line: narrow bytes, or one wide
// character per byte in a wide language; carriage returns are dropped.
void setText(GString *text, const char *bytes, const Language *language)
{
    std::string kept;
    for (const char *p = bytes; *p; p++)
        if (*p != '\r')
            kept.push_back(*p);
    bool wide = language && language->is_wide();
    size_t limit = wide ? 1023 : 4092;
    if (kept.size() > limit)
        kept.resize(limit);
    if (wide) {
        std::wstring w;
        for (char c : kept)
            w.push_back(wchar_t(static_cast<unsigned char>(c)));
        *text = GString(w.c_str());
    } else {
        *text = GString(kept.c_str());
    }
}

std::string tablePath(Language *language, const char *name)
{
    const char *base = language ? language->fullpath_for_filename(name) : name;
    std::string p = base ? base : "";
    p += language && language->is_wide() && !language->english_files() ? ".euc" : ".en";
    return p;
}
}  // namespace

bool gstring_table_line(FILE *stream, bool *eof, char *key, GString *text, const Language *language, bool keyed)
{
    if (*eof)
        return false;
    char line[kTableLineSize];
    int ended = GString::getLine(stream, line, sizeof line);
    if (!ended) {
        *eof = true;
        if (!line[0])
            return false;   // nothing after the last line end
    }
    const char *p = line;
    while (*p == ' ' || *p == '\t')
        p++;
    key[0] = 0;
    if (keyed) {
        int k = 0;
        while (*p && *p != ' ' && *p != '\t') {
            if (k < kTableKeySize)
                key[k++] = *p;
            p++;
        }
        key[k] = 0;
        while (*p == ' ' || *p == '\t')
            p++;
    }
    setText(text, p, language);
    return true;
}

GStringTable::GStringTable(const char *name, unsigned size) : GStringTable(name, CurrentLanguage, size) {}

GStringTable::GStringTable(const char *name, Language *language, unsigned size)
    : Htable(gstring_matches, size, gstring_hash, gstring_visit), language_(language)
{
    setup_file(name);
    read_file();
}

GStringTable::~GStringTable()
{
    scan(gstring_free);
    delete[] path_;
}

void GStringTable::setup_file(const char *name) { path_ = lstrdup(tablePath(language_, name).c_str()); }

LGString *GStringTable::read_line()
{
    char key[kTableKeySize + 1];
    GString *text = new GString("");
    if (!gstring_table_line(stream_, &eof_, key, text, language_, true)) {
        delete text;
        return nullptr;
    }
    return new LGString(text, key);
}

void GStringTable::read_file()
{
    reading_ = 1;
    stream_ = fopen(path_, "rb");
    if (!stream_)
        return;
    while (LGString *e = read_line()) {
        if (e->key[0] == 0 || e->key[0] == '#' || insert(e) != 0)
            delete e;   // comment, empty key, or a later duplicate
    }
    fclose(stream_);
    stream_ = nullptr;
    reading_ = 0;
}

GString *GStringTable::seek(const char *key)
{
    if (!key)
        return nullptr;
    LGString probe(key);
    LGString *e = static_cast<LGString *>(Htable::seek(&probe));
    return e ? e->text : nullptr;
}

GStringArray::GStringArray() : language_(CurrentLanguage), strings_(new Darray(1, sizeof(GString *))) {}

GStringArray::GStringArray(const char *name) : GStringArray(name, CurrentLanguage) {}

GStringArray::GStringArray(const char *name, Language *language)
    : language_(language), strings_(new Darray(1, sizeof(GString *)))
{
    read_file(name);
}

GStringArray::~GStringArray()
{
    for (int i = 0; i < count_; i++)
        delete *static_cast<GString **>(strings_->access(unsigned(i)));
    delete strings_;
}

void GStringArray::add(GString *s)
{
    *static_cast<GString **>(strings_->access(unsigned(count_))) = s;
    count_++;
}

GString *GStringArray::elementAt(int i) const
{
    if (i < 0 || i >= count_)
        return nullptr;
    return *static_cast<GString **>(strings_->access(unsigned(i)));
}

void GStringArray::read_file(const char *name)
{
    std::string path = tablePath(language_, name);
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return;
    bool eof = false;
    char key[kTableKeySize + 1];
    for (;;) {
        GString *text = new GString("");
        if (!gstring_table_line(f, &eof, key, text, language_, false)) {
            delete text;
            break;
        }
        if (text->gstrlen() == 0 || text->charAt(0) == '#')
            delete text;
        else
            add(text);
    }
    fclose(f);
    reading_ = 0;
}
