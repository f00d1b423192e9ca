// Classes and objects the user has hidden from the navigator's object
// views, view by view, kept in the filter database. Each entry's key keeps
// its parts apart (each text with its length, the numbers separated), so
// view "ab" with class "c" is not view "a" with class "bc"; the object name
// is not part of an object's key.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// One line of the filter database, without its newline, read into a
// buffer of `buffer` bytes: a longer line arrives in pieces. False at the
// end of the file.
bool read_fdb_item(FILE *file, std::string *line, size_t buffer);

class Hidden {
public:
    explicit Hidden(const char *view) : view(view ? view : "") {}
    virtual ~Hidden() = default;
    // The entry's key, built on first use.
    const std::string &name();
    virtual void print() const;
    // The entry's line of the filter database.
    virtual void store(FILE *file) const = 0;
    // Appends the entry's list item when it belongs to that view.
    virtual void format(const std::string &view, std::string *out) const = 0;
    std::string view;

protected:
    virtual std::string make_key() const = 0;

private:
    std::string key_;
    bool made_ = false;
};

class HiddenClass : public Hidden {
public:
    HiddenClass(const char *view, const char *classname) : Hidden(view), classname(classname ? classname : "") {}
    void print() const override;
    void store(FILE *file) const override;
    void format(const std::string &view, std::string *out) const override;
    std::string classname;

protected:
    std::string make_key() const override;
};

class HiddenObject : public Hidden {
public:
    HiddenObject(const char *view, const char *classname, const char *objectname, int instance, int branch)
        : Hidden(view), classname(classname ? classname : ""), objectname(objectname ? objectname : ""),
          instance(instance), branch(branch)
    {
    }
    void print() const override;
    void store(FILE *file) const override;
    void format(const std::string &view, std::string *out) const override;
    std::string classname, objectname;
    int instance, branch;

protected:
    std::string make_key() const override;
};

// A hash table of entries (256 buckets, scanned bucket by bucket and in
// insertion order within one); it owns its entries.
class HiddenThings {
public:
    HiddenThings() : buckets_(256) {}
    HiddenThings(const HiddenThings &) = delete;
    HiddenThings &operator=(const HiddenThings &) = delete;
    virtual ~HiddenThings() { clean(); }
    // Takes the entry; false (the entry destroyed) when its key is there.
    bool add(Hidden *entry);
    // Removes and destroys the set's entry with the given one's key.
    bool remove(Hidden *entry);
    Hidden *find(Hidden *entry);
    void clean();
    // The list items of that view's entries, in scan order.
    std::string format(const std::string &view) const;
    size_t size() const;
    void store(FILE *file, const char *start, const char *end) const;
    // Reads on from where the file stands: lines after the start marker up
    // to the end marker go to the parser.
    void retrieve(FILE *file, void (*parser)(const std::string &line), const char *start, const char *end);

private:
    std::vector<std::vector<Hidden *>> buckets_;
    std::vector<Hidden *> &bucket(Hidden *entry);
};

class HiddenClasses : public HiddenThings {
public:
    void store(FILE *file) const;
    void retrieve(FILE *file);
};

class HiddenObjects : public HiddenThings {
public:
    void store(FILE *file) const;
    void retrieve(FILE *file);
};

extern HiddenClasses *hidden_classes;
extern HiddenObjects *hidden_objects;
