/*
 * Device-driver interfaces of the user-space kernel layer: loadable-module
 * linkage, device and character-device operation tables, device
 * information and minor nodes, kernel mutexes, credentials and the kernel
 * console. A driver sees only this header and ddi/stream.h.
 */
#ifndef DDI_DDI_H
#define DDI_DDI_H

#include <errno.h>
#include <pthread.h>
#include <stdio.h>    /* snprintf */
#include <string.h>   /* memcpy, memset */
#include <sys/stat.h>
#include "ddi/stream.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Any entry of an operation table that a driver refuses. */
#ifdef __cplusplus
typedef int (*ddi_anyfn_t)(...);
#else
typedef int (*ddi_anyfn_t)();
#endif

typedef struct dev_info dev_info_t;    /* one attached instance (opaque) */

typedef enum { DDI_INFO_DEVT2DEVINFO = 0, DDI_INFO_DEVT2INSTANCE = 1 } ddi_info_cmd_t;
typedef enum { DDI_ATTACH = 0, DDI_RESUME = 1, DDI_PM_RESUME = 2 } ddi_attach_cmd_t;
typedef enum { DDI_DETACH = 0, DDI_SUSPEND = 1, DDI_PM_SUSPEND = 2 } ddi_detach_cmd_t;
typedef enum { DDI_RESET_FORCE = 0 } ddi_reset_cmd_t;

#define DDI_SUCCESS 0
#define DDI_FAILURE (-1)
#define DDI_IDENTIFIED 0
#define DDI_NOT_IDENTIFIED (-1)
#define DDI_PROBE_SUCCESS 0
#define DDI_PROBE_FAILURE 1

#define DDI_NT_NET "ddi_network"
#define CLONE_DEV 1

#define D_NEW 0x00
#define D_MP  0x20

#define DEVO_REV 3
#define MODREV_1 1

struct cb_ops {
    ddi_anyfn_t cb_open;
    ddi_anyfn_t cb_close;
    ddi_anyfn_t cb_strategy;
    ddi_anyfn_t cb_print;
    ddi_anyfn_t cb_dump;
    ddi_anyfn_t cb_read;
    ddi_anyfn_t cb_write;
    ddi_anyfn_t cb_ioctl;
    ddi_anyfn_t cb_devmap;
    ddi_anyfn_t cb_mmap;
    ddi_anyfn_t cb_segmap;
    ddi_anyfn_t cb_chpoll;
    ddi_anyfn_t cb_prop_op;
    struct streamtab *cb_str;
    int cb_flag;
};

struct dev_ops {
    int devo_rev;
    int devo_refcnt;
    int (*devo_getinfo)(dev_info_t *, ddi_info_cmd_t, void *, void **);
    int (*devo_identify)(dev_info_t *);
    int (*devo_probe)(dev_info_t *);
    int (*devo_attach)(dev_info_t *, ddi_attach_cmd_t);
    int (*devo_detach)(dev_info_t *, ddi_detach_cmd_t);
    int (*devo_reset)(dev_info_t *, ddi_reset_cmd_t);
    struct cb_ops *devo_cb_ops;
    void *devo_bus_ops;
};

struct mod_ops {
    const char *mo_kind;
};
extern struct mod_ops mod_driverops;

struct modldrv {
    struct mod_ops *drv_modops;
    const char *drv_linkinfo;
    struct dev_ops *drv_dev_ops;
};

struct modlinkage {
    int ml_rev;
    void *ml_linkage[4];
};

struct modinfo {
    int mi_rev;
    int mi_id;                 /* major number given at installation */
    char mi_linkinfo[64];
};

/* A module's entry points are _init, _info and _fini. Linked into a
 * process, those names belong to the C run time, so a module built with
 * DDI_MODNAME=name gets them as name_modinit, name_modinfo and
 * name_modfini; its source (and its callers) keep writing _init. */
#ifdef DDI_MODNAME
#define DDI_CAT2(a, b) a##b
#define DDI_CAT(a, b) DDI_CAT2(a, b)
#define _init DDI_CAT(DDI_MODNAME, _modinit)
#define _info DDI_CAT(DDI_MODNAME, _modinfo)
#define _fini DDI_CAT(DDI_MODNAME, _modfini)
#endif

int mod_install(struct modlinkage *ml);
int mod_remove(struct modlinkage *ml);
int mod_info(struct modlinkage *ml, struct modinfo *mi);

#ifdef __cplusplus
int nodev(...);
int nulldev(...);
int nochpoll(...);
int ddi_prop_op(...);
#else
int nodev();
int nulldev();
int nochpoll();
int ddi_prop_op();
#endif

int ddi_create_minor_node(dev_info_t *dip, const char *name, int spec_type, minor_t minor,
                          const char *node_type, int flag);
void ddi_remove_minor_node(dev_info_t *dip, const char *name);   /* NULL: all of them */
void ddi_set_driver_private(dev_info_t *dip, void *data);
void *ddi_get_driver_private(dev_info_t *dip);
int ddi_get_instance(dev_info_t *dip);

major_t getmajor(dev_t dev);
minor_t getminor(dev_t dev);
dev_t makedevice(major_t maj, minor_t min);

typedef struct kmutex {
    pthread_mutex_t m_lock;
    const char *m_name;
} kmutex_t;
typedef enum { MUTEX_DEFAULT = 0, MUTEX_DRIVER = 4 } kmutex_type_t;

void mutex_init(kmutex_t *mp, const char *name, kmutex_type_t type, void *arg);
void mutex_destroy(kmutex_t *mp);
void mutex_enter(kmutex_t *mp);
void mutex_exit(kmutex_t *mp);

/* 0 when the credential is privileged, EPERM otherwise. */
int drv_priv(cred_t *cr);

/* Kernel console. CE_CONT prints the text as it is; the other levels
 * prefix it and end the line. */
#define CE_CONT  0
#define CE_NOTE  1
#define CE_WARN  2
void cmn_err(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

#ifdef __cplusplus
}
#endif
#endif
