// The program database's place in the engine: the handlers of its rows of
// the request table, taken from the table itself so that a row and its
// handler cannot part.
#include "dbrequests.h"

#include "handlers.h"

namespace database_requests {
namespace {
#define KSTRN_ROW_Database(number, call) {number, [](Control &) { call; }},
#define KSTRN_ROW_Core KSTRN_ROW_SKIP
#define KSTRN_ROW_Parser KSTRN_ROW_SKIP
#define KSTRN_ROW_Runtime KSTRN_ROW_SKIP
const RegisteredHandler kHandlers[] = {
#define REQUEST(name, number, group, owner, call) KSTRN_ROW_##owner(number, call)
#include "requests.def"
#undef REQUEST
};
}  // namespace
}  // namespace database_requests

void register_database_layer()
{
    register_request_handlers(database_requests::kHandlers);
    // The stop points change with a function's marks: the run-time model
    // above sets them again (change_bps in dbrequests.cpp).
}
