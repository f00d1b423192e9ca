// JVEventBase: loading logs (also several into one base), live collection
// from a target's connection, saving the raw log, and the base's Tcl command.
#include "jvapi.h"
#include "jvinternal.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

namespace {
std::map<std::string, JVEventBase *> &handleMap()
{
    static std::map<std::string, JVEventBase *> m;
    return m;
}
int nextHandle = 1;
}  // namespace

JVEventBase::JVEventBase(Tcl_Interp *interp)
{
    capture_[0] = '\0';
    if (!interp) {
        interp = jvTclInterpNew();
        if (!interp)
            throw jv_error(CEventBase::errorString(0x20065), JV_ERR_PARSE, 0);
    }
    jvTclStubsEnsure(interp);
    contextCommands_ = JvContextCommands::of(interp);
    try {
        base_.reset(new CEventBase(this, interp));
    } catch (const std::bad_alloc &) {
        throw jv_error("Could not create CEventBase", JV_ERR_PARSE, 0);
    }
    handle_ = "jveb" + std::to_string(nextHandle++);
    handleMap()[handle_] = this;
}

JVEventBase::~JVEventBase()
{
    if (capture_[0] && unlink(capture_) != 0)
        perror("Error in ~JVEventBase() : Can't unlink temp log file");
    commandsDelete();
    base_.reset();
    handleMap().erase(handle_);
}

JVEventBase *JVEventBase::ptrFromHandle(const std::string &handle)
{
    auto it = handleMap().find(handle);
    return it == handleMap().end() ? nullptr : it->second;
}

std::string JVEventBase::handleFromPtr(const JVEventBase *eb)
{
    for (const auto &e : handleMap())
        if (e.second == eb)
            return e.first;
    return "<INVALID>";
}

JVContext JVEventBase::ctxFromName(const std::string &name) const
{
    for (size_t i = 0; i < base_->size(); i++)
        if ((*base_)[(unsigned)i].name == name)
            return JVContext(&(*base_)[(unsigned)i]);
    return JVContext();
}

std::string JVEventBase::eventName(const JVEvent &e) const
{
    EventFormat f;
    return base_->eventDictLookup((unsigned short)e.type(), &f) ? f.name : "unknown";
}

const char *JVEventBase::eventAsString(const JVCtxIter &it, const char *format) const
{
    static std::string text;
    JVEvent e = *it;
    text = base_->eventAsString((unsigned short)e.type(), e.timeStamp(), e.state(), e.params(), format, 0);
    return text.c_str();
}

std::string JVEventBase::eventApplyTclCmd(const JVCtxIter &it, const std::string &command)
{
    std::string text = eventAsString(it);
    std::string result;
    base_->tcl().evalWords({command, text, it.context().name()}, &result);
    return result;
}

void JVEventBase::printOn(std::ostream &os, int verbosity) const
{
    os << "JVEventBase : " << source_ << " with " << size() << " contexts, from " << startTime() << " to "
       << endTime() << "\n";
    if (verbosity <= 1)
        return;
    for (size_t i = 0; i < size(); i++) {
        const CContext &c = (*base_)[(unsigned)i];
        os << "JVContext : " << c.name << " taskId:" << c.taskId << " priority:" << c.priority << " with "
           << c.size() << " events.\n";
        if (verbosity > 2)
            for (unsigned long k = 0; k < c.size(); k++) {
                CEvent e;
                c.eventGet(k, &e);
                os << base_->eventAsString(e.type, e.time, e.state, e.params, nullptr, 1) << "\n";
            }
    }
}

// ---------------------------------------------------------------------------
// Loading

int JVEventBase::load(const std::string &fileName, JvProgressFn progress, void *userData, FILE *dumpFile,
                      bool progressSeesBase)
{
    int r;
    try {
        r = loadSingleFile(fileName, collections_, progress, userData, dumpFile, progressSeesBase);
    } catch (...) {
        collections_++;
        throw;
    }
    if (collections_ == 0 && r == 0) {
        long n = (long)clock();
        for (char c : fileName)
            n += (signed char)c;
        if (tclCmdCreate(base_->interp(), uniqueCommandName(n)) != 0)
            r = -1;
    }
    collections_++;
    return r;
}

int JVEventBase::loadSingleFile(const std::string &fileName, int index, JvProgressFn progress, void *userData,
                                FILE *dumpFile, bool progressSeesBase)
{
    struct stat st;
    if (stat(fileName.c_str(), &st) != 0)
        return -1;
    // Only a regular file is a log: a directory reads as nothing, and a
    // FIFO would block the load until some writer came.
    if (!S_ISREG(st.st_mode))
        throw jv_error("Could not open file: " + fileName + " is not a regular file", JV_ERR_INPUT, 0);
    int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw jv_error("Could not open file", JV_ERR_INPUT, 0);
    smart_ptr<EventStream> stream(new FileStream(fd, fileName));
    if (base_->beginCollection(fd, stream, index, dumpFile) != 0)
        throw jv_error("Could not initialise EventBase", JV_ERR_INPUT, 0);
    base_->collector(fd)->lengthSet((unsigned long long)st.st_size);
    if (!dumpFile)
        base_->collector(fd)->bulkAllow(CEventCollector::bulkWorkersWanted((unsigned long long)st.st_size));
    // Progress moves in steps of a hundredth of the file; the file is read
    // in pieces of at most 1 MiB, so that what a load holds at once does not
    // grow with the log.
    const long chunk = std::max<long>(1, (long)st.st_size / 100);
    const long piece = std::min<long>(chunk, 1L << 20);
    long total = 0, unreported = 0;
    try {
        for (;;) {
            int n = base_->collectEvents(fd, (unsigned)piece);
            if (n >= 0) {
                total += n;
                unreported += n;
            }
            if (progress && unreported > 0 && (unreported >= chunk || n < 0)) {
                unreported = 0;
                // A callback that may look at the base has a parallel
                // parse hold its storing meanwhile (the base then has the
                // records of the chunks stored so far, not yet every record
                // read); one that shows the counts alone costs it nothing.
                std::unique_lock<std::mutex> pause;
                if (progressSeesBase)
                    pause = base_->collector(fd)->storePause();
                if (!progress(userData, total, (long)st.st_size))
                    throw jv_error("Aborted", JV_ERR_INPUT, 0);
            }
            if (n < 0)
                break;
        }
        CEventCollector *c = base_->collector(fd);
        if (c && c->firstRecordRefused())
            throw jv_error(std::string(CEventBase::errorString(0x20006)) + ": " + fileName +
                               " does not begin with a time-base record",
                           JV_ERR_INPUT, 0);
        // A file without one whole record is no log (a cut one holds some).
        if (c && c->records() == 0)
            throw jv_error(std::string(CEventBase::errorString(0x20004)) + ": " + fileName +
                               (c->bytesRead() == 0 ? " is empty" : " ends inside its first record"),
                           JV_ERR_INPUT, 0);
    } catch (...) {
        // What was read so far stays; the collection ends here.
        try {
            base_->endCollection(fd);
        } catch (...) {
        }
        throw;
    }
    base_->parallelTimes().reading += stream->readingSeconds();
    endCollection(fd);
    source_ = fileName;
    sourceLogs_++;
    return 0;
}

void JVEventBase::beginCollection(int socket)
{
    std::string path;
    int cfd = jvTempFileCreate(path);
    if (cfd < 0)
        throw jv_error("Could not open capture file", JV_ERR_INPUT, 0);
    if (capture_[0])
        unlink(capture_);    // an earlier live collection's copy is replaced
    source_ = path;
    snprintf(capture_, sizeof capture_, "%s", path.c_str());
    smart_ptr<EventStream> stream(new SocketStream(socket, cfd));
    base_->beginCollection(socket, stream, collections_, nullptr);
    collections_++;
    sourceLogs_++;
}

int JVEventBase::readEventData(int socket)
{
    return base_->collectEvents(socket, 4096);
}

void JVEventBase::handleException(int socket)
{
    // Data sent before the urgent byte is read first, up to its mark: a
    // read past the mark would discard the byte.
    CEventCollector *c = base_->collector(socket);
    if (!c)
        return;
    auto *s = dynamic_cast<SocketStream *>(c->stream());
    while (!(s && s->atUrgentMark()) && readEventData(socket) > 0) {
    }
    c->stream()->handleException();
}

void JVEventBase::endCollection(int descriptor)
{
    long n = (long)clock() + descriptor;
    base_->endCollection(descriptor);
    tclCmdCreate(base_->interp(), uniqueCommandName(n));
    if (base_->hasTcl())
        base_->tcl().evalWords({"searchListUpdate", cmdName_});
}

int JVEventBase::saveAs(const std::string &path)
{
    if (sourceLogs_ > 1)
        throw jv_error("Could not save: the event base merges " + std::to_string(sourceLogs_) +
                           " logs and a log file holds one",
                       JV_ERR_INPUT, 0);
    FILE *src = fopen(source_.c_str(), "rb");
    if (!src)
        throw jv_error("Could not open src-file for copy", JV_ERR_INPUT, 0);
    // The log saved over the file it was read from (its own name, another
    // name of it, a link to it) is there already: opening it for writing
    // would empty it before the copy read a byte, and the user's log would
    // be lost.
    struct stat from, to;
    if (fstat(fileno(src), &from) == 0 && stat(path.c_str(), &to) == 0 && from.st_dev == to.st_dev &&
        from.st_ino == to.st_ino) {
        fclose(src);
        return 0;
    }
    FILE *dst = fopen(path.c_str(), "wb");
    if (!dst) {
        fclose(src);
        throw jv_error("Could not open dst-file for copy", JV_ERR_INPUT, 0);
    }
    std::unique_ptr<char[]> buf(new (std::nothrow) char[1048576]);
    const char *failure = buf ? nullptr : "Could not allocate memory for copy";
    while (!failure) {
        size_t n = fread(buf.get(), 1, 1048576, src);
        if (n == 0)
            break;
        if (fwrite(buf.get(), 1, n, dst) != n)
            failure = "Could not complete copy";
    }
    fclose(src);
    if (fclose(dst) != 0 && !failure)
        failure = "Could not complete copy";
    if (failure)
        throw jv_error(failure, JV_ERR_INPUT, 0);
    return 0;
}

JVContext JVEventBase::computedContextAdd(const std::string &name, const event_value *values, int count,
                                          int endParam1, int endParam2)
{
    CContext *c = base_->contextAdd(name, 0xFFFFFFFFu, 300, 0);
    if (!c)
        return JVContext();
    for (int i = 0; i < count; i++) {
        uint32_t p = (uint32_t)values[i].value;
        CEvent e(JV_EV_VALUE, values[i].time, 1, &p);
        e.state = 0;
        base_->eventAdd(c, e);
    }
    if (endParam1 && endParam2) {
        uint32_t p[2] = {(uint32_t)endParam1, (uint32_t)endParam2};
        CEvent e(JV_EV_VALUE, endTime(), 2, p);
        e.state = 0;
        base_->eventAdd(c, e);
    }
    // Its command, made when first named.
    contextCommands_->allow(cmdName_, this, c);
    return JVContext(c);
}

// ---------------------------------------------------------------------------
// Tcl command

std::string JVEventBase::uniqueCommandName(long n)
{
    std::string name = "__eb" + std::to_string((int)n) + "__";
    while (base_->hasTcl() && base_->tcl().commandExists(name))
        name += "_";
    return name;
}

int JVEventBase::tclCmdCreate(Tcl_Interp *, const std::string &name)
{
    if (!base_->hasTcl())
        return 1;
    JvTclLink &tcl = base_->tcl();
    if (!tcl.commandCreate(name, &JVEventBase::tclCmdHandler, this)) {
        tcl.resultSet("Error creating command " + name);
        return 1;
    }
    commands_.push_back(name);
    contextCommands_->add(name, this);
    cmdName_ = name;
    return 0;
}

void JVEventBase::commandsDelete()
{
    if (!base_ || !base_->interp() || !contextCommands_->alive())
        return;
    Tcl_Interp *interp = base_->interp();
    // The contexts' commands made so far, wherever scripts renamed them.
    contextCommands_->drop(this);
    // Only commands that are still ours: a script may since have made
    // another command of the same name.
    for (const std::string &name : commands_) {
        Tcl_CmdInfo info;
        if (Tcl_GetCommandInfo(interp, name.c_str(), &info) && info.clientData == this)
            Tcl_DeleteCommand(interp, name.c_str());
    }
    commands_.clear();
}

int JVEventBase::tclCmdHandler(void *cd, Tcl_Interp *interp, int argc, const char *argv[])
{
    JVEventBase *eb = (JVEventBase *)cd;
    auto result = [interp](const std::string &t, int code) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(t.c_str(), (int)t.size()));
        return code;
    };
    if (argc < 2)
        return result("usage: requires at least one arg", TCL_ERROR);
    std::string sub = argv[1];
    if (sub == "names") {
        std::string r;
        for (size_t i = 0; i < eb->size(); i++)
            r += " " + (*eb->base_)[(unsigned)i].name;
        return result(r, TCL_OK);
    }
    if (sub == "handle") {
        std::string h = handleFromPtr(eb);
        return result(h, h == "<INVALID>" ? TCL_ERROR : TCL_OK);
    }
    if (sub == "interval") {
        char buf[128];
        snprintf(buf, sizeof buf, "%lf %lf", eb->startTime(), eb->endTime());
        return result(buf, TCL_OK);
    }
    if (sub == "warning")
        return result(eb->warning(), TCL_OK);
    if (sub == "destroy") {
        delete eb;
        return result("", TCL_OK);
    }
    return result("unknown command " + sub, TCL_ERROR);
}
