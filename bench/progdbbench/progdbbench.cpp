// Listings of the program database over a generated project: the class
// hierarchy and the function list written through the transfer file, timed
// against writing the very same bytes with stdio, once at the given size and
// once at twice that size. Prints the ratios.
// Usage: progdbbench <work directory> <classes> <functions>
#include "listreply.h"
#include "progrecords.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Project {
    Classes classes{16384};
    FlookUp functions{65536};
};

// Class i derives from class i/2 (and i/3 for every seventh class, a second
// base); functions are spread over the classes, every tenth a free one.
void fill(Project *p, int nclasses, int nfunctions)
{
    std::vector<Class *> made;
    made.reserve(size_t(nclasses));
    for (int i = 0; i < nclasses; i++) {
        Class *c = p->classes.add(("Class" + std::to_string(i)).c_str());
        if (i > 0) {
            BaseClass b;
            b.cls = made[size_t(i / 2)];
            b.name = b.cls->name;
            c->add_baseclass(b);
            if (i % 7 == 0 && i / 3 != i / 2) {
                BaseClass second;
                second.cls = made[size_t(i / 3)];
                second.name = second.cls->name;
                second.protection = 2;
                c->add_baseclass(second);
            }
        }
        made.push_back(c);
    }
    for (int i = 0; i < nfunctions; i++) {
        if (i % 10 == 0) {
            p->functions.add(("free_function_" + std::to_string(i) + "(int)").c_str(), p->classes.global_class);
            continue;
        }
        Class *c = made[size_t(i % nclasses)];
        p->functions.add((c->name + "::member_" + std::to_string(i) + "(long, char *)").c_str(), c);
    }
}

double seconds_of(const std::function<void()> &work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of three, to keep one slow round from counting.
double best(const std::function<void()> &work)
{
    double b = 1e30;
    for (int i = 0; i < 3; i++)
        b = std::min(b, seconds_of(work));
    return b;
}

struct Timing {
    double engine = 0, stdio = 0;
    size_t bytes = 0;
};

// The listing through the transfer file, and the same records written one
// by one with fprintf into a file of the same directory.
Timing time_listing(const std::string &dir, const std::function<void(Obuff *)> &list)
{
    Osbuff bytes;
    list(&bytes);
    std::vector<std::string> records;
    const std::string &t = bytes.text();
    size_t start = 0;
    for (size_t i = 0; i < t.size(); i++)
        if (t[i] == ';' || t[i] == ']') {
            records.push_back(t.substr(start, i + 1 - start));
            start = i + 1;
        }
    records.push_back(t.substr(start));
    std::string transfer = dir + "/scT", plain = dir + "/plain";
    Timing r;
    r.bytes = t.size();
    r.engine = best([&] {
        Ofbuff out(transfer.c_str());
        if (!out.open()) {
            fprintf(stderr, "progdbbench: cannot write %s\n", transfer.c_str());
            exit(1);
        }
        list(&out);
    });
    r.stdio = best([&] {
        FILE *f = fopen(plain.c_str(), "w");
        if (!f) {
            fprintf(stderr, "progdbbench: cannot write %s\n", plain.c_str());
            exit(1);
        }
        for (const std::string &rec : records)
            fprintf(f, "%s", rec.c_str());
        fclose(f);
    });
    return r;
}

struct Round {
    Timing hierarchy, functions;
};

Round measure(const std::string &dir, int nclasses, int nfunctions)
{
    Project p;
    double load = seconds_of([&] { fill(&p, nclasses, nfunctions); });
    printf("project of %d classes and %d functions made in %.3f s\n", nclasses, nfunctions, load);
    Round r;
    r.hierarchy = time_listing(dir, [&](Obuff *out) { p.classes.print_hierarchy(out); });
    r.functions = time_listing(dir, [&](Obuff *out) { p.functions.list(out, "*"); });
    auto show = [](const char *what, const Timing &t) {
        printf("  %-22s %9zu bytes  engine %.4f s  stdio %.4f s  ratio %.2f\n", what, t.bytes, t.engine, t.stdio,
               t.engine / t.stdio);
    };
    show("list_class_hierarchy", r.hierarchy);
    show("list_functions", r.functions);
    return r;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: progdbbench <work directory> <classes> <functions>\n");
        return 2;
    }
    std::string dir = argv[1];
    int nclasses = atoi(argv[2]), nfunctions = atoi(argv[3]);
    if (nclasses < 2 || nfunctions < 1) {
        fprintf(stderr, "progdbbench: at least 2 classes and 1 function\n");
        return 2;
    }
    Round one = measure(dir, nclasses, nfunctions);
    Round two = measure(dir, 2 * nclasses, 2 * nfunctions);
    printf("ratio to stdio (engine time / stdio time, same bytes): hierarchy %.2f, functions %.2f\n",
           one.hierarchy.engine / one.hierarchy.stdio, one.functions.engine / one.functions.stdio);
    printf("twice the project (time 2x / time 1x, 2.00 is linear): hierarchy %.2f, functions %.2f\n",
           two.hierarchy.engine / one.hierarchy.engine, two.functions.engine / one.functions.engine);
    return 0;
}
