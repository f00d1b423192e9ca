// The pages only the program's start-up reads, given back: see startpages.h.
#include "startpages.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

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

// The program's symbol tables and relocations, wherever its link put them:
// the system's linker puts them in front of the code (given back below with
// the headers), the gold link that orders the functions after it, between
// the code and the constants (Qt's widgets examples: 100 KB of the
// engine's resident pages at a load's end). The span from the first of
// the tables the dynamic section names to the end of the last one, kept
// within a segment never written: the pages wholly inside it.
void give_back_dynamic_tables(const struct dl_phdr_info *info, size_t *bytes)
{
    const ElfW(Dyn) *dyn = nullptr;
    for (int i = 0; i < info->dlpi_phnum; i++)
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dyn = reinterpret_cast<const ElfW(Dyn) *>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    if (!dyn)
        return;
    // The dynamic linker made most of these addresses absolute in place;
    // one it left as the link wrote it is below the load address.
    auto at = [info](ElfW(Addr) a) { return a < info->dlpi_addr ? a + info->dlpi_addr : a; };
    uintptr_t from = UINTPTR_MAX, to = 0;
    ElfW(Addr) strtab = 0, rela = 0, jmprel = 0;
    size_t strsz = 0, relasz = 0, pltrelsz = 0;
    for (const ElfW(Dyn) *d = dyn; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_HASH:
        case DT_GNU_HASH:
        case DT_SYMTAB:
        case DT_VERSYM:
        case DT_VERNEED:
            from = std::min<uintptr_t>(from, at(d->d_un.d_ptr));
            break;
        case DT_STRTAB: strtab = at(d->d_un.d_ptr); break;
        case DT_STRSZ: strsz = d->d_un.d_val; break;
        case DT_RELA: rela = at(d->d_un.d_ptr); break;
        case DT_RELASZ: relasz = d->d_un.d_val; break;
        case DT_JMPREL: jmprel = at(d->d_un.d_ptr); break;
        case DT_PLTRELSZ: pltrelsz = d->d_un.d_val; break;
        default: break;
        }
    }
    for (auto [start, size] : {std::pair{strtab, strsz}, std::pair{rela, relasz}, std::pair{jmprel, pltrelsz}})
        if (start && size) {
            from = std::min<uintptr_t>(from, start);
            to = std::max<uintptr_t>(to, start + size);
        }
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & (PF_W | PF_X)))
            continue;
        uintptr_t lo = info->dlpi_addr + ph.p_vaddr, hi = lo + ph.p_memsz;
        if (from < to && from < hi && to > lo)
            give_back({std::max(from, lo), std::min(to, hi)}, bytes);
    }
}

int each_object(struct dl_phdr_info *info, size_t, void *bytes)
{
    const char *name = info->dlpi_name ? info->dlpi_name : "";
    if (!*name) {
        give_back_dynamic_tables(info, static_cast<size_t *>(bytes));
        return 0;  // the program's headers in front of its code: below
    }
    const char *base = strrchr(name, '/');
    base = base ? base + 1 : name;
    // The dynamic linker's code and constants are read no more once every
    // call is bound; a library's pages in front of its code are its
    // symbol tables and relocations, read while binding.
    bool linker = strncmp(base, "ld-", 3) == 0;
    // The spans first, then the pages: the program headers read here lie
    // in the first of them, and a read after it went mapped its 64 KB
    // again (the C library's symbol tables: 68 of their 152 KB resident).
    Span spans[8];
    int n = 0;
    for (int i = 0; i < info->dlpi_phnum && n < 8; i++) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W))
            continue;
        if (!linker && (ph.p_flags & PF_X))
            break;
        spans[n++] = {info->dlpi_addr + ph.p_vaddr, info->dlpi_addr + ph.p_vaddr + ph.p_memsz};
    }
    for (int i = 0; i < n; i++)
        give_back(spans[i], static_cast<size_t *>(bytes));
    return 0;
}
}  // namespace

size_t give_back_start_up_pages()
{
    // The first thread-local object with a destructor has the C library
    // register it through the dynamic linker, a call the library binds
    // only when first made: bound here, that binding's look-up does not
    // map the linker's code again later. (Each registration still runs the
    // linker's code: the parse keeps its buffers in plain statics.)
    static thread_local std::string first;
    first.clear();
    size_t bytes = 0;
    // The program's headers, symbols and relocations, below its first code.
    give_back({uintptr_t(__executable_start), uintptr_t(&_init)}, &bytes);
    dl_iterate_phdr(each_object, &bytes);
    return bytes;
}
