/*
 * Shows a small dialog with one caption, one check box and the OK and Cancel buttons, taking its
 * texts from the string tables and its font from the profile. The constructor builds it all; a
 * click handler then records the answer, hides the dialog and ends the modal run, after which a
 * caller can read the result.
 */
#include "navwidgets/optiondlg.h"

#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <views/vdialog.h>
#include <views/vnotifier.h>

#include <Xm/Xm.h>

V_DEFINE_CLASS(OptionDialog, IODialog)

namespace {
const char *text_of(int table, const char *key, const char *fallback)
{
    const char *t = static_cast<const char *>(GStringTables::GetString(table, key));
    return t ? t : fallback;
}
}  // namespace

OptionDialog::OptionDialog(VWindow *parent, int x, int y, int on, const OptionDialogTexts &t)
    : IODialog(parent, x, y, 320, 150, nullptr)
{
    char face[256];
    profile_string(t.section, "fontname", uniglobal_vizo_fontface ? uniglobal_vizo_fontface : "Helv", face,
                   sizeof face);
    // Smaller under a Motif window manager, whose frames take room.
    Widget top = notifier.topLevel();
    // The 10 or 12 is only the default handed to the profile lookup. Testing top first keeps a
    // null widget away from XmIsMotifWMRunning.
    int size = profile_int(t.section, "fontsize", top && XmIsMotifWMRunning(top) ? 10 : 12);
    font = new VFont(face, size);
    VShadeControl *upper = create_shadecontrol(VFrame(0, 0, 320, 65));
    VShadeControl *lower = create_shadecontrol(VFrame(0, 65, 320, 60));
    create_textbox(VFrame(5, 5, 100, 20), StyleDefault, text_of(1, t.caption_key, t.caption), upper);
    box = create_checkbox(VFrame(10, 25, 240, 30), StyleAutoToggle, text_of(1, t.box_key, t.box),
                          methodOf(OptionDialog, box_click), upper);
    box->check(on != 0);
    create_pushbutton(VFrame(40, 10, 80, 30), StyleDefault, text_of(1, "PUSHBTTN_OK_TXT", "OK"),
                      methodOf(OptionDialog, okclick), lower);
    create_pushbutton(VFrame(200, 10, 80, 30), StyleDefault, text_of(1, "PUSHBTTN_CANCEL_TXT", "Cancel"),
                      methodOf(OptionDialog, cancelclick), lower);
    background = std::make_unique<VBrush>(VColor::predefined(7));
    setTitle(text_of(0, t.title_key, t.title));
}

OptionDialog::~OptionDialog() = default;

long OptionDialog::okclick(VObject &)
{
    // Only OK takes over the state of the box. Cancel leaves value_ as it was, so ok_ has to be
    // looked at first.
    value_ = box && box->isChecked() ? 1 : 0;
    ok_ = 1;
    hide();
    endModal();
    return 1;
}

long OptionDialog::cancelclick(VObject &)
{
    ok_ = 0;
    hide();
    endModal();
    return 1;
}
