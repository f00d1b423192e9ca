// Display-side records kept beside the data model: the per-application
// display settings of a cluster and of a thread, carried to and from the
// application's settings profile, with the pen a thread's messages are
// drawn in.
#pragma once

#include <cstdarg>
#include <memory>

class ApplicationCluster;
class ApplicationThread;
class VColor;
class VPen;

// A short-lived handle on one cluster's display settings.
class Cluster {
public:
    explicit Cluster(ApplicationCluster *cluster) : cluster(cluster) {}
    int free();
    // Section "clustersSettings", key the cluster's name, value
    // "fref;tree;obj;colour;". Nothing happens without a settings profile.
    void getsettings(const char *name);
    void savesettings();
    // The reading rule on a value already fetched (at most 14 characters
    // are ever stored in the profile's buffer). The colour number is
    // clamped to the colours of the screen (clamp_number).
    static void parse(const char *value, ApplicationCluster *cluster, int monochrome = 0);
    // 0-14 on a colour screen, 0-4 (the greys) on a monochrome one; a
    // number outside is taken as the nearest end, with one fault line.
    static int clamp_number(long number, int monochrome);

private:
    ApplicationCluster *cluster;
};

// A short-lived handle on one thread's display settings, with a pen and a
// colour made from the thread's colour as it was when the handle was made.
class Thread {
public:
    explicit Thread(ApplicationThread *thread);
    ~Thread();
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;
    int free();
    ApplicationThread *settings() const { return thread; }
    int set_colour_and_pen();
    // Sections "threads" (six ";"-ended view flags) and "threads_colour"
    // (the colour name), key the thread's number.
    void getsettings();
    void savesettings();
    static void parse_flags(const char *value, ApplicationThread *thread);
    VPen *pen() const { return penD.get(); }
    VColor *colour() const { return colourD.get(); }

    static void thread_support_from_profile();
    static void process_support_from_profile();

private:
    ApplicationThread *thread;
    std::unique_ptr<VPen> penD;
    std::unique_ptr<VColor> colourD;
};

// The data-model call-back of trigger 51 (a thread added): loads the new
// thread's saved settings. One ApplicationThread* argument.
int ThreadAdd(void *context, va_list args);
