// Starting the engine for a project or a program, loading, and letting go.
//
// The engine runs from the path the PATH search found, started with
// fork/exec and an argument vector (no shell). Its three sockets and the
// transfer file live in a private directory (mkdtemp under TMPDIR, 0700)
// that goes away when the engine is unloaded or fails to load.
#include "link/vizo.h"

#include <appdb/appstate.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/language.h>
#include <navbase/stringkeys.h>
#include <views/vcollect.h>
#include <views/vstring.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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
    if (engine.empty()) {
        error_naming(CANNOT_FIND_MONITOR_MSG, program);
        return 0;
    }

    // A private directory for the sockets and the transfer file.
    remove_run_directory();
    const char *tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/ruduvoz.XXXXXX";
    std::vector<char> tb(templ.begin(), templ.end());
    tb.push_back(0);
    if (!mkdtemp(tb.data())) {
        report_fault("start", __LINE__, "cannot make the engine's directory %s (%s)", tb.data(), strerror(errno));
        error_naming(FAILED_TO_START_MONITOR_MSG, program);
        return 0;
    }
    run_dir = strdup(tb.data());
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
        report_fault("start", __LINE__, "cannot start %s (%s)", exe, strerror(errno));
        error_naming(FAILED_TO_START_MONITOR_MSG, program);
        LoadExeFailed();
        return 0;
    }
    child = pid;
    start_deadline_ms = now_ms() + start_timeout_ms;
    // Under a terminal the engine is the terminal's child: only its user
    // can be checked.
    if (!client->openSockets(term.empty() ? child : 0, keep_starting_cb, this)) {
        error_naming(FAILED_TO_START_MONITOR_MSG, program);
        if (child > 0) {
            kill(child, SIGTERM);
            reap_engine(2000);
        }
        LoadExeFailed();
        return 0;
    }
    return 1;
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

void VizoInterface::remove_run_directory()
{
    if (!run_dir)
        return;
    int dfd = open(run_dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd >= 0) {
        if (DIR *d = fdopendir(dfd)) {
            while (dirent *e = readdir(d))
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                    unlinkat(dirfd(d), e->d_name, 0);
            closedir(d);
        } else {
            close(dfd);
        }
    }
    if (rmdir(run_dir) != 0 && errno != ENOENT)
        report_fault("start", __LINE__, "cannot remove %s (%s)", run_dir, strerror(errno));
    free(run_dir);
    run_dir = nullptr;
}

int VizoInterface::LoadDirectories(char **entries)
{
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
    return r;
}

void VizoInterface::LoadExeFailed()
{
    client->closeSockets();
    remove_run_directory();
}
