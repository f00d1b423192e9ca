// Settings records the application database keeps and the engine link
// reads or builds: the engine configuration, signal handling, the items
// hidden in the object views, and the filter wizard's question.
#pragma once

#include <cstddef>
#include <vector>

// Plain records, and the containers that hold them, carry settings between the code that fills
// them and the code that reads them. Records with a destructor, and both containers, forbid
// copying, so they are handed on by pointer or reference. One container has its places set at
// construction and is filled by index; the other grows as records are added.
class GString;

// Each member has its own starting value, so a new configuration is complete without a
// constructor. Zeroing the struct would lose the ones that start at 1, such as ExFC.
struct ApplicationConfig {
    short hidden = 0, string = 0, aggregate = 0, base = 0, ptr_val = 0, break_ptr = 0, break_dwc = 0,
          break_dwa = 0, show_struct = 0;
    short ExFC = 1, ExFD = 1, ExFM = 1, ExFG = 1, ExOH = 1, ExOA = 1, ExOS = 1, ExOT = 1;
    short ExOB = 0, ExOAG = 0, SOasi = 0;
    short SOsix = 1, SOani = 1, LRef = 1, MovRefOnDel = 1, RefLevel = 1;
    short spare = 0;
};

class ApplicationSignal {
public:
    ApplicationSignal(const char *name, int stop, int show, int pass);
    ~ApplicationSignal();
    ApplicationSignal(const ApplicationSignal &) = delete;
    ApplicationSignal &operator=(const ApplicationSignal &) = delete;
    char *nameD;
    int stopD, showD, passD;
};

// A fixed number of places, filled by index; places may stay empty.
class ApplicationSignals {
public:
    explicit ApplicationSignals(int count);
    ~ApplicationSignals();
    ApplicationSignals(const ApplicationSignals &) = delete;
    ApplicationSignals &operator=(const ApplicationSignals &) = delete;
    int count() const { return int(signalsD.size()); }
    // A bad index gives null instead of reading outside the vector: with three places, signal(3)
    // and signal(-1) both do.
    ApplicationSignal *signal(int i) const { return i >= 0 && i < count() ? signalsD[size_t(i)] : nullptr; }
    void set(ApplicationSignal *s, int i);

private:
    std::vector<ApplicationSignal *> signalsD;
};

class HiddenClass {
public:
    HiddenClass(int view, const char *class_name);
    ~HiddenClass();
    HiddenClass(const HiddenClass &) = delete;
    HiddenClass &operator=(const HiddenClass &) = delete;
    int viewD;
    char *class_nameD;
};

class HiddenObject {
public:
    HiddenObject(int view, const char *class_name, const char *object_name, int instance, int branch);
    ~HiddenObject();
    HiddenObject(const HiddenObject &) = delete;
    HiddenObject &operator=(const HiddenObject &) = delete;
    int viewD;
    char *class_nameD;
    char *object_nameD;
    int instanceD;
    int branchD;
};

// Growable arrays that own their records.
template <class T>
class OwningArray {
public:
    // The size only reserves room, so count() starts at 0. Zero or a negative size reserves one
    // place, as a negative value cast to size_t would become enormous.
    explicit OwningArray(int size) { itemsD.reserve(size_t(size > 0 ? size : 1)); }
    ~OwningArray()
    {
        // Records must come from new and be added once, since a duplicate would be deleted twice.
        for (T *t : itemsD)
            delete t;
    }
    OwningArray(const OwningArray &) = delete;
    OwningArray &operator=(const OwningArray &) = delete;
    int count() const { return int(itemsD.size()); }
    T *at(int i) const { return i >= 0 && i < count() ? itemsD[size_t(i)] : nullptr; }
    // Growth moves only the pointers, so addresses obtained from at() stay valid.
    void add(T *t) { itemsD.push_back(t); }

private:
    std::vector<T *> itemsD;
};
using HiddenClasses = OwningArray<HiddenClass>;
using HiddenObjects = OwningArray<HiddenObject>;

class WizMessage {
public:
    WizMessage(long long rule, const GString *name, const GString *first, const GString *second);
    ~WizMessage();
    WizMessage(const WizMessage &) = delete;
    WizMessage &operator=(const WizMessage &) = delete;
    long long ruleD;
    GString *nameD;
    GString *firstD;
    GString *secondD;
};
