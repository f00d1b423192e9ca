// Register, virtual-I/O and console procedures.
#include "brokdInt.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> consoleCounter{0};

ZPX_CORE *coreOf(void *reply) { return (ZPX_CORE *)reply; }

void intResult(void *reply, int32_t v) {
    auto *r = (ZPX_MSG_RESULT *)reply;
    r->val.valueType = V_INT32;
    r->val.value.v_int32 = v;
}

} // namespace

extern "C" {

TS_HANDLER(tsZpxRegsGet) {
    tsMsgErrSet(coreOf(reply), (uint32_t)tgtRegsGet(request, reply));
    return reply;
}

TS_HANDLER(tsZpxRegsSet) {
    tsMsgErrSet(coreOf(reply), (uint32_t)tgtRegsSet(request));
    return reply;
}

TS_HANDLER(tsZpxOpen) {
    auto *in = (ZPX_MSG_OPEN_DESC *)request;
    uint32_t flags = in->flags;
    if (flags & 0x2 || !in->filename) {
        tsMsgErrSet(coreOf(reply), ZPX_ERR_SVR_INVALID_FLAGS);
        return reply;
    }
    int fd = -1;
    if (in->filename[0] == '|') {
        int mode;
        if (flags == 1 || flags == 0x1001)
            mode = 1;
        else if (flags == 0 || flags == 0x1000)
            mode = 0;
        else {
            tsMsgErrSet(coreOf(reply), ZPX_ERR_SVR_INVALID_FLAGS);
            return reply;
        }
        // A command line that arrives from the network runs only when the
        // person who started the server allowed it.
        if (!brokdPipesAllowed()) {
            dornLogWarn("Refused to run \"%s\": the server was not started with -allowPipes\n",
                        in->filename + 1);
            tsMsgErrSet(coreOf(reply), ZPX_ERR_SVR_ACCESS_DENIED);
            return reply;
        }
        FILE *p = popen(in->filename + 1, mode ? "w" : "r");
        if (!p) {
            tsMsgErrSet(coreOf(reply), (uint32_t)(errno ? errno : ENOMEM));
            return reply;
        }
        fd = fileno(p);
        if (tsFdAdd(fd, p, 1, mode, 1, in->filename, 0) != 0) {
            tsMsgErrSet(coreOf(reply), (uint32_t)errno);
            return reply;
        }
    } else {
        // Host files are reached only under the file-system root, opened
        // there in one step that no symbolic link can lead out of; FIFOs,
        // devices and directories are refused without waiting on them.
        // A new file gets permission bits only (never set-user-id,
        // set-group-id or sticky), less the server's umask.
        bool wr = (flags & 0x1001) == 0x1001 || (flags & 0x1);
        bool create = (flags & 0x1400) == 0x1400 || (flags & 0x100);
        int oflags = (wr ? O_WRONLY : O_RDONLY) | (create ? O_CREAT : 0);
        fd = tsfsOpen(in->filename, oflags, in->mode & 0777);
        if (fd < 0) {
            // refusals (outside the root, links, FIFOs, devices) answer
            // access denied, other failures their error number
            tsMsgErrSet(coreOf(reply), errno == EACCES ? ZPX_ERR_SVR_ACCESS_DENIED : (uint32_t)errno);
            return reply;
        }
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            tsMsgErrSet(coreOf(reply), ZPX_ERR_SVR_ACCESS_DENIED);
            return reply;
        }
        if (tsFdAdd(fd, nullptr, 0, wr ? 1 : 0, 1, in->filename, 0) != 0) {
            uint32_t e = (uint32_t)errno;
            close(fd);
            tsMsgErrSet(coreOf(reply), e);
            return reply;
        }
    }
    if (in->channel != 0xffffffffu) {
        TS_VIO_REDIRECT r = {in->channel, TS_VIO_REQ_REDIRECT, fd};
        if (tsVioRedirect(&r) != 0) {
            tsMsgErrSet(coreOf(reply), (uint32_t)errno);
            return reply;
        }
    }
    intResult(reply, fd);
    return reply;
}

TS_HANDLER(tsZpxVioRead) {
    (void)request;
    tsMsgErrSet(coreOf(reply), ZPX_ERR_SVR_SERVICE_NOT_AVAILABLE);
    return reply;
}

TS_HANDLER(tsZpxVioWrite) {
    uint32_t count = 0;
    int rc = tgtVioWrite(request, &count);
    auto *r = (ZPX_MSG_RESULT *)reply;
    r->val.valueType = V_UINT32;
    r->val.value.v_uint32 = count;
    tsMsgErrSet(coreOf(reply), (uint32_t)rc);
    return reply;
}

TS_HANDLER(tsZpxClose) {
    auto *in = (ZPX_MSG_PARAM *)request;
    int fd = in->param.value.v_int32;
    tsFdLock();
    TS_FD *e = tsFdFind(fd);
    if (!e) {
        tsFdUnlock();
        tsMsgErrSet(coreOf(reply), ZPX_ERR_SVR_INVALID_FILE_DESCRIPTOR);
        return reply;
    }
    TS_FD copy = *e;
    copy.name = nullptr;
    if (tsFdRemove(fd) != 0) {
        tsFdUnlock();
        tsMsgErrSet(coreOf(reply), (uint32_t)errno);
        return reply;
    }
    tsFdUnlock();
    if (copy.serverOpened) {
        if (copy.isPipe && copy.stream) {
            if (pclose(copy.stream) == -1) {
                int e2 = errno;
                fprintf(stderr, "Cannot close pipe: %s\n", strerror(e2));
                tsMsgErrSet(coreOf(reply), (uint32_t)e2);
            }
        } else if (close(fd) != 0) {
            tsMsgErrSet(coreOf(reply), (uint32_t)errno);
        }
    }
    return reply;
}

TS_HANDLER(tsZpxVioCtl) {
    auto *in = (ZPX_MSG_VIO_CTL_DESC *)request;
    if (in->request != VIO_REDIRECT) {
        tsMsgErrSet(coreOf(reply), ZPX_ERR_SVR_EINVAL);
        return reply;
    }
    TS_VIO_REDIRECT r = {in->channel, in->request, (int32_t)in->arg};
    if (tsVioRedirect(&r) != 0)
        tsMsgErrSet(coreOf(reply), (uint32_t)errno);
    return reply;
}

TS_HANDLER(tsZpxVioFileList) {
    (void)request;
    auto *out = (ZPX_MSG_VIO_FILE_LIST *)reply;
    void *chain = nullptr;
    if (tsFdListGet(&chain) != 0)
        tsMsgErrSet(coreOf(reply), (uint32_t)errno);
    out->pVioFileList = (ZPX_VIO_FILE_DESC *)chain;
    return reply;
}

TS_HANDLER(tsZpxVioChanGet) {
    (void)request;
    int c = tsVioChannelGet();
    if (c == -1)
        tsMsgErrSet(coreOf(reply), (uint32_t)errno);
    else
        intResult(reply, c);
    return reply;
}

TS_HANDLER(tsZpxVioChanRelease) {
    auto *in = (ZPX_MSG_PARAM *)request;
    if (tsVioChannelRelease(in->param.value.v_int32) == -1)
        tsMsgErrSet(coreOf(reply), (uint32_t)errno);
    return reply;
}

TS_HANDLER(tsZpxConsoleCreate) {
    auto *in = (ZPX_MSG_CONSOLE_DESC *)request;
    auto *out = (ZPX_MSG_CONSOLE_DESC *)reply;
    char nameBuf[64];
    const char *name = in->consDesc.name;
    if (!name) {
        snprintf(nameBuf, sizeof nameBuf, "target console%d", ++consoleCounter);
        name = nameBuf;
    }
    pid_t pid = -1;
    int fd = ptyBindToXterm(in->consDesc.display, name, &pid);
    if (fd < 0) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_CANT_START_CONSOLE);
        return reply;
    }
    if (ptySetRaw(fd) != 0 || tsFdAdd(fd, nullptr, 0, 2, 1, name, pid) != 0) {
        tsMsgErrSet(&out->zpxCore, (uint32_t)errno);
        return reply;
    }
    out->consDesc.fdIn = out->consDesc.fdOut = (uint32_t)fd;
    out->consDesc.pid = (uint32_t)pid;
    out->consDesc.name = dupText(name);
    out->consDesc.display = dupText(in->consDesc.display);
    return reply;
}

TS_HANDLER(tsZpxConsoleKill) {
    auto *in = (ZPX_MSG_PARAM *)request;
    pid_t pid = (pid_t)in->param.value.v_int32;
    if (pid <= 1) {
        tsMsgErrSet(coreOf(reply), ZPX_ERR_SVR_INVALID_CONSOLE);
        return reply;
    }
    // Only a console this server started is signalled: the lookup comes
    // before the signal.
    tsFdLock();
    TS_FD *e = tsFdFindByAddlInfo(pid);
    if (!e) {
        tsFdUnlock();
        tsMsgErrSet(coreOf(reply), ZPX_ERR_SVR_INVALID_CONSOLE);
        return reply;
    }
    if (kill(pid, SIGQUIT) != 0) {
        tsFdUnlock();
        tsMsgErrSet(coreOf(reply), ZPX_ERR_SVR_INVALID_CONSOLE);
        return reply;
    }
    int fd = e->fd;
    tsFdVcRemove(fd);
    close(fd);
    tsFdRemove(fd);
    tsFdUnlock();
    return reply;
}

} // extern "C"
