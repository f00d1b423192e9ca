// The tree type: a structure read from nested Tcl lists and written back,
// items found by path through an index, per-item colours and fonts painted
// over the control's own labels, pictures from image files.
#include "tree.h"
#include "imagesource.h"
#include "treeshared.h"

#include <algorithm>

namespace {
WinScriptOptionRow g_optnTypeInfo[] = {
    {"-initial", OPT_STRING, 0, 0},
    {"-editable", OPT_FLAG, 0, 0},
};

// options of the other commands: command, spelling, kind
// the options of the tree's own, besides those of both tree types
const TreeCommandOption g_commandOptions[] = {
    {"controlItemPropertySet", "-imageno", OPT_INT},
    {"controlPropertySet", "-imagelist", OPT_STRING},
};

// the canonical list form of elements, as the index holds paths
std::string merged(const std::vector<std::string> &elements)
{
    std::vector<const char *> argv;
    for (auto &e : elements)
        argv.push_back(e.c_str());
    char *m = Tcl_Merge((int)argv.size(), argv.data());
    std::string s = m;
    Tcl_Free(m);
    return s;
}

std::string withElement(const std::string &path, const std::string &name)
{
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    Tcl_DStringAppend(&ds, path.c_str(), (int)path.size());
    Tcl_DStringAppendElement(&ds, name.c_str());
    std::string s = Tcl_DStringValue(&ds);
    Tcl_DStringFree(&ds);
    return s;
}
}  // namespace

CWinScriptTree::CWinScriptTree()
{
    using T = CWinScriptTree;
    SetServiceCallback(this, "controlValuesSet", CtlService<T, &T::TreeValuesSet>);
    SetServiceCallback(this, "controlValuesGet", CtlService<T, &T::TreeValuesGet>);
    SetServiceCallback(this, "controlSelectionGet", CtlService<T, &T::TreeSelectionGet>);
    SetServiceCallback(this, "controlSelectionSet", CtlService<T, &T::TreeSelectionSet>);
    SetServiceCallback(this, "controlExpandingItemGet", CtlService<T, &T::TreeExpandingItemGet>);
    SetServiceCallback(this, "controlItemInsert", CtlService<T, &T::TreeControlItemInsert>);
    SetServiceCallback(this, "controlItemDelete", CtlService<T, &T::TreeItemDelete>);
    SetServiceCallback(this, "controlItemPropertyGet", CtlService<T, &T::TreeItemPropertyGet>);
    SetServiceCallback(this, "controlItemPropertySet", CtlService<T, &T::TreeItemPropertySet>);
    SetServiceCallback(this, "controlPropertySet", CtlService<T, &T::TreePropertySet>);
    SetServiceCallback(this, "controlPropertyGet", CtlService<T, &T::TreePropertyGet>);
}

CWinScriptTree::~CWinScriptTree()
{
    removeAll();
    SetImageList(nullptr, TVSIL_NORMAL);
}

void CWinScriptTree::RegisterTreeType()
{
    unsigned t = RegisterControlType("tree", [] { return (CWinScriptCtrlHelper *)new CWinScriptTree; }, g_optnTypeInfo);
    if (!t)
        return;
    RegisterTreeOptions(t, g_commandOptions);
}

void CWinScriptTree::DeleteObject() { DeleteControl(this, this); }

int CWinScriptTree::WindowCreate(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    CString initial;
    ExtractStringValue(info, "-initial", &initial);  // accepted; a tree has no initial text
    if (int made = CreateTreeWindow(this, *this, background_, foreground_); made <= 0)
        return made == 0;
    LOGFONT lf;
    if (GetFont() && GetFontLogFont(GetFont(), &lf)) {
        for (int i = 0; i < 4; i++) {
            LOGFONT f = lf;
            f.lfWeight = i & 1 ? 700 : lf.lfWeight;
            f.lfItalic = i & 2 ? 1 : lf.lfItalic;
            fonts_[i].CreateFontIndirect(&f);
        }
    }
    return 1;
}

// ---------------------------------------------------------------- items and paths
HTREEITEM CWinScriptTree::add(HTREEITEM parent, HTREEITEM after, const std::string &name, const std::string &path,
                              UINT state, int children)
{
    auto rec = std::make_unique<CWinScriptTreeItem>();
    rec->name = name;
    rec->background = background_;
    rec->foreground = foreground_;
    HTREEITEM item = InsertTreeItem(*this, parent, after, name, (LPARAM)rec.get(), state, children);
    if (!item)
        return nullptr;
    rec->pathKey = paths_.Enter(path, item);
    rec.release();
    return item;
}

void CWinScriptTree::RemoveItemAndChildrenAndRecoverMemory(HTREEITEM item)
{
    expanding_ = nullptr;
    for (HTREEITEM c = GetChildItem(item); c;) {
        HTREEITEM next = GetNextSiblingItem(c);
        RemoveItemAndChildrenAndRecoverMemory(c);
        c = next;
    }
    if (CWinScriptTreeItem *rec = Record(item)) {
        // another item entered under the same path later keeps its entry
        paths_.Remove(rec->pathKey, item);
        SetItemData(item, 0);
        delete rec;
    }
    DeleteItem(item);
}

void CWinScriptTree::removeAll()
{
    expanding_ = nullptr;
    for (HTREEITEM c = GetRootItem(); c;) {
        HTREEITEM next = GetNextSiblingItem(c);
        RemoveItemAndChildrenAndRecoverMemory(c);
        c = next;
    }
    paths_.Clear();
}

HTREEITEM CWinScriptTree::LocateNode(HTREEITEM &ancestor, const std::vector<std::string> &elements)
{
    for (size_t n = elements.size() >= 2 ? elements.size() - 1 : 0; n >= 1; n--) {
        if (HTREEITEM a = paths_.Find(merged(std::vector<std::string>(elements.begin(), elements.begin() + n)))) {
            ancestor = a;
            break;
        }
    }
    return paths_.Find(merged(elements));
}

// the item after this one in depth-first order, open or closed
std::string CWinScriptTree::PathOf(HTREEITEM item)
{
    std::vector<std::string> names;
    for (HTREEITEM p = item; p; p = GetParentItem(p))
        if (CWinScriptTreeItem *rec = Record(p); rec && !rec->name.empty())
            names.push_back(rec->name);
    std::reverse(names.begin(), names.end());
    return merged(names);
}

// the item a command's path names; null with the message when it names
// none, or the message of a path that does not parse
HTREEITEM CWinScriptTree::lookup(CWinScriptCommmadInfo &info, const char *value)
{
    std::vector<std::string> elements;
    if (!SplitTclList(info.interp, value, elements))
        return nullptr;
    HTREEITEM ancestor = nullptr;
    HTREEITEM item = elements.empty() ? nullptr : LocateNode(ancestor, elements);
    if (!item)
        Tcl_AppendResult(info.interp, "invalid path: ", value, nullptr);
    return item;
}

// the item of the command's value, which must be a non-empty path; the
// result emptied
HTREEITEM CWinScriptTree::target(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value || !*value)
        return nullptr;
    Tcl_ResetResult(info.interp);
    return lookup(info, value);
}

// ---------------------------------------------------------------- structure
bool CWinScriptTree::ListToTree(Tcl_Interp *interp, HTREEITEM parent, const char *list, const std::string &parentPath)
{
    using Level = std::pair<HTREEITEM, std::string>;  // an item and its path
    return ReadStructure<Level>(interp, list, Level {parent, parentPath}, [this](const Level &up, const std::string &name) {
        std::string path = withElement(up.second, name);
        return Level {add(up.first, TVI_LAST, name, path, 0, 0), path};
    });
}

void CWinScriptTree::TreeToList(HTREEITEM item, Tcl_DString *buffer, bool childrenOnly)
{
    WriteStructure(*this, item, buffer, childrenOnly, [this](HTREEITEM c) { return Record(c) ? Record(c)->name : ""; });
}

int CWinScriptTree::TreeValuesSet(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    SelectItem(nullptr);
    removeAll();
    return ReadGroups(info.interp, value,
                      [&](const std::string &g) { return ListToTree(info.interp, TVI_ROOT, g.c_str(), ""); });
}

int CWinScriptTree::TreeValuesGet(CWinScriptCommmadInfo &info)
{
    return StructureAnswer(
        info, *this, [&](const char *v) { return lookup(info, v); },
        [this](HTREEITEM i) { return Record(i) ? Record(i)->name : std::string(); }, false);
}

// ---------------------------------------------------------------- insertion and removal
// Without "-before" the value is the new item's path: it goes after the
// item that has that path already, else last (or with "-top" first) under
// the deepest existing leading part. With "-before NAME" the value names
// an existing item, and the new item NAME goes right before it under the
// same parent, with that parent's path and NAME as its path.
int CWinScriptTree::TreeControlItemInsert(CWinScriptCommmadInfo &info)
{
    Tcl_Interp *interp = info.interp;
    TreeInsertion ins;
    if (int go = ReadInsertion(info, ins); go <= 0)
        return go == 0 ? 1 : 0;
    const std::vector<std::string> &elements = ins.elements;
    HTREEITEM ancestor = nullptr;
    HTREEITEM existing = LocateNode(ancestor, elements);
    HTREEITEM parent = ancestor ? ancestor : TVI_ROOT, after;
    std::string name, path;
    if (ins.hasBefore) {
        if (!existing) {
            Tcl_SetResult(interp, (char *)"insertion path not found", TCL_STATIC);
            return 0;
        }
        HTREEITEM p = GetParentItem(existing), prev = GetPrevSiblingItem(existing);
        parent = p ? p : TVI_ROOT;
        after = prev ? prev : TVI_FIRST;
        name = ins.before.str();
        path = withElement(p ? PathOf(p) : std::string(), name);
    } else {
        after = ins.top ? TVI_FIRST : TVI_LAST;
        if (existing) {
            HTREEITEM p = GetParentItem(existing);
            parent = p ? p : TVI_ROOT;
            after = existing;
        }
        name = elements.back();
        // the canonical form, as lookups build it, whatever spacing the
        // script used
        path = merged(elements);
    }
    if (!add(parent, after, name, path, ins.state, ins.children))
        return 0;
    return 1;
}

int CWinScriptTree::TreeItemDelete(CWinScriptCommmadInfo &info)
{
    HTREEITEM item = target(info);
    if (!item)
        return 0;
    RemoveItemAndChildrenAndRecoverMemory(item);
    return 1;
}

// ---------------------------------------------------------------- selection
int CWinScriptTree::TreeSelectionSet(CWinScriptCommmadInfo &info)
{
    return SelectByPath(info, *this, [&](const char *v) { return lookup(info, v); }, "", quietSelection_);
}

int CWinScriptTree::TreeSelectionGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    SetResultText(info.interp, PathOf(GetSelectedItem()));
    return 1;
}

int CWinScriptTree::TreeExpandingItemGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    SetResultText(info.interp, PathOf(expanding_));
    return 1;
}

// ---------------------------------------------------------------- properties
int CWinScriptTree::TreeItemPropertyGet(CWinScriptCommmadInfo &info)
{
    HTREEITEM item = target(info);
    if (!item)
        return 0;
    CWinScriptTreeItem *rec = Record(item);
    std::string out;
    if (FlagGiven(info, "-expand"))
        out = std::to_string(GetItemState(item, TVIS_EXPANDED) ? 1 : 0);
    else if (ItemLookAnswer(info, TreeItemLook {rec->background, rec->foreground, rec->weight, rec->italic}, out))
        ;  // the colour, weight or slant asked for
    else if (FlagGiven(info, "-itemtext"))
        out = rec->name;
    else if (FlagGiven(info, "-displaytext"))
        out = GetItemText(item);
    SetResultText(info.interp, out);
    return 1;
}

int CWinScriptTree::TreeItemPropertySet(CWinScriptCommmadInfo &info)
{
    HTREEITEM item = target(info);
    if (!item)
        return 0;
    CWinScriptTreeItem *rec = Record(item);
    int n;
    if (ExtractIntValue(info, "-expand", &n) && (n == 0 || n == 1))
        Expand(item, n ? TVE_EXPAND : TVE_COLLAPSE);
    bool changed = false;
    if (!SetItemLook(info, TreeItemLook {rec->background, rec->foreground, rec->weight, rec->italic}, changed)) {
        if (changed)
            Invalidate();
        return 0;
    }
    CString text;
    // a new name for the structure and selection; the index keeps the old path
    if (ExtractStringValue(info, "-itemtext", &text) && !text.IsEmpty())
        rec->name = text.str();
    if (ExtractStringValue(info, "-displaytext", &text) && !text.IsEmpty()) {
        SetItemText(item, text);
        changed = true;
    }
    if (ExtractIntValue(info, "-imageno", &n) && n >= 0) {
        SetItemImage(item, n, n);
        changed = true;
    }
    if (changed)
        Invalidate();
    return 1;
}

// "-imagelist {SOURCE IMAGE ...}": see LoadImageSource. Pictures that do
// not load are reported, one a line, and the others kept.
int CWinScriptTree::loadImages(Tcl_Interp *interp, const char *value)
{
    auto list = LoadImageSource(interp, value, "unable to load bmp: ", CLR_NONE);
    if (!list)
        return 0;
    // the control keeps the new list and lets the old one go
    SetImageList(list.get(), TVSIL_NORMAL);
    imageList_ = std::move(list);
    return 1;
}

int CWinScriptTree::TreePropertySet(CWinScriptCommmadInfo &info)
{
    Tcl_Interp *interp = info.interp;
    if (!interp)
        return 0;
    CString value;
    COLORREF c;
    int colour = ForegroundOption(info, c);
    if (colour < 0)
        return 0;
    bool recolour = colour > 0;
    if (recolour) {
        foreground_ = c;
        // every item, on every level
        for (HTREEITEM i = GetRootItem(); i; i = NextInOrder(*this, i)) {
            if (CWinScriptTreeItem *rec = Record(i))
                rec->foreground = c;
        }
    }
    if (ExtractStringValue(info, "-imagelist", &value) && !value.IsEmpty())
        if (!loadImages(interp, value))
            return 0;
    if (recolour)
        Invalidate(FALSE);
    return 1;
}

int CWinScriptTree::TreePropertyGet(CWinScriptCommmadInfo &info) { return AnswerForeground(info, foreground_); }

// ---------------------------------------------------------------- events
BOOL CWinScriptTree::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result)
{
    auto *nm = (NMHDR *)l;
    if (msg == WM_NOTIFY && nm) {
        switch (nm->code) {
        case TVN_SELCHANGED:
            *result = 0;
            if (!quietSelection_)
                RouteCallback("selchange");
            return TRUE;
        case TVN_ITEMEXPANDING:
            *result = 0;  // always allowed
            // the item the user opens or closes, by pointer or key
            expanding_ = ((NMTREEVIEW *)l)->itemNew.hItem;
            RouteCallback("expanding");
            return TRUE;
        case TVN_ITEMEXPANDED:
            *result = 0;
            RouteCallback("expand");
            return TRUE;
        default:
            break;
        }
    }
    return CTreeCtrl::OnChildNotify(msg, w, l, result);
}

BOOL CWinScriptTree::PreTranslateMessage(MSG *msg)
{
    // Enter: the selected item is "double clicked", and opens or closes
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && msg->hwnd == m_hWnd) {
        HTREEITEM sel = GetSelectedItem();
        expanding_ = sel;
        RouteCallback("dblclk");
        if (sel && IsWindow(m_hWnd) && GetChildItem(sel))
            Expand(sel, TVE_TOGGLE);
        return TRUE;
    }
    return CTreeCtrl::PreTranslateMessage(msg);
}

LRESULT CWinScriptTree::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (ScriptMenuMessage(this, this, msg, w, l))
        return 0;
    switch (msg) {
    case WM_LBUTTONDBLCLK:
        RouteCallback("dblclk");
        if (!IsWindow(m_hWnd))
            return 0;
        break;
    case WM_KEYDOWN:
        if (w == VK_DELETE) {
            RouteCallback("delete");
            return 0;
        }
        break;
    case WM_DESTROY:
        removeAll();
        break;
    default:
        break;
    }
    return CTreeCtrl::WindowProc(msg, w, l);
}

// ---------------------------------------------------------------- painting
// Each visible label is painted again in its record's colours and font.
void CWinScriptTree::PaintOverRows(CDC *dc)
{
    CFont *before = dc->SelectObject(&fonts_[0]);
    PaintOverLabels(*this, dc, [&](HTREEITEM item, RECT &r, LabelLook &look) {
        CWinScriptTreeItem *rec = Record(item);
        if (!rec)
            return false;
        int which = (rec->weight == 700 ? 1 : 0) | (rec->italic ? 2 : 0);
        dc->SelectObject(&fonts_[which]);
        look = {rec->background, rec->foreground, GetItemText(item)};
        if (which) {
            // the wider font: the label as wide as its text in that font
            // (a slanted one a little more for its last letter's lean), as
            // the tree's own labels are, so the highlight ends with the text
            // and never paints past the tree's edge
            TEXTMETRIC tm {};
            dc->GetTextMetrics(&tm);
            LONG wide = (LONG)dc->GetTextExtent(look.text.c_str()).cx + 4 + (rec->italic ? 2 : 0);
            r.right = std::max<LONG>(r.right, r.left + wide);
            r.bottom = std::max<LONG>(r.bottom, r.top + tm.tmHeight);
        }
        return true;
    });
    dc->SelectObject(before);
}

void CWinScriptTree::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    TreeToList(nullptr, &ds, false);
    out.emplace_back("structure", Tcl_DStringValue(&ds));
    Tcl_DStringFree(&ds);
    out.emplace_back("selected", PathOf(GetSelectedItem()));
    out.emplace_back("expanding", PathOf(expanding_));
    // each item in order: {path label expanded bold italic foreground background}
    std::string items;
    for (HTREEITEM i = GetRootItem(); i; i = NextInOrder(*this, i)) {
        CWinScriptTreeItem *rec = Record(i);
        std::string one;
        AppendListElement(one, PathOf(i));
        AppendListElement(one, GetItemText(i));
        AppendListElement(one, GetItemState(i, TVIS_EXPANDED) ? "1" : "0");
        AppendListElement(one, rec && rec->weight == 700 ? "1" : "0");
        AppendListElement(one, rec && rec->italic ? "1" : "0");
        AppendListElement(one, rec ? ColorName(rec->foreground) : "");
        AppendListElement(one, rec ? ColorName(rec->background) : "");
        AppendListElement(items, one);
    }
    out.emplace_back("items", items);
    out.emplace_back("indexed", std::to_string(paths_.Size()));
    out.emplace_back("rows", ShownRows(*this, [this](HTREEITEM i) { return PathOf(i); }));
    out.emplace_back("indent", std::to_string(GetIndent()));
    // the scroll bar and its thumb, {x y width height} (empty: no bar)
    out.emplace_back("toprow", std::to_string(TopRow()));
    out.emplace_back("visible", std::to_string(GetVisibleCount()));
    for (auto [key, r] : {std::pair<const char *, RECT> {"scrollbar", ScrollBarRect()}, {"thumb", ThumbRect()}})
        out.emplace_back(key, r.right > r.left ? std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                                                     std::to_string(r.right - r.left) + " " +
                                                     std::to_string(r.bottom - r.top)
                                               : std::string());
    out.emplace_back("images", std::to_string(imageList_ ? imageList_->GetImageCount() : 0));
}
