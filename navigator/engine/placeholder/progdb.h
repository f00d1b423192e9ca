// Interim program database: the few names that start-up and load call,
// until the real database and parser take this folder's place.
#pragma once

class StrList;

class EXEinfo {
public:
    // The program's main function, as the navigator named it (never
    // dereferenced here).
    unsigned long main_function = 0;
    int read(StrList *directories, const char *options, int cache_limit);
};

class EXEinfos {
public:
    EXEinfos();
    ~EXEinfos();
    // "@path" names a file of items, otherwise the text is the list; items
    // are separated by ";" and line ends. 1 on success, 0 on failure.
    int read(const char *names, const char *options, int cache_limit);
    StrList *macros;
    int modules = 0;
};

extern EXEinfos *exeinfos;
extern EXEinfo *exeinfo;
