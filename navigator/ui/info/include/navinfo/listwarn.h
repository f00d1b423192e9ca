// What the list windows share beyond their base: the warnings of the
// messages table, titles and commands not built yet (their geometry goes
// through the kit's save_profile_geometry).
#pragma once

#include <string>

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
