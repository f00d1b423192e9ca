// The strip above a list (or canvas) with a filter field, whose expression
// goes to the owner on Enter, and a find field that moves the selection to
// the first line beginning with what is typed (type-ahead).
#pragma once

#include "navwidgets/listbox.h"

#include <string>

// A canvas the type-ahead can move in when there is no list.
class TypeAheadTarget {
public:
    virtual ~TypeAheadTarget() = default;
    virtual int object_count() = 0;
    // The name of object `index`, or null.
    virtual const char *get_name(int index) = 0;
    virtual void gotofound(const char *name, int index) = 0;
    virtual void reset_find() = 0;
};

class ReFilterBox : public VShadeControl {
    V_DECLARE_CLASS(ReFilterBox)
public:
    ReFilterBox() : VShadeControl(VFrame(), nullptr, 4) {}
    ReFilterBox(VWindow *parent, const char *text, VObject *client, method filter, int x, int y, int w, int h,
                int has_filter, int has_find, QRKListBox *list, TypeAheadTarget *display = nullptr);
    ReFilterBox(const char *label, VWindow *parent, const char *text, VObject *client, method filter, int x, int y,
                int w, int h, int has_filter, int has_find, QRKListBox *list, TypeAheadTarget *display = nullptr);
    ~ReFilterBox() override;
    void reset_find_text();
    void reset_filter_text();
    long find_text_changed(VObject &);
    long filter_entered(VObject &);
    int enterHit() override;
    int givenFocus() override;
    // The filter text handed to the client (a VString argument).
    VObject *client = nullptr;
    method filter_method = nullptr;
    VFont *box_font = nullptr;
    VTextBox *filter_label = nullptr, *find_label = nullptr;
    VEditLine *filter_field = nullptr, *find_field = nullptr;
    int last_index = 0;
    char *last_typed = nullptr;
    QRKListBox *list = nullptr;
    TypeAheadTarget *display = nullptr;

protected:
    // A shaded panel that holds its labels and fields at their frames.
    void build(Widget parentWidget) override;

private:
    void initialise(const char *label, const char *text, int x, int y, int w, int h, int has_filter, int has_find);
};
