/*
 * rpcOpts.h - the RPC options of the target server and the registry daemon,
 * and the RPC routines that honour them.
 *
 * One option bit is tested: RPC_OPT_FIXED_PORT.  Set, listeners bind the
 * single port rpcSvcListenerPort (port 0: the bind fails with EINVAL and the
 * listener takes a port of the system's choice), services stay out of the
 * portmapper, and UDP clients without a port use rpcSvcListenerPort.
 * Clear, the standard rules apply: a reserved-port search (600..1023) and
 * portmapper registration.
 *
 * These are our own routines beside the RPC library's (which keeps its own
 * svctcp_create, bindresvport, svc_register ...); only our code calls them.
 * The words live in libzpxapi, so every program has one copy of them; the
 * client library's key routine (zpxRpcKey) is what sets them.
 */
#ifndef RPC_OPTS_H
#define RPC_OPTS_H

#include <stdint.h>
#include <netinet/in.h>
#include <rpc/rpc.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RPC_OPT_FIXED_PORT 2

extern uint32_t rpcOptions;
extern uint16_t rpcSvcListenerPort;

/* Stores the option word; 0. */
int rpcInit(int options);
/* Stores the listener port (low 16 bits); answers its argument. */
int rpcSvcPortSet(int port);
/* Does nothing; answers its argument. */
int rpcEnd(int x);

/* Binds `sock` to the fixed port (fixed-port option) or to the first free
 * reserved port from a per-process start (600 + pid % 424, 424 tries).
 * addr NULL: any local address.  0, or -1 with errno (EINVAL for a fixed
 * port 0, EPFNOSUPPORT for a family other than AF_INET). */
int rpcBindResvPort(int sock, struct sockaddr_in *addr);
/* The reserved-port search's next port (tests). */
int rpcResvPortNext(void);

/* A TCP listener transport: sock -1 makes a socket; it is bound with
 * rpcBindResvPort, else to a port of the system's choice; listen backlog 2.
 * Entered in the RPC library's transport table.  NULL on failure. */
SVCXPRT *rpcSvcTcpCreate(int sock, u_int sendSize, u_int recvSize);
/* The bound port of a transport's socket (0 when unknown). */
int rpcSvcPortGet(SVCXPRT *transport);

/* Registers dispatch for (program, version) on the transport; under the
 * fixed-port option (or protocol 0) without the portmapper, otherwise with
 * it.  1 on success, 0 on failure (as svc_register). */
int rpcSvcRegister(SVCXPRT *transport, rpcprog_t program, rpcvers_t version,
                   void (*dispatch)(struct svc_req *, SVCXPRT *), int protocol);
/* Unregisters; the portmapper is told only when the fixed-port option is clear. */
void rpcSvcUnregister(rpcprog_t program, rpcvers_t version);

/* A UDP client; port 0 in addr: the fixed port under the option, else the
 * portmapper's answer (0 there fails).  *pSock -1: a socket is made and
 * bound with rpcBindResvPort. */
CLIENT *rpcClntUdpBufCreate(struct sockaddr_in *addr, rpcprog_t program, rpcvers_t version,
                            struct timeval wait, int *pSock, u_int sendSize, u_int recvSize);

#ifdef __cplusplus
}
#endif

#endif /* RPC_OPTS_H */
