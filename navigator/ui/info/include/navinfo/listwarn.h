// What the list windows share beyond their base: the warnings of the
// messages table, titles and commands not built yet (their geometry goes
// through the kit's save_profile_geometry).
#pragma once

#include <string>
#include <vector>

// The messages-table (table 2) text of `key` formatted with up to two
// texts, in the error handler's warning box; without an error handler a
// fault line holds it instead.
void list_warning(const char *key, const char *first = nullptr, const char *second = nullptr);

// A list window's title: the titles-table text of `kind_key` followed by
// the name ("TITLE_FORMAT_APP"), or alone without one ("TITLE_FORMAT").
std::string list_window_title(const char *kind_key, const std::string &name);

// A command whose window this release does not build: one line on the
// console (the fault log without a main window) and in the fault log.
long list_not_yet(const char *operation);

// A list of long names (the full paths of a tree's files) opens wide enough
// to show each name whole, up to the screen's width: cut at the window's
// edge, the lines showed only the folders they all share. A width the user
// kept in the profile section stays as it is.
void widen_for_lines(const char *section, const std::vector<std::string> &lines, int *x, int *y, int *w, int *h);
