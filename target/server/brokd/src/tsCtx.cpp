// Context and event-point procedures.
#include "brokdInt.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<uint32_t> evtptNumber{1};

void *ctxOp(int (*op)(const void *), void *request, void *reply) {
    tsMsgErrSet((ZPX_CORE *)reply, (uint32_t)op(request));
    return reply;
}

} // namespace

extern "C" {

TS_HANDLER(tsZpxCtxCreate) {
    auto *out = (ZPX_MSG_CONTEXT *)reply;
    auto *in = (ZPX_MSG_CONTEXT_DESC *)request;
    out->contextType = in->contextType;
    if (uint32_t bad = tsCallArgKindsComplete(in)) {
        tsMsgErrSet(&out->zpxCore, bad);
        return reply;
    }
    tsMsgErrSet(&out->zpxCore, (uint32_t)tgtContextCreate(request, &out->contextId));
    return reply;
}

TS_HANDLER(tsZpxCtxKill) { return ctxOp(tgtContextKill, request, reply); }
TS_HANDLER(tsZpxCtxSuspend) { return ctxOp(tgtContextSuspend, request, reply); }
TS_HANDLER(tsZpxCtxCont) { return ctxOp(tgtContextCont, request, reply); }
TS_HANDLER(tsZpxCtxResume) { return ctxOp(tgtContextResume, request, reply); }
TS_HANDLER(tsZpxCtxStep) { return ctxOp(tgtContextStep, request, reply); }

TS_HANDLER(tsZpxCtxStatusGet) {
    auto *out = (ZPX_MSG_RESULT *)reply;
    uint32_t st = 0;
    int rc = tgtContextStatusGet(request, &st);
    if (rc) {
        tsMsgErrSet(&out->zpxCore, (uint32_t)rc);
        return reply;
    }
    out->val.valueType = V_INT32;
    out->val.value.v_int32 = (int32_t)st;
    return reply;
}

TS_HANDLER(tsZpxEvtptAdd_2) {
    auto *in = (ZPX_MSG_EVTPT_DESC_2 *)request;
    auto *out = (ZPX_MSG_RESULT *)reply;
    uint32_t agentId = 0;
    int rc = tgtEvtptAdd(in, &agentId);
    if (rc) {
        tsMsgErrSet(&out->zpxCore, (uint32_t)rc);
        return reply;
    }
    uint32_t num = evtptNumber.fetch_add(1);
    TS_EVTPT e{};
    e.evtptNum = num;
    e.agentId = agentId;
    e.eventType = in->evtpt.event.eventType;
    e.toolId = in->zpxCore.objId;
    e.evtpt2 = &in->evtpt;
    if (tsEvtptAdd(&e) != 0)
        tsMsgErrSet(&out->zpxCore, (uint32_t)errno);
    const ZPX_EVTPT_2 &p = in->evtpt;
    char line[TS_EVT_LINE_MAX];
    tsEvtLineStart(line, ZPX_EVENT_EVTPT_ADDED);
    uint32_t fields[] = {num, p.context.contextType, p.context.contextId, p.action.actionType,
                         p.action.actionArg, p.action.callRtn, p.action.callArg,
                         p.event.eventType, p.event.numArgs};
    for (uint32_t f : fields)
        tsEvtIntFieldAdd(line, f);
    for (uint32_t i = 0; p.event.args && i < p.event.numArgs; i++)
        tsEvtIntFieldAdd(line, p.event.args[i]);
    tsEvtPutAllButMe(line, in->zpxCore.objId, 0, nullptr);
    out->val.valueType = V_UINT32;
    out->val.value.v_uint32 = num;
    return reply;
}

TS_HANDLER(tsZpxEvtptAdd) {
    auto *in = (ZPX_MSG_EVTPT_DESC *)request;
    ZPX_MSG_EVTPT_DESC_2 two{};
    two.zpxCore = in->zpxCore;
    uint32_t arg = in->evtpt.event.eventArg;
    two.evtpt.event.eventType = in->evtpt.event.eventType;
    two.evtpt.event.numArgs = 1;
    two.evtpt.event.args = &arg;
    two.evtpt.context = in->evtpt.context;
    two.evtpt.action = in->evtpt.action;
    return tsZpxEvtptAdd_2(&two, reply);
}

TS_HANDLER(tsZpxEvtptDelete) {
    auto *in = (ZPX_MSG_PARAM *)request;
    auto *out = (ZPX_MSG_RESULT *)reply;
    uint32_t num = in->param.value.v_uint32;
    TS_EVTPT e{};
    if (tsEvtptFind(num, &e) != 0) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_INVALID_EVENTPOINT);
        return reply;
    }
    int rc = tgtEvtptDelete(e.agentId);
    if (rc && rc != ZPX_ERR_AGENT_INVALID_EVENTPOINT) {
        tsMsgErrSet(&out->zpxCore, (uint32_t)rc);
        return reply;
    }
    if (tsEvtptRemove(num) != 0) {
        tsMsgErrSet(&out->zpxCore, (uint32_t)errno);
        return reply;
    }
    char line[TS_EVT_LINE_MAX];
    tsEvtLineStart(line, ZPX_EVENT_EVTPT_DELETED);
    tsEvtIntFieldAdd(line, num);
    tsEvtPutAllButMe(line, in->zpxCore.objId, 0, nullptr);
    return reply;
}

TS_HANDLER(tsZpxEvtptList) {
    (void)request;
    if (tsEvtptListGet(reply) != 0)
        tsMsgErrSet((ZPX_CORE *)reply, (uint32_t)errno);
    return reply;
}

TS_HANDLER(tsZpxEvtptListGet) {
    (void)request;
    if (tsEvtptListGet_2(reply) != 0)
        tsMsgErrSet((ZPX_CORE *)reply, (uint32_t)errno);
    return reply;
}

} // extern "C"
