/*
 * Classifies files as executables, cores or shared objects through libelf, and lists the shared
 * objects a program needs. The quick checks build on find_exe_type, which opens and closes the
 * file by itself. The listing goes through Elf_so: open, read the header, copy the dynamic entries
 * and their strings into an ElfDynamicSyms, then search the library directories for each needed
 * name. The paths found land in one process-wide table, so each new search frees the texts of the
 * one before. Sizes claimed by a file are checked against the data libelf really returned before
 * they are used.
 */
#include "navbase/elfinspect.h"

#include "navbase/fault.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Owned by find_dynamic_libs, which fills the first imported_names_count places with new[] texts.
// Callers of shared_object_names get this very array and must neither free it nor keep its texts
// past the next search.
char *imported_names[kMaxImportedNames];
int imported_names_count = 0;

namespace {
constexpr const char kSource[] = "elf_so";
// Bounds on what one file may make us hold.
constexpr unsigned long kMaxDynamicEntries = 65536;

// libelf requires elf_version to be called before elf_begin, so this must run first on every path
// that opens a file.
bool usableLibelf() { return elf_version(EV_CURRENT) != EV_NONE; }

char *copyText(const char *s)
{
    size_t n = strlen(s);
    char *c = new char[n + 1];
    memcpy(c, s, n + 1);
    return c;
}
}  // namespace

// Answers kExeUnreadable when the file cannot be opened or closed or libelf is unusable, and
// kExeOther for what it can read but does not recognise, such as an archive or a relocatable
// object.
int find_exe_type(const char *path)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return kExeUnreadable;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        return kExeOther;
    }
    if (!usableLibelf()) {
        ::close(fd);
        return kExeUnreadable;
    }
    Elf *elf = elf_begin(fd, ELF_C_READ, nullptr);
    if (!elf) {
        ::close(fd);
        return kExeOther;
    }
    int answer = kExeOther;
    // elf_begin also gives a descriptor for a file that is not ELF, so the kind has to be tested
    // before the identification bytes are.
    if (elf_kind(elf) == ELF_K_ELF) {
        size_t n = 0;
        const char *ident = elf_getident(elf, &n);
        if (!ident || n < EI_NIDENT) {
            report_fault(kSource, __LINE__, "%s : Corrupted ELF header", path);
        } else if (memcmp(ident, ELFMAG, SELFMAG) != 0) {
            report_fault(kSource, __LINE__, "%s : Doesn't have an ELF magic number", path);
        } else if (ident[EI_CLASS] != ELFCLASS32 || ident[EI_DATA] != ELFDATA2MSB) {
            report_fault(kSource, __LINE__, "Only ELF 32-bit SPARC MSB executables are supported");
        } else {
            Elf32_Ehdr *h = elf32_getehdr(elf);
            if (!h)
                answer = kExeUnreadable;
            else if (h->e_type == ET_EXEC)
                answer = kExeExecutable;
            else if (h->e_type == ET_CORE)
                answer = kExeCore;
            else if (h->e_type == ET_DYN)
                answer = kExeShared;
        }
    }
    elf_end(elf);
    if (::close(fd) != 0)
        answer = kExeUnreadable;
    return answer;
}

// An empty answer means the file is an executable. The tests run from general to specific, so the
// first one that fails supplies the reason.
std::string why_not_an_executable(const char *path)
{
    struct stat st;
    if (!path || !*path)
        return strerror(ENOENT);
    if (stat(path, &st) != 0)
        return strerror(errno);
    if (S_ISDIR(st.st_mode))
        return strerror(EISDIR);
    // Tested before the open below, because opening a named pipe for reading would block until a
    // writer came.
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return strerror(errno);
    unsigned char ident[EI_NIDENT] = {};
    ssize_t n = ::read(fd, ident, sizeof ident);
    ::close(fd);
    // A failed read gives -1 and a short file fewer than 4 bytes; both are caught here before the
    // bytes are compared.
    if (n < SELFMAG || memcmp(ident, ELFMAG, SELFMAG) != 0)
        return "not a program (it has no ELF header)";
    switch (find_exe_type(path)) {
    case kExeExecutable:
        return "";
    case kExeCore:
        return "a core file, not a program";
    case kExeShared:
        return "a shared library, not a program";
    default:
        return "not a program the engine loads (a 32-bit big-endian SPARC executable)";
    }
}

// With beside_program set, a bare core name is looked for in the program's directory:
// "/opt/x/prog" and "core" give "/opt/x/core". A core name starting with "/" or "." is used as it
// is, and without beside_program a bare name is relative to the current directory.
int isacore(const char *program, const char *core, int beside_program)
{
    if (!core)
        return 0;
    std::string path = core;
    if (core[0] != '/' && core[0] != '.' && beside_program) {
        if (!program || (program[0] != '/' && program[0] != '.'))
            return 0;   // no place beside the program to look in
        const char *slash = strrchr(program, '/');
        path = slash ? std::string(program, size_t(slash - program + 1)) + core : std::string(core);
    }
    return find_exe_type(path.c_str()) == kExeCore ? 1 : 0;
}

// Answers -1 for an unreadable file, 0 for one that is no executable and 101 for an executable. In
// the last case it also refreshes the imported names, even though its local names and count are
// dropped; a failed listing does not change the answer.
int isanexe(const char *path)
{
    int kind = find_exe_type(path);
    if (kind == kExeUnreadable)
        return -1;
    if (kind != kExeExecutable)
        return 0;
    Elf_so so;
    char **names = nullptr;
    int count = 0;
    so.shared_object_names(path, names, count);
    return 101;
}

void ElfDynamicSym::create(const Elf32_Dyn *e, const char *t)
{
    entry = *e;
    text = t;
}

// One slot more than n, so a list made for 0 entries still has one. The slots hold pointers, 8
// bytes each where pointers are that wide.
ElfDynamicSyms::ElfDynamicSyms(int n) : Darray(unsigned(n + 1), 4 > sizeof(void *) ? 4 : sizeof(void *)), room_(n + 1) {}

// The list owns its entries and its string table, so both the entries and their texts end with it.
ElfDynamicSyms::~ElfDynamicSyms()
{
    for (int i = 0; i < count_; i++)
        delete *static_cast<ElfDynamicSym **>(access(unsigned(i)));
    delete[] strings_;
}

// Replaces the table, which leaves texts handed out earlier dangling. It therefore has to run
// before the entries are created. The extra byte ends the data with a zero and keeps size 0 valid.
void ElfDynamicSyms::setup_string_table(const unsigned char *data, unsigned long size)
{
    delete[] strings_;
    strings_ = new char[size + 1];
    if (size)
        memcpy(strings_, data, size);
    strings_[size] = 0;
    string_size_ = size;
}

const char *ElfDynamicSyms::get_symbol_string(unsigned long offset) const
{
    if (!strings_ || offset >= string_size_ || !memchr(strings_ + offset, 0, string_size_ - offset))
        return nullptr;   // outside the table, or not ended inside it
    return strings_ + offset;
}

// Writes at the cursor that first and next also move, so all entries must be appended before any
// walk. An append right after first would overwrite slot 0 and cut the count to 1.
void ElfDynamicSyms::append(ElfDynamicSym *entry)
{
    *static_cast<ElfDynamicSym **>(access(unsigned(cursor_))) = entry;
    cursor_++;
    count_ = cursor_;
}

ElfDynamicSym *ElfDynamicSyms::first()
{
    cursor_ = 0;
    return count_ > 0 ? *static_cast<ElfDynamicSym **>(access(0)) : nullptr;
}

// Needs a first before it. There is one cursor per list, so walks cannot be nested; find_r_debug
// moves it too.
ElfDynamicSym *ElfDynamicSyms::next()
{
    if (++cursor_ >= count_)
        return nullptr;
    return *static_cast<ElfDynamicSym **>(access(unsigned(cursor_)));
}

ElfDynamicSym *ElfDynamicSyms::find_r_debug()
{
    for (ElfDynamicSym *e = first(); e; e = next())
        if (e->is_dt_debug())
            return e;
    return nullptr;
}

Elf_so::~Elf_so()
{
    close();
    delete[] name_;
    delete[] strings_;
}

// Answers the descriptor, -1 when the file cannot be opened and -2 when libelf cannot use it.
// After -2 the descriptor is still held until close or the destructor. Call close before opening
// another file, since fd_ and elf_ are simply overwritten.
int Elf_so::open(const char *name)
{
    delete[] name_;
    name_ = copyText(name);
    fd_ = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return -1;
    if (!usableLibelf())
        return -2;
    elf_ = elf_begin(fd_, ELF_C_READ, nullptr);
    if (!elf_ || badmagic())
        return -2;
    return fd_;
}

int Elf_so::badmagic()
{
    if (!usableLibelf())
        report_fault(kSource, __LINE__, "Cannot process this version of ELF");
    kind_ = elf_kind(elf_);
    // An archive passes here but has no ELF header of its own, so fill_hdr turns it down
    // afterwards.
    if (kind_ == ELF_K_AR || kind_ == ELF_K_ELF)
        return 0;
    if (kind_ == ELF_K_COFF)
        report_fault(kSource, __LINE__, "COFF File - cannot process");
    else
        report_fault(kSource, __LINE__, "Not an ELF file (ELF_K_NONE)");
    return 1;
}

// Must succeed before sections are read, as get_section finds nothing without header_. A 64-bit
// file fails here because elf32_getehdr answers null for it.
int Elf_so::fill_hdr()
{
    header_ = elf_ && kind_ == ELF_K_ELF ? elf32_getehdr(elf_) : nullptr;
    return header_ ? 1 : 0;
}

// The first section of that name wins. The sizes are written only when one is found, so callers
// set them beforehand.
Elf_Scn *Elf_so::get_section(const char *name, unsigned long *size, unsigned long *entry_size)
{
    if (!header_)
        return nullptr;
    for (Elf_Scn *s = elf_nextscn(elf_, nullptr); s; s = elf_nextscn(elf_, s)) {
        Elf32_Shdr *sh = elf32_getshdr(s);
        if (!sh)
            continue;
        const char *n = elf_strptr(elf_, header_->e_shstrndx, sh->sh_name);
        if (n && strcmp(n, name) == 0) {
            *size = sh->sh_size;
            *entry_size = sh->sh_entsize;
            return s;
        }
    }
    return nullptr;
}

Elf_Data *Elf_so::get_section_data(const char *name, unsigned long *size, unsigned long *entry_size)
{
    Elf_Scn *s = get_section(name, size, entry_size);
    if (!s)
        return nullptr;
    Elf_Data *d = elf_getdata(s, nullptr);
    // A section without bytes counts as missing, so callers can read d_buf without a further test.
    return d && d->d_buf && d->d_size ? d : nullptr;
}

// The caller owns the list returned. Null means a section was missing or the entry size was wrong.
ElfDynamicSyms *Elf_so::extract_elf_dynamic_symbols(const char *dynamic_name, const char *string_name)
{
    unsigned long size = 0, entry = 0, ssize = 0, sentry = 0;
    Elf_Data *dyn = get_section_data(dynamic_name, &size, &entry);
    if (!dyn) {
        report_fault(kSource, __LINE__, "Failed to get %s Symbol Table", dynamic_name);
        return nullptr;
    }
    Elf_Data *str = get_section_data(string_name, &ssize, &sentry);
    if (!str) {
        report_fault(kSource, __LINE__, "Failed to get Symbol String Table");
        return nullptr;
    }
    if (str->d_size > ssize) {
        report_fault(kSource, __LINE__, "Adjusting string table size");
        ssize = str->d_size;
    }
    if (ssize > str->d_size)
        ssize = str->d_size;   // never read past the data we were given
    // This test also keeps a zero entry size away from the division below. An Elf32_Dyn is 8
    // bytes, so a section of 200 bytes gives 25 entries.
    if (entry != sizeof(Elf32_Dyn)) {
        report_fault(kSource, __LINE__, "%s : %s entry size %lu is not that of a dynamic entry", name_, dynamic_name,
                     entry);
        return nullptr;
    }
    unsigned long n = size / entry;
    unsigned long held = dyn->d_size / sizeof(Elf32_Dyn);
    if (n > held)
        n = held;   // the header claims more than the data holds
    if (n > kMaxDynamicEntries) {
        report_fault(kSource, __LINE__, "%s : %lu dynamic entries, only %lu read", name_, n, kMaxDynamicEntries);
        n = kMaxDynamicEntries;
    }
    auto *syms = new ElfDynamicSyms(int(n));
    // The strings are copied first, because each entry's text points into the list's own copy.
    syms->setup_string_table(static_cast<const unsigned char *>(str->d_buf), ssize);
    const auto *e = static_cast<const Elf32_Dyn *>(dyn->d_buf);
    for (unsigned long i = 0; i < n; i++) {
        auto *s = new ElfDynamicSym;
        const char *text = nullptr;
        // Only for these tags is the value an offset into the strings. Other entries keep a null
        // text, and so does one whose offset is bad, which the search then skips.
        if (e[i].d_tag == DT_NEEDED || e[i].d_tag == DT_SONAME || e[i].d_tag == DT_RPATH) {
            text = syms->get_symbol_string(e[i].d_un.d_val);
            if (!text)
                report_fault(kSource, __LINE__, "%s : string offset %lu of a dynamic entry is outside the strings",
                             name_, static_cast<unsigned long>(e[i].d_un.d_val));
        }
        s->create(&e[i], text);
        syms->append(s);
    }
    return syms;
}

// Both count and imported_names_count end as the number of files found. A needed name that is in
// none of the directories is left out without a fault line.
char **Elf_so::find_dynamic_libs(ElfDynamicSyms *entries, int &count)
{
    for (int i = 0; i < imported_names_count; i++) {
        delete[] imported_names[i];
        imported_names[i] = nullptr;
    }
    imported_names_count = count = 0;
    const char *rpath = nullptr;
    // The run path gets a walk of its own, since it may stand after the first needed entry.
    for (ElfDynamicSym *e = entries->first(); e; e = entries->next())
        if (e->is_rpath() && e->text) {
            rpath = e->text;
            break;
        }
    const char *env = getenv("LD_LIBRARY_PATH");
    std::string search;
    // With LD_LIBRARY_PATH "/a:/b" and run path "/c", the search is "/a:/b:/c:" followed by the
    // default directories. The first readable match wins, so the environment goes before the
    // file's own path.
    for (const char *part : {env, rpath, static_cast<const char *>(kDefaultLibraryDirs)})
        if (part)
            search += (search.empty() ? "" : ":") + std::string(part);
    for (ElfDynamicSym *e = entries->first(); e; e = entries->next()) {
        if (!e->is_needed_so() || !e->text)
            continue;
        if (count == kMaxImportedNames) {
            report_fault(kSource, __LINE__, "%s : more than %d shared objects needed; the rest are not listed",
                         name_ ? name_ : "", kMaxImportedNames);
            break;
        }
        size_t from = 0;
        while (from <= search.size()) {
            size_t colon = search.find(':', from);
            std::string dir = search.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
            // After the last directory, from is set one past the end, which stops the loop. A
            // plain size() would allow one more round.
            from = colon == std::string::npos ? search.size() + 1 : colon + 1;
            if (dir.empty())
                continue;
            std::string candidate = dir + "/" + e->text;
            if (candidate.size() > 1024)
                continue;
            if (access(candidate.c_str(), R_OK) == 0) {
                // Copied because candidate ends with this round, while the table outlives the
                // whole search.
                imported_names[count++] = copyText(candidate.c_str());
                break;
            }
        }
    }
    imported_names_count = count;
    return imported_names;
}

// Keeps the object's own copy of a string section, separate from the one in ElfDynamicSyms.
// Answers 0 and leaves the earlier copy alone when the section is missing or empty.
int Elf_so::read_string_table(const char *name)
{
    unsigned long size = 0, entry = 0;
    Elf_Data *d = get_section_data(name, &size, &entry);
    if (!d)
        return 0;
    if (d->d_size > size) {
        report_fault(kSource, __LINE__, "Adjusting string table size");
        size = d->d_size;
    }
    if (size > d->d_size)
        size = d->d_size;
    delete[] strings_;
    strings_ = new char[size + 1];
    memcpy(strings_, d->d_buf, size);
    strings_[size] = 0;
    string_size_ = size;
    return 1;
}

void Elf_so::close()
{
    // The libelf descriptor ends before the file it reads from is closed. header_ belongs to it
    // and is cleared too, and the reset fields let close run twice, as it does when the destructor
    // follows shared_object_names.
    if (elf_ && elf_end(elf_) != 0)
        report_fault(kSource, __LINE__, "Not at end of Elf activation");
    elf_ = nullptr;
    header_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// Answers -1 when the file cannot be opened or has no 32-bit ELF header. In that case count is 0,
// but the table still holds the texts of the previous search.
int Elf_so::shared_object_names(const char *path, char **&names, int &count)
{
    names = imported_names;
    count = 0;
    if (open(path) < 0 || !fill_hdr()) {
        close();
        return -1;
    }
    ElfDynamicSyms *syms = extract_elf_dynamic_symbols(".dynamic", ".dynstr");
    if (syms) {
        find_dynamic_libs(syms, count);
        delete syms;
    } else {
        // Searching with an empty list frees the names of the previous file and sets both counts
        // to 0. A file without usable dynamic entries still answers 0, as one that needs nothing.
        ElfDynamicSyms none(0);
        find_dynamic_libs(&none, count);
    }
    close();
    return 0;
}

int get_exetype(const char *, const char *) { return 0; }
int open_exe(const char *, const char *) { return 0; }
void close_exe() {}
const char *get_first_dll() { return nullptr; }
const char *get_next_dll() { return nullptr; }
const char *get_first_module() { return nullptr; }
const char *get_next_module() { return nullptr; }
