// Finding files along lists of directories: the source path, a path text
// of ";"-separated items given by the caller, and a default list.
#pragma once

#include "navbase/strlist.h"

#include <cstdio>

namespace navbase {
// Turns one item of a path text into the directories it stands for,
// appending them to the list. The default appends the item as written; the
// engine installs its own expansion ("~", "$VAR", "dir/*", "#script").
using PathItemExpander = void (*)(char *item, StrList *list);
void setPathItemExpander(PathItemExpander expander);
void expandPathItem(char *item, StrList *list);
}  // namespace navbase

// Size of the buffer that holds the name found by the last search.
inline constexpr int kFoundNameSize = 1028;

const char *remove_directory(const char *path);
void path_to_list(const char *path, char *buffer, StrList *list);
void list_to_list(StrList *from, StrList *to);
FILE *lfpathlistopen(StrList *directories, const char *filename, const char **found, const char *mode);
int lfpathlistexists(const char *filename, char **found, StrList *directories);
FILE *lfpathopen(const char *path, const char *filename, const char **found, const char *mode);
int lfile_newer_than(const char *file1, const char *file2);
StrList *vizo_source_path();
void set_vizo_source_path(const char *path);
void set_vizo_source_path_from_list(StrList *list);
int newvizofile(const char *filename, const char **found, FILE **file, const char *mode);
void add_default_directory(const char *name);
void default_path_print();
