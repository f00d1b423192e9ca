// Every window's menu files beside its method table. Items bind to handlers
// by position (menu number, item id); each item of a shipped menu file also
// names its handler after "##", and this list lets a test and the start-up
// compare the two by name, so that a swapped pair or a stale file is found
// instead of running the wrong command.
#pragma once

#include <navviews/menus.h>

#include <string>
#include <vector>

struct WindowMenuTable {
    // The window (its class) whose table this is, as messages name it.
    const char *window;
    // The description names read with this table (no extension).
    std::vector<const char *> files;
    const VizoMenuMethods &(*table)();
};

const std::vector<WindowMenuTable> &window_menu_tables();

// Compares every window's menu files in the current language with its
// table and writes one fault line for each item whose handler name is
// missing or differs, naming the file, the entry and the handler expected.
// Files that cannot be read are passed over (the window reports them when
// it opens). Answers the number of lines written.
int check_menu_handler_names();
