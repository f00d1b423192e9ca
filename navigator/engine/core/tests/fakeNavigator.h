// A scripted navigator for tests of the engine kstrndb: it plays the
// navigator's side of the three local sockets and the transfer file,
// written from the wire rules alone (it shares no code with the engine).
//
// Records: a 32-byte name field (NUL-terminated name), then the payload;
// one record per send and per receive on AF_UNIX SOCK_SEQPACKET sockets.
// The navigator listens on the out path; the engine listens on the in and
// control paths. All three live in a private 0700 run directory.
#pragma once

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fakenav {

using namespace celvane::test;
using std::chrono::milliseconds;

struct Record {
    std::string name;      // up to the first NUL of the name field
    std::string payload;   // every byte after the name field
    size_t size = 0;       // the whole record as received
    // A length-prefixed text ("%06d;" text ";" spare): the text.
    std::string lpText() const
    {
        if (payload.size() < 9 || payload[6] != ';')
            return "<not a length-prefixed text: " + payload + ">";
        size_t n = std::stoul(payload.substr(0, 6));
        if (payload.size() < 7 + n + 1)
            return "<short length-prefixed text>";
        return payload.substr(7, n);
    }
};

// The names of the message keys, for writing a language directory.
inline const std::vector<std::string> &messageKeys()
{
    static const std::vector<std::string> keys = {
        "MM_ArraySize0", "MM_AttachingToProcess", "MM_AttemptToEditNonexistentBreakpoint",
        "MM_AutosBrowserOutOfScope", "MM_Continuing", "MM_ExeAlreadyCompleted", "MM_ExeNotExecuting",
        "MM_FailedToLoad", "MM_GlobalClassError", "MM_GlobalClassRepresentsGlobalScope", "MM_InternalError",
        "MM_InternalErrorMsgOutOfRange", "MM_InternalFaultBadId", "MM_InternalProcessingError",
        "MM_InvalidDataViewId", "MM_InvalidId", "MM_InvalidMessageId", "MM_InvalidRepetitionCount",
        "MM_InvalidReplacementValue", "MM_InvalidThread", "MM_IsADuplicateClusterName", "MM_Loading",
        "MM_MemberPartOfCurrentObject", "MM_MonitorError", "MM_NoExeSpecified", "MM_NoFilterInstalled",
        "MM_NoInputSuppliedForExpressionEvaluator", "MM_NotAnObjectOrObjectPointer", "MM_ObjectDoesNotExist",
        "MM_ObjectNoLongerExists", "MM_ObjectNotDeleted", "MM_ObjectNotFound", "MM_OutOfMemoryRunTerminated",
        "MM_Reading", "MM_Reloading", "MM_SourceViewNotAvailableUntilMainCalled", "MM_TransferAreaError",
        "MM_TransmissionError", "MM_UnableToFindBreakpoint", "MM_UnableToFindFunction",
        "MM_UnableToFindLineInFile", "MM_UnableToFindStartline", "MM_Unexpected", "MM_FilterDatabaseNotSaved", "MM_HeadersNotRead",
        "MM_SourceFilesRead", "MM_NoFoldersToRead", "MM_NoSourceExtensions", "MM_NoSourceFilesFound", "MM_FoldersNotRead"};
    return keys;
}

class FakeNavigator {
public:
    struct Options {
        std::string program = "kstrndb";
        bool listenFirst = true;      // listen on the out path before starting the engine
        bool writeLanguage = true;    // a test language directory with every key
        std::string monitorrc;        // contents of a ".monitorrc" in the working directory
        std::map<std::string, std::string> env;
        std::vector<std::string> argv;   // replaces the seven arguments when not empty
        std::string pidArgument;         // replaces argument 5 when not empty
        std::vector<std::string> extraKeys;   // "KEY\ttext" lines the test table adds
    };

    FakeNavigator() : FakeNavigator(Options{}) {}
    explicit FakeNavigator(Options o) : opts_(std::move(o))
    {
        out_ = run_.file("o");
        in_ = run_.file("i");
        ctl_ = run_.file("c");
        xfer_ = run_.file("x");
        if (opts_.writeLanguage)
            writeLanguage({});
        if (!opts_.monitorrc.empty())
            work_.write(".monitorrc", opts_.monitorrc);
    }
    ~FakeNavigator()
    {
        if (testing::Test::HasFailure())
            fprintf(stderr, "---- fault log of kstrndb ----\n%s\n---- end ----\n", faultLog().c_str());
        for (int fd : {listen_, outFd_, inFd_, ctlFd_})
            if (fd >= 0)
                close(fd);
        if (engine_)
            engine_->stop(SIGKILL, milliseconds(100));
    }

    const std::string &workDir() const { return work_.path(); }
    const std::string &runDir() const { return run_.path(); }
    std::string transferPath() const { return xfer_; }
    Process &engine() { return *engine_; }
    std::vector<std::string> standardArgs()
    {
        return {out_, in_, ctl_, xfer_,
                opts_.pidArgument.empty() ? std::to_string(getpid()) : opts_.pidArgument,
                work_.path() + "/", "en"};
    }

    // The first argument a key's text takes, as " %1#s" or " %1#d".
    static std::string argumentOf(const std::string &k)
    {
        static const std::map<std::string, std::string> args = {
            {"MM_MonitorError", " %1#d"}, {"MM_AttachingToProcess", " %1#d"},
            {"MM_UnableToFindLineInFile", " %1#d"}, {"MM_Reading", " %1#s"},
            {"MM_ExeNotExecuting", " %1#s"}, {"MM_ExeAlreadyCompleted", " %1#s"},
            {"MM_AttemptToEditNonexistentBreakpoint", " %1#s"}, {"MM_UnableToFindBreakpoint", " %1#s"},
            {"MM_UnableToFindStartline", " %1#s"}, {"MM_IsADuplicateClusterName", " %1#s"},
            {"MM_GlobalClassError", " %1#s"}, {"MM_GlobalClassRepresentsGlobalScope", " %1#s"},
            {"MM_FilterDatabaseNotSaved", " %1#s"}, {"MM_HeadersNotRead", " %1#d %2#s"},
            {"MM_SourceFilesRead", " %1#d"}, {"MM_NoSourceFilesFound", " %1#s"}, {"MM_FoldersNotRead", " %1#d %2#s"}};
        auto it = args.find(k);
        return it == args.end() ? "" : it->second;
    }

    // Writes "<work>/lang/monitor.en": every key with its own name as text,
    // followed by its first argument, except the keys given.
    void writeLanguage(const std::map<std::string, std::string> &texts)
    {
        mkdir(work_.file("lang").c_str(), 0700);
        std::string t = "# test table\n";
        for (auto &k : messageKeys()) {
            auto it = texts.find(k);
            t += k + "\t" + (it != texts.end() ? it->second : k + argumentOf(k)) + "\n";
        }
        for (auto &line : opts_.extraKeys)
            t += line + "\n";
        work_.write("lang/monitor.en", t);
    }

    void listenOut()
    {
        listen_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un a = address(out_);
        ASSERT_EQ(bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0) << strerror(errno);
        ASSERT_EQ(listen(listen_, 5), 0);
    }

    void startEngine()
    {
        Process::Options po;
        po.cwd = work_.path();
        po.env = opts_.env;
        if (!po.env.count("PATH"))
            po.env["PATH"] = "/usr/bin:/bin";   // no stray ".monitorrc" along it
        po.env["HOME"] = work_.path();
        po.env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=0";
        std::vector<std::string> argv = {program(opts_.program)};
        auto args = opts_.argv.empty() ? standardArgs() : opts_.argv;
        argv.insert(argv.end(), args.begin(), args.end());
        engine_ = std::make_unique<Process>("kstrndb", argv, po);
        engine_->start();
    }

    // Accepts the engine's out connection, then connects to in and control.
    bool connect(milliseconds timeout = milliseconds(15000))
    {
        if (!acceptOut(timeout))
            return false;
        inFd_ = connectTo(in_, timeout);
        ctlFd_ = inFd_ >= 0 ? connectTo(ctl_, timeout) : -1;
        return ctlFd_ >= 0;
    }

    // Accepts the engine's out connection, then connects to in and control
    // once each, as a navigator that finds them listening at once: false
    // when either refuses the first try.
    bool connectAtOnce(milliseconds timeout = milliseconds(15000))
    {
        if (!acceptOut(timeout))
            return false;
        inFd_ = connectOnce(in_);
        ctlFd_ = inFd_ >= 0 ? connectOnce(ctl_) : -1;
        return ctlFd_ >= 0;
    }

    // Takes the engine's out connection once it comes.
    bool acceptOut(milliseconds timeout)
    {
        pollfd p{listen_, POLLIN, 0};
        if (poll(&p, 1, int(timeout.count())) != 1)
            return false;
        outFd_ = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        return outFd_ >= 0;
    }

    // The usual start: listen, start the engine, connect.
    bool start()
    {
        if (opts_.listenFirst)
            listenOut();
        startEngine();
        return connect();
    }

    static sockaddr_un address(const std::string &path)
    {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        return a;
    }

    static int connectOnce(const std::string &path)
    {
        int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un a = address(path);
        if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
            return s;
        close(s);
        return -1;
    }

    static int connectTo(const std::string &path, milliseconds timeout)
    {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            sockaddr_un a = address(path);
            if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
                return s;
            close(s);
            std::this_thread::sleep_for(milliseconds(20));
        }
        return -1;
    }

    // One record: the name field, then the payload (a text payload should
    // carry its own NUL: see sendText).
    static std::string record(const std::string &name, const std::string &payload)
    {
        std::string r(32, '\0');
        memcpy(r.data(), name.data(), std::min<size_t>(name.size(), 31));
        return r + payload;
    }
    bool sendRaw(const std::string &bytes, bool control = false)
    {
        int fd = control ? ctlFd_ : inFd_;
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    bool sendText(const std::string &name, const std::string &text = "")
    {
        return sendRaw(record(name, text + std::string(1, '\0')));
    }
    bool sendControl(const std::string &name) { return sendRaw(record(name, std::string(1, '\0')), true); }

    std::optional<Record> receive(milliseconds timeout = milliseconds(10000))
    {
        pollfd p{outFd_, POLLIN, 0};
        if (poll(&p, 1, int(timeout.count())) != 1)
            return std::nullopt;
        std::vector<char> buf(200000);
        ssize_t n = recv(outFd_, buf.data(), buf.size(), 0);
        if (n <= 0)
            return std::nullopt;
        Record r;
        r.size = size_t(n);
        r.name.assign(buf.data(), strnlen(buf.data(), std::min<size_t>(32, size_t(n))));
        if (n > 32)
            r.payload.assign(buf.data() + 32, size_t(n) - 32);
        return r;
    }

    // Receives one record and checks its name.
    Record expect(const std::string &name, milliseconds timeout = milliseconds(10000))
    {
        auto r = receive(timeout);
        EXPECT_TRUE(r.has_value()) << "no record; expected " << name;
        if (!r)
            return Record{};
        EXPECT_EQ(r->name, name) << "payload: " << r->payload;
        return *r;
    }

    // True when nothing arrives within the time.
    bool quiet(milliseconds timeout = milliseconds(300))
    {
        pollfd p{outFd_, POLLIN, 0};
        if (poll(&p, 1, int(timeout.count())) == 0)
            return true;
        char c;
        return recv(outFd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;   // closed, nothing sent
    }

    // Releases the notification being waited on.
    bool release(const std::string &with = "continue") { return sendText(with); }

    // Loads a source list and releases the reading notice; answers the
    // "Reading" text; the engine then waits in "loaded".
    std::string load(const std::string &list = "src")
    {
        EXPECT_TRUE(sendText("load", list));
        Record info = expect("information");
        release();
        expectLoaded();
        return info.lpText();
    }

    // "loaded", the notices before it released (what the load read, and
    // why nothing, comes as its last ones).
    Record expectLoaded(milliseconds timeout = milliseconds(10000))
    {
        for (;;) {
            auto r = receive(timeout);
            if (!r || r->name != "information") {
                EXPECT_TRUE(r.has_value()) << "no record; expected loaded";
                if (!r)
                    return Record{};
                EXPECT_EQ(r->name, "loaded") << "payload: " << r->payload;
                return *r;
            }
            release();
        }
    }

    // Loads a source list, releasing every notice of the load, until
    // "loaded"; false (and a failure) when anything else or nothing comes.
    bool loadAll(const std::string &list)
    {
        if (!sendText("load", list))
            return false;
        for (;;) {
            auto r = receive();
            if (!r || r->name != "information") {
                EXPECT_EQ(r ? r->name : "nothing", "loaded") << "load of " << list;
                return r && r->name == "loaded";
            }
            release();
        }
    }

    // Sends a text request and checks the reply's name.
    Record ask(const std::string &name, const std::string &payload, const std::string &reply)
    {
        EXPECT_TRUE(sendText(name, payload));
        return expect(reply);
    }

    int waitExit(milliseconds timeout = milliseconds(10000)) { return engine_->wait(timeout); }

    std::string faultLog() const { return readFile(work_.file(".ruduvozerror")); }
    std::string transfer() const { return readFile(xfer_); }

    void closeAll()
    {
        for (int *fd : {&outFd_, &inFd_, &ctlFd_})
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
    }

private:
    Options opts_;
    SocketDir run_;   // the sockets between the two ends
    TempDir work_;
    std::string out_, in_, ctl_, xfer_;
    int listen_ = -1, outFd_ = -1, inFd_ = -1, ctlFd_ = -1;
    std::unique_ptr<Process> engine_;
};

// A test run once against each build of the engine (the parameter names
// the program) with its scripted navigator; the fault log must hold no
// sanitizer's "runtime error" at the end.
class EngineBuilds : public testing::TestWithParam<std::string> {
protected:
    void startNavigator(std::vector<std::string> extraKeys = {})
    {
        FakeNavigator::Options o;
        o.program = GetParam();
        o.extraKeys = std::move(extraKeys);
        nav = std::make_unique<FakeNavigator>(o);
        ASSERT_TRUE(nav->start());
    }
    void TearDown() override
    {
        if (!nav)
            return;
        std::string faults = nav->faultLog();
        EXPECT_EQ(faults.find("runtime error"), std::string::npos) << faults;
    }

    // One request and what must come of it: the reply's name, its whole
    // payload ("" leaves it unchecked) and a line the fault log must then
    // hold ("" for none). "{name}" in the texts stands for ids[name].
    struct Step {
        std::string request, payload;
        std::string reply;
        std::string expected;
        std::string fault;
    };
    std::string expand(std::string s) const
    {
        for (auto &[k, v] : ids) {
            size_t at;
            while ((at = s.find("{" + k + "}")) != std::string::npos)
                s.replace(at, k.size() + 2, v);
        }
        return s;
    }
    Record run(const Step &s)
    {
        std::string payload = expand(s.payload);
        EXPECT_TRUE(nav->sendRaw(FakeNavigator::record(s.request, payload + std::string(1, '\0'))));
        Record r = nav->expect(s.reply);
        if (!s.expected.empty()) {
            EXPECT_EQ(r.payload, expand(s.expected)) << s.request << " " << payload.substr(0, 80);
        }
        if (!s.fault.empty()) {
            EXPECT_NE(nav->faultLog().find(expand(s.fault)), std::string::npos) << s.fault;
        }
        return r;
    }
    void runAll(const std::vector<Step> &steps)
    {
        for (const Step &s : steps)
            run(s);
    }

    std::unique_ptr<FakeNavigator> nav;
    std::map<std::string, std::string> ids;
};

// The fields of a reply's text, each ended by ";" (a last one may lack it).
inline std::vector<std::string> fields(const std::string &text)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == ';') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

// The standard output of a shell command (a peer such as ctags or cflow).
inline std::string commandOutput(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

inline bool exitedWith(int status, int code) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code; }

}  // namespace fakenav
