// What the engine asks of the host: separators, byte order, file facts,
// aligned memory, and the expansion of source-path items.
#pragma once

#include <cstdio>

class StrList;

class HostOS {
public:
    static char DirectorySeparator() { return '/'; }
    static char PathSeparator() { return ';'; }
    static const char *BaseFileName(const char *path);
    static long FileModifiedTimeSeconds(const char *path);
    static long FileSize(const char *path);
    static int FileSeek(FILE *file, long position);
    static FILE *FileOpenBinaryRead(const char *path);
    static int FileClose(FILE *file);
    static int Access(const char *path, int mode);
    static void *AlignedAllocation(int alignment, int size);
    static int BigEndian();
    static int LittleEndian() { return !BigEndian(); }
    static const char *NameDetails();
    // Appends the directories that one source-path item stands for.
    static void ExpandPath(char *item, StrList *list);
};

// "#program": runs the program (no shell, stdin /dev/null, waited for) and
// appends the usable directories it prints, one a line.
void expand_source_path_script(const char *item, StrList *list);
// A leading "~", "~user" or "$VAR" replaced; a new[] string, or null when
// the item stays as written.
char *expand_meta_path(const char *item);
void expand_wildcards(char *item, StrList *list);
int validate_source_path_item(const char *item);

// Records handed out from blocks that live until the process ends.
class NAlloc {
public:
    void *alloc(unsigned size, int count);
    void *alloc(unsigned size) { return alloc(size, 100); }

private:
    int per_block_ = 0;
    int index_ = 0;
    char *block_ = nullptr;
    unsigned size_ = 0;
};
