// zdbserial: the back end that reaches the target agent over a host serial
// line, each RPC message in a SLIP frame behind a fixed IPv4/UDP header.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "agentlink.h"
#include "clnttty.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

char *pTtyDevName = (char *)"/dev/ttya";
int baudRate = 9600;
int timeout = 1;
int recallNum = 3;
int hardFlowControl = 0;

FLAG_DESC zdbserialFlags[] = {
    {"-bps", "-b", flagInt, &baudRate, "-b[ps] bit/s\t\tHost tty device speed.   (default 9600)."},
    {"-device", "-d", flagName, &pTtyDevName,
     "-d[evice] device\tHost tty device to use.  (default /dev/ttya)."},
    {"-Btimeout", "-Bt", flagInt, &timeout,
     "-Bt[imeout] value\tZDB Serial Backend request timeout (default 1 sec)."},
    {"-Bresend", "-Br", flagInt, &recallNum,
     "-Br[esend] number\tZDB Serial Backend request re-send number (default 3)."},
    {"-hfc", nullptr, flagBool, &hardFlowControl, "-hfc\t\t\tInclude hardware flow control."},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const struct {
    int rate;
    speed_t constant;
} speedTable[] = {
    {150, B150},     {300, B300},     {600, B600},   {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600}, {19200, B19200}, {38400, B38400},
    {0, 0},
};

const unsigned char END = 0xC0, ESC = 0xDB, ESC_END = 0xDC, ESC_ESC = 0xDD;

int ttySend(int fd, const char *msg, int len)
{
    unsigned char hdr[CLNTTTY_HDR_LEN];
    clnttty_header(hdr);
    // Worst case: END, every byte escaped, END.
    size_t cap = 2 * (size_t)(CLNTTTY_HDR_LEN + len) + 2;
    unsigned char *frame = (unsigned char *)malloc(cap);
    if (frame == nullptr)
        return 0;
    size_t n = 0;
    frame[n++] = END;
    auto put = [&](unsigned char c) {
        if (c == END) {
            frame[n++] = ESC;
            frame[n++] = ESC_END;
        } else if (c == ESC) {
            frame[n++] = ESC;
            frame[n++] = ESC_ESC;
        } else {
            frame[n++] = c;
        }
    };
    for (int i = 0; i < CLNTTTY_HDR_LEN; i++)
        put(hdr[i]);
    for (int i = 0; i < len; i++)
        put((unsigned char)msg[i]);
    frame[n++] = END;
    size_t done = 0;
    for (int call = 0; call < 8 && done < n; call++) {
        ssize_t w = write(fd, frame + done, n - done);
        if (w < 0) {
            int e = errno;
            dornLogErr("\nclnttty_send: write failed\n");
            free(frame);
            errno = e;
            return 0;
        }
        done += (size_t)w;
    }
    free(frame);
    if (done < n) {
        dornLogErr("\nclnttty_send: didn't send all bytes\n");
        errno = EIO;
        return 0;
    }
    return len;
}

// Reads one byte; 1, 0 on the line's VTIME running out, -1 on a line error.
int readByte(int fd, unsigned char *c)
{
    for (;;) {
        ssize_t r = read(fd, c, 1);
        if (r == 1)
            return 1;
        if (r < 0 && errno == EINTR)
            continue;
        return r == 0 ? 0 : -1;
    }
}

int ttyRcv(int fd, char *buf, int cap)
{
    int count = 0;   // frame bytes received (header and message)
    for (;;) {
        unsigned char c;
        int r = readByte(fd, &c);
        if (r <= 0) {
            if (r < 0 && errno != EAGAIN) {
                // The line itself failed (hung up): not worth waiting on.
                return -1;
            }
            dornLogErr("clnttty_rcv: read timed out\n");
            return 0;
        }
        if (c == END) {
            if (count == 0)
                continue;   // frame start, or repeated END between frames
            if (count <= CLNTTTY_HDR_LEN)
                return 0;   // no message
            return count - CLNTTTY_HDR_LEN;
        }
        if (c == ESC) {
            r = readByte(fd, &c);
            if (r <= 0) {
                // The byte after ESC never came: report nothing rather than
                // a frame we do not have.
                dornLogErr("clnttty_rcv: read timed out\n");
                return r < 0 && errno != EAGAIN ? -1 : 0;
            }
            if (c == ESC_END)
                c = END;
            else if (c == ESC_ESC)
                c = ESC;
            else
                dornLogErr("clnttty_rcv: bad escape sequence\n");
        }
        if (count >= CLNTTTY_HDR_LEN)
            buf[count - CLNTTTY_HDR_LEN] = (char)c;
        count++;
        if (count >= cap + CLNTTTY_HDR_LEN) {
            dornLogErr("clnttty_rcv: no end of frame in input\n");
            return cap;
        }
    }
}

void ttyClose(int fd) { close(fd); }

const clnttty_link serialLink = {ttySend, ttyRcv, ttyClose};

}  // namespace

EXPORT int clnttty_BaudConstGet(int bitRate)
{
    for (int i = 0; speedTable[i].rate != 0; i++)
        if (speedTable[i].rate == bitRate)
            return (int)speedTable[i].constant;
    return -1;
}

EXPORT int clnttty_open(const char *device, int bitRate, int flowControl, struct timeval wait)
{
    static const char *const prefixes[] = {"", "/dev/", "/dev/tty"};
    int fd = -1, asGiven = 0;
    for (const char *prefix : prefixes) {
        std::string name = std::string(prefix) + device;
        fd = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0)
            break;
        if (*prefix == '\0')
            asGiven = errno;
    }
    // The reason is the one of the name as the user gave it: "/dev/tty"
    // before "/dev/ttyS9" or a path gives ENOTDIR or ENOENT of a name
    // nobody typed.
    if (fd < 0) {
        errno = asGiven;
        return -1;
    }
    struct termios t;
    if (tcgetattr(fd, &t) != 0) {
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    t.c_iflag = 0;
    t.c_oflag = 0;
    t.c_lflag = 0;
    t.c_cflag = CS8 | CREAD | CLOCAL;
    if (flowControl) {
        t.c_cflag |= CRTSCTS;
        int bits = TIOCM_DTR;
        ioctl(fd, TIOCMBIS, &bits);
    }
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = (cc_t)((wait.tv_sec * 10) & 0xff);
    // A rate the line does not take would leave it at whatever speed it
    // had, and every request would then time out with no hint why.
    int speed = clnttty_BaudConstGet(bitRate);
    if (speed == -1) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    cfsetispeed(&t, (speed_t)speed);
    cfsetospeed(&t, (speed_t)speed);
    tcsetattr(fd, TCSAFLUSH, &t);
    return fd;
}

EXPORT CLIENT *clnttty_bufcreate(rpcprog_t prog, rpcvers_t vers, struct timeval wait,
                                 const char *device, int bitRate, int flowControl,
                                 unsigned sendsz, unsigned recvsz)
{
    int fd = clnttty_open(device, bitRate, flowControl, wait);
    if (fd < 0) {
        int e = errno;
        dornLogErr("clnttty_bufcreate can't open %s\n", device);
        rpc_createerr.cf_stat = RPC_SYSTEMERROR;
        rpc_createerr.cf_error.re_errno = e;
        return nullptr;
    }
    CLIENT *h = clnttty_bufcreate_fd(fd, &serialLink, prog, vers, wait, sendsz, recvsz);
    if (h == nullptr)
        close(fd);
    return h;
}

EXPORT CLIENT *clnttty_create(const char *device, int bitRate, int flowControl, rpcprog_t prog,
                              rpcvers_t vers, struct timeval wait)
{
    return clnttty_bufcreate(prog, vers, wait, device, bitRate, flowControl, CLNTTTY_BUFSIZE,
                             CLNTTTY_BUFSIZE);
}

EXPORT FLAG_DESC *zdbserialFlagsGet(void) { return zdbserialFlags; }

EXPORT STATUS zdbserialInitialize(char *tgtName, BKEND_DESC *pDesc, BKEND_LINK_DESC *pLink)
{
    (void)tgtName;   // the line comes from -device
    // Refused before the line is opened, with the rates it takes: the line
    // cannot be set to any other.
    if (clnttty_BaudConstGet(baudRate) == -1) {
        std::string rates;
        for (int i = 0; speedTable[i].rate != 0; i++)
            rates += " " + std::to_string(speedTable[i].rate);
        dornLogErr("-bps %d is not a speed the serial line takes: give one of%s.\n", baudRate,
                   rates.c_str());
        errnoSet(BKEND_ERR_INVALID_DEVICE);
        return ERROR;
    }
    struct timeval wait = {timeout, 0};
    int attempts = recallNum > 0 ? recallNum : 1;
    CLIENT *h = nullptr;
    for (int i = 0; i < attempts && h == nullptr; i++)
        h = clnttty_create(pTtyDevName, baudRate, hardFlowControl, ZDB_PROG, ZDB_VERS, wait);
    if (h == nullptr) {
        dornLogErr("%s\n", clnt_spcreateerror("zdbserial backend client create"));
        errnoSet(BKEND_ERR_INVALID_DEVICE);
        return ERROR;
    }
    rpcCoreInit(h, timeout, recallNum, pDesc);
    pDesc->name = "ZDB Agent across serial line";
    pDesc->linkType = BKEND_LINK_SERIAL;
    pDesc->linkSpeed = baudRate;
    pLink->flags = BKEND_LINK_FLAGS;
    pLink->version = 1;
    pLink->coreValue = pDesc->coreValue;
    return OK;
}
