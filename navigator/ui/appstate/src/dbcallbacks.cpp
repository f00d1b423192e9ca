// The call-back lists and the settings records.
#include "appstate/appstate.h"
#include "appstate/dbcallbacks.h"
#include "appstate/settings.h"

#include <navbase/fault.h>
#include <navbase/gstring.h>

#include <cstdlib>
#include <cstring>

ApplicationDatabaseIf *ApplBase = nullptr;

namespace {
bool valid(long trigger)
{
    if (trigger >= 0 && trigger < DBCallbacks::kTriggers)
        return true;
    report_fault("cblist", __LINE__, "callback %ld is out of range", trigger);
    return false;
}

bool validStandard(long index)
{
    if (index >= 0 && index < DBCallbacks::kStandard)
        return true;
    report_fault("cblist", __LINE__, "standard callback %ld is out of range", index);
    return false;
}
}  // namespace

// Only reports what is left. The entries hold borrowed data pointers, which are not freed here.
DBCallbacks::~DBCallbacks()
{
    for (long t = 0; t < kTriggers; ++t)
        if (!lists_[t].empty())
            report_fault("cblist", __LINE__, "Trigger cblist %ld deleted with %zu callbacks", t, lists_[t].size());
    for (long f = 0; f < kStandard; ++f)
        if (!standard_[f].empty())
            report_fault("cblist", __LINE__, "Standard function %ld deleted with %zu callbacks", f,
                         standard_[f].size());
}

bool DBCallbacks::textInterests(long trigger)
{
    return trigger == kTrigClusterCallMessages || trigger == kTrigMessageDeletedInterest ||
           trigger == kTrigThreadDataMessage || trigger == kTrigSpareText;
}

// Decides whether a filtered firing reaches a registration. For a text trigger such as 24, a
// missing interest on either side matches. For an identity trigger such as 22, "1a" matches only
// "1a", and a firing without an interest reaches only registrations without one. An empty text
// counts as missing on both sides.
bool DBCallbacks::matches(long trigger, const std::vector<char> &registered, const char *fired)
{
    bool none = registered.empty() || !registered[0];
    bool firedNone = !fired || !*fired;
    if (textInterests(trigger) && (none || firedNone))
        return true;
    if (none || firedNone)
        return none && firedNone;
    return strcmp(registered.data(), fired) == 0;
}

void DBCallbacks::Register(long trigger, DBCallback callback, void *data, const char *interest)
{
    if (!valid(trigger) || !callback)
        return;
    // Serials start at 1 and rise across all triggers. If a call-back removes a registration and
    // makes an equal one during a firing, the new serial keeps the two apart.
    Entry e{callback, data, {}, false, ++serials_};
    // The length plus one copies the closing zero too, which strcmp in matches relies on.
    if (interest)
        e.interest.assign(interest, interest + strlen(interest) + 1);
    lists_[trigger].push_back(std::move(e));
}

// Removes the earliest match only, so a call-back registered twice with the same data needs two
// calls. The interest is not compared.
int DBCallbacks::Unregister(long trigger, DBCallback callback, void *data)
{
    if (!valid(trigger))
        return 0;
    auto &l = lists_[trigger];
    for (auto it = l.begin(); it != l.end(); ++it)
        if (!it->removed && it->callback == callback && it->data == data) {
            l.erase(it);
            return 1;
        }
    report_fault("dbcallbacks", __LINE__, "Unregister failed to find match in cblist %ld", trigger);
    return 0;
}

// A trigger out of range counts as 0 here and writes no fault line, unlike in Register and
// Unregister.
int DBCallbacks::registered(long trigger) const
{
    return trigger >= 0 && trigger < kTriggers ? int(lists_[trigger].size()) : 0;
}

bool DBCallbacks::has(long trigger, DBCallback callback, void *data) const
{
    if (trigger < 0 || trigger >= kTriggers)
        return false;
    for (const Entry &e : lists_[trigger])
        if (e.callback == callback && e.data == data)
            return true;
    return false;
}

// Call-backs added while this runs are not in the copy and wait for the next firing. The result is
// that of the last one called, which may be -1; skipped entries leave it unchanged.
int DBCallbacks::vFire(long trigger, const char *interest, va_list args)
{
    int result = 0;
    if (!valid(trigger))
        return 0;
    // A call-back may register or remove call-backs of the same trigger:
    // walk a copy, and drop the entries that asked to go afterwards. One
    // removed by an earlier call-back of this firing is not called: its data
    // may be gone with it.
    std::vector<Entry> now = lists_[trigger];
    for (Entry &e : now) {
        // A null interest means no filtering at all, so every registration is called whatever its
        // own interest. An empty text does filter.
        if (interest && !matches(trigger, e.interest, interest))
            continue;
        if (!alive(trigger, e.serial))
            continue;
        va_list copy;
        // Each call-back reads the values with va_arg from the start, so each needs its own copy.
        // Sharing args would leave it indeterminate after the first reader.
        va_copy(copy, args);
        int r = e.callback(e.data, copy);
        va_end(copy);
        result = r;
        if (r == -1) {
            auto &l = lists_[trigger];
            // The live list is searched again by serial, since the call-back may have changed it
            // and moved its entries. If it already unregistered itself and then answers -1,
            // nothing matches and nothing more is removed.
            for (auto it = l.begin(); it != l.end(); ++it)
                if (it->serial == e.serial) {
                    l.erase(it);
                    break;
                }
        }
    }
    return result;
}

bool DBCallbacks::alive(long trigger, unsigned long serial) const
{
    for (const Entry &e : lists_[trigger])
        if (e.serial == serial)
            return true;
    return false;
}

int DBCallbacks::FireTrigger(long trigger, ...)
{
    va_list ap;
    va_start(ap, trigger);
    int r = vFire(trigger, nullptr, ap);
    va_end(ap);
    return r;
}

int DBCallbacks::FireInterestsTrigger(long trigger, const char *interest, ...)
{
    va_list ap;
    va_start(ap, interest);
    // A null interest becomes "" so that vFire still filters. Passing null on would reach every
    // registration, as FireTrigger does.
    int r = vFire(trigger, interest ? interest : "", ap);
    va_end(ap);
    return r;
}

void DBCallbacks::RegisterStandard(long index, DBCallback callback, void *data)
{
    if (!validStandard(index))
        return;
    // Clearing before the push keeps at most one entry in each list, the one CallStandard takes
    // from the front.
    if (!standard_[index].empty()) {
        report_fault("cblist", __LINE__, "Replacing standard function %ld", index);
        standard_[index].clear();
    }
    standard_[index].push_back(Entry{callback, data, {}, false, 0});
}

int DBCallbacks::UnregisterStandard(long index, DBCallback callback, void *data)
{
    if (!validStandard(index))
        return 0;
    auto &l = standard_[index];
    for (auto it = l.begin(); it != l.end(); ++it)
        if (it->callback == callback && it->data == data) {
            l.erase(it);
            return 1;
        }
    report_fault("dbcallbacks", __LINE__, "UnregisterStandard failed to find match in cblist %ld", index);
    return 0;
}

long DBCallbacks::CallStandard(long index, ...)
{
    if (!validStandard(index))
        return 0;
    if (standard_[index].empty()) {
        report_fault("dbcallbacks", __LINE__, "CallStandard failed to find match in cblist %ld", index);
        return 0;
    }
    va_list ap;
    va_start(ap, index);
    Entry &e = standard_[index].front();
    long r = e.callback(e.data, ap);
    va_end(ap);
    return r;
}

// The name is a strdup copy, which is why the destructor uses free. A null name is stored as "",
// so nameD can be read as a text.
ApplicationSignal::ApplicationSignal(const char *name, int stop, int show, int pass)
    : nameD(strdup(name ? name : "")), stopD(stop), showD(show), passD(pass)
{
}

ApplicationSignal::~ApplicationSignal()
{
    free(nameD);
}

// A negative count gives no places rather than a huge size.
ApplicationSignals::ApplicationSignals(int count) : signalsD(size_t(count > 0 ? count : 0), nullptr) {}

ApplicationSignals::~ApplicationSignals()
{
    for (ApplicationSignal *s : signalsD)
        delete s;
}

// Takes ownership of s in every case: an index out of range deletes it, so the caller must not use
// it afterwards. The signal already in the place is deleted first, so s must not be that same
// pointer. A null s empties the place.
void ApplicationSignals::set(ApplicationSignal *s, int i)
{
    if (i < 0 || i >= count()) {
        report_fault("signals", __LINE__, "signal %d outside %d places", i, count());
        delete s;
        return;
    }
    delete signalsD[size_t(i)];
    signalsD[size_t(i)] = s;
}

HiddenClass::HiddenClass(int view, const char *class_name) : viewD(view), class_nameD(strdup(class_name ? class_name : ""))
{
}

HiddenClass::~HiddenClass()
{
    free(class_nameD);
}

HiddenObject::HiddenObject(int view, const char *class_name, const char *object_name, int instance, int branch)
    : viewD(view), class_nameD(strdup(class_name ? class_name : "")),
      object_nameD(strdup(object_name ? object_name : "")), instanceD(instance), branchD(branch)
{
}

HiddenObject::~HiddenObject()
{
    free(class_nameD);
    free(object_nameD);
}

// A new GString is made from each text given, so the caller keeps its own and the destructor
// deletes just these. A null text stays null.
WizMessage::WizMessage(long long rule, const GString *name, const GString *first, const GString *second)
    : ruleD(rule), nameD(name ? new GString(name) : nullptr), firstD(first ? new GString(first) : nullptr),
      secondD(second ? new GString(second) : nullptr)
{
}

WizMessage::~WizMessage()
{
    delete nameD;
    delete firstD;
    delete secondD;
}

int ApplAddObj(void *, va_list args)
{
    ApdObjects *objects = va_arg(args, ApdObjects *);
    if (ApplBase)
        ApplBase->system_objects_created(objects);
    return -1;
}

// Reads one ApdObjects pointer, so the trigger must be fired with exactly that type. The answer 0
// keeps the registration, also while ApplBase is still null.
int ApplGarbageCollectObj(void *, va_list args)
{
    ApdObjects *objects = va_arg(args, ApdObjects *);
    if (ApplBase)
        ApplBase->system_objects_collected(objects);
    return 0;
}

// Expects a VOrdCollect pointer as the first value of the firing and stays registered by answering
// 0.
int ApplMessageObj(void *, va_list args)
{
    VOrdCollect *calls = va_arg(args, VOrdCollect *);
    if (ApplBase)
        ApplBase->system_messages(calls);
    return 0;
}

int ApplReturnObj(void *, va_list args)
{
    VOrdCollect *returns = va_arg(args, VOrdCollect *);
    if (ApplBase)
        ApplBase->system_returns(returns);
    return 0;
}
