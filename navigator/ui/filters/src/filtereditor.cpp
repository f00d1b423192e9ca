/*
 * Shows one filter file as a window of rows and writes it back. open() parses the file, and the
 * constructor puts each slot into a SubFilter; saving runs the other way, from check_data()
 * through write_file(), which collects the rows again. check_data() has to come first, because the
 * used flag it sets decides which rows are written. Leaving goes through close_editor(), which
 * asks about saving if a name or an expression has changed, and a successful save calls
 * close_editor() again to finish. The flags laying_out and constructing hold back the resize
 * methods until the children they move exist.
 */
#include "navfilters/filtereditor.h"
#include "navfilters/filterview.h"

#include "asking.h"

#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navinfo/listwarn.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <navwidgets/icons.h>
#include <navwidgets/ltoolbar.h>
#include <navwidgets/tbars.h>

#include <Xm/List.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include <cstring>

namespace {

const char kSource[] = "filtedit";
const char kGeometry[] = "Filter Editor Size";
constexpr int kBarHeight = 30;
// Row i starts at 50 + 100 * i, so the third one at 250. The 20 pixels between the tool bar's
// lower edge at 30 and the first row hold the labels.
constexpr int kRowTop = 50, kRowHeight = 100;
constexpr int kMinimum = 600;

// The label texts of the four columns, at their places above the rows.
struct Column {
    const char *key;
    int x, w;
};
// The x values repeat those of the fields in SubFilter's constructor. Keep the order:
// move_action_labels() addresses the last two by index.
constexpr Column kColumns[4] = {{"FILTEDIT_NAME_TXT", 12, 52},
                                {"FILTEDIT_EXPRESSION_TXT", 112, 76},
                                {"FILTEDIT_IN_ACTION_TXT", 360, 90},
                                {"FILTEDIT_OUT_ACTION_TXT", 480, 90}};

// The editor's place and size, as it was left last.
VFrame saved_frame()
{
    int x = 0, y = 0, w = 622, h = 616;
    profile_geometry(kGeometry, &x, &y, &w, &h);
    return VFrame(x, y, w, h);
}

// Without an error handler, or if the table has no text for the key, the bare key goes to the
// fault report, so the error is not lost.
void show_error(const char *key)
{
    const GString *text = GStringTables::GetGString(2, key);
    if (error_handler && text)
        error_handler->error_dialog(text);
    else
        report_fault(kSource, __LINE__, "%s", key);
}

}  // namespace

// The place in each group counts: rmouseDn() renames entry 4 of group 0, which has to stay
// remove_entry.
const VizoMenuMethods &ActionsBox::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(ActionsBox, add_action), menuMethod(ActionsBox, remove_action), menuMethod(ActionsBox, break_action),
         menuMethod(ActionsBox, exclude_action), menuMethod(ActionsBox, remove_entry)},
        {menuMethod(ActionsBox, show_tree_view_action), menuMethod(ActionsBox, show_reference_view_action),
         menuMethod(ActionsBox, show_obj_view_action), menuMethod(ActionsBox, show_msg_view_action),
         menuMethod(ActionsBox, show_stack_view_action)},
        {menuMethod(ActionsBox, hide_tree_view_action), menuMethod(ActionsBox, hide_reference_view_action),
         menuMethod(ActionsBox, hide_obj_view_action), menuMethod(ActionsBox, hide_msg_view_action),
         menuMethod(ActionsBox, hide_stack_view_action)},
    };
    return table;
}

// ---- the action lists ------------------------------------------------------------

ActionsBox::ActionsBox(const VFrame &frame, SubFilter *r) : VListBox(frame, r, nullptr, StyleBorder), row(r)
{
    // A short list is shorter than its window: the right button below its
    // lines (in an empty list, anywhere) lands on the window around it.
    if (Widget around = outer(); around && around != list())
        XtAddEventHandler(around, ButtonPressMask, False, pressed_around, this);
}

void ActionsBox::pressed_around(Widget around, XtPointer self, XEvent *event, Boolean *)
{
    auto *box = static_cast<ActionsBox *>(self);
    if (event->type != ButtonPress || event->xbutton.button != Button3 || !box->list())
        return;
    // The press is relative to the surrounding window, but rmouseDn() expects list coordinates, so
    // both origins are taken on the root window. With the window at x 100 and the list at 102, a
    // press at 50 becomes 50 + 100 - 102 = 48.
    Position lx = 0, ly = 0, ax = 0, ay = 0;
    XtTranslateCoords(box->list(), 0, 0, &lx, &ly);
    XtTranslateCoords(around, 0, 0, &ax, &ay);
    box->rmouseDn(event->xbutton.x + ax - lx, event->xbutton.y + ay - ly);
}

ActionsBox::~ActionsBox() { delete menus; }

// Selects the line under the pointer before the menu appears, because the commands later act on
// the selection: a new action goes in front of it and remove_entry() deletes it. A press beside
// the lines leaves nothing selected, so new actions go to the end.
int ActionsBox::rmouseDn(int x, int y)
{
    Widget l = list();
    if (!l)
        return 0;
    int position = filterask::line_at(l, y);
    XmListDeselectAllItems(l);
    // Motif counts list positions from 1, stringAt() from 0; hence the position - 1 below.
    bool onLine = position >= 1 && position <= count();
    if (onLine)
        XmListSelectPos(l, position, False);
    // The pop-up of the press before is over by now.
    delete menus;
    menus = new VizoMenuCollection("actionbx", this, menuMethods());
    if (onLine)
        menus->modifyName(0, 4, stringAt(position - 1).gets());
    filterask::popup_at(menus, 0, l, x, y);
    return 1;
}

int ActionsBox::mouseEnter(int)
{
    change_pointer_for_popup(this, 1);
    return 1;
}

int ActionsBox::mouseExit(int)
{
    change_pointer_for_popup(this, 0);
    return 1;
}

// Puts the new line before the selected one, or last if none is selected. With "stop" selected,
// "add" and "f2" give "add f2" followed by "stop". A null argument leaves the verb alone.
void ActionsBox::handle_action(const char *verb, const char *argument)
{
    std::string text = verb ? verb : "";
    if (argument)
        text += std::string(" ") + argument;
    int selected = selectedIndex();
    if (selected >= 0)
        insertString(selected, text.c_str());
    else
        appendString(text.c_str());
}

// A dialog that input() reports as not confirmed leaves the list as it was.
void ActionsBox::name_action(const char *verb, const char *title, const char *prompt)
{
    std::string name;
    if (filterask::input(title, prompt, "", row ? row->editor : nullptr, &name))
        handle_action(verb, name.c_str());
}

long ActionsBox::add_action(VObject &)
{
    std::string title = table_string(0, "FILTER_NAME_TITLE");
    std::string prompt = table_string(1, "ENTER_FILTER_TXT");
    name_action("add", title.c_str(), prompt.c_str());
    return 1;
}

long ActionsBox::remove_action(VObject &)
{
    name_action("remove", "Filter Name", "Enter filter name:");
    return 1;
}

long ActionsBox::break_action(VObject &) { return handle_action("stop", nullptr), 1; }

long ActionsBox::exclude_action(VObject &) { return handle_action("exclude", nullptr), 1; }

long ActionsBox::remove_entry(VObject &)
{
    int selected = selectedIndex();
    if (selected >= 0)
        deleteString(selected);
    return 1;
}

void ActionsBox::clear() { clearList(); }

// The lines come in list order and without a closing ";", which is added only when the file's text
// is built.
std::vector<std::string> ActionsBox::get_data() const
{
    std::vector<std::string> out;
    for (int i = 0; i < count(); ++i)
        out.push_back(stringAt(i).gets());
    return out;
}

// Appends without clearing first, so a list that already has lines keeps them; the editor fills
// each row once, right after creating it.
void ActionsBox::fill_data(const std::vector<std::string> &actions)
{
    for (const std::string &a : actions)
        appendString(a.c_str());
}

// ---- one row --------------------------------------------------------------------

SubFilter::SubFilter(const VFrame &frame, FilterEditor *e) : VView(frame, e), editor(e)
{
    if (Widget outer = this->outer()) {
        // The row's own window is as large as the row: nothing to scroll.
        XtVaSetValues(outer, XmNshadowThickness, 0, NULL);
        Widget clip = nullptr;
        XtVaGetValues(outer, XmNclipWindow, &clip, NULL);
        if (clip)
            XtAddEventHandler(clip, StructureNotifyMask, False, follow, this);
    }
    name = new VEditLine(VFrame(12, 2, 90, 25), this, nullptr, StyleBorder);
    // The text of a field 25 pixels high: thin margins, or it is cut off.
    if (Widget field = name->widget())
        XtVaSetValues(field, XmNmarginHeight, 1, XmNhighlightThickness, 1, NULL);
    // New margins can change the height the field wants, so its frame is set once more.
    name->move(12, 2, 90, 25);
    expression = new VTextEditor(VFrame(112, 2, 240, 73), this, nullptr, StyleBorder | StyleHScroll | StyleVScroll);
    entry_actions = new ActionsBox(VFrame(360, 2, 105, 73), this);
    return_actions = new ActionsBox(VFrame(480, 2, 105, 73), this);
    std::string initialLabel = table_string(1, "FILTEDIT_INITIAL_TXT");
    initial_box = new VCheckBox(VFrame(12, 30, 70, 22), this, nullptr, StyleAutoToggle, initialLabel.c_str());
    std::string clearLabel = table_string(1, "PUSHBTTN_CLEAR_TXT");
    clear = new VPushButton(VFrame(12, 53, 80, 30), this, nullptr, StyleDefault, clearLabel.c_str());
    // The row's own words in the navigator's global font.
    initial_box->setFont(global_vizo_font);
    clear->setFont(global_vizo_font);
    clear->uponClick(this, methodOf(SubFilter, clear_subfilter));
    // Must stay last: from here on resized() does its work, and it uses the expression and both
    // action lists.
    laying_out = 0;
}

SubFilter::~SubFilter() = default;

// Keeps the drawing area as large as the clip window. The event mask also delivers mapping and
// other structure events, which carry no new size and are dropped.
void SubFilter::follow(Widget clip, XtPointer self, XEvent *event, Boolean *)
{
    if (event->type != ConfigureNotify)
        return;
    auto *row = static_cast<SubFilter *>(self);
    if (Widget area = row->drawingArea())
        XtVaSetValues(area, XmNwidth, Dimension(event->xconfigure.width), XmNheight,
                      Dimension(event->xconfigure.height), NULL);
    (void)clip;
}

// Accepts a row or reports its first error. A row with no name, expression or actions passes as
// unused, whatever its check box says; any other row needs a name. On an error, used keeps its
// former value, so the result must be looked at before the row is written.
int SubFilter::check_data()
{
    std::string n = name->getText(), e = expression->getText();
    if (n.empty() && e.empty() && entry_actions->count() == 0 && return_actions->count() == 0) {
        used = 0;
        return 1;
    }
    if (n.empty()) {
        error_kind = 0;
        show_error("NEED_SUBFILTER_MSG");
        return 0;
    }
    // Adds 1 for "(" and takes 1 off for ")". "(a)(b" ends at 1 and is refused, while "(a)(b)"
    // ends at 0.
    int depth = 0;
    for (char c : e)
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    if (depth != 0) {
        error_kind = 1;
        expression->selectRange(0, 512);
        show_error("EXPR_SYNTAX_ERROR_MSG");
        return 0;
    }
    used = 1;
    return 1;
}

int SubFilter::data_changed() { return name->changed() || expression->changed() ? 1 : 0; }

void SubFilter::reset_changed()
{
    name->setChanged(false);
    expression->setChanged(false);
}

long SubFilter::clear_subfilter(VObject &)
{
    // As the user's own deleting: it counts as a change.
    for (VEditLine *field : {static_cast<VEditLine *>(name), static_cast<VEditLine *>(expression)})
        if (*field->getText()) {
            // Only a field that held text is marked, so clearing an empty row does not lead to a
            // question about saving.
            field->putText("");
            field->setChanged(true);
        }
    entry_actions->clear();
    return_actions->clear();
    initial_box->check(false);
    return 1;
}

int SubFilter::initial() { return initial_box->isChecked() ? 1 : 0; }

std::string SubFilter::get_name() { return name->getText(); }

filterfile::Filter SubFilter::get_data()
{
    filterfile::Filter f;
    f.name = name->getText();
    f.expression = expression->getText();
    f.entry = entry_actions->get_data();
    f.returns = return_actions->get_data();
    f.initial = initial_box->isChecked();
    return f;
}

// The changed marks are reset last, because text loaded from the file is not an edit by the user.
void SubFilter::fill_data(const filterfile::Filter &f)
{
    name->putText(f.name.c_str());
    expression->putText(f.expression.c_str());
    entry_actions->fill_data(f.entry);
    return_actions->fill_data(f.returns);
    initial_box->check(f.initial);
    reset_changed();
}

// Shares the change in size among the fields. Of the added width the expression takes half and
// each action list a quarter: 40 more pixels turn 240 and 105 into 260 and 115, which puts the
// lists at 260 + 122 = 382 and 382 + 115 + 10 = 507.
int SubFilter::resized(int w, int h)
{
    if (laying_out)
        return 0;
    // The differences are taken against the size laid out last, not against the first one, so
    // width and height must be updated at the end of each layout.
    int dw = w - width, dh = h - height;
    int ew = expression->frame().w, eh = expression->frame().h;
    int aw = entry_actions->frame().w, ah = entry_actions->frame().h;
    int entryX, returnX;
    if (dw >= 0 || w >= kMinimum) {
        ew += dw / 2;
        aw += dw / 4;
        entryX = ew + 122;
        returnX = entryX + aw + 10;
    } else {
        // Shrinking below the minimum brings back the starting layout and records 600 as the
        // width. After a shrink to 500, growing to 640 therefore counts as 40 pixels, not 140.
        ew = 240, aw = 105, entryX = 360, returnX = 480;
        w = kMinimum;
    }
    if (dh < 1 || h >= 80) {
        eh += dh;
        ah += dh;
    } else {
        eh = ah = 73;
        h = 80;
    }
    // A large shrink can take a size to zero or below, such as 73 - 80 = -7, and a widget needs at
    // least one pixel.
    ew = std::max(ew, 1), aw = std::max(aw, 1), eh = std::max(eh, 1), ah = std::max(ah, 1);
    expression->move(112, 2, ew, eh);
    entry_actions->move(entryX, 2, aw, ah);
    return_actions->move(returnX, 2, aw, ah);
    width = w, height = h;
    if (editor)
        editor->move_action_labels(entryX, returnX);
    return 1;
}

// ---- the editor -----------------------------------------------------------------

FilterEditor *FilterEditor::open(FilterView *owner, const std::string &path, int mode)
{
    // Stays empty unless mode is 1 and the file can be read; the editor then opens with blank
    // rows, even after a reading error.
    filterfile::File content;
    if (mode == 1) {
        std::string text;
        if (!filterfile::read_whole(path, &text)) {
            if (error_handler)
                error_handler->cannot_access_file(path.c_str(), 1, 1);
            else
                report_fault(kSource, __LINE__, "cannot read %s", path.c_str());
        } else {
            // Asked before anything is built, since read() keeps no more than kSlots filters and a
            // later save would write only those. Any answer but yes gives the caller a null
            // pointer.
            if (filterfile::brace_blocks(text) >= 6 &&
                filterask::question("TOO_MANY_SUBFILTERS_TITLE", "EDIT_ANYWAY_MSG", owner, false, true) !=
                    filterask::kYes)
                return nullptr;
            content = filterfile::read(text);
        }
    }
    set_motif_resource(20);
    // The editor ends its own life through deleteLater() in close_editor(), so a caller must not
    // count on the pointer after a close.
    return new FilterEditor(owner, path, mode, content);
}

FilterEditor::FilterEditor(FilterView *o, const std::string &p, int m, const filterfile::File &content)
    : VAppView(saved_frame(), StyleCloseBox | StyleSizable | StyleMaximize | StyleMinimize | StyleCaption), path(p),
      owner(o), mode(short(m)), comments(content.comments)
{
    const VFrame at = saved_frame();
    const int w = at.w, h = at.h;
    set_title();
    if (outer())
        XtVaSetValues(outer(), XmNminWidth, kMinimum, XmNminHeight, kMinimum, NULL);
    for (int i = 0; i < 4; ++i) {
        std::string label = table_string(1, kColumns[i].key);
        labels[i] = new VTextBox(VFrame(kColumns[i].x, kBarHeight, kColumns[i].w, 20), this, nullptr, StyleDefault,
                                 label.c_str());
        labels[i]->setFont(global_vizo_font);
    }
    int ch = h, cw = w;
    clientSize(&cw, &ch);
    client_height_ = ch > 0 ? ch : h;
    // A double, because the divisions below would give 0 in whole numbers. At a client height of
    // 616 the second row starts at 150 / 616, about 0.24, and takes about 0.16 of the height, so
    // the rows grow with the window.
    const double H = client_height_;
    for (int i = 0; i < filterfile::kSlots; ++i) {
        set_motif_resource(112);
        rows[i] = new SubFilter(VFrame(VRatio(0), VRatio((kRowTop + kRowHeight * i) / H), VRatio(1.0),
                                       VRatio(kRowHeight / H)),
                                this);
        rows[i]->fill_data(content.slots[i]);
    }
    tool_bar = new OKVToolBar;
    tool_bar->frame = VFrame(0, 0, w, kBarHeight);
    tool_bar->setup_data();
    tool_bar->create(this);
    tool_bar->bind(this, {{"OKVOkBtn", methodOf(FilterEditor, ok_editor)},
                          {"OKVCancelBtn", methodOf(FilterEditor, cancel_editor)}});
    frameChildren(-1, -1, 0);
    if (owner)
        owner->editor_opened(this);
    // The function holds this pointer, so the destructor has to withdraw it with
    // forget_at_ending().
    keep_at_ending(this, [this] {
        if (!isHidden())
            save_profile_geometry(this, kGeometry);
    });
    // Cleared before show(), so that size changes from showing the window already reach the tool
    // bar.
    constructing = 0;
    show();
    if (view_icons)
        view_icons->setIconForView(this, 13);
    if (vizo_for_japanese() && outer())
        AllowForJFEP(outer(), 1);
}

FilterEditor::~FilterEditor()
{
    forget_at_ending(this);
    if (owner)
        owner->editor_gone(this);
    if (!isHidden())
        save_profile_geometry(this, kGeometry);
    hide();
    delete tool_bar;
}

void FilterEditor::set_title() { setTitle(list_window_title("FILTER_EDITOR_TITLE", path).c_str()); }

// Stops at the first bad row, so the user gets one message at a time. Rows after it have not been
// checked and their used flags may be out of date.
int FilterEditor::check_data()
{
    for (SubFilter *r : rows)
        if (!r->check_data())
            return 0;
    return 1;
}

// Tries until a write succeeds or the user picks no other file. The text is built once, so each
// attempt writes the same content.
bool FilterEditor::write_file()
{
    filterfile::File file;
    file.comments = comments;
    // Unused rows leave no trace in the file. With only rows 0 and 2 in use, the next reading puts
    // them into slots 0 and 1.
    for (int i = 0; i < filterfile::kSlots; ++i)
        if (rows[i]->used)
            file.slots[i] = rows[i]->get_data();
    const std::string text = filterfile::text_of(file);
    for (;;) {
        std::string target = owner ? owner->full_filter_filename(path.c_str()) : path;
        int err = filterfile::write_replacing(target, text);
        if (err == 0) {
            // Only a new filter saved in the view's own directory joins its list. create_file()
            // then sets mode to 1, so a later save does not add it twice.
            if (mode == 0 && owner && filterfile::directory_of(target) == owner->filter_directory())
                owner->add_file(target.c_str());
            return true;
        }
        report_fault(kSource, __LINE__, "cannot write %s: %s", target.c_str(), strerror(err));
        if (error_handler)
            error_handler->cannot_access_file(target.c_str(), 3, 1);
        char dir[2048] = "";
        profile_string("FilterView", "filt_dir", "", dir, sizeof dir);
        std::string start = filterfile::joined(dir, "*.flt");
        std::string chosen = filterask::choose_file(start, "*.flt", "SAVE_FILTER_AS_TITLE", "SELECT_FILTER_TXT", this);
        if (chosen.empty())
            return false;
        // The chosen name replaces the path for good: the next attempt, the title and the reload
        // all use it.
        path = filterfile::completed_name(chosen);
    }
}

int FilterEditor::create_file()
{
    if (!check_data())
        return 0;
    if (!write_file())
        return 0;
    set_title();
    mode = 1;
    // Has to precede close_editor(), which would otherwise find the rows still changed and ask
    // about saving again.
    for (SubFilter *r : rows)
        r->reset_changed();
    close_editor();
    return 1;
}

// Returns 1 if the caller may go on closing. 0 means stop: the user backed out, the save failed,
// or it succeeded and has already closed the editor.
int FilterEditor::save_changes()
{
    bool changed = false;
    for (SubFilter *r : rows)
        changed = changed || r->data_changed();
    if (!changed)
        return 1;
    switch (filterask::question("SAVE_TITLE", "SAVE_CHANGES_MSG", this, true, false)) {
    case filterask::kYes:
        // Saving closes the editor itself (and reloads the filter again).
        create_file();
        return 0;
    case filterask::kNo:
        return 1;
    default:
        return 0;
    }
}

// Can be entered again from within itself: after a yes, save_changes() runs create_file(), whose
// inner call finds no changes and does the closing. The outer call then gets 0 and returns.
void FilterEditor::close_editor()
{
    if (closing_)
        return;
    // The engine holds what the file says now.
    if (owner)
        owner->reload_filter(path.c_str());
    if (!save_changes() || closing_)
        return;
    closing_ = true;
    hide();
    // Deletion is put off because this runs inside the object's own callbacks, which still have to
    // return through it.
    deleteLater();
}

long FilterEditor::cancel_editor(VObject &)
{
    close_editor();
    return 1;
}

// The window manager's close: the editor goes when it decides to, itself.
bool FilterEditor::close()
{
    close_editor();
    return false;
}

// Only the tool bar needs moving by hand, as it has a fixed height; the rows were given their
// places as ratios.
int FilterEditor::resized(int w, int h)
{
    if (constructing)
        return 0;
    if (tool_bar && tool_bar->window())
        tool_bar->window()->move(0, 0, w, kBarHeight);
    (void)h;
    return 1;
}

// Called from a row's layout with x values inside that row. They fit the editor unchanged because
// the rows begin at its left edge.
void FilterEditor::move_action_labels(int entryX, int returnX)
{
    if (labels[2])
        labels[2]->move(entryX, kBarHeight, labels[2]->frame().w, labels[2]->frame().h);
    if (labels[3])
        labels[3]->move(returnX, kBarHeight, labels[3]->frame().w, labels[3]->frame().h);
}
