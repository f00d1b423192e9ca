// The navigator's one list control: the kit's list box with indented line
// preparation, a colour per line, marker characters, searching through the
// find dialog's questions, an owner window for pop-up menus, Enter and
// Escape buttons and the list font from the profile. The lines live only in
// the kit list; indices count from 0, Motif positions from 1.
#pragma once

#include <navbase/gstring.h>
#include <navbase/regexpr.h>
#include <views/vdialog.h>
#include <views/vdraw.h>

#include <string>
#include <vector>

class QRKListBox;

// The placeholder line of an empty list window (five spaces).
extern const char BlankListBoxLine[];

// What a search asks of the find dialog that started it. The dialog owns
// the answers: whether to go on from the top, the not-found message, and
// its case and whole-word switches.
class ListFindDialog {
public:
    virtual ~ListFindDialog() = default;
    // Non-zero: continue from the first line.
    virtual int hit_bottom(const char *text) = 0;
    virtual void not_found() = 0;
    virtual int case_flag() const = 0;
    virtual int whole_flag() const = 0;
};

// Owner windows of list boxes; the kind decides which pop-up menu the right
// button opens.
enum ListOwnerKind {
    OwnerNone = 0,
    OwnerSourceView = 1,
    OwnerFileInfo = 2,
    OwnerModuleInfo = 3,
    OwnerMethodInfo = 4,
    OwnerClassInfo = 5,
    OwnerFilterReport = 6,
    OwnerDataView = 7,
    OwnerLoadInfo = 8,
    OwnerObjectInfo = 9,
    OwnerClusterInfo = 10,
    OwnerProjectInfo = 11,
    OwnerSymbolInfo = 12,
    OwnerDataInfo = 13,
    OwnerFindInFileInfo = 14,
    OwnerMessageView = 15,   // the panes of a message view (calls, senders, receivers)
};

// What a list box asks of the window that owns it. Each owner window
// answers for itself (the list never names the owner's class); the
// defaults are those of a window with no sub-string selection and no
// pending moves.
class ListBoxOwner {
public:
    virtual ~ListBoxOwner() = default;
    // The right button on line `line` of `list` (its top row `lineTop` in
    // the list's window, the pointer at sx, sy on the screen): the owner
    // prepares and opens its pop-up menu for the line, or decides not to.
    virtual void list_popup(QRKListBox *list, int line, int lineTop, int sx, int sy) = 0;
    // Non-zero while the right button must do nothing (a source view whose
    // traced run has not stopped).
    virtual int popup_blocked(QRKListBox *) { return 0; }
    // Non-zero when presses and drags in the list choose sub-strings of
    // its lines (the active source view).
    virtual int selects_sub_strings(QRKListBox *) { return 0; }
    // Moves of an entry of the list (the project window): whether one is
    // pending, completing it at a line, ending it, and the move cursor.
    virtual int moving(QRKListBox *) { return 0; }
    virtual void complete_move(QRKListBox *, int) {}
    virtual void reset_move(QRKListBox *) {}
    virtual void set_move_cursor(int) {}
};

class QRKListBox : public VListBox {
public:
    // x, y, width and height as fractions of the parent's size.
    QRKListBox(float x, float y, float w, float h, VWindow *parent, int indentation = 0, int selectionMethod = 0,
               int spare = 0);
    // The same in pixels.
    QRKListBox(int x, int y, int w, int h, VWindow *parent, int indentation = 0, int selectionMethod = 0,
               int spare = 0);
    // The class registry's factory: no parent, no frame.
    QRKListBox();
    ~QRKListBox() override;
    QRKListBox(const QRKListBox &) = delete;
    QRKListBox &operator=(const QRKListBox &) = delete;
    VClass *iam() const override;
    int free() override;
    void initialise(VWindow *parent, int indentation, int selectionMethod, int spare);

    // Lines. Texts are changed in place: newlines become carriage returns.
    // A null text adds nothing.
    int appendString(char *text, int indent = 1, const VColor *colour = nullptr);
    // A log's list: made taller, it shows earlier lines above its last one
    // rather than blank room below it.
    void fillUpwardsAtResize();
    int appendString(GString *text, int indent = 1, const VColor *colour = nullptr);
    void insertString(char *text, int index, const VColor *colour = nullptr);
    void insertString(GString *text, int index, const VColor *colour = nullptr);
    int QRKinsertString(char *text);
    int QRKinsertString(GString *text);
    void replaceString(char *text, int index, const VColor *colour = nullptr);
    void replaceString(GString *text, int index, const VColor *colour = nullptr);
    // The prepared line (a new VString, the caller's).
    VString *prepare_str(char *text, int indent);
    // A view of line `index` (shared by every list box: valid until the next
    // getline on any of them), or null.
    virtual GString *getline(int index);
    int getindex(const char *text);
    // True for a list of no lines, of the blank line alone or of the notice
    // alone.
    int effectively_empty();
    // A list that holds nothing says why on its one line ("No class matches
    // ..."), where the user looks after a filter: the line stands for no
    // record, so the pop-up and the commands find the list empty.
    void show_empty_notice(const std::string &text);
    void set_indentation(int n) { indentation = n; }
    void hide_updates(int on);
    void clearselection() {}

    // Colours: the line keeps its text and takes the colour's foreground.
    void colourString(const VColor *colour, int index);
    void colourStringNoSync(const VColor *colour, int index);

    void place_marker(char marker, int index, int column, const VColor *colour);
    void place_marker(char marker, int index) { place_marker(marker, index, 0, nullptr); }
    void place_marker(char marker, int index, const VColor *colour) { place_marker(marker, index, 0, colour); }
    void place_marker(char marker, int index, int column) { place_marker(marker, index, column, nullptr); }

    // Selection and scrolling: positions from 1, indices from 0.
    void set_to_top();
    void set_to_bottom();
    void selectPos(int position);
    void setPos(int position);
    int get_top_index();
    void selectItem(int index, bool noScroll = false) override;
    void selectIndividualItem(int index) { selectItem(index); }
    int selected(int index);
    int multiple_selection();
    void set_selection_method(int method);

    // Owner and keys.
    void allow_popup_menu(VWindow *owner, int kind);
    void set_enter_button(VButton *b) { enter_button = b; }
    void set_escape_button(VButton *b) { escape_button = b; }
    int enterHit() override;
    int escapeHit() override;
    int resized(int, int) override { return 0; }
    // The owner's answers, when the owner window gives them (else null).
    ListBoxOwner *listOwner() const;
    // Whether the program under study runs: the pointer then changes
    // nothing in the list. Set by the display manager when it is made.
    static int (*applicationRunning)();

    // The pointer. Positions are in the list's window; line indices from 0.
    // The screen position of the pointer.
    void getxy(int *x, int *y);
    // Keeps a position relative to the window on the screen.
    void checkscreen(int *x, int *y);
    // The line under row y (may lie past the last line) and its top and
    // bottom rows; `select` makes it the one selected line.
    virtual int getLineFromPoint(int x, int y, int *top, int *bottom, int select);
    // The line and character under (x, y) and the character's cell; both
    // -1 when no line is selected, the character -1 past the text.
    virtual void lineAndCharAt(int x, int y, int *line, int *chr, int select, int *charLeft, int *lineTop,
                               int *charRight, int *lineBottom);
    int calcScrollOffset();
    // The height of a line in the list font: its tallest logical box, or
    // its tallest ink box when the Japanese profile switch `inkKey` (or,
    // for `fallbackKey`, that one) asks for it.
    int lineHeight(const char *inkKey, const char *fallbackKey = nullptr);
    int mouseDn(int x, int y) override;
    int mouseMv(int x, int y, int buttons) override;
    int mouseUp(int x, int y) override;
    int mouseDbl(int x, int y) override;
    int rmouseDn(int x, int y) override;
    int mouseEnter(int state) override;
    int mouseExit(int state) override;

    // Fonts.
    void set_font(const char *face, int size);
    static const char *default_fontname();
    static int default_fontsize();
    // The height of a line of a list in the default font (as set_font
    // chooses it), for windows that open showing a number of lines.
    static int default_line_height();
    // The size a list window opens at by default: `rows` lines of its
    // list in the default font beside `chrome` pixels of bars and boxes,
    // and `width` pixels wide.
    static void roomy_size(int rows, int chrome, int width, int *w, int *h);
    // The width a list window opens at to show each of `lines` whole in
    // the default font beside the list's scroll bar and frame: `width`, or
    // more when a line needs it (the screen cuts it later).
    static int width_for_lines(int width, const std::vector<std::string> &lines);
    // What a list window holds besides its list, at most: the menu bar,
    // a tool bar, two filter boxes and the list's scroll bar and frame.
    static constexpr int kListChrome = 210;
    virtual int getStringLengthInPixels(const char *text, int length);
    virtual void scale_horiz(const char *text);

    // Find.
    void find();
    virtual void find_string(const char *text, int caseFlag, int wholeFlag);
    void repeat_find(const char *text, int caseFlag, int wholeFlag);
    void repeat_find();
    void gotofound(int index);
    void reset_find();
    void kill_find();
    virtual void search(int start, const char *text, int caseFlag, int wholeFlag);
    static void lower_case(const char *from, char *to);
    ListFindDialog *&findDialog() { return find_dialog; }

    // Sub-strings chosen in the source view.
    void set_single_selected_sub_string(const char *text, int n);
    void set_double_selected_sub_string(const char *text, int n);
    const char *single_selected_sub_string() const { return single_selected_sub_string_; }
    const char *double_selected_sub_string() const { return double_selected_sub_string_; }
    void delete_single_selected_sub_string();
    void delete_double_selected_sub_string();

    int popup_allowed = 0;
    VButton *enter_button = nullptr;
    VButton *escape_button = nullptr;
    int owner_kind = 0;
    int indentation = 0;
    VWindow *owner = nullptr;
    VFont *list_font = nullptr;
    int widest_line = 0;
    int selection_method = 0;
    char *search_text = nullptr;
    Regexpr matcher;
    int last_found = -1;
    ListFindDialog *find_dialog = nullptr;
    int cell_left = 0, cell_right = 0;
    int anchor_line = -1, anchor_char = -1;
    int scroll_offset = 0;
    // The inverted band of a sub-string drag: left, top, right, bottom.
    int highlight[4] = {0, 0, 0, 0};

protected:
    void build(Widget parentWidget) override;

private:
    bool motifDefaultsSet_ = false;
    std::string empty_notice_;   // the last notice shown (show_empty_notice)
    // While updates are hidden, the redraw a recolouring asks for (select,
    // then deselect all) and the scroll to the bottom wait for the end.
    int hiddenUpdates_ = 0;
    bool deselectPending_ = false, bottomPending_ = false;
    // The list font while a batch measures its lines.
    XtPointer measureFont_ = nullptr;
    XmFontType measureFontType_ = XmFONT_IS_FONT;
    int widthInListFont(const char *text, int length);
    void construct(const VFrame &frame, VWindow *parent, int indentation, int selectionMethod, int spare);
    void setMotifDefaults();
    void colour(const VColor *colour, int index, bool sync);
    void redrawRecoloured(int position);
    bool selectsSubStrings();
    bool pointerMayChange();
    void invertBand(int left, int right);
    static void key(Widget, XtPointer self, XEvent *event, Boolean *);
    // A line selected and scrolled into view may leave the view again
    // when the list is laid out smaller right after (a window opened for
    // the selection grows its horizontal scroll bar once it measures its
    // lines): at the next size change the list brings the line back.
    void keepInViewAtResize(int position);
    static void resized(Widget, XtPointer self, XEvent *event, Boolean *);
    static void filledAtResize(Widget, XtPointer self, XEvent *event, Boolean *);
    int inViewAtResize_ = 0;
    char *single_selected_sub_string_ = nullptr;
    char *double_selected_sub_string_ = nullptr;
};

extern VClass QRKListBoxCls;
