/*
 * The CPU table: for each CPU type of the target information, its name,
 * family, architecture directory, leading symbol character, demangler,
 * disassembler and one relocator per object format.
 *
 * A static library of its own, below both the target-management library
 * (which answers the attached target's CPU facts from it) and the
 * tool-exchange client library (whose CPU-fact call needs no target): each
 * carries a private copy, so that a tool process never loads the server's
 * library to read a table. The rows are described in
 * docs/design/targetctl.md.
 */
#ifndef CPU_TABLE_H
#define CPU_TABLE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* CPU types (the target information's cpuType). docs/design/targetctl.md
 * holds the whole table; the numbers are the agent's (agent-protocol.md). */
#define TGT_CPU_MC68000    1
#define TGT_CPU_MC68010    2
#define TGT_CPU_MC68020    3
#define TGT_CPU_MC68030    4
#define TGT_CPU_MC68040    5
#define TGT_CPU_MC68060    6
#define TGT_CPU_CPU32      7
#define TGT_CPU_SPARC      10
#define TGT_CPU_SPARCLITE  11
#define TGT_CPU_I960CA     12
#define TGT_CPU_I960KA     13
#define TGT_CPU_I960KB     14
#define TGT_CPU_I960JX     15
#define TGT_CPU_I386       16
#define TGT_CPU_I486       17
#define TGT_CPU_PENTIUM    18
#define TGT_CPU_PARISC     19
#define TGT_CPU_PPC603     21
#define TGT_CPU_PPC604     22
#define TGT_CPU_PPC860     23
#define TGT_CPU_MIPS32     24
#define TGT_CPU_PPC403     25
#define TGT_CPU_ARM        26   /* ARM state, Thumb interworking */
#define TGT_CPU_THUMB      27   /* an ARM core running Thumb code */

/* CPU families (tgtCpuFamilyGet). */
#define TGT_FAMILY_NONE  0
#define TGT_FAMILY_M68K  1
#define TGT_FAMILY_SPARC 2
#define TGT_FAMILY_PPC   3
#define TGT_FAMILY_ARM   4
#define TGT_FAMILY_MIPS  5
#define TGT_FAMILY_I960  6
#define TGT_FAMILY_X86   7
#define TGT_FAMILY_HPPA  8

/* One row of the CPU table. The relocator names depend on the object
 * format as well: each CPU has one relocator per format it supports. */
typedef struct tgt_cpu_desc {
    uint32_t cpuType;
    const char *cpuName;          /* "PPC603", also a directory name */
    int family;                   /* TGT_FAMILY_* */
    const char *familyName;       /* "PowerPC" */
    const char *archDir;          /* "ppc": target architecture directory */
    char leadingChar;             /* '_' or '\0' */
    const char *demangler;        /* demangling style */
    int thumb;                    /* runs Thumb code */
    const char *disassembler;     /* plug-in name, bound as "disassembler/%s" */
    const char *defaultFormat;    /* "elf", "coff", "aout", "som" */
    const char *elfRelocator;     /* relocator plug-in prefix per format, */
    const char *coffRelocator;    /* null when none */
    const char *aoutRelocator;
    const char *somRelocator;
} TGT_CPU_DESC;

/* The row of a CPU type, null when unknown (0 included). */
const TGT_CPU_DESC *cpuTableRow(uint32_t cpuType);
/* The rows, ended by a row with cpuType 0. */
const TGT_CPU_DESC *cpuTableRows(void);

#ifdef __cplusplus
}
#endif

#endif
