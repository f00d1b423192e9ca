/*
 * Wraps Motif's multiple-selection list, scroll bar and combo box as controls. The scroll bar and
 * combo box register static callbacks with the control as client data; these recover the control
 * and lead to fire, which tells its client. The scroll bar's range and position and the combo
 * box's text are also kept in members, so they can be set and read without a widget. Indices here
 * count from 0, while Motif's list positions count from 1.
 */
#include "views/vdialog.h"
#include <algorithm>

#include <Xm/List.h>
#include <Xm/ComboBox.h>
#include <Xm/ScrollBar.h>
#include <Xm/TextF.h>

V_DEFINE_ABSTRACT(VMultiListBox, VListBox)
V_DEFINE_ABSTRACT(VScrollBar, VControl)
V_DEFINE_ABSTRACT(VComboBox, VControl)

// Multiple-selection lists.

VMultiListBox::VMultiListBox(const VFrame &frame, VWindow *parent, const char *name, long style)
    : VListBox(frame, parent, name, style)
{
    // Made by the base before this class existed: set the policy now.
    if (list())
        XtVaSetValues(list(), XmNselectionPolicy, XmMULTIPLE_SELECT, NULL);
}

// Serves a list made after construction. While the base constructor runs, a virtual call reaches
// VListBox::build instead, so the constructor above covers that case.
void VMultiListBox::build(Widget parentWidget)
{
    VListBox::build(parentWidget);
    XtVaSetValues(list(), XmNselectionPolicy, XmMULTIPLE_SELECT, NULL);
}

std::vector<int> VMultiListBox::selectedIndices() const
{
    std::vector<int> out;
    int *pos = nullptr, n = 0;
    // Motif allocates pos only when something is selected, so the free belongs inside this branch.
    // Positions 1 and 3 come out as 0 and 2.
    if (list() && XmListGetSelectedPos(list(), &pos, &n)) {
        for (int i = 0; i < n; i++)
            out.push_back(pos[i] - 1);
        XtFree(reinterpret_cast<char *>(pos));
    }
    return out;
}

int VMultiListBox::selectedCount() const { return int(selectedIndices().size()); }

void VMultiListBox::selectAll(bool on)
{
    if (!list())
        return;
    if (!on) {
        XmListDeselectAllItems(list());
        return;
    }
    // Lines already selected are skipped, as selecting one again can toggle it off under the
    // multiple policy. False keeps the list's callbacks from running.
    for (int i = 0, n = count(); i < n; i++)
        if (!XmListPosSelected(list(), i + 1))
            XmListSelectPos(list(), i + 1, False);
}

// Scroll bars.

VScrollBar::VScrollBar(const VFrame &frame, VWindow *parent, const char *name, long style)
    : VControl(frame, parent, name, style)
{
    realizeIfParentMade();
}

void VScrollBar::build(Widget pw)
{
    Arg a[2];
    int n = 0;
    XtSetArg(a[n], XmNorientation, (style_ & StyleVertical) ? XmVERTICAL : XmHORIZONTAL), n++;
    Widget w = XmCreateScrollBar(pw, const_cast<char *>(getName()), a, n);
    // Motif calls the value-changed list for a step or page move only when that move has no
    // callback of its own, so one action reaches changed once.
    XtAddCallback(w, XmNvalueChangedCallback, changed, this);
    XtAddCallback(w, XmNincrementCallback, changed, this);
    XtAddCallback(w, XmNdecrementCallback, changed, this);
    XtAddCallback(w, XmNpageIncrementCallback, changed, this);
    XtAddCallback(w, XmNpageDecrementCallback, changed, this);
    XtAddCallback(w, XmNtoTopCallback, changed, this);
    XtAddCallback(w, XmNtoBottomCallback, changed, this);
    XtAddCallback(w, XmNdragCallback, changed, this);
    placeAndManage(w);
    // Done after placeAndManage, when widget_ is set, so that the kept range and position reach
    // the new widget.
    setValues(max_, min_, line_, page_);
}

void VScrollBar::setValues(int max, int min, int line, int page)
{
    // Motif wants min < max, a slider of at least 1 that fits, and the
    // value inside: out-of-range settings are brought into range rather
    // than left to the toolkit's warnings.
    if (max <= min)
        max = min + 1;
    if (page < 1)
        page = 1;
    if (page > max - min)
        page = max - min;
    max_ = max, min_ = min, line_ = line < 1 ? 1 : line, page_ = page;
    // Uses the corrected members: from 0 to 100 with a page of 10 the highest position is 90, so
    // 95 becomes 90.
    pos_ = std::min(std::max(pos_, min_), max_ - page_);
    if (widget_)
        XtVaSetValues(widget_, XmNminimum, min_, XmNmaximum, max_, XmNsliderSize, page_, XmNincrement, line_,
                      XmNpageIncrement, page_, XmNvalue, pos_, NULL);
}

void VScrollBar::setPos(int position)
{
    pos_ = std::min(std::max(position, min_), max_ - page_);
    // With a widget, Motif's notification comes back through changed, which fires; without one,
    // fire is called directly.
    if (widget_)
        XmScrollBarSetValues(widget_, pos_, page_, line_, page_, notify_ ? True : False);
    else if (notify_)
        fire();
}

// Asks the widget because pos_ lags behind during a drag that track ignores.
int VScrollBar::getPos() const
{
    int v = pos_;
    if (widget_)
        XtVaGetValues(widget_, XmNvalue, &v, NULL);
    return v;
}

void VScrollBar::changed(Widget, XtPointer self, XtPointer data)
{
    auto *s = static_cast<VScrollBar *>(self);
    auto *cb = static_cast<XmScrollBarCallbackStruct *>(data);
    if (cb->reason == XmCR_DRAG) {
        s->track(cb->value);
        return;
    }
    s->pos_ = cb->value;
    s->fire();
}

// With tracking_ off the client hears nothing until the drag ends, when Motif reports the value as
// changed.
void VScrollBar::track(int position)
{
    if (!tracking_)
        return;
    pos_ = position;
    fire();
}

// Combo boxes.

VComboBox::VComboBox(const VFrame &frame, VWindow *parent, const char *name, long style)
    : VControl(frame, parent, name, style)
{
    realizeIfParentMade();
}

void VComboBox::build(Widget pw)
{
    Arg a[2];
    int n = 0;
    XtSetArg(a[n], XmNcomboBoxType, XmDROP_DOWN_COMBO_BOX), n++;
    Widget w = XmCreateComboBox(pw, const_cast<char *>(getName()), a, n);
    XtAddCallback(w, XmNselectionCallback, chosen, this);
    placeAndManage(w);
}

Widget VComboBox::textField() const
{
    Widget t = nullptr;
    if (widget_)
        XtVaGetValues(widget_, XmNtextField, &t, NULL);
    return t;
}

void VComboBox::addItem(const char *text)
{
    if (!widget_)
        return;
    XmString s = XmStringCreateLocalized(const_cast<char *>(text ? text : ""));
    // Position 0 appends, and False lets equal items be added twice.
    XmComboBoxAddItem(widget_, s, 0, False);
    XmStringFree(s);
}

void VComboBox::clearItems()
{
    Widget list = nullptr;
    if (widget_)
        XtVaGetValues(widget_, XmNlist, &list, NULL);
    if (list)
        XmListDeleteAllItems(list);
}

int VComboBox::count() const
{
    int n = 0;
    if (widget_)
        XtVaGetValues(widget_, XmNitemCount, &n, NULL);
    return n;
}

// The result points into cached_, so the next getText or putText may replace it.
const char *VComboBox::getText()
{
    Widget t = textField();
    if (!t)
        return cached_.gets();
    char *v = XmTextFieldGetString(t);
    cached_.puts(v);
    XtFree(v);
    return cached_.gets();
}

void VComboBox::putText(const char *text)
{
    cached_.puts(text);
    if (Widget t = textField())
        XmTextFieldSetString(t, const_cast<char *>(text ? text : ""));
}

void VComboBox::selectItem(int i)
{
    if (!widget_ || i < 0 || i >= count())
        return;
    XmStringTable items = nullptr;
    // The table belongs to the widget and must not be freed here.
    XtVaGetValues(widget_, XmNitems, &items, NULL);
    XmComboBoxSelectItem(widget_, items[i]);
    // A choice made by the program tells the client as a user's does; putText does not.
    fire();
}

void VComboBox::chosen(Widget, XtPointer self, XtPointer) { static_cast<VComboBox *>(self)->fire(); }
