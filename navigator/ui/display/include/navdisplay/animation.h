// The call animation of an object canvas and its on-screen call stack.
// Every call the engine reports draws the caller active with an arrow
// leaving it towards the callee, an arrow entering the callee and the
// call's message on the callee's pile; a call between a shown and a hidden
// (or undrawn) object draws a filter mark on the shown end instead, and a
// call of an object on itself highlights it. Each open call is one entry
// of the canvas's stack, so that its return, which names only its thread,
// finds what to take back: the newest entry of that thread.
//
// The animation works on the records the data-model triggers bring and on
// the canvas through AnimationCanvas, so that any canvas with drawn
// objects can animate and the rules can be exercised on a recording one.
#pragma once

#include "navdisplay/dispobj.h"

#include <vector>

class ApdCallMessage;
class ApdReturnMessage;
class ApplicationThread;
class ApplicationDatabase;

// One open call on the canvas: its two drawn objects (null when the canvas
// does not draw them, or no longer), whether each object's record has a
// constructor when the call was made (an object without one is hidden on
// the ordered canvas), and the call's thread.
struct StackObject {
    DisplayObject *source = nullptr;
    int source_constructor = 0;
    DisplayObject *destination = nullptr;
    int destination_constructor = 0;
    long long thread = 0;
    long long call = 0;
    // A call from an object without a constructor into one with: its
    // return takes back a filter mark on the callee.
    bool into_filter() const { return !source_constructor && destination_constructor; }
    bool out_of_filter() const { return source_constructor && !destination_constructor; }
};

// What the animation asks of its canvas.
class AnimationCanvas {
public:
    virtual ~AnimationCanvas() = default;
    // The drawn object of a run-time object (none when it is not drawn).
    virtual DisplayObject *animated_object(long long object_id) = 0;
    // Whether the run-time object has a constructor: the drawn object's
    // record when there is one, else the record itself.
    virtual int has_constructor(long long object_id, long type, DisplayObject *drawn) = 0;
    // Whether the canvas shows the calls of a thread (null: none).
    virtual int show_this_thread(ApplicationThread *thread) = 0;
    // The canvas's origin and shift at the moment (scrolling moves them).
    virtual void offsets(int *ox, int *oy, int *sx, int *sy) const = 0;
    virtual ArrowSink *arrow_sink() = 0;
    // Draws the object's picture in a state pattern; erases it to its own
    // state (unhighlight). Hidden objects are not drawn.
    virtual void draw_pattern(DisplayObject *d, StatePattern pattern) = 0;
    virtual void unhighlight(DisplayObject *d) = 0;
    // The call's message window on the object's pile, drawn; the window of
    // a call taken off; every window of the object gone.
    virtual void add_message(DisplayObject *d, ApdCallMessage *call) = 0;
    virtual void remove_message(DisplayObject *d, long long call_id) = 0;
    virtual void free_messages(DisplayObject *d) = 0;
    // Scrolls so that the object, its name and messages can be seen.
    virtual void bring_into_view(DisplayObject *d) = 0;
    // Draws what the window has pending at once.
    virtual void update_window() {}
    // The object's record was deleted while a call on it was open: the
    // call is over and the canvas takes the object off.
    virtual void remove_deleted(DisplayObject *d) = 0;
    // The selected and the cross-referenced object, and the application's
    // global object, as drawarrows asks.
    virtual bool is_selected(DisplayObject *) const { return false; }
    virtual bool is_xreferenced(DisplayObject *) const { return false; }
    virtual bool is_global(DisplayObject *) const { return false; }
    // A replay canvas rebuilds its stack from the replayed threads.
    virtual bool replay_canvas() const { return false; }
    // Brackets one call's or return's drawing (the canvas's port).
    virtual void begin_drawing() {}
    virtual void end_drawing() {}
};

class CallAnimation {
public:
    explicit CallAnimation(AnimationCanvas &canvas) : canvas_(canvas) {}

    // One call; one return (the records the triggers bring).
    void displaymsg(ApdCallMessage *call);
    void retmsg(ApdReturnMessage *ret);
    // Draws the stack afresh from the engine's stacks of the threads the
    // canvas shows (the replayed stacks on a replay canvas); the number of
    // entries made. The caller has undrawn and emptied it first.
    int create_stack(ApplicationDatabase *db);
    // Undraws every entry (message windows and arrows); the entries stay.
    void remove_stack();
    // Drops every entry.
    void clear() { call_stack.clear(); }
    // Forgets an object in every entry (it is going): the entries stay,
    // so that their returns still find them.
    void remove_obj_from_stack(DisplayObject *obj);
    void remove_all_arrows();
    // Points the arrows of every entry again after objects moved.
    void remapangle(int no_draw);
    // For a canvas that moves its objects in passes of its own (a tree laid
    // out again, shifted, re-parented): every entry's arrows and marks
    // erased where they are drawn, their counts kept; then, after the
    // pass, counted again from the objects' places now and drawn.
    void erase_arrows();
    void recount();
    // The object in its animation state with its arrows (a printing canvas
    // passes its own offsets).
    void drawarrows(DisplayObject *obj);
    void drawarrows(DisplayObject *obj, int ox, int oy, int sx, int sy, bool printing);
    // Whether some open call is into the object.
    int onstack(const DisplayObject *obj) const;
    void selfsend(DisplayObject *obj);
    void selfunsend(DisplayObject *obj);
    int filterreturn(DisplayObject *obj, int into);

    // Oldest first; entries of all threads in the order they came.
    std::vector<StackObject> call_stack;

private:
    // Pushes the entry of a call and answers its two drawn objects.
    StackObject &push(ApdCallMessage *call);
    AnimationCanvas &canvas_;
};
