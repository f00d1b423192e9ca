// The database's global tables: made once, by the first symbol builder,
// and kept for the engine's life.
#include "patterns.h"
#include "progrecords.h"

#include <cstring>
#include <unordered_map>
#include <vector>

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

namespace {
// By record id: ids are not given again while the engine runs. A load
// names few namespaces for many records (every function of the C++
// library's headers stands in "std"), so each record keeps the index of
// its namespace's one text.
std::unordered_map<unsigned long, uint32_t> class_namespaces;
std::unordered_map<uint32_t, uint32_t> function_namespaces;
std::vector<std::string> namespace_texts;
std::unordered_map<std::string, uint32_t> namespace_index;
const std::string kNoNamespace;

uint32_t namespace_text(std::string_view ns)
{
    auto [at, added] = namespace_index.try_emplace(std::string(ns), (uint32_t)namespace_texts.size());
    if (added)
        namespace_texts.push_back(at->first);
    return at->second;
}

template <class Map, class Key> void keep_namespace(Map &map, Key id, std::string_view ns)
{
    if (ns.empty())
        map.erase(id);
    else
        map[id] = namespace_text(ns);
}

template <class Map, class Key> const std::string &namespace_of(const Map &map, Key id)
{
    auto at = map.find(id);
    return at == map.end() ? kNoNamespace : namespace_texts[at->second];
}
}  // namespace

void set_class_namespace(const Class *c, std::string_view ns)
{
    if (c)
        keep_namespace(class_namespaces, c->id, ns);
}

void set_function_namespace(const Function *f, std::string_view ns)
{
    if (f)
        keep_namespace(function_namespaces, f->id, ns);
}

const std::string &class_namespace(const Class *c)
{
    return c ? namespace_of(class_namespaces, c->id) : kNoNamespace;
}

const std::string &function_namespace(const Function *f)
{
    if (!f)
        return kNoNamespace;
    const Class *c = f->cls;
    if (c && !(c->flags & CL_GLOBAL))
        return class_namespace(c);
    return namespace_of(function_namespaces, f->id);
}

bool matches_in_namespace(const MRegExp &re, const char *pattern, const std::string &ns, std::string_view name)
{
    if (ns.empty() || !pattern || !strstr(pattern, "::"))
        return false;
    std::string qualified;
    qualified.reserve(ns.size() + 2 + name.size());
    qualified.append(ns).append("::").append(name);
    return re.match(qualified.c_str());
}
