// The CPU table: CPU type to family, names, disassembler and relocators.
#include "internal.h"

#include <cstring>
#include <string>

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

std::mutex nameMutex;
std::string objFormat;
// Routine names are formed once per query into thread-local buffers so
// that the answers stay valid while the caller binds them.
thread_local std::string segRelocName, verifyName, initName, printName, countName;

const char *relocatorOf(const TGT_CPU_DESC *d) {
    if (!d)
        return nullptr;
    std::string f;
    {
        std::lock_guard<std::mutex> g(nameMutex);
        f = objFormat.empty() ? (d->defaultFormat ? d->defaultFormat : "") : objFormat;
    }
    if (f == "elf")
        return d->elfRelocator;
    if (f == "coff")
        return d->coffRelocator;
    if (f == "aout" || f == "a.out")
        return d->aoutRelocator;
    if (f == "som")
        return d->somRelocator;
    return nullptr;
}

const char *withSuffix(std::string &buf, const char *prefix, const char *suffix) {
    if (!prefix)
        return nullptr;
    // The a.out SPARC relocator's entries carry a "c" after its name.
    buf = std::string(prefix) + (strcmp(prefix, "sunaout") == 0 ? "c" : "") + suffix;
    return buf.c_str();
}

} // namespace

namespace tgt {
const TGT_CPU_DESC *cpuDesc() {
    const TGT_INFO *i = tgtInfoGet();
    return i ? tgtCpuDescGet(i->cpuType) : nullptr;
}
} // namespace tgt

using tgt::cpuDesc;

extern "C" {

const TGT_CPU_DESC *tgtCpuDescGet(uint32_t cpuType) {
    for (const TGT_CPU_DESC *d = cpuTable; d->cpuType; d++)
        if (d->cpuType == cpuType)
            return d;
    return nullptr;
}
const TGT_CPU_DESC *tgtCpuTable(void) { return cpuTable; }

const char *tgtCpuNameGet(void) {
    const TGT_CPU_DESC *d = cpuDesc();
    return d ? d->cpuName : nullptr;
}
int tgtCpuFamilyGet(void) {
    const TGT_CPU_DESC *d = cpuDesc();
    return d ? d->family : TGT_FAMILY_NONE;
}
const char *tgtCpuFamilyNameGet(void) {
    const TGT_CPU_DESC *d = cpuDesc();
    return d ? d->familyName : "unknown";
}
int tgtCpuThumbEnabled(void) {
    const TGT_CPU_DESC *d = cpuDesc();
    return d ? d->thumb : 0;
}
char tgtLeadingCharGet(void) {
    const TGT_CPU_DESC *d = cpuDesc();
    return d ? d->leadingChar : '\0';
}
const char *tgtDisassemblerNameGet(void) {
    const TGT_CPU_DESC *d = cpuDesc();
    return d ? d->disassembler : nullptr;
}
const char *tgtDasmPrintRtnNameGet(void) {
    return withSuffix(printName, tgtDisassemblerNameGet(), "InstGet");
}
const char *tgtDasmCountRtnNameGet(void) {
    return withSuffix(countName, tgtDisassemblerNameGet(), "InstSizeGet");
}

int tgtObjFormatSet(const char *format) {
    std::lock_guard<std::mutex> g(nameMutex);
    objFormat = format ? format : "";
    if (objFormat == "a.out")
        objFormat = "aout";
    return 0;
}
const char *tgtObjFormatGet(void) {
    const TGT_CPU_DESC *d = cpuDesc();
    std::lock_guard<std::mutex> g(nameMutex);
    if (!objFormat.empty())
        return objFormat.c_str();
    return d ? d->defaultFormat : nullptr;
}

const char *tgtRelocatorNameGet(void) { return relocatorOf(cpuDesc()); }
const char *tgtSegRelocatorRtnNameGet(void) {
    return withSuffix(segRelocName, tgtRelocatorNameGet(), "SegReloc");
}
const char *tgtModuleVerifyRtnNameGet(void) {
    return withSuffix(verifyName, tgtRelocatorNameGet(), "ModuleVerify");
}
const char *tgtRelocInitRtnNameGet(void) {
    return withSuffix(initName, tgtRelocatorNameGet(), "RelocInit");
}

} // extern "C"
