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
    static const char *const names[] = {
        "ZPX_EVENT_NONE", "ZPX_EVENT_CTX_START", "ZPX_EVENT_CTX_EXIT", "ZPX_EVENT_TEXT_ACCESS",
        "ZPX_EVENT_DATA_ACCESS", "ZPX_EVENT_EXCEPTION", "ZPX_EVENT_VIO_WRITE", "ZPX_EVENT_HW_BP",
        "ZPX_EVENT_CALL_RET", "ZPX_EVENT_USER", "ZPX_EVENT_UNKNOWN", "ZPX_EVENT_TGT_RESET",
        "ZPX_EVENT_SYM_ADDED", "ZPX_EVENT_SYM_REMOVED", "ZPX_EVENT_OBJ_LOADED",
        "ZPX_EVENT_OBJ_UNLOADED", "ZPX_EVENT_TOOL_ATTACH", "ZPX_EVENT_TOOL_DETACH",
        "ZPX_EVENT_TOOL_MSG", "ZPX_EVENT_TS_KILLED", "ZPX_EVENT_EVTPT_ADDED",
        "ZPX_EVENT_EVTPT_DELETED",
    };
    if (t < sizeof names / sizeof names[0])
        return names[t];
    if (t == ZPX_EVENT_OTHER)
        return "ZPX_EVENT_OTHER";
    if (t == ZPX_EVENT_INVALID)
        return "ZPX_EVENT_INVALID";
    return nullptr;
}

}  // extern "C"
