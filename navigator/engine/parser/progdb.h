// Reading the source set: the engine's list of program descriptions, one
// per parse, and the macro definitions the navigator set for the project.
#pragma once

#include <memory>
#include <string>
#include <vector>

class StrList;
class Module;
class SymParser;
class SymBuilder;

// One parsed source set: the parser and the symbol builder that filled the
// database, and the modules the parse produced.
class EXEinfo {
public:
    EXEinfo();
    ~EXEinfo();
    EXEinfo(const EXEinfo &) = delete;
    EXEinfo &operator=(const EXEinfo &) = delete;
    // Parses the directories of `names` with the project's macro pairs;
    // 1 on success, 0 when the parser stopped.
    int read(StrList *names, const char *options, int cache_size);

    // The program's main function, as the navigator named it (an id; never
    // dereferenced here).
    unsigned long main_function = 0;
    Module *first_module = nullptr;
    Module *last_module = nullptr;
    // Made and owned by the description.
    SymParser *parser = nullptr;
    SymBuilder *builder = nullptr;
};

class EXEinfos {
public:
    EXEinfos();
    ~EXEinfos();
    // `names` is "@" and the path of a file of items, or the items
    // themselves; items end with ";". 1 on success, 0 on failure (the
    // engine then ends with status 1).
    int read(const char *names, const char *options, int cache_size);
    // The items of a source list as `read` takes them; null (with the fault
    // line) when an "@" file cannot be opened.
    static std::unique_ptr<StrList> source_items(const char *names);
    // The project's definitions, NAME or NAME=VALUE; replaced whole.
    void set_macros(StrList *definitions);
    // The definitions as the parser takes them: name and value in turn.
    // "A=B=C" splits at its last "=", a name alone has the value "1".
    StrList *macro_pairs() const;

    StrList *macros;
    std::vector<std::unique_ptr<EXEinfo>> list;
};

extern EXEinfos *exeinfos;
// The description whose parse runs or ran last.
extern EXEinfo *exeinfo;
