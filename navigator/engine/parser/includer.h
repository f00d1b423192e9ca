// Include index: every file of the source path's directories by name, so an
// include is found without searching the file system for each one. A
// directory being parsed can be laid over the index as an override.
#pragma once
#include "shtable.h"

#include <string>
#include <vector>

struct Included : SNode {
    std::string name;       // without directory
    std::string directory;  // where it was found
    std::string override_dir;
    const std::string &current_dir() const { return override_dir.empty() ? directory : override_dir; }
};

class Includer {
public:
    Includer();
    void process_path(const std::vector<std::string> &dirs);
    void add_override_dir(const std::string &dir);
    void remove_override_dir();
    // The entry for an include name ("x.h" or "sys/x.h"), or null.
    const Included *find(const std::string &name);
    int count() const { return count_; }
private:
    void process_dir(const std::string &dir, bool override);
    SHtable table_;
    int count_ = 0;
};

// The index used by the include handling while a parse runs (null: none).
extern Includer *includer;
