// The state of a context at a point of the timeline (the timeline menu's
// "Context State..."): the context, the state in effect there, when it
// began and how long it lasted, and the time of the point, in read-only
// fields.
#pragma once

#include "dialogbase.h"
#include "winapi/winapi.h"

#include <string>

class CContextPointInfo : public CZrvJVDialog {
public:
    explicit CContextPointInfo(CWnd *parent = nullptr) : CZrvJVDialog(465, parent) {}
    std::string stateStart, context, duration, state, pointTime;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
};
