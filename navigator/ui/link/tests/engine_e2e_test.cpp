// The link against the real engine kstrndb: start in a private directory,
// the project settings in the application database's order, the load and
// its "loaded" trigger, requests of every family with their replies or the
// errors their handlers answer, and the ends (unload, a killed engine).
//
// Handlers that the engine has not got yet answer "error"; which ones is
// read from the engine's own list (navigator/engine/core/pending.def) when
// the test runs, so that a handler that lands is checked strictly.
#include "linktest.h"
#include "pending.h"

#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>
#include <model/apdmemb.h>
#include <model/apdmod.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <model/apdsrc.h>
#include <model/apdsymb.h>
#include <model/apdthrd.h>
#include <navbase/gstring.h>
#include <views/vcollect.h>
#include <views/vnotifier.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace linktest;

namespace {

// What a request returned, released with everything it holds.
void drop(VOrdCollect *c)
{
    if (c)
        c->freeContents();
    delete c;
}
template <class T>
void drop(T *p)
{
    delete p;
}

// Ends a request that the engine never answers: the engine is killed, so
// the wait ends on end of file and the test names the request.
class Watchdog {
public:
    ~Watchdog() { disarm(); }   // a failed assertion leaves no thread running
    void arm(pid_t pid, const std::string &what, int ms = 15000)
    {
        std::unique_lock<std::mutex> l(m_);
        what_ = what;
        armed_ = true;
        t_ = std::thread([this, pid, ms]() {
            std::unique_lock<std::mutex> l2(m_);
            if (!cv_.wait_for(l2, std::chrono::milliseconds(ms), [this] { return !armed_; })) {
                fired_ = what_;
                if (pid > 0)
                    kill(pid, SIGKILL);
            }
        });
    }
    void disarm()
    {
        {
            std::lock_guard<std::mutex> l(m_);
            armed_ = false;
        }
        cv_.notify_all();
        if (t_.joinable())
            t_.join();
    }
    std::string fired_;

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::thread t_;
    std::string what_;
    bool armed_ = false;
};

// Base has a member of each protection; Panel derives from Base
// protected and from Trim private.
const char kHeader[] = "class Base {\npublic:\n    int width;\nprotected:\n    int depth;\nprivate:\n    int weight;\n};\n"
                       "class Trim {\npublic:\n    int edge;\n};\n"
                       "class Panel : protected Base, private Trim {\n};\n";
const char kShapes[] = "#include \"base.h\"\n#define MAXW 10\nenum Color { RED, GREEN };\n"
                       "const int LIMIT = 5;\n"
                       "class Shape : public Base {\npublic:\n    enum Kind { ROUND };\n    int area();\n};\n"
                       "int helper() { return 1; }\nint Shape::area() { return helper(); }\n";
const char kMain[] = "#include \"base.h\"\nint helper();\nint main() { return helper(); }\n";

class LinkKstrndb : public testing::Test {
protected:
    LinkKstrndb() : db("link", 0, 0, 0, 0), v(*db.vizo()), c(*v.get_client()), pending(pendingRequests())
    {
        mkdir((dir.path() + "/inc").c_str(), 0700);
        mkdir((dir.path() + "/src").c_str(), 0700);
        writeFile(dir.path() + "/inc/base.h", kHeader);
        writeFile(dir.path() + "/src/shapes.cpp", kShapes);
        writeFile(dir.path() + "/src/main.cpp", kMain);
        db.callbacks().Register(kTrigLoaded, &LinkKstrndb::loadedCb, this);
        db.callbacks().Register(kTrigError, &LinkKstrndb::errorCb, this);
    }
    ~LinkKstrndb() override
    {
        if (v.engine_pid() > 0) {
            kill(v.engine_pid(), SIGKILL);
            v.reap_engine(5000);
        }
    }
    static int loadedCb(void *d, va_list)
    {
        static_cast<LinkKstrndb *>(d)->loaded++;
        return 0;
    }
    static int errorCb(void *d, va_list)
    {
        static_cast<LinkKstrndb *>(d)->errors++;
        return 0;
    }
    std::string binDir() { return celvane::test::program("kstrndb").substr(0, celvane::test::program("kstrndb").rfind('/') + 1); }
    template <class P>
    bool pump(P done, int seconds = 20)
    {
        XtAppContext app = notifier.appContext();
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            if (XtAppPending(app))
                XtAppProcessEvent(app, XtIMAll);
            else
                usleep(2000);
        }
        return true;
    }
    // Starts the engine and loads the fixture project.
    void startAndLoad()
    {
        ASSERT_EQ(db.StartMonitor(3, "kstrndb", binDir().c_str()), 1);
        // The project's source directory, named by an "@" and a list file
        // as the engine loads it.
        std::string list = dir.path() + "/project.dirs";
        writeFile(list, dir.path() + "/src\n");
        std::string named = "@" + list;
        char *entries[] = {named.data(), nullptr};
        ProjectSettings s;
        std::string inc = dir.path() + "/inc";
        char *incs[] = {inc.data(), nullptr};
        s.include_paths = incs;
        int settled = db.LoadDirectories(entries, s);
        if (!settled) {
            // A settings handler still answers "error": the database gave up
            // there, exactly at the first pending one.
            ASSERT_TRUE(pending.count("set_ks_include_paths") || pending.count("set_ks_macros") ||
                        pending.count("set_ks_parsing") || pending.count("set_ks_source_xtn") ||
                        pending.count("set_ks_clinkage_xtn"));
            ASSERT_EQ(v.LoadDirectories(entries), 1);
        }
        ASSERT_TRUE(pump([&] { return loaded > 0; })) << "no \"loaded\"";
        EXPECT_TRUE(db.loaded());
    }
    // Whether the request got its reply; a pending handler must answer
    // "error" instead, any other handler its reply.
    void answered(const std::string &request, const std::string &reply, bool errorAllowed = false)
    {
        std::string got = c.reply_name;
        if (pending.count(request))
            EXPECT_EQ(got, "error") << request << " is pending";
        else if (errorAllowed)
            EXPECT_TRUE(got == reply || got == "error") << request << " answered " << got;
        else
            EXPECT_EQ(got, reply) << request;
    }
    celvane::test::TimeLimit limit{kRealEngineLimit, "(talking to kstrndb)"};
    PrivateTmpDir tmp;
    InDir dir;
    ApplicationDatabase db;
    VizoInterface &v;
    Client &c;
    std::set<std::string> pending;
    int loaded = 0, errors = 0;
    Watchdog dog;
};

TEST_F(LinkKstrndb, StartLoadQueryAndUnload)
{
    c.set_log_messages(1);
    startAndLoad();
    // The project settings went out in the application database's order,
    // each answered, then the load.
    {
        std::string log = readFile(dir.path() + "/" + c.log_name());
        std::vector<std::string> sent;
        size_t p = 0;
        while ((p = log.find(" > ", p)) != std::string::npos) {
            p += 3;
            std::string name = log.substr(p, log.find_first_of(" \n", p) - p);
            if (name.rfind("set_ks_", 0) == 0 || name == "load")
                sent.push_back(name);
        }
        EXPECT_EQ(sent, (std::vector<std::string>{"set_ks_include_paths", "set_ks_macros", "set_ks_parsing",
                                                  "set_ks_source_xtn", "set_ks_clinkage_xtn", "load"}));
        for (const char *reply : {"ks_include_paths_set", "ks_macros_set", "ks_parsing_set", "ks_source_xtn_set",
                                  "ks_clinkage_xtn_set"})
            EXPECT_NE(log.find(std::string(" < ") + reply), std::string::npos) << reply;
        EXPECT_NE(log.find("> set_ks_include_paths " + dir.path() + "/inc;"), std::string::npos);
        c.set_log_messages(0);
    }
    std::string rundir = v.run_directory();
    struct stat st;
    ASSERT_EQ(stat(rundir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(rundir.find(dir.path()), std::string::npos);
    EXPECT_EQ(rundir.rfind(tmp.path() + "/ruduvoz.", 0), 0u) << rundir;   // under TMPDIR

    dog.arm(v.engine_pid(), "queries");
    VOrdCollect *mods = v.FetchModules("*");
    answered("list_modules", "modules_list");
    EXPECT_GT(mods->count(), 0);
    for (int i = 0; i < mods->count(); ++i)
        EXPECT_NE(std::string(dynamic_cast<ApdModule *>(mods->idAt(i))->name()).find(".cpp"), std::string::npos);
    mods->freeContents();
    delete mods;
    VOrdCollect *cls = v.FetchClasses("*");
    answered("list_classes", "class_list");
    std::set<std::string> names;
    for (int i = 0; i < cls->count(); ++i)
        names.insert(dynamic_cast<ApdClass *>(cls->idAt(i))->name());
    EXPECT_TRUE(names.count("Shape") && names.count("Base")) << names.size();
    drop(cls);
    // Shape's one base is Base, by Base's id.
    VOrdCollect *h = v.FetchClassHierarchy();
    answered("list_class_hierarchy", "class_hierarchy");
    std::map<std::string, ApdClass *> byName;
    for (int i = 0; i < h->count(); ++i) {
        auto *k = dynamic_cast<ApdClass *>(h->idAt(i));
        byName[k->name()] = k;
    }
    ASSERT_TRUE(byName.count("Shape") && byName.count("Base") && byName.count("Panel") && byName.count("Trim"));
    // Each class's bases: id and protection (0 public, 1 protected, 2 private).
    auto basesOf = [&](const char *name) {
        std::vector<std::pair<std::string, int>> out;
        ApdBaseClasses *b = byName[name]->baseclasses();
        for (int i = 0; b && i < b->count(); ++i) {
            std::string base = "?";
            for (auto &[n, k] : byName)
                if (k->id() == b->baseclass(i)->classp().id())
                    base = n;
            out.emplace_back(base, b->baseclass(i)->protection());
        }
        return out;
    };
    using Bases = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(basesOf("Shape"), (Bases{{"Base", 0}}));
    EXPECT_EQ(basesOf("Panel"), (Bases{{"Base", 1}, {"Trim", 2}}));
    EXPECT_EQ(basesOf("Base"), Bases{});
    EXPECT_EQ(byName["Base"]->baseclasses(), nullptr);
    drop(h);

    // Engine errors: a bogus object, a line in no function.
    EXPECT_EQ(v.FetchObject(0x12345), nullptr);
    EXPECT_EQ(std::string(c.reply_name), "error");
    EXPECT_EQ(v.FetchFunctionSourceLine(0x1, 99999), 0);
    EXPECT_EQ(std::string(c.reply_name), "error");

    // Quiet evaluation shows nothing; a reported one shows the error.
    ApdCallMessage *call = new ApdCallMessage(Sp<ApdThread>(0x10101010, APD_THREAD), 1, 0x5, Sp<ApdObject>(0, APD_OBJECT),
                                              Sp<ApdObject>(0, APD_OBJECT), Sp<ApdFunction>(0, APD_FUNCTION),
                                              Sp<ApdReturnMessage>(0, APD_RETURN), "f", nullptr, 0x44);
    new Pio(call);   // enters the record cache, which owns it
    GString empty("");
    int before = errors;
    EXPECT_EQ(v.FetchEvaluatedExpression(Sp<ApdCallMessage>(0x44, APD_CALL), &empty, 0), nullptr);
    EXPECT_EQ(errors, before);
    EXPECT_EQ(v.FetchEvaluatedExpression(Sp<ApdCallMessage>(0x44, APD_CALL), &empty, 1), nullptr);
    EXPECT_EQ(errors, before + 1);
    dog.disarm();
    EXPECT_EQ(dog.fired_, "");

    // Unload: the directory goes and the engine ends.
    EXPECT_EQ(v.UnLoadExe(0), 1);
    EXPECT_NE(stat(rundir.c_str(), &st), 0);
    EXPECT_TRUE(v.reap_engine(10000));

    // A new engine after the unload: a new private directory and message
    // buffer, and requests are answered again.
    ASSERT_EQ(db.StartMonitor(3, "kstrndb", binDir().c_str()), 1);
    ASSERT_NE(v.run_directory(), nullptr);
    EXPECT_NE(std::string(v.run_directory()), rundir);
    dog.arm(v.engine_pid(), "after a restart");
    VOrdCollect *again = v.FetchModules("*");
    answered("list_modules", "modules_list");
    drop(again);
    dog.disarm();
    EXPECT_EQ(dog.fired_, "");
}

TEST_F(LinkKstrndb, FilterDatabaseExclusionClustersAndReports)
{
    startAndLoad();
    dog.arm(v.engine_pid(), "filters");
    std::string fdb = dir.path() + "/project.fdb";
    EXPECT_EQ(v.FdbNew(fdb.c_str()), pending.count("fdb_new") ? 0 : 1);
    EXPECT_EQ(v.FdbSave(), pending.count("fdb_save") ? 0 : 1);
    char *name = v.FdbName();
    answered("fdb_name", "fdb_name_is");
    if (!pending.count("fdb_name")) {
        EXPECT_EQ(std::string(name ? name : ""), fdb);
    }
    EXPECT_EQ(v.FdbClear(), pending.count("fdb_clear") ? 0 : 1);
    EXPECT_EQ(v.FdbOpen(fdb.c_str()), pending.count("fdb_open") ? 0 : 1);

    // Excluding by pattern shows in the pattern list; including asks.
    EXPECT_EQ(v.IncludeClassesRE("Sha*", 0), pending.count("exclude_classes") ? 0 : 1);
    VOrdCollect *res = v.FetchExcludedClassREs();
    answered("list_class_REs", "class_REs_list");
    if (!pending.count("list_class_REs") && !pending.count("exclude_classes")) {
        ASSERT_EQ(res->count(), 1);
        EXPECT_STREQ(static_cast<VString *>(res->idAt(0))->gets(), "Sha*");
    }
    res->freeContents();
    delete res;

    tid cluster = v.AddCluster("Shapes");
    answered("cluster_add", "cluster_added");
    if (!pending.count("cluster_add")) {
        EXPECT_NE(cluster, 0);
        ApdCluster *k = v.FetchCluster(cluster);
        answered("get_cluster", "cluster_is");
        // The engine answered: the record it described, never none.
        ASSERT_NE(k, nullptr);
        EXPECT_STREQ(k->name(), "Shapes");
        delete k;
        VOrdCollect *all = v.FetchClusters();
        answered("clusters_list", "clusters_listed");
        all->freeContents();
        delete all;
        EXPECT_EQ(v.RemoveCluster(cluster), pending.count("cluster_remove") ? 0 : 1);
    }
    char *report = v.GetReport("ClassUsage");
    answered("report", "report_is");
    if (!pending.count("report")) {
        EXPECT_EQ(std::string(report ? report : ""), std::string(v.transfer_file()));
    }
    // The request itself: the database sends its options only while a
    // program is loaded.
    ApplicationConfig config;
    EXPECT_EQ(v.SetConfig(&config), pending.count("configure") ? 0 : 1);
    dog.disarm();
    EXPECT_EQ(dog.fired_, "");
}

// The names of a list's records, in order.
template <class R>
std::vector<std::string> namesOf(VOrdCollect *c)
{
    std::vector<std::string> out;
    for (int i = 0; c && i < c->count(); ++i)
        if (auto *r = dynamic_cast<R *>(c->idAt(i)))
            out.push_back(r->name());
    return out;
}
template <class R>
std::map<std::string, tid> idsOf(VOrdCollect *c)
{
    std::map<std::string, tid> out;
    for (int i = 0; c && i < c->count(); ++i)
        if (auto *r = dynamic_cast<R *>(c->idAt(i)))
            out[r->name()] = r->id();
    return out;
}
// The ids of an id list, in order.
std::vector<tid> idsOf(VContainer *c)
{
    std::vector<tid> out;
    for (int i = 0; c && i < c->count(); ++i)
        out.push_back(strtotid(static_cast<char *>(c->at(i)), nullptr, 16, 16));
    return out;
}
std::vector<std::string> symbolNames(VOrdCollect *c, int kind, int scope)
{
    std::vector<std::string> out;
    for (int i = 0; c && i < c->count(); ++i)
        if (auto *s = dynamic_cast<ApdSymbol *>(c->idAt(i))) {
            EXPECT_EQ(s->symbol_type(), kind);
            EXPECT_EQ(s->for_type(), scope);
            out.push_back(std::string(static_cast<const char *>(s->name()->data()), size_t(s->name()->bytes())));
        }
    std::sort(out.begin(), out.end());
    drop(c);
    return out;
}
// The broken-pattern question, answered by the script and counted.
struct Asked {
    int answer = 0, times = 0;
};
int scriptedAnswer(void *data, va_list)
{
    auto *a = static_cast<Asked *>(data);
    a->times++;
    return a->answer;
}

// The fixture project's records with their contents: classes, members and
// functions by name and again by id, calls and callers, symbols of each
// kind in each scope, find in files through the transfer file, and
// exclusion and inclusion by pattern and by id with the broken-pattern
// question answered no and yes.
TEST_F(LinkKstrndb, ProjectRecordsAndExclusions)
{
    startAndLoad();
    dog.arm(v.engine_pid(), "records", 30000);

    VOrdCollect *all = v.FetchClasses("*");
    std::map<std::string, tid> cls = idsOf<ApdClass>(all);
    drop(all);
    ASSERT_TRUE(cls.count("Shape") && cls.count("Base"));
    ApdClass *shape = v.FetchClass(cls["Shape"]);
    ASSERT_NE(shape, nullptr);
    EXPECT_STREQ(shape->name(), "Shape");
    delete shape;
    VOrdCollect *members = v.FetchMembers("*", Sp<ApdClass>(cls["Base"], APD_CLASS), 0);
    // A member's declaration: its type (not known for members read from
    // source), a blank and its name; and its protection.
    std::vector<std::pair<std::string, int>> declared;
    for (int k = 0; k < members->count(); ++k)
        if (auto *m = dynamic_cast<ApdMember *>(members->idAt(k)))
            declared.emplace_back(m->name(), m->protection());
    std::sort(declared.begin(), declared.end());
    EXPECT_EQ(declared, (std::vector<std::pair<std::string, int>>{{" depth", 1}, {" weight", 2}, {" width", 0}}));
    drop(members);

    all = v.FetchFunctions("*");
    std::map<std::string, tid> fn = idsOf<ApdFunction>(all);
    drop(all);
    // Functions are named with their class and argument list.
    ASSERT_EQ(fn.size(), 3u);
    ASSERT_TRUE(fn.count("helper()") && fn.count("Shape::area()") && fn.count("main()"));
    fn["helper"] = fn["helper()"];
    fn["area"] = fn["Shape::area()"];
    fn["main"] = fn["main()"];
    ApdFunction *helper = v.FetchFunction(fn["helper"]);
    ASSERT_NE(helper, nullptr);
    EXPECT_STREQ(helper->name(), "helper()");
    delete helper;
    // Calls and callers, each once.
    VContainer *ids = v.FetchFunctionCalls("*", Sp<ApdFunction>(fn["area"], APD_FUNCTION));
    EXPECT_EQ(idsOf(ids), (std::vector<tid>{fn["helper"]}));
    delete ids;
    ids = v.FetchFunctionCallers("*", Sp<ApdFunction>(fn["helper"], APD_FUNCTION));
    std::vector<tid> callers = idsOf(ids);
    delete ids;
    std::sort(callers.begin(), callers.end());
    std::vector<tid> want = {fn["area"], fn["main"]};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(callers, want);

    // Symbols: enumerations (0), constants (1) and macros (2) of a file,
    // its module and a class.
    all = v.FetchFiles("*");
    std::map<std::string, tid> files = idsOf<ApdFile>(all);
    drop(all);
    all = v.FetchModules("*");
    std::map<std::string, tid> mods = idsOf<ApdModule>(all);
    drop(all);
    tid shapesFile = 0, shapesModule = 0;
    for (auto &[n, id] : files)
        if (n.find("shapes.cpp") != std::string::npos)
            shapesFile = id;
    for (auto &[n, id] : mods)
        if (n.find("shapes.cpp") != std::string::npos)
            shapesModule = id;
    ASSERT_NE(shapesFile, 0);
    ASSERT_NE(shapesModule, 0);
    Sp<ApdFile> file(shapesFile, APD_FILE);
    Sp<ApdModule> mod(shapesModule, APD_MODULE);
    using Names = std::vector<std::string>;
    EXPECT_EQ(symbolNames(v.FetchSymbols(file, 0, "*"), 0, 3), (Names{"Color", "Kind"}));
    EXPECT_EQ(symbolNames(v.FetchSymbols(file, 1, "*"), 1, 3), (Names{"LIMIT"}));
    EXPECT_EQ(symbolNames(v.FetchSymbols(file, 2, "*"), 2, 3), (Names{"MAXW"}));
    EXPECT_EQ(symbolNames(v.FetchSymbols(mod, 0, "C*"), 0, 2), (Names{"Color"}));
    EXPECT_EQ(symbolNames(v.FetchSymbols(mod, 2, "*"), 2, 2), (Names{"MAXW"}));
    // A class's own symbols come as a list of their own (scope 0): the
    // enumeration declared in Shape's body.
    Names ofClass = symbolNames(v.FetchSymbols(Sp<ApdClass>(cls["Shape"], APD_CLASS), 0, "*"), 0, 0);
    answered("get_class_symbols", "class_symbols_are");
    EXPECT_EQ(ofClass, (Names{"Kind"}));

    // Find in files: the file ids go out and the hits come back through
    // the transfer file, each with its whole line.
    ApdFiles fileSet(int(files.size()));
    int i = 0;
    for (auto &[n, id] : files)
        fileSet.set(Sp<ApdFile>(id, APD_FILE), i++);
    VOrdCollect *hits = v.FetchGrepFiles("helper", &fileSet);
    std::set<std::string> lines;
    for (int k = 0; k < hits->count(); ++k)
        if (auto *h = dynamic_cast<ApdFIFPosn *>(hits->idAt(k)))
            lines.insert(std::to_string(h->line()) + ":" + h->strFound());
    drop(hits);
    EXPECT_EQ(lines, (std::set<std::string>{"2:int helper();", "3:int main() { return helper(); }",
                                            "10:int helper() { return 1; }",
                                            "11:int Shape::area() { return helper(); }"}));

    // Exclusion by pattern, then inclusion of a class it covers by id: the
    // navigator is asked whether the pattern may go.
    Asked ask;
    db.callbacks().RegisterStandard(kStdYesNo, scriptedAnswer, &ask);
    auto patterns = [&] {
        VOrdCollect *r = v.FetchExcludedClassREs();
        std::vector<std::string> out;
        for (int k = 0; k < r->count(); ++k)
            out.push_back(static_cast<VString *>(r->idAt(k))->gets());
        drop(r);
        return out;
    };
    // The classes excluded one by one (not by a pattern).
    auto excluded = [&] {
        VOrdCollect *r = v.FetchExcludedClasses();
        std::vector<std::string> out = namesOf<ApdClass>(r);
        drop(r);
        return out;
    };
    auto included = [&](const char *name) {
        ApdClass *k = v.FetchClass(cls[name]);
        int in = k ? k->included() : -1;
        delete k;
        return in;
    };
    EXPECT_EQ(v.IncludeClassesRE("Sha*", 0), 1);
    EXPECT_EQ(patterns(), (Names{"Sha*"}));
    EXPECT_EQ(excluded(), Names{});   // that list holds classes excluded by id
    ApdClasses one(1);
    one.set(Sp<ApdClass>(cls["Shape"], APD_CLASS), 0);
    EXPECT_EQ(v.IncludeClasses(&one, 1), 0);   // answered no: all stays
    EXPECT_EQ(ask.times, 1);
    EXPECT_EQ(patterns(), (Names{"Sha*"}));
    ask.answer = 1;
    EXPECT_EQ(v.IncludeClasses(&one, 1), 1);   // answered yes: the pattern goes
    EXPECT_EQ(ask.times, 2);
    EXPECT_EQ(patterns(), Names{});
    // By id, and by a pattern.
    ApdClasses base(1);
    base.set(Sp<ApdClass>(cls["Base"], APD_CLASS), 0);
    EXPECT_EQ(v.IncludeClasses(&base, 0), 1);
    EXPECT_EQ(excluded(), (Names{"Base"}));
    EXPECT_EQ(included("Base"), 0);
    EXPECT_EQ(v.IncludeClasses(&base, 1), 1);   // no pattern covers it: not asked
    EXPECT_EQ(excluded(), Names{});
    EXPECT_EQ(included("Base"), 1);
    EXPECT_EQ(v.IncludeClassesRE("B*", 0), 1);
    EXPECT_EQ(patterns(), (Names{"B*"}));
    EXPECT_EQ(v.IncludeClassesRE("B*", 1), 1);
    EXPECT_EQ(patterns(), Names{});
    EXPECT_EQ(ask.times, 2);   // asked only when an id was covered by a pattern
    dog.disarm();
    EXPECT_EQ(dog.fired_, "");
    EXPECT_TRUE(c.connected());
}

// Every request a project engine must answer gets its reply name, or an
// error: "error" for a handler still pending, or an error its operation
// names (an id the project cannot have). No request may go unanswered.
TEST_F(LinkKstrndb, EveryRequestIsAnswered)
{
    startAndLoad();
    Sp<ApdClass> cls(0x7, APD_CLASS);
    Sp<ApdModule> mod(0x7, APD_MODULE);
    Sp<ApdFile> file(0x7, APD_FILE);
    Sp<ApdFunction> fn(0x7, APD_FUNCTION);
    Sp<ApdThread> thread(0x10101010, APD_THREAD);
    Sp<ApdCluster> cluster(0x7, APD_CLUSTER);
    struct Row {
        const char *request, *reply;
        bool idError;   // the payload names a record this project cannot have
        std::function<void()> op;
    };
    int a = 0, b = 0;
    const std::vector<Row> rows = {
        {"list_modules", "modules_list", false, [&] { drop(v.FetchModules("*")); }},
        {"list_excluded_modules", "excluded_modules_list", false, [&] { drop(v.FetchExcludedModules()); }},
        {"list_module_REs", "module_REs_list", false, [&] { drop(v.FetchExcludedModuleREs()); }},
        {"list_files", "files_list", false, [&] { drop(v.FetchFiles("*")); }},
        {"list_module_files", "module_files_list", true, [&] { drop(v.FetchFiles("*", mod)); }},
        {"get_file", "file_is", true, [&] { drop(v.FetchFile(tid(0x7))); }},
        {"get_source_position", "source_position_is", true, [&] { drop(v.FetchFilePosn(0x7)); }},
        {"find_class_source", "class_source_is", true, [&] { drop(v.FetchFile(cls)); }},
        {"find_class_defn", "found_class", true, [&] { drop(v.FetchDefn(cls)); }},
        {"function_start_sourceline", "function_start_sourceline_is", true, [&] { drop(v.FetchFile(fn)); }},
        {"list_functions", "functions_list", false, [&] { drop(v.FetchFunctions("*")); }},
        {"list_member_functions", "member_functions_list", true, [&] { drop(v.FetchFunctions("*", cls, 1)); }},
        {"list_module_functions", "module_functions_list", true, [&] { drop(v.FetchFunctions("*", mod)); }},
        {"list_file_functions", "file_functions_list", true, [&] { drop(v.FetchFunctions("*", file)); }},
        {"list_excluded_functions", "excluded_functions_list", false, [&] { drop(v.FetchExcludedFunctions()); }},
        {"list_function_REs", "function_REs_list", false, [&] { drop(v.FetchExcludedFunctionREs()); }},
        {"list_function_bps", "function_bps_list", false, [&] { drop(v.FetchFunctionsWithBreakPoints()); }},
        {"list_file_function_bps", "file_function_bps_list", true, [&] { drop(v.FetchFunctionsWithBreakPoints(file)); }},
        {"list_function_calls", "function_calls_list", true, [&] { drop(v.FetchFunctionCalls("*", fn)); }},
        {"list_function_callers", "function_callers_list", true, [&] { drop(v.FetchFunctionCallers("*", fn)); }},
        {"functions_count", "functions_count_is", false, [&] { v.FetchFunctionCount("*"); }},
        {"get_function", "function_is", true, [&] { drop(v.FetchFunction(0x7)); }},
        {"list_class_hierarchy", "class_hierarchy", false, [&] { drop(v.FetchClassHierarchy()); }},
        {"list_class_lhierarchy", "class_lhierarchy", true, [&] { drop(v.FetchClassHierarchy("Shape")); }},
        {"get_class", "class_is", true, [&] { drop(v.FetchClass(0x7)); }},
        {"list_classes", "class_list", false, [&] { drop(v.FetchClasses("*")); }},
        {"list_excluded_classes", "excluded_classes_list", false, [&] { drop(v.FetchExcludedClasses()); }},
        {"list_class_REs", "class_REs_list", false, [&] { drop(v.FetchExcludedClassREs()); }},
        {"has_class_excluded_mfs", "class_has_excluded_mfs", true, [&] { v.HasExcludedMfs(cls); }},
        {"clusters_list", "clusters_listed", false, [&] { drop(v.FetchClusters()); }},
        {"get_cluster", "cluster_is", true, [&] { drop(v.FetchCluster(0x7)); }},
        {"cluster_list_classes", "cluster_classes_listed", true, [&] { drop(v.FetchClasses(cluster)); }},
        {"list_data_members", "data_members_list", true, [&] { drop(v.FetchMembers("*", cls, 0)); }},
        {"list_sl_bps", "sl_bps_list", false, [&] { drop(v.FetchSourceBreakPoints()); }},
        {"list_file_sl_bps", "sl_bps_list", true, [&] { drop(v.FetchSourceBreakPoints(file)); }},
        {"get_file_symbols", "file_symbols_are", true, [&] { drop(v.FetchSymbols(file, 2, "*")); }},
        {"get_module_symbols", "module_symbols_are", true, [&] { drop(v.FetchSymbols(mod, 0, "*")); }},
        {"get_class_symbols", "class_symbols_are", true, [&] { drop(v.FetchSymbols(cls, 1, "*")); }},
        {"file_full_name", "file_full_name_is", true, [&] { v.FetchFullFileName(file); }},
        {"source_line_code", "source_line_has_code", true, [&] { v.FetchSourceLineHasCode(0x7, 1); }},
        {"sourceline_function", "sourceline_function_is", true, [&] { v.FetchFunctionSourceLine(0x7, 1); }},
        {"are_filters_on", "filters_are_on", false, [&] { v.AreFiltersOn(&a); }},
        {"program_details", "program_details_are", false, [&] { v.ProgramDetails(&b); }},
        {"fdb_name", "fdb_name_is", false, [&] { v.FdbName(); }},
        {"report", "report_is", false, [&] { v.GetReport("ClassUsage"); }},
        {"configure", "configured", false, [&] { ApplicationConfig cfg; v.SetConfig(&cfg); }},
        {"set_lspath", "lspath_set", false, [&] { v.SourcePath(dir.path().c_str()); }},
        {"set_params", "params_set", false, [&] { v.CommandLine("-x"); }},
        {"set_main_func", "main_func_set", true, [&] { v.SetContextEntryPoint(0x7); }},
        {"list_signals", "signals_list", false, [&] { drop(v.GetSignals()); }},
        {"hidden_classes", "hidden_classes_are", false, [&] { drop(v.GetHiddenClasses(0)); }},
        {"hidden_objects", "hidden_objects_are", false, [&] { drop(v.GetHiddenObjects(1)); }},
        {"list_threads", "threads_list", false, [&] { drop(v.FetchThreads()); }},
        {"current_thread", "current_thread_is", true, [&] { drop(v.FetchCurrentThread()); }},
        {"list_stack", "stack", true, [&] { drop(v.FetchFilteredStack(thread)); }},
        {"message_count", "message_count_is", false, [&] { v.message_count(0, &a, &b); }},
        {"get_object", "object_is", true, [&] { drop(v.FetchObject(0x7)); }},
        {"list_objects", "object_list", false, [&] { drop(v.FetchObjects()); }},
        {"msgv_query_create", "msgv_query_created", false, [&] { v.MsgViewQueryCreate("level;==;all;"); }},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.request);
        dog.arm(v.engine_pid(), r.request, 10000);
        r.op();
        dog.disarm();
        ASSERT_EQ(dog.fired_, "") << r.request << " was never answered";
        ASSERT_TRUE(c.connected()) << r.request;
        answered(r.request, r.reply, r.idError);
    }
}

// A killed engine ends the wait with 0, once.
// Find in files on lines of any length: every hit's number is the line's
// number in the file, as grep -n gives it; a pattern the engine's matcher
// cannot read is refused with an error (no hits at all, not an empty
// search).
TEST_F(LinkKstrndb, FindInFilesNumbersWholeLinesAndRefusesABrokenPattern)
{
    std::string text = "int needle_a;\n// short\n" + std::string(1500, 'x') + " needle\n" + std::string(5000, 'y') +
                       "\n" + std::string(3000, 'z') + " needle needle\n" + std::string(1023, 'w') + "\nint needle_b;\n";
    std::string path = dir.path() + "/src/long.cpp";
    writeFile(path, text);
    startAndLoad();
    VOrdCollect *all = v.FetchFiles("*");
    std::map<std::string, tid> files = idsOf<ApdFile>(all);
    drop(all);
    tid id = 0;
    for (auto &[n, i] : files)
        if (n.find("long.cpp") != std::string::npos)
            id = i;
    ASSERT_NE(id, 0);
    ApdFiles one(1);
    one.set(Sp<ApdFile>(id, APD_FILE), 0);
    VOrdCollect *hits = v.FetchGrepFiles("needle", &one);
    ASSERT_NE(hits, nullptr);
    std::vector<int> numbers;
    for (int k = 0; k < hits->count(); ++k)
        if (auto *h = dynamic_cast<ApdFIFPosn *>(hits->idAt(k)))
            numbers.push_back(h->line());
    drop(hits);
    std::vector<int> grep;
    std::istringstream out(celvane::test::pipeOutput("grep -n needle " + path));
    for (std::string line; std::getline(out, line);)
        grep.push_back(atoi(line.c_str()));
    EXPECT_EQ(numbers, grep);
    EXPECT_EQ(grep, (std::vector<int>{1, 3, 5, 7}));

    int before = errors;
    EXPECT_EQ(v.FetchGrepFiles("[x", &one), nullptr);
    EXPECT_EQ(errors, before + 1) << "the refusal comes as the engine's error";
    EXPECT_NE(db.last_error().find("Invalid pattern [x: a class opened with \"[\" is not closed"), std::string::npos)
        << db.last_error();
    // The engine goes on.
    hits = v.FetchGrepFiles("needle_b", &one);
    ASSERT_NE(hits, nullptr);
    EXPECT_EQ(hits->count(), 1);
    drop(hits);
}

// A TMPDIR so long that the sockets' paths would not fit a socket address:
// the engine still starts (its private directory goes in /tmp) and the
// directory goes with the unload.
TEST_F(LinkKstrndb, ALongTmpdirStillStartsTheEngine)
{
    std::string deep = tmp.path() + "/" + std::string(150, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    setenv("TMPDIR", deep.c_str(), 1);
    startAndLoad();
    std::string run = v.run_directory() ? v.run_directory() : "";
    EXPECT_EQ(run.rfind("/tmp/ruduvoz.", 0), 0u) << run;
    EXPECT_EQ(v.UnLoadExe(0), 1);
    struct stat st;
    EXPECT_NE(stat(run.c_str(), &st), 0) << run << " is still there";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    rmdir(deep.c_str());
}

TEST_F(LinkKstrndb, KilledEngineEndsTheWait)
{
    ASSERT_NO_FATAL_FAILURE(startAndLoad());
    // (kill(-1) would end every process the test may signal, as root all)
    pid_t pid = v.engine_pid();
    ASSERT_GT(pid, 0);
    std::thread killer([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(pid, SIGKILL);
    });
    // A request the engine cannot answer in time: "stop" with the engine
    // killed under it; any request would do, the wait must end either way.
    c.held = 0;
    auto start = std::chrono::steady_clock::now();
    while (c.connected() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        drop(v.FetchClasses("*"));
    killer.join();
    EXPECT_FALSE(c.connected());
    EXPECT_EQ(v.ok_to_communicate(), 0);
    EXPECT_EQ(v.FetchClass(0x7), nullptr);
    EXPECT_TRUE(v.reap_engine(5000));
}

// A terminal program: a stub on PATH records its arguments and runs what
// follows "-e"; a title with blanks, quotes, ";" and "$(...)" arrives as one.
TEST_F(LinkKstrndb, StartedUnderATerminal)
{
    std::string bin = dir.path() + "/bin";
    mkdir(bin.c_str(), 0700);
    std::string args = dir.path() + "/args";
    writeFile(bin + "/stubterm", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args +
                                     "'\nwhile [ \"$1\" != -e ]; do shift; done\nshift\nexec \"$@\"\n");
    chmod((bin + "/stubterm").c_str(), 0700);
    std::string path = bin + ":" + (getenv("PATH") ? getenv("PATH") : "");
    setenv("PATH", path.c_str(), 1);
    const char *title = "My \"app\"; $(touch pwned) x";
    int ok = v.StartMonitor(title, "kstrndb", "stubterm", "-fg red", "-display :9", binDir().c_str(), "");
    ASSERT_EQ(ok, 1);
    std::string got = readFile(args);
    std::string engine = celvane::test::program("kstrndb");
    std::string expected = "-display\n:9\n-title\n" + std::string(title) + "\n-fg\nred\n-e\n";
    EXPECT_EQ(got.substr(0, expected.size()), expected);
    EXPECT_NE(got.find("\nen\n"), std::string::npos);
    EXPECT_NE(got.find("/kstrndb\n"), std::string::npos);
    EXPECT_FALSE(std::ifstream(dir.path() + "/pwned").good());
    v.UnLoadExe(1);
    EXPECT_TRUE(v.reap_engine(10000));
}

TEST_F(LinkKstrndb, MissingEngineAndEngineThatNeverConnects)
{
    EXPECT_EQ(v.StartMonitor("t", "no-such-engine", nullptr, "", "", "", ""), 0);
    EXPECT_TRUE(dir.faulted("no-such-engine"));
    EXPECT_EQ(v.run_directory(), nullptr);
    // A program that ends at once: the start gives up when it is gone.
    std::string bin = dir.path() + "/bin";
    mkdir(bin.c_str(), 0700);
    writeFile(bin + "/quitter", "#!/bin/sh\nexit 3\n");
    chmod((bin + "/quitter").c_str(), 0700);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(v.StartMonitor("t", "quitter", nullptr, "", "", (bin + "/").c_str(), ""), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(dir.faulted("ended before connecting"));
    EXPECT_EQ(v.run_directory(), nullptr);
}

}  // namespace
