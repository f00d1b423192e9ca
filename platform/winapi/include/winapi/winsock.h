// WinSock on the system's sockets: a socket is a descriptor, opened,
// bound, read and written with the usual calls, and closed with
// closesocket. What WinSock adds is asynchronous notification as window
// messages on the window thread:
//
// WSAAsyncSelect(s, hwnd, msg, events) posts msg to hwnd, wParam the
// socket and lParam WSAMAKESELECTREPLY(event, error), when the socket has
// data to read (FD_READ), urgent data (FD_OOB), a connection to accept
// (FD_ACCEPT, on a listening socket) or the peer has closed its side or
// failed (FD_CLOSE: at the end of the data, posted once). An event is
// posted again only after its message was handled and the condition still
// holds, so a handler that reads part of the data gets the next FD_READ at
// once. A new call replaces the socket's events; no events (or no window)
// stops them. The socket becomes non-blocking. A socket made by accept
// does not inherit its listening socket's notifications: ask for them.
//
// WSAAsyncGetHostByAddr looks up the host name of an address on a thread
// of its own and posts msg to hwnd, wParam the request's handle, lParam
// WSAMAKEASYNCREPLY(needed length, error), the caller's buffer filled (on
// the window thread, just before the message is handled) with a hostent
// whose pointers lie in the buffer. WSACancelAsyncRequest stops a request
// whose message has not been handled: it never comes, and the buffer is
// not written.
//
// Nothing works before WSAStartup (WSANOTINITIALISED); the last
// WSACleanup stops every notification and request.
#pragma once

#include "winapi/winapi.h"

#include <netdb.h>

typedef int SOCKET;
enum : int { INVALID_SOCKET = -1, SOCKET_ERROR = -1 };
enum : long { FD_READ = 0x01, FD_WRITE = 0x02, FD_OOB = 0x04, FD_ACCEPT = 0x08, FD_CONNECT = 0x10, FD_CLOSE = 0x20 };
#define WSAMAKESELECTREPLY(event, error) MAKELPARAM(event, error)
#define WSAGETSELECTEVENT(l) LOWORD(l)
#define WSAGETSELECTERROR(l) HIWORD(l)
#define WSAMAKEASYNCREPLY(length, error) MAKELPARAM(length, error)
#define WSAGETASYNCBUFLEN(l) LOWORD(l)
#define WSAGETASYNCERROR(l) HIWORD(l)
#ifndef MAKEWORD
#define MAKEWORD(low, high) ((WORD)(((BYTE)(low)) | ((WORD)((BYTE)(high))) << 8))
#endif
// the buffer a host lookup needs at most
enum : int { MAXGETHOSTSTRUCT = 1024 };

// error codes (WSAGetLastError, the error halves of the notifications)
enum : int {
    WSAEFAULT = 10014, WSAEINVAL = 10022, WSAENOTSOCK = 10038, WSAENETDOWN = 10050, WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054, WSAENOBUFS = 10055, WSAETIMEDOUT = 10060, WSAECONNREFUSED = 10061,
    WSAVERNOTSUPPORTED = 10092, WSANOTINITIALISED = 10093, WSAHOST_NOT_FOUND = 11001, WSATRY_AGAIN = 11002,
    WSANO_RECOVERY = 11003, WSANO_DATA = 11004,
};

struct WSADATA {
    WORD wVersion, wHighVersion;
    char szDescription[257], szSystemStatus[129];
};
// versions 1.1 to 2.2
int WSAStartup(WORD version, WSADATA *data);
int WSACleanup();
int WSAGetLastError();
int closesocket(SOCKET s);
int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT msg, long events);
// addr holds len bytes of an address of family `type` (AF_INET: 4 bytes)
HANDLE WSAAsyncGetHostByAddr(HWND hwnd, UINT msg, const char *addr, int len, int type, char *buf, int buflen);
int WSACancelAsyncRequest(HANDLE request);
