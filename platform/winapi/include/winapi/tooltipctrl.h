// A tool-tip control of a window's own: tools are rectangles of a window,
// each with its text; the window relays its mouse messages, and after the
// pointer has rested half a second in a tool a small window under it shows
// the tool's text. A button or a key, or leaving the tool, hides it.
#pragma once

#include "winapi/winapi.h"

#include <string>
#include <vector>

class CToolTipCtrl : public CWnd {
public:
    ~CToolTipCtrl() override;
    BOOL Create(CWnd *parent, DWORD style = 0);
    // `rect` in the client coordinates of `wnd`; tools may share an id
    BOOL AddTool(CWnd *wnd, const char *text, const RECT *rect, UINT_PTR id);
    int GetToolCount() const { return (int)tools_.size(); }
    void RelayEvent(const MSG *msg);
    void Pop();
    // the text showing now, empty while no tip shows
    std::string ShownText() const;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint(CDC *dc) override;

private:
    struct Tool {
        HWND wnd;
        std::string text;
        RECT rect;
        UINT_PTR id;
    };
    std::vector<Tool> tools_;
    int over_ = -1;  // the tool the pointer rests in
    POINT at_ {0, 0};  // where, on the screen
    void show();
};
