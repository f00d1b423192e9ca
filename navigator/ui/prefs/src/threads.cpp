/*
 * Shows one row of view switches, an exclude box and a colour for each usable thread, and carries
 * the edits back to the threads, the profile and the display. run_threads_dialog collects the
 * threads, builds the controls, runs the dialog and deletes it. Clicks only raise flags; the boxes
 * themselves are read when OK or Apply calls savesettings, which stores each row and sends the
 * include and exclude requests. The flags then decide whether the display is redrawn and which
 * views are named in that redraw. create_controls has to run before the dialog does, since the
 * save relies on the widgets it makes.
 */
#include "prefs/threads.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appdb/apthread.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navdisplay/displrecs.h>
#include <navkit/navkit.h>
#include <navwidgets/dialogbuttons.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/ltoolbar.h>
#include <views/vcollect.h>
#include <views/vdraw.h>
#include <views/vprint.h>
#include <views/vnotifier.h>

#include <cstring>

extern VClass VDialogCls;
V_DEFINE_CLASS(Threads, VDialog)

namespace {
const char kPosition[] = "Threads dialog";
const char kThreadsSection[] = "threads";

// The label of each colour names the colour it sets: the box's "Yellow"
// draws the thread in yellow.
const char *const kLabelOf[][2] = {
    {"black", "COL_BLACK_TXT"},
    {"red", "COL_RED_TXT"},
    {"blue", "COL_BLUE_TXT"},
    {"green", "COL_GREEN_TXT"},
    {"magenta", "COL_MAGENTA_TXT"},
    {"cyan", "COL_CYAN_TXT"},
    {"navy blue", "COL_NAVYBLUE_TXT"},
    {"dark green", "COL_DARKGREEN_TXT"},
    {"dark slate gray", "COL_DARKSLATEGREY_TXT"},
    {"turquoise", "COL_TURQUOISE_TXT"},
    {"sky blue", "COL_SKYBLUE_TXT"},
    {"pale green", "COL_PALEGREEN_TXT"},
    {"light gray", "COL_LIGHTGREY_TXT"},
    {"gray", "COL_GREY_TXT"},
    {"yellow", "COL_YELLOW_TXT"},
    {"white", "COL_WHITE_TXT"},
};

// The colour a thread is drawn in: its own, else its default one.
std::string colour_of(ApplicationThread *t)
{
    const char *own = t->get_colour_name();
    return own && own[0] ? own : t->default_colour();
}

bool has_appini() { return appinfo && appinfo->get_appini() && appinfo->get_appini()[0]; }

// What the first column and the show box call a thread.
const char *thread_word_key(const char *process, const char *task, const char *thread)
{
    // Process support wins over task support, and thread is the fallback when neither is reported.
    if (ApplicationThread::process_support())
        return process;
    if (ApplicationThread::task_support())
        return task;
    return thread;
}
}  // namespace

const std::vector<ThreadColourChoice> &thread_colour_choices()
{
    // In the order of the thread settings' colour table; a name the table
    // does not hold is left out rather than offered under a wrong label.
    static const std::vector<ThreadColourChoice> choices = [] {
        // Filled once, on the first call, and shared by the combo boxes and by savesettings, so
        // both work from the same list. Names are compared exactly, including case.
        std::vector<ThreadColourChoice> c;
        for (int i = 0; i < int(sizeof kLabelOf / sizeof *kLabelOf); ++i) {
            const char *name = ApplicationThread::colour_str(i);
            for (auto &pair : kLabelOf)
                if (strcmp(pair[0], name) == 0)
                    c.push_back({pair[1], name});
        }
        return c;
    }();
    return choices;
}

Threads::Threads() = default;

// Stores its arguments and sets the title, but makes no child widgets. The thread pointers are
// borrowed and are not deleted here; db may be null, in which case savesettings asks for ApplBase.
Threads::Threads(VWindow *parent, DisplayMgr *dm, const char *title, std::vector<ApplicationThread *> settings,
                 ApplicationDatabase *db)
    : VDialog(VFrame(100, 100, kWidth, kHeight), parent, nullptr,
              StyleSizable | StyleCloseBox | StyleCaption | StyleHidden),
      dm_(dm), db_(db), settings_(std::move(settings))
{
    if (title)
        setTitle(title);
}

Threads::~Threads() { hide(); }

int Threads::free()
{
    // The object must come from new, and nothing may touch it after this call.
    delete this;
    return 1;
}

int Threads::enterHit()
{
    // The argument is ignored by okclick, so the dialog passes itself. The result is 1 even when
    // the save was refused and the dialog stays open.
    okclick(*this);
    return 1;
}

void Threads::create_controls()
{
    realize();
    font_ = std::make_unique<VFont>(global_vizo_fontface, 12, false, false, 0, 0,
                                    pixel_point_size_equal("ThreadTitle", 1));
    // Ten titles staggered over three lines so that neighbours do not
    // overlap.
    const struct {
        const char *key;
        // Titles on the same line start at least one width apart: at y 8 they begin at 130, 220
        // and 310, each 90 wide, so 130 + 90 just reaches the next.
        VFrame frame;
    } headings[] = {
        {thread_word_key("TC_PROCESS_TXT", "TC_TASK_TXT", "TC_THREAD_TXT"), VFrame(24, 48, 80, 16)},
        {"TC_REFERENCE_TXT", VFrame(130, 8, 90, 16)},
        {"TC_CREATION_TXT", VFrame(160, 28, 90, 16)},
        {"TC_ORDERED_TXT", VFrame(190, 48, 90, 16)},
        {"TC_MESSAGE_TXT", VFrame(220, 8, 90, 16)},
        {"TC_STACK_TXT", VFrame(250, 28, 90, 16)},
        {"TC_FULL_STACK_TXT", VFrame(280, 48, 90, 16)},
        {"TC_CLUSTER_TXT", VFrame(310, 8, 90, 16)},
        {"TC_EXCLUDE_TXT", VFrame(340, 28, 90, 16)},
        {"TC_COLOR_TXT", VFrame(380, 48, 90, 16)},
    };
    for (auto &h : headings)
        new VTextBox(h.frame, this, nullptr, StyleDefault, table_string(1, h.key).c_str());

    const auto &choices = thread_colour_choices();
    int y = kFirstRow;
    for (ApplicationThread *t : settings_) {
        // Null entries and threads without an id get no row, so a row number is an index into
        // rows_ and not into settings_. With four settings of which the second is null, the fourth
        // becomes row 2.
        if (!t || !t->thread().id())
            continue;
        // rows_, swatches, names, the eight box columns and colours each gain one entry per pass,
        // so index k means the same thread in all of them. A pass that skipped one push would
        // shift the later rows against each other.
        rows_.push_back(t);
        auto *swatch = new VTextBox(VFrame(4, y + 4, 14, 17), this, nullptr, StyleDefault, "");
        swatches.push_back(swatch);
        names.push_back(new VTextBox(VFrame(24, y, 100, 25), this, nullptr, StyleDefault,
                                     t->thread()->name() ? t->thread()->name() : ""));
        // One entry per box column: the member vector that collects the boxes, the x position, the
        // starting state and the click handler. The exclude box shows the opposite of included().
        const struct {
            std::vector<VCheckBox *> *column;
            int x;
            int on;
            method m;
        } boxes[] = {
            {&references, 135, t->frefview_setting(), methodOf(Threads, referenceclick)},
            {&creations, 165, t->treeview_setting(), methodOf(Threads, creationclick)},
            {&ordereds, 195, t->objview_setting(), methodOf(Threads, orderedclick)},
            {&messages, 225, t->msgview_setting(), methodOf(Threads, messageclick)},
            {&stacks, 255, t->stackview_setting(), methodOf(Threads, stackclick)},
            {&fullstacks, 285, t->fullstackview_setting(), methodOf(Threads, fullstackclick)},
            {&clusters, 315, t->clusterview_setting(), methodOf(Threads, clusterclick)},
            {&excludes, 345, !t->thread()->included(), methodOf(Threads, excludeclick)},
        };
        for (auto &b : boxes) {
            auto *box = new VCheckBox(VFrame(b.x, y, 17, 17), this, nullptr, StyleAutoToggle, "");
            // The state is set before the handler is attached, so filling in the starting value
            // cannot raise a change flag.
            box->check(b.on != 0);
            box->uponClick(this, b.m);
            b.column->push_back(box);
        }
        auto *combo = new VComboBox(VFrame(380, y - 2, 110, 34), this);
        // Stays empty when the thread's colour is not among the choices. savesettings then finds
        // no match for the text and refuses the row until a listed colour is picked.
        std::string shown;
        for (const ThreadColourChoice &c : choices) {
            std::string label = table_string(1, c.label_key);
            combo->addItem(label.c_str());
            if (colour_of(t) == c.name)
                shown = label;
        }
        combo->putText(shown.c_str());
        colours.push_back(combo);
        paint_swatch(rows_.size() - 1);
        // Reached only for threads that got a row, so skipped ones leave no gap.
        y += kRowStep;
    }

    show_box = new VCheckBox(VFrame(24, kHeight - 80, 300, 20), this, nullptr, StyleAutoToggle,
                             table_string(1, thread_word_key("TC_SHOW_PROCESS_SPECIFIERS_TXT",
                                                             "TC_SHOW_TASK_SPECIFIERS_TXT",
                                                             "TC_SHOW_THREAD_SPECIFIERS_TXT"))
                                 .c_str());
    show_box->check(get_showthreads() != 0);
    show_box->uponClick(this, methodOf(Threads, showthreadsclick));
    show_box->attachWin(AttachBottom, AttachFrame, 60);

    bottom_buttons(this, kHeight,
                   {{"PUSHBTTN_OK_TXT", 67, methodOf(Threads, okclick), &ok_button},
                    {"PUSHBTTN_APPLY_TXT", 218, methodOf(Threads, applyclick), &apply_button},
                    {"PUSHBTTN_CANCEL_TXT", 369, methodOf(Threads, cancelclick), &cancel_button}});
    frameChildren();

    int x, y0;
    // getsize yields the stored position, not a size. keepOnScreen may adjust it before the window
    // is moved there.
    getsize(&x, &y0);
    keepOnScreen(&x, &y0, kWidth, kHeight);
    move(x, y0);
}

void Threads::paint_swatch(size_t row)
{
    // 16-bit components from the display's colour database.
    int r = 0, g = 0, b = 0;
    lookup_colour(colour_of(rows_[row]).c_str(), &r, &g, &b);
    // Shifting by 8 keeps the high byte of each component: 65535 becomes 255 and 32768 becomes
    // 128.
    auto brush = std::make_unique<VBrush>(VColor(r >> 8, g >> 8, b >> 8));
    swatches[row]->setBackground(brush.get(), 1);
    // The swatch was handed a raw pointer, so the brush is kept alive in brushes_. Repainting a
    // row adds another brush and leaves the earlier one in place.
    brushes_.push_back(std::move(brush));
}

void Threads::clear_flags()
{
    change = ThreadSettingsChange();
    changed = cluster_changed = colour_changed = exclude_changed = false;
}

// Takes a pointer to a member of ThreadSettingsChange, so one body can serve several columns. The
// flags only go up: ticking a box and unticking it again still counts as a change.
long Threads::viewclick(bool ThreadSettingsChange::*flag)
{
    change.*flag = true;
    changed = true;
    return 1;
}

long Threads::clusterclick(VObject &)
{
    cluster_changed = changed = true;
    return 1;
}

long Threads::excludeclick(VObject &)
{
    // changed is left alone, so excluding a thread leads to requests to the database but does not
    // by itself cause a redraw.
    exclude_changed = true;
    return 1;
}

long Threads::showthreadsclick(VObject &)
{
    // Marks every view flag set in this file, since the specifier setting is shared by all threads
    // and not tied to one column.
    change.reference = change.creation = change.ordered = change.messages = change.stack = change.fullstack = true;
    change.source = true;
    cluster_changed = changed = true;
    return 1;
}

// Returns 1 when all rows were stored and 0 at the first row whose colour is refused. Rows before
// that one keep their new settings; if row 2 of 5 is refused, rows 0 and 1 are stored and rows 3
// and 4 are untouched.
int Threads::savesettings()
{
    const auto &choices = thread_colour_choices();
    VOrdCollect include, exclude;
    int ok = 1;
    for (size_t k = 0; k < rows_.size(); ++k) {
        ApplicationThread *t = rows_[k];
        t->set_frefview_setting(references[k]->isChecked() ? 1 : 0);
        t->set_treeview_setting(creations[k]->isChecked() ? 1 : 0);
        t->set_objview_setting(ordereds[k]->isChecked() ? 1 : 0);
        t->set_msgview_setting(messages[k]->isChecked() ? 1 : 0);
        t->set_stackview_setting(stacks[k]->isChecked() ? 1 : 0);
        t->set_fullstackview_setting(fullstacks[k]->isChecked() ? 1 : 0);
        t->set_clusterview_setting(clusters[k]->isChecked() ? 1 : 0);
        bool excluded = excludes[k]->isChecked();
        if (exclude_changed) {
            // Compares the thread's old state with the box, so it has to come before set_included
            // overwrites that state. An included thread with a ticked box goes to exclude, the
            // reverse goes to include, and an unchanged one to neither. After a refused save, a
            // second try does not list the same thread again.
            if (!t->thread()->included() && !excluded)
                include.add(new VString(t->thread()->name()));
            else if (t->thread()->included() && excluded)
                exclude.add(new VString(t->thread()->name()));
        }
        t->thread()->set_included(excluded ? 0 : 1);

        std::string label = colours[k]->getText() ? colours[k]->getText() : "";
        const ThreadColourChoice *chosen = nullptr;
        for (const ThreadColourChoice &c : choices)
            if (table_string(1, c.label_key) == label)
                chosen = &c;
        // Compared with the colour in effect, so a thread drawn in its default colour is not given
        // one of its own merely because the dialog was saved.
        bool differs = chosen && colour_of(t) != chosen->name;
        // set_colour is called inside this condition and only for a real difference; text matching
        // no label and a colour the thread rejects both end in the same message.
        if (!chosen || (differs && !t->set_colour(chosen->name))) {
            std::string text = table_format(2, "INVALID_COLOR_MSG", label);
            notifier.setCursorForAll(VNotifier::CursorNoEntry);
            if (report_error)
                report_error(text);
            else if (error_handler)   // the label goes in as an argument, never as the format
                error_handler->error_dialog(GStringTables::GetGString(2, "INVALID_COLOR_MSG"), label.c_str());
            else
                report_fault("threads", __LINE__, "%s", text.c_str());
            notifier.restoreCursor();
            ok = 0;
            break;
        }
        if (differs) {
            change.reference = change.creation = change.ordered = change.messages = change.stack =
                change.fullstack = change.source = true;
            cluster_changed = colour_changed = changed = true;
            // Has to follow set_colour, because the swatch is painted from the thread's current
            // colour.
            paint_swatch(k);
        }
        Thread(t).savesettings();
    }
    // The requests go out for the rows handled, also when a later row
    // stopped the save: those threads' settings already say so.
    ApplicationDatabase *db = db_ ? db_ : ApplicationDatabase::ApplBase();
    if (exclude_changed && db) {
        db->IncludeThreads(&include);
        db->ExcludeThreads(&exclude);
    }
    // The strings were made with new above and are released here, after both requests and before
    // the early return, so a refused save frees them too.
    include.freeContents();
    exclude.freeContents();
    if (!ok)
        return 0;
    save_showthreads();
    if (has_appini())
        FlushProfile(appinfo->get_appini());
    return 1;
}

int Threads::get_showthreads()
{
    // Without a profile file the specifiers count as shown, while a file that lacks the entry
    // gives 0.
    if (!has_appini())
        return 1;
    return GetQRKPrivateProfileInt(kThreadsSection, "show", 0, appinfo->get_appini());
}

void Threads::save_showthreads()
{
    // A dialog whose controls were never created has no show_box and counts as off. The running
    // program takes the value even when there is no profile to write it to.
    int on = show_box && show_box->isChecked() ? 1 : 0;
    if (has_appini())
        WriteQRKPrivateProfileString(kThreadsSection, "show", on ? "1" : "0", appinfo->get_appini());
    ApplicationThread::set_show_thread_specifier(on);
}

long Threads::okclick(VObject &)
{
    // The position is kept even if the save is then refused, in which case the dialog stays open
    // with ok_pressed unset.
    savesize();
    if (!savesettings())
        return 1;
    ok_pressed = true;
    endModal();
    // The dialog still exists after endModal, since run_threads_dialog deletes it later. Changes
    // already drawn by Apply are not drawn again, because Apply cleared the flags.
    if (changed && dm_) {
        EggTimerPeriod busy;
        dm_->redraw_for_new_thread_settings(change);
    }
    return 1;
}

long Threads::applyclick(VObject &)
{
    // A refused save leaves the flags up, so the rows already stored are still redrawn after the
    // next successful OK or Apply.
    if (!savesettings())
        return 1;
    if (changed && dm_) {
        notifier.setCursorForAll(VNotifier::CursorBusy);
        {
            // The inner block ends the busy period before the cursor is set below; otherwise its
            // end would come after that.
            EggTimerPeriod busy;
            dm_->redraw_for_new_thread_settings(change);
        }
        // Back to the modal cursor the busy period took from the views.
        dm_->set_cursor(VNotifier::CursorNoEntry);
        notifier.restoreCursor();
    }
    clear_flags();
    return 1;
}

long Threads::cancelclick(VObject &)
{
    // Drops only the pending flags. Settings stored by an earlier Apply stay in force.
    clear_flags();
    endModal();
    return 1;
}

void Threads::getsize(int *x, int *y) { profile_position(kPosition, x, y); }

void Threads::savesize() { save_profile_position(this, kPosition); }

int run_threads_dialog(VWindow *parent, DisplayMgr *dm, const std::function<void(Threads *)> &run)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    std::vector<ApplicationThread *> settings;
    if (db) {
        // Brings the thread list up to date before it is counted and copied. Without a database
        // the dialog opens with no rows.
        db->update_threads();
        for (int i = 0; i < db->no_of_threads(); ++i)
            settings.push_back(db->threadAt(i));
    }
    set_motif_resource(103);   // "Threads"
    std::string title = table_string(0, ApplicationThread::process_support() ? "PROCESSES_TITLE" : "THREADS_TITLE");
    auto *d = new Threads(parent, dm, title.c_str(), settings, db);
    d->create_controls();
    if (run)
        run(d);
    else
        d->modal();
    // Only OK sets ok_pressed, so Apply followed by Cancel returns 0 although settings were
    // changed.
    int ok = d->ok_pressed ? 1 : 0;
    delete d;
    return ok;
}
