// The file pages only the program's start-up reads: the dynamic linker's
// code and constants, and the program's own headers, symbol tables and
// relocations in front of its code. They stay resident after start-up,
// and every load's peak counted them. Given back, the mappings stay: a
// page read again is mapped again from the page cache.
#pragma once

#include <cstddef>

// Gives the pages back and returns their bytes.
size_t give_back_start_up_pages();
