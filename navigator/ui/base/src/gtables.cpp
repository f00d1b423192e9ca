#include "navbase/gtables.h"

#include "navbase/dlist.h"
#include "navbase/fault.h"

#include <cstdio>
#include <cstring>

GStringTables *GTables = nullptr;

namespace {
constexpr unsigned kTableBuckets = 1024;

void defaultCannotAccess(const char *path)
{
    fprintf(stderr, "Cannot access language file %s - sorry cannot continue\n", path);
}
navbase::CannotAccessFileHook cannotAccess = defaultCannotAccess;

GString *copyOf(const GString *s) { return s ? new GString(*s) : nullptr; }

unsigned gtrans_hash(void *entry, unsigned size)
{
    const GString *label = static_cast<GTranslation *>(entry)->label;
    if (!label)
        return 0;
    char *narrow = label->chstr();
    unsigned h = AlphaHash(narrow, size);
    delete[] narrow;
    return h;
}
int gtrans_matches(void *a, void *b)
{
    GString *x = static_cast<GTranslation *>(a)->label;
    GString *y = static_cast<GTranslation *>(b)->label;
    if (!x || !y)
        return x == y ? 0 : 1;
    return x->gstrcmp(y);
}
void gtrans_visit(void *) {}
void gtrans_free(void *entry) { delete static_cast<GTranslation *>(entry); }

// The window kit's built-in English labels and the keys (table 1) of
// their texts in the current language.
struct KitLabel {
    const char *label;
    char **key;
};
const KitLabel kKitLabels[] = {
    {"OK", &PUSHBTTN_OK_TXT},
    {"Cancel", &PUSHBTTN_CANCEL_TXT},
    {"Yes", &PUSHBTTN_YES_TXT},
    {"No", &PUSHBTTN_NO_TXT},
    {"Directories", &LDIA_DIRECTORIES_TXT},
    {"Files", &LDIA_FILES_TXT},
    {"Filter", &LDIA_FILTER_TXT},
    {"Selection", &LDIA_SELECTION_TXT},
    {"DLLs", &DLLS_TXT},
    {"Add DLL", &ADD_DLL_TXT},
    {"Add Module", &ADD_MODULE_TXT},
    {"Add Directory", &ADD_DIRECTORY_TXT},
    {"Add Include Directory", &ADD_INCLUDE_TXT},
};

bool knownTable(int i)
{
    if (i >= 0 && i < 3)
        return true;
    report_fault("gtables", __LINE__, "Unknown table %d", i);
    return false;
}
}  // namespace

void navbase::setCannotAccessFileHook(CannotAccessFileHook hook) { cannotAccess = hook ? hook : defaultCannotAccess; }

GTranslation::GTranslation(const GString *l, const GString *t) : label(copyOf(l)), text(copyOf(t)) {}
GTranslation::~GTranslation()
{
    delete label;
    delete text;
}

GTranslationTable::GTranslationTable(int owns, unsigned buckets)
    : Htable(gtrans_matches, buckets, gtrans_hash, gtrans_visit), owns_(owns)
{
}

GTranslationTable::~GTranslationTable()
{
    if (owns_)
        scan(gtrans_free);
}

GString *GTranslationTable::seek(const GString *label)
{
    GTranslation probe(label, nullptr);
    auto *found = static_cast<GTranslation *>(Htable::seek(&probe));
    return found ? found->text : nullptr;
}

GTranslationArray::GTranslationArray(int owns) : owns_(owns), pairs_(new Darray(1, sizeof(GTranslation *))) {}

GTranslationArray::~GTranslationArray()
{
    if (owns_)
        for (int i = 0; i < count_; i++)
            delete elementAt(i);
    delete pairs_;
}

void GTranslationArray::add(GTranslation *pair)
{
    *static_cast<GTranslation **>(pairs_->access(unsigned(count_))) = pair;
    count_++;
}

GTranslation *GTranslationArray::elementAt(int i) const
{
    if (i < 0 || i >= count_)
        return nullptr;
    return *static_cast<GTranslation **>(pairs_->access(unsigned(i)));
}

GStringTables *GStringTables::CreateGStringTables()
{
    delete GTables;
    GTables = new GStringTables;
    return GTables;
}

void GStringTables::DestroyGStringTables()
{
    delete GTables;
    GTables = nullptr;
}

GStringTables::~GStringTables()
{
    for (GStringTable *t : tables_)
        delete t;
    delete translations_;
}

GString *GStringTables::GetGString(int table, const char *key)
{
    return GTables ? GTables->get_string(table, key) : nullptr;
}

const void *GStringTables::GetString(int table, const char *key)
{
    GString *s = GetGString(table, key);
    return s ? s->data() : nullptr;
}

bool GStringTables::create_table(int i)
{
    if (!knownTable(i))
        return false;
    delete tables_[i];
    tables_[i] = new GStringTable(name_of_table(i), kTableBuckets);
    return tables_[i]->reading() == 0;
}

const char *GStringTables::name_of_table(int i)
{
    static const char *const names[] = {"uifttls", "uiftxts", "uifmsgs"};
    return knownTable(i) ? names[i] : " ";
}

const char *GStringTables::fullname_of_table(int i)
{
    if (!knownTable(i))
        return " ";
    return tables_[i] ? tables_[i]->path() : name_of_table(i);
}

GString *GStringTables::get_string(int i, const char *key)
{
    if (!knownTable(i) || !tables_[i] || !key)
        return nullptr;
    return tables_[i]->seek(key);
}

void GStringTables::create_translations()
{
    delete translations_;
    translations_ = new GTranslationTable(1, kTableBuckets);
    for (const KitLabel &k : kKitLabels)
        add_translation(k.label, get_string(1, *k.key));
}

void GStringTables::add_translation(const char *label, const GString *text)
{
    if (!translations_ || !label)
        return;
    GString l(label);
    auto *pair = new GTranslation(&l, text);
    if (translations_->insert(pair) != 0)
        delete pair;   // the first pair for a label wins
}

GString *GStringTables::get_translation(const char *label)
{
    if (!translations_ || !label)
        return nullptr;
    GString l(label);
    return translations_->seek(&l);
}

bool CompareInternationalTranslation(const char *label, const char *text)
{
    GString *t = GTables ? GTables->get_translation(label) : nullptr;
    if (!t || !text)
        return false;
    char *narrow = t->chstr();
    bool same = strcmp(narrow, text) == 0;
    delete[] narrow;
    return same;
}

bool StartGStringTables()
{
    GStringTables *tables = GStringTables::CreateGStringTables();
    for (int i = 0; i < 3; i++) {
        if (!tables->create_table(i)) {
            cannotAccess(tables->fullname_of_table(i));
            return false;
        }
    }
    tables->create_translations();
    return true;
}
