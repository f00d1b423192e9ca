// Starting the engine for a project or a program, loading, and letting go.
//
// The engine runs from the path the PATH search found, started with
// fork/exec and an argument vector (no shell). Its three sockets and the
// transfer file live in a private directory (mkdtemp under TMPDIR, 0700)
// that goes away when the engine is unloaded or fails to load.
#include "link/vizo.h"

#include <appstate/appstate.h>
#include <navbase/enginefiles.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/language.h>
#include <navbase/signals.h>
#include <navbase/stringkeys.h>
#include <views/vcollect.h>
#include <views/vstring.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {
long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// The first executable regular file named `name` along `path`; a name with
// a slash is taken as it is.
std::string search(const char *name, const std::string &path)
{
    auto ok = [](const std::string &p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
    };
    if (!name || !*name)
        return {};
    if (strchr(name, '/'))
        return ok(name) ? name : std::string();
    size_t start = 0;
    while (start <= path.size()) {
        size_t colon = path.find(':', start);
        std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty()) {
            std::string p = dir + (dir.back() == '/' ? "" : "/") + name;
            if (ok(p))
                return p;
        }
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return {};
}

// Option texts are split at blanks, each word one argument.
void split_into(std::vector<std::string> &v, const char *text)
{
    if (!text)
        return;
    std::string w;
    for (const char *p = text;; ++p) {
        if (*p == 0 || *p == ' ' || *p == '\t') {
            if (!w.empty())
                v.push_back(w);
            w.clear();
            if (*p == 0)
                break;
        } else {
            w += *p;
        }
    }
}

// An error dialog from a message key, naming `what`.
void error_naming(const char *key, const char *what)
{
    report_fault("start", __LINE__, "%s: %s", key, what ? what : "");
    if (!error_handler)
        return;
    const GString *text = GStringTables::GetGString(2, key);
    GString format("%1#s: %2#s");
    GString message(text ? text->text() : key);
    error_handler->error_dialog(&format, message.text(), what ? what : "");
}
}  // namespace

// ---------------------------------------------------------------- an abrupt end

// However the navigator ends, its engines and their run folders go: the
// normal ways out unload them, and an end with no time for that (a second
// signal, an unanswered one, a fault, the X display gone) still ends the
// engines it started and removes the folders. What that end needs is kept
// in fixed storage here, which a signal handler may read.
namespace {
constexpr int kEndingEngines = 8, kEndingFolders = 4;
volatile pid_t ending_engines[kEndingEngines];
volatile sig_atomic_t next_ending_engine = 0;
struct EndingFolder {
    volatile sig_atomic_t used = 0;
    char path[256] = {};
};
EndingFolder ending_folders[kEndingFolders];

void sleep_ms(long ms)
{
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

// Every file of a folder, then the folder; only calls a signal handler may
// make. A name removed while the folder is read may hide the next one from
// that reading: it is read again until nothing more goes. 0, or the
// reason the folder stays.
int remove_folder_now(const char *path)
{
    int dfd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd >= 0) {
        for (int pass = 0; pass < 8; ++pass) {
            bool removed = false;
            alignas(8) char buffer[4096];
            lseek(dfd, 0, SEEK_SET);
            for (long n; (n = syscall(SYS_getdents64, dfd, buffer, sizeof buffer)) > 0;) {
                for (long at = 0; at < n;) {
                    // d_ino, d_off, d_reclen, d_type, d_name
                    unsigned short length;
                    memcpy(&length, buffer + at + 16, sizeof length);
                    const char *name = buffer + at + 19;
                    if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0 && unlinkat(dfd, name, 0) == 0)
                        removed = true;
                    at += length;
                }
            }
            if (!removed)
                break;
        }
        close(dfd);
    }
    return rmdir(path) == 0 || errno == ENOENT ? 0 : errno;
}

void note_engine(pid_t pid)
{
    int at = next_ending_engine;
    ending_engines[at] = pid;
    next_ending_engine = (at + 1) % kEndingEngines;
}

void note_folder(const char *path)
{
    if (strlen(path) >= sizeof ending_folders[0].path)
        return;
    for (EndingFolder &f : ending_folders)
        if (!f.used) {
            strcpy(f.path, path);
            f.used = 1;
            return;
        }
}

void forget_folder(const char *path)
{
    for (EndingFolder &f : ending_folders)
        if (f.used && strcmp(f.path, path) == 0)
            f.used = 0;
}

// The engines not yet reaped are asked to end, given a second, then
// killed; then their folders go. A pid counts only while it is a child of
// ours not yet reaped (waitpid says so), which no other process can have.
void end_engines_now()
{
    bool any = false;
    for (volatile pid_t &pid : ending_engines) {
        int st;
        if (pid > 0 && waitpid(pid, &st, WNOHANG) == 0 && kill(pid, SIGTERM) == 0)
            any = true;
        else
            pid = 0;
    }
    for (int round = 0; any && round < 2; ++round) {
        for (int waited = 0; any && waited < 1000; waited += 10) {
            any = false;
            for (volatile pid_t &pid : ending_engines) {
                int st;
                if (pid > 0 && waitpid(pid, &st, WNOHANG) == 0)
                    any = true;
                else
                    pid = 0;
            }
            if (any)
                sleep_ms(10);
        }
        for (volatile pid_t &pid : ending_engines)
            if (pid > 0 && round == 0)
                kill(pid, SIGKILL);
    }
    for (EndingFolder &f : ending_folders)
        if (f.used) {
            remove_folder_now(f.path);
            f.used = 0;
        }
}
}  // namespace

bool VizoInterface::keep_starting()
{
    if (child > 0) {
        int st;
        pid_t r = waitpid(child, &st, WNOHANG);
        if (r == child) {
            report_fault("start", __LINE__, "the engine (process %d) ended before connecting", int(child));
            child = -1;
            return false;
        }
    }
    return now_ms() < start_deadline_ms;
}

int VizoInterface::StartMonitor(const char *title, const char *program, const char *terminal,
                                const char *terminal_options, const char *display_options, const char *directory,
                                const char *extra)
{
    xdata->alloc_buffer();
    const char *env_path = getenv("PATH");
    std::string path = std::string(env_path ? env_path : "") + ":" + (directory ? directory : "");
    std::string term;
    if (terminal && *terminal) {
        term = search(terminal, env_path ? env_path : "");
        if (term.empty()) {
            error_naming(CANNOT_FIND_APP_TERM_MSG, terminal);
            return 0;
        }
    }
    std::string engine = search(program, path);
    program_ = program ? program : "";
    if (engine.empty()) {
        error_naming(CANNOT_FIND_MONITOR_MSG, program);
        return 0;
    }

    // A private directory for the sockets and the transfer file.
    remove_run_directory();
    const char *tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/ruduvoz.XXXXXX";
    // The sockets' paths must fit a socket address: under a TMPDIR too long
    // for them the private directory goes into /tmp.
    std::string longest = templ + "/scR" + std::to_string(getpid());
    if (longest.size() >= sizeof(sockaddr_un::sun_path)) {
        report_fault("start", __LINE__, "TMPDIR %s is too long for the engine's sockets: the directory goes in /tmp",
                     tmp ? tmp : "");
        templ = "/tmp/ruduvoz.XXXXXX";
    }
    std::vector<char> tb(templ.begin(), templ.end());
    tb.push_back(0);
    if (!mkdtemp(tb.data())) {
        std::string why = std::string(tb.data()) + ": " + strerror(errno);
        report_fault("start", __LINE__, "cannot make the engine's directory %s", why.c_str());
        error_naming(FAILED_TO_START_MONITOR_MSG, why.c_str());
        return 0;
    }
    run_dir = strdup(tb.data());
    navbase::at_abrupt_end(end_engines_now);
    note_folder(run_dir);
    client->createSockets(run_dir);
    if (client->read_socket->prepare_read() != 0) {
        error_naming(FAILED_TO_START_MONITOR_MSG, client->read_socket->error_text());
        LoadExeFailed();
        return 0;
    }

    std::vector<std::string> args;
    if (!term.empty()) {
        args.push_back(term);
        split_into(args, display_options);
        args.push_back("-title");
        args.push_back(title ? title : "");
        split_into(args, terminal_options);
        args.push_back("-e");
    }
    args.push_back(engine);
    args.push_back(client->read_socket->path());
    args.push_back(client->write_socket->path());
    args.push_back(client->control_socket->path());
    args.push_back(client->transfer_file());
    args.push_back(std::to_string(getpid()));
    const char *langdir = CurrentLanguage ? CurrentLanguage->directory() : nullptr;
    std::string deflang;
    if (!langdir) {
        const char *base = getenv("ZORVAN_BASE");
        deflang = std::string(base ? base : ".") + "/host/resource/";
        langdir = deflang.c_str();
    }
    args.push_back(langdir);
    args.push_back(CurrentLanguage ? CurrentLanguage->language_code() : "en");
    if (extra && *extra)
        args.push_back(extra);

    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const char *exe = term.empty() ? engine.c_str() : term.c_str();
    pid_t pid = fork();
    if (pid == 0) {
        // The child starts with the signals as a fresh program has them.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGIO, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        execv(exe, argv.data());
        _exit(127);
    }
    if (pid < 0) {
        std::string why = std::string(program ? program : "") + ": " + strerror(errno);
        report_fault("start", __LINE__, "cannot start %s", why.c_str());
        error_naming(FAILED_TO_START_MONITOR_MSG, why.c_str());
        LoadExeFailed();
        return 0;
    }
    child = pid;
    note_engine(pid);
    start_deadline_ms = now_ms() + start_timeout_ms;
    // Under a terminal the engine is the terminal's child: only its user
    // can be checked.
    if (!client->openSockets(term.empty() ? child : 0, keep_starting_cb, this)) {
        error_naming(FAILED_TO_START_MONITOR_MSG,
                     (std::string(program ? program : "") + ": it did not connect to the navigator").c_str());
        if (child > 0)
            kill(child, SIGTERM);
        LoadExeFailed();
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- reaping

namespace {
struct Lingering {
    pid_t pid;
    long since;
    int signals = 0;   // 0 none sent yet, 1 SIGTERM, 2 SIGKILL
};
std::vector<Lingering> lingering;
bool reaper_armed = false;
constexpr long kTermAfterMs = 5000, kKillAfterMs = 8000;

// One look at every lingering engine: the ended ones reaped, the ones
// that stay too long told to end.
void look()
{
    long now = now_ms();
    for (size_t i = 0; i < lingering.size();) {
        Lingering &l = lingering[i];
        int st;
        pid_t r = waitpid(l.pid, &st, WNOHANG);
        if (r == l.pid || (r < 0 && errno == ECHILD)) {
            if (r == l.pid)
                report_fault("start", __LINE__, "the engine (process %d) let go of has ended: %s", int(l.pid),
                             engine_reaper::how_it_ended(st).c_str());
            lingering.erase(lingering.begin() + long(i));
            continue;
        }
        if (l.signals < 2 && now - l.since >= (l.signals ? kKillAfterMs : kTermAfterMs)) {
            int s = l.signals ? SIGKILL : SIGTERM;
            report_fault("start", __LINE__, "the engine (process %d) is still there %ld ms after it was let go of: %s",
                         int(l.pid), now - l.since, s == SIGKILL ? "SIGKILL" : "SIGTERM");
            kill(l.pid, s);
            ++l.signals;
        }
        ++i;
    }
}

void arm()
{
    XtAppContext app = notifier.appContext();
    if (reaper_armed || lingering.empty() || !app)
        return;
    reaper_armed = true;
    XtAppAddTimeOut(app, 100, [](XtPointer, XtIntervalId *) {
        reaper_armed = false;
        look();
        arm();
    }, nullptr);
}
}  // namespace

std::string engine_reaper::how_it_ended(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const char *name = sigabbrev_np(WTERMSIG(status));
        return "killed by signal " + std::to_string(WTERMSIG(status)) + (name ? std::string(" (SIG") + name + ")" : "");
    }
    return "status " + std::to_string(status);
}

void engine_reaper::adopt(pid_t pid)
{
    if (pid <= 0)
        return;
    lingering.push_back({pid, now_ms()});
    look();
    if (!lingering.empty() && !notifier.appContext())
        reap_all(kKillAfterMs);   // no event loop to look later: now
    arm();
}

int engine_reaper::pending() { return int(lingering.size()); }

void engine_reaper::reap_all(int ms)
{
    long until = now_ms() + ms;
    while (!lingering.empty() && now_ms() < until) {
        look();
        if (!lingering.empty())
            usleep(5000);
    }
    for (Lingering &l : lingering) {
        kill(l.pid, SIGKILL);
        int st;
        waitpid(l.pid, &st, 0);
        report_fault("start", __LINE__, "the engine (process %d) did not end in %d ms: killed", int(l.pid), ms);
    }
    lingering.clear();
}

void VizoInterface::let_go_of_engine()
{
    pid_t pid = child;
    child = -1;
    engine_reaper::adopt(pid);
}

// ---------------------------------------------------------------- an engine gone

namespace {
// The loss waiting to be told (the interface may go before it is).
VizoInterface *lost_owner = nullptr;
std::string lost_how;
}  // namespace

void engine_reaper::forget(VizoInterface *v)
{
    if (lost_owner == v)
        lost_owner = nullptr;
}

void VizoInterface::set_engine_lost_handler(EngineLost handler, void *data)
{
    lost_handler_ = handler;
    lost_data_ = data;
}

void VizoInterface::connection_lost(void *self, const char *why)
{
    auto *v = static_cast<VizoInterface *>(self);
    // The connection ends as the process does: its status is there at once,
    // or very soon.
    std::string how = std::string("its connection ended (") + (why ? why : "") + ")";
    if (v->child > 0) {
        long until = now_ms() + 1000;
        for (;;) {
            int st;
            pid_t r = waitpid(v->child, &st, WNOHANG);
            if (r == v->child) {
                how = engine_reaper::how_it_ended(st);
                v->child = -1;
                break;
            }
            if (r < 0 || now_ms() >= until) {
                v->let_go_of_engine();
                break;
            }
            usleep(5000);
        }
    }
    report_fault("start", __LINE__, "the engine %s ended: %s", v->program_.c_str(), how.c_str());
    // Told once the waits reading from it have returned.
    lost_owner = v;
    lost_how = how;
    if (XtAppContext app = notifier.appContext())
        XtAppAddTimeOut(app, 0, [](XtPointer, XtIntervalId *) { tell_lost(lost_owner, lost_how.c_str()); }, nullptr);
    else
        tell_lost(v, how.c_str());
}

void VizoInterface::tell_lost(void *self, const char *how)
{
    auto *v = static_cast<VizoInterface *>(self);
    if (!v || v != lost_owner)
        return;   // gone meanwhile
    // Not in the middle of something: a request still waiting, or a modal
    // dialog whose caller goes on after it.
    XtAppContext app = notifier.appContext();
    if (app && (v->client->wait_depth > 0 || notifier.currentModal())) {
        XtAppAddTimeOut(app, 100, [](XtPointer, XtIntervalId *) { tell_lost(lost_owner, lost_how.c_str()); },
                        nullptr);
        return;
    }
    lost_owner = nullptr;
    std::string text = how;
    if (v->lost_handler_) {
        v->lost_handler_(v->lost_data_, text.c_str());
    } else if (error_handler) {
        GString format("%1#s");
        error_handler->warning_dialog(&format, ("Server lost the connection to the engine: " + text).c_str());
    }
}

bool VizoInterface::reap_engine(int ms)
{
    if (child <= 0)
        return true;
    long until = now_ms() + ms;
    for (;;) {
        int st;
        pid_t r = waitpid(child, &st, WNOHANG);
        if (r == child || (r < 0 && errno == ECHILD)) {
            child = -1;
            return true;
        }
        if (now_ms() >= until)
            return false;
        usleep(5000);
    }
}

std::string VizoInterface::file_being_read() const
{
    if (!run_dir)
        return "";
    int dfd = open(run_dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0)
        return "";
    int fd = openat(dfd, navbase::kEngineReadingFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    close(dfd);
    if (fd < 0)
        return "";
    // A path and its newline; a longer path noted before leaves its tail
    // after the newline.
    char buffer[8192];
    ssize_t n = pread(fd, buffer, sizeof buffer, 0);
    close(fd);
    if (n <= 0)
        return "";
    const char *end = static_cast<const char *>(memchr(buffer, '\n', size_t(n)));
    return end ? std::string(buffer, size_t(end - buffer)) : "";
}

void VizoInterface::remove_run_directory()
{
    if (!run_dir)
        return;
    forget_folder(run_dir);
    if (int why = remove_folder_now(run_dir))
        report_fault("start", __LINE__, "cannot remove %s (%s)", run_dir, strerror(why));
    free(run_dir);
    run_dir = nullptr;
}

int VizoInterface::LoadDirectories(char **entries)
{
    std::vector<std::string> left_out;
    left_out.swap(left_out_);
    if (!left_out.empty() && !KS_IgnoredFiles(left_out))
        return 0;
    char *p = get_buffer();
    *p = 0;
    std::string payload;
    // An "@" and a file naming the directories goes alone and unchanged:
    // the engine opens everything after the "@" as the file's path.
    if (entries && entries[0] && entries[0][0] == '@' && !entries[1])
        payload = entries[0];
    else if (entries)
        for (char **e = entries; *e; ++e)
            payload += std::string(*e) + ";";
    if (payload.empty())
        payload.push_back(';');
    set_buffer(payload.c_str());
    return send("load", 0);
}

int VizoInterface::LoadExe(const char *program, const char *core, const char *process, VOrdCollect *arguments)
{
    std::string payload;
    if (core)
        payload += std::string(core) + " ";
    payload += std::string(program ? program : "") + " ";
    if (arguments)
        for (int i = 0; i < arguments->count(); ++i)
            if (VString *s = dynamic_cast<VString *>(arguments->idAt(i)))
                payload += std::string(s->gets()) + " ";
    const char *request = "load";
    if (core) {
        request = "load_core";
    } else if (process) {
        payload.pop_back();
        payload += ";";
        payload += process;
        request = "load_attach";
    }
    set_buffer(payload.c_str());
    return send(request, 0);
}

int VizoInterface::UnLoadExe(int detach)
{
    set_buffer(nullptr);
    int r = send(detach ? "detach" : "unload", 0);
    client->closeSockets();
    remove_run_directory();
    client->held = 0;
    xdata->free_buffer();
    let_go_of_engine();
    return r;
}

void VizoInterface::LoadExeFailed()
{
    client->closeSockets();
    remove_run_directory();
    let_go_of_engine();
}
