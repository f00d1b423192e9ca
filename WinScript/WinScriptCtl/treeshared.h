// What the tree and the tree list do alike: reading a structure from
// nested lists and writing it back, the look of an item (colours, weight,
// slant) set and answered by the item commands, and the labels shown.
#pragma once

#include "winscriptctl.h"
#include "winapi/treectrl.h"

#include <functional>
#include <string>
#include <vector>

// Reads one level of a structure: each element that holds a brace is the
// list of the children of the item made last on this level (of the level's
// own parent when none is made yet), any other one is an item's name, made
// by `add` under the level's parent. A level is whatever the caller needs
// to make items under it (the parent item, its path). False, with Tcl's
// message, when a list does not parse.
template <class Level>
bool ReadStructure(Tcl_Interp *interp, const char *list, const Level &level,
                   const std::function<Level(const Level &parent, const std::string &name)> &add)
{
    std::vector<std::string> elements;
    if (!SplitTclList(interp, list, elements))
        return false;
    Level last = level;
    for (auto &e : elements) {
        if (e.find('{') != std::string::npos) {
            if (!ReadStructure(interp, e.c_str(), last, add))
                return false;
        } else {
            last = add(level, e);
        }
    }
    return true;
}

// The names of an item's children (of the top level for null) as a Tcl
// sublist, each followed by its own children's unless `childrenOnly`.
void WriteStructure(CTreeCtrl &tree, HTREEITEM item, Tcl_DString *buffer, bool childrenOnly,
                    const std::function<std::string(HTREEITEM)> &name);

// controlValuesSet's reading: each element of the value is one top-level
// group, given to `group`; false at the first that fails or when the value
// is no list (Tcl's message).
bool ReadGroups(Tcl_Interp *interp, const char *value, const std::function<bool(const std::string &)> &group);
// controlValuesGet: for an empty value the whole structure; otherwise the
// item that `find` gives for it (null, with its message, for none): its
// name (with "-childrenonly" only when `nameAlways`), then its children's
// when it has any ("-childrenonly": without their own children).
int StructureAnswer(CWinScriptCommmadInfo &info, CTreeCtrl &tree, const std::function<HTREEITEM(const char *)> &find,
                    const std::function<std::string(HTREEITEM)> &name, bool nameAlways);

// Inserts an item with its label, data, state and children indicator.
HTREEITEM InsertTreeItem(CTreeCtrl &tree, HTREEITEM parent, HTREEITEM after, const std::string &text, LPARAM data,
                         UINT state, int children);

// an item's colours, weight (400, 700) and slant (0, 1)
struct TreeItemLook {
    COLORREF &background, &foreground;
    int &weight, &italic;
};
// "-background", "-foreground", "-italic" and "-bold" of
// controlItemPropertySet; false, with "invalid color: NAME", for a colour
// without a name (what was set before it stays). `changed` is set when
// anything changed.
bool SetItemLook(CWinScriptCommmadInfo &info, TreeItemLook look, bool &changed);
// The answer of controlItemPropertyGet to the first of "-foreground",
// "-background", "-bold" and "-italic" given; false when none is.
bool ItemLookAnswer(CWinScriptCommmadInfo &info, TreeItemLook look, std::string &out);
// "-foreground" of controlPropertySet: 1 with the colour, 0 when not given,
// -1 with "invalid color: NAME" in the result.
int ForegroundOption(CWinScriptCommmadInfo &info, COLORREF &colour);
// An option of a command of a tree type. RegisterTreeOptions registers the
// options that both tree types take, then the type's own ones, and one
// positional value (a path) for each command that takes one.
struct TreeCommandOption {
    const char *command, *spelling;
    unsigned kind;
};
void RegisterTreeOptions(unsigned type, const TreeCommandOption *own, size_t count);
template <size_t N> void RegisterTreeOptions(unsigned type, const TreeCommandOption (&own)[N])
{
    RegisterTreeOptions(type, own, N);
}
void SetResultText(Tcl_Interp *interp, const std::string &text);
// What controlItemInsert reads alike for both types: the path's elements;
// "-before NAME" (the new item's name), which excludes "-top" ("invalid
// option combination."); "-makesubtree", which gives the new item an expand
// button and, unless "-noexpand", opens it. 1 to go on, 0 when there is
// nothing to insert, -1 with the message.
struct TreeInsertion {
    std::vector<std::string> elements;
    CString before;
    bool hasBefore = false, top = false;
    UINT state = 0;
    int children = 0;
};
int ReadInsertion(CWinScriptCommmadInfo &info, TreeInsertion &ins);
// controlSelectionSet: selects the item that `find` gives for the value's
// path (null, with its message, for none); `quiet` is set meanwhile when
// "-noevent" is given, for the control to keep its "selchange" to itself.
// An empty value does nothing; one that is no list selects nothing. The
// result is `answer` when nothing failed.
int SelectByPath(CWinScriptCommmadInfo &info, CTreeCtrl &tree, const std::function<HTREEITEM(const char *)> &find,
                 const char *answer, bool &quiet);
// controlPropertyGet: the colour name of `foreground` with "-foreground", else empty
int AnswerForeground(CWinScriptCommmadInfo &info, COLORREF foreground);
// The labels shown, in the tree's client coordinates: {path x y width height}.
std::string ShownRows(CTreeCtrl &tree, const std::function<std::string(HTREEITEM)> &path);
// Makes the tree window of a tree type under its parent, with buttons,
// lines and the selection always shown, a sunken edge, the control's font
// and the window colours in `background` and `foreground`. 1 when made, 0
// when there is no parent yet (nothing to do), -1 when it failed.
int CreateTreeWindow(CWinScriptCtrlHelper *helper, CTreeCtrl &tree, COLORREF &background, COLORREF &foreground);
// The item after `item` in depth-first order (children first), null at the end.
HTREEITEM NextInOrder(CTreeCtrl &tree, HTREEITEM item);
// How one label in view is painted again: `look` gives its colours and text
// (false: left as the tree drew it) and may select a font and widen the box.
struct LabelLook {
    COLORREF background, foreground;
    std::string text;
};
void PaintOverLabels(CTreeCtrl &tree, CDC *dc, const std::function<bool(HTREEITEM, RECT &, LabelLook &)> &look);
