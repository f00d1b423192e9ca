// The parser's place in the engine: its rows of the request table (the
// parser settings and the program's main function), the options it reads
// (the macro budget) and the reading of the source set at a load.
#include "parsersettings.h"
#include "parser.h"
#include "progdb.h"

#include "handlers.h"

#include "navbase/config.h"

#include <cstdlib>

namespace parser_requests {
namespace {
#define KSTRN_ROW_Parser(number, call) {number, [](Control &) { call; }},
#define KSTRN_ROW_Core KSTRN_ROW_SKIP
#define KSTRN_ROW_Database KSTRN_ROW_SKIP
#define KSTRN_ROW_Runtime KSTRN_ROW_SKIP
const RegisteredHandler kHandlers[] = {
#define REQUEST(name, number, group, owner, call) KSTRN_ROW_##owner(number, call)
#include "requests.def"
#undef REQUEST
};

// The macro expansion budget: megabytes of one macro's expansions and
// their nesting. A key left out keeps the parser's default.
void readOptions(Config &c)
{
    auto size = [&](const char *key) {
        const char *v = c.match(key);
        return v ? int(strtol(v, nullptr, 0)) : 0;
    };
    int expansion_mb = size("macro_expansion_mb");
    int expansion_depth = size("macro_expansion_depth");
    pp_set_expansion_budget(expansion_mb > 0 ? size_t(expansion_mb) << 20 : 0, expansion_depth);
}

int readSources(const char *source_list, const char *letters, int cache_size)
{
    int parsed = exeinfos->read(source_list, letters, cache_size);
    flush_parse_progress();
    return parsed;
}
}  // namespace
}  // namespace parser_requests

void register_parser_layer()
{
    register_request_handlers(parser_requests::kHandlers);
    EngineStages s;
    s.started = [] { exeinfos = new EXEinfos; };
    s.options_read = parser_requests::readOptions;
    s.read_sources = parser_requests::readSources;
    s.flush_progress = flush_parse_progress;
    register_engine_stages(s);
}
