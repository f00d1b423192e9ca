// Loads on a worker thread, Tcl on the window thread.
#include "loadjob.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

void JvMailbox::Call(const std::function<void()> &fn)
{
    Item item {fn};
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.push_back(&item);
    calls_++;
    cond_.notify_all();
    cond_.wait(lock, [&] { return item.finished; });
}

void JvMailbox::Post(std::function<void()> fn)
{
    auto *item = new Item {std::move(fn)};
    item->posted = true;
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(item);
    calls_++;
    // Nobody waits for it: it runs when the window thread next wakes (for a
    // call that waits, a report or the end), in its turn before the calls
    // after it, and a worker that makes many (the commands of every context)
    // does not wake that thread for each.
}

void JvMailbox::Wake()
{
    std::lock_guard<std::mutex> lock(mutex_);
    wakes_++;
    cond_.notify_all();
}

void JvMailbox::RunUntil(const std::function<bool()> &done)
{
    RunUntil(done, std::chrono::milliseconds::zero());
}

void JvMailbox::drain(std::unique_lock<std::mutex> &lock)
{
    while (!queue_.empty()) {
        Item *item = queue_.front();
        queue_.pop_front();
        lock.unlock();
        item->fn();
        lock.lock();
        if (item->posted) {
            delete item;
            continue;
        }
        item->finished = true;
        cond_.notify_all();
    }
}

void JvMailbox::Serve()
{
    std::unique_lock<std::mutex> lock(mutex_);
    drain(lock);
}

void JvMailbox::RunUntil(const std::function<bool()> &done, std::chrono::milliseconds tick,
                         const std::function<bool()> &idle)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        drain(lock);
        if (done())
            return;
        if (idle) {
            // work of the window thread's own while nothing is asked of it
            lock.unlock();
            bool did = idle();
            lock.lock();
            if (did)
                continue;
        }
        // a worker's report may make an idle step due (it looks at how far
        // the worker is): the step gets its chance at every wake
        const unsigned seen = wakes_;
        auto woken = [&] { return !queue_.empty() || done() || (idle && wakes_ != seen); };
        if (tick.count() > 0)
            cond_.wait_for(lock, tick, woken);
        else
            cond_.wait(lock, woken);
    }
}

// ---------------------------------------------------------------- link
template <class F> bool JvOwnerThreadLink::onOwner(F &&fn, bool wait)
{
    if (std::this_thread::get_id() == owner_) {
        fn();
        return true;
    }
    if (!mailbox_) {
        foreign_++;
        return false;
    }
    if (wait)
        mailbox_->Call(fn);
    else
        mailbox_->Post(std::forward<F>(fn));
    return true;
}

template <class F> bool JvOwnerThreadLink::postOrRun(F &&fn)
{
    return onOwner(std::forward<F>(fn), false);
}

void JvOwnerThreadLink::Snapshot(const char *array)
{
    std::lock_guard<std::mutex> lock(snapshotMutex_);
    snapshotArray_ = array;
    snapshot_.clear();
    snapshotWhole_ = false;
}

void JvOwnerThreadLink::SnapshotFill()
{
    std::string array;
    {
        std::lock_guard<std::mutex> lock(snapshotMutex_);
        array = snapshotArray_;
    }
    Tcl_Interp *in = interp();
    if (array.empty() || !in)
        return;
    // copied without the lock: the worker goes on reading meanwhile
    std::unordered_map<std::string, std::string> copy;
    Tcl_InterpState kept = Tcl_SaveInterpState(in, TCL_OK);
    Tcl_Obj *words[3] = {Tcl_NewStringObj("array", -1), Tcl_NewStringObj("get", -1),
                         Tcl_NewStringObj(array.c_str(), -1)};
    for (Tcl_Obj *w : words)
        Tcl_IncrRefCount(w);
    bool whole = false;
    if (Tcl_EvalObjv(in, 3, words, TCL_EVAL_GLOBAL) == TCL_OK) {
        // kept: a call served below sets the interpreter's result
        Tcl_Obj *got = Tcl_GetObjResult(in);
        Tcl_IncrRefCount(got);
        int n = 0;
        Tcl_Obj **pairs = nullptr;
        if (Tcl_ListObjGetElements(nullptr, got, &n, &pairs) == TCL_OK) {
            copy.reserve((size_t)n / 2);
            for (int i = 0; i + 1 < n; i += 2) {
                // The worker does not wait for the whole copy: what it asks
                // meanwhile (the parser's start-up command, an event type's
                // fields) is answered between pieces of it.
                if (mailbox_ && i % kFillPiece == 0)
                    mailbox_->Serve();
                int len = 0;
                const char *v = Tcl_GetStringFromObj(pairs[i + 1], &len);
                std::string value(1, '=');
                value.append(v, (size_t)len);
                copy.emplace(Tcl_GetString(pairs[i]), std::move(value));
            }
            whole = true;
        }
        Tcl_DecrRefCount(got);
    }
    for (Tcl_Obj *w : words)
        Tcl_DecrRefCount(w);
    Tcl_RestoreInterpState(in, kept);
    if (!whole)
        return;
    std::lock_guard<std::mutex> lock(snapshotMutex_);
    if (snapshotArray_ != array)
        return;
    // what the worker set or fetched meanwhile is newer than the array's copy
    for (auto &e : copy)
        snapshot_.insert(std::move(e));
    snapshotWhole_ = true;
}

void JvOwnerThreadLink::DropSnapshot()
{
    auto copies = std::make_shared<std::unordered_map<std::string, std::string>>();
    {
        std::lock_guard<std::mutex> lock(snapshotMutex_);
        snapshotArray_.clear();
        copies->swap(snapshot_);
        snapshotWhole_ = false;
    }
    // the dictionary's copies (thousands of strings) are freed on the load
    // thread, while this one shows the document
    if (!copies->empty())
        JvLoadThread::Get().Run([copies] {}, false);
}

// On the owner thread: the key and, beside it, the fields of the event
// dictionary of every event type of its block of 32 ("<id>,<field>"), each
// with its value or as missing. A log's event types lie close together
// (the kernel's, one interrupt level beside the other, a subsystem's
// level-2 events), so that a load meets most of them with the first of its
// block, and waits on this thread a few times instead of once a type.
static std::vector<std::pair<std::string, const char *>> elementsOf(Tcl_Interp *interp, const char *array,
                                                                    const std::string &key, const std::string &prefix)
{
    static const std::vector<std::string> fields = [] {
        std::vector<std::string> f {"timestamp", "nArgs", "objArg", "name", "class"};
        for (int k = 0; k < 8; k++)
            for (const char *w : {"name", "type"})
                f.push_back("arg" + std::to_string(k) + w);
        return f;
    }();
    std::vector<std::pair<std::string, const char *>> out {{key, Tcl_GetVar2(interp, array, key.c_str(), TCL_GLOBAL_ONLY)}};
    char *end = nullptr;
    long id = strtol(prefix.c_str(), &end, 10);
    std::vector<std::string> prefixes;
    if (!prefix.empty() && end && !*end && id >= 0) {
        for (long k = id & ~31L; k < (id & ~31L) + 32; k++)
            prefixes.push_back(std::to_string(k));
    } else {
        prefixes.push_back(prefix);
    }
    for (const std::string &p : prefixes)
        for (const std::string &f : fields) {
            std::string k = p + "," + f;
            if (k != key)
                out.emplace_back(k, Tcl_GetVar2(interp, array, k.c_str(), TCL_GLOBAL_ONLY));
        }
    return out;
}

bool JvOwnerThreadLink::arrayGet(const char *array, const char *key, std::string &out)
{
    // a key of the array copied for workers: answered from the copies,
    // fetched with its prefix's other fields the first time
    if (std::this_thread::get_id() != owner_ && mailbox_) {
        std::unique_lock<std::mutex> lock(snapshotMutex_);
        if (!snapshotArray_.empty() && snapshotArray_ == array) {
            auto it = snapshot_.find(key);
            if (it == snapshot_.end() && !snapshotWhole_) {
                // (the worker alone asks, so nobody else fetches meanwhile)
                lock.unlock();
                const char *comma = strchr(key, ',');
                std::string prefix = comma ? std::string(key, (size_t)(comma - key)) : std::string(key);
                std::vector<std::pair<std::string, std::string>> got;
                mailbox_->Call([&] {
                    // copied here: a value's text lives as long as the variable
                    for (auto &[k, v] : elementsOf(interp(), array, key, prefix))
                        got.emplace_back(k, v ? std::string(1, '=') + v : std::string());
                });
                lock.lock();
                for (auto &e : got)
                    snapshot_.insert(std::move(e));
                it = snapshot_.find(key);
            }
            // "=value", or empty for a key the array does not hold
            if (it == snapshot_.end() || it->second.empty())
                return false;
            out = it->second.substr(1);
            return true;
        }
    }
    bool found = false;
    onOwner([&] { found = JvTclLink::arrayGet(array, key, out); });
    return found;
}
int JvOwnerThreadLink::eval(const std::string &script, std::string *result)
{
    int code = TCL_ERROR;
    if (!onOwner([&] { code = JvTclLink::eval(script, result); }) && result)
        *result = "Tcl called from a worker thread";
    return code;
}
int JvOwnerThreadLink::evalWords(const std::vector<std::string> &words, std::string *result)
{
    int code = TCL_ERROR;
    if (!onOwner([&] { code = JvTclLink::evalWords(words, result); }) && result)
        *result = "Tcl called from a worker thread";
    return code;
}
bool JvOwnerThreadLink::commandExists(const std::string &name)
{
    bool r = false;
    onOwner([&] { r = JvTclLink::commandExists(name); });
    return r;
}
bool JvOwnerThreadLink::commandCreate(const std::string &name, JvCmdProc *proc, void *clientData)
{
    // (making a command does not fail in Tcl)
    return postOrRun([this, name, proc, clientData] { JvTclLink::commandCreate(name, proc, clientData); });
}
void JvOwnerThreadLink::commandDelete(const std::string &name)
{
    postOrRun([this, name] { JvTclLink::commandDelete(name); });
}
bool JvOwnerThreadLink::arraySet(const char *array, const char *key, const std::string &value)
{
    {
        std::lock_guard<std::mutex> lock(snapshotMutex_);
        if (snapshotArray_ == array)
            snapshot_[key] = "=" + value;
    }
    return postOrRun([this, a = std::string(array), k = std::string(key), value] {
        JvTclLink::arraySet(a.c_str(), k.c_str(), value);
    });
}
void JvOwnerThreadLink::varUnset(const char *name)
{
    postOrRun([this, n = std::string(name)] { JvTclLink::varUnset(n.c_str()); });
}
std::string JvOwnerThreadLink::result()
{
    std::string r = "Tcl called from a worker thread";
    onOwner([&] { r = JvTclLink::result(); });
    return r;
}
void JvOwnerThreadLink::resultSet(const std::string &text)
{
    postOrRun([this, text] { JvTclLink::resultSet(text); });
}

// ---------------------------------------------------------------- load job
JvLoadThread &JvLoadThread::Get()
{
    // never destroyed: the thread waits for work until the process ends
    static auto *thread = new JvLoadThread;
    return *thread;
}

void JvLoadThread::serve()
{
    std::unique_lock<std::mutex> lock(mutex_);
    served_ = true;
    for (;;) {
        idle_++;
        cond_.wait(lock, [this] { return !jobs_.empty(); });
        idle_--;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
    }
}

void JvLoadThread::Prestart()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_)
        return;
    started_ = true;
    std::thread([this] { serve(); }).detach();
}

void JvLoadThread::Run(std::function<void()> job, bool own)
{
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    // (a thread made by Prestart and not yet waiting takes it when it does)
    if (own && idle_ + (started_ && !served_) < (int)jobs_.size()) {
        // (it takes a job when it waits for one: this or one before it)
        std::thread([this] { serve(); }).detach();
        return;
    }
    cond_.notify_one();
}

JvLoadJob::~JvLoadJob()
{
    if (started_) {
        cancel_ = true;
        Wait();
    }
}

void JvLoadJob::waitFinished()
{
    std::unique_lock<std::mutex> lock(endMutex_);
    endCond_.wait(lock, [this] { return finished_; });
    started_ = false;
}

int JvLoadJob::progressReport(void *p, long bytesRead, long fileSize)
{
    auto *job = (JvLoadJob *)p;
    job->read_ = bytesRead;
    job->size_ = fileSize;
    // The window thread is woken only for a report it has a use for (the
    // progress shown, its own steps once due): a wake costs this thread its
    // turn on the mailbox's lock against the thread it woke, a hundred
    // times a load otherwise.
    if (job->everyReport_ || (job->stepsWaiting_ && bytesRead * 8 >= fileSize))
        job->mailbox_->Wake();
    return job->cancel_ ? 0 : 1;
}

void JvLoadJob::Start(const std::string &file)
{
    done_ = false;
    finished_ = false;
    started_ = true;
    JvLoadThread::Get().Run([this, file] {
        try {
            // -1: the file could not be read at all; that is a failure, not an empty log
            // (the report keeps the counts and wakes the window thread: it
            // does not look at the base, whose storing goes on meanwhile)
            int r = eb_->load(file, &JvLoadJob::progressReport, this, nullptr, false);
            ok_ = r == 0;
            if (!ok_ && file.empty()) {
                // a script handed no name (its log argument left out):
                // "Could not load : No such file ..." named nothing
                message_ = "Could not load a log: its file name is empty";
            } else if (!ok_) {
                message_ = "Could not load " + file;
                // a name that does not reach a file is the common case (a
                // mistyped log): the system's reason tells it apart
                struct stat st;
                if (stat(file.c_str(), &st) != 0)
                    message_ += std::string(": ") + strerror(errno);
            }
        } catch (const jv_error &e) {
            ok_ = false;
            message_ = e.message();
        } catch (const std::exception &e) {
            ok_ = false;
            message_ = e.what();
        }
        done_ = true;
        mailbox_->Wake();
        // (under the lock: the waiter may destroy this object once it sees the end)
        std::lock_guard<std::mutex> lock(endMutex_);
        finished_ = true;
        endCond_.notify_all();
    });
}

bool JvLoadJob::Wait(const std::function<void(long, long)> &progress, std::vector<std::function<void()>> *meanwhile,
                     std::chrono::milliseconds quiet)
{
    long shown = -1;
    size_t next = 0;
    const auto quietUntil = std::chrono::steady_clock::now() + quiet;
    everyReport_ = progress && quiet.count() <= 0;
    stepsWaiting_ = meanwhile && !meanwhile->empty();
    // the window thread's own steps, once the worker is past the start of
    // the log (where it asks for the event types it meets, and each step
    // would keep it waiting)
    auto idle = [&] {
        if (!meanwhile || next >= meanwhile->size() || size_ <= 0 || read_ * 8 < size_)
            return false;
        (*meanwhile)[next++]();
        if (next >= meanwhile->size())
            stepsWaiting_ = false;
        return true;
    };
    // whether the quiet time is over, from when on the progress is shown
    auto quietOver = [&] { return progress && !everyReport_ && std::chrono::steady_clock::now() >= quietUntil; };
    // The progress is shown with the mailbox free: the callback may run for
    // long (the dialog's event pump), and the worker's next report, which
    // wakes this thread through the mailbox, must not wait for it (the
    // library's load holds its storing paused while it reports).
    for (;;) {
        auto tick = std::chrono::milliseconds::zero();
        if (progress && !everyReport_) {
            // (woken at the quiet time's end to show the progress from then on)
            auto left = std::chrono::ceil<std::chrono::milliseconds>(quietUntil - std::chrono::steady_clock::now());
            tick = std::max(std::chrono::milliseconds(1), left);
        }
        mailbox_->RunUntil([&] { return done_.load() || (everyReport_ && read_ != shown) || quietOver(); }, tick, idle);
        if (quietOver())
            everyReport_ = true;
        const long now = read_;
        if (everyReport_ && now != shown) {
            shown = now;
            progress(now, size_);
        }
        // (a load that ended within its quiet time shows no progress at all)
        if (done_ && (!everyReport_ || read_ == shown))
            break;
    }
    stepsWaiting_ = false;
    if (meanwhile)
        meanwhile->erase(meanwhile->begin(), meanwhile->begin() + (long)next);
    if (started_)
        waitFinished();
    // What the worker posted after the report last shown (the base's and
    // its contexts' commands, made as the load ends) runs before the load
    // counts as done: the loop above may have seen the end on its way back
    // from showing that report, with those still waiting.
    mailbox_->Serve();
    return ok_;
}
