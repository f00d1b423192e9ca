/*
 * Keeps a duplicate-free list of window pointers, in the order added, so that the windows can be
 * updated and raised together; slots other than 0 are ignored.
 */
#include "navviews/windowidmgr.h"

#include <algorithm>

void WindowIdMgr::enable_window_list(int on, int slot)
{
    if (slot != 0)
        return;
    enabled_ = on != 0;
    // Enabling again keeps the windows already listed.
    if (enabled_ && !windows_) {
        windows_ = std::make_unique<std::vector<VWindow *>>();
        windows_->reserve(25);
    }
}

void WindowIdMgr::add_window_to_list(VWindow *window)
{
    if (enabled_ && windows_ && window && std::find(windows_->begin(), windows_->end(), window) == windows_->end())
        windows_->push_back(window);
}

void WindowIdMgr::remove_window_from_list(VWindow *window)
{
    if (enabled_ && windows_)
        windows_->erase(std::remove(windows_->begin(), windows_->end(), window), windows_->end());
}

void WindowIdMgr::clear_window_list(int slot)
{
    if (slot != 0)
        return;
    enabled_ = false;
    // Frees the pointers, not the windows; a later enable starts with an empty list.
    windows_.reset();
}

void WindowIdMgr::process_window_list(int slot)
{
    if (slot != 0 || !windows_)
        return;
    for (VWindow *w : *windows_) {
        w->update();
        w->bringToTop();
    }
}
