// A tool on the framework for the tests (not installed): the standard
// frame with all its parts, a main dialog area, a terminal pane, a viewer
// whose lines Tcl sets, a registered list box and an embedded chart. The
// "uitest" command reaches the framework calls that only tool code makes.
#include "ui.h"
#include "uiparts.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/List.h>
#include <Xm/Text.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

// Declared by hand, so the parameter list must match the definition or the link fails; a differing
// return type would not be caught.
int uiBusyPainted();

namespace {

// Holds sparse per-line data for the base class to pull through the overrides. uitestCmd writes
// into the maps and then asks for a redraw, so nothing is pushed to the base directly.
class TestViewer : public Viewer {
public:
    using Viewer::Viewer;
    int lines = 0;
    std::map<int, std::string> texts;
    std::map<int, std::pair<std::string, std::string>> marks;
    // Backs the pointer textOfLine returns. The next call overwrites it, so a caller can hold the
    // text of one line at a time.
    std::string buf;

    const char *textOfLine(int line, int *font, int *colour) override
    {
        *font = *colour = 0;
        auto it = texts.find(line);
        buf = it != texts.end() ? it->second : "line " + std::to_string(line) + " of the viewer";
        return buf.c_str();
    }
    // Gives at most one mark per line, and the max test keeps it from writing into arrays with no
    // room. The pointers lead into the map node, which stays put when other lines gain marks but
    // changes when this line's mark is replaced.
    int marksOfLine(int line, int max, const char **names, const char **types) override
    {
        auto it = marks.find(line);
        if (it == marks.end() || max < 1)
            return 0;
        names[0] = it->second.first.c_str();
        types[0] = it->second.second.c_str();
        return 1;
    }
    // Names a position by its line alone and ignores x. The static string keeps the result alive
    // until the next call.
    const char *coordinatesToName(int, int y) override
    {
        static std::string name;
        name = "line" + std::to_string(yToLine(y));
        return name.c_str();
    }
    int physLineCount() override { return lines; }
};

// These are filled in by MotifUserInterface::build(), and uitestCmd uses them without a null test,
// so build() has to run before the command can be called.
TestViewer *viewer = nullptr;
Widget listWidget = nullptr, dropText = nullptr, extForm = nullptr, chartHolder = nullptr;

// Runs on exit() or a return from main, not when a signal kills the process outright, so the line
// on stderr tells the two endings apart.
void atExitNote() { fprintf(stderr, "exit handlers ran\n"); }

// Returns x, y, width, height and then the root position. An unrealized widget at 10,20 sized 400
// by 220 gives "10 20 400 220 0 0".
std::string geometryOf(Widget w)
{
    // XtVaGetValues stores through these pointers at the resource's own size, so the variables
    // must be Position and Dimension; an int would be partly written.
    Position x = 0, y = 0;
    Dimension wd = 0, ht = 0;
    XtVaGetValues(w, XmNx, &x, XmNy, &y, XmNwidth, &wd, XmNheight, &ht, nullptr);
    Position rx = 0, ry = 0;
    if (XtIsRealized(w))
        XtTranslateCoords(w, 0, 0, &rx, &ry);
    char b[96];
    snprintf(b, sizeof b, "%d %d %d %d %d %d", x, y, wd, ht, rx, ry);
    return b;
}

// Picks a branch by argv[1], in many cases together with the exact argc, so a known word with the
// wrong count ends in the usage error. Most branches leave their answer in r, which becomes the
// result at the end. Numbers go through atoi, so a word that is not a number counts as 0.
int uitestCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    MotifUserInterface &ui = motifUserInterface;
    if (argc < 2)
        return tclUsage(interp, "usage: uitest what ...");
    std::string what = argv[1];
    std::string r;
    if (what == "lines" && argc == 3) {
        // The count is stored first because physLineCount reports it to the base class.
        viewer->lines = atoi(argv[2]);
        viewer->layout();
        viewer->redraw();
    } else if (what == "text" && argc == 4) {
        viewer->texts[atoi(argv[2])] = argv[3];
        viewer->redrawLine(atoi(argv[2]));
    } else if (what == "mark" && argc == 5) {
        // argv[3] is the mark's name and argv[4] its type. The type is installed before the
        // redraw, which can ask marksOfLine for it.
        ui.markInstall(argv[4]);
        viewer->marks[atoi(argv[2])] = {argv[3], argv[4]};
        viewer->redrawLine(atoi(argv[2]));
    } else if (what == "label" && argc == 3) {
        viewer->labelWidth = atoi(argv[2]);
        viewer->redraw();
    } else if (what == "scroll" && argc == 3) {
        viewer->scrollTo(atoi(argv[2]));
    } else if (what == "show" && argc == 3) {
        viewer->showLine(atoi(argv[2]));
    } else if (what == "top") {
        r = std::to_string(viewer->topLine());
    } else if (what == "rows") {
        r = std::to_string(viewer->visibleRows());
    } else if (what == "vbar") {
        r = XtIsManaged(viewer->vBar()) ? "1" : "0";
    } else if (what == "hbar") {
        r = XtIsManaged(viewer->hBar()) ? "1" : "0";
    } else if (what == "selection") {
        // Assigning a null pointer to a std::string is undefined, so no selection is turned into
        // an empty result.
        r = viewer->selectionGet() ? viewer->selectionGet() : "";
    } else if (what == "rowy" && argc == 3) {
        r = std::to_string(viewer->lineToY(atoi(argv[2])));
    } else if (what == "metrics") {
        r = std::to_string(viewer->lineHeight()) + " " + std::to_string(viewer->cellWidth());
    } else if (what == "dragbinding" && argc == 3) {
        viewer->activeObject()->dragBinding(argv[2]);
    } else if (what == "drop" && argc == 3) {
        viewer->dropEnable(argv[2]);
    } else if (what == "tty") {
        // Builds a null-terminated vector from the words after "tty": "uitest tty cat -u" gives
        // cat, -u, nullptr. The entries borrow argv's strings and the cast only drops const.
        std::vector<char *> args;
        for (int i = 2; i < argc; i++)
            args.push_back(const_cast<char *>(argv[i]));
        args.push_back(nullptr);
        int pid = 0;
        if (ttyConnect(&pid, args.data()) != 0)
            return tclUsage(interp, "ttyConnect failed");
        r = std::to_string(pid);
    } else if (what == "ttytext") {
        // Motif returns an allocated copy, so it is freed once r holds the text. XtFree accepts
        // null.
        char *s = XmTextGetString(ui.tty());
        r = s ? s : "";
        XtFree(s);
    } else if (what == "ttydrain") {
        r = std::to_string(ttyDrain());
    } else if (what == "geometry" && argc == 3) {
        // The name is looked up below the top level, so it may be a dotted path or use a wildcard,
        // as in "*mainDialog".
        Widget w = XtNameToWidget(ui.topLevel(), argv[2]);
        if (!w)
            return tclUsage(interp, "no such widget");
        r = geometryOf(w);
    } else if (what == "window" && argc == 3) {
        Widget w = XtNameToWidget(ui.topLevel(), argv[2]);
        if (!w)
            return tclUsage(interp, "no such widget");
        r = std::to_string(XtWindow(w));
    } else if (what == "listitems") {
        XmStringTable items = nullptr;
        int n = 0;
        // XmNitems yields the list's own table, which must not be freed or changed here; the
        // strings unparsed from it are ours to free.
        XtVaGetValues(listWidget, XmNitems, &items, XmNitemCount, &n, nullptr);
        // Tcl_AppendElement adds to whatever result is there, so it starts empty. It also quotes,
        // which keeps an item with spaces as one element.
        Tcl_ResetResult(interp);
        for (int i = 0; i < n; i++) {
            char *t = static_cast<char *>(XmStringUnparse(items[i], nullptr, XmCHARSET_TEXT,
                                                          XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
            Tcl_AppendElement(interp, t ? t : "");
            XtFree(t);
        }
        // Returns at once, since the common ending would replace the list with the empty r.
        return TCL_OK;
    } else if (what == "listselected") {
        int *pos = nullptr, n = 0;
        // Positions count from 1, so the first item gives "1" and no selection gives an empty
        // result. The array is allocated by Motif and freed here.
        if (XmListGetSelectedPos(listWidget, &pos, &n) && n > 0) {
            r = std::to_string(pos[0]);
            XtFree(reinterpret_cast<char *>(pos));
        }
    } else if (what == "hieradd" && argc == 4) {
        auto *v = new HierarchyView(argv[2], argv[3], extForm, nullptr, 0, nullptr, 0);
        r = std::to_string(hierarchyAdd(argv[2], v));
    } else if (what == "chartregister" && argc == 3) {
        r = std::to_string(chartRegister(argv[2], chartHolder, 1, "%d%%"));
    } else if (what == "painted") {
        r = std::to_string(uiBusyPainted());
    } else if (what == "frame") {
        r = std::to_string(ui.frameCounter()) + " " + std::to_string(ui.frameCount());
    } else if (what == "tclpath") {
        r = ui.appTclPath() ? ui.appTclPath() : "";
    } else if (what == "customization") {
        r = ui.customization();
    } else if (what == "wmsetup") {
        ui.windowManagerSetup(ui.topLevel(), nullptr, WM_COMMAND_WINDOW);
    } else if (what == "droptext" && argc == 3) {
        ActiveObject *o = activeObjectOf(dropText);
        o->dropBinding(argv[2]);
        o->establishStandardDropTarget();
    } else if (what == "dialogtop" && argc == 3) {
        Widget w = dialogToplevel(argv[2]);
        r = w ? XtName(w) : "";
    } else if (what == "crash") {
        // Delivers the signal without a bad memory access. If an installed handler returns, the
        // command ends normally with an empty result.
        raise(SIGSEGV);
    } else if (what == "errorhook" && argc == 3) {
        // Any word but "on" passes nullptr instead of the hook.
        TCL_ERROR_HOOK hook = [](const char *text) { fprintf(stderr, "hook: %s\n", text); };
        ui.tclErrorHook(strcmp(argv[2], "on") == 0 ? hook : nullptr);
    } else {
        return tclUsage(interp, "usage: uitest what ...");
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(r.c_str(), -1));
    return TCL_OK;
}

}  // namespace

// Builds the window from the top down, because a form attachment names another widget that has to
// exist already: the dialog hangs below topForm, the terminal to its right, the viewer below the
// dialog, then the list, chart and drop text.
void MotifUserInterface::build()
{
    XtVaSetValues(topLevel(), XmNwidth, 760, XmNheight, 640, nullptr);
    Widget mainForm = standardFrameCreate(7);
    Widget topForm = XtNameToWidget(mainForm, "topForm");
    XtVaSetValues(topForm, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, nullptr);
    if (Widget box = busyBox())
        XtVaSetValues(box, XmNwidth, 40, XmNheight, 40, XmNtopAttachment, XmATTACH_FORM,
                      XmNrightAttachment, XmATTACH_FORM, nullptr);
    // Without a busy box the last two pairs are diverted to XmNuserData, which has no effect on
    // layout. The names cannot be nullptr instead, as that would end the argument list.
    if (Widget mb = menuBar())
        XtVaSetValues(mb, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                      busyBox() ? XmNrightAttachment : XmNuserData, XmATTACH_WIDGET,
                      busyBox() ? XmNrightWidget : XmNuserData, busyBox(), nullptr);
    if (Widget tb = toolBar()) {
        XtVaSetValues(tb, XmNorientation, XmHORIZONTAL, XmNleftAttachment, XmATTACH_FORM, nullptr);
        if (menuBar())
            XtVaSetValues(tb, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, menuBar(), nullptr);
        XtManageChild(tb);
    }
    Widget dlg = XtVaCreateManagedWidget("mainDialog", xmFormWidgetClass, mainForm, XmNtopAttachment,
                                         XmATTACH_WIDGET, XmNtopWidget, topForm, XmNleftAttachment,
                                         XmATTACH_FORM, XmNwidth, 400, XmNheight, 220, XmNresizePolicy,
                                         XmRESIZE_NONE, nullptr);
    mainDialog(dlg);
    // Shared by the terminal and the list box, with n reset between them; it has room for four
    // settings.
    Arg a[4];
    int n = 0;
    XtSetArg(a[n], XmNeditMode, XmMULTI_LINE_EDIT);
    n++;
    XtSetArg(a[n], XmNrows, 8);
    n++;
    XtSetArg(a[n], XmNcolumns, 40);
    n++;
    Widget t = XmCreateScrolledText(mainForm, (char *)"tty", a, n);
    // XmCreateScrolledText returns the text widget, but the form's child is the scrolled window
    // around it, so the attachments go on the parent. The list box below is handled the same way.
    XtVaSetValues(XtParent(t), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, topForm,
                  XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, dlg, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(t);
    textAsUsersExpect(t, TextUse::Terminal);
    tty(t);
    Widget vf = XtVaCreateManagedWidget("viewerFrame", xmFormWidgetClass, mainForm,
                                        XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, dlg,
                                        XmNleftAttachment, XmATTACH_FORM, XmNwidth, 400, XmNheight,
                                        240, XmNresizePolicy, XmRESIZE_NONE, nullptr);
    viewer = new TestViewer("testViewer", vf, nullptr, 0, nullptr, 0, nullptr, 0);
    XtVaSetValues(viewer->form(), XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    // Overriding replaces the binding for this one event and leaves the text area's other
    // translations in place.
    XtOverrideTranslations(viewer->textArea(),
                           XtParseTranslationTable("<Btn3Down>: ActOnLine(puts)"));
    n = 0;
    XtSetArg(a[n], XmNvisibleItemCount, 5);
    n++;
    XtSetArg(a[n], XmNselectionPolicy, XmSINGLE_SELECT);
    n++;
    listWidget = XmCreateScrolledList(mainForm, (char *)"testList", a, n);
    XtVaSetValues(XtParent(listWidget), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, t,
                  XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, vf, XmNrightAttachment,
                  XmATTACH_FORM, XmNwidth, 200, nullptr);
    XtManageChild(listWidget);
    // The echo proc named here is created later, in appMain; it needs to exist by the time the
    // script runs, not at registration.
    listBoxRegister("testList", listWidget, "echo picked:");
    chartHolder = XtVaCreateManagedWidget("chartHolder", xmFormWidgetClass, mainForm,
                                          XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                                          XtParent(listWidget), XmNleftAttachment, XmATTACH_WIDGET,
                                          XmNleftWidget, vf, XmNrightAttachment, XmATTACH_FORM,
                                          XmNwidth, 300, XmNheight, 130, XmNresizePolicy, XmRESIZE_NONE,
                                          nullptr);
    chartRegister("embedded", chartHolder, 1, "%d");
    dropText = XtVaCreateManagedWidget("dropText", xmTextWidgetClass, mainForm, XmNtopAttachment,
                                       XmATTACH_WIDGET, XmNtopWidget, vf, XmNleftAttachment,
                                       XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                       XmNeditable, False, XmNvalue, "drop here", nullptr);
    textWindowRegister("dropText", dropText, nullptr);
    // Created but not managed, so it takes no room in the frame; it is the parent for views made
    // by "hieradd".
    extForm = XtVaCreateWidget("extForm", xmFormWidgetClass, mainForm, nullptr);
}

// The order matters: the widgets exist before the uitest command that uses them, and the command,
// uitestArg and echo exist before the startup files, which may use all three.
void appMain()
{
    MotifUserInterface &ui = motifUserInterface;
    atexit(atExitNote);
    ui.tclInit();
    ui.setup();
    // Just the first character counts: "1" makes the argument required, while "0", an empty value
    // or an unset variable leaves it optional.
    const char *req = getenv("UITEST_ARGREQUIRED");
    char *arg = ui.handleFlags("uitest", "framework test tool", req && *req == '1', "target");
    ui.build();
    ui.tclCreateCommand("uitest", uitestCmd, nullptr, nullptr);
    // A missing argument is stored as an empty string, so scripts can read the variable without
    // testing that it exists.
    ui.tclSetVar("uitestArg", arg ? arg : "", TCL_GLOBAL_ONLY);
    // Scripts that get data appended: "echo tag" prints the tag and the words.
    Tcl_Eval(ui.interp(), "proc echo {tag args} {puts $tag[join $args |]; flush stdout}");
    ui.tclReadStartupFiles();
    ui.launch();
}
