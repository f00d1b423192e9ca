// A view window as the display manager holds it: the entry owns the
// window, tells it of the run states and hands out its window and
// browsers. A view's own entry adds what else it understands.
#pragma once

#include <navdisplay/displaymgr.h>

template <class View>
class AppViewEntry : public DisplayView {
public:
    explicit AppViewEntry(View *v) : view(v) { view->entry = this; }
    ~AppViewEntry() override { delete view; }
    VWindow *window() override { return view; }
    BrowserMgr *browser_manager() override { return view->browsers; }
    void run() override { view->run(); }
    void halt() override { view->halt(); }
    void completed() override { view->completed(); }
    void terminate() override { view->terminate(); }
    View *view;
};
