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

// Colon-separated path lists, as PATH: blanks, tabs and newlines are dropped
// from the whole text, an empty element stands for the root ("/name").
inline constexpr int kMaxPathItems = 1000;
// Copies path into buffer (at least strlen(path) + 1 bytes) without blanks
// and cuts it at every ":" into array (room for kMaxPathItems); *count gets
// their number. Past the limit "max path size reached" is recorded and the
// rest dropped.
void path_to_array(const char *path, char *buffer, char **array, int *count);
// Tries "dir/name" for each directory in order; *found points at the
// found-name buffer (the last candidate tried).
FILE *lfpatharrayopen(char **array, int count, const char *name, const char **found, const char *mode);
int lfpatharrayexists(char **array, int count, const char *name);
// The name as given, then along the colon-separated path; a name written in
// double quotes is looked up without them.
int lfpathexists(const char *path, const char *name);
const char *found_name();

// Directory listings ("dir/entry", at most 1023 characters; longer paths
// are skipped with a fault line). "." and ".." are never listed.
inline constexpr int kListingPathSize = 1024;
int ignore_dots(const char *name);
int unix_entry_is_a_directory(const char *path, const char *name);
int unix_entry_is_a_file(const char *path, const char *name);
StrList *GetDirectories(const char *dir);
// Every depth, each directory followed at once by its own. Symbolic links
// to directories are listed but not entered, so a link back up the tree
// cannot make the walk endless.
StrList *GetRecursiveDirectories(const char *dir);
StrList *GetFileList(const char *dir);
StrList *GetRecursiveFiles(const char *dir);
// Mode 0 adds every subdirectory before entering it; mode 1 adds files and
// enters subdirectories.
void RecurseDir(const char *dir, StrList *list, int mode);
