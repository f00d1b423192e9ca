// The navigator's busy indicator: one global, nesting busy period around
// every operation that may take noticeable time. While it lasts, every
// window of the display manager shows the busy cursor and mouse presses on
// the program's windows are dropped, so the user cannot start a second
// command in the middle of the first. The engine may declare the navigator
// busy too, through the application database's standard call-back 1.
#pragma once

#include <cstdarg>

class EggTimer {
public:
    EggTimer() = default;
    ~EggTimer();
    // Starts a busy period, or nests one more level in the current one.
    void beginWait();
    // Ends one level; the last ends the period. Never goes below 0.
    void endWait();
    // Ends the busy period at once, whatever the depth (and runs the end
    // of a period even when none was on).
    void reset();
    // With an application database: the busy cursor answers its standard
    // call-back 1 (argument 1 begins a wait, 0 ends one) until
    // unregisterCallback.
    void registerCallback();
    void unregisterCallback();
    int count() const { return count_; }
    bool callbackRegistered() const { return registered_ != 0; }

private:
    short count_ = 0;
    int registered_ = 0;
};

extern EggTimer eggtimer;

// Standard call-back 1: one int, non-zero begins a wait, 0 ends one.
int eggtimer_callback(void *context, va_list args);

// One busy period for the lifetime of the object (conditional: `on`).
class EggTimerPeriod {
public:
    explicit EggTimerPeriod(bool on = true) : on_(on)
    {
        if (on_)
            eggtimer.beginWait();
    }
    ~EggTimerPeriod()
    {
        if (on_)
            eggtimer.endWait();
    }
    EggTimerPeriod(const EggTimerPeriod &) = delete;
    EggTimerPeriod &operator=(const EggTimerPeriod &) = delete;

private:
    bool on_;
};
