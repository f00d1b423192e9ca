// The thread settings dialog: one row per thread the engine listed last,
// with the views its activity is shown in (reference, creation, ordered,
// message, stack, full stack, cluster), whether the engine traces it at
// all (the exclude box) and the colour it is drawn in; and one box more,
// whether views put the thread's name before their labels. OK and Apply
// store the rows in the threads' display settings and the application's
// settings file, send the engine the threads newly included and excluded,
// and have the display manager redraw and open or close the views
// concerned. Each row starts with a swatch of the thread's colour.
#pragma once

#include <navdisplay/displaymgr.h>
#include <views/vdialog.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ApplicationThread;
class ApplicationDatabase;
class VBrush;
class VFont;

// The colours a thread may take, in the order the colour boxes offer them:
// each label key of the text table next to the colour name it sets (the
// name the colour table of the thread settings holds at that position).
struct ThreadColourChoice {
    const char *label_key;
    const char *name;
};
const std::vector<ThreadColourChoice> &thread_colour_choices();

class Threads : public VDialog {
    V_DECLARE_CLASS(Threads)
public:
    Threads();
    // `parent` the main window; the settings are borrowed, in the order
    // the application database keeps them; `db` is asked for the include
    // and exclude requests (none: the program's database).
    Threads(VWindow *parent, DisplayMgr *dm, const char *title, std::vector<ApplicationThread *> settings,
            ApplicationDatabase *db = nullptr);
    ~Threads() override;
    int free() override;
    int enterHit() override;

    void create_controls();
    long referenceclick(VObject &) { return viewclick(&ThreadSettingsChange::reference); }
    long creationclick(VObject &) { return viewclick(&ThreadSettingsChange::creation); }
    long orderedclick(VObject &) { return viewclick(&ThreadSettingsChange::ordered); }
    long messageclick(VObject &) { return viewclick(&ThreadSettingsChange::messages); }
    long stackclick(VObject &) { return viewclick(&ThreadSettingsChange::stack); }
    long fullstackclick(VObject &) { return viewclick(&ThreadSettingsChange::fullstack); }
    long clusterclick(VObject &);
    long excludeclick(VObject &);
    long showthreadsclick(VObject &);
    long okclick(VObject &);
    long applyclick(VObject &);
    long cancelclick(VObject &);

    // Stores the rows; 1 on success, 0 after a colour the table does not
    // know or that cannot be set (the rows before it keep their settings).
    int savesettings();
    // "show" of section "threads" of the application's settings file (1
    // when there is none).
    static int get_showthreads();
    void save_showthreads();
    // Section "Threads dialog": the dialog's screen position (100, 100).
    static void getsize(int *x, int *y);
    void savesize();

    // The rows' controls, element k of each belonging to row k.
    std::vector<VTextBox *> swatches, names;
    std::vector<VCheckBox *> references, creations, ordereds, messages, stacks, fullstacks, clusters, excludes;
    std::vector<VComboBox *> colours;
    VCheckBox *show_box = nullptr;
    VPushButton *ok_button = nullptr, *apply_button = nullptr, *cancel_button = nullptr;
    // What needs redrawing; `changed` when anything does. The cluster
    // views have no redraw of their own for threads: their flag is kept
    // for the record.
    ThreadSettingsChange change;
    bool ok_pressed = false;
    bool changed = false, cluster_changed = false, colour_changed = false, exclude_changed = false;
    // The thread settings behind the rows, in row order.
    const std::vector<ApplicationThread *> &rows() const { return rows_; }
    // Tests: shows the error instead of a dialog.
    std::function<void(const std::string &)> report_error;

    static constexpr int kWidth = 505, kHeight = 359;
    static constexpr int kFirstRow = 74, kRowStep = 30;

private:
    long viewclick(bool ThreadSettingsChange::*flag);
    void clear_flags();
    void paint_swatch(size_t row);
    DisplayMgr *dm_ = nullptr;
    ApplicationDatabase *db_ = nullptr;
    std::vector<ApplicationThread *> settings_, rows_;
    std::unique_ptr<VFont> font_;
    std::vector<std::unique_ptr<VBrush>> brushes_;
};

extern VClass ThreadsCls;

// The main window's command: the engine's current thread list, then the
// dialog over the application database's thread settings (one row each,
// in the order the threads became known), run modally
// unless `run` drives it (tests). Answers whether OK ended it.
int run_threads_dialog(VWindow *parent, DisplayMgr *dm, const std::function<void(Threads *)> &run = nullptr);
