/*
 * What the user-space kernel layer gives a process: device attachment,
 * streams opened by minor or by clone with a credential, the calls a
 * process makes on a stream (write a message, ioctl, close), the stream
 * head that keeps what comes up, and the scheduler that runs service
 * procedures. Tests also reach the fault injection and the console here.
 *
 * Every call that hands a message to a driver runs the scheduler before it
 * returns, the way a kernel runs pending service procedures on the way out
 * of a system call. Calls on different streams may come from different
 * threads at the same time.
 */
#ifndef DDI_HOST_H
#define DDI_HOST_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "ddi/ddi.h"

struct ddi_stream;
typedef struct ddi_stream ddi_stream_t;

/* Credentials a process may hand to open and ioctl. */
cred_t *ddi_cred_root(void);
cred_t *ddi_cred_user(void);

/* Devices: the driver must be installed (its _init called). */
major_t ddi_driver_major(const char *name);                 /* 0: not installed */
int ddi_attach_instance(const char *name, int instance, dev_info_t **dipp);   /* DDI_SUCCESS/FAILURE */
int ddi_detach_instance(dev_info_t *dip);
struct ddi_minor_node_info {
    std::string name;
    int spec_type;
    minor_t minor;
    std::string node_type;
    int flag;
};
std::vector<ddi_minor_node_info> ddi_minor_nodes(dev_info_t *dip);
/* The driver's device operations (its attach, detach... called directly). */
struct dev_ops *ddi_driver_ops(const char *name);
/* Calls the driver's getinfo for a device number. */
int ddi_getinfo(const char *name, ddi_info_cmd_t cmd, dev_t dev, void **result);

/* Opens a stream on the driver. A clone open lets the driver choose the
 * minor; a plain open of a minor that already has a stream opens that same
 * stream again. Returns 0 or the driver's errno; *devp gets the device. */
int ddi_open(const char *name, minor_t minor, bool clone, cred_t *cr, ddi_stream_t **sp,
             dev_t *devp = nullptr);
/* Last close of a stream calls the driver's close and frees the stream. */
int ddi_close(ddi_stream_t *sp);

/* Hands a message to the driver's write put procedure. */
void ddi_write(ddi_stream_t *sp, mblk_t *mp);
/* Convenience: an M_PROTO/M_PCPROTO block with `ctl`, then data blocks. */
mblk_t *ddi_mkmsg(int type, const void *ctl, size_t ctllen);
mblk_t *ddi_mkdata(const void *data, size_t len);

struct ddi_ioc_reply {
    int type;             /* M_IOCACK or M_IOCNAK; 0 when no answer came */
    int error;
    uint_t count;
    std::vector<uint8_t> data;
};
/* Sends an M_IOCTL with `data` behind it (none when data is null) and
 * ioc_count `count` (normally len, TRANSPARENT allowed), and takes the
 * acknowledgement from the head. */
ddi_ioc_reply ddi_ioctl(ddi_stream_t *sp, int cmd, cred_t *cr, const void *data, size_t len,
                        uint_t count);
ddi_ioc_reply ddi_ioctl(ddi_stream_t *sp, int cmd, cred_t *cr, const void *data, size_t len);

/* The stream head. */
mblk_t *ddi_head_get(ddi_stream_t *sp, int timeout_ms = 0);   /* next message that came up */
size_t ddi_head_count(ddi_stream_t *sp);                     /* messages waiting */
void ddi_head_set_full(ddi_stream_t *sp, bool full);
void ddi_head_set_limits(ddi_stream_t *sp, size_t hiwat, size_t lowat);
/* Times a flow-control check against this head was refused. */
unsigned long ddi_head_refused(ddi_stream_t *sp);
/* Wakes every thread waiting in ddi_head_get on this stream. */
void ddi_head_wake(ddi_stream_t *sp);
queue_t *ddi_stream_wq(ddi_stream_t *sp);   /* the driver's write queue */

/* Runs enabled service procedures until none is left. */
void ddi_run(void);

/* Fault injection: the next n allocb calls fail (blocks made by ddi_mkmsg
 * and ddi_ioctl are not counted); minor nodes refused. */
void ddi_fail_allocb(int n);
void ddi_fail_minor_nodes(bool fail);

/* Kernel console: takes (and clears) what was printed. Set DDI_CONSOLE=1 in
 * the environment to echo it on standard error as well. */
std::string ddi_console_take(void);

/* Message and data blocks alive now (leak checks). */
long ddi_blocks_live(void);

#endif
