// Thread records and their collection.
#include "model/apdthrd.h"

#include "model/apdmsg.h"

#include <cstdlib>

namespace {
const ApdShape kThreads = {APD_THREAD, -1, APD_THREAD, "apdthrd", "thread", "Threads are ...\n", false};
// Selects the store query in stack(); each value is paired there with one of the three kept lists.
enum { kFull, kFiltered, kReplay };
}  // namespace

ApdThread::ApdThread(const char *name, long long id, int value, long type)
    : ApdThing(id, type), nameD(apd_strdup(name)), valueD(value) {}

ApdThread::ApdThread(const ApdPlaceholder &p) : ApdThing(p) {}

ApdThread::~ApdThread() {
    ::free(nameD);
    free_stacks();
}

// kept is a reference to one of the three stack fields, so assigning to it stores the list in the
// thread. A list already there is returned without asking the store.
ApdMessages *ApdThread::stack(ApdMessages *&kept, int which) {
    if (kept)
        return kept;
    ApdStore *s = apd_store();
    if (!s)
        return nullptr;
    // The query can lead to this thread being dropped, so the hold is in place before it starts.
    ApdBusy hold(this);
    Sp<ApdThread> self(idD, thing_typeD);
    ApdMessages *got = which == kFull       ? s->ApdGetFullStack(self)
                       : which == kFiltered ? s->ApdGetFilteredStack(self)
                                            : s->ApdGetReplayStack(self);
    // This test must come before kept is touched again, as kept refers to a field inside the
    // thread. The list just received has no owner then and is deleted.
    if (hold.orphaned()) {
        delete got;
        return nullptr;
    }
    // The field may have been filled while the query ran. The earlier list wins, since someone may
    // already be using it, and the new one is deleted.
    if (kept)
        delete got;
    else
        kept = got;
    return kept;
}

ApdMessages *ApdThread::full_stack() { return stack(full_stackD, kFull); }
ApdMessages *ApdThread::filtered_stack() { return stack(filtered_stackD, kFiltered); }
ApdMessages *ApdThread::replay_stack() { return stack(replay_stackD, kReplay); }

void ApdThread::free_full_stack() {
    // The field is cleared before the delete, so that code reached while the messages are
    // destroyed finds no list instead of one half gone. The other two stacks are freed in the same
    // order.
    ApdMessages *old = full_stackD;
    full_stackD = nullptr;
    delete old;
}

void ApdThread::free_filtered_stack() {
    ApdMessages *old = filtered_stackD;
    filtered_stackD = nullptr;
    delete old;
}

void ApdThread::free_replay_stack() {
    ApdMessages *old = replay_stackD;
    replay_stackD = nullptr;
    delete old;
}

void ApdThread::free_stacks() {
    free_full_stack();
    free_replay_stack();
    free_filtered_stack();
}

void ApdThread::dump(FILE *f) {
    fputs("Thread:\n", f);
    apd_dump_id(f, "idD", idD);
    apd_dump_text(f, "nameD", nameD);
    auto list = [f](ApdMessages *l, const char *absent) {
        if (l)
            l->dump(f);
        else
            fputs(absent, f);
    };
    // The fields are passed directly, not through full_stack() and its companions, so a dump does
    // not fetch stacks.
    list(full_stackD, "\tfull_stackD = 0\n");
    list(filtered_stackD, "\tfiltered_stackD = 0\n");
    list(replay_stackD, "\treplay_stackD = 0\n");
    fputs("\n", f);
}

ApdThreads::ApdThreads(int n) : ApdCollection(n, &kThreads) {}

// ApdThread's constructor takes a type, so the record's own type is used, with APD_THREAD for a
// null record.
void ApdThreads::initialise(ApdThread *rec, int i) { seat(rec, i, rec ? rec->thing_type() : APD_THREAD, false); }

void ApdThreads::sortbyname() {
    sort_by([](ApdThread *a, ApdThread *b) { return apd_strcmp(a->name(), b->name()); });
}
