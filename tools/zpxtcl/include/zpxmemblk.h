/*
 * Memory blocks: host byte buffers that Tcl scripts know by name
 * ("mblk<n>"), each kept in the byte order of the target it came from or
 * goes to. One store serves every interpreter of the process.
 */
#ifndef ZPXMEMBLK_H
#define ZPXMEMBLK_H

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

/* The block of that name, or NULL. */
MEM_BLOCK *memBlockFind(const char *name);

/* Creates the ten memBlock* commands in the interpreter. */
int memBlockCommandsAdd(Tcl_Interp *interp);

#ifdef __cplusplus
}
#endif

#endif /* ZPXMEMBLK_H */
