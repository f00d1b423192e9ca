// Filter sets: the filters read from one filter file that decide which
// run-time messages reach the navigator. The file is checked and closed
// unread, so every set holds no filter; the set's name is its path, kept
// within the 2048-byte name field.
#pragma once

#include <string>
#include <vector>

class Filter;

class Filterset {
public:
    // Bytes of the name field the path is kept in, its NUL included.
    static constexpr size_t kNameField = 2048;
    explicit Filterset(const char *path);
    ~Filterset();
    // 1 when the file opened and its names resolved.
    int ok() const { return ok_; }
    const char *name() const { return name_.c_str(); }
    const std::vector<Filter *> &active() const { return active_; }
    const std::vector<Filter *> &inactive() const { return inactive_; }

private:
    std::string name_;
    int ok_ = 0;
    int reporting_ = 0;
    std::vector<Filter *> active_, inactive_;
    std::vector<std::string> initial_;
};
