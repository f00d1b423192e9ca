// The find dialog: a search text and the case and whole-word switches,
// handed to the window that opened it (a list, or any window that answers
// FindTarget). It also answers the searching window's two questions: go on
// from the top at the end, and the not-found message. The switches are
// kept in the profile section "Find".
#pragma once

#include "navwidgets/listbox.h"

#include <string>

// A window other than a list that the dialog can search.
class FindTarget {
public:
    virtual ~FindTarget() = default;
    virtual void find_string(const char *text, int caseFlag, int wholeFlag) = 0;
    virtual void repeat_find(const char *text, int caseFlag, int wholeFlag) = 0;
    // Forgets the last hit (after the user chose to go on from the top).
    virtual void reset_find() = 0;
    // Where the last search's hit stands on the screen (x, y, width,
    // height); false when it found nothing or cannot tell. The dialog
    // moves off a hit it would cover.
    virtual bool found_on_screen(int *, int *, int *, int *) { return false; }
};

class Find : public VDialog, public ListFindDialog {
    V_DECLARE_CLASS(Find)
public:
    Find() = default;
    // Builds the dialog, stores itself in *holder and runs modally until
    // cancelled or closed; the opener keeps and deletes it.
    Find(VWindow *parent, VWindow *target, ListFindDialog **holder);
    ~Find() override;
    // The dialog a list's find() opens on the list, kept in *holder (an
    // earlier one there goes first).
    static void openForList(QRKListBox *list, ListFindDialog **holder);

    long find_next(VObject &);
    long cancel_click(VObject &);
    long set_case_flag(VObject &);
    long set_whole_flag(VObject &);
    long field_enter(VObject &);
    bool close() override;
    int enterHit() override;
    int givenFocus() override;
    int free() override;

    int hit_bottom(const char *text) override;
    void not_found() override;
    int case_flag() const override { return case_sensitive; }
    int whole_flag() const override { return whole_word; }
    void save_settings();
    void get_settings();
    // Moves the dialog off a rectangle of the screen it covers (a hit):
    // below it, else above, else beside it, as the screen has room.
    void keep_clear_of(int x, int y, int w, int h);

    VWindow *target = nullptr;
    VEditLine *search_field = nullptr;
    VTextBox *prompt = nullptr;
    VCheckBox *case_box = nullptr;
    VCheckBox *whole_box = nullptr;
    VPushButton *find_next_button = nullptr;
    VPushButton *cancel_button = nullptr;
    int enter_guard = 0;
    int placed_x = 0, placed_y = 0;   // where the dialog was last moved to
    std::string search_text;   // any length the field holds
    int case_sensitive = 0;
    int whole_word = 0;
    int first_search = 1;
    int searches = 0;   // find-next runs so far
};
