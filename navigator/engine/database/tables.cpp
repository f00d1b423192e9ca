// The database's global tables: made once, by the first symbol builder,
// and kept for the engine's life.
#include "progrecords.h"

Classes *classes = nullptr;
FlookUp *function_lookup = nullptr;
MlookUp *module_lookup = nullptr;
SFlookUp *source_lookup = nullptr;
SymLookup *enum_lookup = nullptr;
SymLookup *macro_lookup = nullptr;
SymLookup *const_lookup = nullptr;
ExtVarLookup *global_lookup = nullptr;

namespace {
// The table code hashes with a mask, so a size is rounded up to a power of two.
unsigned power_of_two(unsigned n)
{
    unsigned p = 1;
    while (p < n && p < (1u << 24))
        p <<= 1;
    return p;
}
}  // namespace

void create_database_tables(const TableSizes &s)
{
    if (!classes)
        classes = new Classes(power_of_two(s.classes));
    if (!function_lookup)
        function_lookup = new FlookUp(power_of_two(s.functions));
    if (!module_lookup)
        module_lookup = new MlookUp(power_of_two(s.modules));
    if (!source_lookup)
        source_lookup = new SFlookUp;
    if (!enum_lookup)
        enum_lookup = new SymLookup(power_of_two(s.consts));
    if (!macro_lookup)
        macro_lookup = new SymLookup(power_of_two(s.consts));
    if (!const_lookup)
        const_lookup = new SymLookup(power_of_two(s.consts));
    if (!global_lookup)
        global_lookup = new ExtVarLookup(power_of_two(s.globals));
}
