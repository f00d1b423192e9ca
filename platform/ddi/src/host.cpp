// The process side of the user-space layer: streams with their heads, and
// the open, close, write and ioctl calls a process makes on them.

#include <atomic>
#include <chrono>
#include <cstring>
#include "internal.h"

// What comes up a stream stops at its head: the head's read queue keeps it
// until the process takes it.
static int headPut(queue_t *q, mblk_t *mp)
{
    ddi_qpriv *p = q->q_priv;
    {
        std::lock_guard<std::mutex> g(p->lock);
        mp->b_next = nullptr;
        mp->b_prev = q->q_last;
        if (q->q_last)
            q->q_last->b_next = mp;
        else
            q->q_first = mp;
        q->q_last = mp;
        q->q_count += ddi_msg_bytes(mp);
    }
    p->cv.notify_all();
    return 0;
}

// Nothing travels down through the head's write queue except by ddi_write.
static int headWput(queue_t *, mblk_t *mp)
{
    freemsg(mp);
    return 0;
}

static struct module_info g_headInfo = {0, "strhead", 0, -1, 256 * 1024, 64 * 1024};
static struct qinit g_headRinit = {headPut, nullptr, nullptr, nullptr, nullptr, &g_headInfo, nullptr};
static struct qinit g_headWinit = {headWput, nullptr, nullptr, nullptr, nullptr, &g_headInfo, nullptr};

static void initQueue(ddi_stream *s, int i, struct qinit *qi, bool read, queue_t *next)
{
    queue_t *q = &s->q[i];
    std::memset(q, 0, sizeof *q);
    q->q_qinfo = qi;
    q->q_priv = &s->priv[i];
    q->q_flag = read ? QREADR : 0;
    q->q_next = next;
    struct module_info *mi = qi->qi_minfo;
    if (mi) {
        q->q_minpsz = mi->mi_minpsz;
        q->q_maxpsz = mi->mi_maxpsz;
        q->q_hiwat = mi->mi_hiwat;
        q->q_lowat = mi->mi_lowat;
    }
}

static ddi_stream *newStream(ddi_driver *d)
{
    struct streamtab *st = d->ops->devo_cb_ops->cb_str;
    auto *s = new ddi_stream;
    s->drv = d;
    initQueue(s, 0, &g_headRinit, true, nullptr);
    initQueue(s, 1, &g_headWinit, false, s->drvWq());
    initQueue(s, 2, st->st_rdinit, true, s->headRq());
    initQueue(s, 3, st->st_wrinit, false, nullptr);
    s->q[0].q_flag |= QHEAD;
    s->q[1].q_flag |= QHEAD;
    return s;
}

static void freeStream(ddi_stream *s)
{
    for (int i = 0; i < 4; i++)
        ddi_sched_forget(&s->q[i]);
    for (int i = 0; i < 4; i++)
        ddi_queue_drain(&s->q[i]);
    delete s;
}

int ddi_open(const char *name, minor_t minor, bool clone, cred_t *cr, ddi_stream_t **sp, dev_t *devp)
{
    std::unique_lock<std::mutex> g(ddi_registry_lock());
    ddi_driver *d = ddi_find_driver(name);
    if (!d || !d->ops->devo_cb_ops || !d->ops->devo_cb_ops->cb_str)
        return ENXIO;
    ddi_stream *s = nullptr;
    bool fresh = true;
    if (!clone) {
        auto it = d->byMinor.find(minor);
        if (it != d->byMinor.end()) {
            s = it->second;
            fresh = false;
        }
    }
    if (!s)
        s = newStream(d);
    dev_t dev = makedevice(d->major, clone ? 0 : minor);
    int err = s->drvRq()->q_qinfo->qi_qopen(s->drvRq(), &dev, 3, clone ? CLONEOPEN : 0, cr);
    if (err) {
        if (fresh) {
            g.unlock();
            freeStream(s);
        }
        return err;
    }
    if (fresh) {
        s->dev = dev;
        s->cloned = clone;
        d->streams++;
        if (!clone)
            d->byMinor[getminor(dev)] = s;
    } else {
        s->refs++;
    }
    *sp = s;
    if (devp)
        *devp = dev;
    return 0;
}

int ddi_close(ddi_stream_t *s)
{
    std::unique_lock<std::mutex> g(ddi_registry_lock());
    if (--s->refs > 0)
        return 0;
    ddi_driver *d = s->drv;
    if (!s->cloned)
        d->byMinor.erase(getminor(s->dev));
    int err = s->drvRq()->q_qinfo->qi_qclose(s->drvRq(), 3, ddi_cred_root());
    d->streams--;
    g.unlock();
    // The driver has let go of the stream; wait for any service procedure
    // still running on its queues before the queues go away.
    freeStream(s);
    return err;
}

void ddi_write(ddi_stream_t *s, mblk_t *mp)
{
    putnext(s->headWq(), mp);
    ddi_run();
}

mblk_t *ddi_mkmsg(int type, const void *ctl, size_t len)
{
    mblk_t *mp = ddi_allocb_process(len);
    if (!mp)
        return nullptr;
    mp->b_datap->db_type = (uchar_t)type;
    if (len)
        std::memcpy(mp->b_wptr, ctl, len);
    mp->b_wptr += len;
    return mp;
}

mblk_t *ddi_mkdata(const void *data, size_t len) { return ddi_mkmsg(M_DATA, data, len); }

// Takes the first message at the head that `want` accepts.
template <class F>
static mblk_t *headTake(ddi_stream *s, int timeoutMs, F want)
{
    queue_t *q = s->headRq();
    ddi_qpriv *p = q->q_priv;
    std::unique_lock<std::mutex> g(p->lock);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    unsigned long woken = s->woken;
    for (;;) {
        for (mblk_t *mp = q->q_first; mp; mp = mp->b_next) {
            if (!want(mp))
                continue;
            if (mp->b_prev)
                mp->b_prev->b_next = mp->b_next;
            else
                q->q_first = mp->b_next;
            if (mp->b_next)
                mp->b_next->b_prev = mp->b_prev;
            else
                q->q_last = mp->b_prev;
            mp->b_next = mp->b_prev = nullptr;
            size_t n = ddi_msg_bytes(mp);
            q->q_count = q->q_count > n ? q->q_count - n : 0;
            bool wanted = q->q_flag & QWANTW;
            ddi_backenable(q, g);
            g.unlock();
            if (wanted)
                ddi_run();
            return mp;
        }
        if (timeoutMs <= 0 || s->woken != woken || std::chrono::steady_clock::now() >= deadline)
            return nullptr;
        p->cv.wait_until(g, deadline);
    }
}

mblk_t *ddi_head_get(ddi_stream_t *s, int timeoutMs)
{
    return headTake(s, timeoutMs, [](mblk_t *) { return true; });
}

size_t ddi_head_count(ddi_stream_t *s)
{
    queue_t *q = s->headRq();
    std::lock_guard<std::mutex> g(q->q_priv->lock);
    size_t n = 0;
    for (mblk_t *mp = q->q_first; mp; mp = mp->b_next)
        n++;
    return n;
}

void ddi_head_set_full(ddi_stream_t *s, bool full)
{
    queue_t *q = s->headRq();
    bool wanted;
    {
        std::unique_lock<std::mutex> g(q->q_priv->lock);
        q->q_priv->full = full;
        wanted = q->q_flag & QWANTW;
        ddi_backenable(q, g);
    }
    if (wanted && !full)
        ddi_run();
}

void ddi_head_set_limits(ddi_stream_t *s, size_t hiwat, size_t lowat)
{
    queue_t *q = s->headRq();
    std::lock_guard<std::mutex> g(q->q_priv->lock);
    q->q_hiwat = hiwat;
    q->q_lowat = lowat;
}

unsigned long ddi_head_refused(ddi_stream_t *s)
{
    queue_t *q = s->headRq();
    std::lock_guard<std::mutex> g(q->q_priv->lock);
    return q->q_priv->refused;
}

void ddi_head_wake(ddi_stream_t *s)
{
    queue_t *q = s->headRq();
    {
        std::lock_guard<std::mutex> g(q->q_priv->lock);
        s->woken++;
    }
    q->q_priv->cv.notify_all();
}

queue_t *ddi_stream_wq(ddi_stream_t *s) { return s->drvWq(); }

static std::atomic<uint_t> g_iocId{1};

ddi_ioc_reply ddi_ioctl(ddi_stream_t *s, int cmd, cred_t *cr, const void *data, size_t len, uint_t count)
{
    ddi_ioc_reply r{0, 0, 0, {}};
    struct iocblk ioc;
    std::memset(&ioc, 0, sizeof ioc);
    ioc.ioc_cmd = cmd;
    ioc.ioc_cr = cr;
    ioc.ioc_id = g_iocId++;
    ioc.ioc_count = count;
    mblk_t *mp = ddi_mkmsg(M_IOCTL, &ioc, sizeof ioc);
    if (!mp)
        return r;
    if (data) {
        mp->b_cont = ddi_mkdata(data, len);
        if (!mp->b_cont) {
            freemsg(mp);
            return r;
        }
    }
    ddi_write(s, mp);
    uint_t id = ioc.ioc_id;
    mblk_t *ack = headTake(s, 0, [id](mblk_t *m) {
        int t = m->b_datap->db_type;
        if ((t != M_IOCACK && t != M_IOCNAK) || MBLKL(m) < sizeof(struct iocblk))
            return false;
        struct iocblk a;
        std::memcpy(&a, m->b_rptr, sizeof a);
        return a.ioc_id == id;
    });
    if (!ack)
        return r;
    struct iocblk a;
    std::memcpy(&a, ack->b_rptr, sizeof a);
    r.type = ack->b_datap->db_type;
    r.error = a.ioc_error;
    r.count = a.ioc_count;
    for (mblk_t *b = ack->b_cont; b; b = b->b_cont)
        r.data.insert(r.data.end(), b->b_rptr, b->b_wptr);
    freemsg(ack);
    return r;
}

ddi_ioc_reply ddi_ioctl(ddi_stream_t *s, int cmd, cred_t *cr, const void *data, size_t len)
{
    return ddi_ioctl(s, cmd, cr, data, len, (uint_t)len);
}
