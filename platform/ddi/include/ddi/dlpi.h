/*
 * Data-link provider interface, version 2: primitives, states, errors and
 * the message layouts, all fields 32-bit (two 16-bit fields in the bind
 * request), so the layouts are the same on every host.
 */
#ifndef DDI_DLPI_H
#define DDI_DLPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t t_uscalar_t;
typedef int32_t t_scalar_t;

/* Primitives */
#define DL_INFO_REQ               0x00
#define DL_BIND_REQ               0x01
#define DL_UNBIND_REQ             0x02
#define DL_INFO_ACK               0x03
#define DL_BIND_ACK               0x04
#define DL_ERROR_ACK              0x05
#define DL_OK_ACK                 0x06
#define DL_UNITDATA_REQ           0x07
#define DL_UNITDATA_IND           0x08
#define DL_UDERROR_IND            0x09
#define DL_UDQOS_REQ              0x0a
#define DL_ATTACH_REQ             0x0b
#define DL_DETACH_REQ             0x0c
#define DL_CONNECT_REQ            0x0d
#define DL_CONNECT_IND            0x0e
#define DL_CONNECT_RES            0x0f
#define DL_CONNECT_CON            0x10
#define DL_TOKEN_REQ              0x11
#define DL_TOKEN_ACK              0x12
#define DL_DISCONNECT_REQ         0x13
#define DL_DISCONNECT_IND         0x14
#define DL_SUBS_UNBIND_REQ        0x15
#define DL_RESET_REQ              0x17
#define DL_RESET_IND              0x18
#define DL_RESET_RES              0x19
#define DL_RESET_CON              0x1a
#define DL_SUBS_BIND_REQ          0x1b
#define DL_SUBS_BIND_ACK          0x1c
#define DL_ENABMULTI_REQ          0x1d
#define DL_DISABMULTI_REQ         0x1e
#define DL_PROMISCON_REQ          0x1f
#define DL_PROMISCOFF_REQ         0x20
#define DL_DATA_ACK_REQ           0x21
#define DL_DATA_ACK_IND           0x22
#define DL_DATA_ACK_STATUS_IND    0x23
#define DL_REPLY_REQ              0x24
#define DL_REPLY_IND              0x25
#define DL_REPLY_STATUS_IND       0x26
#define DL_REPLY_UPDATE_REQ       0x27
#define DL_REPLY_UPDATE_STATUS_IND 0x28
#define DL_XID_REQ                0x29
#define DL_XID_IND                0x2a
#define DL_XID_RES                0x2b
#define DL_XID_CON                0x2c
#define DL_TEST_REQ               0x2d
#define DL_TEST_IND               0x2e
#define DL_TEST_RES               0x2f
#define DL_TEST_CON               0x30
#define DL_PHYS_ADDR_REQ          0x31
#define DL_PHYS_ADDR_ACK          0x32
#define DL_SET_PHYS_ADDR_REQ      0x33

/* States */
#define DL_UNBOUND        0
#define DL_BIND_PENDING   1
#define DL_UNBIND_PENDING 2
#define DL_IDLE           3
#define DL_UNATTACHED     4
#define DL_ATTACH_PENDING 5
#define DL_DETACH_PENDING 6

/* Errors (dl_errno) */
#define DL_BADSAP        0x00
#define DL_BADADDR       0x01
#define DL_ACCESS        0x02
#define DL_OUTSTATE      0x03
#define DL_SYSERR        0x04
#define DL_BADCORR       0x05
#define DL_BADDATA       0x06
#define DL_UNSUPPORTED   0x07
#define DL_BADPPA        0x08
#define DL_BADPRIM       0x09
#define DL_BADQOSPARAM   0x0a
#define DL_BADQOSTYPE    0x0b
#define DL_BADTOKEN      0x0c
#define DL_BOUND         0x0d
#define DL_INITFAILED    0x0e
#define DL_NOADDR        0x0f
#define DL_NOTINIT       0x10
#define DL_UNDELIVERABLE 0x11
#define DL_NOTSUPPORTED  0x12
#define DL_TOOMANY       0x13
#define DL_NOTENAB       0x14
#define DL_BUSY          0x15
#define DL_NOAUTO        0x16
#define DL_NOXIDAUTO     0x17
#define DL_NOTESTAUTO    0x18

/* Medium types, service modes, styles, versions, address types */
#define DL_OTHER          0x09
#define DL_CODLS          0x01
#define DL_CLDLS          0x02
#define DL_STYLE1         0x0500
#define DL_STYLE2         0x0501
#define DL_VERSION_2      0x02
#define DL_FACT_PHYS_ADDR 0x01
#define DL_CURR_PHYS_ADDR 0x02

/* The raw-mode ioctl of a data-link provider. */
#define DLIOC     ('D' << 8)
#define DLIOCRAW  (DLIOC | 1)

typedef struct {
    t_uscalar_t dl_primitive;
} dl_info_req_t, dl_unbind_req_t, dl_detach_req_t;

typedef struct {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_max_sdu;
    t_uscalar_t dl_min_sdu;
    t_uscalar_t dl_addr_length;
    t_uscalar_t dl_mac_type;
    t_uscalar_t dl_reserved;
    t_uscalar_t dl_current_state;
    t_scalar_t dl_sap_length;
    t_uscalar_t dl_service_mode;
    t_uscalar_t dl_qos_length;
    t_uscalar_t dl_qos_offset;
    t_uscalar_t dl_qos_range_length;
    t_uscalar_t dl_qos_range_offset;
    t_uscalar_t dl_provider_style;
    t_uscalar_t dl_addr_offset;
    t_uscalar_t dl_version;
    t_uscalar_t dl_brdcst_addr_length;
    t_uscalar_t dl_brdcst_addr_offset;
    t_uscalar_t dl_growth;
} dl_info_ack_t;

typedef struct {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_ppa;
} dl_attach_req_t;

typedef struct {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_sap;
    t_uscalar_t dl_max_conind;
    uint16_t dl_service_mode;
    uint16_t dl_conn_mgmt;
    t_uscalar_t dl_xidtest_flg;
} dl_bind_req_t;

typedef struct {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_sap;
    t_uscalar_t dl_addr_length;
    t_uscalar_t dl_addr_offset;
    t_uscalar_t dl_max_conind;
    t_uscalar_t dl_xidtest_flg;
} dl_bind_ack_t;

typedef struct {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_correct_primitive;
} dl_ok_ack_t;

typedef struct {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_error_primitive;
    t_uscalar_t dl_errno;
    t_uscalar_t dl_unix_errno;
} dl_error_ack_t;

typedef struct {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_addr_type;
} dl_phys_addr_req_t;

typedef struct {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_addr_length;
    t_uscalar_t dl_addr_offset;
} dl_phys_addr_ack_t;

typedef struct {
    t_scalar_t dl_min;
    t_scalar_t dl_max;
} dl_priority_t;

typedef struct {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_dest_addr_length;
    t_uscalar_t dl_dest_addr_offset;
    dl_priority_t dl_priority;
} dl_unitdata_req_t;

typedef struct {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_dest_addr_length;
    t_uscalar_t dl_dest_addr_offset;
    t_uscalar_t dl_src_addr_length;
    t_uscalar_t dl_src_addr_offset;
    t_uscalar_t dl_group_address;
} dl_unitdata_ind_t;

typedef struct {
    t_uscalar_t dl_primitive;
    t_uscalar_t dl_dest_addr_length;
    t_uscalar_t dl_dest_addr_offset;
    t_uscalar_t dl_unix_errno;
    t_uscalar_t dl_errno;
} dl_uderror_ind_t;

union DL_primitives {
    t_uscalar_t dl_primitive;
    dl_info_req_t info_req;
    dl_info_ack_t info_ack;
    dl_attach_req_t attach_req;
    dl_bind_req_t bind_req;
    dl_bind_ack_t bind_ack;
    dl_ok_ack_t ok_ack;
    dl_error_ack_t error_ack;
    dl_phys_addr_req_t physaddr_req;
    dl_phys_addr_ack_t physaddr_ack;
    dl_unitdata_req_t unitdata_req;
    dl_unitdata_ind_t unitdata_ind;
    dl_uderror_ind_t uderror_ind;
};

#define DL_INFO_REQ_SIZE      sizeof(dl_info_req_t)
#define DL_INFO_ACK_SIZE      sizeof(dl_info_ack_t)
#define DL_ATTACH_REQ_SIZE    sizeof(dl_attach_req_t)
#define DL_DETACH_REQ_SIZE    sizeof(dl_detach_req_t)
#define DL_BIND_REQ_SIZE      sizeof(dl_bind_req_t)
#define DL_BIND_ACK_SIZE      sizeof(dl_bind_ack_t)
#define DL_UNBIND_REQ_SIZE    sizeof(dl_unbind_req_t)
#define DL_OK_ACK_SIZE        sizeof(dl_ok_ack_t)
#define DL_ERROR_ACK_SIZE     sizeof(dl_error_ack_t)
#define DL_PHYS_ADDR_REQ_SIZE sizeof(dl_phys_addr_req_t)
#define DL_PHYS_ADDR_ACK_SIZE sizeof(dl_phys_addr_ack_t)
#define DL_UNITDATA_REQ_SIZE  sizeof(dl_unitdata_req_t)
#define DL_UNITDATA_IND_SIZE  sizeof(dl_unitdata_ind_t)
#define DL_UDERROR_IND_SIZE   sizeof(dl_uderror_ind_t)

#ifdef __cplusplus
}
#endif
#endif
