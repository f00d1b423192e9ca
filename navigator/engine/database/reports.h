// Plain-text reports over the project's classes, written into the
// transfer file for the navigator's "report" request.
#pragma once

#include "progrecords.h"

class ClassSet {
public:
    void add(Class *c) { classesD.push_back(c); }
    void sort();   // by name, byte order
    void format(Obuff *out) const;
    void format_instances(Obuff *out) const;
    void format_max_instances(Obuff *out) const;
    void format_object_sizes(Obuff *out) const;
    size_t count() const { return classesD.size(); }

private:
    std::vector<Class *> classesD;
};

// Used and unused shares in whole percent; no classes at all count as
// 0 % used and 100 % unused.
void usage_shares(long used, long unused, int *used_share, int *unused_share);

enum ClassFlagsLoaded : uint32_t { CL_MEMBERS_LOADED = 0x1000 };

class Reports {
public:
    explicit Reports(Classes *classes) : classesD(classes) {}
    void class_usage(Obuff *out) const;
    void class_instances(Obuff *out) const;
    void class_max_instances(Obuff *out) const;
    void class_object_sizes(Obuff *out) const;
    // The report of that name; false (nothing written) for an unknown name.
    // "WizUsage" goes to the formatter installed by the run-time model.
    bool write(const char *name, Obuff *out) const;
    using Formatter = void (*)(Obuff *out);
    static void set_wiz_usage_formatter(Formatter f);

private:
    ClassSet all_sorted() const;
    Classes *classesD;
};
