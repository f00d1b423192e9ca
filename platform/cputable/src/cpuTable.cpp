// The rows of the CPU table (cpuTable.h).
#include "cpuTable.h"

namespace {

#define M68K(t, n) {t, n, TGT_FAMILY_M68K, "680x0", "m68k", '_', "gnu", 0, "dis68k", "aout", nullptr, nullptr, "m68kaout", nullptr}
#define SPARC(t, n) {t, n, TGT_FAMILY_SPARC, "SPARC", "sparc", '_', "gnu", 0, "disSparc", "elf", "sparcElf", nullptr, "sunaout", nullptr}
#define PPC(t, n) {t, n, TGT_FAMILY_PPC, "PowerPC", "ppc", '\0', "gnu", 0, "disPpc", "elf", "ppcElf", nullptr, nullptr, nullptr}
#define ARM(t, n, thumb, dis, fmt) {t, n, TGT_FAMILY_ARM, "ARM", "arm", '\0', "gnu", thumb, dis, fmt, nullptr, "armCoff", nullptr, nullptr}
#define MIPS(t, n) {t, n, TGT_FAMILY_MIPS, "MIPS", "mips", '\0', "gnu", 0, "disMips", "elf", "mipsElf", nullptr, nullptr, nullptr}
#define I960(t, n) {t, n, TGT_FAMILY_I960, "i960", "i960", '_', "gnu", 0, "disI960", "coff", nullptr, "i960Coff", nullptr, nullptr}
#define X86(t, n) {t, n, TGT_FAMILY_X86, "x86", "x86", '_', "gnu", 0, nullptr, "aout", nullptr, nullptr, "x86aout", nullptr}

const TGT_CPU_DESC cpuTable[] = {
    M68K(TGT_CPU_MC68000, "MC68000"), M68K(TGT_CPU_MC68010, "MC68010"),
    M68K(TGT_CPU_MC68020, "MC68020"), M68K(TGT_CPU_MC68030, "MC68030"),
    M68K(TGT_CPU_MC68040, "MC68040"), M68K(TGT_CPU_MC68060, "MC68060"),
    M68K(TGT_CPU_CPU32, "CPU32"),
    SPARC(TGT_CPU_SPARC, "SPARC"), SPARC(TGT_CPU_SPARCLITE, "SPARClite"),
    I960(TGT_CPU_I960CA, "I960CA"), I960(TGT_CPU_I960KA, "I960KA"),
    I960(TGT_CPU_I960KB, "I960KB"), I960(TGT_CPU_I960JX, "I960JX"),
    X86(TGT_CPU_I386, "I386"), X86(TGT_CPU_I486, "I486"), X86(TGT_CPU_PENTIUM, "PENTIUM"),
    PPC(TGT_CPU_PPC603, "PPC603"), PPC(TGT_CPU_PPC604, "PPC604"), PPC(TGT_CPU_PPC860, "PPC860"),
    MIPS(TGT_CPU_MIPS32, "MIPS32"),
    PPC(TGT_CPU_PPC403, "PPC403"),
    ARM(TGT_CPU_ARM, "ARM", 0, "disArm", "coff"),
    ARM(TGT_CPU_THUMB, "THUMB", 1, "disArmThumb", "coff"),
    {TGT_CPU_PARISC, "PARISC", TGT_FAMILY_HPPA, "HP-PA", "hppa", '\0', "gnu", 0, nullptr, "som",
     nullptr, nullptr, nullptr, "relsompa"},
    {0, nullptr, 0, nullptr, nullptr, '\0', nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

extern "C" {

const TGT_CPU_DESC *cpuTableRow(uint32_t cpuType)
{
    for (const TGT_CPU_DESC *d = cpuTable; d->cpuType; d++)
        if (d->cpuType == cpuType)
            return d;
    return nullptr;
}

const TGT_CPU_DESC *cpuTableRows(void) { return cpuTable; }

}  // extern "C"
