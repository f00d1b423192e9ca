// Direct calls: requests with a ready-made answer for their callers.
// Further direct calls that tools need join this file.
#include "zpxInternal.h"

#include <cstdlib>

extern "C" {

/* ---- direct calls ---- */

void zpxSymListFree(ZPX_SYM_LIST *list)
{
    if (list == nullptr)
        return;
    ZPX_SYMBOL *s = list->pSymbol;
    while (s) {
        ZPX_SYMBOL *next = s->next;
        free(s->name);
        free(s->moduleName);
        free(s);
        s = next;
    }
    list->pSymbol = nullptr;
}

const char *zpxEventToStrType(uint32_t t)
{
    switch (t) {
#define ZPX_EVENT_NAME_CASE(id) \
    case id:                    \
        return #id;
        ZPX_EVENT_TYPE_NAMES(ZPX_EVENT_NAME_CASE)
#undef ZPX_EVENT_NAME_CASE
    default:
        return nullptr;
    }
}

}  // extern "C"
