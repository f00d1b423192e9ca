// What the tree and the tree list do alike.
#include "treeshared.h"

#include <utility>

// Carries out script commands on a tree control through callbacks, so that each tree type supplies
// its own way to find, name and draw an item. Commands read their options from the command info,
// act on the tree, and leave an answer or an error message in the interpreter's result. Structure
// answers come from a recursive walk that writes nested Tcl lists, while the row listing and the
// label painting walk the rows in view. Colours and flags that outlast a call belong to the caller
// and are reached by reference.
void WriteStructure(CTreeCtrl &tree, HTREEITEM item, Tcl_DString *buffer, bool childrenOnly,
                    const std::function<std::string(HTREEITEM)> &name)
{
    Tcl_DStringStartSublist(buffer);
    for (HTREEITEM c = item ? tree.GetChildItem(item) : tree.GetRootItem(); c; c = tree.GetNextSiblingItem(c)) {
        Tcl_DStringAppendElement(buffer, name(c).c_str());
        // A leaf gets no sublist after its name, so a name followed directly by another name has
        // no children.
        if (!childrenOnly && tree.GetChildItem(c))
            WriteStructure(tree, c, buffer, false, name);
    }
    Tcl_DStringEndSublist(buffer);
}

// The look is passed by value but holds references, so assignments here reach the caller's own
// fields.
bool SetItemLook(CWinScriptCommmadInfo &info, TreeItemLook look, bool &changed)
{
    for (auto [option, out] :
         {std::pair<const char *, COLORREF *> {"-background", &look.background}, {"-foreground", &look.foreground}}) {
        CString name;
        if (!CWinScriptHelper::ExtractStringValue(info, option, &name) || name.IsEmpty())
            continue;
        COLORREF c = GetColorrefFromString(name);
        // Background is handled before foreground, so a bad foreground name returns false with a
        // new background already stored and `changed` already set for it.
        if (c == (COLORREF)-1) {
            Tcl_AppendResult(info.interp, "invalid color: ", name.c_str(), nullptr);
            return false;
        }
        changed |= *out != c;
        *out = c;
    }
    int n;
    // A number other than 0 or 1 is passed over without a message, and the old slant stays.
    if (CWinScriptHelper::ExtractIntValue(info, "-italic", &n) && (n == 0 || n == 1)) {
        changed |= look.italic != n;
        look.italic = n;
    }
    if (CWinScriptHelper::ExtractIntValue(info, "-bold", &n) && (n == 0 || n == 1)) {
        changed |= look.weight != (n ? 700 : 400);
        look.weight = n ? 700 : 400;
    }
    return true;
}

bool ItemLookAnswer(CWinScriptCommmadInfo &info, TreeItemLook look, std::string &out)
{
    if (FlagGiven(info, "-foreground"))
        out = GetStringFromColorref(look.foreground).str();
    else if (FlagGiven(info, "-background"))
        out = GetStringFromColorref(look.background).str();
    else if (FlagGiven(info, "-bold"))
        out = look.weight == 700 ? "1" : "0";
    else if (FlagGiven(info, "-italic"))
        out = look.italic ? "1" : "0";
    else
        return false;
    return true;
}

int ForegroundOption(CWinScriptCommmadInfo &info, COLORREF &colour)
{
    CString name;
    if (!CWinScriptHelper::ExtractStringValue(info, "-foreground", &name) || name.IsEmpty())
        return 0;
    colour = GetColorrefFromString(name);
    if (colour != (COLORREF)-1)
        return 1;
    Tcl_AppendResult(info.interp, "invalid color: ", name.c_str(), nullptr);
    return -1;
}

std::string ShownRows(CTreeCtrl &tree, const std::function<std::string(HTREEITEM)> &path)
{
    std::string rows;
    // The count covers rows that fit completely; one more takes in a row cut off at the bottom.
    // The limit is needed because the next visible item may lie below the window.
    UINT count = tree.GetVisibleCount() + 1;
    for (HTREEITEM item = tree.GetFirstVisibleItem(); item && count; item = tree.GetNextVisibleItem(item), count--) {
        RECT r;
        if (!tree.GetItemRect(item, &r, TRUE))
            continue;
        std::string one;
        // The path is itself a list, so it is appended as one element: path {a b} at 20, 0 sized
        // 50 by 16 gives {{a b} 20 0 50 16} in the rows.
        AppendListElement(one, path(item));
        for (LONG v : {r.left, r.top, r.right - r.left, r.bottom - r.top})
            AppendListElement(one, std::to_string(v));
        AppendListElement(rows, one);
    }
    return rows;
}

namespace {
// The same spelling can differ in kind by command: "-bold" is a bare flag when a property is asked
// for, but takes a number when it is set.
const TreeCommandOption kSharedOptions[] = {
    // "-before" carries the new item's name: the command takes one value
    {"controlItemInsert", "-before", OPT_STRING},          {"controlItemInsert", "-top", OPT_FLAG},
    {"controlItemInsert", "-makesubtree", OPT_FLAG},       {"controlItemInsert", "-noexpand", OPT_FLAG},
    {"controlSelectionSet", "-noevent", OPT_FLAG},         {"controlItemPropertyGet", "-expand", OPT_FLAG},
    {"controlItemPropertyGet", "-background", OPT_FLAG},   {"controlItemPropertyGet", "-foreground", OPT_FLAG},
    {"controlItemPropertyGet", "-bold", OPT_FLAG},         {"controlItemPropertyGet", "-italic", OPT_FLAG},
    {"controlItemPropertyGet", "-itemtext", OPT_FLAG},     {"controlItemPropertyGet", "-displaytext", OPT_FLAG},
    {"controlItemPropertySet", "-expand", OPT_INT},        {"controlItemPropertySet", "-background", OPT_STRING},
    {"controlItemPropertySet", "-foreground", OPT_STRING}, {"controlItemPropertySet", "-bold", OPT_INT},
    {"controlItemPropertySet", "-italic", OPT_INT},        {"controlItemPropertySet", "-itemtext", OPT_STRING},
    {"controlItemPropertySet", "-displaytext", OPT_STRING}, {"controlPropertySet", "-foreground", OPT_STRING},
    {"controlPropertyGet", "-foreground", OPT_FLAG},       {"controlValuesGet", "-children|only", OPT_FLAG},
};
const char *const kPathCommands[] = {
    "controlItemInsert", "controlItemDelete", "controlSelectionSet", "controlItemPropertyGet",
    "controlItemPropertySet", "controlValuesGet",
};
}  // namespace

void RegisterTreeOptions(unsigned type, const TreeCommandOption *own, size_t count)
{
    RegisterCtrlCommand("controlExpandingItemGet", nullptr);
    for (auto &o : kSharedOptions)
        WinScriptRegisterOption(o.command, type, o.spelling, o.kind, 0);
    for (size_t i = 0; i < count; i++)
        WinScriptRegisterOption(own[i].command, type, own[i].spelling, own[i].kind, 0);
    for (const char *c : kPathCommands)
        WinScriptRegisterValue(c, type, 1);
}

// TCL_VOLATILE makes Tcl copy the text, so callers may pass a temporary string.
void SetResultText(Tcl_Interp *interp, const std::string &text)
{
    Tcl_SetResult(interp, (char *)text.c_str(), TCL_VOLATILE);
}

int ReadInsertion(CWinScriptCommmadInfo &info, TreeInsertion &ins)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    ins.hasBefore = CWinScriptHelper::ExtractStringValue(info, "-before", &ins.before) != 0;
    ins.top = FlagGiven(info, "-top");
    if (ins.top && ins.hasBefore) {
        Tcl_SetResult(info.interp, (char *)"invalid option combination.", TCL_STATIC);
        return -1;
    }
    // "-noexpand" counts only together with "-makesubtree"; without the latter, state and children
    // keep their initial zeros.
    if (FlagGiven(info, "-makesubtree")) {
        ins.children = 1;
        if (!FlagGiven(info, "-noexpand"))
            ins.state = TVIS_EXPANDED;
    }
    if (!SplitTclList(info.interp, value, ins.elements))
        return -1;
    // An empty list parses well but names no item, hence 0 and not an error.
    return ins.elements.empty() ? 0 : 1;
}

int AnswerForeground(CWinScriptCommmadInfo &info, COLORREF foreground)
{
    if (!info.interp)
        return 0;
    SetResultText(info.interp, FlagGiven(info, "-foreground") ? GetStringFromColorref(foreground).str() : std::string());
    return 1;
}

bool ReadGroups(Tcl_Interp *interp, const char *value, const std::function<bool(const std::string &)> &group)
{
    std::vector<std::string> groups;
    if (!SplitTclList(interp, value, groups))
        return false;
    // Groups are handed over in order, and those accepted before a failing one are not undone
    // here.
    for (auto &g : groups)
        if (!group(g))
            return false;
    return true;
}

int StructureAnswer(CWinScriptCommmadInfo &info, CTreeCtrl &tree, const std::function<HTREEITEM(const char *)> &find,
                    const std::function<std::string(HTREEITEM)> &name, bool nameAlways)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    HTREEITEM item = nullptr;
    if (*value) {
        // Clears any earlier result, so that after a failed search only what `find` wrote can
        // remain.
        Tcl_ResetResult(info.interp);
        if (!(item = find(value)))
            return 0;
    }
    bool childrenOnly = FlagGiven(info, "-childrenonly");
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    // For item a with children b and c, where b has child d, the answer is "a {b {d} c}". With
    // "-childrenonly" it is "{b c}", or "a {b c}" when `nameAlways` is set.
    if (item && (nameAlways || !childrenOnly))
        Tcl_DStringAppendElement(&ds, name(item).c_str());
    if (!item || tree.GetChildItem(item))
        WriteStructure(tree, item, &ds, childrenOnly, name);
    // This hands the string's contents to the interpreter and leaves the buffer empty, so no
    // separate free is needed.
    Tcl_DStringResult(info.interp, &ds);
    return 1;
}

int SelectByPath(CWinScriptCommmadInfo &info, CTreeCtrl &tree, const std::function<HTREEITEM(const char *)> &find,
                 const char *answer, bool &quiet)
{
    const char *value = info.ValueItem(0);
    if (!info.interp || !value)
        return 0;
    Tcl_ResetResult(info.interp);
    std::vector<std::string> elements;
    // Success with an empty result: `answer` is not given here, unlike for a value that is no
    // list.
    if (!*value)
        return 1;
    // Parsing without an interpreter keeps a syntax error from leaving a message; such a value
    // skips the selection and still gets `answer`.
    if (SplitTclList(nullptr, value, elements)) {
        HTREEITEM item = find(value);
        if (!item)
            return 0;
        // The tree control sends its selection notifications while SelectItem runs, so the flag
        // has to be raised before the call and may drop right after it.
        quiet = FlagGiven(info, "-noevent");
        tree.SelectItem(item);
        quiet = false;
    }
    Tcl_SetResult(info.interp, (char *)answer, TCL_STATIC);
    return 1;
}

HTREEITEM InsertTreeItem(CTreeCtrl &tree, HTREEITEM parent, HTREEITEM after, const std::string &text, LPARAM data,
                         UINT state, int children)
{
    TVINSERTSTRUCT ins {};
    ins.hParent = parent ? parent : TVI_ROOT;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE | TVIF_CHILDREN;
    ins.item.pszText = (char *)text.c_str();
    ins.item.lParam = data;
    // The mask equals the state, so only bits that are set get applied; a state of 0 changes none.
    ins.item.state = ins.item.stateMask = state;
    // A count of 1 shows the expand button even while the item has no children, which lets a
    // subtree be filled later.
    ins.item.cChildren = children;
    return tree.InsertItem(&ins);
}

int CreateTreeWindow(CWinScriptCtrlHelper *helper, CTreeCtrl &tree, COLORREF &background, COLORREF &foreground)
{
    DWORD style = helper->GetDefaultInitialStyles() | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                  TVS_SHOWSELALWAYS;
    // Without a parent the function leaves before touching anything; both colours are written only
    // once the window exists.
    CWnd *parent = ValidParentWindow(helper);
    if (!parent)
        return 0;
    if (!tree.Create(style, ControlRect(helper), parent, helper->ControlID()))
        return -1;
    AdoptWindow(helper, &tree, nullptr);
    tree.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    if (CFont *f = helper->ChooseFontA())
        tree.SetFont(f->m_hObject, TRUE);
    background = GetSysColor(COLOR_WINDOW);
    foreground = GetSysColor(COLOR_WINDOWTEXT);
    return 1;
}

HTREEITEM NextInOrder(CTreeCtrl &tree, HTREEITEM i)
{
    if (HTREEITEM c = tree.GetChildItem(i))
        return c;
    // Climbs until some ancestor has a next sibling. If a holds b and c and is followed by d, then
    // b leads to c, and c, having no sibling, goes up to a and on to d.
    for (; i; i = tree.GetParentItem(i))
        if (HTREEITEM n = tree.GetNextSiblingItem(i))
            return n;
    return nullptr;
}

// The control paints one colour and font for all; each label in view is
// painted again in its own look, a selected or drop target one in the
// highlight colours.
void PaintOverLabels(CTreeCtrl &tree, CDC *dc, const std::function<bool(HTREEITEM, RECT &, LabelLook &)> &look)
{
    UINT count = tree.GetVisibleCount() + 1;
    for (HTREEITEM item = tree.GetFirstVisibleItem(); item && count; item = tree.GetNextVisibleItem(item), count--) {
        RECT r;
        LabelLook l;
        // `look` runs before the fill because it may change the box; the fill, the text and the
        // note to the tree must all use the same final rectangle.
        if (!tree.GetItemRect(item, &r, TRUE) || !look(item, r, l))
            continue;
        // Highlighting overrides the item's own two colours but not its text or a font that `look`
        // selected.
        bool highlighted = tree.GetItemState(item, TVIS_SELECTED | TVIS_DROPHILITED) != 0;
        dc->FillSolidRect(r, highlighted ? GetSysColor(COLOR_HIGHLIGHT) : l.background);
        dc->DrawText(l.text.c_str(), RECT {r.left + 2, r.top, r.right, r.bottom}, DT_NOPREFIX,
                     highlighted ? GetSysColor(COLOR_HIGHLIGHTTEXT) : l.foreground);
        tree.NoteLabelPainted(item, r);
    }
}
