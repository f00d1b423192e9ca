// Loads on a worker thread, Tcl on the window thread.
#include "loadjob.h"

void JvMailbox::Call(const std::function<void()> &fn)
{
    Item item {fn};
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.push_back(&item);
    calls_++;
    cond_.notify_all();
    cond_.wait(lock, [&] { return item.finished; });
}

void JvMailbox::Wake()
{
    std::lock_guard<std::mutex> lock(mutex_);
    cond_.notify_all();
}

void JvMailbox::RunUntil(const std::function<bool()> &done)
{
    RunUntil(done, std::chrono::milliseconds::zero());
}

void JvMailbox::RunUntil(const std::function<bool()> &done, std::chrono::milliseconds tick)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        while (!queue_.empty()) {
            Item *item = queue_.front();
            queue_.pop_front();
            lock.unlock();
            item->fn();
            lock.lock();
            item->finished = true;
            cond_.notify_all();
        }
        if (done())
            return;
        if (tick.count() > 0)
            cond_.wait_for(lock, tick, [&] { return !queue_.empty() || done(); });
        else
            cond_.wait(lock, [&] { return !queue_.empty() || done(); });
    }
}

// ---------------------------------------------------------------- link
template <class F> bool JvOwnerThreadLink::onOwner(F &&fn)
{
    if (std::this_thread::get_id() == owner_) {
        fn();
        return true;
    }
    if (!mailbox_) {
        foreign_++;
        return false;
    }
    mailbox_->Call(fn);
    return true;
}

bool JvOwnerThreadLink::arrayGet(const char *array, const char *key, std::string &out)
{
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
    bool r = false;
    onOwner([&] { r = JvTclLink::commandCreate(name, proc, clientData); });
    return r;
}
void JvOwnerThreadLink::commandDelete(const std::string &name)
{
    onOwner([&] { JvTclLink::commandDelete(name); });
}
bool JvOwnerThreadLink::arraySet(const char *array, const char *key, const std::string &value)
{
    bool r = false;
    onOwner([&] { r = JvTclLink::arraySet(array, key, value); });
    return r;
}
void JvOwnerThreadLink::varUnset(const char *name)
{
    onOwner([&] { JvTclLink::varUnset(name); });
}
std::string JvOwnerThreadLink::result()
{
    std::string r = "Tcl called from a worker thread";
    onOwner([&] { r = JvTclLink::result(); });
    return r;
}
void JvOwnerThreadLink::resultSet(const std::string &text)
{
    onOwner([&] { JvTclLink::resultSet(text); });
}

// ---------------------------------------------------------------- load job
JvLoadJob::~JvLoadJob()
{
    if (worker_.joinable()) {
        cancel_ = true;
        Wait();
    }
}

int JvLoadJob::progressReport(void *p, long bytesRead, long fileSize)
{
    auto *job = (JvLoadJob *)p;
    job->read_ = bytesRead;
    job->size_ = fileSize;
    job->mailbox_->Wake();
    return job->cancel_ ? 0 : 1;
}

void JvLoadJob::Start(const std::string &file)
{
    done_ = false;
    worker_ = std::thread([this, file] {
        try {
            // -1: the file could not be read at all; that is a failure, not an empty log
            int r = eb_->load(file, &JvLoadJob::progressReport, this);
            ok_ = r == 0;
            if (!ok_)
                message_ = "Could not load " + file;
        } catch (const jv_error &e) {
            ok_ = false;
            message_ = e.message();
        } catch (const std::exception &e) {
            ok_ = false;
            message_ = e.what();
        }
        done_ = true;
        mailbox_->Wake();
    });
}

bool JvLoadJob::Wait(const std::function<void(long, long)> &progress)
{
    long shown = -1;
    mailbox_->RunUntil([&] {
        if (progress && read_ != shown) {
            shown = read_;
            progress(read_, size_);
        }
        return done_.load();
    });
    if (worker_.joinable())
        worker_.join();
    return ok_;
}
