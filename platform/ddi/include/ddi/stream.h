/*
 * Stream queues and messages of the user-space kernel layer.
 *
 * A driver written for a kernel's stream framework compiles against this
 * header and runs inside an ordinary process: queues come in read/write
 * pairs, messages are chains of message blocks over reference-counted data
 * blocks, and service procedures are run by the layer's scheduler
 * (ddi/host.h) instead of by kernel threads.
 */
#ifndef DDI_STREAM_H
#define DDI_STREAM_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int minor_t;
typedef unsigned int major_t;
typedef unsigned char uchar_t;
typedef unsigned short ushort_t;
typedef unsigned int uint_t;

typedef struct cred {
    uid_t cr_uid;
    gid_t cr_gid;
} cred_t;

/* Message types. Those at or above QPCTL are high priority: they are not
 * held back by flow control and go ahead of ordinary messages in a queue. */
#define M_DATA    0x00
#define M_PROTO   0x01
#define M_CTL     0x0d
#define M_IOCTL   0x0e
#define QPCTL     0x80
#define M_IOCACK  0x81
#define M_IOCNAK  0x82
#define M_PCPROTO 0x83
#define M_FLUSH   0x86
#define M_ERROR   0x8a

/* M_FLUSH flags (first byte of the message). */
#define FLUSHR  0x01
#define FLUSHW  0x02
#define FLUSHRW 0x03

/* flushq() kinds. */
#define FLUSHDATA 0
#define FLUSHALL  1

/* allocb() priorities. */
#define BPRI_LO  1
#define BPRI_MED 2
#define BPRI_HI  3

/* Open kinds handed to a driver's open procedure. */
#define MODOPEN   0x1
#define CLONEOPEN 0x2

typedef struct datab {
    uchar_t *db_base;
    uchar_t *db_lim;
    uchar_t db_ref;        /* message blocks sharing this data block */
    uchar_t db_type;
} dblk_t;

typedef struct msgb {
    struct msgb *b_next;
    struct msgb *b_prev;
    struct msgb *b_cont;
    uchar_t *b_rptr;
    uchar_t *b_wptr;
    struct datab *b_datap;
} mblk_t;

#define MBLKL(mp) ((size_t)((mp)->b_wptr - (mp)->b_rptr))
#define DB_TYPE(mp) ((mp)->b_datap->db_type)

typedef struct queue queue_t;

struct module_info {
    ushort_t mi_idnum;
    const char *mi_idname;
    ssize_t mi_minpsz;
    ssize_t mi_maxpsz;
    size_t mi_hiwat;
    size_t mi_lowat;
};

struct qinit {
    int (*qi_putp)(queue_t *, mblk_t *);
    int (*qi_srvp)(queue_t *);
    int (*qi_qopen)(queue_t *, dev_t *, int, int, cred_t *);
    int (*qi_qclose)(queue_t *, int, cred_t *);
    int (*qi_qadmin)(void);
    struct module_info *qi_minfo;
    void *qi_mstat;
};

struct streamtab {
    struct qinit *st_rdinit;
    struct qinit *st_wrinit;
    struct qinit *st_muxrinit;
    struct qinit *st_muxwinit;
};

/* q_flag bits */
#define QREADR 0x01     /* the read queue of its pair */
#define QFULL  0x02     /* q_count reached q_hiwat */
#define QWANTW 0x04     /* someone was refused; back-enable on drain */
#define QWANTR 0x08     /* getq found the queue empty */
#define QENAB  0x10     /* service procedure scheduled */
#define QNOENB 0x20
#define QPROCSON 0x40   /* put and service procedures enabled */
#define QHEAD  0x80     /* the stream head's own queue */

struct ddi_qpriv;       /* the layer's bookkeeping (lock, scheduler state) */

struct queue {
    struct qinit *q_qinfo;
    mblk_t *q_first;
    mblk_t *q_last;
    queue_t *q_next;
    void *q_ptr;
    size_t q_count;
    uint_t q_flag;
    ssize_t q_minpsz;
    ssize_t q_maxpsz;
    size_t q_hiwat;
    size_t q_lowat;
    struct ddi_qpriv *q_priv;
};

queue_t *RD(queue_t *q);
queue_t *WR(queue_t *q);
queue_t *OTHERQ(queue_t *q);

mblk_t *allocb(size_t size, uint_t pri);
mblk_t *dupb(mblk_t *mp);
void freeb(mblk_t *mp);
void freemsg(mblk_t *mp);
size_t msgdsize(const mblk_t *mp);

int putq(queue_t *q, mblk_t *mp);
int putbq(queue_t *q, mblk_t *mp);
mblk_t *getq(queue_t *q);
void qenable(queue_t *q);
void flushq(queue_t *q, int flag);
int canput(queue_t *q);
int canputnext(queue_t *q);
void putnext(queue_t *q, mblk_t *mp);
void qreply(queue_t *q, mblk_t *mp);
void qprocson(queue_t *rq);
void qprocsoff(queue_t *rq);

/* The head of an M_IOCTL message. */
#define TRANSPARENT ((uint_t)-1)

struct iocblk {
    int ioc_cmd;
    cred_t *ioc_cr;
    uint_t ioc_id;
    uint_t ioc_count;     /* bytes of data behind it, or TRANSPARENT */
    int ioc_error;
    int ioc_rval;
    int ioc_pad[2];
};

#ifdef __cplusplus
}
#endif
#endif
