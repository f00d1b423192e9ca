/*
 * simnetdrv: a stream network driver with 32 units, ul0 to ul31. Each unit
 * is a connectionless, style-2 data-link provider on which IP can be
 * configured; two units joined by LOOP_SET form a crossover pair, so that
 * what one stream sends down comes up the other stream. The target
 * simulator carries its target's IP packets over such a pair.
 *
 * Locking: snLock guards the unit table (who holds a unit, its pairing and
 * its in-use mark). Every path that crosses to the peer reads the pairing
 * and hands the message over while holding it, and close clears both
 * sides of a pair under it, so no path ever reaches a queue of a stream
 * that has closed.
 */
#include "ddi/ddi.h"
#include "ddi/stream.h"
#include "ddi/dlpi.h"
#include "ddi/sockio.h"
#include "ddi/ip.h"
#include "simnet.h"

/* Serves each open stream from one table entry, which both of its queues reach through q_ptr.
   Messages from above enter at snetWput: M_PROTO requests and ioctls are handled at once, while
   M_DATA is queued for snetWsrv, which puts a unit-data header in front and passes it up the
   peer's stream. The data of a DL_UNITDATA_REQ takes a shorter way and crosses directly, without a
   header. Nothing crosses until LOOP_SET has filled in the pairing. Attach fills a second table,
   indexed by the same unit number, that does not depend on open streams. */
typedef struct snet {
    /* Set by open and cleared by close. Comparing it with a queue tells whether that stream still
       holds the unit; q_ptr alone does not tell, because close leaves it in place. */
    queue_t *pQptr;            /* write queue of the holding stream; NULL: free */
    /* A read queue is kept so that putnext() on it enters the module above the peer's driver. */
    queue_t *pOqptr;           /* the peer's read queue; NULL: not paired */
    minor_t minor;
    /* Any value but zero refuses an open by minor number and makes a clone open pass over the
       unit. Open and close leave it alone, so it outlasts the stream that set it. */
    uint32_t isUsed;
    /* DLPI state: attach moves it from DL_UNATTACHED to DL_UNBOUND and bind to DL_IDLE; unbind and
       detach lead back the same way. */
    t_uscalar_t dlState;
    t_uscalar_t sap;
    uint32_t flags;
    /* Returns to the default at each new open, so an address given by SETADDR does not carry over
       to the next stream. */
    uchar_t physAddr[SNET_ADDRL];
} snet_t;

/* Kept apart from snet because attach fills it before any stream exists, and snetGetinfo needs it
   whether or not the unit is open. */
struct snetdev {
    int instance;
    dev_info_t *dip;
};

/* Indexed by minor number, 0 to 31. That is also the instance number, since snetAttach gives
   instance i the minor i. */
static snet_t snet[snetCnt];
static struct snetdev snetDev[snetCnt];
int snetDebug;
static kmutex_t snLock;

/* The do-while makes this one statement, so it can stand as an unbraced if body. The arguments are
   not evaluated while the flag is zero, so they must not do work that the code relies on. */
#define SNDBG(...)                                               \
    do {                                                         \
        if (__atomic_load_n(&snetDebug, __ATOMIC_RELAXED))       \
            cmn_err(CE_CONT, __VA_ARGS__);                       \
    } while (0)

/* Pointers in the debug texts are shown in 32 bits, as the texts ask. */
#define PTR32(p) ((unsigned)(uintptr_t)(p))

static int snetOpen(queue_t *q, dev_t *devp, int flag, int sflag, cred_t *credp);
static int snetClose(queue_t *q, int flag, cred_t *credp);
static int snetWput(queue_t *q, mblk_t *mp);
static int snetWsrv(queue_t *q);
static int snetRsrv(queue_t *q);
static int snetGetinfo(dev_info_t *dip, ddi_info_cmd_t cmd, void *arg, void **result);
static int snetIdentify(dev_info_t *dip);
static int snetProbe(dev_info_t *dip);
static int snetAttach(dev_info_t *dip, ddi_attach_cmd_t cmd);
static int snetDetach(dev_info_t *dip, ddi_detach_cmd_t cmd);

/* Packets of 0 to 1024 bytes; the queue counts as full at 51200 bytes and opens again below 10240.
   Keep the 1024 equal to dl_max_sdu in snetIreq. */
static struct module_info snetMinfo = {0xFFFD, "sn", 0, 1024, 51200, 10240};
/* STREAMS takes open and close from the read side. There is no put procedure, because nothing
   below sends up: the peer calls putnext() on this queue, which starts at the module above it. */
static struct qinit snetRinit = {NULL, snetRsrv, snetOpen, snetClose, NULL, &snetMinfo, NULL};
static struct qinit snetWinit = {snetWput, snetWsrv, NULL, NULL, NULL, &snetMinfo, NULL};
static struct streamtab snetInfo = {&snetRinit, &snetWinit, NULL, NULL};

/* D_MP lets the procedures of different streams run at the same time, which is why the pairing
   needs snLock. */
static struct cb_ops snetCbops = {
    nodev, nodev, nodev, nodev, nodev, nodev, nodev, nodev, nodev, nodev, nodev,
    nochpoll, ddi_prop_op, &snetInfo, D_NEW | D_MP,
};

static struct dev_ops snetDevops = {
    DEVO_REV, 0, snetGetinfo, snetIdentify, snetProbe, snetAttach, snetDetach, nodev,
    &snetCbops, NULL,
};

static struct modldrv modlDrv = {&mod_driverops, "sn", &snetDevops};
static struct modlinkage snetLinkage = {MODREV_1, {&modlDrv, NULL, NULL, NULL}};

/* ------------------------------------------------------------ module */

int _init(void)
{
    int e;

    /* A load starts from a clean unit table, as a fresh module would. */
    memset(snet, 0, sizeof snet);
    memset(snetDev, 0, sizeof snetDev);
    snetDebug = 0;
    /* The lock must exist before mod_install(), because an open can arrive as soon as the driver
       is installed. */
    mutex_init(&snLock, "snLock", MUTEX_DRIVER, NULL);
    e = mod_install(&snetLinkage);
    if (e != 0)
        mutex_destroy(&snLock);
    return e;
}

int _info(struct modinfo *modinfop)
{
    return mod_info(&snetLinkage, modinfop);
}

int _fini(void)
{
    /* When mod_remove() refuses, the driver stays loaded and goes on using the lock, so the lock
       is destroyed only on success. */
    int e = mod_remove(&snetLinkage);
    if (e == 0)
        mutex_destroy(&snLock);
    return e;
}

/* ------------------------------------------------------------ device operations */

static int snetGetinfo(dev_info_t *dip, ddi_info_cmd_t cmd, void *arg, void **result)
{
    /* arg is a dev_t cast to a pointer, not the address of one. */
    minor_t minor = getminor((dev_t)(uintptr_t)arg);

    (void)dip;
    switch (cmd) {
    case DDI_INFO_DEVT2DEVINFO:
        if (minor >= snetCnt) {
            *result = NULL;
            return DDI_FAILURE;
        }
        *result = snetDev[minor].dip;
        return DDI_SUCCESS;
    /* Minor and instance are the same number, so this answer needs no table lookup. */
    case DDI_INFO_DEVT2INSTANCE:
        *result = (void *)(uintptr_t)minor;
        return DDI_SUCCESS;
    default:
        return DDI_FAILURE;
    }
}

static int snetIdentify(dev_info_t *dip)
{
    (void)dip;
    return DDI_IDENTIFIED;
}

static int snetProbe(dev_info_t *dip)
{
    (void)dip;
    SNDBG("enx:snetProbe");
    return DDI_PROBE_SUCCESS;
}

static int snetAttach(dev_info_t *dip, ddi_attach_cmd_t cmd)
{
    int i = ddi_get_instance(dip);
    char name[16];

    /* The instance number indexes both tables, so instance 32 and above are refused. */
    if (cmd != DDI_ATTACH || i < 0 || i >= snetCnt) {
        SNDBG("enx:snetAttach");
        return DDI_FAILURE;
    }
    /* Filled in before the minor node appears, so that snetGetinfo can answer for the node from
       its first use. */
    snetDev[i].instance = i;
    snetDev[i].dip = dip;
    ddi_set_driver_private(dip, &snetDev[i]);
    snprintf(name, sizeof name, "sn%d", i);
    if (ddi_create_minor_node(dip, name, S_IFCHR, (minor_t)i, DDI_NT_NET, 0) != DDI_SUCCESS) {
        SNDBG("sn%d: can not create device\n", i);
        /* Removes whatever node exists; clearing dip afterwards makes snetGetinfo give NULL for an
           instance that did not attach. */
        snetDetach(dip, DDI_DETACH);
        snetDev[i].dip = NULL;
        SNDBG("ddi_create_minor node failed ex:snetAttach");
        return DDI_FAILURE;
    }
    SNDBG("enx:snetAttach success");
    return DDI_SUCCESS;
}

static int snetDetach(dev_info_t *dip, ddi_detach_cmd_t cmd)
{
    if (cmd != DDI_DETACH) {
        SNDBG("snetDetach cmd incorrect\n");
        return DDI_FAILURE;
    }
    ddi_remove_minor_node(dip, NULL);
    SNDBG("ex:snetDetach success");
    return DDI_SUCCESS;
}

/* ------------------------------------------------------------ open and close */

static void snetDefaultAddr(snet_t *p, minor_t n)
{
    /* The characters are stored, not the values of the digits: unit 5 gets 0x32 0x33 0x34 0x35
       0x00 0x05. The minor in the last two bytes gives each unit a different default. */
    p->physAddr[0] = '2';
    p->physAddr[1] = '3';
    p->physAddr[2] = '4';
    p->physAddr[3] = '5';
    p->physAddr[4] = (uchar_t)(n >> 8);
    p->physAddr[5] = (uchar_t)n;
}

/* Claims a unit for a new stream: the one named by the minor or, for a clone open, the lowest free
   one. It returns EACCES for a unit marked in use, ENXIO when there is no such unit or none is
   free, and EBUSY when another stream holds it. The table is not changed until these checks have
   passed. */
static int snetOpen(queue_t *q, dev_t *devp, int flag, int sflag, cred_t *credp)
{
    minor_t minor = getminor(*devp);
    minor_t newMinor;
    snet_t *p;

    (void)flag;
    (void)credp;
    SNDBG("en:snetOpen: major = %d minor = %d", (int)getmajor(*devp), (int)minor);
    SNDBG("RD Q is 0x%x WR (Q) is 0x%x\n", PTR32(q), PTR32(WR(q)));

    mutex_enter(&snLock);
    if (sflag != CLONEOPEN && minor < snetCnt && snet[minor].isUsed) {
        mutex_exit(&snLock);
        return EACCES;
    }
    /* A set q_ptr means a further open of a stream that already has its unit. It succeeds and
       leaves state, address and pairing untouched. */
    if (q->q_ptr != NULL) {
        mutex_exit(&snLock);
        return 0;
    }
    if (sflag == CLONEOPEN) {
        SNDBG("cloneopen set\n");
        /* A unit marked in use is not handed out either. */
        for (newMinor = 0; newMinor < snetCnt; newMinor++)
            if (snet[newMinor].pQptr == NULL && !snet[newMinor].isUsed)
                break;
    } else {
        newMinor = minor;
    }
    SNDBG("newMinor = %d\n", (int)newMinor);
    /* This also catches a clone search that found nothing, since the loop then ends with newMinor
       at 32. */
    if (newMinor >= snetCnt) {
        SNDBG("newMinor > snetCnt\n");
        mutex_exit(&snLock);
        return ENXIO;
    }
    p = &snet[newMinor];
    if (p->pQptr != NULL) {
        /* Held by another stream: taking it over would leave that stream
         * and its peer pointing at a unit that is no longer theirs. */
        mutex_exit(&snLock);
        return EBUSY;
    }
    p->pQptr = WR(q);
    p->pOqptr = NULL;
    p->dlState = DL_UNATTACHED;
    p->sap = 0;
    p->flags = 0;
    p->minor = newMinor;
    snetDefaultAddr(p, newMinor);
    *devp = makedevice(getmajor(*devp), newMinor);
    /* Both queues get the pointer, because close starts from the read queue and the put and
       service procedures from the write queue. */
    q->q_ptr = p;
    WR(q)->q_ptr = p;
    mutex_exit(&snLock);
    /* Put and service procedures may run from here on, so the entry and both q_ptr fields have to
       be complete before it. */
    qprocson(q);
    return 0;
}

static int snetClose(queue_t *q, int flag, cred_t *credp)
{
    snet_t *p = (snet_t *)q->q_ptr;

    (void)flag;
    (void)credp;
    SNDBG("en:uliclose");
    mutex_enter(&snLock);
    flushq(q, FLUSHALL);
    flushq(WR(q), FLUSHALL);
    qprocsoff(q);
    /* Only the stream that holds the unit may release it. */
    if (p != NULL && p->pQptr == WR(q)) {
        if (p->pOqptr != NULL) {
            snet_t *peer = (snet_t *)p->pOqptr->q_ptr;
            /* The peer's link is cleared only when it leads back to this stream. The peer stays
               open, and can be paired again. */
            if (peer != NULL && peer->pOqptr == q)
                peer->pOqptr = NULL;
        }
        p->pQptr = NULL;
        p->pOqptr = NULL;
    }
    mutex_exit(&snLock);
    return 0;
}

/* The peer's read queue when this queue still holds its unit and the unit
 * is paired; snLock held. */
static queue_t *snetPeer(snet_t *p, queue_t *wq)
{
    /* wq must be the write queue, since pQptr holds one. The result is good only while snLock
       stays held; after letting go, a caller has to ask again. */
    return (p != NULL && p->pQptr == wq) ? p->pOqptr : NULL;
}

/* ------------------------------------------------------------ replies */

static void uliocReply(queue_t *q, mblk_t *mp, int type, uint_t count, int error)
{
    struct iocblk ioc;

    /* Copied out and back because the data of a block need not be aligned for the structure. The
       other fields return unchanged, so the stream head can match the answer to its ioctl. */
    memcpy(&ioc, mp->b_rptr, sizeof ioc);
    ioc.ioc_count = count;
    ioc.ioc_error = error;
    memcpy(mp->b_rptr, &ioc, sizeof ioc);
    DB_TYPE(mp) = (uchar_t)type;
    qreply(q, mp);
}

/* count is the number of data bytes the stream head copies back to the caller, so 0 returns none. */
static void uliocAck(queue_t *q, mblk_t *mp, uint_t count, int error)
{
    uliocReply(q, mp, M_IOCACK, count, error);
}

static void uliocNak(queue_t *q, mblk_t *mp, uint_t count, int error)
{
    uliocReply(q, mp, M_IOCNAK, count, error);
}

/* Sends M_ERROR up; the message (when given) becomes it. */
static void ulError(queue_t *q, mblk_t *mp, int error)
{
    /* The message is reused only if its buffer has room for the error byte and nobody else
       references it; writing into a shared buffer would change the other holder's data. */
    if (mp == NULL || mp->b_datap->db_lim - mp->b_datap->db_base < 1 || mp->b_datap->db_ref > 1) {
        freemsg(mp);
        mp = allocb(1, BPRI_HI);
        if (mp == NULL)
            return;
    }
    if (mp->b_cont != NULL) {
        freemsg(mp->b_cont);
        mp->b_cont = NULL;
    }
    DB_TYPE(mp) = M_ERROR;
    mp->b_rptr = mp->b_datap->db_base;
    *mp->b_rptr = (uchar_t)error;
    mp->b_wptr = mp->b_rptr + 1;
    qreply(q, mp);
}

/* The message to answer with, reused when it is big enough and not shared,
 * else a new one; NULL when out of blocks (M_ERROR has gone up then). */
static mblk_t *ulExchange(queue_t *q, mblk_t *mp, size_t size, int type, t_scalar_t primitive)
{
    /* Room is measured over the whole buffer, not the bytes now in use: a 4-byte request in a
       64-byte buffer can carry a 30-byte answer. */
    if (mp != NULL && (size_t)(mp->b_datap->db_lim - mp->b_datap->db_base) >= size &&
        mp->b_datap->db_ref <= 1) {
        if (mp->b_cont != NULL) {
            freemsg(mp->b_cont);
            mp->b_cont = NULL;
        }
    } else {
        freemsg(mp);
        mp = allocb(size, BPRI_LO);
        if (mp == NULL) {
            ulError(q, NULL, ENOSR);
            return NULL;
        }
    }
    DB_TYPE(mp) = (uchar_t)type;
    /* The answer starts at the front of the buffer and overwrites the request, so callers must
       have taken what they need from it. They must also go on with the returned pointer, as the
       old message may have been freed. */
    mp->b_rptr = mp->b_datap->db_base;
    mp->b_wptr = mp->b_rptr + size;
    /* A negative primitive leaves the first word for the caller to write; otherwise size must
       cover at least that word. */
    if (primitive >= 0) {
        t_uscalar_t prim = (t_uscalar_t)primitive;
        memcpy(mp->b_rptr, &prim, sizeof prim);
    }
    return mp;
}

/* q is the write queue the request came down, and qreply() sends the answer up its read side. When
   ulExchange returns NULL the request is already freed and there is nothing left to clean up. */
static void snetOkack(queue_t *q, mblk_t *mp, t_uscalar_t primitive)
{
    dl_ok_ack_t a;

    if ((mp = ulExchange(q, mp, sizeof a, M_PCPROTO, DL_OK_ACK)) == NULL)
        return;
    a.dl_primitive = DL_OK_ACK;
    a.dl_correct_primitive = primitive;
    memcpy(mp->b_rptr, &a, sizeof a);
    qreply(q, mp);
}

/* dlerr is a DLPI code. DLPI gives syserr a meaning only with DL_SYSERR, so the callers here pass
   0. */
static void snetErrorack(queue_t *q, mblk_t *mp, t_uscalar_t primitive, t_uscalar_t dlerr,
                         t_uscalar_t syserr)
{
    dl_error_ack_t a;

    if ((mp = ulExchange(q, mp, sizeof a, M_PCPROTO, DL_ERROR_ACK)) == NULL)
        return;
    a.dl_primitive = DL_ERROR_ACK;
    a.dl_error_primitive = primitive;
    a.dl_errno = dlerr;
    a.dl_unix_errno = syserr;
    memcpy(mp->b_rptr, &a, sizeof a);
    qreply(q, mp);
}

/* Sends up an answer of `hdrlen` bytes of header followed by an address of
 * at most 8 bytes. The address is copied aside first: it may lie in the
 * very message that is reused for the answer. */
static void snetAddrReply(queue_t *q, mblk_t *mp, const void *hdr, size_t hdrlen, const uchar_t *addr,
                          t_uscalar_t len)
{
    uchar_t copy[8];
    t_uscalar_t prim;

    if (len > sizeof copy)
        len = sizeof copy;
    if (len > 0)
        memcpy(copy, addr, len);
    /* Each answer structure begins with its primitive, so it is taken from the header instead of
       being passed separately. */
    memcpy(&prim, hdr, sizeof prim);
    if ((mp = ulExchange(q, mp, hdrlen + len, M_PCPROTO, (t_scalar_t)prim)) == NULL)
        return;
    memcpy(mp->b_rptr, hdr, hdrlen);
    if (len > 0)
        memcpy(mp->b_rptr + hdrlen, copy, len);
    qreply(q, mp);
}

static void snetBindack(queue_t *q, mblk_t *mp, t_uscalar_t sap, const uchar_t *addr,
                        t_uscalar_t addrlen, t_uscalar_t maxconind, t_uscalar_t xidtest)
{
    dl_bind_ack_t a;

    a.dl_primitive = DL_BIND_ACK;
    a.dl_sap = sap;
    a.dl_addr_length = addrlen;
    /* The address follows the header directly: with a 24-byte header and a 6-byte address, the
       offset is 24 and the message is 30 bytes long. */
    a.dl_addr_offset = sizeof a;
    a.dl_max_conind = maxconind;
    a.dl_xidtest_flg = xidtest;
    snetAddrReply(q, mp, &a, sizeof a, addr, addrlen);
}

static void snetPhysaddrack(queue_t *q, mblk_t *mp, const uchar_t *addr, t_uscalar_t len)
{
    dl_phys_addr_ack_t a;

    a.dl_primitive = DL_PHYS_ADDR_ACK;
    a.dl_addr_length = len;
    a.dl_addr_offset = sizeof a;
    snetAddrReply(q, mp, &a, sizeof a, addr, len);
}

static void snetUderrorind(queue_t *q, mblk_t *mp, const uchar_t *addr, t_uscalar_t len,
                           t_uscalar_t dlerr, t_uscalar_t syserr)
{
    dl_uderror_ind_t a;

    /* The same limit as in snetAddrReply, applied before the header is filled so that its length
       matches the bytes that follow: a 12-byte destination is reported as its first 8 bytes. */
    if (len > 8)
        len = 8;
    a.dl_primitive = DL_UDERROR_IND;
    a.dl_dest_addr_length = len;
    a.dl_dest_addr_offset = sizeof a;
    a.dl_unix_errno = syserr;
    a.dl_errno = dlerr;
    snetAddrReply(q, mp, &a, sizeof a, addr, len);
}

/* ------------------------------------------------------------ DLPI primitives */

static void snetIreq(queue_t *q, mblk_t *mp, snet_t *p)
{
    dl_info_ack_t a;
    mblk_t *ack;

    if (MBLKL(mp) < DL_INFO_REQ_SIZE) {
        snetErrorack(q, mp, DL_INFO_REQ, DL_BADPRIM, 0);
        return;
    }
    /* The block must hold the dl_info_ack_t and 8 address bytes. The copies below do not check for
       room, so 90 has to grow with anything added to the answer. */
    ack = allocb(90, BPRI_HI);
    freemsg(mp);
    if (ack == NULL) {
        cmn_err(CE_CONT, "allocb failed in snetIreq\n");
        return;
    }
    memset(&a, 0, sizeof a);
    a.dl_primitive = DL_INFO_ACK;
    a.dl_max_sdu = 1024;
    a.dl_min_sdu = 0;
    a.dl_addr_length = SNET_ADDRL + 2;
    a.dl_mac_type = DL_OTHER;
    a.dl_current_state = p->dlState;
    /* A negative length says that the SAP comes after the physical address: 2 bytes behind the 6,
       which makes up the dl_addr_length of 8. */
    a.dl_sap_length = -2;
    a.dl_service_mode = DL_CLDLS;
    a.dl_provider_style = DL_STYLE2;
    a.dl_addr_offset = sizeof a;
    a.dl_version = DL_VERSION_2;
    DB_TYPE(ack) = M_PCPROTO;
    memcpy(ack->b_wptr, &a, sizeof a);
    ack->b_wptr += sizeof a;
    memcpy(ack->b_wptr, p->physAddr, SNET_ADDRL);
    ack->b_wptr += SNET_ADDRL;
    *ack->b_wptr++ = 0x08;
    *ack->b_wptr++ = 0x00;
    qreply(q, ack);
}

/* Adds to snetProto's checks that no automatic XID/TEST handling is asked for and that the SAP
   fits in two bytes. The state changes before the ack goes up, so a request prompted by the ack
   already meets DL_IDLE. */
static void snetBreq(queue_t *q, mblk_t *mp, snet_t *p, const union DL_primitives *dl)
{
    if (MBLKL(mp) < DL_BIND_REQ_SIZE) {
        snetErrorack(q, mp, DL_BIND_REQ, DL_BADPRIM, 0);
    } else if (p->dlState != DL_UNBOUND) {
        snetErrorack(q, mp, DL_BIND_REQ, DL_OUTSTATE, 0);
    } else if (dl->bind_req.dl_xidtest_flg != 0) {
        snetErrorack(q, mp, DL_BIND_REQ, DL_NOAUTO, 0);
    } else if (dl->bind_req.dl_sap > 0xFFFF) {
        snetErrorack(q, mp, dl->dl_primitive, DL_BADSAP, 0);
    } else {
        p->sap = dl->bind_req.dl_sap;
        p->dlState = DL_IDLE;
        snetBindack(q, mp, p->sap, p->physAddr, SNET_ADDRL, 0, 0);
    }
}

static void snetUdreq(queue_t *q, mblk_t *mp, snet_t *p, const union DL_primitives *dl)
{
    mblk_t *data = mp->b_cont;
    const uchar_t *addr = NULL;
    t_uscalar_t len = 0;
    queue_t *peer;

    SNDBG("Size of message is %d\n", (int)msgdsize(mp));
    if (data != NULL) {
        /* Unlinked first, so that freeing the request block leaves the packet alone. */
        mp->b_cont = NULL;
        freeb(mp);
        DB_TYPE(data) = M_DATA;
        mutex_enter(&snLock);
        peer = snetPeer(p, WR(q));
        /* Without a peer, or with a full one, the packet is freed below and the sender hears
           nothing, as connectionless service allows. Packets sent as M_DATA wait in the queue
           instead when the peer is full. */
        if (peer != NULL && canputnext(peer)) {
            /* No DL_UNITDATA_IND in front: the peer's upper module gets the
             * bare packet. Handed over under the lock, so the peer cannot
             * close in between. */
            putnext(peer, data);
            /* The packet now belongs to the peer's stream; clearing the pointer keeps the free
               below from touching it. */
            data = NULL;
        }
        mutex_exit(&snLock);
        freemsg(data);
        return;
    }
    cmn_err(CE_CONT, "send errorind due to no b_cont\n");
    /* The destination address, when the request holds one within its block. */
    if (MBLKL(mp) >= DL_UNITDATA_REQ_SIZE) {
        t_uscalar_t off = dl->unitdata_req.dl_dest_addr_offset;
        t_uscalar_t n = dl->unitdata_req.dl_dest_addr_length;
        /* Subtracting avoids a sum that could wrap. In a 28-byte block with off 20, a length of
           0xFFFFFFF0 would make off + n equal 4 in 32 bits, but here it is compared with the 8
           bytes left and refused. */
        if (off <= MBLKL(mp) && n <= MBLKL(mp) - off) {
            addr = mp->b_rptr + off;
            len = n;
        }
    }
    snetUderrorind(q, mp, addr, len, DL_BADDATA, 0);
}

/* Needs no state check of its own, because snetProto calls it only in the state its table row
   requires; detach and unbind rely on the same. */
static void snetAttachReq(queue_t *q, mblk_t *mp, snet_t *p)
{
    p->dlState = DL_UNBOUND;
    snetOkack(q, mp, DL_ATTACH_REQ);
}

static void snetDetachReq(queue_t *q, mblk_t *mp, snet_t *p)
{
    p->dlState = DL_UNATTACHED;
    snetOkack(q, mp, DL_DETACH_REQ);
}

static void snetUnbindReq(queue_t *q, mblk_t *mp, snet_t *p)
{
    p->dlState = DL_UNBOUND;
    snetOkack(q, mp, DL_UNBIND_REQ);
}

static void snetPhysReq(queue_t *q, mblk_t *mp, snet_t *p, const union DL_primitives *dl)
{
    t_uscalar_t type = dl->physaddr_req.dl_addr_type;

    if (type != DL_FACT_PHYS_ADDR && type != DL_CURR_PHYS_ADDR) {
        snetErrorack(q, mp, DL_PHYS_ADDR_REQ, DL_NOTSUPPORTED, 0);
        return;
    }
    snetPhysaddrack(q, mp, p->physAddr, SNET_ADDRL);
    SNDBG("Set snetPhysaddrack\n");
}

/* The largest unsigned value, which no DLPI state uses, so it cannot be mistaken for a real one. */
#define ANY_STATE ((t_uscalar_t)-1)

/* The primitives served: smallest message, state required, debug text.
 * A shorter message gets DL_BADPRIM, a wrong state DL_OUTSTATE. */
static const struct {
    t_uscalar_t prim;
    /* DL_UNITDATA_REQ has 0 here because snetUdreq can forward a packet without reading the
       request's fields, and it tests the size itself before it reads the address. */
    size_t min;
    t_uscalar_t state;
    const char *text;
} snetPrims[] = {
    {DL_INFO_REQ, DL_INFO_REQ_SIZE, ANY_STATE, "In DL_INFO_REQ\n"},
    {DL_BIND_REQ, DL_BIND_REQ_SIZE, DL_UNBOUND, "In DL_BIND_REQ\n"},
    {DL_UNBIND_REQ, DL_UNBIND_REQ_SIZE, DL_IDLE, "In DL_UNBIND_REQ\n"},
    {DL_UNITDATA_REQ, 0, ANY_STATE, "DL_UNITDATA_REQ\n"},
    {DL_ATTACH_REQ, DL_ATTACH_REQ_SIZE, DL_UNATTACHED, "In DL_ATTACH_REQ\n"},
    {DL_DETACH_REQ, DL_DETACH_REQ_SIZE, DL_UNBOUND, "In DL_DETACH_REQ\n"},
    {DL_PHYS_ADDR_REQ, DL_PHYS_ADDR_REQ_SIZE, ANY_STATE, NULL},
};

/* Affects the debug output only: a primitive in this list and one in neither table get the same
   DL_UNSUPPORTED. */
static const t_uscalar_t snetUnsupported[] = {
    DL_UDQOS_REQ, DL_CONNECT_REQ, DL_CONNECT_RES, DL_TOKEN_REQ, DL_DISCONNECT_REQ,
    DL_RESET_REQ, DL_RESET_RES, DL_SUBS_BIND_REQ, DL_ENABMULTI_REQ, DL_DISABMULTI_REQ,
    DL_PROMISCON_REQ, DL_PROMISCOFF_REQ, DL_DATA_ACK_REQ, DL_REPLY_REQ, DL_REPLY_UPDATE_REQ,
    DL_XID_REQ, DL_TEST_REQ, DL_SET_PHYS_ADDR_REQ,
};

/* Looks the primitive up in snetPrims and runs its handler once size and state fit. Each path
   answers, forwards or frees the message, so the caller must not use mp afterwards. */
static void snetProto(queue_t *q, mblk_t *mp)
{
    snet_t *p = (snet_t *)q->q_ptr;
    union DL_primitives dl;
    size_t len = MBLKL(mp);
    size_t i;

    /* Fields are read from an aligned copy of what the block holds; what
     * lies beyond the block reads as zero and is never used, because each
     * primitive's size is checked before its fields. */
    memset(&dl, 0, sizeof dl);
    memcpy(&dl, mp->b_rptr, len < sizeof dl ? len : sizeof dl);
    /* Too short to hold even a primitive. The error ack then names whatever the zero-filled copy
       contains. */
    if (len < sizeof(t_uscalar_t)) {
        snetErrorack(q, mp, dl.dl_primitive, DL_BADPRIM, 0);
        return;
    }
    for (i = 0; i < sizeof snetPrims / sizeof snetPrims[0]; i++) {
        if (snetPrims[i].prim != dl.dl_primitive)
            continue;
        if (snetPrims[i].text != NULL)
            SNDBG("%s", snetPrims[i].text);
        /* Size comes before state: a short bind request on an unattached unit gets DL_BADPRIM, not
           DL_OUTSTATE. */
        if (len < snetPrims[i].min) {
            snetErrorack(q, mp, dl.dl_primitive, DL_BADPRIM, 0);
            return;
        }
        if (snetPrims[i].state != ANY_STATE && p->dlState != snetPrims[i].state) {
            snetErrorack(q, mp, dl.dl_primitive, DL_OUTSTATE, 0);
            return;
        }
        switch (dl.dl_primitive) {
        case DL_INFO_REQ: snetIreq(q, mp, p); break;
        case DL_BIND_REQ: snetBreq(q, mp, p, &dl); break;
        case DL_UNBIND_REQ: snetUnbindReq(q, mp, p); break;
        case DL_UNITDATA_REQ: snetUdreq(q, mp, p, &dl); break;
        case DL_ATTACH_REQ: snetAttachReq(q, mp, p); break;
        case DL_DETACH_REQ: snetDetachReq(q, mp, p); break;
        case DL_PHYS_ADDR_REQ: snetPhysReq(q, mp, p, &dl); break;
        }
        return;
    }
    for (i = 0; i < sizeof snetUnsupported / sizeof snetUnsupported[0]; i++) {
        if (snetUnsupported[i] == dl.dl_primitive) {
            SNDBG("In unsupported list\n");
            break;
        }
    }
    SNDBG("In default\n");
    snetErrorack(q, mp, dl.dl_primitive, DL_UNSUPPORTED, 0);
}

/* ------------------------------------------------------------ ioctls */

/* The first data block of an ioctl when it holds at least n bytes. */
static mblk_t *snetIocData(mblk_t *mp, const struct iocblk *ioc, size_t n)
{
    mblk_t *d = mp->b_cont;

    /* Both lengths are tested because ioc_count is only a statement about the data, and the first
       block may hold less. A transparent ioctl carries a user address in place of the data. */
    if (d == NULL || ioc->ioc_count == TRANSPARENT || ioc->ioc_count < n || MBLKL(d) < n)
        return NULL;
    return d;
}

static void snetIoctl(queue_t *q, mblk_t *mp)
{
    snet_t *p = (snet_t *)q->q_ptr;
    struct iocblk ioc;
    mblk_t *d;

    memcpy(&ioc, mp->b_rptr, sizeof ioc);
    SNDBG("In snetIoctl\n");
    switch (ioc.ioc_cmd) {
    case DLIOCRAW:
        SNDBG("IN DLIOCRAW\n");
        p->flags |= SNET_RAW;
        uliocAck(q, mp, 0, 0);
        break;
    case SETADDR:
        SNDBG("In SETADDR\n");
        d = snetIocData(mp, &ioc, SNET_ADDRL);
        /* The address can change only between attach and bind, so the one reported in a bind ack
           stays valid while the unit is bound. A wrong state, a missing privilege and short data
           all give EINVAL. */
        if (p->dlState != DL_UNBOUND || drv_priv(ioc.ioc_cr) != 0 || d == NULL) {
            uliocNak(q, mp, 0, EINVAL);
            break;
        }
        memcpy(p->physAddr, d->b_rptr, SNET_ADDRL);
        uliocAck(q, mp, 0, 0);
        break;
    case GETADDR:
        SNDBG("In GETADDR\n");
        d = mp->b_cont;
        /* The address is written into the caller's block, so its capacity counts and not its
           present length. A shared block is refused, because the write would show in the other
           reference. */
        if (d == NULL || d->b_datap->db_lim - d->b_datap->db_base < SNET_ADDRL ||
            d->b_datap->db_ref > 1) {
            uliocNak(q, mp, 0, EINVAL);
            break;
        }
        freemsg(d->b_cont);
        d->b_cont = NULL;
        d->b_rptr = d->b_datap->db_base;
        memcpy(d->b_rptr, p->physAddr, SNET_ADDRL);
        d->b_wptr = d->b_rptr + SNET_ADDRL;
        uliocAck(q, mp, ioc.ioc_count, 0);
        break;
    case SIOCSIFADDR:
    case SIOCSIFDSTADDR:
    case SIOCSIFFLAGS:
    case SIOCSIFOTHER:
        /* These requests are acknowledged without effect on the unit: nothing in them is stored,
           and only the presence of non-transparent data decides between ack and nak. */
        if (mp->b_cont != NULL && ioc.ioc_count != TRANSPARENT)
            uliocAck(q, mp, 0, 0);
        else
            uliocNak(q, mp, 0, EINVAL);
        break;
    case SIOCGIFFLAGS: {
        /* A fixed answer: flags sent earlier with SIOCSIFFLAGS do not show up here. */
        int16_t flags = IFF_RUNNING | IFF_POINTOPOINT;

        SNDBG("In SIOCGIFFLAGS\n");
        d = snetIocData(mp, &ioc, sizeof(struct ddi_ifreq));
        if (d == NULL || d->b_datap->db_ref > 1) {
            uliocNak(q, mp, 0, EINVAL);
            break;
        }
        memcpy(d->b_rptr + offsetof(struct ddi_ifreq, ifr_flags), &flags, sizeof flags);
        uliocAck(q, mp, ioc.ioc_count, 0);
        break;
    }
    default:
        SNDBG("In default\n");
        uliocNak(q, mp, 0, EINVAL);
        break;
    }
}

static void snetPrivIoctl(queue_t *q, mblk_t *mp)
{
    snet_t *p = (snet_t *)q->q_ptr;
    struct iocblk ioc;
    mblk_t *d;
    int32_t arg;

    memcpy(&ioc, mp->b_rptr, sizeof ioc);
    d = snetIocData(mp, &ioc, sizeof arg);
    /* The argument must be exactly four bytes; snetIocData alone would let longer data pass. A
       malformed request gets EINVAL before privilege is looked at. */
    if (d == NULL || ioc.ioc_count != sizeof arg) {
        uliocNak(q, mp, 0, EINVAL);
        return;
    }
    /* Pairing splices one stream's traffic into another, and the in-use
     * mark and the debug flag affect every user: privileged callers only. */
    if (drv_priv(ioc.ioc_cr) != 0) {
        uliocNak(q, mp, 0, EPERM);
        return;
    }
    memcpy(&arg, d->b_rptr, sizeof arg);
    switch (ioc.ioc_cmd) {
    case LOOP_SET: {
        snet_t *k;

        SNDBG("In LOOP_SET\n");
        mutex_enter(&snLock);
        /* The range test has to come first because arg indexes the table. The unit named must be
           open, and the calling stream must still hold its own. */
        if (arg < 0 || arg >= snetCnt || snet[arg].pQptr == NULL || p->pQptr != WR(q)) {
            mutex_exit(&snLock);
            uliocNak(q, mp, 0, ENXIO);
            return;
        }
        k = &snet[arg];
        /* Pairing is strictly one to one. An existing pair is not replaced; it ends when one of
           its streams closes. */
        if (p->pOqptr != NULL || k->pOqptr != NULL) {
            mutex_exit(&snLock);
            uliocNak(q, mp, 0, EBUSY);
            return;
        }
        SNDBG("Setting the loopback queues\n");
        /* Each side stores the other's read queue: when unit 0 names unit 1, snet[0] gets the read
           queue of unit 1 and snet[1] that of unit 0. A unit that names itself gets its own read
           queue, so its packets come back up. */
        p->pOqptr = RD(k->pQptr);
        k->pOqptr = RD(q);
        SNDBG("pSnet->pOqptr = 0x%x\n", PTR32(p->pOqptr));
        SNDBG("snet [requestedMinor].pOqptr = 0x%x\n", PTR32(k->pOqptr));
        mutex_exit(&snLock);
        break;
    }
    case DEBUG_SET:
        /* No lock is needed, as no other data depends on the flag; SNDBG reads it with a matching
           atomic load. */
        __atomic_store_n(&snetDebug, arg, __ATOMIC_RELAXED);
        if (arg)
            cmn_err(CE_CONT, "Turning SNET debugging ON.\n");
        break;
    case USED_SET:
        mutex_enter(&snLock);
        p->isUsed = (uint32_t)arg;
        mutex_exit(&snLock);
        SNDBG("Setting pSnet->isUsed=%d.\n", arg);
        break;
    }
    uliocAck(q, mp, 0, 0);
}

/* ------------------------------------------------------------ put and service */

static void snetFlush(queue_t *q, mblk_t *mp)
{
    snet_t *p = (snet_t *)q->q_ptr;
    queue_t *peer;
    uchar_t flags, turned;

    SNDBG("In M_FLUSH\n");
    if (MBLKL(mp) < 1) {
        freemsg(mp);
        return;
    }
    flags = *mp->b_rptr;
    mutex_enter(&snLock);
    peer = snetPeer(p, q);
    /* What this stream writes is what the peer reads, so FLUSHW empties this write queue and the
       peer's read queue. FLUSHR does the same for the opposite direction. */
    if (flags & FLUSHW) {
        flushq(q, FLUSHDATA);
        if (peer != NULL)
            flushq(peer, FLUSHDATA);
    }
    if (flags & FLUSHR) {
        flushq(RD(q), FLUSHDATA);
        if (peer != NULL)
            flushq(WR(peer), FLUSHDATA);
    }
    /* The message changes sides, so its direction bits are swapped: FLUSHR alone reaches the peer
       as FLUSHW, and both together stay both. Other bits pass unchanged. */
    turned = flags & ~FLUSHRW;
    if (flags & FLUSHR)
        turned |= FLUSHW;
    if (flags & FLUSHW)
        turned |= FLUSHR;
    *mp->b_rptr = turned;
    if (peer != NULL) {
        putnext(peer, mp);
        mp = NULL;
    }
    mutex_exit(&snLock);
    freemsg(mp);
}

static int snetWput(queue_t *q, mblk_t *mp)
{
    snet_t *p = (snet_t *)q->q_ptr;
    queue_t *peer;

    switch (DB_TYPE(mp)) {
    case M_DATA:
        mutex_enter(&snLock);
        peer = snetPeer(p, q);
        /* The pairing is only sampled here, to avoid queueing packets that have nowhere to go. It
           may end before the service procedure runs, so snetWsrv looks it up again. */
        mutex_exit(&snLock);
        if (peer != NULL) {
            putq(q, mp);
            qenable(q);
        } else {
            freemsg(mp);
        }
        break;
    case M_PROTO:
        snetProto(q, mp);
        break;
    case M_PCPROTO:
        putq(q, mp);
        qenable(q);
        break;
    case M_IOCTL:
        /* Both ioctl handlers copy a whole iocblk out of the first block, so its length is settled
           here for them. */
        if (MBLKL(mp) < sizeof(struct iocblk)) {
            /* No stream head sends this; there is no iocblk to answer in. */
            cmn_err(CE_WARN, "sn%d: ioctl message of %d bytes dropped", (int)p->minor, (int)MBLKL(mp));
            freemsg(mp);
            break;
        }
        SNDBG("In M_IOCTL\n");
        {
            struct iocblk ioc;
            memcpy(&ioc, mp->b_rptr, sizeof ioc);
            /* The driver's own commands go to the handler that demands privilege for each of them;
               the rest, SETADDR and GETADDR included, go to snetIoctl. */
            if (ioc.ioc_cmd == LOOP_SET || ioc.ioc_cmd == DEBUG_SET || ioc.ioc_cmd == USED_SET)
                snetPrivIoctl(q, mp);
            else
                snetIoctl(q, mp);
        }
        break;
    case M_FLUSH:
        snetFlush(q, mp);
        break;
    default:
        freemsg(mp);
        break;
    }
    return 0;
}

static unsigned snNet16(const uchar_t *b)
{
    /* Network order, high byte first: 0x05 0xDC gives 0x05DC, which is 1500. Reading single bytes
       also works at odd addresses. */
    return ((unsigned)b[0] << 8) | b[1];
}

static void snetPrintIp(const mblk_t *mp)
{
    const uchar_t *h = mp->b_rptr;

    /* Only the first block is looked at, so a header split over several blocks is not printed. */
    if (MBLKL(mp) < sizeof(ipha_t))
        return;
    cmn_err(CE_CONT, "pIpha->ipha_version_and_hdr_length = %x\n", h[0]);
    cmn_err(CE_CONT, "pIpha->ipha_type_of_service = %x\n", h[1]);
    cmn_err(CE_CONT, "pIpha->ipha_length = %x\n", snNet16(h + 2));
    cmn_err(CE_CONT, "pIpha->ipha_ident = %x\n", snNet16(h + 4));
    cmn_err(CE_CONT, "pIpha->ipha_fragment_offset_and_flags = %x\n", snNet16(h + 6));
    cmn_err(CE_CONT, "pIpha->ipha_ttl = %x\n", h[8]);
    cmn_err(CE_CONT, "pIpha->ipha_protocol = %x\n", h[9]);
    cmn_err(CE_CONT, "pIpha->ipha_hdr_checksum = %x\n", snNet16(h + 10));
}

static int snetWsrv(queue_t *q)
{
    snet_t *p = (snet_t *)q->q_ptr;
    mblk_t *mp, *ind;
    queue_t *peer;
    dl_unitdata_ind_t u;

    while ((mp = getq(q)) != NULL) {
        if (__atomic_load_n(&snetDebug, __ATOMIC_RELAXED))
            snetPrintIp(mp);
        DB_TYPE(mp) = M_DATA;
        mutex_enter(&snLock);
        peer = snetPeer(p, q);
        /* putbq() returns the packet to the head of the queue, which keeps the order. The loop has
           to end here, or getq() would fetch the same packet again. */
        if (peer == NULL || !canputnext(peer)) {
            mutex_exit(&snLock);
            putbq(q, mp);
            break;
        }
        ind = allocb(sizeof u, BPRI_MED);
        if (ind == NULL) {
            mutex_exit(&snLock);
            cmn_err(CE_CONT, "Unable to allocate read buffer-- dropping packet\n");
            putbq(q, mp);
            break;
        }
        /* The address lengths and offsets stay zero, which tells the receiver that the indication
           names neither source nor destination. */
        memset(&u, 0, sizeof u);
        u.dl_primitive = DL_UNITDATA_IND;
        DB_TYPE(ind) = M_PROTO;
        memcpy(ind->b_wptr, &u, sizeof u);
        ind->b_wptr += sizeof u;
        /* Linked behind the header, the packet goes up with it in a single putnext(). */
        ind->b_cont = mp;
        SNDBG("putnext into IP layer\n");
        SNDBG("pSnet->pOqptr in snetWsrv is = 0x%x\n", PTR32(peer));
        putnext(peer, ind);
        mutex_exit(&snLock);
    }
    return 0;
}

static int snetRsrv(queue_t *q)
{
    (void)q;
    return 0;
}
