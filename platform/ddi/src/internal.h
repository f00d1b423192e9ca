// Bookkeeping shared by the kernel side and the process side of the layer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "ddi/ddi.h"
#include "ddi/host.h"

struct ddi_qpriv {
    std::mutex lock;                  // the message list, q_count and q_flag of the queue
    std::condition_variable cv;       // head queues: a message came up, or the head was woken
    std::vector<queue_t *> waiters;   // queues refused by this one; enabled when it drains
    unsigned long refused = 0;
    bool full = false;                // head queues: set full by the process
    // Scheduler state, under the scheduler's lock.
    bool procsOn = false;
    bool enabled = false;
    bool running = false;
};

struct ddi_driver;

struct ddi_stream {
    queue_t q[4];          // 0/1 the head's read/write queues, 2/3 the driver's
    ddi_qpriv priv[4];
    ddi_driver *drv = nullptr;
    dev_t dev = 0;
    bool cloned = false;
    int refs = 1;
    unsigned long woken = 0;
    queue_t *headRq() { return &q[0]; }
    queue_t *headWq() { return &q[1]; }
    queue_t *drvRq() { return &q[2]; }
    queue_t *drvWq() { return &q[3]; }
};

struct dev_info {
    ddi_driver *drv = nullptr;
    int instance = 0;
    void *priv = nullptr;
    std::vector<ddi_minor_node_info> nodes;
};

struct ddi_driver {
    std::string name;
    major_t major = 0;
    struct modlinkage *ml = nullptr;
    struct dev_ops *ops = nullptr;
    std::map<int, dev_info *> instances;
    std::map<minor_t, ddi_stream *> byMinor;   // streams opened by minor
    int streams = 0;
};

// The registry of installed drivers; its lock also serialises opens and
// closes, as a kernel's device layer would.
std::mutex &ddi_registry_lock();
ddi_driver *ddi_find_driver(const char *name);   // registry lock held

size_t ddi_msg_bytes(const mblk_t *mp);
mblk_t *ddi_allocb_process(size_t size);
// Frees every message of a queue without back-enabling (teardown).
void ddi_queue_drain(queue_t *q);
// Waits until no service procedure of the queue runs, then forgets it.
void ddi_sched_forget(queue_t *q);
// Wakes what waits on a head queue that drained (refused writers).
void ddi_backenable(queue_t *q, std::unique_lock<std::mutex> &held);
