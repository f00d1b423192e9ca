// The tree control: levels of items, drawn with lines and buttons, opened,
// closed and selected by pointer and keyboard.
#include "internal.h"
#include "winapi/treectrl.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

using namespace winapi::detail;

// Holds a tree as linked nodes under a hidden root and serves it through TVM_ messages, most of
// which WindowProc handles in place. Handles are plain node pointers, so live() checks them
// against a set of existing nodes before they are followed. Changes to the tree mark a flat list
// of the open rows stale, and rows() rebuilds it when scrolling, hit testing or painting next
// asks. Selecting and expanding notify the parent, which may refuse or even remove items
// meanwhile, so handles are checked again after such calls.
struct TreeNode {
    std::string text;
    LPARAM data = 0;
    // An image of -1 means none was given. `children` lets an item show a button before it has
    // real children.
    int image = -1, selImage = -1, children = 0;  // children: the indicator set by TVIF_CHILDREN
    UINT state = 0;
    // `parent` is null only for the hidden root; top-level items point to the root, and walks up
    // the tree stop there.
    TreeNode *parent = nullptr, *first = nullptr, *last = nullptr, *next = nullptr, *prev = nullptr;
    int depth = -1;
};

namespace {
const int kIndent = 19;  // one level's step to the right
const int kBox = 9;      // side of an expand button
const int kBar = 14;     // width of the scroll bar, and height of its arrows
// every live node of every tree: handles from outside are checked against it
std::unordered_set<const TreeNode *> &liveNodes()
{
    static std::unordered_set<const TreeNode *> s;
    return s;
}
// These handles are marker values, not addresses of nodes, and must not be followed.
bool special(HTREEITEM h) { return h == TVI_ROOT || h == TVI_FIRST || h == TVI_LAST; }
}  // namespace

// The root is neither in liveNodes() nor in `count_`, so live() refuses it as a handle.
CTreeCtrl::CTreeCtrl() : root_(std::make_unique<TreeNode>()) {}

CTreeCtrl::~CTreeCtrl()
{
    // The nodes are owned through raw pointers, so they are freed here, while `root_` still
    // exists.
    if (root_->first)
        remove(TVI_ROOT);
}

BOOL CTreeCtrl::Create(DWORD style, const RECT &r, CWnd *parent, UINT id)
{
    return CreateEx(0, "SysTreeView32", "", style, r, parent, id);
}

bool CTreeCtrl::live(HTREEITEM item) const
{
    // The set is searched by pointer value alone, so a handle of a deleted item is rejected before
    // anything is read through it.
    if (!item || special(item) || !liveNodes().count(item))
        return false;
    // and one of this control's, not of another tree
    const TreeNode *top = item;
    while (top->parent)
        top = top->parent;
    return top == root_.get();
}

// Only marks the row list stale, so adding a thousand items in a row costs one rebuild at the next
// use rather than a thousand.
void CTreeCtrl::changed()
{
    rowsStale_ = true;
    Invalidate();
}

// Returns the cached list itself. A rebuild refills the same vector, so positions taken from it
// are good only until the tree next changes.
const std::vector<HTREEITEM> &CTreeCtrl::rows()
{
    if (!rowsStale_)
        return rows_;
    rows_.clear();
    // depth first, skipping the children of closed items
    TreeNode *n = root_->first;
    while (n) {
        rows_.push_back(n);
        if (n->first && (n->state & TVIS_EXPANDED)) {
            n = n->first;
            continue;
        }
        // At the end of a level, climbs until some ancestor has a next sibling. With A open over B
        // and C, and D after A, the rows are A, B, C, D: from C the walk climbs to A and goes on
        // to D. Reaching the root ends it.
        while (n && !n->next)
            n = n->parent == root_.get() ? nullptr : n->parent;
        if (n)
            n = n->next;
    }
    rowsStale_ = false;
    // Closing or removing items can leave the first row in view past the end, so it is pulled
    // back; an empty tree gives 0.
    top_ = std::clamp(top_, 0, std::max(0, (int)rows_.size() - 1));
    return rows_;
}

// The tallest of font, picture and button decides: a font 13 high asks for 15, pictures 16 high
// for 18, and no row is lower than 14.
int CTreeCtrl::RowHeight() const
{
    int h = fontHeight(m_hWnd ? m_hWnd->font : nullptr) + 2;
    if (images_) {
        int cx, cy;
        images_->GetImageSize(cx, cy);
        h = std::max(h, cy + 2);
    }
    return std::max(h, kBox + 5);
}

int CTreeCtrl::visibleRows() const
{
    RECT r;
    GetClientRect(&r);
    // Counts whole rows between the two-pixel edges: 100 pixels at a row height of 16 give 96 / 16
    // = 6. At least 1, so paging still moves in a tiny window.
    return std::max(1, (int)(r.bottom - r.top - 4) / RowHeight());
}

// Gives -1 for an item hidden inside a closed level, as well as for one not in the tree.
int CTreeCtrl::rowOf(HTREEITEM item)
{
    auto &rs = rows();
    auto it = std::find(rs.begin(), rs.end(), item);
    return it == rs.end() ? -1 : (int)(it - rs.begin());
}

void CTreeCtrl::scrollTo(int top)
{
    // The last page stays full: with 30 rows and 10 shown, the top row ranges from 0 to 20.
    top = std::clamp(top, 0, std::max(0, (int)rows().size() - visibleRows()));
    if (top != top_) {
        top_ = top;
        Invalidate();
    }
}

RECT CTreeCtrl::ScrollBarRect()
{
    RECT c;
    GetClientRect(&c);
    // When all rows fit, the rectangle has no width; callers compare `right` with `left` to learn
    // whether there is a bar.
    if ((int)rows().size() <= visibleRows())
        return RECT {c.right, c.top, c.right, c.top};
    LONG right = c.right - 2 - scrollBarInset_;
    return RECT {right - kBar, c.top + 2, right, c.bottom - 2};
}

// the thumb: as long as the share of the rows shown, where the first row
// shown lies among the rows
RECT CTreeCtrl::ThumbRect()
{
    RECT bar = ScrollBarRect();
    int n = (int)rows().size(), shown = visibleRows();
    int track = std::max(0, (int)(bar.bottom - bar.top) - 2 * kBar);
    // At least 8 pixels long where the track allows it. With a track of 100, 40 rows and 10 shown,
    // the thumb is 25 long; at top row 15 it starts 75 * 15 / 30 = 37 pixels below the upper
    // arrow.
    int len = std::min(track, std::max(8, track * shown / std::max(1, n)));
    int at = (int)bar.top + kBar + (track - len) * top_ / std::max(1, n - shown);
    return RECT {bar.left, at, bar.right, at + len};
}

// Gives the x where the item's button column ends. With lines at the root, a top-level item gets 2
// + 19 = 21 and its child 40; without them, 2 and 21.
int CTreeCtrl::indentOf(HTREEITEM item) const
{
    int levels = 0;
    for (const TreeNode *p = item->parent; p && p != root_.get(); p = p->parent)
        levels++;
    if (GetStyle() & TVS_LINESATROOT)
        levels++;
    return 2 + levels * kIndent;
}

// The control's own OnChildNotify is asked first and the parent window only if it does not handle
// the code. For the codes sent before a change, a nonzero result refuses it.
LRESULT CTreeCtrl::notify(UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem)
{
    NMTREEVIEW nm {};
    nm.hdr = NMHDR {m_hWnd, (UINT_PTR)GetDlgCtrlID(), code};
    nm.action = action;
    if (oldItem)
        fill(oldItem, nm.itemOld);
    if (newItem)
        fill(newItem, nm.itemNew);
    LRESULT r = 0;
    if (OnChildNotify(WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm, &r))
        return r;
    CWnd *p = GetParent();
    return p ? p->SendMessage(WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm) : 0;
}

// The text is left out of the mask, so a listener that wants it has to ask for it by handle.
void CTreeCtrl::fill(HTREEITEM item, TVITEM &it)
{
    it.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    it.hItem = item;
    it.state = item->state;
    it.stateMask = 0xFFFF;
    it.iImage = item->image;
    it.iSelectedImage = item->selImage;
    it.cChildren = item->first ? 1 : item->children;
    it.lParam = item->data;
}

HTREEITEM CTreeCtrl::insert(const TVINSERTSTRUCT *ins)
{
    // Both a null parent and TVI_ROOT mean the top level, which inside is the hidden root.
    TreeNode *parent = ins->hParent == TVI_ROOT || !ins->hParent ? root_.get() : ins->hParent;
    if (parent != root_.get() && !live(parent))
        return nullptr;
    TreeNode *after = ins->hInsertAfter;
    // A position that is stale or belongs to another parent falls back to the end of the level.
    if (after != TVI_FIRST && after != TVI_LAST && after != TVI_ROOT && (!live(after) || after->parent != parent))
        after = TVI_LAST;
    auto node = new TreeNode;
    const TVITEM &it = ins->item;
    if ((it.mask & TVIF_TEXT) && it.pszText)
        node->text = it.pszText;
    if (it.mask & TVIF_PARAM)
        node->data = it.lParam;
    if (it.mask & TVIF_IMAGE)
        node->image = it.iImage;
    // Without a picture of its own for the selected state, the item keeps its normal one.
    node->selImage = (it.mask & TVIF_SELECTEDIMAGE) ? it.iSelectedImage : node->image;
    // The selected bit is dropped because it has to agree with `selected_`, which select()
    // maintains.
    if (it.mask & TVIF_STATE)
        node->state = it.state & it.stateMask & ~(UINT)TVIS_SELECTED;
    if (it.mask & TVIF_CHILDREN)
        node->children = it.cChildren;
    node->parent = parent;
    // linked in after `after`, first for TVI_FIRST, last otherwise
    TreeNode *prev = after == TVI_FIRST || after == TVI_ROOT ? nullptr : after == TVI_LAST ? parent->last : after;
    node->prev = prev;
    // The successor has to be read before the neighbours are relinked below, as that overwrites
    // these same pointers. Missing neighbours are replaced by the parent's `first` and `last`.
    node->next = prev ? prev->next : parent->first;
    (node->next ? node->next->prev : parent->last) = node;
    (prev ? prev->next : parent->first) = node;
    liveNodes().insert(node);
    count_++;
    changed();
    return node;
}

// Removes an item with everything below it, each told of (TVN_DELETEITEM)
// before it goes; TVI_ROOT removes every item.
void CTreeCtrl::remove(HTREEITEM item)
{
    TreeNode *n = item == TVI_ROOT ? root_.get() : item;
    // Children go first, so no node is freed while others still point to it as their parent. Each
    // call unlinks the first child, which moves the loop on.
    while (n->first)
        remove(n->first);
    if (n == root_.get())
        return;
    // Sent while the node is still linked and live, so the listener can read its data. Once the
    // window is gone, the nodes are freed silently.
    if (m_hWnd && IsWindow(m_hWnd))
        notify(TVN_DELETEITEM, 0, n, nullptr);
    (n->prev ? n->prev->next : n->parent->first) = n->next;
    (n->next ? n->next->prev : n->parent->last) = n->prev;
    // The selection and the drop mark are cleared before the node is freed; no selection change is
    // notified.
    if (selected_ == n)
        selected_ = nullptr;
    if (drop_ == n)
        drop_ = nullptr;
    liveNodes().erase(n);
    count_--;
    delete n;
    // Marks the rows but does not repaint; the delete message calls changed() when the whole
    // removal is done.
    rowsStale_ = true;
}

// An `action` of 0 changes the state without notifying. The result is true when the state was
// applied, even if the item was already open or closed.
bool CTreeCtrl::expand(HTREEITEM item, UINT code, UINT action)
{
    if (!live(item))
        return false;
    bool open = (item->state & TVIS_EXPANDED) != 0;
    bool want = code == TVE_TOGGLE ? !open : code == TVE_EXPAND;
    if (code != TVE_TOGGLE && code != TVE_EXPAND && code != TVE_COLLAPSE)
        return false;
    // an item without children and without the indicator has nothing to open
    if (!item->first && !item->children)
        return false;
    // A toggle is reported to the parent as the opening or closing it turns out to be.
    UINT a = want ? TVE_EXPAND : TVE_COLLAPSE;
    // (the parent may remove the item while it hears of it)
    if (action && (notify(TVN_ITEMEXPANDING, a, nullptr, item) || !live(item)))
        return false;
    if (want)
        item->state |= TVIS_EXPANDED;
    else
        item->state &= ~(UINT)TVIS_EXPANDED;
    // a selection inside a closed level moves up to the item closed
    if (!want && selected_ && selected_ != item) {
        // If A holds B and B holds the selected C, closing A finds it two steps above C and
        // selects A. A selection outside A is left alone.
        for (TreeNode *p = selected_->parent; p && p != root_.get(); p = p->parent)
            if (p == item) {
                select(item, TVC_UNKNOWN);
                // The walk must stop here: the selection notifications may have removed nodes, `p`
                // among them.
                break;
            }
    }
    changed();
    // Checked once more, since the item may have gone during the selection change above.
    if (action && live(item))
        notify(TVN_ITEMEXPANDED, a, nullptr, item);
    return true;
}

// A null item clears the selection. Selecting the current item again succeeds without
// notifications; false means a dead handle or a refusal.
bool CTreeCtrl::select(HTREEITEM item, UINT action)
{
    if (item && !live(item))
        return false;
    if (item == selected_)
        return true;
    if (notify(TVN_SELCHANGING, action, selected_, item) || (item && !live(item)))
        return false;
    // Read after the notification, because the listener may itself have moved or cleared the
    // selection.
    HTREEITEM old = selected_;
    if (old)
        old->state &= ~(UINT)TVIS_SELECTED;
    selected_ = item;
    if (item) {
        item->state |= TVIS_SELECTED;
        // its closed ancestors open, and it comes into view
        for (TreeNode *p = item->parent; p && p != root_.get(); p = p->parent)
            if (!(p->state & TVIS_EXPANDED))
                expand(p, TVE_EXPAND, TVC_UNKNOWN);
        // TVC_UNKNOWN is 0, so the ancestors above were opened silently; scrolling comes after
        // that, when the item has a row.
        EnsureVisible(item);
    }
    Invalidate();
    notify(TVN_SELCHANGED, action, old && live(old) ? old : nullptr, item);
    return true;
}

HTREEITEM CTreeCtrl::InsertItem(const char *text, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCT ins {};
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = (char *)text;
    return InsertItem(&ins);
}

uintptr_t CTreeCtrl::GetItemData(HTREEITEM item)
{
    TVITEM it {};
    it.mask = TVIF_PARAM;
    it.hItem = item;
    // A dead handle and an item whose data is 0 both give 0.
    return GetItem(&it) ? (uintptr_t)it.lParam : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, uintptr_t data)
{
    TVITEM it {};
    it.mask = TVIF_PARAM;
    it.hItem = item;
    it.lParam = (LPARAM)data;
    return SetItem(&it);
}

std::string CTreeCtrl::GetItemText(HTREEITEM item) { return live(item) ? item->text : std::string(); }

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const char *text)
{
    TVITEM it {};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = (char *)text;
    return SetItem(&it);
}

// A dead handle reads as no state bits set.
UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) { return live(item) ? item->state & mask : 0; }

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    TVITEM it {};
    it.mask = TVIF_STATE;
    it.hItem = item;
    it.state = state;
    it.stateMask = mask;
    return SetItem(&it);
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selected)
{
    TVITEM it {};
    it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    it.hItem = item;
    it.iImage = image;
    it.iSelectedImage = selected;
    return SetItem(&it);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) { return live(item) && (item->first || item->children); }

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT *r, BOOL textOnly)
{
    // The rectangle is input as well as output, so on failure it still begins with the bytes of
    // the handle.
    memcpy(r, &item, sizeof item);  // the item travels in the rectangle, as the message wants it
    return (BOOL)SendMessage(TVM_GETITEMRECT, textOnly, (LPARAM)r);
}

HTREEITEM CTreeCtrl::HitTest(POINT p, UINT *flags)
{
    TVHITTESTINFO h {p, 0, nullptr};
    HTREEITEM r = (HTREEITEM)SendMessage(TVM_HITTEST, 0, (LPARAM)&h);
    if (flags)
        *flags = h.flags;
    return r;
}

CImageList *CTreeCtrl::SetImageList(CImageList *list, int which)
{
    return (CImageList *)SendMessage(TVM_SETIMAGELIST, which, (LPARAM)list);
}

CImageList *CTreeCtrl::GetImageList(int which) { return (CImageList *)SendMessage(TVM_GETIMAGELIST, which); }

// An item shows a picture when the tree has pictures and the item was
// given one of them.
bool CTreeCtrl::pictured(HTREEITEM item) const
{
    return images_ && (item->image >= 0 || item->selImage >= 0);
}

// The label starts where the item's line ends (just right of its button),
// or right of its picture when it has one: the indent before it holds the
// levels above and the item's own button and line, and no further step is
// left empty.
RECT CTreeCtrl::labelRect(HTREEITEM item, int row, CDC &dc)
{
    // Rows are placed relative to the first one in view: at a height of 16 with `top_` 3, row 5
    // starts at 2 + 2 * 16 = 34.
    int h = RowHeight(), y = 2 + (row - top_) * h;
    int x = indentOf(item) + 1;
    if (pictured(item)) {
        int cx, cy;
        images_->GetImageSize(cx, cy);
        x += cx + 1;
    }
    // Four extra pixels leave a margin beside the text, which OnPaint starts two pixels in.
    int w = (int)dc.GetTextExtent(item->text.c_str()).cx + 4;
    return RECT {x, y, x + w, y + h};
}

// Cases that return are finished here; those that break go on to CWnd. Handles arriving in `l` are
// checked with live() before use.
LRESULT CTreeCtrl::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case TVM_INSERTITEM:
        return l ? (LRESULT)insert((const TVINSERTSTRUCT *)l) : 0;
    case TVM_DELETEITEM: {
        auto item = (HTREEITEM)l;
        if (item != TVI_ROOT && !live(item))
            return FALSE;
        remove(item);
        changed();
        return TRUE;
    }
    case TVM_EXPAND:
        // The low two bits hold collapse, expand or toggle; further flags are dropped. The 0 keeps
        // an expansion made by the program silent.
        return expand((HTREEITEM)l, (UINT)w & 3, 0);
    case TVM_GETCOUNT:
        return count_;
    case TVM_GETINDENT:
        return kIndent;
    case TVM_GETIMAGELIST:
        return w == TVSIL_NORMAL ? (LRESULT)images_ : 0;
    case TVM_SETIMAGELIST: {
        if (w != TVSIL_NORMAL)
            return 0;
        CImageList *old = images_;
        // Only the pointer is kept, so the list must outlive its use by the tree. The caller gets
        // the former one back.
        images_ = (CImageList *)l;
        changed();
        return (LRESULT)old;
    }
    case TVM_GETNEXTITEM: {
        auto item = (HTREEITEM)l;
        switch (w) {
        case TVGN_ROOT: return (LRESULT)root_->first;
        case TVGN_CARET: return (LRESULT)selected_;
        case TVGN_DROPHILITE: return (LRESULT)drop_;
        // The first call to rows() also clamps `top_`, which makes the index valid for the second.
        case TVGN_FIRSTVISIBLE: return rows().empty() ? 0 : (LRESULT)rows()[(size_t)top_];
        default: break;
        }
        if (!live(item))
            return item == nullptr && w == TVGN_CHILD ? (LRESULT)root_->first : 0;
        switch (w) {
        case TVGN_NEXT: return (LRESULT)item->next;
        case TVGN_PREVIOUS: return (LRESULT)item->prev;
        // The hidden root is not given out; a top-level item reports no parent.
        case TVGN_PARENT: return item->parent == root_.get() ? 0 : (LRESULT)item->parent;
        case TVGN_CHILD: return (LRESULT)item->first;
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
            // An item inside a closed level has row -1 and so has no visible neighbours.
            int r = rowOf(item), to = r + (w == TVGN_NEXTVISIBLE ? 1 : -1);
            return r < 0 || to < 0 || to >= (int)rows().size() ? 0 : (LRESULT)rows()[(size_t)to];
        }
        default: return 0;
        }
    }
    case TVM_SELECTITEM:
        if (w == TVGN_CARET)
            return select((HTREEITEM)l, TVC_UNKNOWN);
        if (w == TVGN_DROPHILITE) {
            if (l && !live((HTREEITEM)l))
                return FALSE;
            // The old mark is cleared before the new one is set; in the other order, marking the
            // same item twice would lose it.
            if (drop_)
                drop_->state &= ~(UINT)TVIS_DROPHILITED;
            drop_ = (HTREEITEM)l;
            if (drop_)
                drop_->state |= TVIS_DROPHILITED;
            Invalidate();
            return TRUE;
        }
        if (w == TVGN_FIRSTVISIBLE && live((HTREEITEM)l)) {
            // scrollTo limits the top row to the last full page, so an item near the end comes
            // into view without becoming the first row.
            int r = rowOf((HTREEITEM)l);
            if (r >= 0)
                scrollTo(r);
            return r >= 0;
        }
        return FALSE;
    case TVM_GETITEM: {
        auto *it = (TVITEM *)l;
        if (!it || !live(it->hItem))
            return FALSE;
        TreeNode *n = it->hItem;
        if ((it->mask & TVIF_TEXT) && it->pszText && it->cchTextMax > 0) {
            // Cuts the text to leave room for the ending zero: "Folder" in a buffer of 5 becomes
            // "Fold".
            size_t m = std::min(n->text.size(), (size_t)it->cchTextMax - 1);
            memcpy(it->pszText, n->text.data(), m);
            it->pszText[m] = 0;
        }
        if (it->mask & TVIF_PARAM)
            it->lParam = n->data;
        if (it->mask & TVIF_STATE)
            it->state = n->state & it->stateMask;
        if (it->mask & TVIF_IMAGE)
            it->iImage = n->image;
        if (it->mask & TVIF_SELECTEDIMAGE)
            it->iSelectedImage = n->selImage;
        // Real children outweigh the stored indicator, so an item that has some reports 1 whatever
        // was set.
        if (it->mask & TVIF_CHILDREN)
            it->cChildren = n->first ? 1 : n->children;
        return TRUE;
    }
    case TVM_SETITEM: {
        auto *it = (const TVITEM *)l;
        if (!it || !live(it->hItem))
            return FALSE;
        TreeNode *n = it->hItem;
        if ((it->mask & TVIF_TEXT) && it->pszText)
            n->text = it->pszText;
        if (it->mask & TVIF_PARAM)
            n->data = it->lParam;
        if (it->mask & TVIF_IMAGE)
            n->image = it->iImage;
        if (it->mask & TVIF_SELECTEDIMAGE)
            n->selImage = it->iSelectedImage;
        if (it->mask & TVIF_CHILDREN)
            n->children = it->cChildren;
        if (it->mask & TVIF_STATE) {
            // the selection stays the control's own: it moves by selecting
            UINT mask = it->stateMask & ~(UINT)TVIS_SELECTED;
            n->state = (n->state & ~mask) | (it->state & mask);
        }
        // Text, pictures and the expanded bit can all be altered here, so the rows are rebuilt as
        // well as repainted.
        changed();
        return TRUE;
    }
    case TVM_SORTCHILDRENCB: {
        auto *sort = (const TVSORTCB *)l;
        if (!sort || !sort->lpfnCompare)
            return FALSE;
        TreeNode *parent = sort->hParent == TVI_ROOT || !sort->hParent ? root_.get() : sort->hParent;
        if (parent != root_.get() && !live(parent))
            return FALSE;
        std::vector<TreeNode *> kids;
        for (TreeNode *c = parent->first; c; c = c->next)
            kids.push_back(c);
        // The callback compares the items' data values, not their handles. Items it calls equal
        // keep their order.
        std::stable_sort(kids.begin(), kids.end(), [sort](TreeNode *a, TreeNode *b) {
            return sort->lpfnCompare(a->data, b->data, sort->lParam) < 0;
        });
        // Only the links among the direct children are rebuilt, from an empty level; the nodes
        // stay where they are, so handles remain valid.
        parent->first = parent->last = nullptr;
        for (TreeNode *c : kids) {
            c->prev = parent->last;
            c->next = nullptr;
            (parent->last ? parent->last->next : parent->first) = c;
            parent->last = c;
        }
        changed();
        return TRUE;
    }
    case TVM_GETVISIBLECOUNT:
        return visibleRows();
    case TVM_ENSUREVISIBLE: {
        auto item = (HTREEITEM)l;
        if (!live(item))
            return FALSE;
        for (TreeNode *p = item->parent; p && p != root_.get(); p = p->parent)
            if (!(p->state & TVIS_EXPANDED))
                expand(p, TVE_EXPAND, TVC_UNKNOWN);
        // Taken after the ancestors are opened, as a hidden item has no row. With 10 rows shown
        // from row 0, row 12 scrolls the top to 3, so it becomes the last one in view.
        int r = rowOf(item);
        if (r < top_)
            scrollTo(r);
        else if (r >= top_ + visibleRows())
            scrollTo(r - visibleRows() + 1);
        return TRUE;
    }
    case TVM_GETITEMRECT: {
        auto *r = (RECT *)l;
        HTREEITEM item;
        // The handle is copied out first, because the answer is written over the same memory.
        memcpy(&item, r, sizeof item);
        if (!live(item))
            return FALSE;
        int row = rowOf(item);
        // The extra row admits one only partly visible at the bottom.
        if (row < top_ || row >= top_ + visibleRows() + 1)
            return FALSE;
        CClientDC dc(this);
        RECT label = labelRect(item, row, dc);
        if (w) {
            *r = label;
        } else {
            RECT c;
            GetClientRect(&c);
            *r = RECT {c.left, label.top, c.right, label.bottom};
        }
        return TRUE;
    }
    case TVM_HITTEST: {
        auto *h = (TVHITTESTINFO *)l;
        if (!h)
            return 0;
        h->hItem = nullptr;
        RECT c;
        GetClientRect(&c);
        int x = h->pt.x, y = h->pt.y;
        if (y < c.top || y >= c.bottom || x < c.left || x >= c.right) {
            h->flags = y < c.top ? TVHT_ABOVE : y >= c.bottom ? TVHT_BELOW : TVHT_NOWHERE;
            return 0;
        }
        // The two pixels of the upper edge belong to no row. At a row height of 16 with `top_` 3,
        // y = 40 gives 3 + 38 / 16 = row 5.
        int row = y < 2 ? -1 : top_ + (y - 2) / RowHeight();
        if (row < 0 || row >= (int)rows().size()) {
            h->flags = TVHT_NOWHERE;
            return 0;
        }
        HTREEITEM item = rows()[(size_t)row];
        CClientDC dc(this);
        RECT label = labelRect(item, row, dc);
        int indent = indentOf(item);
        // A top-level item has room for a button only with TVS_LINESATROOT; OnPaint draws buttons
        // under the same condition.
        bool hasButton = (GetStyle() & TVS_HASBUTTONS) && (item->first || item->children) &&
                         (item->parent != root_.get() || (GetStyle() & TVS_LINESATROOT));
        // Tested from right to left, so each branch knows x lies left of the parts before it. The
        // button answers over its whole 19-pixel step, not just the drawn box.
        if (x >= label.right)
            h->flags = TVHT_ONITEMRIGHT;
        else if (x >= label.left)
            h->flags = TVHT_ONITEMLABEL;
        else if (pictured(item) && x >= indent)
            h->flags = TVHT_ONITEMICON;
        else if (hasButton && x >= indent - kIndent && x < indent)
            h->flags = TVHT_ONITEMBUTTON;
        else
            h->flags = TVHT_ONITEMINDENT;
        h->hItem = item;
        return (LRESULT)item;
    }
    case WM_MOUSEMOVE:
        // `thumbGrab_` is the pointer's distance below the thumb's top during a drag, and -1
        // otherwise.
        if (thumbGrab_ >= 0) {
            // the thumb follows the pointer; the rows follow the thumb
            RECT bar = ScrollBarRect(), thumb = ThumbRect();
            int track = (int)(bar.bottom - bar.top) - 2 * kBar - (int)(thumb.bottom - thumb.top);
            int y = (short)HIWORD(l) - thumbGrab_ - (int)bar.top - kBar;
            int n = (int)rows().size() - visibleRows();
            // Turns ThumbRect's sum around, rounding to the nearest row: with 75 pixels of travel
            // and 30 hidden rows, y = 37 gives (37 * 30 + 37) / 75 = 15. A thumb with no travel
            // gives 0, and scrollTo limits the rest.
            scrollTo(track > 0 ? (y * n + track / 2) / track : 0);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (thumbGrab_ >= 0) {
            thumbGrab_ = -1;
            ReleaseCapture();
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus();
        RECT bar = ScrollBarRect();
        int x = (short)LOWORD(l), y = (short)HIWORD(l);
        // Presses from the bar's left edge on, including any strip to its right, end here and do
        // not reach the rows.
        if (bar.right > bar.left && x >= bar.left) {
            // arrows step a row, the track a page, the thumb is taken
            RECT thumb = ThumbRect();
            if (msg != WM_LBUTTONDOWN && msg != WM_LBUTTONDBLCLK)
                return 0;
            if (y < bar.top + kBar)
                scrollTo(top_ - 1);
            else if (y >= bar.bottom - kBar)
                scrollTo(top_ + 1);
            else if (y < thumb.top)
                scrollTo(top_ - visibleRows());
            else if (y >= thumb.bottom)
                scrollTo(top_ + visibleRows());
            else if (msg == WM_LBUTTONDOWN) {
                thumbGrab_ = y - (int)thumb.top;
                // Capture keeps the moves and the release coming while the pointer is outside the
                // tree.
                SetCapture();
            }
            return 0;
        }
        UINT flags;
        HTREEITEM item = HitTest(POINT {(short)LOWORD(l), (short)HIWORD(l)}, &flags);
        if (!item)
            return 0;
        // A single press on the button opens or closes without selecting. A double click toggles
        // wherever on the row it falls, and a right press selects.
        if (msg == WM_LBUTTONDOWN && (flags & TVHT_ONITEMBUTTON))
            expand(item, TVE_TOGGLE, TVC_BYMOUSE);
        else if (msg == WM_LBUTTONDBLCLK)
            expand(item, TVE_TOGGLE, TVC_BYMOUSE);
        else
            select(item, TVC_BYMOUSE);
        return 0;
    }
    case WM_MOUSEWHEEL:  // three rows a notch
        // One notch is 120, positive when turned away from the user: 120 moves the top from 10 to
        // 7, and a finer step of 40 moves it to 9.
        scrollTo(top_ - 3 * (short)HIWORD(w) / 120);
        return 0;
    case WM_KEYDOWN: {
        auto &rs = rows();
        HTREEITEM f = focusItem();
        // -1 when the selection lies in a closed level; the keys that move by row then do nothing.
        int at = f ? rowOf(f) : -1;
        HTREEITEM s = selected_;
        if (!s && f && (w == VK_LEFT || w == VK_RIGHT || w == VK_ADD || w == VK_SUBTRACT || w == VK_MULTIPLY || w == VK_SPACE)) {
            // with nothing chosen yet, a key that acts on the item first
            // chooses the one the focus mark is on
            select(f, TVC_BYKEYBOARD);
            return 0;
        }
        switch (w) {
        // Row steps are clamped to the list, so at either end the same item is selected again,
        // which select() takes as nothing to do.
        case VK_UP: if (at >= 0) select(rs[(size_t)std::max(0, at - 1)], TVC_BYKEYBOARD); break;
        case VK_DOWN: if (at >= 0) select(rs[(size_t)std::min((int)rs.size() - 1, at + 1)], TVC_BYKEYBOARD); break;
        case VK_HOME: if (!rs.empty()) select(rs.front(), TVC_BYKEYBOARD); break;
        case VK_END: if (!rs.empty()) select(rs.back(), TVC_BYKEYBOARD); break;
        case VK_PRIOR: if (at >= 0) select(rs[(size_t)std::max(0, at - visibleRows())], TVC_BYKEYBOARD); break;
        case VK_NEXT: if (at >= 0) select(rs[(size_t)std::min((int)rs.size() - 1, at + visibleRows())], TVC_BYKEYBOARD); break;
        // An item that is open but has neither children nor indicator counts as closed here, so
        // Left goes to its parent.
        case VK_LEFT:
            // closes an open item, else goes to its parent
            if (s && (s->state & TVIS_EXPANDED) && (s->first || s->children))
                expand(s, TVE_COLLAPSE, TVC_BYKEYBOARD);
            else if (s && s->parent != root_.get())
                select(s->parent, TVC_BYKEYBOARD);
            break;
        case VK_RIGHT:
            // opens a closed item, else goes to its first child
            if (s && !(s->state & TVIS_EXPANDED))
                expand(s, TVE_EXPAND, TVC_BYKEYBOARD);
            else if (s && s->first)
                select(s->first, TVC_BYKEYBOARD);
            break;
        case VK_ADD: if (s) expand(s, TVE_EXPAND, TVC_BYKEYBOARD); break;
        case VK_SUBTRACT: if (s) expand(s, TVE_COLLAPSE, TVC_BYKEYBOARD); break;
        case VK_MULTIPLY: {
            // every level below the selected item opens; the items are
            // taken first, as the parent may remove some while it hears
            std::vector<HTREEITEM> all;
            // Collects the item and its descendants, parents first: for S holding A (with A1) and
            // B, the list is S, A, A1, B.
            for (TreeNode *n = s; n;) {
                all.push_back(n);
                if (n->first) {
                    n = n->first;
                    continue;
                }
                // The climb stops at the starting item, so its own siblings are not taken in.
                while (n && n != s && !n->next)
                    n = n->parent;
                n = n && n != s ? n->next : nullptr;
            }
            for (HTREEITEM n : all)
                if (live(n))
                    expand(n, TVE_EXPAND, TVC_BYKEYBOARD);
            break;
        }
        default:
            break;
        }
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The selection's highlight and the focus frame both depend on the focus.
        Invalidate();
        return 0;
    case WM_SETFONT: {
        // The base class handles the new font first; row heights and label widths are measured
        // from it afterwards.
        LRESULT r = CWnd::WindowProc(msg, w, l);
        changed();
        return r;
    }
    case WM_DESTROY:
        // The nodes themselves stay until the destructor; only the marks on them are dropped with
        // the window.
        selected_ = drop_ = nullptr;
        break;
    default:
        break;
    }
    return CWnd::WindowProc(msg, w, l);
}

// White ground in a sunken edge; per row: the lines joining the levels,
// the button of an item with children, its image, its label.
void CTreeCtrl::OnPaint(CDC *dc)
{
    RECT c;
    GetClientRect(&c);
    dc->FillSolidRect(c, IsWindowEnabled() ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
    dc->FrameRect3d(c, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    auto &rs = rows();
    DWORD style = GetStyle();
    // One row more than fits whole, so the part of a row at the bottom is painted too.
    int h = RowHeight(), n = visibleRows() + 1;
    COLORREF lineColor = GetSysColor(COLOR_BTNSHADOW);
    bool focused = GetFocus() == this;
    HTREEITEM mark = focusItem();
    // Emptied first, so the focus frame does not linger at an old place when the marked item is
    // not among the rows painted.
    focusLabel_ = RECT {0, 0, 0, 0};
    for (int row = top_; row < (int)rs.size() && row < top_ + n; row++) {
        HTREEITEM item = rs[(size_t)row];
        RECT label = labelRect(item, row, *dc);
        if (item == mark)
            focusLabel_ = label;
        // `cx` is the middle of the item's button column: an indent of 21 gives 21 - 9 - 1 = 11.
        int mid = (int)label.top + h / 2, cx = indentOf(item) - kIndent / 2 - 1;
        bool atRoot = item->parent == root_.get();
        if ((style & TVS_HASLINES) && (!atRoot || (style & TVS_LINESATROOT))) {
            // to the item, down to the next sibling, and the ancestors' lines going on
            dc->DrawLine(cx, mid, cx + kIndent / 2 + 1, mid, lineColor);
            // The upright starts at the row's top if a sibling or a parent is above, and reaches
            // the row's bottom only if a sibling follows; a last child ends in a corner.
            dc->DrawLine(cx, item->prev || !atRoot ? (int)label.top : mid, cx, item->next ? (int)label.bottom : mid + 1,
                         lineColor);
            // Steps one level left per ancestor. An ancestor's line runs through this row only if
            // it has a later sibling to reach.
            int ax = cx;
            for (TreeNode *p = item->parent; p && p != root_.get(); p = p->parent) {
                ax -= kIndent;
                if (p->next && (p->parent != root_.get() || (style & TVS_LINESATROOT)))
                    dc->DrawLine(ax, (int)label.top, ax, (int)label.bottom, lineColor);
            }
        }
        if ((style & TVS_HASBUTTONS) && (item->first || item->children) && (!atRoot || (style & TVS_LINESATROOT))) {
            RECT box {cx - kBox / 2, mid - kBox / 2, cx - kBox / 2 + kBox, mid - kBox / 2 + kBox};
            // The box is filled after the lines are drawn, so they do not show through the sign.
            dc->FillSolidRect(box, GetSysColor(COLOR_WINDOW));
            dc->FrameRect3d(box, lineColor, lineColor);
            dc->DrawLine(cx - 2, mid, cx + 3, mid, RGB(0, 0, 0));
            // The horizontal stroke alone is a minus; a closed item gets the upright that makes it
            // a plus.
            if (!(item->state & TVIS_EXPANDED))
                dc->DrawLine(cx, mid - 2, cx, mid + 3, RGB(0, 0, 0));
        }
        if (pictured(item)) {
            int cx2, cy2;
            images_->GetImageSize(cx2, cy2);
            int i = item == selected_ ? item->selImage : item->image;
            images_->Draw(dc, i, POINT {label.left - cx2 - 1, label.top + (h - cy2) / 2});
        }
        // The selection shows without the focus only under TVS_SHOWSELALWAYS; the drop target is
        // highlighted either way.
        bool sel = (item == selected_ && (focused || (style & TVS_SHOWSELALWAYS))) || item == drop_;
        COLORREF tc = IsWindowEnabled() ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
        if (sel) {
            dc->FillSolidRect(label, GetSysColor(COLOR_HIGHLIGHT));
            tc = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        dc->DrawText(item->text.c_str(), RECT {label.left + 2, label.top, label.right, label.bottom}, DT_NOPREFIX, tc);
    }
    PaintOverRows(dc);
    // Painted last, so labels running past the right edge of the rows end up under the bar.
    paintScrollBar(dc);
}

// The item the keys act on: the selected one, or while none is the first
// row in view
HTREEITEM CTreeCtrl::focusItem()
{
    if (selected_ && live(selected_))
        return selected_;
    auto &rs = rows();
    // The clamp keeps the index valid even if `top_` is out of step with the list.
    return rs.empty() ? nullptr : rs[(size_t)std::clamp(top_, 0, (int)rs.size() - 1)];
}

void CTreeCtrl::NoteLabelPainted(HTREEITEM item, const RECT &r)
{
    // Lets code that paints a label at another size have the focus frame fit it; empty rectangles
    // and other items are ignored.
    if (item && item == focusItem() && r.right > r.left)
        focusLabel_ = r;
}

// While the tree has the focus: a dotted frame around the label of the
// item the keys act on (as wide as it was last painted), or around the
// inside of the tree while it holds no item; never over the scroll bar.
void CTreeCtrl::PaintFocusMark(CDC *dc)
{
    if (GetFocus() != this)
        return;
    RECT c, bar = ScrollBarRect();
    GetClientRect(&c);
    // The right limit is the bar's left edge, or the inside of the sunken edge when there is no
    // bar; a longer label's frame is cut there.
    int right = bar.right > bar.left ? (int)bar.left : (int)c.right - 2;
    RECT mark = focusItem() ? focusLabel_ : RECT {2, 2, right, c.bottom - 2};
    mark.right = std::min<LONG>(mark.right, right);
    mark.bottom = std::min<LONG>(mark.bottom, c.bottom - 2);
    dc->DrawFocusRect(&mark);
}

// The scroll bar over the rows' right end: a face-coloured track, raised
// arrow boxes at its ends with black triangles, and the raised thumb.
void CTreeCtrl::paintScrollBar(CDC *dc)
{
    RECT bar = ScrollBarRect();
    if (bar.right <= bar.left)
        return;
    COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), lo = GetSysColor(COLOR_BTNSHADOW);
    dc->FillSolidRect(bar, GetSysColor(COLOR_BTNFACE));
    RECT up {bar.left, bar.top, bar.right, bar.top + kBar}, down {bar.left, bar.bottom - kBar, bar.right, bar.bottom};
    for (const RECT &b : {up, down, ThumbRect()})
        dc->FrameRect3d(b, hi, lo);
    int mid = (int)(bar.left + bar.right) / 2;
    // Four lines spanning 1, 3, 5 and 7 pixels. The upper set widens downwards and so points up;
    // the lower set widens upwards and points down.
    for (int k = 0; k < 4; k++) {
        dc->DrawLine(mid - k, (int)up.top + 5 + k, mid + k + 1, (int)up.top + 5 + k, RGB(0, 0, 0));
        dc->DrawLine(mid - k, (int)down.bottom - 6 - k, mid + k + 1, (int)down.bottom - 6 - k, RGB(0, 0, 0));
    }
}
