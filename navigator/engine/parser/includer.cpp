/*
 * Indexes the entries of the searched directories by bare file name, so that a header is looked up
 * in a hash table and not on disk. Directories are read first, in order of precedence; override
 * directories are then laid over the entries present, and find() splits a name into the probe the
 * table compares.
 */
#include "includer.h"

#include <dirent.h>
#include <memory>

Includer *includer = nullptr;

namespace {

// Equal when the names are; a searched directory must end the stored
// entry's current directory and occur in it only there.
int includer_matches(const void *stored, const void *searched)
{
    auto *a = static_cast<const Included *>(stored);
    auto *b = static_cast<const Included *>(searched);
    if (a->name != b->name)
        return 1;
    if (b->directory.empty())
        return 0;
    const std::string &dir = a->current_dir();
    size_t at = dir.find(b->directory);
    if (at == std::string::npos)
        return 1;
    return dir.compare(at, std::string::npos, b->directory) == 0 ? 0 : 1;
}

// Hashes the name alone: entries that match may differ in directory and must still share a bucket.
unsigned includer_hash(const void *e, unsigned size)
{
    return SAlphaHash(static_cast<const Included *>(e)->name.c_str(), size);
}

}  // namespace

Includer::Includer() : table_(includer_matches, 8192, includer_hash) {}

void Includer::process_path(const std::vector<std::string> &dirs)
{
    for (const std::string &d : dirs)
        process_dir(d, false);
}

void Includer::add_override_dir(const std::string &dir) { process_dir(dir, true); }

void Includer::remove_override_dir()
{
    // Entries stay in the table, even those an override directory added.
    table_.scan([](void *e) { static_cast<Included *>(e)->override_dir.clear(); });
}

void Includer::process_dir(const std::string &dir, bool override)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    while (struct dirent *e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        auto entry = std::make_unique<Included>();
        entry->name = e->d_name;
        entry->directory = dir;
        if (override)
            entry->override_dir = dir;
        // The probe has no directory, so any entry of that name matches: the first directory to
        // hold a name keeps it.
        Included probe;
        probe.name = e->d_name;
        auto *present = static_cast<Included *>(table_.seek(&probe));
        if (present) {
            if (override && present->override_dir.empty())
                present->override_dir = dir;
            continue;
        }
        entry->element = entry.get();
        if (table_.insert(static_cast<SNode *>(entry.get())) == 0) {
            // The table holds the entry now; when insertion fails, the unique_ptr frees it.
            entry.release();
            ++count_;
        }
    }
    closedir(d);
}

const Included *Includer::find(const std::string &name)
{
    Included probe;
    size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        probe.name = name;
    else {
        // "sys/types.h" seeks "types.h" in a directory ending in "sys".
        probe.name = name.substr(slash + 1);
        probe.directory = name.substr(0, slash);
    }
    return static_cast<const Included *>(table_.seek(&probe));
}
