/*
 * The simulator network driver's interface to the programs that open its
 * units: the number of units and the driver's own ioctls. Each carries one
 * 32-bit integer as its data, except SETADDR and GETADDR (6 bytes).
 */
#ifndef SIMNET_H
#define SIMNET_H

#define snetCnt 32

#define LOOP_SET  0x6C01   /* pair this stream's unit with the unit named */
#define DEBUG_SET 0x6C02   /* set the driver's debug flag */
#define USED_SET  0x6C04   /* mark this unit in use: it cannot be opened */

#define SETADDR   0x5501   /* set the unit's 6-byte physical address */
#define GETADDR   0x5502   /* read it */

#define SNET_RAW  2        /* unit flag: raw mode requested */

#define SNET_ADDRL 6       /* physical address length */

#endif
