/*
 * Answers a report request by name: the name picks a heading, then the classes are gathered afresh
 * from the table into a temporary set, sorted and printed one per line. The sets hold borrowed
 * pointers, so nothing here frees a class. One report is handed to a formatter kept in a file-wide
 * pointer, which has to be set before the request.
 */
#include "reports.h"

#include "obuff.h"

#include <algorithm>
#include <cstring>

namespace {
Reports::Formatter wizD = nullptr;
constexpr int kNameWidth = 32;
}  // namespace

void Reports::set_wiz_usage_formatter(Formatter f) { wizD = f; }

void ClassSet::sort()
{
    // Classes of equal name keep the order the table's walk gave them.
    std::stable_sort(classesD.begin(), classesD.end(),
                     [](const Class *a, const Class *b) { return strcmp(a->name.c_str(), b->name.c_str()) < 0; });
}

void ClassSet::format(Obuff *out) const
{
    for (const Class *c : classesD)
        out->store("\n %s", c->name.c_str());
}

void ClassSet::format_instances(Obuff *out) const
{
    // The name is padded to 32 columns but not cut, so a longer one pushes its number right.
    for (const Class *c : classesD)
        out->store("\n %-*s %d", kNameWidth, c->name.c_str(), int(c->extras().counters[0]));
}

void ClassSet::format_max_instances(Obuff *out) const
{
    for (const Class *c : classesD)
        out->store("\n %-*s %d", kNameWidth, c->name.c_str(), int(c->extras().counters[2]));
}

void ClassSet::format_object_sizes(Obuff *out) const
{
    for (const Class *c : classesD)
        if (c->flags & CL_MEMBERS_LOADED)
            out->store("\n %-*s %d", kNameWidth, c->name.c_str(), int(c->size));
        else
            out->store("\n %-*s (not yet loaded)", kNameWidth, c->name.c_str());
}

void usage_shares(long used, long unused, int *used_share, int *unused_share)
{
    // The sum is tested first so that an empty project does not divide by zero.
    float u = used + unused ? float(double(used) * 100.0 / double(used + unused)) : 0.0f;
    // Both shares are cut to whole numbers afterwards, so they can add up to 99: 1 used and 2
    // unused give 33 and 66.
    float n = 100.0f - u;
    *used_share = int(u);
    *unused_share = int(n);
}

ClassSet Reports::all_sorted() const
{
    ClassSet set;
    classesD->walk([&](Class *c) { set.add(c); });
    set.sort();
    return set;
}

void Reports::class_usage(Obuff *out) const
{
    // No class counts as used: nothing records uses from source.
    ClassSet used, unused = all_sorted();
    int u, n;
    usage_shares(long(used.count()), long(unused.count()), &u, &n);
    out->store("Used classes: (%d %%)\n", u);
    used.format(out);
    out->store("\n\nUnused classes: (%d %%)\n", n);
    unused.format(out);
}

void Reports::class_instances(Obuff *out) const
{
    out->store("Class instances:\n");
    all_sorted().format_instances(out);
}

void Reports::class_max_instances(Obuff *out) const
{
    out->store("Class max instances:\n");
    all_sorted().format_max_instances(out);
}

void Reports::class_object_sizes(Obuff *out) const
{
    out->store("Class object sizes:\n");
    all_sorted().format_object_sizes(out);
}

bool Reports::write(const char *name, Obuff *out) const
{
    std::string n = name ? name : "";
    if (n == "ClassUsage")
        class_usage(out);
    else if (n == "ClassInstances")
        class_instances(out);
    else if (n == "ClassMaximumInstances")
        class_max_instances(out);
    else if (n == "ClassObjectSizes")
        class_object_sizes(out);
    else if (n == "WizUsage") {
        // With no formatter installed the report is empty, but the name still counts as known, as
        // do the two names tested below.
        if (wizD)
            wizD(out);
    } else if (n != "FunctionUsage" && n != "ClusterUsage")
        return false;
    return true;
}
