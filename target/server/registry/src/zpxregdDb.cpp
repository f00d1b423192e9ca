// The registry's database file and the liveness of target servers.
//
// The file holds one line per entry: name, type and key separated by
// vertical tabs.  Every change is first appended to the ".journal"
// companion ("+name\vtype\vkey" or "-name", synced before the request is
// answered), so that a registration costs the same whatever the table's
// size; the journal is folded into the file once it holds more lines than
// the table has entries (and at the restore and a clean exit).  A save
// first copies the file to ".temp" (removed when the save is over), so
// that a save cut short leaves a copy that the next start-up prefers.  The restore works from a ".restore" copy, left behind
// when a line could not be restored.  Files are 0644 and directories 0755:
// whoever could rewrite them could send every tool to a server of theirs.
#include "zpxregd.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <unordered_map>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFileMode = 0644;
constexpr mode_t kDirMode = 0755;

std::string dbFile, tempFile, restoreFile, journalFile;
bool restoring = false;
bool dirMade = false;   // the start made the database directory
std::string dirProblem;   // why the database directory cannot be used
int journalFd = -1;
int journalLines = 0;
// the journal is folded into the file past max(this, entries) lines
constexpr int kJournalMinLines = 256;

struct PingInfo {
    time_t lastPing;
    time_t firstFailure;
    int failures;
};
std::unordered_map<std::string, PingInfo> pingTable;

PingInfo *pingFind(const char *name)
{
    auto it = pingTable.find(name);
    return it == pingTable.end() ? nullptr : &it->second;
}

int journalOpen()
{
    if (journalFd >= 0)
        return 0;
    journalFd = open(journalFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                     kFileMode);
    if (journalFd < 0) {
        dornLogErr("Can not write to file : %s\n", journalFile.c_str());
        zpxregdErr = ZPX_ERR_REGISTRY_DB_FILE_ERROR;
        return -1;
    }
    fchmod(journalFd, kFileMode);
    return 0;
}

void fileErr() { zpxregdErr = ZPX_ERR_REGISTRY_DB_FILE_ERROR; }

int fileDuplicate(const std::string &from, const std::string &to)
{
    struct stat st;
    int fd = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &st) != 0) {
        dornLogErr("Can not read file : %s\n", from.c_str());
        if (fd >= 0)
            close(fd);
        fileErr();
        return -1;
    }
    std::string buf(size_t(st.st_size), '\0');
    size_t got = 0;
    while (got < buf.size()) {
        ssize_t n = read(fd, &buf[got], buf.size() - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(fd);
    if (got != buf.size()) {
        dornLogErr("Can not read file : %s\n", from.c_str());
        fileErr();
        return -1;
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (out < 0) {
        dornLogErr("Can not create file : %s\n", to.c_str());
        fileErr();
        return -1;
    }
    if (fchmod(out, kFileMode) != 0) {
        dornLogErr("Can not change mode for file : %s\n", to.c_str());
        close(out);
        fileErr();
        return -1;
    }
    if (write(out, buf.data(), buf.size()) != ssize_t(buf.size())) {
        dornLogErr("Can not write to file : %s\n", to.c_str());
        close(out);
        fileErr();
        return -1;
    }
    close(out);
    return 0;
}

int fileCreate(const std::string &path)
{
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0) {
        dornLogErr("Can not read file : %s\n", path.c_str());
        fileErr();
        return -1;
    }
    int rc = fchmod(fd, kFileMode);
    close(fd);
    if (rc != 0) {
        dornLogErr("Can not change mode for file : %s\n", path.c_str());
        fileErr();
        return -1;
    }
    return 0;
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Splits one database line into its three fields.  Any character but the
// separators may appear in a field (quotes included); a field longer than
// a registration could carry is refused.
bool lineSplit(const std::string &line, std::string f[3])
{
    size_t a = line.find('\v');
    if (a == std::string::npos)
        return false;
    size_t b = line.find('\v', a + 1);
    if (b == std::string::npos)
        return false;
    f[0] = line.substr(0, a);
    f[1] = line.substr(a + 1, b - a - 1);
    f[2] = line.substr(b + 1);
    if (f[2].find('\v') != std::string::npos)
        return false;
    // a line is taken only whole: every field present, none too long,
    // and no control character anywhere (a field with a newline or a
    // carriage return never reaches the file through registration)
    const size_t max[3] = {ZPXREGD_NAME_MAX, ZPXREGD_TYPE_MAX, ZPXREGD_KEY_MAX};
    for (int i = 0; i < 3; i++) {
        if (f[i].empty() || f[i].size() > max[i])
            return false;
        for (unsigned char c : f[i])
            if (c < 0x20 || c == 0x7f)
                return false;
    }
    return true;
}

// A connection that the server's host refused: nothing listens there.
bool refusal(int err) { return err == ECONNREFUSED; }

// The socket, or -1 (`*refused` set when the host said nothing listens).
int connectNonBlocking(const struct sockaddr_in &addr, struct timeval timeout, bool *refused)
{
    *refused = false;
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0)
        return -1;
    int flags = fcntl(s, F_GETFL);
    fcntl(s, F_SETFL, flags | O_NONBLOCK);
    if (connect(s, reinterpret_cast<const struct sockaddr *>(&addr), sizeof addr) != 0 &&
        errno != EINPROGRESS) {
        *refused = refusal(errno);
        close(s);
        return -1;
    }
    fd_set r, w, e;
    FD_ZERO(&r);
    FD_SET(s, &r);
    w = r;
    e = r;
    if (select(s + 1, &r, &w, &e, &timeout) < 0) {
        close(s);
        zpxregdErr = ZPX_ERR_SVR_DOESNT_RESPOND;
        return -1;
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && refusal(err)) {
        *refused = true;
        close(s);
        return -1;
    }
    // a wait that ran out does not end the ping: the call decides
    fcntl(s, F_SETFL, flags);
    return s;
}

// The server's address and port from its key; false when the key is not
// of the rpc form or names its port through the portmapper.
bool keyAddress(const char *key, struct sockaddr_in &addr)
{
    ZPX_RPC_KEY_PARTS k;
    addr = {};
    addr.sin_family = AF_INET;
    if (key == nullptr || zpxRpcKeySplit(key, &k) != 0 || inet_pton(AF_INET, k.address, &addr.sin_addr) != 1 ||
        k.port == 0 || k.port > 65535)
        return false;
    addr.sin_port = htons(uint16_t(k.port));
    return true;
}

bool_t xdrNone(XDR *, void *) { return TRUE; }

}  // namespace

extern "C" {

int zpxregdDataBaseDirectorySet(int argc, char **argv, void *)
{
    if (argc >= 2 && argv[1] && argv[1][0] != '-') {
        snprintf(zpxregdDBDirectory, sizeof zpxregdDBDirectory, "%s", argv[1]);
        return 1;
    }
    return 0;
}

int zpxregdDataBaseInit(const char *hostName)
{
    std::string dir = zpxregdDBDirectory;   // at most 1023 characters
    if (dir.empty()) {
        const char *base = getenv("ZORVAN_BASE");
        if (base == nullptr) {
            dornLogErr("ZORVAN_BASE environment variable not found. Please use the -d option "
                       "to set the registry data base directory\n");
            zpxregdErr = ZPX_ERR_REGISTRY_DB_DIR_NOT_FOUND;
            return -1;
        }
        dir = std::string(base) + "/.zorvan";
        snprintf(zpxregdDBDirectory, sizeof zpxregdDBDirectory, "%s", dir.c_str());
    }
    // Told before any folder is made: a path whose file names do not fit
    // (also one cut short to fit zpxregdDBDirectory, which names another
    // folder) would be made for nothing.
    std::string base = dir + "/" + zpxregdName + "." + hostName;
    if (base.size() + 8 > 1023) {
        dirProblem = "the path is too long for the database file names (1023 characters at most)";
        zpxregdErr = ZPX_ERR_REGISTRY_DB_DIR_NOT_FOUND;
        return -1;
    }
    // every component of the path, creating the missing ones
    for (size_t pos = 1; pos <= dir.size(); pos++) {
        if (pos < dir.size() && dir[pos] != '/')
            continue;
        std::string part = dir.substr(0, pos);
        struct stat st;
        if (stat(part.c_str(), &st) != 0) {
            if (errno != ENOENT || mkdir(part.c_str(), kDirMode) != 0 ||
                stat(part.c_str(), &st) != 0) {
                dirProblem = part + ": " + strerror(errno);
                zpxregdErr = ZPX_ERR_REGISTRY_DB_DIR_NOT_FOUND;
                return -1;
            }
            dirMade = true;
        }
        if (!S_ISDIR(st.st_mode)) {
            dirProblem = part + " is not a directory";
            zpxregdErr = ZPX_ERR_REGISTRY_DB_DIR_NOT_FOUND;
            return -1;
        }
    }
    dbFile = base;
    tempFile = base + ".temp";
    restoreFile = base + ".restore";
    journalFile = base + ".journal";
    return 0;
}

int zpxregdDataBaseDirMade(void) { return dirMade; }

const char *zpxregdDataBaseDirProblem(void) { return dirProblem.c_str(); }

int zpxregdDataBaseLog(char op, const char *name, const char *type, const char *key)
{
    if (restoring)
        return 0;   // the restore saves once, at its end
    if (journalOpen() != 0)
        return -1;
    std::string line(1, op);
    line += name;
    if (op == '+')
        line = line + "\v" + type + "\v" + key;
    line += "\n";
    // one write of a line appended at the end: a crash keeps it whole or
    // cut short, and the restore leaves a line cut short out
    if (write(journalFd, line.data(), line.size()) != ssize_t(line.size()) ||
        fdatasync(journalFd) != 0) {
        dornLogErr("Can not write to file : %s\n", journalFile.c_str());
        fileErr();
        return -1;
    }
    // folding costs the table's size once per as many changes
    if (++journalLines > std::max(kJournalMinLines, zpxregdCount()))
        return zpxregdDataBaseSave();
    return 0;
}

int zpxregdDataBaseSave(void)
{
    if (restoring)
        return 0;   // the restore saves once, at its end
    bool copied = exists(dbFile) && fileDuplicate(dbFile, tempFile) == 0;
    REG_DESC *list = zpxregdList();
    int rc = 0;
    int fd = open(dbFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    FILE *f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (f == nullptr) {
        if (fd >= 0)
            close(fd);
        dornLogErr("Can not save registry data base in file : %s\n", dbFile.c_str());
        fileErr();
        rc = -1;
    } else {
        fchmod(fd, kFileMode);
        for (REG_DESC *d = list; d; d = d->next)
            if (strcmp(d->type, "registry") != 0)
                fprintf(f, "%s\v%s\v%s\n", d->name, d->type, d->key);
        if (fflush(f) != 0 || fsync(fd) != 0) {
            dornLogErr("Can not save registry data base in file : %s\n", dbFile.c_str());
            fileErr();
            rc = -1;
        }
        fclose(f);
    }
    zpxregdInfoQFree(list);
    if (copied && rc == 0)
        unlink(tempFile.c_str());
    // the file holds every change now: the journal starts again
    if (rc == 0 && (journalOpen() != 0 || ftruncate(journalFd, 0) != 0)) {
        dornLogErr("Can not write to file : %s\n", journalFile.c_str());
        fileErr();
        rc = -1;
    }
    if (rc == 0)
        journalLines = 0;
    return rc;
}

int zpxregdDataBaseRestore(void)
{
    dornLogMsg("Celvane Registry restoring data base from file ... ");
    std::string source;
    if (exists(tempFile)) {
        source = tempFile;
    } else if (exists(dbFile)) {
        source = dbFile;
    } else {
        if (fileCreate(dbFile) != 0) {
            dornLogRaw("failed.\n");
            return -1;
        }
        source = dbFile;
    }
    if (fileDuplicate(source, restoreFile) != 0) {
        dornLogRaw("failed.\n");
        return -1;
    }
    // The source stays until the restored entries are saved: a daemon
    // killed in the middle of its restore finds everything again.  After an
    // interrupted save the database file itself is suspect: it goes first,
    // so that the save does not copy it over the good temp file.
    if (source == tempFile && exists(dbFile) && unlink(dbFile.c_str()) != 0) {
        dornLogRaw("failed.\n");
        unlink(restoreFile.c_str());
        dornLogErr("Can not delete file : %s\n", dbFile.c_str());
        fileErr();
        return -1;
    }
    FILE *f = fopen(restoreFile.c_str(), "re");
    if (f == nullptr) {
        dornLogRaw("failed.\n");
        dornLogErr("Can not read file : %s\n", restoreFile.c_str());
        fileErr();
        return -1;
    }
    restoring = true;
    bool complete = true;
    // the file's lines, then the journal's changes made since it was saved
    FILE *journal = fopen(journalFile.c_str(), "re");
    for (FILE *in : {f, journal}) {
        if (in == nullptr)
            continue;
        bool isJournal = in == journal;
        char *line = nullptr;
        size_t cap = 0;
        ssize_t len;
        while ((len = getline(&line, &cap, in)) >= 0) {
            std::string l(line, size_t(len));
            if (l.empty() || l.back() != '\n') {
                // a journal line cut short by a crash was never acknowledged
                if (isJournal)
                    break;
            } else {
                l.pop_back();
            }
            if (l.empty())
                continue;
            if (isJournal) {
                char op = l[0];
                l.erase(0, 1);
                if (op == '-') {
                    zpxregdUnregister(l.c_str());
                    continue;
                }
                if (op != '+') {
                    dornLogErr("Can not restore item %.*s\n", 255, l.c_str());
                    complete = false;
                    continue;
                }
            }
            std::string fld[3];
            if (!lineSplit(l, fld)) {
                dornLogErr("Can not restore item %.*s\n", 255, l.substr(0, l.find('\v')).c_str());
                complete = false;
                continue;
            }
            if (isJournal)
                zpxregdUnregister(fld[0].c_str());   // a later registration replaces
            REG_DESC *d = zpxregdRegister(fld[0].c_str(), fld[1].c_str(), fld[2].c_str());
            if (d == nullptr) {
                dornLogErr("Can not restore item %.*s\n", 255, fld[0].c_str());
                complete = false;
                continue;
            }
            // a service of this host that is gone is dropped; other hosts' stay
            if (regRpcSvrPing(fld[2].c_str(), svrConnectTimeout) != REG_PING_ALIVE &&
                zpxregdKeyIPMatch(fld[2].c_str(), zpxregdOwnKey()))
                zpxregdUnregister(fld[0].c_str());
            else if (strcmp(fld[1].c_str(), "brokd") == 0)
                zpxregdPingInfoUpdate(fld[0].c_str());
        }
        free(line);
    }
    fclose(f);
    if (journal)
        fclose(journal);
    restoring = false;
    if (zpxregdDataBaseSave() != 0) {
        dornLogRaw("failed.\n");
        dornLogErr("Can not write to file : %s\n", dbFile.c_str());
        return -1;
    }
    if (source == tempFile && unlink(tempFile.c_str()) != 0) {
        dornLogRaw("failed.\n");
        dornLogErr("Can not delete file : %s\n", tempFile.c_str());
        fileErr();
        return -1;
    }
    if (complete)
        unlink(restoreFile.c_str());
    dornLogRaw("succeeded.\n");
    return 0;
}

/* ---- liveness ---- */

int zpxregdPingInfoInsert(const char *name)
{
    pingTable[name] = {time(nullptr), 0, 0};
    return 0;
}

int zpxregdPingInfoUpdate(const char *name)
{
    PingInfo *p = pingFind(name);
    if (p == nullptr)
        return -1;
    p->lastPing = time(nullptr);
    p->firstFailure = 0;
    p->failures = 0;
    return 0;
}

int zpxregdPingInfoDelete(const char *name)
{
    return pingTable.erase(name) != 0 ? 0 : -1;
}

time_t zpxregdPingInfoTimeGet(const char *name)
{
    PingInfo *p = pingFind(name);
    return p ? p->lastPing : 0;
}

int zpxregdSvrIsDead(const char *name)
{
    PingInfo *p = pingFind(name);
    if (p == nullptr)
        return 1;
    time_t now = time(nullptr);
    p->lastPing = now;
    p->failures++;
    if (p->failures == 1) {
        p->firstFailure = now;
        return 0;
    }
    if (now - p->firstFailure > zpxregdDeadPeriod() && p->failures >= zpxregdNUnsuccessPing) {
        dornLogWarn("Target server %s is dead\n", name);
        return 1;
    }
    return 0;
}

int zpxregdSvrPing(const char *name, const char *key)
{
    if (regRpcSvrPing(key, svrConnectTimeout) != REG_PING_ALIVE)
        return -1;
    zpxregdPingInfoUpdate(name);
    return 0;
}

int zpxregdKeyIPMatch(const char *key1, const char *key2)
{
    ZPX_RPC_KEY_PARTS a, b;
    if (key1 == nullptr || key2 == nullptr || zpxRpcKeySplit(key1, &a) != 0 ||
        zpxRpcKeySplit(key2, &b) != 0)
        return 0;
    return strcmp(a.address, b.address) == 0 ? 1 : 0;
}

int regRpcSvrPing(const char *key, struct timeval timeout)
{
    struct sigaction ign {}, old {};
    ign.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ign, &old);
    int rc = REG_PING_SILENT;
    ZPX_RPC_KEY_PARTS k;
    struct sockaddr_in addr {};
    addr.sin_family = AF_INET;
    if (key != nullptr && zpxRpcKeySplit(key, &k) == 0 &&
        inet_pton(AF_INET, k.address, &addr.sin_addr) == 1) {
        uint16_t port = uint16_t(k.port);
        if (port == 0) {
            // reached through the portmapper: it must answer first
            char pm[600];
            zpxRpcKeyFormat(pm, sizeof pm, k.host, k.address, 100000, 2, 111);
            if (regRpcSvrPing(pm, timeout) == REG_PING_ALIVE)
                port = pmap_getport(&addr, k.program, k.version, IPPROTO_TCP);
        }
        if (port != 0) {
            addr.sin_port = htons(port);
            bool refused = false;
            int s = connectNonBlocking(addr, timeout, &refused);
            if (refused)
                rc = REG_PING_REFUSED;
            if (s >= 0) {
                CLIENT *c = clnttcp_create(&addr, k.program, k.version, &s, 0, 0);
                if (c == nullptr) {
                    zpxregdErr = ZPX_ERR_SVR_DOESNT_RESPOND;
                } else {
                    enum clnt_stat st =
                        clnt_call(c, NULLPROC, reinterpret_cast<xdrproc_t>(xdrNone), nullptr,
                                  reinterpret_cast<xdrproc_t>(xdrNone), nullptr, timeout);
                    if (st == RPC_SUCCESS)
                        rc = REG_PING_ALIVE;
                    else
                        zpxregdErr = ZPX_ERR_SVR_DOESNT_RESPOND;
                    clnt_destroy(c);
                }
                close(s);
            }
        }
    }
    sigaction(SIGPIPE, &old, nullptr);
    return rc;
}

}  // extern "C"

std::vector<bool> regSvrRefuses(const std::vector<std::string> &keys, int waitMs)
{
    std::vector<bool> refused(keys.size(), false);
    // Each address and port is tried once, whatever the number of entries
    // that name it: entries cannot make one listing connect to a port
    // over and over.
    std::map<std::pair<uint32_t, uint16_t>, std::vector<size_t>> ports;
    for (size_t i = 0; i < keys.size(); i++) {
        struct sockaddr_in addr;
        if (keyAddress(keys[i].c_str(), addr))
            ports[{addr.sin_addr.s_addr, addr.sin_port}].push_back(i);
    }
    // A batch at a time, so that a listing of thousands of servers neither
    // runs out of descriptors nor waits more than waitMs per batch.
    const size_t kBatch = 256;
    auto next = ports.begin();
    while (next != ports.end()) {
        std::vector<struct pollfd> fds;
        std::vector<const std::vector<size_t> *> which;
        for (; next != ports.end() && fds.size() < kBatch; ++next) {
            struct sockaddr_in addr {};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = next->first.first;
            addr.sin_port = next->first.second;
            int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
            if (s < 0)
                break;
            if (connect(s, reinterpret_cast<const struct sockaddr *>(&addr), sizeof addr) != 0 &&
                errno != EINPROGRESS) {
                if (refusal(errno))
                    for (size_t i : next->second)
                        refused[i] = true;
                close(s);
                continue;
            }
            fds.push_back({s, POLLOUT, 0});
            which.push_back(&next->second);
        }
        struct timespec end;
        clock_gettime(CLOCK_MONOTONIC, &end);
        end.tv_nsec += long(waitMs % 1000) * 1000000L;
        end.tv_sec += waitMs / 1000 + end.tv_nsec / 1000000000L;
        end.tv_nsec %= 1000000000L;
        size_t open = fds.size();
        while (open > 0) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            long left = (end.tv_sec - now.tv_sec) * 1000L + (end.tv_nsec - now.tv_nsec) / 1000000L;
            if (left <= 0 || poll(fds.data(), fds.size(), int(left)) <= 0)
                break;
            for (size_t j = 0; j < fds.size(); j++) {
                if (fds[j].fd < 0 || fds[j].revents == 0)
                    continue;
                int err = 0;
                socklen_t len = sizeof err;
                getsockopt(fds[j].fd, SOL_SOCKET, SO_ERROR, &err, &len);
                if (refusal(err))
                    for (size_t i : *which[j])
                        refused[i] = true;
                close(fds[j].fd);
                fds[j].fd = -1;   // poll passes it by from now on
                open--;
            }
        }
        for (struct pollfd &f : fds)
            if (f.fd >= 0)
                close(f.fd);
        if (fds.empty() && next != ports.end())
            break;   // no descriptor to be had: the rest count as listening
    }
    return refused;
}
