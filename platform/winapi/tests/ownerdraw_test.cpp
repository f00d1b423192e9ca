// Owner-drawn items measured, headless: the parent's answer to
// WM_MEASUREITEM, else the control's own (handed back), else the height
// asked with.
#include "winapi/ownerdraw.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace {
TEST(OwnerDraw, ItemHeightsMeasuredByParentOrControl)
{
    struct Measuring : CWnd {
        UINT height = 0;  // 0: leave the question
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            // With height at 0 the message falls through to the base class, so the control gets
            // its chance to answer.
            if (m == WM_MEASUREITEM && height) {
                ((MEASUREITEMSTRUCT *)l)->itemHeight = height;
                return TRUE;
            }
            return CWnd::WindowProc(m, w, l);
        }
    } top;
    struct OwnList : CWnd {
        BOOL OnChildNotify(UINT m, WPARAM, LPARAM l, LRESULT *r) override
        {
            // The return value says whether the control took the message; the message's own result
            // travels separately through *r.
            if (m != WM_MEASUREITEM)
                return FALSE;
            ((MEASUREITEMSTRUCT *)l)->itemHeight = 30;
            *r = TRUE;
            return TRUE;
        }
    } own;
    CWnd plain;
    unsetenv("DISPLAY");
    ASSERT_TRUE(top.CreateEx(0, "test", "t", WS_POPUP, RECT {0, 0, 100, 100}, nullptr, 0));
    ASSERT_TRUE(own.CreateEx(0, "LISTBOX", "", WS_CHILD, RECT {0, 0, 50, 50}, &top, 6));
    ASSERT_TRUE(plain.CreateEx(0, "LISTBOX", "", WS_CHILD, RECT {50, 0, 100, 50}, &top, 7));
    struct Row {
        UINT parentAnswer;
        CWnd *control;
        BOOL answered;
        // Row one has both willing to answer: the parent's 22 must win over the control's 30. In
        // row three neither answers, so the result is FALSE and 16 stays.
        UINT height;
    } rows[] = {{22, &own, TRUE, 22}, {0, &own, TRUE, 30}, {0, &plain, FALSE, 16}};
    for (const Row &r : rows) {
        top.height = r.parentAnswer;
        // Built anew for each row, because an answer overwrites itemHeight; the 16 here is the
        // fallback that the last row expects back.
        MEASUREITEMSTRUCT mi {ODT_LISTBOX, (UINT)r.control->GetDlgCtrlID(), 0, 40, 16, 0};
        EXPECT_EQ(SendMeasureItem(r.control, &mi), r.answered) << r.parentAnswer;
        EXPECT_EQ(mi.itemHeight, r.height) << r.parentAnswer;
    }
    top.DestroyWindow();
}
}  // namespace
