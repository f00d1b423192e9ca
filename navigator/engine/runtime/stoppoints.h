// Stop points: the kind number is all the run record reads of them.
#pragma once

class BreakPoint {
public:
    explicit BreakPoint(int kind = 0) : kind(kind) {}
    virtual ~BreakPoint() {}
    int kind;
};
