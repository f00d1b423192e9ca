// Every record of the run-time model that the navigator can name (queries,
// data views, objects' residual records, call descriptors, call events,
// wizard rules) takes an id from the engine's one id registry when it is
// made and gives it back when it dies. The registry knows them all as
// run-time records; the finer kind below is checked before any use, so an
// id of another kind, a stale id or a forged one names nothing.
#pragma once

#include "ids.h"

#include <cstdint>

enum class RtKind : uint8_t {
    Query = 1,
    DataView,
    Residual,
    Mdesc,
    CallEvent,
    WizRule,
    ObjectRef,
    SourceStop,
};

class RtRecord {
public:
    explicit RtRecord(RtKind kind) : rt_kind_(kind), rt_id_(recordids::give(this, RecordKind::Object)) {}
    RtRecord(const RtRecord &) = delete;
    RtRecord &operator=(const RtRecord &) = delete;
    virtual ~RtRecord() { recordids::drop(rt_id_); }
    // The id the navigator sees ("%lx").
    unsigned long id() const { return rt_id_; }
    RtKind rt_kind() const { return rt_kind_; }

private:
    RtKind rt_kind_;
    unsigned long rt_id_;
};

// The record of that id when it is live and of that kind, else nullptr.
inline RtRecord *rt_lookup(unsigned long id, RtKind kind)
{
    auto *r = static_cast<RtRecord *>(recordids::find(id, RecordKind::Object));
    return r && r->rt_kind() == kind ? r : nullptr;
}
template <class T> T *rt_find(unsigned long id, RtKind kind) { return static_cast<T *>(rt_lookup(id, kind)); }
// The id of a record that may be absent: 0 for none.
inline unsigned long rt_id(const RtRecord *r) { return r ? r->id() : 0; }
