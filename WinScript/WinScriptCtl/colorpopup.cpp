// The colour picker's palette: 16 cells in 8 columns below a custom entry.
// The highlight follows the mouse and the arrow keys; a mouse release, Enter
// or Escape ends the choice, which goes to the picker before the palette
// closes and deletes itself.
#include "colorbutton.h"

#include <algorithm>

CWinScriptColorPopup *CWinScriptColorPopup::s_open = nullptr;

namespace {
const struct {
    COLORREF colour;
    const char *name;
} g_cr16Colors[] = {
    {RGB(0, 0, 0), "Black"},          {RGB(255, 255, 255), "White"},  {RGB(255, 0, 0), "Red"},
    {RGB(0, 255, 0), "Green"},        {RGB(0, 0, 255), "Blue"},       {RGB(255, 255, 0), "Yellow"},
    {RGB(255, 0, 255), "Magenta"},    {RGB(0, 255, 255), "Blue Green"}, {RGB(128, 128, 128), "Dark Gray"},
    {RGB(192, 192, 192), "Light Gray"}, {RGB(128, 0, 0), "Maroon"},   {RGB(0, 192, 0), "Dark Green"},
    {RGB(0, 0, 128), "Dark Blue"},    {RGB(128, 128, 0), "Bile"},     {RGB(128, 0, 128), "Purple"},
    {RGB(0, 128, 128), "Dark Blue Green"},
};
const int kCustom = -2;
}  // namespace

CWinScriptColorPopup::CWinScriptColorPopup(CPoint at, COLORREF colour, CWinScriptColorButton *owner, const char *customLabel)
    : m_nEdge(GetSystemMetrics(SM_CXEDGE)), m_bCustomEntry(customLabel != nullptr), m_strCustomLabel(customLabel),
      m_crStart(colour), m_crPicked(colour), m_pButton(owner)
{
    if (m_nCellSize - 2 * m_nEdge - 2 < 5)
        m_nCellSize = 2 * m_nEdge + 7;
    (void)at;
}

CWinScriptColorPopup::~CWinScriptColorPopup()
{
    if (s_open == this)
        s_open = nullptr;
}

COLORREF CWinScriptColorPopup::GetColor(int index) { return g_cr16Colors[index].colour; }
const char *CWinScriptColorPopup::GetColorName(int index) { return g_cr16Colors[index].name; }

BOOL CWinScriptColorPopup::Create(CPoint at, COLORREF colour, CWinScriptColorButton *owner, const char *customLabel)
{
    m_pButton = owner;
    m_crStart = m_crPicked = colour;
    const char *cls = AfxRegisterWndClass(CS_CLASSDC | CS_SAVEBITS | CS_HREDRAW | CS_VREDRAW);
    if (!CreateEx(0, cls, "", WS_POPUP | WS_VISIBLE, RECT {at.x, at.y, at.x + 100, at.y + 100}, owner, 0))
        return FALSE;
    if (customLabel)
        m_strCustomLabel = customLabel;
    s_open = this;
    SetWindowSize();
    CreateToolTips();
    SetCapture();
    SetFocus();
    return TRUE;
}

void CWinScriptColorPopup::SetWindowSize()
{
    CSize label(0, 0);
    if (m_bCustomEntry) {
        CClientDC dc(this);
        label = dc.GetTextExtent(m_strCustomLabel.IsEmpty() ? " " : m_strCustomLabel.c_str());
        label.cx += 2 * m_nEdge;
        label.cy += 2 * m_nEdge;
    }
    m_nColumns = 8;
    m_nRows = m_nCells / 8 + (m_nCells % 8 ? 1 : 0);
    RECT w;
    GetWindowRect(&w);
    m_rcPopup = RECT {w.left, w.top, w.left + m_nColumns * m_nCellSize + 2 * m_nEdge, w.top + m_nRows * m_nCellSize + 2 * m_nEdge};
    if (m_bCustomEntry) {
        m_rcPopup.bottom += m_nEdge + label.cy;
        if (label.cx > m_rcPopup.right - m_rcPopup.left)
            m_rcPopup.right = m_rcPopup.left + label.cx;
        label.cx = m_rcPopup.right - m_rcPopup.left - 2 * m_nEdge;
        m_rcCustomLabel = RECT {m_nEdge, m_nEdge, m_nEdge + label.cx, m_nEdge + label.cy};
    }
    // on the screen: shifted left from the right edge, above the picker
    // when there is no room below it
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    CRect p(m_rcPopup);
    if (p.right > sw)
        p.OffsetRect(sw - p.right, 0);
    if (p.left < 0)
        p.OffsetRect(-p.left, 0);
    if (p.bottom > sh) {
        RECT b;
        m_pButton->GetWindowRect(&b);
        p.OffsetRect(0, -((b.bottom - b.top) + p.Height()));
    }
    m_rcPopup = p;
    MoveWindow(m_rcPopup, TRUE);
}

// each cell's colour name as its tip, over the cell's rectangle
void CWinScriptColorPopup::CreateToolTips()
{
    if (!m_tipCtrl.Create(this))
        return;
    for (int r = 0; r < m_nRows; r++)
        for (int c = 0; c < m_nColumns; c++) {
            RECT cell;
            if (GetCellRect(r, c, &cell))
                m_tipCtrl.AddTool(this, GetColorName(r * m_nColumns + c), &cell, 1);
        }
}

BOOL CWinScriptColorPopup::GetCellRect(int row, int column, RECT *out) const
{
    if (row < 0 || row >= m_nRows || column < 0 || column >= m_nColumns)
        return FALSE;
    int left = column * m_nCellSize + m_nEdge, top = row * m_nCellSize + m_nEdge;
    if (m_bCustomEntry)
        top += m_nEdge + (m_rcCustomLabel.bottom - m_rcCustomLabel.top);
    *out = RECT {left, top, left + m_nCellSize, top + m_nCellSize};
    return TRUE;
}

bool CWinScriptColorPopup::HitTest(CPoint p, int &row, int &column) const
{
    // the hit areas are the drawn ones: the custom entry where its
    // rectangle is, the cells from where GetCellRect puts the first one
    if (m_bCustomEntry && CRect(m_rcCustomLabel).PtInRect(p)) {
        row = column = kCustom;
        return true;
    }
    RECT first;
    GetCellRect(0, 0, &first);
    int x = p.x - first.left, y = p.y - first.top;
    if (x < 0 || y < 0 || x / m_nCellSize >= m_nColumns || y / m_nCellSize >= m_nRows)
        return false;
    row = y / m_nCellSize;
    column = x / m_nCellSize;
    return true;
}

void CWinScriptColorPopup::DrawCell(CBitmapDC *dc, int row, int column)
{
    bool hot = row == m_nHotRow && column == m_nHotColumn;
    if (row == kCustom) {
        if (!m_bCustomEntry)
            return;
        RECT r = m_rcCustomLabel;
        dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
        if (hot)
            dc->DrawEdge(&r, EDGE_RAISED, BF_RECT);
        return;  // the label is written over the copy (OnPaint)
    }
    RECT r;
    if (!GetCellRect(row, column, &r))
        return;
    dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    if (hot)
        dc->DrawEdge(&r, EDGE_RAISED, BF_RECT);
    int in = m_nEdge + 1;
    CBrush fill(GetColor(row * m_nColumns + column));
    CPen outline(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CBrush *oldBrush = dc->SelectObject(&fill);
    CPen *oldPen = dc->SelectObject(&outline);
    dc->Rectangle(r.left + in, r.top + in, r.right - in, r.bottom - in);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void CWinScriptColorPopup::OnPaint(CDC *dc)
{
    RECT c;
    GetClientRect(&c);
    CBitmapDC mem;
    CBitmap bmp;
    mem.CreateCompatibleDC(dc);
    bmp.CreateCompatibleBitmap(dc, c.right, c.bottom);
    mem.SelectObject(&bmp);
    mem.FillSolidRect(c, GetSysColor(COLOR_BTNFACE));
    for (int r = 0; r < m_nRows; r++)
        for (int k = 0; k < m_nColumns; k++)
            DrawCell(&mem, r, k);
    DrawCell(&mem, kCustom, kCustom);
    mem.DrawEdge(&c, EDGE_RAISED, BF_RECT);
    mem.CopyTo(dc, 0, 0, c.right, c.bottom, 0, 0);
    if (m_bCustomEntry)
        dc->DrawText(m_strCustomLabel, m_rcCustomLabel, 1 | DT_NOPREFIX, GetSysColor(COLOR_BTNTEXT));
}

void CWinScriptColorPopup::ChangeSelection(int row, int column)
{
    m_nHotRow = row;
    m_nHotColumn = column;
    Invalidate(TRUE);
    if (row == kCustom) {
        m_pButton->SendMessage(WM_COLOR_SELCHANGE, m_crStart, 0);
    } else if (row >= 0 && column >= 0 && row < m_nRows && column < m_nColumns) {
        m_crPicked = GetColor(row * m_nColumns + column);
        m_pButton->SendMessage(WM_COLOR_SELCHANGE, m_crPicked, 0);
    }
}

void CWinScriptColorPopup::EndSelection(UINT message)
{
    if (ended_)
        return;
    ended_ = true;
    ReleaseCapture();
    if (message != WM_COLOR_SELENDCANCEL && m_nHotRow == kCustom) {
        CColorDialog dlg(m_crStart, CC_FULLOPEN | CC_ANYCOLOR, this);
        if (dlg.DoModal() == IDOK)
            m_crPicked = dlg.GetColor();
    }
    if (message == WM_COLOR_SELENDCANCEL)
        m_crPicked = m_crStart;
    CWinScriptColorButton *picker = m_pButton;
    picker->SetFocus();
    picker->SendMessage(message, m_crPicked, 0);
    DestroyWindow();  // deletes this
}

void CWinScriptColorPopup::OnMouseMove(CPoint p)
{
    int row, column;
    if (HitTest(p, row, column) && (row != m_nHotRow || column != m_nHotColumn))
        ChangeSelection(row, column);
}

void CWinScriptColorPopup::OnLButtonUp(CPoint p)
{
    // where the button came up, on the screen (the palette holds the
    // capture, so the point may lie outside it)
    ClientToScreen(&p);
    EndSelection(CRect(m_rcPopup).PtInRect(p) ? WM_COLOR_SELENDOK : WM_COLOR_SELENDCANCEL);
}

void CWinScriptColorPopup::OnKey(UINT key)
{
    int r = m_nHotRow, c = m_nHotColumn, R = m_nRows, C = m_nColumns;
    switch (key) {
    case VK_DOWN:
        // the custom entry (-2) lies both above the first row and below the last
        if (r < 0)
            ChangeSelection(0, 0);
        else if (r >= R - 1)
            ChangeSelection(kCustom, kCustom);
        else
            ChangeSelection(r + 1, c);
        break;
    case VK_UP:
        if (r < 0)
            ChangeSelection(R - 1, 0);
        else if (r == 0)
            ChangeSelection(kCustom, kCustom);
        else
            ChangeSelection(r - 1, c);
        break;
    case VK_RIGHT:
        if (c < 0)
            ChangeSelection(0, 0);
        else if (c >= C - 1)
            ChangeSelection(r, 0);
        else
            ChangeSelection(r, c + 1);
        break;
    case VK_LEFT:
        if (c < 0)
            ChangeSelection(R - 1, C - 1);
        else if (c == 0)
            ChangeSelection(r, C - 1);
        else
            ChangeSelection(r, c - 1);
        break;
    case VK_ESCAPE:
        m_crPicked = m_crStart;
        EndSelection(WM_COLOR_SELENDCANCEL);
        break;
    case VK_RETURN:
        EndSelection(WM_COLOR_SELENDOK);
        break;
    default:
        break;
    }
}

LRESULT CWinScriptColorPopup::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    MSG relayed {m_hWnd, msg, w, l, 0, {0, 0}};
    m_tipCtrl.RelayEvent(&relayed);
    switch (msg) {
    case WM_MOUSEMOVE:
        OnMouseMove(CPoint((short)LOWORD(l), (short)HIWORD(l)));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(CPoint((short)LOWORD(l), (short)HIWORD(l)));
        return 0;
    case WM_KEYDOWN:
        OnKey((UINT)w);
        return 0;
    default:
        return CWnd::WindowProc(msg, w, l);
    }
}

void CWinScriptColorPopup::PostNcDestroy() { delete this; }
