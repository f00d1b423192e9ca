// The base of every list window: a top-level view with optional parts (a
// main list, a second list under a sash, a caption and a tool bar above
// each list, a bar of check boxes, one or two filter boxes, an OK/Cancel
// bar, menus) that the subclass makes and then ties together with
// do_attachments in one fixed stacking order.
#pragma once

#include <navviews/menus.h>
#include <navwidgets/listbox.h>
#include <navwidgets/ltoolbar.h>
#include <navwidgets/refilter.h>
#include <views/vbars.h>

class Info : public VAppView {
    V_DECLARE_CLASS(Info)
public:
    Info();
    Info(VWindow *parent, VObject *displayManager, int kind);
    ~Info() override;
    int free() override { return 1; }   // list windows go only through their owners
    bool close() override;
    int givenFocus() override;

    virtual void doubleclick(int line) { (void)line; }
    virtual void exit(VMenuItem *item) { (void)item; }
    virtual void include_exclude_list(int selected_only, int include) { (void)selected_only, (void)include; }
    virtual int exclude_this_re(char *re) { (void)re; return 1; }
    virtual long okclick(VObject &);
    virtual long cancelclick(VObject &);
    virtual void enable_buttons_and_menus(int enable);
    virtual void clear_filtering();
    virtual void hide_updates(int hide);
    // The function window this list opened at index i (the newest for a
    // negative i); null for a list that opens none, or past the end.
    virtual Info *methinfo(int i) { (void)i; return nullptr; }

    // The tool bars' Include all, Exclude all, Include selected and
    // Exclude selected: `include_exclude_list` with the list's updates held
    // back until it ran; a tour of the assistant waiting for Exclude all or
    // Include selected then hears of it.
    long include_all(VObject &);
    long exclude_all(VObject &);
    long include_selected(VObject &);
    long exclude_selected(VObject &);

    void create_listbox(int kind);
    void create_listbox(VWindow *parent, VObject *dm, int y, int w, int h, int margin, int kind);
    void create_second_listbox(int x, int y, int w, int h, VWindow *parent);
    void create_textbox(VWindow *parent, int x, int y, int w, int h, const char *text, VFont *font);
    void create_second_textbox(VWindow *parent, int x, int y, int w, int h, const char *text, VFont *font);
    ReFilterBox *create_filterbox(const char *label, const char *text, VObject *target, method m, int x, int y, int w,
                                  int find, QRKListBox *list);
    void create_buttonbar(int x, int y, int w, VFont *font);
    void do_attachments();
    void add(const char *text);
    void second_add(const char *text);
    int size_of_list() const { return list ? list->count() : 0; }
    int second_size_of_list() const { return second_list ? second_list->count() : 0; }
    void set_popup_line(int line) { popup_line = line; }
    static void checkpos(int *x, int *y, int w, int h);
    long listDefault(VObject &);
    // The main list's find dialog and its repeat, for the menus.
    long list_find(VObject &);
    long list_repeat_find(VObject &);

    int popup_line = 0;
    QRKListBox *list = nullptr;
    QRKListBox *second_list = nullptr;
    VObject *display_manager = nullptr;
    LToolBar *toolbar = nullptr;
    LToolBar *second_toolbar = nullptr;
    VToolBar *checkbar = nullptr;
    ReFilterBox *filterbox = nullptr;
    ReFilterBox *second_filterbox = nullptr;
    int list_kind = 0;
    VToolBar *buttonbar = nullptr;   // a bordered panel that holds OK and Cancel
    VPushButton *ok_button = nullptr;
    VPushButton *cancel_button = nullptr;
    VFont *window_font = nullptr;
    VSash *sash = nullptr;
    VTextBox *textbox = nullptr;
    VTextBox *second_textbox = nullptr;
    VizoMenuCollection *menus = nullptr;
};
