// Data views of the navigator's data browser: the expansion of one item,
// the automatic variables of a call and the global variables, each kept
// until the navigator frees it and named by its id.
#pragma once

#include "loutdef.h"
#include "rtrecord.h"
#include "autos.h"
#include "rttypes.h"

#include "navbase/dlist.h"
#include "navbase/gstring.h"

#include <memory>
#include <string>
#include <vector>

class Obuff;
class Mdesc;

class DataView : public Ditem, public RtRecord {
public:
    DataView();
    ~DataView() override;
    void delete_item() override { delete this; }
    virtual const char *element_name(int i) = 0;
    virtual void format(Obuff *out) = 0;
    virtual void update(Obuff *out) = 0;
    virtual void print() = 0;
    virtual int replace_value(const char *name, const char *value, char *reply, size_t room) = 0;
    virtual void type_and_ptr(const char *name, rtm::DType **type, rtm::GPtr *ptr) = 0;
    // The key's text from the "monitor" table with the arguments.
    void set_error(const char *key, ...);
    std::unique_ptr<GString> error;

protected:
    rtm::DType found_;   // a type taken over from the program database
    int replace_with(rtm::DType *type, rtm::GPtr place, const char *value, char *reply, size_t room);
};

class DataViews : public Dlist {
public:
    ~DataViews() override;
    void add(DataView *v) { append(v); }
    void remove(DataView *v) { dll_remove(v); }
    int find(const DataView *v);
    void free_all();
    void print();
    int count() const { return length(); }
};


class Expansion : public DataView {
public:
    Expansion(int kind, void *source, const char *name, const char *path);
    Expansion(const char *name, const rtm::DType &type, rtm::GPtr data);
    ~Expansion() override;
    void array_continue(int first, int last);
    const char *element_name(int) override { return nullptr; }
    void format(Obuff *out) override;
    void items_format(Obuff *out);
    void update(Obuff *out) override { format(out); }
    void print() override;
    int replace_value(const char *name, const char *value, char *reply, size_t room) override;
    void type_and_ptr(const char *name, rtm::DType **type, rtm::GPtr *ptr) override;

    int kind;
    void *source;
    std::string name;
    char label[32] = "";
    std::string path;
    int first = -1, last = -1;
    short index_in_path = 0;
    short range_asked = 0;
    Flags flags;
    rtm::DType element_type;
    rtm::GPtr data;
    unsigned char is_object = 0;
    unsigned char as_string = 0;
    rtm::DType *item_type = nullptr;
    rtm::GPtr item;

private:
    bool set_expanded_type();
    bool array_process();
    bool set_expanded_pointer();
};

class AutosList : public DataView {
public:
    AutosList(Mdesc *m, Obuff *out);
    explicit AutosList(Mdesc *m);
    int create(Mdesc *m);
    const char *element_name(int i) override;
    void format(Obuff *out) override;
    void items_format(Obuff *) {}
    void update(Obuff *out) override;
    void print() override;
    int replace_value(const char *name, const char *value, char *reply, size_t room) override;
    void type_and_ptr(const char *name, rtm::DType **type, rtm::GPtr *ptr) override;
    Mdesc *mdesc = nullptr;
    Autos *autos;
    int frame_matches = 0;
    ~AutosList() override { delete autos; }
};

class GlobalsList : public DataView {
public:
    explicit GlobalsList(Obuff *out);
    GlobalsList() {}
    const char *element_name(int) override { return nullptr; }
    void format(Obuff *out) override;
    void items_format(Obuff *out);
    void update(Obuff *out) override { format(out); }
    void print() override;
    int replace_value(const char *name, const char *value, char *reply, size_t room) override;
    void type_and_ptr(const char *name, rtm::DType **type, rtm::GPtr *ptr) override;
};

extern DataViews *dataviews;
