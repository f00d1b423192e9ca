// The hierarchy commands: hierarchy windows that scripts create, fill,
// post and destroy, and views that tool code registers by name.
#include "ui.h"
#include "uiparts.h"

#include <cstring>

// Keeps a table of named hierarchy windows and carries out the Tcl commands on them.
// hierarchyCreateCmd makes a popup shell with a view inside it, and the record owns both; tool
// code can instead register a view of its own through hierarchyAdd, which gives an external record
// without a popup and leaves the view to its maker. Commands find their record by name. Posting
// affects only windows that scripts created, while structure, values, highlights and printing work
// on either kind.
struct HierarchyRecord {
    int external;
    POPUP_SHELL *popup;
    HierarchyView *view;
};
static NamedList hierarchies;

// A name already taken is refused with -1 and its record stays as it was, whereas
// hierarchyCreateCmd replaces the old one. The caller keeps ownership of the view and must keep it
// alive while it is registered.
int hierarchyAdd(const char *name, HierarchyView *view)
{
    if (hierarchies.find(name))
        return -1;
    hierarchies.add(name, new HierarchyRecord{1, nullptr, view});
    return 0;
}

// An unknown name is quietly ignored, which lets hierarchyCreateCmd call this without looking
// first.
void hierarchyDestroy(const char *name)
{
    auto *r = static_cast<HierarchyRecord *>(hierarchies.remove(name));
    if (!r)
        return;
    if (!r->external) {
        // The view was built inside the popup's shell, so it goes before the popup.
        delete r->view;
        delete r->popup;
    }
    delete r;
}

// On null the callers return TCL_ERROR and add no message of their own: the interpreter is passed
// along for findOr to report with.
static HierarchyRecord *recordArg(Tcl_Interp *interp, const char *name)
{
    return static_cast<HierarchyRecord *>(hierarchies.findOr(interp, name, "hierarchy not found"));
}

// Options are recognised only in the order -destroy, -change, -special. For "hierarchyCreate
// -destroy bye -special tree pick" argc is 6 and i goes from 1 to 3 to 4, which leaves two words:
// the name "tree" and the callback "pick".
int hierarchyCreateCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    static const char usage[] = "usage: hierarchyCreate [-destroy cb] [-change] [-special] name [callback]";
    int i = 1;
    const char *destroyCb = nullptr;
    bool change = false, special = false;
    if (i < argc && strcmp(argv[i], "-destroy") == 0) {
        if (i + 1 >= argc)
            return tclUsage(interp, usage);
        destroyCb = argv[i + 1];
        i += 2;
    }
    if (i < argc && strcmp(argv[i], "-change") == 0) {
        change = true;
        i++;
    }
    if (i < argc && strcmp(argv[i], "-special") == 0) {
        special = true;
        i++;
    }
    if (i >= argc)
        return tclUsage(interp, "Expecting hierarchy name");
    if (argc - i > 2)
        return tclUsage(interp, usage);
    const char *name = argv[i];
    const char *callback = i + 1 < argc ? argv[i + 1] : nullptr;
    // Done only after all the arguments have passed, so a usage error leaves an existing window of
    // this name alone.
    hierarchyDestroy(name);
    DornResource *r = pDornResource;
    // Fonts and colours are matched by position: both arrays must keep the order plain, Exp, Chg,
    // Special, Highlight.
    XFontStruct *fonts[5] = {r->hierFont, r->hierExpFont, r->hierChgFont, r->hierSpecialFont,
                             r->hierHighlightFont};
    Pixel colours[5] = {r->hierColor, r->hierExpColor, r->hierChgColor, r->hierSpecialColor,
                        r->hierHighlightColor};
    // Comes first because the view needs the popup's shell as its parent.
    auto *popup = new POPUP_SHELL(name, name, destroyCb);
    auto *view = new HierarchyView(name, callback, popup->shell, fonts, 5, colours, 5);
    view->setChangeHighlights(change ? 1 : 0);
    view->setTraverseBehavior(special ? 0 : 1);
    view->activeObject()->name(callback ? callback : "");
    hierarchies.add(name, new HierarchyRecord{0, popup, view});
    return TCL_OK;
}

int hierarchyPostCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "usage: hierarchyPost name");
    HierarchyRecord *r = recordArg(interp, argv[1]);
    if (!r)
        return TCL_ERROR;
    // A window already displayed, or an external view, is left alone, and the command still
    // succeeds.
    if (!r->external && r->popup && !r->popup->displayed) {
        r->popup->popup();
        r->view->layout();
        r->view->redraw();
    }
    return TCL_OK;
}

// Succeeds for an unknown name too, unlike the commands that go through recordArg().
int hierarchyDestroyCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "usage: hierarchyDestroy name");
    hierarchyDestroy(argv[1]);
    return TCL_OK;
}

int hierarchyExistsCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "usage: hierarchyExists name");
    // Both answers are string literals that outlive the call, so TCL_STATIC lets Tcl use them
    // without a copy.
    Tcl_SetResult(interp, (char *)(hierarchies.find(argv[1]) ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
}

int hierarchyListCmd(ClientData, Tcl_Interp *interp, int argc, const char **)
{
    if (argc != 1)
        return tclUsage(interp, "usage: hierarchyList");
    hierarchies.tclAppendList(interp);
    return TCL_OK;
}

int hierarchyIsDisplayedCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "usage: hierarchyIsDisplayed name");
    // Uses find() rather than recordArg(), so an unknown name answers 0 instead of failing. An
    // external view also answers 0, even when it can be seen in its tool's window.
    auto *r = static_cast<HierarchyRecord *>(hierarchies.find(argv[1]));
    bool shown = r && !r->external && r->popup && r->popup->displayed;
    Tcl_SetResult(interp, (char *)(shown ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
}

int hierarchySetStructureCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3)
        return tclUsage(interp, "usage: hierarchySetStructure name struct");
    HierarchyRecord *r = recordArg(interp, argv[1]);
    if (!r)
        return TCL_ERROR;
    return tclReturnStatus(interp, r->view->setStructure(argv[2]));
}

int hierarchySetValuesCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3)
        return tclUsage(interp, "usage: hierarchySetValues name value");
    HierarchyRecord *r = recordArg(interp, argv[1]);
    if (!r)
        return TCL_ERROR;
    return tclReturnStatus(interp, r->view->setValues(argv[2]));
}

// Does the work of both highlight commands, which differ only in their usage text and in `on`.
static int highlightCmd(Tcl_Interp *interp, int argc, const char **argv, const char *usage, bool on)
{
    if (argc != 3)
        return tclUsage(interp, usage);
    HierarchyRecord *r = recordArg(interp, argv[1]);
    if (!r)
        return TCL_ERROR;
    if (on)
        r->view->highlightSet(argv[2]);
    else
        r->view->highlightUnset(argv[2]);
    // Each call redraws the view, so a script that marks ten paths causes ten redraws.
    r->view->redraw();
    return TCL_OK;
}

int hierarchyHighlightCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    return highlightCmd(interp, argc, argv, "usage: hierarchyHighlightSet name path", true);
}

int hierarchyUnhighlightCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    return highlightCmd(interp, argc, argv, "usage: hierarchyHighlightUnset name path", false);
}

int hierarchyPrintCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "usage: hierarchyPrint name");
    HierarchyRecord *r = recordArg(interp, argv[1]);
    if (!r)
        return TCL_ERROR;
    r->view->print();
    return TCL_OK;
}
