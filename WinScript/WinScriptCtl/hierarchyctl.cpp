// The hierarchy type: a model of named entries shown as tree items, rebuilt
// from the model at every structure or values update, the user's opened
// and closed items, the first row in view and the selection kept across
// rebuilds.
#include "hierarchyctl.h"
#include "treeshared.h"

#include <algorithm>

namespace {
WinScriptOptionRow g_optnTypeInfo[] = {
    {"-initial", OPT_STRING, 0, 0},
    {"-editable", OPT_FLAG, 0, 0},
};

struct CommandOption {
    const char *command, *spelling;
    unsigned kind;
};
// "-noevent" is registered here: a path selection without it is reported
// as "selchange", with it the selection is silent, as in trees
const CommandOption g_commandOptions[] = {
    {"controlSelectionSet", "-noevent", OPT_FLAG},   {"controlPropertySet", "-background", OPT_STRING},
    {"controlPropertySet", "-foreground", OPT_STRING}, {"controlPropertySet", "-highlight", OPT_STRING},
    {"controlPropertyGet", "-background", OPT_FLAG}, {"controlPropertyGet", "-foreground", OPT_FLAG},
    {"controlPropertyGet", "-highlight", OPT_FLAG},
};

std::string itemText(const CHierarchy::Entry &e)
{
    return e.hasValue && !e.value.empty() ? e.name + " = " + e.value : e.name;
}
}  // namespace

CWinScriptHierarchyCtrl::CWinScriptHierarchyCtrl()
{
    using T = CWinScriptHierarchyCtrl;
    SetServiceCallback(this, "controlStructureSet", CtlService<T, &T::TreeStructureSet>);
    SetServiceCallback(this, "controlValuesSet", CtlService<T, &T::TreeValuesSet>);
    SetServiceCallback(this, "controlSelectionGet", CtlService<T, &T::TreeSelectionGet>);
    SetServiceCallback(this, "controlSelectionSet", CtlService<T, &T::TreeSelectionSet>);
    SetServiceCallback(this, "controlPropertySet", CtlService<T, &T::TreePropertySet>);
    SetServiceCallback(this, "controlPropertyGet", CtlService<T, &T::TreePropertyGet>);
    SetServiceCallback(this, "controlValuesGet", CtlService<T, &T::TreeValuesGet>);
}

CWinScriptHierarchyCtrl::~CWinScriptHierarchyCtrl() = default;

void CWinScriptHierarchyCtrl::RegisterHierarchyType()
{
    unsigned t = RegisterControlType("hierarchy", [] { return (CWinScriptCtrlHelper *)new CWinScriptHierarchyCtrl; },
                                     g_optnTypeInfo);
    if (!t)
        return;
    for (auto &o : g_commandOptions)
        WinScriptRegisterOption(o.command, t, o.spelling, o.kind, 0);
    WinScriptRegisterValue("controlStructureSet", t, 1);
    WinScriptRegisterValue("controlSelectionSet", t, 1);
}

void CWinScriptHierarchyCtrl::DeleteObject() { DeleteControl(this, this); }

int CWinScriptHierarchyCtrl::WindowCreate(CWinScriptCommmadInfo &info)
{
    if (!CWinScriptCtrlHelper::WindowCreate(info))
        return 0;
    CString initial;
    ExtractStringValue(info, "-initial", &initial);
    if (int made = CreateTreeWindow(this, *this, background_, foreground_); made <= 0)
        return made == 0;
    if (!initial.IsEmpty())
        newStructure(info.interp, initial);
    return 1;
}

// ---------------------------------------------------------------- the model
void CWinScriptHierarchyCtrl::newStructure(Tcl_Interp *interp, const char *structure)
{
    hierarchy_ = std::make_unique<CHierarchy>(interp, structure, nullptr, 0, 0);
    hierarchy_->setAllUnchanged();
    ConstructTree();
}

int CWinScriptHierarchyCtrl::TreeStructureSet(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    newStructure(info.interp, value);
    return 1;
}

int CWinScriptHierarchyCtrl::TreeValuesSet(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value || !hierarchy_)
        return 1;
    // (the first values after a structure are no changes: the model marks
    // a leaf changed only when it had a value before)
    hierarchy_->setTerminalValues(value);
    ConstructTree();
    return 1;
}

// ---------------------------------------------------------------- building the items
std::vector<int> CWinScriptHierarchyCtrl::IndexPath(HTREEITEM item)
{
    std::vector<int> where;
    for (; item; item = GetParentItem(item)) {
        int i = 0;
        for (HTREEITEM s = GetPrevSiblingItem(item); s; s = GetPrevSiblingItem(s))
            i++;
        where.push_back(i);
    }
    std::reverse(where.begin(), where.end());
    return where;
}

HTREEITEM CWinScriptHierarchyCtrl::ItemAt(const std::vector<int> &where)
{
    HTREEITEM item = nullptr;
    for (int i : where) {
        HTREEITEM c = item ? GetChildItem(item) : GetRootItem();
        while (c && i-- > 0)
            c = GetNextSiblingItem(c);
        if (!c)
            return nullptr;
        item = c;
    }
    return item;
}

// Every update makes the items anew from the model; the row first in view
// and the selected item are found again by their places, so that a
// script feeding values every second does not take the user's view and
// selection away.
void CWinScriptHierarchyCtrl::ConstructTree()
{
    if (!IsWindow(m_hWnd))
        return;
    std::vector<int> first, selected;
    if (HTREEITEM top = GetFirstVisibleItem())
        first = IndexPath(top);
    if (HTREEITEM sel = GetSelectedItem())
        selected = IndexPath(sel);
    rebuilding_ = true;
    SelectItem(nullptr);
    DeleteAllItems();
    records_.clear();
    if (hierarchy_ && hierarchy_->entryCount())
        AddChildren(hierarchy_.get(), TVI_ROOT);
    if (HTREEITEM sel = selected.empty() ? nullptr : ItemAt(selected))
        SelectItem(sel);
    if (HTREEITEM top = first.empty() ? nullptr : ItemAt(first))
        SendMessage(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, (LPARAM)top);
    rebuilding_ = false;
    Invalidate(FALSE);
}

void CWinScriptHierarchyCtrl::AddChildren(CHierarchy *level, HTREEITEM parent)
{
    for (int i = 0; i < level->entryCount(); i++) {
        const CHierarchy::Entry &e = level->entry(i);
        auto rec = std::make_unique<ItemRecord>();
        // the record keeps the text the item shows: the values and the
        // selection are answered from it
        rec->text = itemText(e);
        rec->background = background_;
        rec->foreground = e.changed || e.marked ? highlight_ : foreground_;
        rec->level = level;
        rec->index = i;
        HTREEITEM item = InsertTreeItem(*this, parent, TVI_LAST, rec->text, (LPARAM)rec.get(), 0,
                                        e.child && e.child->entryCount() ? 1 : 0);
        if (!item)
            continue;
        records_.push_back(std::move(rec));
        if (e.child && e.child->entryCount()) {
            AddChildren(e.child.get(), item);
            if (!e.collapsed)
                Expand(item, TVE_EXPAND);
        }
    }
}

// ---------------------------------------------------------------- selection and values
std::string CWinScriptHierarchyCtrl::PathOf(HTREEITEM item)
{
    std::vector<std::string> texts;
    for (; item; item = GetParentItem(item))
        if (ItemRecord *rec = Record(item); rec && !rec->text.empty())
            texts.push_back(rec->text);
    std::string path;
    for (auto t = texts.rbegin(); t != texts.rend(); ++t)
        AppendListElement(path, *t);
    return path;
}

// The item of a path of item texts: at each level the first item whose
// text is the element; the walk stops at the last element or at an item
// without children.
HTREEITEM CWinScriptHierarchyCtrl::FindChildren(const std::vector<std::string> &path)
{
    HTREEITEM parent = nullptr;
    for (size_t n = 0; n < path.size(); n++) {
        HTREEITEM found = nullptr;
        for (HTREEITEM c = parent ? GetChildItem(parent) : GetRootItem(); c && !found; c = GetNextSiblingItem(c))
            if (ItemRecord *rec = Record(c); rec && rec->text == path[n])
                found = c;
        if (!found || n + 1 == path.size() || !GetChildItem(found))
            return found;
        parent = found;
    }
    return nullptr;
}

int CWinScriptHierarchyCtrl::TreeSelectionGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    SetResultText(info.interp, PathOf(GetSelectedItem()));
    return 1;
}

int CWinScriptHierarchyCtrl::TreeSelectionSet(CWinScriptCommmadInfo &info)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value || !*value)
        return 1;
    Tcl_ResetResult(info.interp);
    std::vector<std::string> path;
    if (!SplitTclList(info.interp, value, path))
        return 1;
    HTREEITEM item = FindChildren(path);
    if (!item) {
        Tcl_SetResult(info.interp, (char *)"invalid path name.", TCL_STATIC);
        return 1;
    }
    quiet_ = FlagGiven(info, "-noevent");
    SelectItem(item);
    quiet_ = false;
    // (not the callback's result)
    Tcl_ResetResult(info.interp);
    return 1;
}

// the shape of the tree as the items' texts: each item, then a sublist of
// its children's when it has any; the whole wrapped as one element
int CWinScriptHierarchyCtrl::TreeValuesGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    WriteStructure(*this, nullptr, &ds, false, [this](HTREEITEM i) { return Record(i) ? Record(i)->text : ""; });
    Tcl_DStringResult(info.interp, &ds);
    return 1;
}

// ---------------------------------------------------------------- colours
// "-background", "-foreground" and "-highlight" in this order; an unknown
// name stops there with "invalid color.". Background and foreground go to
// every item; the highlight colour waits for the next rebuild.
int CWinScriptHierarchyCtrl::TreePropertySet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    bool redraw = false;
    for (const char *option : {"-background", "-foreground", "-highlight"}) {
        CString name;
        if (!ExtractStringValue(info, option, &name) || name.IsEmpty())
            continue;
        COLORREF c = GetColorrefFromString(name);
        if (c == (COLORREF)-1) {
            Tcl_SetResult(info.interp, (char *)"invalid color.", TCL_STATIC);
            break;
        }
        if (option[1] == 'h') {
            highlight_ = c;
            continue;
        }
        bool back = option[1] == 'b';
        (back ? background_ : foreground_) = c;
        for (HTREEITEM i = GetRootItem(); i; i = NextInOrder(*this, i))
            if (ItemRecord *rec = Record(i))
                (back ? rec->background : rec->foreground) = c;
        redraw = true;
    }
    if (redraw && IsWindow(m_hWnd))
        Invalidate(FALSE);
    return 1;
}

int CWinScriptHierarchyCtrl::TreePropertyGet(CWinScriptCommmadInfo &info)
{
    if (!info.interp)
        return 0;
    std::string out;
    if (FlagGiven(info, "-foreground"))
        out = GetStringFromColorref(foreground_).str();
    else if (FlagGiven(info, "-background"))
        out = GetStringFromColorref(background_).str();
    else if (FlagGiven(info, "-highlight"))
        out = GetStringFromColorref(highlight_).str();
    SetResultText(info.interp, out);
    return 1;
}

// ---------------------------------------------------------------- events
BOOL CWinScriptHierarchyCtrl::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result)
{
    auto *nm = (NMHDR *)l;
    if (msg == WM_NOTIFY && nm) {
        switch (nm->code) {
        case TVN_SELCHANGED:
            *result = 0;
            if (!quiet_ && !rebuilding_)
                RouteCallback("selchange");
            return TRUE;
        case TVN_ITEMEXPANDED: {
            *result = 0;
            if (rebuilding_)
                return TRUE;
            // the model follows the user, so that the next rebuild opens
            // or closes the entry the same way
            HTREEITEM item = ((NMTREEVIEW *)l)->itemNew.hItem;
            if (ItemRecord *rec = Record(item)) {
                bool open = GetItemState(item, TVIS_EXPANDED) != 0;
                if (open == (rec->level->entry(rec->index).collapsed != 0))
                    rec->level->toggleExpansion(rec->index);
            }
            RouteCallback("expand");
            return TRUE;
        }
        default:
            break;
        }
    }
    return CTreeCtrl::OnChildNotify(msg, w, l, result);
}

LRESULT CWinScriptHierarchyCtrl::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    if (ScriptMenuMessage(this, this, msg, w, l))
        return 0;
    if (msg == WM_LBUTTONDBLCLK) {
        // a double click over an item is the script's; the tree does not
        // open or close the item for it
        POINT p {(short)LOWORD(l), (short)HIWORD(l)};
        UINT flags = 0;
        if (HitTest(p, &flags) && (flags & (TVHT_ONITEM | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT)))
            RouteCallback("dblclk");
        return 0;
    }
    if (msg == WM_DESTROY) {
        rebuilding_ = true;
        DeleteAllItems();
        records_.clear();
    }
    return CTreeCtrl::WindowProc(msg, w, l);
}

// ---------------------------------------------------------------- painting
// Each label in view is painted again in its record's colours.
void CWinScriptHierarchyCtrl::OnPaint(CDC *dc)
{
    CTreeCtrl::OnPaint(dc);
    PaintOverLabels(*this, dc, [this](HTREEITEM item, RECT &, LabelLook &look) {
        ItemRecord *rec = Record(item);
        if (rec)
            look = {rec->background, rec->foreground, rec->text};
        return rec != nullptr;
    });
}

void CWinScriptHierarchyCtrl::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    out.emplace_back("selected", PathOf(GetSelectedItem()));
    // each item in order: {path expanded foreground background}
    std::string items;
    for (HTREEITEM i = GetRootItem(); i; i = NextInOrder(*this, i)) {
        ItemRecord *rec = Record(i);
        std::string one;
        AppendListElement(one, PathOf(i));
        AppendListElement(one, GetItemState(i, TVIS_EXPANDED) ? "1" : "0");
        AppendListElement(one, rec ? ColorName(rec->foreground) : "");
        AppendListElement(one, rec ? ColorName(rec->background) : "");
        AppendListElement(items, one);
    }
    out.emplace_back("items", items);
    // the model's visible count: its rows when every open entry is shown
    out.emplace_back("visible", std::to_string(hierarchy_ ? hierarchy_->visibleCount() : 0));
    out.emplace_back("rows", ShownRows(*this, [this](HTREEITEM i) { return PathOf(i); }));
    out.emplace_back("indent", std::to_string(GetIndent()));
}
