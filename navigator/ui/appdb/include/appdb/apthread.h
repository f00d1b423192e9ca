// The navigator's own display settings of the program's threads and of the
// clusters: which views of a thread are open and its colour, how a cluster
// is coloured and in which views it is shown, and the program-wide thread
// switches. They live in the application database's settings lists, apart
// from the engine's records.
#pragma once

#include <model/apdclust.h>
#include <model/apdthrd.h>

#include <cstdio>

// An X colour name looked up in the colour database of the kit's display
// (else of the display DISPLAY names); 16-bit components. False when no
// display is open or the database does not know the name.
bool lookup_colour(const char *name, int *r, int *g, int *b);

class ApplicationThread {
public:
    ApplicationThread() = default;
    ApplicationThread(Sp<ApdThread> thread, int number);
    explicit ApplicationThread(Sp<ApdThread> thread);
    int free();

    Sp<ApdThread> &thread() { return threadD; }
    // Two settings are the same thread when their handles name one id.
    int isEqual(const ApplicationThread *other) const { return other && threadD.id() == other->threadD.id(); }
    const char *number() const { return numberD; }

    void set_msgview_setting(int v) { msgviewD = v; }
    void set_stackview_setting(int v) { stackviewD = v; }
    void set_fullstackview_setting(int v) { fullstackviewD = v; }
    int msgview_setting() const { return msgviewD; }
    int stackview_setting() const { return stackviewD; }
    int fullstackview_setting() const { return fullstackviewD; }
    // Whether the thread is shown in the reference tree, creation tree,
    // ordered objects and cluster views.
    void set_frefview_setting(int v) { frefviewD = v; }
    void set_treeview_setting(int v) { treeviewD = v; }
    void set_objview_setting(int v) { objviewD = v; }
    void set_clusterview_setting(int v) { clusterviewD = v; }
    int frefview_setting() const { return frefviewD; }
    int treeview_setting() const { return treeviewD; }
    int objview_setting() const { return objviewD; }
    int clusterview_setting() const { return clusterviewD; }

    // An X colour name or "#rrggbb"; empty falls back to the default
    // colour. 1 when taken; 0 (nothing changed) for a name of 256
    // characters or more, a malformed "#" form or a name the X colour
    // database does not know.
    int set_colour(const char *name);
    const char *get_colour_name() const { return colourD; }
    int red() const { return redD; }
    int green() const { return greenD; }
    int blue() const { return blueD; }
    // The colour table's entry for the thread number modulo 11.
    const char *default_colour() const;
    static const char *colour_str(int i);

    static int thread_support() { return threadSupportD; }
    static int task_support() { return taskSupportD; }
    static int process_support() { return processSupportD; }
    static void set_thread_support(int on) { threadSupportD = on ? 1 : 0; }
    static void set_task_support(int v) { taskSupportD = v; }
    static void set_process_support(int v) { processSupportD = v; }
    static void set_show_thread_specifier(int on) { showSpecifierD = on; }
    static int get_show_thread_specifier() { return showSpecifierD; }
    // "name:label" when threads are shown and named (not the default
    // thread "def"); otherwise the label itself. The text lives in one
    // shared buffer that the next call replaces.
    static const char *add_thread_specifier(const char *thread_name, const char *label);

private:
    Sp<ApdThread> threadD;
    char numberD[44] = {};
    int msgviewD = 0, stackviewD = 0, fullstackviewD = 0;
    int frefviewD = 1, treeviewD = 1, objviewD = 1, clusterviewD = 1;
    char colourD[256] = {};
    int redD = 0, greenD = 0, blueD = 0;
    static int threadSupportD, taskSupportD, processSupportD, showSpecifierD;
};

class ApplicationCluster {
public:
    ApplicationCluster() { initialise(); }
    explicit ApplicationCluster(Sp<ApdCluster> cluster);
    int free();
    void initialise();

    Sp<ApdCluster> &cluster() { return clusterD; }
    int isEqual(const ApplicationCluster *other) const { return other && clusterD.id() == other->clusterD.id(); }
    const char *name();
    const char *default_colour() const { return colour_str(clusterNoD); }
    const char *get_colour_name() const { return colour_str(clusterNoD); }
    static const char *colour_str(int i);
    static const char *clusters_greys_str(int i);
    void dump(FILE *f) const;

    // Re-creates a saved cluster in the engine from its ";"-ended class
    // names: the classes the record cache knows join it, the others stay
    // with the cluster record's class names. 1 on success.
    int addApdCluster(const char *name, const char *class_list);

    // Whether the display counts as monochrome (the kit's display answers
    // it; tests and start-up may set it).
    static void set_monochrome(int on) { monochromeD = on; }
    static int monochrome() { return monochromeD; }

    int clusterNoD = 0;
    int showInFrefViewD = 1;
    int showInTreeViewD = 1;
    int showInObjViewD = 1;

private:
    Sp<ApdCluster> clusterD;
    static int monochromeD;
};
