/*
 * Attaches the parts the standard frame has made to the edges of its top form. The busy box takes
 * the right corner, the menu bar runs from the left up to it, and the tool bar goes under the menu
 * bar or, without one, at the form's top. Parts that are null are skipped.
 */
#include "toolframe.h"

Widget toolFrameTop(Widget mainForm) { return XtNameToWidget(mainForm, "topForm"); }

Widget toolFrameCreate(int flags)
{
    MotifUserInterface &ui = motifUserInterface;
    Widget mainForm = ui.standardFrameCreate(flags);
    XtVaSetValues(toolFrameTop(mainForm), XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    if (Widget box = ui.busyBox())
        XtVaSetValues(box, XmNwidth, 40, XmNheight, 40, XmNtopAttachment, XmATTACH_FORM,
                      XmNrightAttachment, XmATTACH_FORM, nullptr);
    if (Widget mb = ui.menuBar()) {
        XtVaSetValues(mb, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
        if (ui.busyBox())
            XtVaSetValues(mb, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, ui.busyBox(), nullptr);
    }
    if (Widget tb = ui.toolBar()) {
        XtVaSetValues(tb, XmNorientation, XmHORIZONTAL, XmNleftAttachment, XmATTACH_FORM, nullptr);
        if (ui.menuBar())
            XtVaSetValues(tb, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, ui.menuBar(), nullptr);
        else
            XtVaSetValues(tb, XmNtopAttachment, XmATTACH_FORM, nullptr);
        // Managed last, so the form lays it out with its attachments already set.
        XtManageChild(tb);
    }
    return mainForm;
}
