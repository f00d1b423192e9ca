/*
 * Keeps the user's hidden classes and objects in hash tables and moves them to and from a text
 * file. An entry's key, built by make_key and cached by name(), decides both its bucket and its
 * equality with another entry. Each store method writes a section between two marker lines, one
 * entry per line. The matching retrieve skips to the start marker and hands the lines to classLine
 * or objectLine, which add entries to the tables behind the global pointers. Those pointers start
 * null, and lines parsed while they are null are dropped.
 */
#include "hidden.h"

#include <cstdlib>

HiddenObjects *hidden_objects = nullptr;
HiddenClasses *hidden_classes = nullptr;

// At most buffer - 1 characters are taken, and the newline is consumed only when it is reached.
// With buffer 4, "abcdef" and its newline come back as "abc", "def" and then an empty line. A last
// line without a newline still counts as read.
bool read_fdb_item(FILE *file, std::string *line, size_t buffer)
{
    line->clear();
    int c;
    while (line->size() + 1 < buffer && (c = fgetc(file)) != EOF) {
        if (c == '\n')
            return true;
        line->push_back(char(c));
    }
    return !line->empty() || !feof(file);
}

namespace {
// The line buffer of the section reader: a longer line arrives in pieces.
constexpr size_t kLineBuffer = 2056;

// View "ab" with class "c" becomes "2:ab1:c", while "a" with "bc" becomes "1:a2:bc".
std::string part(const std::string &text) { return std::to_string(text.size()) + ":" + text; }

// A closing semicolon adds no empty field, so "v;c;" gives two fields, as the counts tested below
// expect. An empty field in the middle is kept: "v;;" also gives two.
std::vector<std::string> split(const std::string &line)
{
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < line.size()) {
        size_t semi = line.find(';', at);
        if (semi == std::string::npos) {
            fields.push_back(line.substr(at));
            break;
        }
        fields.push_back(line.substr(at, semi - at));
        at = semi + 1;
    }
    return fields;
}

// Lines that do not have their entry's fields are passed over.
void classLine(const std::string &line)
{
    std::vector<std::string> f = split(line);
    if (f.size() == 2 && hidden_classes)
        hidden_classes->add(new HiddenClass(f[0].c_str(), f[1].c_str()));
}

void objectLine(const std::string &line)
{
    std::vector<std::string> f = split(line);
    // Five fields match what HiddenObject::store writes. atoi turns text that is no number into 0.
    if (f.size() == 5 && hidden_objects)
        hidden_objects->add(
            new HiddenObject(f[0].c_str(), f[1].c_str(), f[2].c_str(), atoi(f[3].c_str()), atoi(f[4].c_str())));
}
}  // namespace

// The key is fixed at the first call, so later changes to the public fields do not alter it. An
// entry in a table therefore stays findable in the bucket it was put in.
const std::string &Hidden::name()
{
    if (!made_) {
        key_ = make_key();
        made_ = true;
    }
    return key_;
}

void Hidden::print() const { printf("\nview %s", view.c_str()); }

std::string HiddenClass::make_key() const { return part(view) + part(classname); }
void HiddenClass::print() const
{
    Hidden::print();
    printf(" classname %s", classname.c_str());
}
void HiddenClass::store(FILE *file) const { fprintf(file, "%s;%s;\n", view.c_str(), classname.c_str()); }
void HiddenClass::format(const std::string &v, std::string *out) const
{
    if (v == view)
        *out += classname + ";";
}

std::string HiddenObject::make_key() const
{
    // The comma keeps instance 1, branch 23 ("1,23") apart from instance 12, branch 3 ("12,3").
    return part(view) + part(classname) + std::to_string(instance) + "," + std::to_string(branch);
}
void HiddenObject::print() const
{
    Hidden::print();
    printf("\tclassname %s objectname %s instance %d branch %d", classname.c_str(), objectname.c_str(), instance,
           branch);
}
void HiddenObject::store(FILE *file) const
{
    fprintf(file, "%s;%s;%s;%d;%d;\n", view.c_str(), classname.c_str(), objectname.c_str(), instance, branch);
}
void HiddenObject::format(const std::string &v, std::string *out) const
{
    if (v == view)
        *out += classname + ";" + objectname + ";" + std::to_string(instance) + ";" + std::to_string(branch) + ";";
}

// The unsigned hash may wrap without harm. Key "1:a1:b" ends in bucket 1 of 256.
std::vector<Hidden *> &HiddenThings::bucket(Hidden *entry)
{
    unsigned h = 0;
    for (unsigned char c : entry->name())
        h = h * 31 + c;
    return buckets_[h % buckets_.size()];
}

Hidden *HiddenThings::find(Hidden *entry)
{
    for (Hidden *h : bucket(entry))
        if (h->name() == entry->name())
            return h;
    return nullptr;
}

bool HiddenThings::add(Hidden *entry)
{
    if (find(entry)) {
        // The table has taken ownership even of a duplicate, so the caller must not use the
        // pointer after false.
        delete entry;
        return false;
    }
    bucket(entry).push_back(entry);
    return true;
}

// The argument serves as a probe: its key is compared, and the entry held in the table is the one
// destroyed.
bool HiddenThings::remove(Hidden *entry)
{
    std::vector<Hidden *> &b = bucket(entry);
    for (auto it = b.begin(); it != b.end(); ++it)
        if ((*it)->name() == entry->name()) {
            delete *it;
            // erase invalidates the iterator, so the loop has to end here.
            b.erase(it);
            return true;
        }
    return false;
}

void HiddenThings::clean()
{
    for (auto &b : buckets_) {
        for (Hidden *h : b)
            delete h;
        // Only the inner lists are emptied; buckets_ keeps its size, which bucket() divides by.
        b.clear();
    }
}

size_t HiddenThings::size() const
{
    size_t n = 0;
    for (auto &b : buckets_)
        n += b.size();
    return n;
}

std::string HiddenThings::format(const std::string &view) const
{
    std::string out;
    for (auto &b : buckets_)
        for (Hidden *h : b)
            h->format(view, &out);
    return out;
}

void HiddenThings::store(FILE *file, const char *start, const char *end) const
{
    fprintf(file, "%s\n", start);
    for (auto &b : buckets_)
        for (Hidden *h : b)
            h->store(file);
    fprintf(file, "%s\n", end);
}

// Entries already in the table stay. Reading stops just after the end marker, so another section
// can be read next from the same file, provided the sections are read in the order they were
// written.
void HiddenThings::retrieve(FILE *file, void (*parser)(const std::string &), const char *start, const char *end)
{
    std::string line;
    bool started = false;
    while (read_fdb_item(file, &line, kLineBuffer)) {
        if (!started) {
            started = line == start;
            continue;
        }
        if (line == end)
            return;
        parser(line);
    }
}

void HiddenClasses::store(FILE *file) const { HiddenThings::store(file, "#HiddenClassesStart", "#HiddenClassesEnd"); }
void HiddenClasses::retrieve(FILE *file)
{
    HiddenThings::retrieve(file, classLine, "#HiddenClassesStart", "#HiddenClassesEnd");
}
void HiddenObjects::store(FILE *file) const { HiddenThings::store(file, "#HiddenObjectsStart", "#HiddenObjectsEnd"); }
void HiddenObjects::retrieve(FILE *file)
{
    HiddenThings::retrieve(file, objectLine, "#HiddenObjectsStart", "#HiddenObjectsEnd");
}
