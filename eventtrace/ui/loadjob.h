// Loading and merging event logs off the window thread.
//
// Tcl interpreters belong to the thread that made them (Debian's Tcl is
// threaded), and an event base's loads reach Tcl through its link: the
// event dictionary, the parser's start-up command, the commands made for
// the base and its contexts. A load worker therefore does the byte work
// only; every Tcl call it would make goes to the window thread through a
// mailbox and runs there, while the window thread waits in
// JvLoadJob::Wait. A link in checking mode instead refuses and counts a
// call from another thread: the debug check that no worker touches Tcl.
#pragma once

#include "jvapi.h"

#include <tcl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// Work handed to the window thread by workers, run there one at a time.
class JvMailbox {
public:
    // From a worker: runs fn on the window thread and returns when it has.
    void Call(const std::function<void()> &fn);
    // From a worker: fn runs on the window thread, in its turn among the
    // calls, the next time that thread wakes; the worker goes on at once.
    void Post(std::function<void()> fn);
    // On the window thread: runs what workers posted until `done` answers
    // true (checked after each piece of work and at every wake).
    void RunUntil(const std::function<bool()> &done);
    // The same, looking at `done` every `tick` (when not zero) besides, for
    // a worker that does not report by itself; `idle` (when given) does a
    // step of the window thread's own work whenever nothing waits, and
    // answers whether it did one.
    void RunUntil(const std::function<bool()> &done, std::chrono::milliseconds tick,
                  const std::function<bool()> &idle = nullptr);
    // On the window thread, from work of its own: runs what workers have
    // handed over so far (a worker waiting on a call goes on), and returns.
    void Serve();
    // Wakes RunUntil to look at its condition again.
    void Wake();
    // how many calls workers have handed over
    int Calls() const { return calls_; }
    // how many times workers have woken RunUntil (Wake)
    int Wakes()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return (int)wakes_;
    }

private:
    std::atomic<int> calls_ {0};  // (read by others than the threads that count)
    unsigned wakes_ = 0;  // Wake()s so far: an idle step may now be due
    struct Item {
        std::function<void()> fn;
        bool finished = false;
        bool posted = false;  // nobody waits: the mailbox deletes it
    };
    void drain(std::unique_lock<std::mutex> &lock);
    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<Item *> queue_;
};

// A Tcl link that keeps every call on the thread that made it: calls from
// other threads are run there through the mailbox, or, with no mailbox
// (checking mode), refused and counted. Calls whose answer the library
// does not wait for (commands made and deleted, variables set) are posted,
// so that a worker does not wait on the window thread for each of them;
// they run in order before any call that waits. An array copied for
// workers answers their reads of it from copies: a key not yet copied comes
// over with the dictionary's other fields of its event type ("<id>,...")
// and of the types beside it, which a load reads next, in one call.
class JvOwnerThreadLink : public JvTclLink {
public:
    JvOwnerThreadLink(Tcl_Interp *interp, JvMailbox *mailbox)
        : JvTclLink(interp), owner_(std::this_thread::get_id()), mailbox_(mailbox)
    {
    }
    bool arrayGet(const char *array, const char *key, std::string &out) override;
    int eval(const std::string &script, std::string *result = nullptr) override;
    int evalWords(const std::vector<std::string> &words, std::string *result = nullptr) override;
    bool commandExists(const std::string &name) override;
    bool commandCreate(const std::string &name, JvCmdProc *proc, void *clientData) override;
    void commandDelete(const std::string &name) override;
    bool arraySet(const char *array, const char *key, const std::string &value) override;
    void varUnset(const char *name) override;
    std::string result() override;
    void resultSet(const std::string &text) override;
    // calls from other threads that were refused (checking mode)
    int foreignCalls() const { return foreign_; }
    // On the owner thread, before a worker starts: the workers' reads of the
    // array are answered from copies until DropSnapshot (the array must not
    // change meanwhile).
    void Snapshot(const char *array);
    // On the owner thread, while the worker starts on the log's first bytes:
    // copies the whole array, so that the worker's reads wait on this thread
    // once a block of event types at most while the copy is made, and not at
    // all after; the worker's calls are served between pieces of the copy.
    void SnapshotFill();
    void DropSnapshot();

private:
    // elements of the array copied between two turns of serving the worker
    static constexpr int kFillPiece = 2 * 128;
    // true when the caller may go on: on the owner thread, or run there
    // (waited for, or posted when not `wait`)
    template <class F> bool onOwner(F &&fn, bool wait = true);
    // true when it was run or posted: on the owner thread at once, else posted
    template <class F> bool postOrRun(F &&fn);
    std::thread::id owner_;
    JvMailbox *mailbox_;
    std::atomic<int> foreign_ {0};
    std::mutex snapshotMutex_;
    std::string snapshotArray_;
    std::unordered_map<std::string, std::string> snapshot_;  // "=value", "" when missing
    bool snapshotWhole_ = false;  // every key of the array is in snapshot_
};

// The threads that load logs, kept for the process: a load takes one
// that waits for work, made at the first load, and makes and ends no
// thread, since the window thread would wait for the thread's end (which
// gives back what the library's load kept for its thread) before the
// document could show. A load started while another runs (from a window
// served meanwhile) gets a thread of its own, so that neither waits for
// the other. What a load leaves to free (the dictionary's copy) is freed
// on them too, while the window thread goes on.
class JvLoadThread {
public:
    static JvLoadThread &Get();
    // `job` runs on one of the threads, and is destroyed there; with
    // `own`, on a new thread when none waits for work, else in its turn
    void Run(std::function<void()> job, bool own = true);
    // Makes the first thread, waiting for work, when there is none yet: the
    // library does when it is attached, so that a log's load does not wait
    // for a thread to be made and first scheduled while the window thread,
    // busy starting the load, holds the processor it would start on.
    void Prestart();

private:
    void serve();
    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<std::function<void()>> jobs_;
    int idle_ = 0;  // threads waiting for work
    bool started_ = false, served_ = false;  // a thread made; one has begun serving
};

// One load (one log, or the next log of a merge) into an event base on the
// load thread.
class JvLoadJob {
public:
    // The base and its link are made on the window thread before the job
    // starts; the link decides how the worker's Tcl calls are handled.
    JvLoadJob(JVEventBase *eb, JvMailbox *mailbox) : eb_(eb), mailbox_(mailbox) {}
    ~JvLoadJob();
    void Start(const std::string &file);
    // Asks the worker to stop at its next progress report.
    void Cancel() { cancel_ = true; }
    // the bytes read at the worker's last report (from any thread)
    long BytesRead() const { return read_; }
    // On the window thread: handles the worker's calls until it ends;
    // `progress` (when given) is called with the bytes read so far and the
    // file's size whenever they moved. The steps of `meanwhile` run one by
    // one while the worker needs nothing, once it has read an eighth of the
    // log; those run are taken off the list. With `quiet`, `progress` is
    // first called once that long has passed (a shorter load does not wake
    // the window thread for its reports at all). Answers whether the log
    // loaded; Message() says why not.
    bool Wait(const std::function<void(long, long)> &progress = nullptr,
              std::vector<std::function<void()>> *meanwhile = nullptr,
              std::chrono::milliseconds quiet = std::chrono::milliseconds::zero());
    const std::string &Message() const { return message_; }

private:
    static int progressReport(void *job, long bytesRead, long fileSize);
    JVEventBase *eb_;
    JvMailbox *mailbox_;
    // the job's end on the load thread, after its last use of this object
    std::mutex endMutex_;
    std::condition_variable endCond_;
    bool started_ = false, finished_ = true;
    void waitFinished();
    std::atomic<bool> cancel_ {false}, done_ {false};
    // what the window thread wakes for: every report; the report that makes
    // its own steps due
    std::atomic<bool> everyReport_ {true}, stepsWaiting_ {false};
    std::atomic<long> read_ {0}, size_ {0};
    bool ok_ = false;
    std::string message_;
};
