/*
 * Disassembler plug-in interface.
 *
 * A disassembler is a plain shared object "disassembler/<name>.so" with two
 * entries, <name>InstGet (print one instruction) and <name>InstSizeGet
 * (size in bytes of the instruction at the given bytes). The target server
 * binds both by name when it initialises the disassembly service.
 */
#ifndef CELVANE_DISASM_H
#define CELVANE_DISASM_H

#include <zpxErr.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Appends a printable form of a target address (a symbol and offset, or a
 * plain number) to `text`, which holds a terminated string; answers the
 * address. */
typedef unsigned int (*DIS_ADDR_PRINTER)(unsigned int address, char *text);

/* Prints one instruction as "{address} {hex} {instruction}".
 *   instBytes     the bytes of target memory at `address` (at least 32)
 *   byteOrderFlag 0 for a big-endian target, 1 for a little-endian one
 *   prtAddress    address printer, or NULL for the plug-in's own numbers
 *   out           the caller's buffer, at least DIS_OUT_MIN bytes
 *   printAddr     nonzero: fill the address field
 *   printOpcodes  nonzero: fill the hex field */
typedef int (*DIS_INST_GET)(const unsigned char *instBytes, int byteOrderFlag,
                            unsigned int address, DIS_ADDR_PRINTER prtAddress,
                            char *out, int printAddr, int printOpcodes);
/* Size in bytes of the instruction at instBytes (byteOrderFlag as above;
 * plug-ins that do not need it ignore it). */
typedef int (*DIS_INST_SIZE_GET)(const unsigned char *instBytes, int byteOrderFlag);

/* The least the caller's output buffer must hold, and the least the caller
 * must pass at instBytes. */
#define DIS_OUT_MIN 1000
#define DIS_INST_BYTES_MIN 32

/* Error code left in the thread's error variable when the SPARC plug-in
 * cannot read target memory. */
#define DIS_ERR_MEM_ACCESS ZPX_ERR_AGENT_MEM_ACCESS_ERROR

#ifdef __cplusplus
}
#endif

#endif
