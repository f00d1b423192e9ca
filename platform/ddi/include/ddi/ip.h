/* The IPv4 header as a network driver sees it at the start of a packet. */
#ifndef DDI_IP_H
#define DDI_IP_H

#include <stdint.h>

typedef struct ipha_s {
    uint8_t ipha_version_and_hdr_length;
    uint8_t ipha_type_of_service;
    uint16_t ipha_length;
    uint16_t ipha_ident;
    uint16_t ipha_fragment_offset_and_flags;
    uint8_t ipha_ttl;
    uint8_t ipha_protocol;
    uint16_t ipha_hdr_checksum;
    uint32_t ipha_src;
    uint32_t ipha_dst;
} ipha_t;

#endif
