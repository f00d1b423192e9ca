// The preferences dialog: choices collect in working copies and take
// effect on OK; word wrap changes at once; Help shows the resource lines
// that would make the same choices.
#include "editor.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace rivuv {

namespace {

// Working copies.
int open_br, close_br, style, tab_sp, buf_ent;
// The working copies are loaded from ed.ind and ed.bufentr on kMap, changed by the controls, and
// written back in commit(). Until then the editor goes on with its old settings.
bool lead, trail, in_case;

// The array positions carry meaning: open[i], close[i] and style[i] stand for the value i of
// open_br, close_br and style, so loops can compare an index with a setting directly.
struct PrefWidgets {
    Widget style[3], open[3], close[2], leadT, leadF, trailT, trailF, spaces, caseT, caseF, bufentr, wrap;
} pw;

// The numbers matter. kOpen1 to kOpen3 are stored in open_br as they are, while closers and styles
// are stored as the distance from kClose1 and kStyleN. prefsCB also recognises radio toggles by
// the ranges 10 to 13 and 20 to 31, so a new code must not land there by accident.
enum Code {
    kOpen1 = 0, kOpen2 = 1, kOpen3 = 2, kClose1 = 3, kClose2 = 4,
    kLeadT = 10, kLeadF = 11, kTrailT = 12, kTrailF = 13,
    kStyleN = 20, kStyleSM = 21, kStyleSY = 22, kCaseT = 30, kCaseF = 31,
    kWrap = 40, kSpaces = 41, kMap = 100, kOK = 101, kCancel = 102, kHelp = 103,
};

void colour(Widget w, bool chosen) { XtVaSetValues(w, XmNforeground, chosen ? ed.fcol : ed.gcol, NULL); }

// The brace buttons are push buttons without a set state, so colour alone shows the choice. An
// index that matches no button leaves the whole group in ed.gcol.
void braceColours(int open, int close)
{
    for (int i = 0; i < 3; i++)
        colour(pw.open[i], i == open);
    for (int i = 0; i < 2; i++)
        colour(pw.close[i], i == close);
}

// The field matters as long as leading or trailing tabs, or both, are replaced by spaces; callers
// turn it off when both kinds stay tabs.
void spacesField(bool on)
{
    XtSetSensitive(pw.spaces, on);
    colour(pw.spaces, on);
}

void syntaxControls(bool on)
{
    for (Widget w : pw.open)
        XtSetSensitive(w, on);
    for (Widget w : pw.close)
        XtSetSensitive(w, on);
    XtSetSensitive(pw.caseT, on);
    XtSetSensitive(pw.caseF, on);
}

// Once the dialog is built, setting the string also runs the field's modify callback, which
// re-enters prefsCB with kSpaces and writes tab_sp.
void setSpacesText(int v)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%d", v);
    XmTextFieldSetString(pw.spaces, buf);
}

void setBufentrText(int v)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%d", v);
    XmTextFieldSetString(pw.bufentr, buf);
}

// The number in the buffer-entries field; false when it holds none.
bool bufentrField(int &v, bool emptyIsZero)
{
    // Motif hands out a copy of the text, which is ours to free.
    char *s = XmTextFieldGetString(pw.bufentr);
    std::string t = s ? s : "";
    XtFree(s);
    // On an empty field the two callers differ: the help text wants a 0 to print, while commit()
    // wants false so that it keeps the number it already has.
    if (t.empty()) {
        if (emptyIsZero)
            v = 0;
        return emptyIsZero;
    }
    // Leading digits are enough: "12x" gives 12. Text such as "abc" gives false and leaves v as it
    // was.
    return sscanf(t.c_str(), "%d", &v) == 1;
}

// Built from the working copies, so it describes the choices on screen even before OK has applied
// them.
std::string helpText()
{
    std::string h = "The following lines in your .Xdefaults file";
    h += " will set the selected preferences:\n\n";
    static const char *const styles[] = {"regular\n", "smart\n", "syntax\n"};
    // A style outside 0 to 2 is shown as the first entry, which keeps the index inside the table.
    h += std::string("Rivuv*indent:          ") + styles[style < 0 || style > 2 ? 0 : style];
    h += lead ? "Rivuv*leadingTabs:     True\n" : "Rivuv*leadingTabs:     False\n";
    h += trail ? "Rivuv*trailingTabs:    True\n" : "Rivuv*trailingTabs:    False\n";
    char buf[128];
    // With tabs used in both places the number of spaces has no effect, so its line is left out.
    if (!(lead && trail)) {
        snprintf(buf, sizeof buf, "Rivuv*spaces:          %d\n", tab_sp);
        h += buf;
    }
    if (style == kSyntax) {
        snprintf(buf, sizeof buf, "Rivuv*openBrace:       %d\nRivuv*closeBrace:      %d\n", open_br, close_br);
        h += buf;
        h += in_case ? "Rivuv*indentCase:      True\n" : "Rivuv*indentCase:      False\n";
    }
    // Typing in this field runs no callback, so buf_ent is brought up to date here. A field
    // without a number leaves buf_ent alone; an empty one makes it 0.
    bufentrField(buf_ent, true);
    snprintf(buf, sizeof buf, "Rivuv*bufferEntries:   %d\n", buf_ent);
    h += buf;
    h += "\n"
         "********************************\n"
         "Indenting mode:\n"
         "\tNone   - No automatic indenting is done.\n"
         "\tSmart  - New lines are indented to the level of the preceding line.\n"
         "\tSyntax - rivuv will attempt to make intelligent decisions about where to indent and outdent "
         "determined by C syntax and the selected indenting preferences.\n"
         "\n"
         "Bracketing Style:\n"
         "\tCan only be changed when syntax sensitive indenting is selected. Click on the brackets at the "
         "locations corresponding to your desired bracketing style.\n"
         "\n"
         "If desired, a variable number of spaces can be substituted for tabs when the tab key is hit. "
         "Already existing tabs are not affected. Leading tabs are tabs occurring before any non white space "
         "characters in a line. All others are trailing tabs.\n";
    return h;
}

// Values that would divide by zero or leave the ring without a record are
// brought into range, with a warning in the status label.
void commit()
{
    // Both checks below may write here, and an empty string at the end means there is nothing to
    // report.
    char warn[160] = "";
    int sp = tab_sp;
    if (sp < kMinTabSpaces || sp > kMaxTabSpaces) {
        sp = sp < kMinTabSpaces ? kMinTabSpaces : kMaxTabSpaces;
        snprintf(warn, sizeof warn, " Warning:  %d spaces is outside 1 to 15; using %d.", tab_sp, sp);
        tab_sp = sp;
        setSpacesText(sp);
    }
    ed.ind.openBrace = open_br;
    ed.ind.closeBrace = close_br;
    ed.ind.leadingTabs = lead;
    ed.ind.trailingTabs = trail;
    ed.ind.style = style;
    ed.ind.indentCase = in_case;
    // This takes sp and not tab_sp, because setSpacesText above re-enters prefsCB, which sets
    // tab_sp from the first digit alone: for 15 it would be 1.
    ed.ind.tabSpaces = sp;
    int v;
    if (bufentrField(v, false))
        buf_ent = v;
    if (buf_ent < kMinUndoEntries) {
        // The second warning goes behind the first. The length l is below the size of warn, since
        // snprintf ends the text inside the buffer, so the room left is at least one byte.
        size_t l = std::string(warn).size();
        snprintf(warn + l, sizeof warn - l, " Warning:  %d undo entries is below %d; using %d.", buf_ent,
                 kMinUndoEntries, kMinUndoEntries);
        buf_ent = kMinUndoEntries;
        setBufentrText(buf_ent);
    }
    // A new ring starts without the recorded changes, so it is made only when the size really
    // differs. The order counts: openUndoBuffer reads ed.bufentr, which must hold the new size by
    // then. closeUndoBuffer turns the Undo item off, and Redo is turned off here.
    if (buf_ent != ed.bufentr) {
        closeUndoBuffer();
        ed.bufentr = buf_ent;
        openUndoBuffer();
        setSensitive(ed.mi.redo, false);
    }
    if (*warn) {
        fprintf(stderr, "zorizoza:%s\n", warn);
        showStatus("%s", warn);
    }
}

// One callback serves the whole dialog, told apart by the code registered with each control. What
// data points to depends on that code: tb may be read only for the toggles, and kSpaces casts the
// same pointer to the text structure instead.
void prefsCB(Widget w, XtPointer codeP, XtPointer data)
{
    int code = int(long(codeP));
    auto *tb = static_cast<XmToggleButtonCallbackStruct *>(data);
    // Radio boxes report the choice left as well: only the new one counts.
    bool toggle = (code >= kLeadT && code <= kTrailF) || (code >= kStyleN && code <= kCaseF);
    // kWrap lies outside both ranges on purpose: it is a lone toggle, and switching it off has to
    // get through.
    if (toggle && !tb->set)
        return;
    switch (code) {
    case kOpen1: case kOpen2: case kOpen3:
        open_br = code;
        for (int i = 0; i < 3; i++)
            colour(pw.open[i], pw.open[i] == w);
        break;
    case kClose1: case kClose2:
        // kClose2 is 4 and kClose1 is 3, so the second closer is stored as 1, its position in
        // pw.close.
        close_br = code - kClose1;
        for (int i = 0; i < 2; i++)
            colour(pw.close[i], pw.close[i] == w);
        break;
    case kLeadT:
        lead = true;
        // The field is turned off only when trailing tabs are tabs too. The two "Spaces" cases
        // need no such test, since one use of spaces is enough to turn it on.
        if (trail)
            spacesField(false);
        break;
    case kLeadF:
        lead = false;
        spacesField(true);
        break;
    case kTrailT:
        trail = true;
        if (lead)
            spacesField(false);
        break;
    case kTrailF:
        trail = false;
        spacesField(true);
        break;
    case kStyleN: case kStyleSM: case kStyleSY:
        style = code - kStyleN;
        // Brace positions and case indenting apply to the syntax style alone, so the other two
        // styles turn their controls off.
        syntaxControls(code == kStyleSY);
        break;
    case kCaseT:
        in_case = true;
        break;
    case kCaseF:
        in_case = false;
        break;
    case kWrap:
        // This rebuilds the text widget on the spot. There is no working copy for it, and neither
        // OK nor Cancel touches it.
        wordWrap(tb->set);
        break;
    case kSpaces: {
        // The callback runs before the field changes, so the value comes from the text being put
        // in, not from the field. A plain deletion puts in nothing and gives 0, which commit()
        // later brings into range. The first character decides: "4" gives 4, and a non-digit
        // leaves tab_sp unchanged.
        auto *v = static_cast<XmTextVerifyCallbackStruct *>(data);
        if (!v->text || v->text->length == 0)
            tab_sp = 0;
        else if (isdigit(static_cast<unsigned char>(v->text->ptr[0])))
            tab_sp = v->text->ptr[0] - '0';
        break;
    }
    case kMap:
        // Runs each time the dialog pops up, so choices left over from a cancelled session are
        // overwritten before the user can change anything.
        open_br = ed.ind.openBrace;
        close_br = ed.ind.closeBrace;
        lead = ed.ind.leadingTabs;
        trail = ed.ind.trailingTabs;
        style = ed.ind.style;
        in_case = ed.ind.indentCase;
        tab_sp = ed.ind.tabSpaces;
        buf_ent = ed.bufentr;
        break;
    case kOK:
        commit();
        break;
    case kCancel:
        // Cancel puts the controls back to the settings in force. The working copies need no such
        // care, as kMap reloads them at the next opening.
        if (open_br != ed.ind.openBrace || close_br != ed.ind.closeBrace)
            braceColours(ed.ind.openBrace, ed.ind.closeBrace);
        if (lead != ed.ind.leadingTabs) {
            // The last argument, False, keeps the toggle from calling prefsCB, so restoring a
            // button is not taken for a new choice.
            XmToggleButtonSetState(pw.leadT, ed.ind.leadingTabs, False);
            XmToggleButtonSetState(pw.leadF, !ed.ind.leadingTabs, False);
        }
        if (trail != ed.ind.trailingTabs) {
            XmToggleButtonSetState(pw.trailT, ed.ind.trailingTabs, False);
            XmToggleButtonSetState(pw.trailF, !ed.ind.trailingTabs, False);
        }
        if (style != ed.ind.style)
            for (int i = 0; i < 3; i++)
                XmToggleButtonSetState(pw.style[i], ed.ind.style == i, False);
        if (in_case != ed.ind.indentCase) {
            XmToggleButtonSetState(pw.caseT, ed.ind.indentCase, False);
            XmToggleButtonSetState(pw.caseF, !ed.ind.indentCase, False);
        }
        if (tab_sp != ed.ind.tabSpaces)
            setSpacesText(ed.ind.tabSpaces);
        // Restored without a comparison: buf_ent does not follow what is typed, so it cannot tell
        // whether the field was edited.
        setBufentrText(ed.bufentr);
        break;
    case kHelp: {
        std::string h = helpText();
        XmTextSetString(ed.dlg.helpText, h.data());
        showDialog(ed.dlg.help);
        break;
    }
    }
}

Widget label(Widget parent, const char *name, const char *text)
{
    XmString s = xms(text);
    Widget w = XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s, NULL);
    // The label keeps its own copy of the string, so ours is freed here; toggle() and brace() do
    // the same.
    XmStringFree(s);
    return w;
}

Widget row(Widget parent, const char *text)
{
    Widget r = XtVaCreateManagedWidget("row", xmRowColumnWidgetClass, parent, XmNorientation, XmHORIZONTAL, NULL);
    if (text)
        label(r, "label", text);
    return r;
}

Widget toggle(Widget parent, const char *name, const char *text, int code, bool set)
{
    XmString s = xms(text);
    Widget w = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, parent, XmNlabelString, s, XmNset, set,
                                       NULL);
    XmStringFree(s);
    showStateClearly(w);
    // The code travels inside the pointer itself, widened through long, and prefsCB unpacks it the
    // same way.
    XtAddCallback(w, XmNvalueChangedCallback, prefsCB, (XtPointer)(long)code);
    return w;
}

// The box keeps one toggle set at a time, so a click reports two changes to prefsCB: the button
// left and the button chosen.
Widget radio(Widget parent, bool horizontal = false)
{
    Widget r = XmCreateRadioBox(parent, (String) "Radio", nullptr, 0);
    if (horizontal)
        XtVaSetValues(r, XmNorientation, XmHORIZONTAL, NULL);
    XtManageChild(r);
    return r;
}

Widget brace(Widget form, const char *name, const char *text, int code)
{
    XmString s = xms(text);
    Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, form, XmNlabelString, s,
                                       XmNshadowThickness, 1, NULL);
    XmStringFree(s);
    XtAddCallback(w, XmNactivateCallback, prefsCB, (XtPointer)(long)code);
    return w;
}

void separator(Widget parent) { XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, parent, NULL); }

}  // namespace

// Builds the dialog from the settings in ed.ind and returns it unmanaged, so it stays hidden until
// the caller manages it.
Widget createPreferencesDialog(Widget parent, const char *name)
{
    Arg a[2];
    int n = 0;
    XtSetArg(a[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    // OK and Cancel close the dialog by themselves, while Help leaves it open. The brace buttons
    // sit deeper, inside the form, and so do not close it.
    XtSetArg(a[n], XmNautoUnmanage, True); n++;
    Widget d = XmCreatePromptDialog(parent, (String)name, a, n);
    XtVaSetValues(XtParent(d), XmNtitle, "Preferences", NULL);
    // A prompt dialog brings its own text field and label; hiding them leaves the work area and
    // the row of buttons.
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_TEXT));
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_SELECTION_LABEL));
    Widget work = XtVaCreateManagedWidget("work", xmRowColumnWidgetClass, d, XmNorientation, XmVERTICAL, NULL);

    Widget r = row(work, "Indenting mode: ");
    Widget rb = radio(r);
    const char *styleNames[] = {"Style_N", "Style_SM", "Style_SY"}, *styleText[] = {"None", "Smart", "Syntax"};
    for (int i = 0; i < 3; i++)
        pw.style[i] = toggle(rb, styleNames[i], styleText[i], kStyleN + i, ed.ind.style == i);
    separator(work);

    r = row(work, "Bracketing Style:\n");
    Widget f = XtVaCreateManagedWidget("braces", xmFormWidgetClass, r, NULL);
    Widget forL = label(f, "ForLabel", "for (...) ");
    XtVaSetValues(forL, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, NULL);
    // The form draws a small code sample with a button at each possible brace place: open[2]
    // behind the "for", open[0] below it at the left edge, and open[1] below that, indented by 24.
    // A widget must exist before another attaches to it, which fixes the order of creation.
    pw.open[2] = brace(f, "Open3", "{", kOpen3);
    XtVaSetValues(pw.open[2], XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET,
                  XmNleftWidget, forL, NULL);
    pw.open[0] = brace(f, "Open1", "{", kOpen1);
    XtVaSetValues(pw.open[0], XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, forL, XmNleftAttachment,
                  XmATTACH_FORM, NULL);
    pw.open[1] = brace(f, "Open2", "{", kOpen2);
    XtVaSetValues(pw.open[1], XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, pw.open[0], XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 24, NULL);
    Widget dots = label(f, "Label2", ".\n.\n.");
    XtVaSetValues(dots, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, pw.open[1], XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 30, NULL);
    pw.close[0] = brace(f, "Close1", "}", kClose1);
    XtVaSetValues(pw.close[0], XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, dots, XmNleftAttachment,
                  XmATTACH_FORM, NULL);
    pw.close[1] = brace(f, "Close2", "}", kClose2);
    XtVaSetValues(pw.close[1], XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, pw.close[0], XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 24, NULL);
    separator(work);

    r = row(work, "For leading tabs use:  ");
    rb = radio(r);
    pw.leadT = toggle(rb, "Lead_T", "Tabs", kLeadT, ed.ind.leadingTabs);
    pw.leadF = toggle(rb, "Lead_F", "Spaces", kLeadF, !ed.ind.leadingTabs);
    separator(work);
    r = row(work, "For trailing tabs use: ");
    rb = radio(r);
    pw.trailT = toggle(rb, "Trail_T", "Tabs", kTrailT, ed.ind.trailingTabs);
    pw.trailF = toggle(rb, "Trail_F", "Spaces", kTrailF, !ed.ind.trailingTabs);
    separator(work);

    r = row(work, "Number of spaces to use for tabs: ");
    pw.spaces = XtVaCreateManagedWidget("spaces", xmTextFieldWidgetClass, r, XmNcolumns, 1, NULL);
    // Filled before the modify callback is added, so this first text does not run prefsCB.
    setSpacesText(ed.ind.tabSpaces);
    XtAddCallback(pw.spaces, XmNmodifyVerifyCallback, prefsCB, (XtPointer)(long)kSpaces);
    separator(work);

    r = row(work, "Indent case statements?:");
    rb = radio(r, true);
    pw.caseF = toggle(rb, "Case_F", "switch ()\ncase 1:", kCaseF, !ed.ind.indentCase);
    pw.caseT = toggle(rb, "Case_T", "switch ()\n    case 1:", kCaseT, ed.ind.indentCase);
    separator(work);

    r = row(work, "Number of entries in undo buffer: ");
    pw.bufentr = XtVaCreateManagedWidget("bufentr", xmTextFieldWidgetClass, r, XmNcolumns, 3, NULL);
    setBufentrText(ed.bufentr);
    separator(work);

    r = row(work, nullptr);
    pw.wrap = toggle(r, "Wrap", "Use wordwrap", kWrap, false);
    label(work, "label", "Press HELP for lines to put in a defaults file for these preferences.");

    // The popup callback belongs to the dialog's shell, hence the parent; OK, Cancel and Help
    // belong to the box itself.
    XtAddCallback(XtParent(d), XmNpopupCallback, prefsCB, (XtPointer)(long)kMap);
    XtAddCallback(d, XmNokCallback, prefsCB, (XtPointer)(long)kOK);
    XtAddCallback(d, XmNcancelCallback, prefsCB, (XtPointer)(long)kCancel);
    XtAddCallback(d, XmNhelpCallback, prefsCB, (XtPointer)(long)kHelp);

    // Colours and sensitivity are not set when the controls are created, so they are matched to
    // the current settings here, after all the widgets in pw exist.
    braceColours(ed.ind.openBrace, ed.ind.closeBrace);
    syntaxControls(ed.ind.style == kSyntax);
    spacesField(!(ed.ind.leadingTabs && ed.ind.trailingTabs));
    return d;
}

}  // namespace rivuv
