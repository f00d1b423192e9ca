/*
 * Runs a modal dialog of check boxes for the argument parts shown in message rows and, where
 * threads are supported, for the call level. ask creates the dialog, whose constructor builds the
 * controls, loads the stored settings and enters modal(). The click handlers record the outcome in
 * cancelled and result, which ask reads once the constructor has returned. OK also writes the
 * settings to the profile section of the dialog's kind.
 */
#include "navmessages/msgoptions.h"

#include <appdb/apthread.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <views/vdialog.h>

V_DEFINE_CLASS(MsgOptions, IODialog)

namespace {

constexpr int kTitles = 0, kTexts = 1;
// The window kind (X resource name) of the options dialog.
constexpr int kMessageOptionsWindow = 107;

const char *text_of(int table, const char *key)
{
    // A missing text shows its key, so a control is never without a label.
    const char *t = static_cast<const char *>(GStringTables::GetString(table, key));
    return t ? t : key;
}

// A frame given as fractions of the dialog.
VFrame at(double x, double y, double w, double h)
{
    // Adding 0.5 rounds a positive size to the nearest unit where the cast alone would cut it off.
    return VFrame(int(x * MsgOptions::kWidth + 0.5), int(y * MsgOptions::kHeight + 0.5),
                  int(w * MsgOptions::kWidth + 0.5), int(h * MsgOptions::kHeight + 0.5));
}

}  // namespace

MsgOptions::MsgOptions(VWindow *parent, int kind)
    : IODialog(parent, 69, 32, kWidth, kHeight, nullptr), sectionD(msg_options_section(kind)), kindD(kind)
{
    const GString *format = GStringTables::GetGString(kTitles, "TITLE_FORMAT");
    const char *name = text_of(kTitles, "MESSAGE_OPTIONS_TITLE");
    GString title;
    if (format)
        title.gsprintf(format, name);
    setTitle(format && title.text() ? title.text() : name);

    // The level box exists only for the message options and only with thread support. The other
    // methods therefore test level_box for null.
    bool level = ApplicationThread::thread_support() && kind == kMessageOptions;
    const char *level_text = ApplicationThread::process_support() ? "MSGOPT_PROCESS_INDENT_TXT"
                             : ApplicationThread::task_support()  ? "MSGOPT_TASK_INDENT_TXT"
                                                                  : "MSGOPT_THREAD_INDENT_TXT";
    // A column of boxes on the left, spread wider when there are three.
    struct {
        VCheckBox **box;
        const char *text;
        double y_level, y_three;
    } boxes[] = {
        {&name_box, "MSGOPT_PARAM_NAME_TXT", 0.0343, 0.0943},
        {&type_box, "MSGOPT_PARAM_TYPE_TXT", 0.25, 0.3962},
        {&value_box, "MSGOPT_PARAM_VALUE_TXT", 0.5, 0.6981},
        {&level_box, level_text, 0.75, -1},
    };
    for (auto &b : boxes) {
        // A negative y_three marks the box that has no place in the layout of three.
        if (b.y_three < 0 && !level)
            continue;
        *b.box = create_checkbox(at(0.032, level ? b.y_level : b.y_three, 0.552, 0.2264), StyleAutoToggle,
                                 text_of(kTexts, b.text), nullptr);
    }
    ok_button = new VPushButton(at(0.648, 0.1698, 0.304, 0.3019), this, nullptr, StyleDefault,
                                text_of(kTexts, "PUSHBTTN_OK_TXT"));
    cancel_button = new VPushButton(at(0.656, 0.5849, 0.304, 0.3019), this, nullptr, StyleDefault,
                                    text_of(kTexts, "PUSHBTTN_CANCEL_TXT"));
    ok_button->uponClick(this, methodOf(MsgOptions, okclick));
    cancel_button->uponClick(this, methodOf(MsgOptions, cancelclick));
    setDefButton(ok_button);
    // The boxes must exist before they are set, and both must be done before modal(), after which
    // the user's choice is already made.
    getsettings();
    modal();
}

MsgOptions::~MsgOptions() = default;

// Returns false on cancel and leaves *mode as it was. A null mode is accepted: the choice is then
// only saved.
bool MsgOptions::ask(VWindow *parent, int kind, msgmode *mode)
{
    set_motif_resource(kMessageOptionsWindow);
    auto *d = new MsgOptions(parent, kind);
    bool ok = !d->cancelled;
    // The result is copied out before dismiss() gives the dialog up.
    if (ok && mode)
        *mode = d->result;
    d->dismiss();
    return ok;
}

void MsgOptions::getsettings()
{
    msgmode m = read_msgmode(kindD);
    name_box->check(m.name);
    type_box->check(m.type);
    value_box->check(m.value);
    if (level_box)
        level_box->check(m.msglevel);
}

bool MsgOptions::savesettings()
{
    msgmode m;
    m.name = name_box->isChecked();
    m.type = type_box->isChecked();
    m.value = value_box->isChecked();
    m.msglevel = level_box && level_box->isChecked();
    // Without a level box the stored level is not overwritten.
    return save_msgmode(kindD, m, level_box != nullptr);
}

long MsgOptions::okclick(VObject &)
{
    cancelled = 0;
    savesettings();
    // The result comes from the boxes and not from the profile, so it is what the user saw on
    // pressing OK. Without a level box its msglevel is 0.
    result.name = name_box->isChecked();
    result.value = value_box->isChecked();
    result.type = type_box->isChecked();
    result.msglevel = level_box ? level_box->isChecked() : 0;
    ok();
    return 1;
}

bool MsgOptions::close()
{
    // Closing the window counts as a cancel.
    cancelled = 1;
    return IODialog::close();
}

long MsgOptions::cancelclick(VObject &)
{
    cancelled = 1;
    cancel();
    return 1;
}
