// The kernel side of the user-space layer: message blocks, queues and their
// flow control, the service-procedure scheduler, module linkage, device
// information, mutexes, credentials and the console.

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include "internal.h"

// ---------------------------------------------------------------- messages

static std::atomic<long> g_live{0};
static std::atomic<int> g_failAllocb{0};

void ddi_fail_allocb(int n) { g_failAllocb.store(n); }
long ddi_blocks_live(void) { return g_live.load(); }

extern "C" mblk_t *allocb(size_t size, uint_t pri)
{
    (void)pri;
    int left = g_failAllocb.load();
    while (left > 0) {
        if (g_failAllocb.compare_exchange_weak(left, left - 1))
            return nullptr;
    }
    return ddi_allocb_process(size);
}

// Blocks the process hands down are not subject to the injected failures,
// which are meant for the kernel side.
mblk_t *ddi_allocb_process(size_t size)
{
    // The data block and its buffer are one allocation; the buffer starts
    // on a 16-byte boundary so that any structure laid in it is aligned.
    size_t head = (sizeof(dblk_t) + 15) & ~size_t(15);
    auto *raw = static_cast<uchar_t *>(std::malloc(head + size));
    auto *mp = static_cast<mblk_t *>(std::calloc(1, sizeof(mblk_t)));
    if (!raw || !mp) {
        std::free(raw);
        std::free(mp);
        return nullptr;
    }
    auto *db = reinterpret_cast<dblk_t *>(raw);
    db->db_base = raw + head;
    db->db_lim = db->db_base + size;
    db->db_ref = 1;
    db->db_type = M_DATA;
    mp->b_datap = db;
    mp->b_rptr = mp->b_wptr = db->db_base;
    g_live += 2;
    return mp;
}

extern "C" mblk_t *dupb(mblk_t *mp)
{
    auto *n = static_cast<mblk_t *>(std::calloc(1, sizeof(mblk_t)));
    if (!n)
        return nullptr;
    __atomic_add_fetch(&mp->b_datap->db_ref, 1, __ATOMIC_ACQ_REL);
    n->b_datap = mp->b_datap;
    n->b_rptr = mp->b_rptr;
    n->b_wptr = mp->b_wptr;
    g_live += 1;
    return n;
}

extern "C" void freeb(mblk_t *mp)
{
    if (!mp)
        return;
    dblk_t *db = mp->b_datap;
    if (__atomic_sub_fetch(&db->db_ref, 1, __ATOMIC_ACQ_REL) == 0) {
        std::free(db);
        g_live -= 1;
    }
    std::free(mp);
    g_live -= 1;
}

extern "C" void freemsg(mblk_t *mp)
{
    while (mp) {
        mblk_t *next = mp->b_cont;
        freeb(mp);
        mp = next;
    }
}

extern "C" size_t msgdsize(const mblk_t *mp)
{
    size_t n = 0;
    for (; mp; mp = mp->b_cont)
        if (mp->b_datap->db_type == M_DATA && mp->b_wptr > mp->b_rptr)
            n += MBLKL(mp);
    return n;
}

size_t ddi_msg_bytes(const mblk_t *mp)
{
    size_t n = 0;
    for (; mp; mp = mp->b_cont)
        if (mp->b_wptr > mp->b_rptr)
            n += MBLKL(mp);
    return n;
}

// ---------------------------------------------------------------- queues

extern "C" queue_t *RD(queue_t *q) { return (q->q_flag & QREADR) ? q : q - 1; }
extern "C" queue_t *WR(queue_t *q) { return (q->q_flag & QREADR) ? q + 1 : q; }
extern "C" queue_t *OTHERQ(queue_t *q) { return (q->q_flag & QREADR) ? q + 1 : q - 1; }

static bool isPriority(const mblk_t *mp) { return mp->b_datap->db_type >= QPCTL; }

// Links a message into the queue: high-priority messages go behind the
// other high-priority ones, ordinary ones at the end (or, for putbq, in
// front of the other ordinary ones). The queue's lock is held.
static void linkMessage(queue_t *q, mblk_t *mp, bool front)
{
    mblk_t *after = nullptr;   // insert behind this one (null: at the start)
    if (isPriority(mp) || front) {
        for (mblk_t *m = q->q_first; m && isPriority(m); m = m->b_next)
            after = m;
        if (isPriority(mp) && front)
            after = nullptr;
    } else {
        after = q->q_last;
    }
    mp->b_prev = after;
    mp->b_next = after ? after->b_next : q->q_first;
    if (mp->b_next)
        mp->b_next->b_prev = mp;
    else
        q->q_last = mp;
    if (after)
        after->b_next = mp;
    else
        q->q_first = mp;
    q->q_count += ddi_msg_bytes(mp);
    if (q->q_count >= q->q_hiwat)
        q->q_flag |= QFULL;
}

static mblk_t *unlinkFirst(queue_t *q)
{
    mblk_t *mp = q->q_first;
    if (!mp)
        return nullptr;
    q->q_first = mp->b_next;
    if (q->q_first)
        q->q_first->b_prev = nullptr;
    else
        q->q_last = nullptr;
    mp->b_next = mp->b_prev = nullptr;
    size_t n = ddi_msg_bytes(mp);
    q->q_count = q->q_count > n ? q->q_count - n : 0;
    if (q->q_count < q->q_hiwat)
        q->q_flag &= ~QFULL;
    return mp;
}

// The queue drained: when someone was refused and the queue is at or below
// its low-water mark (and not held full), the refused queues run again.
void ddi_backenable(queue_t *q, std::unique_lock<std::mutex> &held)
{
    ddi_qpriv *p = q->q_priv;
    if (!(q->q_flag & QWANTW) || q->q_count > q->q_lowat || p->full)
        return;
    q->q_flag &= ~QWANTW;
    std::vector<queue_t *> w;
    w.swap(p->waiters);
    held.unlock();
    for (queue_t *x : w)
        qenable(x);
    held.lock();
}

// Once a message is in a queue it belongs to whoever takes it out (another
// thread's service procedure may already have it), so what the enabling
// decision needs is read before it goes in.
extern "C" int putq(queue_t *q, mblk_t *mp)
{
    bool priority = isPriority(mp), wasEmpty;
    {
        std::lock_guard<std::mutex> g(q->q_priv->lock);
        wasEmpty = q->q_first == nullptr;
        linkMessage(q, mp, false);
        q->q_flag &= ~QWANTR;
    }
    if (priority || wasEmpty)
        qenable(q);
    return 1;
}

extern "C" int putbq(queue_t *q, mblk_t *mp)
{
    bool priority = isPriority(mp);
    {
        std::lock_guard<std::mutex> g(q->q_priv->lock);
        linkMessage(q, mp, true);
    }
    if (priority)
        qenable(q);
    return 1;
}

extern "C" mblk_t *getq(queue_t *q)
{
    std::unique_lock<std::mutex> g(q->q_priv->lock);
    mblk_t *mp = unlinkFirst(q);
    if (!mp)
        q->q_flag |= QWANTR;
    ddi_backenable(q, g);
    return mp;
}

extern "C" void flushq(queue_t *q, int flag)
{
    mblk_t *keep = nullptr, *keepLast = nullptr, *drop = nullptr;
    std::unique_lock<std::mutex> g(q->q_priv->lock);
    mblk_t *mp = q->q_first;
    q->q_first = q->q_last = nullptr;
    q->q_count = 0;
    q->q_flag &= ~QFULL;
    while (mp) {
        mblk_t *next = mp->b_next;
        int t = mp->b_datap->db_type;
        bool data = t == M_DATA || t == M_PROTO || t == M_PCPROTO;
        if (flag == FLUSHALL || data) {
            mp->b_next = drop;
            drop = mp;
        } else {
            mp->b_next = nullptr;
            mp->b_prev = keepLast;
            if (keepLast)
                keepLast->b_next = mp;
            else
                keep = mp;
            keepLast = mp;
            q->q_count += ddi_msg_bytes(mp);
        }
        mp = next;
    }
    q->q_first = keep;
    q->q_last = keepLast;
    ddi_backenable(q, g);
    g.unlock();
    while (drop) {
        mblk_t *next = drop->b_next;
        drop->b_next = drop->b_prev = nullptr;
        freemsg(drop);
        drop = next;
    }
}

void ddi_queue_drain(queue_t *q)
{
    std::lock_guard<std::mutex> g(q->q_priv->lock);
    while (mblk_t *mp = unlinkFirst(q))
        freemsg(mp);
    q->q_priv->waiters.clear();
}

// The queue whose service procedure this thread runs, if any: a refusal
// seen by a service procedure makes that queue a waiter of the full queue,
// so that it runs again when the full queue drains, even across streams.
static thread_local queue_t *t_running = nullptr;

// The first queue from q on that holds messages under flow control: one
// with a service procedure, or the stream head at the end.
static queue_t *flowQueue(queue_t *q)
{
    while (q->q_next && !q->q_qinfo->qi_srvp)
        q = q->q_next;
    return q;
}

extern "C" int canput(queue_t *q)
{
    q = flowQueue(q);
    ddi_qpriv *p = q->q_priv;
    std::lock_guard<std::mutex> g(p->lock);
    if (!p->full && q->q_count < q->q_hiwat)
        return 1;
    q->q_flag |= QWANTW;
    p->refused++;
    if (t_running && std::find(p->waiters.begin(), p->waiters.end(), t_running) == p->waiters.end())
        p->waiters.push_back(t_running);
    return 0;
}

extern "C" int canputnext(queue_t *q) { return q->q_next ? canput(q->q_next) : 1; }

extern "C" void putnext(queue_t *q, mblk_t *mp)
{
    queue_t *n = q->q_next;
    n->q_qinfo->qi_putp(n, mp);
}

extern "C" void qreply(queue_t *q, mblk_t *mp) { putnext(OTHERQ(q), mp); }

// ---------------------------------------------------------------- scheduler

static std::mutex g_sched;
static std::condition_variable g_schedCv;
static std::deque<queue_t *> g_runq;

extern "C" void qenable(queue_t *q)
{
    if (!q->q_qinfo->qi_srvp)
        return;
    std::lock_guard<std::mutex> g(g_sched);
    ddi_qpriv *p = q->q_priv;
    if (!p->procsOn || p->enabled)
        return;
    p->enabled = true;
    if (!p->running)
        g_runq.push_back(q);
}

void ddi_run(void)
{
    std::unique_lock<std::mutex> g(g_sched);
    while (!g_runq.empty()) {
        queue_t *q = g_runq.front();
        g_runq.pop_front();
        ddi_qpriv *p = q->q_priv;
        p->enabled = false;
        p->running = true;
        g.unlock();
        queue_t *outer = t_running;
        t_running = q;
        q->q_qinfo->qi_srvp(q);
        t_running = outer;
        g.lock();
        p->running = false;
        if (p->enabled && p->procsOn)
            g_runq.push_back(q);
        g_schedCv.notify_all();
    }
}

static void procs(queue_t *rq, bool on)
{
    std::lock_guard<std::mutex> g(g_sched);
    for (queue_t *q : {rq, WR(rq)}) {
        q->q_priv->procsOn = on;
        if (!on) {
            q->q_priv->enabled = false;
            g_runq.erase(std::remove(g_runq.begin(), g_runq.end(), q), g_runq.end());
        }
    }
}

extern "C" void qprocson(queue_t *rq) { procs(RD(rq), true); }
extern "C" void qprocsoff(queue_t *rq) { procs(RD(rq), false); }

void ddi_sched_forget(queue_t *q)
{
    std::unique_lock<std::mutex> g(g_sched);
    q->q_priv->procsOn = false;
    q->q_priv->enabled = false;
    g_runq.erase(std::remove(g_runq.begin(), g_runq.end(), q), g_runq.end());
    g_schedCv.wait(g, [q] { return !q->q_priv->running; });
}

// ---------------------------------------------------------------- console

static std::mutex g_consoleLock;
static std::string g_console;

extern "C" void cmn_err(int level, const char *fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    std::string line;
    if (level == CE_NOTE)
        line = std::string("NOTICE: ") + buf + "\n";
    else if (level == CE_WARN)
        line = std::string("WARNING: ") + buf + "\n";
    else
        line = buf;
    static const bool echo = getenv("DDI_CONSOLE") && *getenv("DDI_CONSOLE") == '1';
    std::lock_guard<std::mutex> g(g_consoleLock);
    g_console += line;
    if (echo)
        fputs(line.c_str(), stderr);
}

std::string ddi_console_take(void)
{
    std::lock_guard<std::mutex> g(g_consoleLock);
    std::string s;
    s.swap(g_console);
    return s;
}

// ---------------------------------------------------------------- mutexes, credentials

extern "C" void mutex_init(kmutex_t *mp, const char *name, kmutex_type_t, void *)
{
    pthread_mutex_init(&mp->m_lock, nullptr);
    mp->m_name = name;
}
extern "C" void mutex_destroy(kmutex_t *mp) { pthread_mutex_destroy(&mp->m_lock); }
extern "C" void mutex_enter(kmutex_t *mp) { pthread_mutex_lock(&mp->m_lock); }
extern "C" void mutex_exit(kmutex_t *mp) { pthread_mutex_unlock(&mp->m_lock); }

static cred_t g_root{0, 0};
static cred_t g_user{1000, 1000};
cred_t *ddi_cred_root(void) { return &g_root; }
cred_t *ddi_cred_user(void) { return &g_user; }

extern "C" int drv_priv(cred_t *cr) { return cr && cr->cr_uid == 0 ? 0 : EPERM; }

// ---------------------------------------------------------------- modules, devices

struct mod_ops mod_driverops = {"driver"};

extern "C" int nodev(...) { return ENXIO; }
extern "C" int nulldev(...) { return 0; }
extern "C" int nochpoll(...) { return ENXIO; }
extern "C" int ddi_prop_op(...) { return DDI_FAILURE; }

static std::mutex g_registry;
static std::vector<ddi_driver *> g_drivers;
static major_t g_nextMajor = 100;
static std::atomic<bool> g_failMinor{false};

std::mutex &ddi_registry_lock() { return g_registry; }

ddi_driver *ddi_find_driver(const char *name)
{
    for (ddi_driver *d : g_drivers)
        if (d->name == name)
            return d;
    return nullptr;
}

static struct modldrv *driverRecord(struct modlinkage *ml)
{
    if (!ml || ml->ml_rev != MODREV_1 || !ml->ml_linkage[0])
        return nullptr;
    auto *md = static_cast<struct modldrv *>(ml->ml_linkage[0]);
    return md->drv_modops == &mod_driverops && md->drv_linkinfo && md->drv_dev_ops ? md : nullptr;
}

extern "C" int mod_install(struct modlinkage *ml)
{
    struct modldrv *md = driverRecord(ml);
    if (!md)
        return EINVAL;
    std::lock_guard<std::mutex> g(g_registry);
    if (ddi_find_driver(md->drv_linkinfo))
        return EEXIST;
    auto *d = new ddi_driver;
    d->name = md->drv_linkinfo;
    d->major = g_nextMajor++;
    d->ml = ml;
    d->ops = md->drv_dev_ops;
    g_drivers.push_back(d);
    return 0;
}

extern "C" int mod_remove(struct modlinkage *ml)
{
    std::lock_guard<std::mutex> g(g_registry);
    for (auto it = g_drivers.begin(); it != g_drivers.end(); ++it) {
        ddi_driver *d = *it;
        if (d->ml != ml)
            continue;
        if (d->streams > 0 || !d->instances.empty())
            return EBUSY;
        g_drivers.erase(it);
        delete d;
        return 0;
    }
    return EINVAL;
}

extern "C" int mod_info(struct modlinkage *ml, struct modinfo *mi)
{
    std::lock_guard<std::mutex> g(g_registry);
    for (ddi_driver *d : g_drivers) {
        if (d->ml != ml)
            continue;
        mi->mi_rev = ml->ml_rev;
        mi->mi_id = (int)d->major;
        snprintf(mi->mi_linkinfo, sizeof mi->mi_linkinfo, "%s", d->name.c_str());
        return 1;
    }
    return 0;
}

major_t ddi_driver_major(const char *name)
{
    std::lock_guard<std::mutex> g(g_registry);
    ddi_driver *d = ddi_find_driver(name);
    return d ? d->major : 0;
}

void ddi_fail_minor_nodes(bool fail) { g_failMinor = fail; }

extern "C" int ddi_create_minor_node(dev_info_t *dip, const char *name, int spec_type, minor_t minor,
                                     const char *node_type, int flag)
{
    if (g_failMinor || !name || !node_type)
        return DDI_FAILURE;
    dip->nodes.push_back({name, spec_type, minor, node_type, flag});
    return DDI_SUCCESS;
}

extern "C" void ddi_remove_minor_node(dev_info_t *dip, const char *name)
{
    auto &v = dip->nodes;
    v.erase(std::remove_if(v.begin(), v.end(),
                           [name](const ddi_minor_node_info &n) { return !name || n.name == name; }),
            v.end());
}

extern "C" void ddi_set_driver_private(dev_info_t *dip, void *data) { dip->priv = data; }
extern "C" void *ddi_get_driver_private(dev_info_t *dip) { return dip->priv; }
extern "C" int ddi_get_instance(dev_info_t *dip) { return dip->instance; }

extern "C" major_t getmajor(dev_t dev) { return (major_t)(dev >> 32); }
extern "C" minor_t getminor(dev_t dev) { return (minor_t)(dev & 0xffffffffu); }
extern "C" dev_t makedevice(major_t maj, minor_t min) { return ((dev_t)maj << 32) | min; }

int ddi_attach_instance(const char *name, int instance, dev_info_t **dipp)
{
    std::unique_lock<std::mutex> g(g_registry);
    ddi_driver *d = ddi_find_driver(name);
    if (!d || d->instances.count(instance))
        return DDI_FAILURE;
    g.unlock();
    auto *dip = new dev_info;
    dip->drv = d;
    dip->instance = instance;
    struct dev_ops *ops = d->ops;
    if ((ops->devo_probe && ops->devo_probe(dip) != DDI_PROBE_SUCCESS) ||
        ops->devo_attach(dip, DDI_ATTACH) != DDI_SUCCESS) {
        delete dip;
        return DDI_FAILURE;
    }
    g.lock();
    d->instances[instance] = dip;
    if (dipp)
        *dipp = dip;
    return DDI_SUCCESS;
}

int ddi_detach_instance(dev_info_t *dip)
{
    if (dip->drv->ops->devo_detach(dip, DDI_DETACH) != DDI_SUCCESS)
        return DDI_FAILURE;
    std::lock_guard<std::mutex> g(g_registry);
    dip->drv->instances.erase(dip->instance);
    delete dip;
    return DDI_SUCCESS;
}

std::vector<ddi_minor_node_info> ddi_minor_nodes(dev_info_t *dip) { return dip->nodes; }

struct dev_ops *ddi_driver_ops(const char *name)
{
    std::lock_guard<std::mutex> g(g_registry);
    ddi_driver *d = ddi_find_driver(name);
    return d ? d->ops : nullptr;
}

int ddi_getinfo(const char *name, ddi_info_cmd_t cmd, dev_t dev, void **result)
{
    struct dev_ops *ops = ddi_driver_ops(name);
    if (!ops)
        return DDI_FAILURE;
    return ops->devo_getinfo(nullptr, cmd, reinterpret_cast<void *>(static_cast<uintptr_t>(dev)), result);
}
