// Settings records the application database keeps and the engine link
// reads or builds: the engine configuration, signal handling, the items
// hidden in the object views, and the filter wizard's question.
#pragma once

#include <cstddef>
#include <vector>

class GString;

struct ApplicationConfig {
    short hidden = 0, string = 0, aggregate = 0, base = 0, ptr_val = 0, break_ptr = 0, break_dwc = 0,
          break_dwa = 0, show_struct = 0;
    short ExFC = 1, ExFD = 1, ExFM = 1, ExFG = 1, ExOH = 1, ExOA = 1, ExOS = 1, ExOT = 1;
    short ExOB = 0, ExOAG = 0, SOasi = 0;
    short SOsix = 1, SOani = 1, LRef = 1, MovRefOnDel = 1, RefLevel = 1;
    short spare = 0;

    ApplicationConfig() = default;
    // A copy, field by field (RefLevel stays the depth it is).
    explicit ApplicationConfig(const ApplicationConfig *other)
    {
        if (other)
            *this = *other;
    }
    // 1 when the engine leaves anything out: a kind of function or object
    // not shown, or base-class or member objects shown apart.
    int filtering_on() const
    {
        return !ExFC || !ExFD || !ExFM || !ExFG || !ExOH || !ExOA || !ExOS || !ExOT || ExOAG || ExOB ? 1 : 0;
    }
    // The option ribbons' names for the fields.
    short O_VHA() const { return hidden; }
    short O_BIA() const { return break_ptr; }
    short O_SCF() const { return ExFC; }
    short O_SDF() const { return ExFD; }
    short O_SMF() const { return ExFM; }
    short O_SGF() const { return ExFG; }
    short O_SHO() const { return ExOH; }
    short O_SAO() const { return ExOA; }
    short O_SSO() const { return ExOS; }
    short O_STO() const { return ExOT; }
    short O_SBO() const { return ExOB; }
    short O_SMO() const { return ExOAG; }
    void set_O_SMF(short v) { ExFM = v; }
    void set_O_SBO(short v) { ExOB = v; }
    void set_O_SCF(short v) { ExFC = v; }
    // Every "show" option back at what filters nothing.
    void reset_filtering()
    {
        ExFC = ExFD = ExFM = ExFG = ExOH = ExOA = ExOS = ExOT = 1;
        ExOAG = ExOB = 0;
    }
};

class ApplicationSignal {
public:
    ApplicationSignal() : ApplicationSignal(nullptr, 0, 0, 0) {}
    ApplicationSignal(const char *name, int stop, int show, int pass);
    explicit ApplicationSignal(const ApplicationSignal *other);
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
    // A deep copy (each entry copied, empty places stay empty).
    explicit ApplicationSignals(const ApplicationSignals *other);
    ~ApplicationSignals();
    ApplicationSignals(const ApplicationSignals &) = delete;
    ApplicationSignals &operator=(const ApplicationSignals &) = delete;
    int count() const { return int(signalsD.size()); }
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
    // "Class %s"; a new text the caller frees.
    char *description() const;
    int viewD;
    char *class_nameD;
};

class HiddenObject {
public:
    HiddenObject(int view, const char *class_name, const char *object_name, int instance, int branch);
    ~HiddenObject();
    HiddenObject(const HiddenObject &) = delete;
    HiddenObject &operator=(const HiddenObject &) = delete;
    // "Object %s (Class %s Instance %d)", or "Object Branch ..." for a
    // branch; a new text the caller frees.
    char *description() const;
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
    explicit OwningArray(int size) { itemsD.reserve(size_t(size > 0 ? size : 1)); }
    ~OwningArray()
    {
        for (T *t : itemsD)
            delete t;
    }
    OwningArray(const OwningArray &) = delete;
    OwningArray &operator=(const OwningArray &) = delete;
    int count() const { return int(itemsD.size()); }
    T *at(int i) const { return i >= 0 && i < count() ? itemsD[size_t(i)] : nullptr; }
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
