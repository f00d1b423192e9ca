/*
 * Interface ioctls a network driver receives from IP and the configuration
 * tools, with the 32-byte interface request they carry (name, then a
 * 16-byte union whose first 16-bit field is the interface flags).
 */
#ifndef DDI_SOCKIO_H
#define DDI_SOCKIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DDI_IFNAMSIZ 16

struct ddi_ifreq {
    char ifr_name[DDI_IFNAMSIZ];
    union {
        int16_t ifru_flags;
        uint8_t ifru_bytes[16];
    } ifr_ifru;
};
#define ifr_flags ifr_ifru.ifru_flags

#define IFF_UP          0x0001
#define IFF_BROADCAST   0x0002
#define IFF_POINTOPOINT 0x0010
#define IFF_RUNNING     0x0040

/* Codes: direction bits, the size of the request (0x20), group 'i', number. */
#define SIOCSIFADDR    ((int)0x8020690C)
#define SIOCSIFDSTADDR ((int)0x8020690E)
#define SIOCSIFFLAGS   ((int)0x80206910)
#define SIOCGIFFLAGS   ((int)0xC0206911)
#define SIOCSIFOTHER   ((int)0x80206949)   /* a fourth setter IP sends; answered like the others */

#ifdef __cplusplus
}
#endif
#endif
