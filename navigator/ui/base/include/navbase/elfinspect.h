// What an executable or core file is, and which shared objects a program
// needs, resolved to host files: read from 32-bit big-endian ELF files
// through libelf. A library of its own so that programs that never inspect
// executables do not link libelf.
#pragma once

#include <string>

#include "navbase/dlist.h"

#include <libelf.h>

// find_exe_type answers.
enum ExeType { kExeExecutable = 0, kExeCore = 1, kExeShared = 2, kExeOther = 3, kExeUnreadable = 5 };

inline constexpr int kMaxImportedNames = 100;
inline constexpr const char kDefaultLibraryDirs[] = "/usr/lib:/usr/ucblib:/usr/ccs/lib";

// The last answer of isanexe: resolved paths of the needed shared objects.
extern char *imported_names[kMaxImportedNames];
extern int imported_names_count;

int find_exe_type(const char *path);
int isacore(const char *program, const char *core, int beside_program);
int isanexe(const char *path);
// Why a file is no program the engine can load, in words for the user (the
// system's error text when it cannot be read); empty when it is one.
std::string why_not_an_executable(const char *path);

class ElfDynamicSym {
public:
    void create(const Elf32_Dyn *entry, const char *text);
    bool is_needed_so() const { return entry.d_tag == DT_NEEDED; }
    bool is_so_name() const { return entry.d_tag == DT_SONAME; }
    bool is_rpath() const { return entry.d_tag == DT_RPATH; }
    bool is_dt_debug() const { return entry.d_tag == DT_DEBUG; }
    const char *text = nullptr;   // null when the offset lies outside the strings
    Elf32_Dyn entry{};
};

class ElfDynamicSyms : public Darray {
public:
    explicit ElfDynamicSyms(int n);
    ~ElfDynamicSyms();
    void setup_string_table(const unsigned char *data, unsigned long size);
    // The text at offset, or null when it does not end inside the table.
    const char *get_symbol_string(unsigned long offset) const;
    void append(ElfDynamicSym *entry);
    ElfDynamicSym *first();
    ElfDynamicSym *next();
    ElfDynamicSym *find_r_debug();
    int count() const { return count_; }

private:
    int cursor_ = 0;
    int count_ = 0;
    int room_;
    char *strings_ = nullptr;
    unsigned long string_size_ = 0;
};

class Elf_so {
public:
    Elf_so() = default;
    ~Elf_so();
    Elf_so(const Elf_so &) = delete;
    Elf_so &operator=(const Elf_so &) = delete;

    int shared_object_names(const char *path, char **&names, int &count);
    int open(const char *name);
    int badmagic();
    int fill_hdr();
    Elf_Scn *get_section(const char *name, unsigned long *size, unsigned long *entry_size);
    Elf_Data *get_section_data(const char *name, unsigned long *size, unsigned long *entry_size);
    ElfDynamicSyms *extract_elf_dynamic_symbols(const char *dynamic_name, const char *string_name);
    char **find_dynamic_libs(ElfDynamicSyms *entries, int &count);
    int read_string_table(const char *name);
    void close();

private:
    char *name_ = nullptr;
    int fd_ = -1;
    Elf *elf_ = nullptr;
    Elf_Kind kind_ = ELF_K_NONE;
    Elf32_Ehdr *header_ = nullptr;
    unsigned long string_size_ = 0;
    char *strings_ = nullptr;
};

// The module and DLL listing of the load dialog: nothing is listed.
int get_exetype(const char *, const char *);
int open_exe(const char *, const char *);
void close_exe();
const char *get_first_dll();
const char *get_next_dll();
const char *get_first_module();
const char *get_next_module();
