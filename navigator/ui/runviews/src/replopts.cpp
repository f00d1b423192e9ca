// The replay options dialog.
#include "navrunviews/replopts.h"

#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <views/vdialog.h>

#include <Xm/Xm.h>

// Runs a modal dialog that picks one of three replay modes and keeps the choice in the profile.
// The constructor builds the boxes, reads the saved keys, notes the starting mode and only then
// goes modal. A click on a box changes mode in memory; the profile is written by the destructor,
// or by the ending hook, when mode differs from initial_mode. Cancel and close therefore undo a
// choice just by putting mode back.
V_DEFINE_CLASS(ReplayOptions, IODialog)

namespace {

constexpr int kTitles = 0, kTexts = 1;

const char *text_of(int table, const char *key)
{
    const char *t = static_cast<const char *>(GStringTables::GetString(table, key));
    return t ? t : "";
}

// A frame given as fractions of the dialog.
VFrame at(double x, double y, double w, double h)
{
    // Adding 0.5 before the cast rounds to the nearest pixel instead of truncating: a product of
    // 79.6 becomes 80, not 79. This holds for the non-negative fractions used here.
    return VFrame(int(x * ReplayOptions::kWidth + 0.5), int(y * ReplayOptions::kHeight + 0.5),
                  int(w * ReplayOptions::kWidth + 0.5), int(h * ReplayOptions::kHeight + 0.5));
}

// The modes the three boxes stand for, and their keys.
enum { kOrdered = 0, kCreation = 1, kReference = 2 };

}  // namespace

ReplayOptions::ReplayOptions(VWindow *parent, int current)
    : IODialog(parent, 63, 47, kWidth, kHeight, nullptr), mode(current)
{
    const GString *format = GStringTables::GetGString(kTitles, "TITLE_FORMAT");
    const char *name = text_of(kTitles, "REPLAY_OPTIONS_TITLE");
    GString title;
    if (format)
        title.gsprintf(format, name);
    setTitle(format && title.text() ? title.text() : name);
    // A column of boxes on the left, creation at the top; OK above Cancel
    // on the right.
    struct {
        VCheckBox **box;
        const char *text;
        double y;
    } boxes[] = {
        {&creation_box, "REPLAY_CREATION_VIEW_TXT", 0.102564},
        {&reference_box, "REPLAY_REFERENCE_VIEW_TXT", 0.352564},
        {&ordered_box, "REPLAY_ORDERED_VIEW_TXT", 0.602821},
    };
    for (auto &b : boxes) {
        *b.box = create_checkbox(at(0.03937, b.y, 0.5, 0.262051), StyleAutoToggle, text_of(kTexts, b.text), nullptr);
        if ((*b.box)->widget())
            XtVaSetValues((*b.box)->widget(), XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    }
    ok_button = new VPushButton(at(0.629921, 0.102564, 0.275591, 0.358974), this, nullptr, StyleDefaultButton,
                                text_of(kTexts, "PUSHBTTN_OK_TXT"));
    cancel_button = new VPushButton(at(0.637795, 0.564103, 0.267717, 0.333333), this, nullptr, StyleDefaultButton,
                                    text_of(kTexts, "PUSHBTTN_CANCEL_TXT"));
    ok_button->uponClick(this, methodOf(ReplayOptions, okclick));
    cancel_button->uponClick(this, methodOf(ReplayOptions, cancelclick));
    ordered_box->uponClick(this, methodOf(ReplayOptions, orderedclick));
    creation_box->uponClick(this, methodOf(ReplayOptions, creationclick));
    reference_box->uponClick(this, methodOf(ReplayOptions, referenceclick));
    setDefButton(ok_button);
    getsettings();
    // Taken after getsettings, which may replace the mode passed in; set earlier, a mode merely
    // read from the profile would count as a change and be saved.
    initial_mode = mode;
    // A box clicked is kept as OK keeps it.
    keep_at_ending(this, [this] {
        if (mode != initial_mode)
            savesettings();
    });
    modal();
}

ReplayOptions::~ReplayOptions()
{
    // The hook captures this, so it is dropped before the object goes.
    forget_at_ending(this);
    hide();
    if (mode != initial_mode)
        savesettings();
}

// The object must come from new, and the caller must not touch it after this returns.
int ReplayOptions::free()
{
    delete this;
    return 1;
}

void ReplayOptions::getsettings()
{
    // The last key that names a kind wins; each box whose key is set shows
    // ticked. With none set the dialog keeps the mode it was given.
    struct {
        const char *key;
        int def, kind;
        VCheckBox *box;
    } keys[] = {{"creation", 1, kCreation, creation_box},
                {"ordered", 0, kOrdered, ordered_box},
                {"reference", 0, kReference, reference_box}};
    for (auto &k : keys) {
        // Only the creation key defaults to on, so a profile without these keys gives kCreation.
        // With creation and reference both 1, both boxes are ticked and mode ends as kReference.
        int on = profile_int(kSection, k.key, k.def);
        k.box->check(on != 0);
        if (on)
            mode = k.kind;
    }
}

void ReplayOptions::savesettings()
{
    // What is stored is the state of the boxes; mode serves only to decide whether to write at
    // all.
    for (auto [key, box] : {std::pair{"ordered", ordered_box}, {"creation", creation_box}, {"reference", reference_box}})
        profile_write(kSection, key, box->isChecked() ? "1" : "0");
}

long ReplayOptions::orderedclick(VObject &)
{
    // The clicked box toggles itself (StyleAutoToggle), so only the other two are cleared here to
    // keep the choice exclusive.
    creation_box->check(false);
    reference_box->check(false);
    mode = kOrdered;
    return 1;
}

long ReplayOptions::creationclick(VObject &)
{
    ordered_box->check(false);
    reference_box->check(false);
    mode = kCreation;
    return 1;
}

long ReplayOptions::referenceclick(VObject &)
{
    ordered_box->check(false);
    creation_box->check(false);
    mode = kReference;
    return 1;
}

long ReplayOptions::okclick(VObject &)
{
    ok();
    return 1;
}

long ReplayOptions::cancelclick(VObject &)
{
    mode = initial_mode;
    cancel();
    return 1;
}

bool ReplayOptions::close()
{
    mode = initial_mode;
    return IODialog::close();
}
