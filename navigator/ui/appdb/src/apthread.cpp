// Thread and cluster display settings.
#include "appdb/apthread.h"

#include "appdb/appdb.h"

#include <model/apdclass.h>
#include <navbase/fault.h>
#include <views/vcollect.h>
#include <views/vnotifier.h>
#include <views/vstring.h>

#include <X11/Xlib.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Gives threads and clusters the colours and labels they are displayed with, and builds a cluster
// from a list of class names. A thread can be given a colour by name or as hex digits, and a
// default can be worked out from its number; a cluster gets a table index from its id when it is
// constructed. The colour tables are fixed, so each lookup checks its index, reports a bad one and
// answers with the first entry. The static switches are shared by all objects of their class.
int ApplicationThread::threadSupportD = 1;
int ApplicationThread::taskSupportD = 0;
int ApplicationThread::processSupportD = 0;
int ApplicationThread::showSpecifierD = 1;
// Negative means ask the display, 0 forces the colour table and a positive value forces the greys.
// The constructor reads it, so a later change does not renumber clusters that already exist.
int ApplicationCluster::monochromeD = -1;

namespace {
const char *const thread_colours[] = {"black",      "red",           "blue",      "green",   "magenta",    "cyan",
                                      "navy blue",  "dark green",    "dark slate gray", "turquoise", "sky blue",
                                      "pale green", "light gray",    "gray",      "yellow",  "white"};
const char *const cluster_colours[] = {"red",       "blue",       "green",    "magenta",         "cyan",
                                       "turquoise", "sky blue",   "pale green", "navy blue",     "dark green",
                                       "dark slate gray", "orange", "black",   "yellow",          "white"};
const char *const cluster_greys[] = {"white", "light grey", "grey", "mid grey", "dark grey"};
constexpr int kThreadColours = int(sizeof thread_colours / sizeof *thread_colours);
constexpr int kClusterColours = int(sizeof cluster_colours / sizeof *cluster_colours);
constexpr int kGreys = int(sizeof cluster_greys / sizeof *cluster_greys);

// Reads exactly two hex digits, "1f" giving 31, and returns -1 for anything else. strtol alone
// would take a leading space or sign, so "+f" would pass as 15; the isxdigit tests refuse it.
int hex_pair(const char *p)
{
    char two[3] = {p[0], p[1], 0};
    char *end;
    long v = strtol(two, &end, 16);
    return *end || !isxdigit((unsigned char)p[0]) || !isxdigit((unsigned char)p[1]) ? -1 : int(v);
}

}  // namespace

// The X colour database of the display the kit has open, else of the
// display DISPLAY names (opened once).
bool lookup_colour(const char *name, int *r, int *g, int *b)
{
    // Kept open between calls; if opening fails it stays null and the next call tries again.
    static Display *own = nullptr;
    Display *d = notifier.display();
    if (!d) {
        if (!own && getenv("DISPLAY"))
            own = XOpenDisplay(nullptr);
        d = own;
    }
    if (!d)
        return false;
    XColor c;
    // XParseColor works out the values without allocating a colour cell, so there is nothing to
    // release. The outputs are written only after it succeeds.
    if (!XParseColor(d, DefaultColormap(d, DefaultScreen(d)), name, &c))
        return false;
    *r = c.red;
    *g = c.green;
    *b = c.blue;
    return true;
}

ApplicationThread::ApplicationThread(Sp<ApdThread> thread, int number) : threadD(thread)
{
    snprintf(numberD, sizeof numberD, "%d", number);
}

ApplicationThread::ApplicationThread(Sp<ApdThread> thread) : threadD(thread) {}

// Deletes the object itself, so it must have been made with new, and the caller's pointer is dead
// afterwards.
int ApplicationThread::free()
{
    delete this;
    return 1;
}

// The name is checked whole before anything is stored, and copied with its
// length known: a name the colour database refuses, or a "#" form of the
// wrong length, leaves the previous colour as it was.
int ApplicationThread::set_colour(const char *name)
{
    if (!name)
        return 0;
    // The count stops at the size of colourD, so an overlong name is refused without being read to
    // its end, and an accepted one leaves room for the terminator.
    size_t n = strnlen(name, sizeof colourD);
    if (n >= sizeof colourD)
        return 0;
    int r = 0, g = 0, b = 0;
    if (n == 0) {
        colourD[0] = 0;
        redD = greenD = blueD = 0;
        return 1;
    }
    if (name[0] == '#') {
        if (n != 7)
            return 0;
        // For "#1f0080" the pairs are "1f", "00" and "80", giving 31, 0 and 128.
        r = hex_pair(name + 1);
        g = hex_pair(name + 3);
        b = hex_pair(name + 5);
        if (r < 0 || g < 0 || b < 0)
            return 0;
    } else if (!lookup_colour(name, &r, &g, &b)) {
        return 0;
    }
    memcpy(colourD, name, n + 1);
    redD = r;
    greenD = g;
    blueD = b;
    return 1;
}

// Cycles through the first 11 entries of the thread table: number 12 gives index 1, red, and 11
// comes round to black. A negative number loses its sign first, because % would keep it and
// colour_str would refuse the index.
const char *ApplicationThread::default_colour() const
{
    int n = numberD[0] ? atoi(numberD) : 0;
    return colour_str((n < 0 ? -n : n) % 11);
}

const char *ApplicationThread::colour_str(int i)
{
    if (i < 0 || i >= kThreadColours) {
        report_fault("apthread", __LINE__, "Invalid colour number for thread: %d", i);
        return thread_colours[0];
    }
    return thread_colours[i];
}

// Puts the thread's name before the label, "2" and "draw" giving "2:draw", or returns the label
// pointer itself when no prefix applies. The built text lives in one static string, so the next
// call that builds one overwrites it; copy the result to keep it.
const char *ApplicationThread::add_thread_specifier(const char *thread_name, const char *label)
{
    static std::string text;
    if (!label)
        label = "";
    if (!threadSupportD || !showSpecifierD || !thread_name || strcmp(thread_name, "def") == 0)
        return label;
    text = std::string(thread_name) + ":" + label;
    return text.c_str();
}

// ---- clusters ----

ApplicationCluster::ApplicationCluster(Sp<ApdCluster> cluster) : clusterD(cluster)
{
    initialise();
    long long id = clusterD->id();
    bool mono = monochromeD >= 0 ? monochromeD != 0 : notifier.hasDisplay() && notifier.isScreenMonochrome();
    long long m = mono ? kGreys : kClusterColours;
    // The second % keeps a negative id in range: with 15 colours, id -1 gives -1, then 14, then
    // index 14.
    clusterNoD = int(((id % m) + m) % m);
}

int ApplicationCluster::free()
{
    delete this;
    return 1;
}

void ApplicationCluster::initialise()
{
    showInFrefViewD = showInTreeViewD = showInObjViewD = 1;
    clusterNoD = 0;
}

const char *ApplicationCluster::name()
{
    return clusterD->name();
}

const char *ApplicationCluster::colour_str(int i)
{
    if (i < 0 || i >= kClusterColours) {
        report_fault("apclust", __LINE__, "Invalid colour number for cluster: %d", i);
        return cluster_colours[0];
    }
    return cluster_colours[i];
}

const char *ApplicationCluster::clusters_greys_str(int i)
{
    if (i < 0 || i >= kGreys) {
        report_fault("apclust", __LINE__, "Invalid colour number for cluster: %d", i);
        return cluster_greys[0];
    }
    return cluster_greys[i];
}

void ApplicationCluster::dump(FILE *f) const
{
    fprintf(f, "Cluster (not ApdCluster):\n\tshowInFrefViewD = %d\n\tshowInTreeViewD = %d\n\tshowInObjViewD = %d\n"
               "\tclusterNoD = %d\n",
            showInFrefViewD, showInTreeViewD, showInObjViewD, clusterNoD);
}

// Returns 0 when the list yields no names or the database makes no cluster, and 1 otherwise,
// including when there is no database at all.
int ApplicationCluster::addApdCluster(const char *name, const char *class_list)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (!db)
        return 1;
    std::vector<std::string> names;
    // A name counts only once its ";" is reached, so "Box;Hinge;" yields two names and "Box;Hinge"
    // just the first.
    for (const char *p = class_list ? class_list : ""; const char *semi = strchr(p, ';'); p = semi + 1)
        names.emplace_back(p, size_t(semi - p));
    if (names.empty())
        return 0;
    std::vector<long long> found;
    auto *missing = new VOrdCollect;
    // Walks the names from last to first, so the classes enter the cluster in the reverse of their
    // listed order. Unknown names are collected instead of stopping the work.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        long long id = db->find_class(it->c_str());
        if (id)
            found.push_back(id);
        else
            missing->add(new VString(it->c_str()));
    }
    ApdClasses classes(int(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        classes.set(Sp<ApdClass>(found[i], APD_CLASS), int(i));
    // Made even if no class was found. On failure clusterD still holds its previous handle.
    long long id = db->AddCluster(name);
    if (id == 0) {
        missing->freeContents();
        delete missing;
        return 0;
    }
    db->ClusterAddClasses(id, &classes);
    Sp<ApdCluster> handle(id, APD_CLUSTER);
    for (int i = 0; i < classes.count(); ++i)
        classes.classp(i)->set_cluster(handle);
    clusterD = handle;
    clusterD->setCluster(this);
    // The cluster record receives the collection of unknown names only when it has entries; an
    // empty one is deleted here.
    if (missing->count() > 0) {
        clusterD->setClassNamesCollection(missing);
    } else {
        delete missing;
    }
    return 1;
}
