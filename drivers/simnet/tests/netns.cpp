/*
 * Builds two TUN devices in two network namespaces and gives this process descriptors for both
 * ends. The parent enters a private namespace and makes its device, then forks a child that makes
 * the second device and two sockets in a nested namespace and passes them back over a socket pair.
 * Errors travel as text in why, where a leading mark separates a refusal by the system from a
 * failure of the setup. The child lives until the parent closes ctl, which the destructor does
 * before it waits for the child.
 */
#include "netns.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace simnet_test {

namespace {

// Reads errno, so it must run before any cleanup call that could change it.
std::string err(const std::string &what) { return what + ": " + std::strerror(errno); }

// A refusal by the system (as opposed to a fault of ours) is written
// "refused: ..." so the caller can tell the two apart.
const char kRefused[] = "refused: ";
// ENOSPC and EUSERS are included because unshare gives them at a namespace limit, and EINVAL
// because it gives that when the kernel lacks the kind of namespace.
bool isRefusal(int e) { return e == EPERM || e == EACCES || e == ENOENT || e == ENODEV || e == EINVAL || e == ENOSPC || e == EUSERS; }

bool writeProc(const char *path, const std::string &text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The kernel wants an id map in a single write, so a short write counts as failure and is not
    // continued.
    bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    close(fd);
    return ok;
}

std::string enterPrivateNet()
{
    // Read before unshare: in a new user namespace without a map, getuid and getgid no longer give
    // the outer ids.
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
        // Must come before gid_map, which an unprivileged process may not write while setgroups is
        // allowed. The result is not checked here; the map writes decide.
        writeProc("/proc/self/setgroups", "deny");
        // Maps one id to root inside: for uid 1000 the line is "0 1000 1".
        if (!writeProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return kRefused + err("user namespace id maps");
        return "";
    }
    std::string first = err("user and network namespaces");
    // A process that already has the privilege can still get a network namespace where user
    // namespaces are turned off. The first error is saved above, before this call can replace
    // errno.
    if (unshare(CLONE_NEWNET) == 0)
        return "";
    return kRefused + first + "; " + err("network namespace");
}

int openTun(const char *name, std::string &why)
{
    int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        why = (isRefusal(errno) ? kRefused : "") + err("/dev/net/tun");
        return -1;
    }
    struct ifreq ifr;
    std::memset(&ifr, 0, sizeof ifr);
    // IFF_NO_PI leaves out the extra header, so each read or write on the descriptor is one bare
    // IP packet.
    ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
    if (ioctl(fd, TUNSETIFF, &ifr) < 0) {
        why = (isRefusal(errno) ? kRefused : "") + err(std::string("TUN device ") + name);
        close(fd);
        return -1;
    }
    return fd;
}

// Runs ip(8) with these words; its errors go to our standard error.
bool ip(std::vector<std::string> words, std::string &why)
{
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>("ip"));
        for (auto &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        execvp("ip", argv.data());
        // _exit, so that the forked copy does not run the test process's exit handlers or flush
        // its buffers.
        _exit(127);
    }
    int st = 0;
    // st is the raw wait status, so in the message an exit code of 1 shows as 256.
    if (pid < 0 || waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        why = "ip";
        for (auto &w : words)
            why += " " + w;
        why += " failed (status " + std::to_string(st) + ")";
        return false;
    }
    return true;
}

int configure(const char *name, const char *local, const char *peer, std::string &why)
{
    int fd = openTun(name, why);
    if (fd < 0)
        return -1;
    if (!ip({"link", "set", "dev", name, "mtu", "1024", "up"}, why) ||
        !ip({"addr", "add", local, "peer", peer, "dev", name}, why)) {
        // The device is not persistent, so closing its descriptor also removes it.
        close(fd);
        return -1;
    }
    return fd;
}

// The address must already be on a device in the caller's namespace, or bind fails; child()
// therefore calls configure first.
int boundSocket(int type, const char *addr, int port, std::string &why)
{
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    struct sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)port);
    inet_pton(AF_INET, addr, &sa.sin_addr);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (fd < 0 || bind(fd, (struct sockaddr *)&sa, sizeof sa) < 0 ||
        (type == SOCK_STREAM && listen(fd, 4) < 0)) {
        why = err(std::string("socket on ") + addr);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// The child: a namespace of its own inside ours, "snb" and two sockets
// there, handed to the parent; then it waits for the parent to let go.
[[noreturn]] void child(int ctl)
{
    // Covers a parent that dies without running ~TunNet.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::string why;
    int fds[4] = {-1, -1, -1, -1};
    if (unshare(CLONE_NEWNET) != 0) {
        why = (isRefusal(errno) ? kRefused : "") + err("nested network namespace");
    } else if ((fds[0] = configure("snb", "192.0.2.2", "192.0.2.1", why)) >= 0 &&
               (fds[1] = boundSocket(SOCK_STREAM, "192.0.2.2", 5001, why)) >= 0) {
        fds[2] = boundSocket(SOCK_DGRAM, "192.0.2.2", 5002, why);
    }
    // The steps stop at the first failure, so a valid fds[2] means that all three descriptors are
    // valid.
    int n = fds[2] >= 0 ? 3 : 0;
    char text[256];
    std::snprintf(text, sizeof text, "%s", why.c_str());
    // The terminator is sent too, so the message is never empty; the parent would take a length of
    // 0 for a closed socket.
    struct iovec iov = {text, std::strlen(text) + 1};
    char cbuf[CMSG_SPACE(sizeof(int) * 3)];
    struct msghdr msg;
    std::memset(&msg, 0, sizeof msg);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (n) {
        msg.msg_control = cbuf;
        msg.msg_controllen = CMSG_SPACE(sizeof(int) * n);
        struct cmsghdr *c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * n);
        std::memcpy(CMSG_DATA(c), fds, sizeof(int) * n);
    }
    sendmsg(ctl, &msg, 0);
    char b;
    // Blocks until the parent's end of ctl is closed, when read returns 0.
    while (read(ctl, &b, 1) > 0) {
    }
    _exit(0);
}

}  // namespace

TunNet::~TunNet()
{
    for (int fd : {tunA, tunB, listenB, udpB, ctl})
        if (fd >= 0)
            close(fd);
    if (child > 0) {
        int st;
        // Waits up to about 2 seconds (100 times 20 ms). If the child is reaped here, the next
        // waitpid returns -1 rather than 0, and nothing is killed.
        for (int i = 0; i < 100 && waitpid(child, &st, WNOHANG) == 0; i++)
            usleep(20000);
        if (waitpid(child, &st, WNOHANG) == 0) {
            kill(child, SIGKILL);
            waitpid(child, &st, 0);
        }
    }
}

static void makeIt(TunNet &net);

void makeTunNet(TunNet &net)
{
    makeIt(net);
    // The mark is 9 characters without its terminator. Being part of the text, it also survives
    // the trip from the child process.
    if (net.why.compare(0, sizeof kRefused - 1, kRefused) == 0) {
        net.refused = true;
        net.why.erase(0, sizeof kRefused - 1);
    }
}

// On failure it returns with why set and leaves what was already opened in net, for the destructor
// to release.
static void makeIt(TunNet &net)
{
    if (!(net.why = enterPrivateNet()).empty())
        return;
    if ((net.tunA = configure("sna", "192.0.2.1", "192.0.2.2", net.why)) < 0)
        return;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) < 0) {
        net.why = err("socketpair");
        return;
    }
    net.child = fork();
    if (net.child == 0) {
        // With its own copy of this end open, the child would never see end of file on ctl.
        close(sv[0]);
        child(sv[1]);
    }
    // Lets poll wake at once if the child dies, instead of running out its 10 seconds.
    close(sv[1]);
    net.ctl = sv[0];
    if (net.child < 0) {
        net.why = err("fork");
        return;
    }
    struct pollfd p = {net.ctl, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) {
        net.why = "the namespace child did not answer";
        return;
    }
    // Zeroed and received one byte short, so the text stays terminated even if it was cut.
    char text[256] = "";
    char cbuf[CMSG_SPACE(sizeof(int) * 3)];
    struct iovec iov = {text, sizeof text - 1};
    struct msghdr msg;
    std::memset(&msg, 0, sizeof msg);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = cbuf;
    msg.msg_controllen = sizeof cbuf;
    if (recvmsg(net.ctl, &msg, MSG_CMSG_CLOEXEC) <= 0) {
        net.why = err("namespace child");
        return;
    }
    struct cmsghdr *c = CMSG_FIRSTHDR(&msg);
    if (!c || c->cmsg_type != SCM_RIGHTS || c->cmsg_len != CMSG_LEN(sizeof(int) * 3)) {
        net.why = text[0] ? text : "namespace child sent no descriptors";
        return;
    }
    int fds[3];
    std::memcpy(fds, CMSG_DATA(c), sizeof fds);
    // The order must match fds in child(): device, TCP socket, UDP socket.
    net.tunB = fds[0];
    net.listenB = fds[1];
    net.udpB = fds[2];
}

}  // namespace simnet_test
