// The display manager's list of open call-message pop-up windows, kept so
// that they can be repainted and raised together. It records windows only
// while enabled, and nothing enables it yet: it stays empty.
#pragma once

#include <views/vwindow.h>

#include <memory>
#include <vector>

class WindowIdMgr {
public:
    WindowIdMgr() = default;
    ~WindowIdMgr() { clear_window_list(0); }
    WindowIdMgr(const WindowIdMgr &) = delete;
    WindowIdMgr &operator=(const WindowIdMgr &) = delete;

    // Only slot 0 exists; other slots are ignored.
    void enable_window_list(int on, int slot);
    // Recorded once each, while slot 0 is enabled.
    void add_window_to_list(VWindow *window);
    void remove_window_from_list(VWindow *window);
    // Disables the slot and forgets its windows (they stay open).
    void clear_window_list(int slot);
    // Repaints every recorded window and brings it to the top, in order.
    void process_window_list(int slot);

    bool enabled() const { return enabled_; }
    const std::vector<VWindow *> *windows() const { return windows_.get(); }

private:
    bool enabled_ = false;
    std::unique_ptr<std::vector<VWindow *>> windows_;   // not owned; made on first enabling
};
