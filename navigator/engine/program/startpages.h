// The file pages only the program's start-up reads: the dynamic linker's
// code and constants, the program's own headers in front of its code and
// its symbol tables and relocations wherever its link put them. They stay resident after start-up,
// and every load's peak counted them. Given back, the mappings stay: a
// page read again is mapped again from the page cache.
#pragma once

#include <cstddef>

// Gives the pages back and returns their bytes.
size_t give_back_start_up_pages();
