// Events, virtual I/O, host files, pipes, consoles, commands, added
// services and the serial line of the target server.
#include "celvane/brokdTest.h"

#include <agentlink.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

using namespace brokdtest;

namespace {

TEST_F(Server, EventsReachToolsByPatternAndNotificationSocket)
{
    ASSERT_TRUE(rig.up());
    Tool sender, all, filtered;
    ASSERT_TRUE(sender.attach(rig.fullName(), "sender"));
    ASSERT_TRUE(all.attach(rig.fullName(), "all"));
    ASSERT_TRUE(filtered.attach(rig.fullName(), "filtered"));
    sender.drain();
    all.drain();
    filtered.drain();
    ZPX_MSG_EVENT_REG_DESC reg{};
    reg.evtRegExp = const_cast<char *>("^MINE ");
    ZPX_MSG_RESULT r{};
    ASSERT_EQ(filtered.call(101, reg, r), 0u);
    reg.evtRegExp = const_cast<char *>("(");
    EXPECT_EQ(filtered.call(101, reg, r), 0x10007u);

    for (const char *line : {"MINE one", "OTHER two", "MINE three"}) {
        ZPX_MSG_EVENT_DESC ev{};
        ev.eventDesc.event = const_cast<char *>(line);
        ASSERT_EQ(sender.call(103, ev, r), 0u);
    }
    // The sender does not get its own lines; the filtered tool only the
    // lines its pattern matches; the list form takes them all at once.
    EXPECT_EQ(sender.drain(), std::vector<std::string>{});
    EXPECT_EQ(filtered.drain(), (std::vector<std::string>{"MINE one", "MINE three"}));
    ZPX_MSG_PARAM p{};
    p.param.valueType = V_UINT32;
    p.param.value.v_uint32 = 0xffffffff;
    ZPX_MSG_EVENT_LIST l{};
    ASSERT_EQ(all.call(104, p, l), 0u);
    std::vector<std::string> got;
    for (ZPX_EVENT_NODE *n = l.pEventList; n; n = n->pNext)
        got.push_back(n->event.event);
    all.release(104, l);
    EXPECT_EQ(got, (std::vector<std::string>{"MINE one", "OTHER two", "MINE three"}));

    // Text the target raises reaches the tools as it is.
    EXPECT_EQ(sender.command("event MINE from target"), 0u);
    EXPECT_NE(all.waitEvent("MINE from target"), "");
    EXPECT_NE(filtered.waitEvent("MINE from target"), "");
    // Unregistering the pattern lets everything through again.
    reg.evtRegExp = const_cast<char *>("^MINE ");
    ASSERT_EQ(filtered.call(102, reg, r), 0u);
    EXPECT_EQ(sender.command("event OTHER again"), 0u);
    EXPECT_NE(filtered.waitEvent("OTHER again"), "");

    // An identifier that no tool holds.
    ZPX_MSG_TOOL_ID in{};
    in.zpxCore.objId = 0x4242;
    ZPX_MSG_EVENT_DESC out{};
    zpxExchange(all.ex, ZPX_EVENT_GET, &in, &out);
    EXPECT_EQ(out.zpxCore.errCode, 0x10018u);
    zpxExchangeFree(all.ex, ZPX_EVENT_GET, &out);

    // Asynchronous notification: the server connects back to our socket
    // and writes each line as it is queued; a foreign address is refused.
    all.drain();
    NotifyListener n;
    ASSERT_NE(n.port, 0);
    EXPECT_EQ(all.command("zpxAsyncNotifyEnable 10.1.2.3 " + std::to_string(n.port)), 0x10015u);
    EXPECT_EQ(all.command("zpxAsyncNotifyEnable nonsense 80"), 0x10015u);
    ASSERT_TRUE(n.enable(all));
    ZPX_MSG_EVENT_DESC ev{};
    ev.eventDesc.event = const_cast<char *>("PUSHED line");
    ASSERT_EQ(sender.call(103, ev, r), 0u);
    EXPECT_EQ(n.readUntil("\n"), "PUSHED line\n");
    EXPECT_EQ(all.command("zpxAsyncNotifyDisable"), 0u);
}


class ServerIo : public Server {};

TEST_F(ServerIo, VirtualIoBothWaysAndHostFilesUnderTheRoot)
{
    TempDir root;
    ASSERT_TRUE(rig.up({"-R", root.path()}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "vio"));

    auto open = [&](const char *name, uint32_t flags, uint32_t channel, int32_t *fd) {
        ZPX_MSG_OPEN_DESC o{};
        o.filename = const_cast<char *>(name);
        o.flags = flags;
        o.mode = 0644;
        o.channel = channel;
        ZPX_MSG_RESULT r{};
        uint32_t e = t.call(60, o, r);
        if (fd)
            *fd = r.val.value.v_int32;
        return e;
    };
    // Target output on channel 5 lands in a host file created under the root.
    int32_t fd = -1;
    ASSERT_EQ(open("out.txt", 0x1401, 5, &fd), 0u);
    EXPECT_GE(fd, 0);
    ASSERT_EQ(t.command("vio 5 hello from target"), 0u);
    std::string content;
    for (int i = 0; i < 100 && content.empty(); i++) {
        std::this_thread::sleep_for(milliseconds(50));
        content = readFile(root.file("out.txt"));
    }
    EXPECT_EQ(content, "hello from target\n");
    // Output on a channel nobody redirected reaches the tools as a line
    // with the bytes as additional data.
    ASSERT_EQ(t.command("vio 9 loose"), 0u);
    EXPECT_NE(t.waitEvent("ZPX_EVENT_VIO_WRITE 0x9 0x6"), "");

    // Host to target: the bytes wait in the channel's input queue.
    ZPX_MSG_VIO_COPY_DESC w{};
    w.channel = 6;
    w.maxBytes = 4;
    w.baseAddr = const_cast<char *>("ping");
    ZPX_MSG_RESULT wr{};
    ASSERT_EQ(t.call(62, w, wr), 0u);
    EXPECT_EQ(wr.val.value.v_uint32, 4u);
    std::string queued;
    ASSERT_EQ(t.command("vioin 6", &queued), 0u);
    EXPECT_NE(queued.find("ping"), std::string::npos) << queued;

    // A file opened for reading feeds its channel on the target.
    {
        std::ofstream(root.file("in.txt")) << "typed";
    }
    int32_t infd = -1;
    ASSERT_EQ(open("in.txt", 0x1000, 7, &infd), 0u);
    for (int i = 0; i < 100; i++) {
        t.command("vioin 7", &queued);
        if (queued.find("typed") != std::string::npos)
            break;
        std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_NE(queued.find("typed"), std::string::npos) << queued;

    // The descriptor list, close, and a second close.
    ZPX_MSG_TOOL_ID ti{};
    ZPX_MSG_VIO_FILE_LIST fl{};
    ASSERT_EQ(t.call(65, ti, fl), 0u);
    int n = 0;
    for (ZPX_VIO_FILE_DESC *f = fl.pVioFileList; f; f = f->next)
        n += std::string(f->name) == "out.txt" && f->channel == 5;
    EXPECT_EQ(n, 1);
    t.release(65, fl);
    EXPECT_EQ(t.param(63, (uint32_t)fd), 0u);
    EXPECT_EQ(t.param(63, (uint32_t)fd), 0x10006u);

    // Refusals: names that leave the root, a symbolic link, command pipes
    // without -allowPipes, the read-write bit, and VIO reads.
    EXPECT_EQ(open("../escape.txt", 0x1401, 0xffffffff, nullptr), 0x10015u);
    symlink("/etc/passwd", root.file("link").c_str());
    EXPECT_EQ(open("link", 0x1000, 0xffffffff, nullptr), 0x10015u);
    EXPECT_EQ(open("|touch /tmp/should-not-exist", 0, 0xffffffff, nullptr), 0x10015u);
    EXPECT_EQ(open("|true", 0x1400, 0xffffffff, nullptr), 0x10005u);
    EXPECT_EQ(open("x", 0x2, 0xffffffff, nullptr), 0x10005u);
    ZPX_MSG_VIO_COPY_DESC vr{}, vout{};
    vr.channel = 5;
    EXPECT_EQ(t.call(61, vr, vout), 0x10017u);
    t.release(61, vout);

    // Channels are handed out from 3 on and given back.
    uint32_t ch = 0;
    ASSERT_EQ(t.call(66, ti, wr), 0u);
    ch = wr.val.value.v_uint32;
    EXPECT_EQ(ch, 3u);
    EXPECT_EQ(t.param(67, ch), 0u);
    EXPECT_EQ(t.param(67, ch), 0x10007u);

    // Console kill signals only consoles the server started.
    EXPECT_EQ(t.param(116, 1), 0x10009u);
    EXPECT_EQ(t.param(116, (uint32_t)getpid()), 0x10009u);
}


TEST_F(ServerIo, CommandPipesRunOnlyWhenAllowed)
{
    TempDir root;
    ASSERT_TRUE(rig.up({"-R", root.path(), "-allowPipes"}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "pipes"));
    std::string cmd = "|cat > " + root.file("piped.txt");
    ZPX_MSG_OPEN_DESC o{};
    o.filename = const_cast<char *>(cmd.c_str());
    o.flags = 0x1001;
    o.channel = 8;
    ZPX_MSG_RESULT r{};
    ASSERT_EQ(t.call(60, o, r), 0u);
    int fd = r.val.value.v_int32;
    ASSERT_EQ(t.command("vio 8 through a pipe"), 0u);
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_EQ(t.param(63, (uint32_t)fd), 0u);   // waits for the command
    EXPECT_EQ(readFile(root.file("piped.txt")), "through a pipe\n");
}


TEST_F(Server, CommandsLogFilesAndKillWords)
{
    ASSERT_TRUE(rig.up());
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "cmd"));
    std::string answer;
    // Free text goes to the agent.
    ASSERT_EQ(t.command("sym add3", &answer), 0u);
    EXPECT_EQ(strtoul(answer.c_str(), nullptr, 0), symbol("add3"));
    ASSERT_EQ(t.command("zpxTargetIpAddressGet", &answer), 0u);
    EXPECT_EQ(answer, "127.0.0.1");
    EXPECT_EQ(t.command("zpxObjKillNow"), 0x10017u);
    // A word nobody knows: the target link's own answer comes back.
    ASSERT_EQ(t.command("frobnicate now", &answer), 0u);
    EXPECT_EQ(answer, "unknown command");

    // Request logs named by a tool live under the server's log directory.
    ASSERT_EQ(t.command("zpxLoggingOn mine.log 0x10000 ZPX_EVENT_GET"), 0u);
    EXPECT_EQ(t.command("zpxLoggingOn other.log"), 0x1000eu);
    ASSERT_EQ(t.command("sym square"), 0u);
    ASSERT_EQ(t.command("zpxLoggingOff"), 0u);
    std::string log = readFile(rig.dir.path() + "/.zorvan/log/mine.log");
    EXPECT_NE(log.find("ZPX_COMMAND_SEND"), std::string::npos);
    EXPECT_NE(log.find("sym square"), std::string::npos);
    EXPECT_EQ(t.command("zpxLoggingOn /tmp/anywhere.log"), 0x10015u);
    EXPECT_EQ(t.command("zpxLoggingOn ../up.log"), 0x10015u);
    symlink("/tmp", (rig.dir.path() + "/.zorvan/log/sneaky").c_str());
    EXPECT_EQ(t.command("zpxLoggingOn sneaky/x.log"), 0x10015u);
    // a log directory others may write into is not used
    std::string logDir = rig.dir.path() + "/.zorvan/log";
    ASSERT_EQ(chmod(logDir.c_str(), 0777), 0);
    EXPECT_EQ(t.command("zpxLoggingOn open.log"), 0x10015u);
    EXPECT_NE(access((logDir + "/open.log").c_str(), F_OK), 0);
    ASSERT_EQ(chmod(logDir.c_str(), 0700), 0);

    // Kill with an unknown request word keeps the server; destroy ends it.
    ZPX_MSG_KILL_DESC k{};
    k.request = 3;
    ZPX_MSG_RESULT r{};
    EXPECT_EQ(t.call(120, k, r), 0x10007u);
    EXPECT_TRUE(rig.server->running());
    k.request = ZPX_OBJ_KILL_DESTROY;
    EXPECT_EQ(t.call(120, k, r), 0u);
    int st = rig.server->wait(milliseconds(15000));
    ASSERT_NE(st, -1);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_TRUE(rig.waitRegistered(false));
}


TEST_F(Server, ServiceAddLoadsOnlyFromThePluginDirectory)
{
    TempDir svc;
    std::string plugin = buildBase() + "/host/tests/brokd_echo_svc.so";
    ASSERT_EQ(system(("cp " + plugin + " " + svc.file("echo.so")).c_str()), 0);
    ASSERT_TRUE(rig.up({"-svcDir", svc.path()}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "svc"));

    auto add = [&](const char *file, uint32_t *number) {
        return t.serviceAdd(file, "echoHandler", "echoIn", "echoOut", number);
    };
    // Paths and files outside the directory are refused before anything
    // is loaded.
    EXPECT_EQ(add(plugin.c_str(), nullptr), 0x10015u);
    EXPECT_EQ(add("../echo.so", nullptr), 0x10015u);
    EXPECT_EQ(add("missing.so", nullptr), 0x10064u);
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(add("echo.so", &n1), 0u);
    EXPECT_EQ(n1, 301u);
    ASSERT_EQ(add("echo.so", &n2), 0u);
    EXPECT_EQ(n2, 302u);

    ZPX_MSG_PARAM in{};
    in.zpxCore = *zpxMsgCoreGet(t.h);
    in.param.valueType = V_UINT32;
    in.param.value.v_uint32 = 41;
    ZPX_MSG_RESULT out{};
    ASSERT_EQ(zpxExchangeRaw(t.ex, 301, (ZPX_XDR_RTN)xdr_ZPX_MSG_PARAM, &in,
                             (ZPX_XDR_RTN)xdr_ZPX_MSG_RESULT, &out), 0);
    EXPECT_EQ(out.val.value.v_uint32, 42u);
}


TEST_F(Server, ConsolesAreNamedCountedAndKilledByTheirRecord)
{
    Xvfb x;
    // -Console starts one at once, with the target's global I/O on it.
    ASSERT_TRUE(rig.up({"-C", "-redirectIO", "-display", x.display()}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "consoles"));
    std::vector<uint32_t> pids;
    for (const char *want : {"target console1", "target console2"}) {
        ZPX_MSG_CONSOLE_DESC in{}, out{};
        in.consDesc.display = const_cast<char *>(x.display().c_str());
        ASSERT_EQ(t.call(115, in, out), 0u);
        EXPECT_EQ(std::string(out.consDesc.name ? out.consDesc.name : ""), want);
        EXPECT_EQ(out.consDesc.fdIn, out.consDesc.fdOut);
        EXPECT_GT(out.consDesc.pid, 1u);
        pids.push_back(out.consDesc.pid);
        t.release(115, out);
    }
    ZPX_MSG_TOOL_ID ti{};
    ZPX_MSG_VIO_FILE_LIST fl{};
    ASSERT_EQ(t.call(65, ti, fl), 0u);
    int consoles = 0, startup = 0;
    for (ZPX_VIO_FILE_DESC *f = fl.pVioFileList; f; f = f->next) {
        consoles += f->addlInfo == pids[0] || f->addlInfo == pids[1];
        startup += std::string(f->name) == rig.fullName() && f->channel == 2;
    }
    t.release(65, fl);
    EXPECT_EQ(consoles, 2);
    EXPECT_EQ(startup, 1);
    // Killing a console removes its descriptor; killing it again finds no
    // console and signals nothing.
    EXPECT_EQ(t.param(116, pids[0]), 0u);
    EXPECT_EQ(t.param(116, pids[0]), 0x10009u);
    // A display nobody serves: the terminal cannot start.
    ZPX_MSG_CONSOLE_DESC bad{}, bout{};
    bad.consDesc.display = const_cast<char *>(":9999");
    bad.consDesc.name = const_cast<char *>("nowhere");
    EXPECT_EQ(t.call(115, bad, bout), 0x10008u);
    t.release(115, bout);
}


TEST_F(Server, SerialBackEndTakesItsOwnOptionsAndServes)
{
    std::string socat;
    if (FILE *p = popen("command -v socat", "r")) {
        char buf[256] = "";
        if (fgets(buf, sizeof buf, p))
            socat = std::string(buf, strcspn(buf, "\n"));
        pclose(p);
    }
    ASSERT_FALSE(socat.empty()) << "no socat (a peer that setup installs)";
    // A pseudo-terminal pair stands for the serial line.
    TempDir line;
    Process wire("socat", {socat, "pty,raw,echo=0,link=" + line.file("target"),
                           "pty,raw,echo=0,link=" + line.file("host")});
    wire.start();
    for (int i = 0; i < 100 && access(line.file("host").c_str(), F_OK) != 0; i++)
        std::this_thread::sleep_for(milliseconds(50));
    ASSERT_EQ(access(line.file("target").c_str(), F_OK), 0);
    ASSERT_TRUE(rig.startRegistry());
    ASSERT_TRUE(rig.startSim({"-noudp", "-tty", line.file("target")}));
    // "-B zdbserial" before parsing: the serial back end's -device row
    // takes the line.
    ASSERT_TRUE(rig.startServer({"-B", "zdbserial", "-d", line.file("host")}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "serial"));
    ZPX_MSG_TOOL_ID in{};
    ZPX_MSG_TS_INFO info{};
    ASSERT_EQ(t.call(ZPX_TS_INFO_GET, in, info), 0u);
    EXPECT_EQ(info.tgtLink.type, 2u);
    EXPECT_EQ(info.tgtLink.speed, 9600u);
    EXPECT_EQ(info.tgtInfo.agentInfo.mtu, 1500u);
    t.release(ZPX_TS_INFO_GET, info);
    // A block larger than one serial frame.
    std::string data(5000, '\0');
    for (size_t i = 0; i < data.size(); i++)
        data[i] = char(i * 13);
    ASSERT_EQ(t.write(0x200000, data), 0u);
    std::string got;
    ASSERT_EQ(t.read(0x200000, (uint32_t)data.size(), got), 0u);
    EXPECT_EQ(got, data);
}



// The line as the server leaves it, read on the other side of a pseudo-
// terminal pair that the test makes (the master reports the settings of
// the side the server opened): the speed of -b (9600 without it), raw
// bytes, the wait per byte that -Bt gives and the flow control of -hfc.
// The line starts cooked and at 1200 bit/s, a speed no case asks for.
TEST_F(Server, SerialLineTakesTheSpeedAndModesAsked)
{
    struct Case {
        std::vector<std::string> args;
        speed_t speed;
        cc_t vtime;   // tenths of a second
        bool rtscts;
    } cases[] = {
        {{}, B9600, 10, false},
        {{"-b", "150"}, B150, 10, false},
        {{"-bps", "19200", "-Bt", "3"}, B19200, 30, false},
        {{"-b", "38400", "-hfc"}, B38400, 10, true},
    };
    ASSERT_TRUE(rig.startRegistry());
    for (const Case &c : cases) {
        std::string what;
        for (const std::string &a : c.args)
            what += a + " ";
        SCOPED_TRACE(what);
        struct Master {
            int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            ~Master()
            {
                if (fd >= 0)
                    close(fd);
            }
        } m;
        ASSERT_GE(m.fd, 0) << strerror(errno);
        ASSERT_EQ(grantpt(m.fd), 0);
        ASSERT_EQ(unlockpt(m.fd), 0);
        std::string slave = ptsname(m.fd);
        struct termios before {};
        ASSERT_EQ(tcgetattr(m.fd, &before), 0);
        before.c_lflag |= ICANON | ECHO;
        before.c_oflag |= OPOST;
        before.c_cflag &= ~(CLOCAL | CRTSCTS);
        cfsetispeed(&before, B1200);
        cfsetospeed(&before, B1200);
        ASSERT_EQ(tcsetattr(m.fd, TCSANOW, &before), 0);

        std::vector<std::string> args = {"-B", "zdbserial", "-d", slave};
        args.insert(args.end(), c.args.begin(), c.args.end());
        rig.server = rig.makeServer(args);
        rig.server->start();
        // The first frame on the line comes after the settings.
        struct pollfd p = {m.fd, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 20000), 1) << rig.server->log();
        unsigned char frame[2] = {};
        ASSERT_EQ(read(m.fd, frame, 2), 2);
        EXPECT_EQ(frame[0], 0xC0);   // SLIP's END, then the IPv4 header
        EXPECT_EQ(frame[1], 0x45);
        struct termios got {};
        ASSERT_EQ(tcgetattr(m.fd, &got), 0);
        EXPECT_EQ(cfgetospeed(&got), c.speed);
        EXPECT_EQ(cfgetispeed(&got), c.speed);
        EXPECT_EQ(got.c_lflag, 0u);
        EXPECT_EQ(got.c_oflag, 0u);
        EXPECT_EQ(got.c_iflag, 0u);
        EXPECT_EQ(got.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_TRUE(got.c_cflag & CLOCAL);
        EXPECT_EQ((got.c_cflag & CRTSCTS) != 0, c.rtscts);
        EXPECT_EQ(got.c_cc[VMIN], 0);
        EXPECT_EQ(got.c_cc[VTIME], c.vtime);
        rig.server->stop();
    }
}

}  // namespace
