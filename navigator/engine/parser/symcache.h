// Per-file symbol cache: for every file read, the symbols reading it
// defined, the headers it included and (with macro checking) the macros it
// tested, so a later top file can put a header's symbols back instead of
// reading it again. The least recently used records go when the cache grows
// past its limit.
#pragma once
#include "symtab.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct PSymFile {
    std::string name;  // as the #include gave it; a top file's path
    std::string path;  // where the file was found and opened
    std::vector<std::unique_ptr<PSymbol>> symbols;  // copies, in definition order
    std::vector<std::string> includes;              // paths, in #include order
    std::map<std::string, bool> macro_tests;        // name -> defined when tested
    bool top = false;
    bool stored = false;  // its include list is complete
    bool opened = false;
    int use_count = 0;
    long size() const;
    // The name of a tested macro whose state differs now, or "".
    std::string changed() const;
    void reinitialise();
};

// Information texts of the cache and the include handling go here.
using InfoHook = void (*)(const char *text);
extern InfoHook info_hook;
void parser_info(const char *format, ...) __attribute__((format(printf, 1, 2)));

void symcache_begin_top(const char *path);
void symcache_end_top(long limit);  // stores the records, prunes to the limit
void symcache_clear();
// Handles one #include by the name it gives: replays, skips or finds and
// opens it for reading.
void symcache_include(const std::string &name);
// The include search: the path under which a name opens, or "".
using IncludeResolver = std::string (*)(const std::string &name);
void symcache_set_resolver(IncludeResolver resolver);
void symcache_macro_test(const char *name, const PSymbol *macro);
// The record of the innermost file being read (null for macro texts only).
PSymFile *symcache_current();
// The record of the top file being parsed.
PSymFile *symcache_top();
int symcache_records();
