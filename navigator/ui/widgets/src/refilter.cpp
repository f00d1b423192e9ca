/*
 * Lays out a box with an optional filter field and an optional find field, tied to a client and to
 * either a list or a canvas. Entering in either field sends the filter text, if there is a filter
 * field, to the client and empties the find field. A change in the find field moves the list or
 * canvas to a text that begins with what was typed. last_typed and last_index hold the last search
 * that succeeded, and the next search starts from them.
 */
#include "navwidgets/refilter.h"

#include "navwidgets/ltoolbar.h"
#include "navwidgets/panel.h"

#include <navkit/navkit.h>

#include <Xm/BulletinB.h>

#include <algorithm>
#include <cstring>

V_DEFINE_CLASS(ReFilterBox, VShadeControl)

ReFilterBox::ReFilterBox(VWindow *parent, const char *text, VObject *client_, method filter, int x, int y, int w,
                         int h, int has_filter, int has_find, QRKListBox *list_, TypeAheadTarget *display_)
    : ReFilterBox(nullptr, parent, text, client_, filter, x, y, w, h, has_filter, has_find, list_, display_)
{
}

ReFilterBox::ReFilterBox(const char *label, VWindow *parent, const char *text, VObject *client_, method filter, int x,
                         int y, int w, int h, int has_filter, int has_find, QRKListBox *list_,
                         TypeAheadTarget *display_)
    : VShadeControl(VFrame(x, y, w, h), parent, 4), client(client_), filter_method(filter), list(list_),
      display(display_)
{
    rebuild(parent);   // the panel that holds the fields, not the base's frame
    initialise(label, text, x, y, w, h, has_filter, has_find);
}

void ReFilterBox::initialise(const char *label, const char *text, int x, int, int, int height, int has_filter,
                             int has_find)
{
    // The controls are given this one font but the box owns it, which is why the destructor
    // deletes it after them.
    box_font = new VFont(global_vizo_fontface, profile_int("Refilt", "fontsize", 12), false, false, 0, 0,
                         pixel_point_size_equal("Refilt", 1));
    int h = height - 8;
    int next = x;
    // Labels as wide as their words, the filter field room for 25 letters
    // of its font (a pattern and a path's last parts), at least 90 pixels.
    auto wide = [&](const char *word) { return std::max(30, box_font->width(word) + 6); };
    const int letter = box_font->width("abcdefghijklmnopqrstuvwxyz") / 26;
    // An alphabet 182 pixels wide gives 7 a letter, so the field is 25 * 7 + 20 = 195 wide. At 2 a
    // letter the sum is only 70 and the minimum of 90 applies.
    const int fieldWidth = std::max(90, 25 * letter + 20);   // and the field's frame and margins
    if (has_filter) {
        const char *shown = label ? label : "Filter";
        int lw = wide(shown);
        filter_label = new VTextBox(VFrame(5, 2, lw, h), this, nullptr, StyleDefault, shown);
        filter_field = new VEditLine(VFrame(lw + 5, 2, fieldWidth, h), this, nullptr, StyleBorder | StyleHorizontal);
        filter_field->putText(text ? text : "*");
        filter_field->uponClick(this, methodOf(ReFilterBox, filter_entered));
        navwidgets::setControlFont(filter_label, box_font);
        navwidgets::setControlFont(filter_field, box_font);
        // Leaves 5 pixels after the filter field: with a label of 40 and a field of 195, the field
        // covers 45 to 240 and the find label starts at 245.
        next = lw + fieldWidth + 10;
    }
    if (has_find) {
        int lw = wide("Find");
        find_label = new VTextBox(VFrame(next, 2, lw, h), this, nullptr, StyleDefault, "Find");
        find_field = new VEditLine(VFrame(next + lw, 2, 90, h), this, nullptr, StyleBorder | StyleHorizontal);
        find_field->uponChange(this, methodOf(ReFilterBox, find_text_changed));
        find_field->uponClick(this, methodOf(ReFilterBox, filter_entered));
        navwidgets::setControlFont(find_label, box_font);
        navwidgets::setControlFont(find_field, box_font);
    }
    // A field grown to hold its font takes the box with it.
    int tallest = h;
    for (VEditLine *f : {filter_field, find_field})
        if (f)
            tallest = std::max(tallest, f->frame().h);
    if (tallest > h) {
        for (VWindow *c : std::initializer_list<VWindow *>{filter_label, filter_field, find_label, find_field})
            if (c)
                c->move(c->frame().x, 2, c->frame().w, tallest);
        // Adds back the 8 that was taken off the height at the top, so the margin around the row
        // stays the same.
        move(frame().x, frame().y, frame().w, tallest + 8);
    }
    // Label and field are created together, so testing the label covers both. The field is
    // attached to the label and so needs it first.
    if (filter_label) {
        filter_label->attachWin(AttachLeft, AttachFrame, 5);
        filter_field->attachWin(AttachLeft, filter_label, AttachWindow, 5);
    }
    if (find_label) {
        if (filter_field)
            find_label->attachWin(AttachLeft, filter_field, AttachWindow, 10);
        else
            find_label->attachWin(AttachLeft, AttachFrame, 5);
        find_field->attachWin(AttachLeft, find_label, AttachWindow, 5);
        find_field->attachWin(AttachRight, AttachFrame, 5);
    } else if (filter_field) {
        filter_field->attachWin(AttachRight, AttachFrame, 5);
    }
    frameChildren(-1, -1, 0);
}

void ReFilterBox::build(Widget pw)
{
    // Zero margins keep the children at the coordinates given to them, and XmRESIZE_NONE stops the
    // bulletin board from resizing itself around them.
    Widget w = XtVaCreateWidget(getName(), xmBulletinBoardWidgetClass, pw, XmNmarginWidth, 0, XmNmarginHeight, 0,
                                XmNresizePolicy, XmRESIZE_NONE, XmNshadowThickness, 1, XmNshadowType,
                                XmSHADOW_ETCHED_IN, NULL);
    placeAndManage(w);
}

ReFilterBox::~ReFilterBox()
{
    delete filter_label;
    delete filter_field;
    delete find_label;
    delete find_field;
    delete[] last_typed;
    delete box_font;
}

void ReFilterBox::reset_find_text()
{
    // With last_typed null the next search starts at index 0, whatever was found before.
    last_index = 0;
    delete[] last_typed;
    last_typed = nullptr;
    if (find_field)
        find_field->putText("");
}

void ReFilterBox::reset_filter_text()
{
    reset_find_text();
    if (filter_field)
        filter_field->putText("*");
}

long ReFilterBox::filter_entered(VObject &)
{
    enterHit();
    return 1;
}

int ReFilterBox::enterHit()
{
    if (filter_field && client && filter_method) {
        // The client gets the filter text before the search memory is cleared. An index remembered
        // from before would mean nothing if the client refills the list in response.
        VString text(filter_field->getText());
        client->perform(filter_method, text);
    }
    if (last_typed) {
        delete[] last_typed;
        last_typed = nullptr;
        last_index = 0;
    }
    if (find_field)
        find_field->putText("");
    return 1;
}

int ReFilterBox::givenFocus()
{
    if (find_field)
        find_field->takeFocus();
    return 1;
}

// Runs on each change of the find field. Shorter text than last time walks back to the start of
// the matching block, other text searches forward, and empty text goes to index 0. A miss moves
// nothing.
long ReFilterBox::find_text_changed(VObject &)
{
    if (!find_field)
        return 1;
    std::string typed = find_field->getText();
    size_t n = typed.size();
    int saved = 0;
    if (list) {
        list->reset_find();
        saved = list->selection_method;
        // The selection method is off while the search moves the list, and the old one is put back
        // at the end. There must be no return between the two points.
        list->set_selection_method(0);
    } else if (display) {
        display->reset_find();
    } else {
        return 1;
    }
    int total = list ? list->count() : display->object_count();
    // The text an index offers: a list line after its indentation, or the
    // canvas object's name.
    auto textAt = [&](int i) -> std::string {
        if (list) {
            GString *g = list->getline(i);
            std::string t = g ? table_string_of(g) : std::string();
            // With an indentation of 2, "  Foo" is compared as "Foo". A line shorter than the
            // indentation counts as empty.
            return t.size() >= size_t(list->indentation) ? t.substr(size_t(list->indentation)) : std::string();
        }
        const char *name = display->get_name(i);
        return name ? name : "";
    };
    // A case-sensitive prefix test: "Foo" matches "Foobar" but not "Fo" or "foobar". An index out
    // of range never matches, which also covers an empty list.
    auto matches = [&](int i) { return i >= 0 && i < total && textAt(i).compare(0, n, typed) == 0 && textAt(i).size() >= n; };
    int hit = -1;
    if (n == 0) {
        hit = 0;
    } else if (last_typed && n < strlen(last_typed)) {
        // Characters deleted: up to the first line of the block that
        // begins with the shorter text.
        int i = last_index;
        if (matches(i)) {
            int steps = 0;
            // The step count bounds the walk on a canvas, where going round could otherwise
            // continue for ever if every object matched.
            while (matches(i) && steps++ <= total) {
                if (i == 0) {
                    if (list || last_index == 0)
                        break;
                    i = total;   // a canvas goes round
                }
                i--;
                if (!list && i == last_index)
                    break;
            }
            hit = matches(i) ? i : (i + 1) % (total ? total : 1);
        }
    } else {
        // Starts at the last hit itself, not after it, so going from "Fa" to "Fab" stays put if
        // that line still matches. A list stops at its end, while a canvas wraps round until total
        // objects have been tried.
        int start = last_typed ? last_index : 0;
        for (int k = 0, i = start; k < total; k++) {
            if (matches(i)) {
                hit = i;
                break;
            }
            if (++i >= total) {
                if (list)
                    break;
                i = 0;
            }
        }
    }
    if (hit >= 0 && total > 0) {
        if (list)
            list->gotofound(hit);
        else
            display->gotofound(n ? textAt(hit).c_str() : nullptr, hit);
        // Updated only on a hit. If "Fa" was found at 3 and "Fax" is not found, going back to "Fa"
        // searches from 3 again and stays there.
        last_index = hit;
        delete[] last_typed;
        last_typed = new char[n + 1];
        memcpy(last_typed, typed.c_str(), n + 1);
    }
    if (list)
        list->set_selection_method(saved);
    return 1;
}
