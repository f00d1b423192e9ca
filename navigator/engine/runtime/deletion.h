// The end of an object: its parts go with it, the objects it showed are
// handed back, warnings are recorded when it still ran or still had
// children, and it is freed at once or kept as a zombie until its last
// child has gone. The automatic objects of a stack frame form its scope,
// which deletes them when the frame ends.
#pragma once

#include <cstdint>
#include <vector>

class Class;
class Mdesc;
class Observer;

class AutoObservers {
public:
    AutoObservers() = default;
    AutoObservers(const AutoObservers &) = delete;
    AutoObservers &operator=(const AutoObservers &) = delete;
    // The end of the scope: every automatic object and temporary in it is
    // deleted; objects of other kinds stay alive.
    ~AutoObservers();
    void add(Observer *o);
    // Clears every slot that holds o; the count stays.
    void remove(Observer *o);
    // Lets the observers go without ending the scope (the run's model is
    // being taken down): each forgets its scope, nothing is deleted.
    void detach();

    int count = 0;
    std::vector<Observer *> observers;

private:
    bool detached_ = false;
};

// At most this many parts are deleted with an object, and at most this many
// of the objects it showed are handed back to their creators, per deletion.
inline constexpr unsigned kDeletionBatch = 99;

// The frame of m has ended (its descriptor is off its stack): its scope's
// automatic objects and temporaries are deleted, and its object, when it is
// a zombie kept only because its code was still running and no other frame
// runs it, is freed.
void frame_ended(Mdesc *m);
// A descriptor destroyed without its frame ending (the thread list goes
// with the run) lets its scope go without deleting anything.
void release_scope(Mdesc *m);
// An observer is being freed: its scope, every frame that ran on it and the
// wizard's window of calls forget it, so nothing keeps a freed pointer.
void observer_forget(Observer *o);
// The traced program deleted the object at `address` (of class c, or found
// by its address alone) in the call at that code position: the position is
// kept for "deleted_where" and the object is deleted. False, with a fault
// line, when no observed object lies there.
bool monitor_object_deleted(uintptr_t address, Class *c, uint16_t segment, uintptr_t call_address);
