// The pages only the program's start-up reads, given back: see startpages.h.
#include "startpages.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

extern "C" char __executable_start[];
extern "C" void _init();

namespace {
struct Span {
    uintptr_t from, to;
};

uintptr_t page_size()
{
    return uintptr_t(sysconf(_SC_PAGESIZE));
}

// Only pages never written: a private page the process wrote is its own
// copy, and giving it back would lose what was written there.
void give_back(Span s, size_t *bytes)
{
    const uintptr_t page = page_size();
    s.from = (s.from + page - 1) & ~(page - 1);
    s.to &= ~(page - 1);
    if (s.from < s.to && madvise(reinterpret_cast<void *>(s.from), s.to - s.from, MADV_DONTNEED) == 0)
        *bytes += s.to - s.from;
}

int each_object(struct dl_phdr_info *info, size_t, void *bytes)
{
    const char *name = info->dlpi_name ? info->dlpi_name : "";
    if (!*name)
        return 0;  // the program itself, below
    const char *base = strrchr(name, '/');
    base = base ? base + 1 : name;
    // The dynamic linker's code and constants are read no more once every
    // call is bound; a library's pages in front of its code are its
    // symbol tables and relocations, read while binding.
    bool linker = strncmp(base, "ld-", 3) == 0;
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W))
            continue;
        if (!linker && (ph.p_flags & PF_X))
            break;
        give_back({info->dlpi_addr + ph.p_vaddr, info->dlpi_addr + ph.p_vaddr + ph.p_memsz},
                  static_cast<size_t *>(bytes));
    }
    return 0;
}
}  // namespace

size_t give_back_start_up_pages()
{
    // The first thread-local object with a destructor (the parser keeps
    // several) has the C library register it through the dynamic linker,
    // a call the library binds only when first made: bound here, that
    // binding's look-up does not map the linker's code again in a load.
    static thread_local std::string first;
    first.clear();
    size_t bytes = 0;
    // The program's headers, symbols and relocations, below its first code.
    give_back({uintptr_t(__executable_start), uintptr_t(&_init)}, &bytes);
    dl_iterate_phdr(each_object, &bytes);
    return bytes;
}
