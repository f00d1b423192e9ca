// The procedure table and the error-name map of the tool-exchange protocol.
#include "zpxMsg.h"

#include <cstddef>
#include <iterator>

namespace {

// Every record must fit a server's request and reply area.
template <typename T>
constexpr uint32_t areaSize()
{
    static_assert(sizeof(T) <= ZPX_MSG_AREA_SIZE, "a record is larger than ZPX_MSG_AREA_SIZE");
    return sizeof(T);
}

#define ROW(num, name, in, out) \
    {num, name, reinterpret_cast<ZPX_XDR_RTN>(xdr_##in), reinterpret_cast<ZPX_XDR_RTN>(xdr_##out), \
     areaSize<in>(), areaSize<out>()}

// The allocating decoders carry the sizes of the records they decode.
using MEM_COPY_ALLOC = ZPX_MSG_MEM_COPY_DESC;
using MEM_WIDTH_COPY_ALLOC = ZPX_MSG_MEM_WIDTH_COPY_DESC;

}  // namespace

extern "C" {

#define ZPX_PROC_DESC_ROW(number, id, name, in, out, handler) ROW(number, name, in, out),
const ZPX_PROC_DESC zpxProcTable[] = {ZPX_PROC_TABLE(ZPX_PROC_DESC_ROW)};
#undef ZPX_PROC_DESC_ROW
const int zpxProcTableSize = int(std::size(zpxProcTable));

}  // extern "C"

static_assert(std::size(zpxProcTable) == 75, "the protocol has 75 procedures");

namespace {

// The registry's procedures, which a target server does not serve.
#define ZPX_REGISTRY_DESC_ROW(number, id, name, in, out) ROW(number, name, in, out),
const ZPX_PROC_DESC registryProcs[] = {ZPX_REGISTRY_PROC_TABLE(ZPX_REGISTRY_DESC_ROW)};
#undef ZPX_REGISTRY_DESC_ROW

struct NamedOnly {
    uint32_t number;
    const char *name;
};
#define ZPX_NAMED_ONLY_ROW(number, id) {number, #id},
const NamedOnly namedOnly[] = {ZPX_PROC_NAMED_ONLY(ZPX_NAMED_ONLY_ROW)};
#undef ZPX_NAMED_ONLY_ROW

}  // namespace

extern "C" {

const ZPX_PROC_DESC *zpxProcDescGet(uint32_t number)
{
    for (const auto &r : zpxProcTable)
        if (r.number == number)
            return &r;
    for (const auto &r : registryProcs)
        if (r.number == number)
            return &r;
    return nullptr;
}

const char *zpxProcName(uint32_t number)
{
    if (const ZPX_PROC_DESC *d = zpxProcDescGet(number))
        return d->name;
    for (const auto &r : namedOnly)
        if (r.number == number)
            return r.name;
    return "NOT_FOUND";
}

// The RPC layer's own failures, then every row of the one code table; the
// codes it keeps out of the map carry no name, and lookups skip them.
#define ZPX_ERR_NAME_ROW(name, code, listed) {code, (listed) ? #name : nullptr},
const ZPX_ERR_NAME zpxErrNameTable[] = {
    {1, "RPC_CANTENCODEARGS"}, {2, "RPC_CANTDECODERES"}, {3, "RPC_CANTSEND"},
    {4, "RPC_CANTRECV"}, {5, "RPC_TIMEDOUT"}, {6, "RPC_VERSMISMATCH"},
    {7, "RPC_AUTHERROR"}, {8, "RPC_PROGUNAVAIL"}, {9, "RPC_PROGVERSMISMATCH"},
    {10, "RPC_PROCUNAVAIL"}, {11, "RPC_CANTDECODEARGS"}, {12, "RPC_SYSTEMERROR"},
    {13, "RPC_UNKNOWNHOST"}, {14, "RPC_PMAPFAILURE"}, {15, "RPC_PROGNOTREGISTERED"},
    {17, "RPC_UNKNOWNPROTO"},
    ZPX_ERR_TABLE(ZPX_ERR_NAME_ROW)
};
#undef ZPX_ERR_NAME_ROW
const int zpxErrNameTableSize = int(std::size(zpxErrNameTable));

const char *zpxErrName(uint32_t code)
{
    // the table is in ascending order
    int lo = 0, hi = zpxErrNameTableSize - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (zpxErrNameTable[mid].code == code)
            return zpxErrNameTable[mid].name;
        if (zpxErrNameTable[mid].code < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

}  // extern "C"
