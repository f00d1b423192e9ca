#include "views/vnotifier.h"
#include "views/vhooks.h"
#include "views/vwindow.h"

#include <X11/Shell.h>
#include <Xm/Xm.h>

VNotifier notifier;
int noticedAppViewCreation = 0;

V_DEFINE_CLASS(VTimer, VObject)

VNotifier::VNotifier() = default;

XtAppContext VNotifier::appContext()
{
    if (!app_) {
        XtToolkitInitialize();
        app_ = XtCreateApplicationContext();
    }
    return app_;
}

bool VNotifier::openDisplay(int *argc, char **argv, const char *appClass, const char *name,
                            XrmOptionDescRec *options, int numOptions)
{
    if (display_)
        return true;
    XtAppContext app = appContext();
    XtSetLanguageProc(app, nullptr, nullptr);
    int dummyArgc = 0;
    char *dummyArgv[] = {const_cast<char *>("views"), nullptr};
    if (!argc) {
        argc = &dummyArgc;
        argv = dummyArgv;
    }
    display_ = XtOpenDisplay(app, name, nullptr, appClass, options, numOptions, argc, argv);
    if (!display_)
        return false;
    Arg a[2];
    XtSetArg(a[0], XmNmappedWhenManaged, False);
    topLevel_ = XtAppCreateShell(nullptr, appClass, applicationShellWidgetClass, display_, a, 1);
    XtSetArg(a[0], XmNwidth, 1);
    XtSetArg(a[1], XmNheight, 1);
    XtSetValues(topLevel_, a, 2);
    XtRealizeWidget(topLevel_);
    return true;
}

void VNotifier::dispatchOne()
{
    XtAppProcessEvent(appContext(), XtIMAll);
    runDeferred();
}

bool VNotifier::yield()
{
    bool any = false;
    XtAppContext app = appContext();
    while (XtAppPending(app)) {
        XtAppProcessEvent(app, XtIMAll);
        any = true;
    }
    runDeferred();
    return any;
}

void VNotifier::start()
{
    running_ = true;
    while (running_)
        dispatchOne();
}

void VNotifier::startModal(VWindow *w)
{
    if (!w)
        return;
    if (placeModal)
        placeModal(w);
    if (display_) {
        XSync(display_, False);
        XFlush(display_);
    }
    modals_.add(w);
    while (modals_.indexOfSame(w) >= 0)
        dispatchOne();
}

void VNotifier::endModal(VWindow *w)
{
    if (!w)
        w = currentModal();
    if (!w)
        return;
    modals_.removeSame(w);
    if (modalEnded)
        modalEnded(w);
}

VWindow *VNotifier::currentModal() const
{
    return modals_.count() ? static_cast<VWindow *>(modals_.idAt(modals_.count() - 1)) : nullptr;
}

void VNotifier::deferDelete(VObject *o)
{
    if (o && deferred_.indexOfSame(o) < 0)
        deferred_.add(o);
}

void VNotifier::runDeferred()
{
    while (deferred_.count()) {
        VObject *o = deferred_.removeAt(0);
        delete o;
    }
}

void VNotifier::noteAppViewCreation(VAppView *v)
{
    if (!v)
        return;
    if (!main_)
        main_ = v;
    else
        views_.add(v);
    noticedAppViewCreation = 1;
}

void VNotifier::noteAppViewDeletion(VAppView *v)
{
    if (main_ == v)
        main_ = nullptr;
    views_.removeSame(v);
    modals_.removeSame(v);
}

void VNotifier::getScreenSize(int *w, int *h) const
{
    if (display_) {
        *w = DisplayWidth(display_, DefaultScreen(display_));
        *h = DisplayHeight(display_, DefaultScreen(display_));
    } else {
        *w = *h = 0;
    }
}

VTimer::~VTimer() { stop(); }

void VTimer::start(unsigned long ms, bool once)
{
    stop();
    ms_ = ms;
    once_ = once;
    id_ = XtAppAddTimeOut(notifier.appContext(), ms, expired, this);
}

void VTimer::stop()
{
    if (id_)
        XtRemoveTimeOut(id_);
    id_ = 0;
}

void VTimer::expired(XtPointer self, XtIntervalId *)
{
    auto *t = static_cast<VTimer *>(self);
    t->id_ = 0;
    t->fired_++;
    if (!t->once_)
        t->id_ = XtAppAddTimeOut(notifier.appContext(), t->ms_, expired, t);
    // The client may delete the timer here: touch nothing after the call.
    if (t->client_ && t->method_)
        t->client_->perform(t->method_, *t);
}
