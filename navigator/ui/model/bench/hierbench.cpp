// The class-hierarchy refresh: a generated project of 10,000 classes in
// layers, one class in ten deriving from two classes of the layer above
// (diamonds). The first hierarchy query fills an empty cache; the second,
// in the same run, replaces every cached class, and each replaced record
// hands on copies of its derived subtree (once per path). Printed: time and
// heap growth of each query and the ratios second/first.
#include "model/apdclass.h"
#include "model/apdstore.h"
#include "model/piotabs.h"

#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <string>
#include <sys/resource.h>

namespace {

constexpr int kClasses = 10000;
constexpr int kLayers = 5;
constexpr int kWidth = kClasses / kLayers;

// The records a hierarchy reply gives, in reply order.
ApdClasses *query() {
    auto *list = new ApdClasses(kClasses);
    for (int i = 0; i < kClasses; ++i) {
        int layer = i / kWidth, pos = i % kWidth;
        std::string name = "C" + std::to_string(i);
        auto *c = new ApdClass(name.c_str(), 0, layer + 1, 1, 0, -1, i + 1, 0);
        if (layer > 0) {
            bool diamond = pos % 10 == 0;
            auto *bases = new ApdBaseClasses(diamond ? 2 : 1);
            long long above = (layer - 1) * kWidth;
            bases->initialise(new ApdBaseClass(0, above + pos + 1), 0);
            if (diamond)
                bases->initialise(new ApdBaseClass(0, above + (pos + 1) % kWidth + 1), 1);
            c->set_baseclasses(bases);
        }
        list->initialise(c, i, 0);
    }
    list->set_derivedclasses();
    list->sortbyname();
    return list;
}

struct Cost {
    double seconds;
    long heap;
};

Cost measure(ApdClasses *&out) {
    struct mallinfo2 before = mallinfo2();
    auto t0 = std::chrono::steady_clock::now();
    out = query();
    auto t1 = std::chrono::steady_clock::now();
    struct mallinfo2 after = mallinfo2();
    return {std::chrono::duration<double>(t1 - t0).count(), long(after.uordblks) - long(before.uordblks)};
}

}  // namespace

int main() {
    ApdStore store;
    set_apd_store(&store);
    ApdClasses *first = nullptr, *second = nullptr;
    Cost a = measure(first);
    Cost b = measure(second);
    int cached = store.pio_tables()->table_count(APD_CLASS);
    printf("classes %d, layers %d, cached class records after both queries %d\n", kClasses, kLayers, cached);
    printf("first query:  %.3f s, heap +%ld KiB\n", a.seconds, a.heap / 1024);
    printf("second query: %.3f s, heap +%ld KiB\n", b.seconds, b.heap / 1024);
    printf("ratio second/first: time %.2fx, heap %.2fx\n", b.seconds / a.seconds, double(b.heap) / double(a.heap));
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    printf("peak RSS %ld KiB\n", ru.ru_maxrss);
    first->clear_class_references();
    second->clear_class_references();
    delete first;
    delete second;
    set_apd_store(nullptr);
    return 0;
}
