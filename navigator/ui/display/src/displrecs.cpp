// Cluster and thread display settings in the application's profile.
//
// The stored values are read by character positions. A value written by
// another edition, or edited by hand, may be shorter than the positions the
// reader looks at: every position is checked against the value's length,
// and a field the value does not reach keeps its default.
#include "navdisplay/displrecs.h"

#include <appstate/appinfo.h>
#include <appdb/apthread.h>
#include <model/apdclust.h>
#include <navbase/fault.h>
#include <navbase/profile.h>
#include <navkit/navkit.h>
#include <views/vdraw.h>
#include <views/vnotifier.h>
#include <views/vprint.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr const char kClusterSection[] = "clustersSettings";
constexpr const char kThreadSection[] = "threads";
constexpr const char kThreadColourSection[] = "threads_colour";
constexpr int kClusterNumbers = 15;
constexpr int kGreyNumbers = 5;

// The application's settings profile, or null when there is none.
const char *settings_profile()
{
    if (!appinfo || !appinfo->get_appini() || !appinfo->get_appini()[0])
        return nullptr;
    return appinfo->get_appini();
}

// Whether the value holds a '0' at position i (false past its end).
bool cleared(const char *value, size_t length, size_t i) { return i < length && value[i] == '0'; }
}  // namespace

int Cluster::free()
{
    delete this;
    return 1;
}

void Cluster::parse(const char *value, ApplicationCluster *c, int monochrome)
{
    size_t n = value ? strlen(value) : 0;
    if (!c || n == 0)
        return;
    if (cleared(value, n, 0))
        c->showInFrefViewD = 0;
    if (cleared(value, n, 2))
        c->showInTreeViewD = 0;
    if (cleared(value, n, 4))
        c->showInObjViewD = 0;
    if (n <= 6)
        return;
    const char *start = value + 6;
    const char *semi = strchr(start, ';');
    if (!semi)
        return;
    char *end = nullptr;
    long number = strtol(start, &end, 10);
    if (end != semi || end == start) {
        report_fault("displrecs", __LINE__, "Invalid cluster number");
        number = 0;
    }
    c->clusterNoD = clamp_number(number, monochrome);
}

int Cluster::clamp_number(long number, int monochrome)
{
    // A number past the colours of this screen (a hand-edited file, or one
    // written on a colour screen read on a monochrome one) takes the
    // nearest colour there is rather than one that is not.
    long last = monochrome ? kGreyNumbers - 1 : kClusterNumbers - 1;
    if (number >= 0 && number <= last)
        return int(number);
    long taken = number < 0 ? 0 : last;
    report_fault("displrecs", __LINE__, "Invalid cluster number %ld, taken as %ld", number, taken);
    return int(taken);
}

void Cluster::getsettings(const char *name)
{
    const char *profile = settings_profile();
    if (!profile || !name || !cluster)
        return;
    char value[15] = {};
    GetQRKPrivateProfileString(kClusterSection, name, "", value, sizeof value, profile);
    parse(value, cluster, notifier.isScreenMonochrome() ? 1 : 0);
}

void Cluster::savesettings()
{
    const char *profile = settings_profile();
    if (!profile || !cluster)
        return;
    const char *name = cluster->name();
    if (!name || !name[0])
        return;
    char value[64];
    snprintf(value, sizeof value, "%d%c%d%c%d%c%d%c", cluster->showInFrefViewD, ';', cluster->showInTreeViewD, ';',
             cluster->showInObjViewD, ';', cluster->clusterNoD, ';');
    WriteQRKPrivateProfileString(kClusterSection, name, value, profile);
}

Thread::Thread(ApplicationThread *thread) : thread(thread) { set_colour_and_pen(); }

Thread::~Thread() = default;

int Thread::free()
{
    delete this;
    return 1;
}

int Thread::set_colour_and_pen()
{
    const char *name = thread ? thread->get_colour_name() : "";
    if (!name || !name[0]) {
        penD.reset();
        colourD.reset();
        return 1;
    }
    // Names from the colour database carry 16-bit components, "#rrggbb"
    // names 8-bit ones; the pen takes 8 bits.
    auto byte = [](int v) { return v > 255 ? v >> 8 : v; };
    colourD = std::make_unique<VColor>(byte(thread->red()), byte(thread->green()), byte(thread->blue()));
    penD = std::make_unique<VPen>(*colourD);
    return 1;
}

void Thread::parse_flags(const char *value, ApplicationThread *t)
{
    size_t n = value ? strlen(value) : 0;
    if (!t || n == 0)
        return;
    if (cleared(value, n, 0))
        t->set_frefview_setting(0);
    if (cleared(value, n, 2))
        t->set_treeview_setting(0);
    if (cleared(value, n, 4))
        t->set_objview_setting(0);
    if (cleared(value, n, 6))
        t->set_msgview_setting(0);
    if (cleared(value, n, 8))
        t->set_stackview_setting(0);
    if (cleared(value, n, 10))
        t->set_fullstackview_setting(0);
}

void Thread::getsettings()
{
    if (!thread)
        return;
    thread->set_frefview_setting(1);
    thread->set_treeview_setting(1);
    thread->set_objview_setting(1);
    thread->set_msgview_setting(1);
    thread->set_stackview_setting(1);
    thread->set_fullstackview_setting(1);
    thread->set_clusterview_setting(1);
    const char *profile = settings_profile();
    if (!profile)
        return;
    char flags[13] = {};
    GetQRKPrivateProfileString(kThreadSection, thread->number(), "", flags, sizeof flags, profile);
    parse_flags(flags, thread);
    char colour[256] = {};
    GetQRKPrivateProfileString(kThreadColourSection, thread->number(), thread->default_colour(), colour,
                               sizeof colour, profile);
    thread->set_colour(colour);
}

void Thread::savesettings()
{
    const char *profile = settings_profile();
    if (!profile || !thread)
        return;
    char value[64];
    snprintf(value, sizeof value, "%d%c%d%c%d%c%d%c%d%c%d%c", thread->frefview_setting(), ';',
             thread->treeview_setting(), ';', thread->objview_setting(), ';', thread->msgview_setting(), ';',
             thread->stackview_setting(), ';', thread->fullstackview_setting(), ';');
    WriteQRKPrivateProfileString(kThreadSection, thread->number(), value, profile);
    WriteQRKPrivateProfileString(kThreadColourSection, thread->number(), thread->get_colour_name(), profile);
}

void Thread::thread_support_from_profile()
{
    ApplicationThread::set_thread_support(profile_int("Threads", "on", 1) != 0);
}

void Thread::process_support_from_profile()
{
    ApplicationThread::set_process_support(profile_int("Threads", "process", 0));
}

int ThreadAdd(void *, va_list args)
{
    ApplicationThread *settings = va_arg(args, ApplicationThread *);
    if (settings) {
        Thread t(settings);
        t.getsettings();
    }
    return 1;
}
