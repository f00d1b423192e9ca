// One entry of a message view: the id of one message of the view's query
// (-1 until a window holding it is fetched), its position in the view and
// the collapse state of its call line.
#pragma once

#include <model/apdmsg.h>

enum CollapseState : int {
    kStateUnknown = 1,       // not asked yet
    kStateCollapsible = 2,   // its callees are shown: "-"
    kStateExpandable = 3,    // its callees are hidden: "+"
    kStateNeither = 4,       // never asked (stack views, other kinds)
};

class MDisplObject {
public:
    MDisplObject(long long id, int index, int state) : idD(id), indexD(index), stateD(state) {}
    long long id() const { return idD; }
    void set_id(long long id) { idD = id; }
    int index() const { return indexD; }
    void set_index(int index) { indexD = index; }
    int state() const { return stateD; }
    void set_state(int state) { stateD = state; }
    // Kept only in stack views, whose messages are not in any query.
    Sp<ApdMessage> &message() { return msgD; }
    void set_message(Sp<ApdMessage> msg) { msgD = msg; }
    // Not yet known, and not the view's last entry (whose state can still
    // change as calls arrive).
    bool unknown_collapsable_or_expandable(int no_of_lines) const
    {
        return stateD == kStateUnknown && indexD != no_of_lines - 1;
    }

private:
    long long idD = -1;
    int indexD = 0;
    int stateD = kStateUnknown;
    Sp<ApdMessage> msgD;
};
