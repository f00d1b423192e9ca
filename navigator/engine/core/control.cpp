// Start-up, options, signals, the ends of the engine, and the reply shapes.
#include "engine.h"

#include "handlers.h"
#include "hostos.h"
#include "obuff.h"
#include "socket.h"
#include "sparse.h"

#include "navbase/config.h"
#include "navbase/fault.h"
#include "navbase/gstring.h"
#include "navbase/language.h"
#include "navbase/lfile.h"
#include "navbase/msglog.h"
#include "navbase/pathlist.h"
#include "navbase/strlist.h"

#include <cerrno>
#include <cstdio>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#define MMKEY(k) const char k[] = #k;
#include "mmkeys.def"
#undef MMKEY

Control *control = nullptr;
int Margc = 0;
char **Margv = nullptr;
GStringTable *gstable = nullptr;
int ParentPid = 0;
const char *LanguageDir = nullptr;
const char *LanguageCode = nullptr;
const char *VizoTransferFile = "TRANSX";
int catch_crashes = 1;
StrList *excluded_warnings = nullptr;
int global_parse_cache_size = 0;
char RunDirectory[4096] = "";

namespace {

// Buckets of the message table (a power of two, as its hash asks).
constexpr unsigned kMessageBuckets = 128;
char *memoryReserve = nullptr;
volatile sig_atomic_t swansongSent = 0;
volatile sig_atomic_t inWaitPoll = 0;
}  // namespace
volatile sig_atomic_t terminate_noted = 0;
namespace {

// The crash handler's last message, formatted at start-up so that the
// handler itself allocates nothing: the text before and after the signal
// number, and whether the number is written as wide characters.
char crashBefore[4096];
size_t crashBeforeLen = 0;
char crashAfter[4096];
size_t crashAfterLen = 0;
bool crashWide = false;
char crashRecord[kNameSize + 8192 + 64];

void prepareCrashText()
{
    const long sentinel = 918273645;
    GString g;
    g.gsprintf(gstable_safe_seek(MM_MonitorError), int(sentinel));
    crashWide = g.is_wide();
    const char *bytes = static_cast<const char *>(g.data());
    size_t n = size_t(g.bytes());
    std::string mark = std::to_string(sentinel);
    std::string markBytes;
    if (crashWide) {
        std::wstring w(mark.begin(), mark.end());
        markBytes.assign(reinterpret_cast<const char *>(w.data()), w.size() * sizeof(wchar_t));
    } else {
        markBytes = mark;
    }
    std::string all(bytes ? bytes : "", n);
    size_t at = all.find(markBytes);
    std::string before = at == std::string::npos ? all : all.substr(0, at);
    std::string after = at == std::string::npos ? "" : all.substr(at + markBytes.size());
    crashBeforeLen = std::min(before.size(), sizeof crashBefore);
    memcpy(crashBefore, before.data(), crashBeforeLen);
    crashAfterLen = std::min(after.size(), sizeof crashAfter);
    memcpy(crashAfter, after.data(), crashAfterLen);
}

// Sends the prepared last message with the signal number, using only
// async-signal-safe calls.
void sendCrashSwansong(int sig)
{
    if (!xdp || !xdp->out || xdp->out->state_value() != 2)
        return;
    char digits[16];
    int d = 0;
    int v = sig;
    char rev[16];
    do {
        rev[d++] = char('0' + v % 10);
        v /= 10;
    } while (v && d < 15);
    int k = 0;
    while (d)
        digits[k++] = rev[--d];
    char *p = crashRecord;
    memset(p, 0, kNameSize);
    memcpy(p, "swansong", 8);
    char *text = p + kNameSize + 7;
    size_t len = 0;
    memcpy(text, crashBefore, crashBeforeLen);
    len += crashBeforeLen;
    for (int i = 0; i < k; i++) {
        if (crashWide) {
            wchar_t w = wchar_t(digits[i]);
            memcpy(text + len, &w, sizeof w);
            len += sizeof w;
        } else {
            text[len++] = digits[i];
        }
    }
    memcpy(text + len, crashAfter, crashAfterLen);
    len += crashAfterLen;
    char *prefix = p + kNameSize;
    size_t t = len;
    for (int i = 5; i >= 0; i--) {
        prefix[i] = char('0' + t % 10);
        t /= 10;
    }
    prefix[6] = ';';
    text[len] = ';';
    text[len + 1] = 0;
    size_t total = kNameSize + 7 + len + 2;
    send(xdp->out->descriptor(), crashRecord, total, MSG_NOSIGNAL);
}

void handle_by_logging(int)
{
    if (last_msgs && control && (*control->options & OPT_LAST100) && last_msgs->ring()) {
        int fd = MsgLog_if::open_file();
        if (fd >= 0) {
            last_msgs->ring()->write_fd(fd);
            close(fd);
        }
    }
}

void handle_by_swansong(int sig)
{
    if (!swansongSent) {
        swansongSent = 1;
        handle_by_logging(sig);
        sendCrashSwansong(sig);
    }
    sleep(2);
    signal(sig, SIG_DFL);
    signal(SIGABRT, SIG_DFL);
    abort();
}

void handle_by_exiting(int)
{
    // In the wait the main flow ends the engine itself, so that the exit
    // handler runs; anywhere else the end is immediate.
    if (inWaitPoll) {
        terminate_noted = 1;
        xdata_wake();
    } else
        _exit(1);
}

void install(int sig, void (*h)(int), int flags)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = h;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

void init_signal_handlers()
{
    if (catch_crashes) {
        install(SIGINT, SIG_IGN, 0);
        install(SIGQUIT, SIG_IGN, 0);
        install(SIGTERM, handle_by_exiting, 0);
        const int crashes[] = {SIGILL, SIGABRT,
#ifdef SIGEMT
                               SIGEMT,
#endif
                               SIGFPE, SIGXCPU, SIGBUS, SIGSEGV};
        for (int s : crashes)
            install(s, handle_by_swansong, SA_NODEFER);
    }
    install(SIGUSR2, handle_by_logging, SA_RESTART);
}

void exit_handler() { report_fault("control", __LINE__, "in exit handler"); }

void no_memory_message()
{
    delete[] memoryReserve;
    memoryReserve = nullptr;
    std::set_new_handler(nullptr);
    report_fault("control", __LINE__, "Out of memory: run terminated");
    if (control)
        control->send_last_message(gstable_safe_seek(MM_OutOfMemoryRunTerminated));
    // Running out of memory is a failure: the navigator must see it as one.
    engine_exit(1);
}

// A start the engine refuses goes to the fault log and to standard error:
// run by hand, or by a navigator started from a terminal, the fault log of
// the working directory alone left a bare status 1 and nothing said.
[[noreturn]] void startRefused(int line, const char *format, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    report_fault("control", line, "%s", text);
    fprintf(stderr, "kstrndb: %s (the navigator starts the engine: kstrndb -h lists its arguments)\n", text);
    engine_exit(1);
}

// The sockets and the transfer file live in the navigator's private run
// directory: refuse a path that cannot be a socket address, or one in a
// directory that is not ours or that others may enter.
void checkRunPath(const char *path, const char *what, bool socketPath)
{
    if (socketPath && strlen(path) > 107)
        startRefused(__LINE__, "%s path refused: longer than 107 bytes: %s", what, path);
    std::string dir = path;
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        startRefused(__LINE__, "%s path refused: %s is not a directory", what, dir.c_str());
    if (st.st_uid != geteuid() || (st.st_mode & 077))
        startRefused(__LINE__,
                     "%s path refused: directory %s must be owned by us and closed to group and others (mode %o)",
                     what, dir.c_str(), unsigned(st.st_mode & 07777));
    if (!RunDirectory[0])
        snprintf(RunDirectory, sizeof RunDirectory, "%s", dir.c_str());
}

bool switchOn(Config *c, const char *key) { return c->match_value(key, "on"); }
bool switchOff(Config *c, const char *key) { return c->match_value(key, "off"); }

// The options file's switches that move one bit of the option word (or of
// the settings word): "on" sets a bit that is off by default, "off" clears
// one that is on; any other value leaves it.
struct Switch {
    const char *key;
    bool set;
    bool settings;
    unsigned bit;
};
constexpr bool On = true, Off = false, Settings = true, Options = false;
constexpr Switch kSwitches[] = {
    {"virtual_exclude", On, Options, OPT_VIRTUAL_EXCLUDE},
    {"incremental_loading", Off, Options, OPT_INCREMENTAL},
    {"stress_uif", On, Options, OPT_STRESS_UIF},
    {"full_compiler_support", On, Options, OPT_VIRTUAL_EXCLUDE},
    {"source_path_priority", On, Options, OPT_SOURCE_PATH_PRIORITY},
    {"lazy_reading", Off, Options, OPT_LAZY},
    {"enforce_lazy_reading", On, Options, OPT_ENFORCE_LAZY},
    {"Diagnostic", On, Settings, SET_DIAGNOSTIC},
    {"no_reformatting_msgs", On, Options, OPT_NO_REFORMATTING_MSGS},
    {"uif_no_busy_reformat", On, Options, OPT_NO_BUSY_REFORMAT},
    {"this_auto_check", On, Options, OPT_THIS_AUTO_CHECK},
    {"other_referencing", On, Options, OPT_OTHER_REFERENCING},
    {"maintain_first_valid_ref", On, Settings, SET_MAINTAIN_FIRST_VALID_REF},
    {"auto_generalise", On, Options, OPT_AUTO_GENERALISE},
    {"geodesic_support", On, Options, OPT_GEODESIC},
    {"gcc_inline_new", On, Options, OPT_GCC_INLINE_NEW},
    {"constructor_loading", Off, Options, OPT_CONSTRUCTOR_LOADING},
};

}  // namespace

void engine_set_in_wait(bool on) { inWaitPoll = on ? 1 : 0; }

void engine_exit(int status)
{
    fflush(stdout);
    exit(status);
}

GString *gstable_safe_seek(const char *key)
{
    GString *g = gstable ? gstable->seek(key) : nullptr;
    if (g)
        return g;
    report_fault("control", __LINE__, "Language error: %s not found", key);
    static GString *missing = nullptr;
    if (!missing)
        missing = new GString("");
    std::string t = std::string("Language Error: ") + key + " not found";
    missing->gstrcpy(t.c_str());
    return missing;
}

Control::Control(unsigned flags)
{
    option_word_ = flags | OPT_INCREMENTAL;
    options = &option_word_;
    settings = &settings_word_;
    source_extensions = new StrList;
    clinkage_extensions = new StrList;
    memoryReserve = new char[30000];
    if (access("/tmp", R_OK | W_OK | X_OK) == 0)
        core_directory = lstrdup("/tmp");
    // The layers above make their tables before the options are read.
    engine_stage_started();
    navbase::setPathItemExpander(HostOS::ExpandPath);
    timeout = 100000;
    set_options();
}

Control::~Control()
{
    delete options_store;
    delete source_extensions;
    delete clinkage_extensions;
}

const char *Control::vizo_bin_dir()
{
    static std::string dir;
    static bool done = false;
    if (done)
        return dir.c_str();
    done = true;
    const char *path = getenv("PATH");
    if (!path)
        return dir.c_str();
    if (access(".monitorrc", R_OK) == 0)
        return dir.c_str();
    std::string p = path;
    size_t start = 0;
    while (start <= p.size()) {
        size_t colon = p.find(':', start);
        std::string d = p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        std::string f = (d.empty() ? std::string(".") : d) + "/.monitorrc";
        if (access(f.c_str(), R_OK) == 0) {
            dir = d;
            return dir.c_str();
        }
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return dir.c_str();
}

void Control::set_options()
{
    *settings |= SET_READING_OPTIONS;
    *options |= OPT_LAZY | OPT_CONSTRUCTOR_LOADING;
    Config *c = options_store = new Config(vizo_bin_dir(), ".monitorrc");
    for (const Switch &s : kSwitches) {
        unsigned *word = s.settings ? settings : options;
        if (s.set && switchOn(c, s.key))
            *word |= s.bit;
        else if (!s.set && switchOff(c, s.key))
            *word &= ~s.bit;
    }
    if (switchOff(c, "catch_crashes"))
        catch_crashes = 0;
    if (const char *t = c->match("celvane_timeout")) {
        timeout = atoi(t);
        printf("\nCelvane timeout (usecs) = %d\n", timeout);
        fflush(stdout);
    }
    if (switchOn(c, "last100_msg_logging")) {
        *options |= OPT_LAST100;
        if (!last_msgs)
            last_msgs = new MsgLog_if(100);
    }
    if (const char *d = c->match("core_directory")) {
        delete[] core_directory;
        core_directory = nullptr;
        if (access(d, R_OK | W_OK | X_OK) == 0)
            core_directory = lstrdup(d);
        else
            report_fault("control", __LINE__, "Selected core directory %s cannot be written to [%s]", d,
                         strerror(errno));
    }
    if (switchOn(c, "monitor_message_logging")) {
        char name[64];
        snprintf(name, sizeof name, "mon_%d.msg", int(getpid()));
        int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        message_log = fd >= 0 ? fdopen(fd, "w") : nullptr;
        if (message_log)
            *options |= OPT_MESSAGE_LOG;
        else
            report_fault("control", __LINE__, "Failed to open file %s for monitor message logging", name);
    }
    // Anything but "on" clears this one.
    if (!switchOn(c, "this_auto_check"))
        *options &= ~OPT_THIS_AUTO_CHECK;
    if (const char *w = c->match("excluded_warnings")) {
        std::string copy = w;
        excluded_warnings = new StrList(copy.data(), ',', 1);
    }
    auto size = [&](const char *key, int &field) {
        if (const char *v = c->match(key)) {
            field = int(strtol(v, nullptr, 0));
            return true;
        }
        return false;
    };
    if (size("nfunctions", function_table_size))
        stop_point_table_size = 2 * function_table_size;
    size("nmodules", module_table_size);
    size("nclasses", class_table_size);
    size("nglobals", global_table_size);
    size("nconsts", constant_table_size);
    size("nlibraries", library_count);
    // The switches of the layers above (the parser's macro budget, the
    // filter wizard).
    engine_stage_options_read(*c);
}

void Control::connect(int argc, char **argv)
{
    // The exit report as a static's destructor, registered here as the
    // handler was (the same place among the exit's calls): the compiler
    // hands it to the C library itself, where a call of `atexit` runs the
    // program's own stub of it, which the link puts at the very end of the
    // code, among the functions no load runs; the system then kept those
    // 64 KB of code resident to the load's peak for that one call.
    static struct ExitReport {
        ~ExitReport() { exit_handler(); }
    } exit_report;
    std::set_new_handler(no_memory_message);
    navbase::setOutOfMemoryHook(no_memory_message);
    init_signal_handlers();
    connect_to_client(argc, argv);
    xdata_inc_wait_level(xdp);
    xdata_app_wait(xdp);
    engine_stage_connected(xdp->payload);
}

void Control::connect_to_client(int argc, char **argv)
{
    if (argc != 8) {
        report_fault("control", __LINE__, "argc == %d", argc);
        for (int i = 0; i < argc; i++)
            report_fault("control", __LINE__, "argv[%d] %s", i, argv[i]);
        startRefused(__LINE__, "%d arguments given, 7 expected", argc - 1);
    }
    VizoTransferFile = argv[4];
    ParentPid = atoi(argv[5]);
    LanguageDir = argv[6];
    LanguageCode = argv[7];
    if (ParentPid <= 0)
        startRefused(__LINE__, "navigator process id refused: %s", argv[5]);
    checkRunPath(argv[1], "out socket", true);
    checkRunPath(argv[2], "in socket", true);
    checkRunPath(argv[3], "control socket", true);
    checkRunPath(argv[4], "transfer file", false);
    CreateCurrentLanguage(LanguageCode, LanguageDir, 0);
    // The engine's own messages are some 80: a table's every bucket is a
    // list head of its own on the heap, and 1,024 of them were 32 KB of
    // the engine's memory before a load for a handful of texts each.
    gstable = new GStringTable("monitor", kMessageBuckets);
    if (gstable->reading())
        startRefused(__LINE__, "Unable to open gstable %s", gstable->path());
    prepareCrashText();
    MsgLog_if::set_fallback_dir(RunDirectory);
    Socket::set_expected_peer(ParentPid);
    int r = xdata_app_connect(&xdp, argv);
    if (r != 0)
        startRefused(__LINE__, "Failed to connect to x status %d(d)", r);
}

bool reply_via_transfer(const char *bytes, size_t n)
{
    int fd = open(VizoTransferFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && write(fd, bytes, n) == ssize_t(n);
    if (fd >= 0)
        close(fd);
    if (!ok) {
        report_fault("control", __LINE__, "Failed to open %s", VizoTransferFile);
        return false;
    }
    snprintf(xdp->payload, kReplyArea, "@%s", VizoTransferFile);
    xdp->payload_length = 0;
    return true;
}

namespace {
// Writes one length-prefixed text as the reply payload. A text too long for
// the reply area goes to the transfer file instead, and the payload names
// it ("@" and the path), as bulk replies do.
unsigned lpText(const GString &g)
{
    size_t n = size_t(g.bytes());
    if (n + 9 > kReplyArea) {
        char prefix[16];
        snprintf(prefix, sizeof prefix, "%06d;", int(n));
        std::string rec = prefix + std::string(static_cast<const char *>(g.data()), n) + std::string(";\0", 2);
        if (reply_via_transfer(rec.data(), rec.size()))
            return 0;   // a text payload: sent with its NUL
    }
    char *p = xdp->payload;
    add_lp_string(&p, kReplyArea, &g);
    return unsigned(p - xdp->payload);
}
}  // namespace

void Control::error(const GString *format, ...)
{
    GString g;
    va_list ap;
    va_start(ap, format);
    g.vgsprintf(format, ap);
    va_end(ap);
    xdp->payload_length = lpText(g);
    xdp->code = R_ERROR;
}

void Control::info(const GString *format, ...)
{
    engine_flush_progress();
    GString g;
    va_list ap;
    va_start(ap, format);
    g.vgsprintf(format, ap);
    va_end(ap);
    unsigned n = lpText(g);
    xdp->code = R_INFORMATION;
    xdata_app_send_synch(xdp, "information", n);
}

void Control::send_last_message(const GString *text)
{
    if (!xdp || !xdp->out || xdp->out->state_value() != 2)
        return;
    unsigned n = lpText(*text);
    xdp->code = R_SWANSONG;
    // Nothing answers a last message: it is sent without waiting.
    xdata_app_send_asynch(xdp, "swansong", n);
}

void Control::swansong(const GString *format, ...)
{
    GString g;
    va_list ap;
    va_start(ap, format);
    g.vgsprintf(format, ap);
    va_end(ap);
    send_last_message(&g);
    sleep(2);
    engine_exit(1);
}

int Control::output_to_file(Obuff &buffer)
{
    Ofbuff &f = static_cast<Ofbuff &>(buffer);
    f.set_filename(VizoTransferFile);
    if (f.open())
        return 1;
    error(gstable_safe_seek(MM_TransferAreaError));
    report_fault("control", __LINE__, "Failed to open %s", VizoTransferFile);
    return 0;
}
