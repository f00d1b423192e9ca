// The attached target's CPU facts, from the CPU table (libcputable), and
// the routine names of its relocator and disassembler.
#include "internal.h"

#include <cstring>
#include <string>

namespace {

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

const TGT_CPU_DESC *tgtCpuDescGet(uint32_t cpuType) { return cpuTableRow(cpuType); }
const TGT_CPU_DESC *tgtCpuTable(void) { return cpuTableRows(); }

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
