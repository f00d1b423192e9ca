// The column of context names left of the timeline's rows: one label a
// context, level with its row, lit (yellow) under the pointer, with a menu
// on the right button to hide the context, hide all but idle, show hidden
// ones again, and open the context's state report and the contexts'
// attributes.
#pragma once

#include "jvapi.h"
#include "winapi/winapi.h"

#include <memory>
#include <vector>

class CJevron;

class CContextCtrl : public CWnd {
public:
    CContextCtrl(CJevron *view, const JVContext &ctx) : view_(view), context_(ctx) {}
    void OnPaint(CDC *dc) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;

private:
    void contextMenu(POINT p);
    void unhighlight();
    bool highlight_ = false;
    CJevron *view_;
    JVContext context_;
};

class CContextBar : public CWnd {
public:
    void Init(CJevron *view) { view_ = view; }
    // rebuilds the labels when the number of contexts changed and puts
    // each level with its row (none for hidden and computed contexts)
    void ContextUpdate();
    void OnPaint(CDC *dc) override;
    static const int kLabelId = 8192;

private:
    CJevron *view_ = nullptr;
    std::vector<std::unique_ptr<CContextCtrl>> labels_;
};
