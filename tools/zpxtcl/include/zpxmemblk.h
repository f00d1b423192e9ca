/*
 * Memory blocks: host byte buffers that Tcl scripts know by name
 * ("mblk<n>"), each kept in the byte order of the target it came from or
 * goes to. One store serves every interpreter of the process.
 */
#ifndef ZPXMEMBLK_H
#define ZPXMEMBLK_H

#include <stddef.h>
#include <tcl.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The largest block that memBlockCreate and memBlockSet make or grow to. */
#define MEMBLK_MAX_SIZE 262144

typedef struct mem_block {
    char name[32];          /* "mblk%ld" */
    int length;             /* bytes in use */
    int allocSize;          /* bytes of storage, never below length */
    char byteOrder;         /* 'L' little-endian, 'B' big-endian */
    unsigned char fill;     /* value of bytes added without data */
    unsigned char *data;
    struct mem_block *next; /* newest first */
} MEM_BLOCK;

/* Makes a block holding a copy of `size` bytes of `data`, in the given
 * byte order (1 little-endian, 0 big-endian, as the client library reports
 * a target's order). Answers the block's name (owned by the block), or
 * NULL when size is not above 0, data is NULL or memory is exhausted. */
const char *memBlockCreateFromData(int littleEndian, const void *data, int size);

/* The bytes of a script's text as the script wrote them, in storage of
 * the caller's own (released with free), their count in *pSize. Tcl holds
 * a NUL character of a string as the two bytes 0xc0 0x80; here it is the
 * one zero byte it stands for, and every other character keeps its UTF-8
 * bytes. NULL when memory is exhausted. */
unsigned char *memBlockTextBytes(const char *text, size_t *pSize);

/* A copy of the bytes of the block of that name, taken under the store's
 * lock, in storage of the caller's own (released with free), their count
 * in *pSize: 0; 1 when there is no such block; 2 when memory is exhausted.
 * A request holds such a copy, never the block's own storage, which
 * another interpreter may free or grow while the request is under way. */
int memBlockBytesCopy(const char *name, unsigned char **pData, size_t *pSize);

/* The store's lock, taken again by the same thread without harm. A caller
 * of memBlockFind holds it from before the lookup until it is done with
 * the block: once it is let go, another interpreter may delete the block
 * or grow it into new storage. */
void memBlockStoreLock(void);
void memBlockStoreUnlock(void);

/* The block of that name, or NULL; valid only while the caller holds the
 * store's lock (above). A copy that outlives the lock comes from
 * memBlockBytesCopy. */
MEM_BLOCK *memBlockFind(const char *name);

/* Creates the ten memBlock* commands in the interpreter. */
int memBlockCommandsAdd(Tcl_Interp *interp);

#ifdef __cplusplus
}
#endif

#endif /* ZPXMEMBLK_H */
