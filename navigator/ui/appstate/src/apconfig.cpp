// Copies of the signal table and the descriptions of hidden items.
#include "appstate/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A null other gives a signal with an empty name and zero flags, since the constructor it
// delegates to turns a null name into "".
ApplicationSignal::ApplicationSignal(const ApplicationSignal *other)
    : ApplicationSignal(other ? other->nameD : nullptr, other ? other->stopD : 0, other ? other->showD : 0,
                        other ? other->passD : 0)
{
}

ApplicationSignals::ApplicationSignals(const ApplicationSignals *other) : ApplicationSignals(other ? other->count() : 0)
{
    // The delegated constructor has already made count() empty places, so an index that is empty
    // in other is skipped and stays null here.
    for (int i = 0; i < count(); ++i)
        if (const ApplicationSignal *s = other->signal(i))
            signalsD[size_t(i)] = new ApplicationSignal(s);
}

namespace {
char *format(const char *fmt, const char *a, const char *b, int n)
{
    // The first snprintf only measures: for "Class %s%s" with "Foo" and "" it gives 9, so 10 bytes
    // are allocated. The text comes from malloc, so the caller must use free, not delete[].
    int len = snprintf(nullptr, 0, fmt, a, b, n);
    char *t = static_cast<char *>(malloc(size_t(len) + 1));
    snprintf(t, size_t(len) + 1, fmt, a, b, n);
    return t;
}
}  // namespace

char *HiddenClass::description() const
{
    return format("Class %s%s", class_nameD, "", 0);
}

char *HiddenObject::description() const
{
    return format(branchD ? "Object Branch %s (Class %s Instance %d)" : "Object %s (Class %s Instance %d)",
                  object_nameD, class_nameD, instanceD);
}
