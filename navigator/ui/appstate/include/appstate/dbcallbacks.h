// The application database's call-back lists: data-model triggers that
// views register for (fired in registration order, optionally only for
// the registrations whose interest text matches) and the standard
// call-backs start-up installs (0 the yes/no question, 1 the busy cursor).
#pragma once

#include <cstdarg>
#include <vector>

// Trigger numbers: the one table every user names them by. The object
// triggers (6 to 9, 14, 22, 36, 37) carry an ApdObjects* of handles on
// cached records (36 and 37: old parent, new parent, object), trigger 38
// an Sp<ApdObject>* of the first marked object; the message triggers
// (10 to 13, 48) a VOrdCollect* of the notification's records.
enum DBTrigger : long {
    kTrigModuleInclusion = 0,
    kTrigFunctionInclusion = 1,
    kTrigClassInclusion = 2,
    kTrigEntryStops = 3,
    kTrigExitStops = 4,
    kTrigSourceStops = 5,
    kTrigObjectsCreated = 6,
    kTrigReplayObjectsCreated = 7,
    kTrigObjectsDeleted = 8,
    kTrigReplayObjectsDeleted = 9,
    kTrigCallMessages = 10,
    kTrigReplayCallMessages = 11,
    kTrigReturnMessages = 12,
    kTrigReplayReturnMessages = 13,
    kTrigObjectsCollected = 14,
    kTrigHalted = 15,
    kTrigPause = 16,
    kTrigCompleted = 17,
    kTrigLoaded = 18,
    kTrigUnloaded = 19,
    kTrigStarted = 20,
    kTrigRunning = 21,
    // Per object: the interest is the object's whole id in hexadecimal
    // ("%llx"), so two objects whose low 32 bits agree never share it.
    kTrigObjectDeleted = 22,
    kTrigObjectCall = 23,
    kTrigClusterCallMessages = 24,
    kTrigObjectReturn = 25,
    kTrigClusterReturnMessages = 26,
    kTrigWizard = 27,
    kTrigException = 28,
    kTrigError = 29,
    kTrigInformation = 30,
    kTrigReplayCompleted = 31,
    kTrigExclude = 32,
    kTrigMessageDeleted = 33,
    kTrigMessageDeletedInterest = 34,
    kTrigReparent = 36,
    kTrigReplayReparent = 37,
    kTrigMarkObject = 38,
    kTrigFilterLoaded = 39,
    kTrigFilterUnloaded = 40,
    kTrigDataMessage = 41,
    kTrigThreadDataMessage = 42,
    kTrigSourceLine = 43,
    kTrigAdhocMessage = 44,
    kTrigSpareText = 45,   // a text-interest trigger nothing fires
    kTrigShowView = 46,
    kTrigExpandQuery = 47,
    kTrigCollectCalls = 48,
    kTrigFilterReport = 49,
    kTrigRedrawReferences = 50,
    kTrigThreadAdded = 51,
};

// Standard call-backs.
enum DBStandard : long { kStdYesNo = 0, kStdBusy = 1 };

// A call-back gets its registration data and the trigger's values; it
// answers -1 to remove its own registration, anything else to stay.
using DBCallback = int (*)(void *data, va_list args);

class DBCallbacks {
public:
    static constexpr long kTriggers = 52;   // 0 to kTrigThreadAdded
    static constexpr long kStandard = 2;

    DBCallbacks() = default;
    // Registrations still held are told in the fault log (a view that
    // never unregistered), one line a list.
    ~DBCallbacks();
    DBCallbacks(const DBCallbacks &) = delete;
    DBCallbacks &operator=(const DBCallbacks &) = delete;
    // Whether the trigger's interests are texts (a registration without
    // one hears every text) rather than identities (one without hears only
    // a firing without).
    static bool textInterests(long trigger);

    void Register(long trigger, DBCallback callback, void *data, const char *interest = nullptr);
    // Removes the registration matching all three; a fault line when none does.
    int Unregister(long trigger, DBCallback callback, void *data);
    // The value of the last call-back called, 0 when none was.
    int FireTrigger(long trigger, ...);
    int FireInterestsTrigger(long trigger, const char *interest, ...);
    int vFire(long trigger, const char *interest, va_list args);
    int registered(long trigger) const;
    bool has(long trigger, DBCallback callback, void *data) const;

    // One handler a function: a second one replaces the first, told in the
    // fault log.
    void RegisterStandard(long index, DBCallback callback, void *data);
    // Removes the standard registration matching both; a fault line when
    // none does. The next one registered (if any) answers from then on.
    int UnregisterStandard(long index, DBCallback callback, void *data);
    long CallStandard(long index, ...);

private:
    struct Entry {
        DBCallback callback;
        void *data;
        std::vector<char> interest;   // empty: every firing
        bool removed;
        unsigned long serial = 0;   // tells a registration from an equal one made later
    };
    bool alive(long trigger, unsigned long serial) const;
    static bool matches(long trigger, const std::vector<char> &registered, const char *fired);
    unsigned long serials_ = 0;
    std::vector<Entry> lists_[kTriggers];
    std::vector<Entry> standard_[kStandard];
};
