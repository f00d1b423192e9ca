/*
 * Asks how a view is to be printed and then runs the print job. Constructing the dialog loads its
 * layout from a resource file, fills the controls from the profile and runs it modally, so the
 * answers are ready when the constructor returns. The owner may then have an area stretched with
 * the rubber band, and print() sets up a printer, opens a port and calls the client back to draw.
 * A cancelled, refused or failed dialog leaves print_requested at 0; print() does not test it, so
 * the owner has to.
 */
#include "navwidgets/printview.h"
#include "navwidgets/eggtimer.h"
#include "navwidgets/qrkport.h"

#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <views/vrsc.h>

#include <X11/Xlib.h>
#include <Xm/Xm.h>

#include <cerrno>
#include <cstdlib>
#include <string>

V_DEFINE_CLASS(PrintView, VDialog)

VPrinter *GlobalPrinterSettings = nullptr;

namespace {
// Enters both handlers in the class by name while the program's static objects are built, before a
// dialog can need them. build_dialog attaches no click handler to the OK and Cancel buttons
// itself.
struct Register {
    Register()
    {
        PrintViewCls.addMethod("okPressed", methodOf(PrintView, okPressed));
        PrintViewCls.addMethod("cancelPressed", methodOf(PrintView, cancelPressed));
    }
} registered;

// A text of the navigator's tables, else of the kit's, else the English.
std::string text(int table, const char *key, const char *english)
{
    // chstr hands over an array that is copied and freed here. As the result is a std::string by
    // value, a caller's text(...).c_str() lasts only to the end of that statement.
    if (GString *g = GTables ? GStringTables::GetGString(table, key) : nullptr) {
        char *c = g->chstr();
        std::string s = c;
        delete[] c;
        return s;
    }
    const char *t = kit_translation(key);
    return t ? t : english;
}

// Gives a value, not a reference: what print() lets the user choose for one job is not written
// back to GlobalPrinterSettings. Only setup() does that.
VPrinter startingPrinter() { return GlobalPrinterSettings ? *GlobalPrinterSettings : VPrinter(); }
}  // namespace

PrintView::PrintView(VObject *client_, PrintMethod print_method_, AreaMethod area_method_, VWindow *parent)
    : VDialog(VFrame(0, 0, 0, 0), parent, nullptr, StyleCaption | StyleCloseBox | StyleModalBorder),
      printer(startingPrinter()), client(client_), print_method(print_method_), area_method(area_method_),
      parent_window(parent)
{
    area = new VRectangle(0, 0, 0, 0);
    create_rubber_band();
    if (!build_dialog()) {
        // Nothing was asked, so nothing is to be printed.
        print_requested = 0;
        return;
    }
    getsettings();
    // Light grey dialog, white scale field.
    XtVaSetValues(widget_, XtVaTypedArg, XmNbackground, XmRString, "rgb:c0/c0/c0", 13, NULL);
    // The length counts the closing null: 6 for "white", as 13 does for the 12 characters of the
    // grey above.
    if (scale_edit->widget())
        XtVaSetValues(scale_edit->widget(), XtVaTypedArg, XmNbackground, XmRString, "white", 6, NULL);
    // At the pointer; the modal start keeps it on the screen.
    int x = 0, y = 0;
    if (Display *d = notifier.display()) {
        Window root, child;
        int wx, wy;
        unsigned mask;
        XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
    }
    // Only w and h are used, so that the move changes the place and keeps the size. Without a
    // display x and y stay 0.
    int ax, ay, w, h;
    getAbs(&ax, &ay, &w, &h);
    move(x, y, w, h);
    modal();
    if (print_requested)
        savesettings();
    // Tested a second time because savesettings() clears print_requested when it refuses the
    // scale, and it is also what sets complete_view from the box.
    if (print_requested && !complete_view && navkit_hooks().setCursor)
        navkit_hooks().setCursor(1);
}

// On true the two check boxes and the scale field are not null, and getsettings() and
// savesettings() use them without a test. The scale's caption and the two buttons may be absent
// from the resource; they are then left alone.
bool PrintView::build_dialog()
{
    const char *path = fullpath_for_res("prtview.vrf");
    VRscArchiver archive(path);
    if (!archive.open(2)) {
        cannot_access_archive(path, parent_window);
        return false;
    }
    VObject *got = archive.getObject(VString("PrtView"), this, &VDialogCls, parent_window);
    archive.close();
    if (!got) {
        report_fault("prtview", __LINE__, "getObject failed");
        return false;
    }
    realize();
    complete_view_box = static_cast<VCheckBox *>(findWindow("CompleteViewCheckBox", &VCheckBoxCls));
    cut_marks_box = static_cast<VCheckBox *>(findWindow("CutMarksCheckBox", &VCheckBoxCls));
    scale_edit = static_cast<VEditLine *>(findWindow("ScaleEditLine", &VEditLineCls));
    if (!complete_view_box || !cut_marks_box || !scale_edit) {
        report_fault("prtview", __LINE__, "findWindow failed");
        return false;
    }
    if (auto *t = static_cast<VControl *>(findWindow("ScaleTextBox")))
        t->putText(text(1, SCALE_PRECENT_TXT, "Scale (%):").c_str());
    complete_view_box->putText(text(1, COMPLETE_VIEW_TXT, "Complete view").c_str());
    cut_marks_box->putText(text(1, CUT_MARKS_TXT, "Cut marks").c_str());
    if (auto *ok = static_cast<VButton *>(findWindow("OKButton", &VButtonCls))) {
        ok->putText(text(1, PUSHBTTN_OK_TXT, "OK").c_str());
        if (ok->widget() && widget_)
            XtVaSetValues(widget_, XmNdefaultButton, ok->widget(), NULL);
    }
    if (auto *cancel = static_cast<VButton *>(findWindow("CancelButton", &VButtonCls))) {
        cancel->putText(text(1, PUSHBTTN_CANCEL_TXT, "Cancel").c_str());
        if (cancel->widget() && widget_)
            XtVaSetValues(widget_, XmNcancelButton, cancel->widget(), NULL);
    }
    setTitle(text(0, PRINT_VIEW_TITLE, "Print").c_str());
    // Return in the scale field is OK.
    scale_edit->uponClick(this, methodOf(PrintView, okPressed));
    return true;
}

PrintView::~PrintView()
{
    delete abort_box;
    delete rubber_band;
    delete area;
    delete port;   // a job still open is dropped
}

void PrintView::create_rubber_band()
{
    rubber_band = new VRubberBand(dynamic_cast<VWindow *>(client));
    rubber_band->uponResize(this, static_cast<VRubberBand::Resized>(&PrintView::rubber_band_resized));
}

void PrintView::getsettings()
{
    complete_view_box->check(profile_int("Printer", "completeview", 1) != 0);
    cut_marks_box->check(profile_int("Printer", "cutmarks", 1) != 0);
    char value[33];
    profile_string("Printer", "scalefactor", "100", value, sizeof value);
    scale_edit->putText(value);
}

void PrintView::savesettings()
{
    complete_view = complete_view_box->isChecked() ? 1 : 0;
    profile_write("Printer", "completeview", std::to_string(complete_view).c_str());
    cut_marks = cut_marks_box->isChecked() ? 1 : 0;
    profile_write("Printer", "cutmarks", std::to_string(cut_marks).c_str());
    std::string typed = scale_edit->getText();
    char *end = nullptr;
    // strtol sets errno on overflow but never clears it, so an error left by an earlier call would
    // make a good number look bad.
    errno = 0;
    long value = strtol(typed.c_str(), &end, 10);
    // The whole field must be a number: "75" passes, while "75%" stops at the percent sign and an
    // empty field is refused. "49" is whole but fails the range test that follows, which takes 50
    // and 400 themselves.
    bool whole = !typed.empty() && end && *end == 0 && errno == 0;
    if (whole && value >= 50 && value <= 400) {
        scale = int(value);
        profile_write("Printer", "scalefactor", typed.c_str());
        return;
    }
    if (error_handler) {
        GString format(text(2, INVALID_SCALE_FACTOR, "Invalid scale factor").c_str());
        error_handler->error_dialog(&format, 50, 400);
    } else {
        set_motif_resource(106);
        VReport::message(2, text(0, PRINT_VIEW_TITLE, "Print").c_str(),
                         (text(2, INVALID_SCALE_FACTOR, "Invalid scale factor") + " (50 - 400)").c_str(),
                         parent_window);
    }
    // A refused scale calls off the printing and puts 100 back in the profile. The two check box
    // settings written above stay saved.
    scale = 100;
    print_requested = 0;
    profile_write("Printer", "scalefactor", "100");
}

long PrintView::okPressed(VObject &)
{
    // Set before ok(), since the constructor reads the flag as soon as the modal run ends.
    print_requested = 1;
    ok();
    return 1;
}

long PrintView::cancelPressed(VObject &)
{
    print_requested = 0;
    cancel();
    return 1;
}

int PrintView::enterHit()
{
    VString none;
    okPressed(none);
    return 1;
}

int PrintView::escapeHit()
{
    VString none;
    cancelPressed(none);
    return 1;
}

bool PrintView::close()
{
    // The canvas owns the dialog and deletes it; a close ends the modal
    // run as a cancel.
    print_requested = 0;
    if (isModal())
        cancel();
    return false;
}

int PrintView::stretch_rubber_band(int x, int y, int, int)
{
    // The starting point holds while the band is being resized; then the band's own frame replaces
    // it, whatever resize returned. print_paint() later hands these four values to the client.
    area_x = x, area_y = y;
    int chosen = rubber_band->resize(x, y, VRubberBand::RightEdge | VRubberBand::BottomEdge, parent_window);
    const VFrame &f = rubber_band->frame();
    area_x = f.x, area_y = f.y, area_width = f.w, area_height = f.h;
    return chosen;
}

long PrintView::rubber_band_resized(int x, int y, int width, int height, int)
{
    if (area_method && client) {
        // The same rectangle is filled anew at each call, so a client that wants to keep the
        // values must copy them.
        area->set(x, y, width, height);
        (client->*area_method)(*area, 0);
    }
    return 1;
}

void PrintView::print()
{
    // Starts again from the shared settings, so the choices made for an earlier job are not
    // carried into this one.
    printer = startingPrinter();
    if (navkit_hooks().setCursor)
        navkit_hooks().setCursor(0);
    if (!VPrintDialog::setup(printer, parent_window))
        return;
    delete port;
    port = new QRKPort(&printer, 0);
    port->open();
    delete abort_box;
    abort_box = new VPrintAbort(text(0, PRINTER_ABORT_TITLE, "Printing").c_str(),
                                text(1, PRINTING_VIEW_TXT, "Printing view").c_str(), port, parent_window);
    // The drawing and a print command run inside this call: the box's
    // Cancel is let in while they do, and stops them.
    port->whileBusy([this] { abort_box->letIn(); });
    abort_box->letIn();
    print_paint();
    // The job ends with the drawing; a failed delivery is told, never lost.
    bool delivered = port->close();
    // Taken off only after close(), because a print command can still run in there and the box's
    // Cancel must reach it.
    port->whileBusy(nullptr);
    abort_box->hide();
    // Looked at before delivered, so that a job the user stopped is told as cancelled and not
    // reported as a failure too.
    if (port->aborted()) {
        // Nothing was delivered; a command stopped may have had part of
        // the document, which is said rather than taken for nothing.
        std::string told = text(2, PRINT_CANCELLED_MSG, "Printing was cancelled: nothing was printed");
        if (!port->stoppedCommand().empty()) {
            GString format(text(2, PRINT_COMMAND_STOPPED_MSG, "Printing was cancelled: %1#s was stopped").c_str());
            GString g;
            g.gsprintf(&format, port->stoppedCommand().c_str());
            char *c = g.chstr();
            told = c ? c : told;
            delete[] c;
        }
        console_message_callback(told.c_str());
        return;
    }
    if (!delivered) {
        report_fault("prtview", __LINE__, "print failed: %s", port->error().c_str());
        set_motif_resource(106);
        VReport::message(2, text(0, PRINT_VIEW_TITLE, "Print").c_str(), port->error().c_str(), parent_window);
    }
}

// Does nothing without an open port object, a client and its method. The client draws within this
// call, between the start and end of the wait, and gets this dialog to read the port and settings
// from.
void PrintView::print_paint()
{
    if (!port || !print_method || !client)
        return;
    VRectangle r(area_x, area_y, area_width, area_height);
    eggtimer.beginWait();
    (client->*print_method)(*this, r);
    eggtimer.endWait();
}

void PrintView::setup(VWindow *parent)
{
    if (!GlobalPrinterSettings)
        GlobalPrinterSettings = new VPrinter;
    // The dialog works on a copy, so cancelling it leaves the shared settings as they were.
    // Accepted ones are what startingPrinter() gives to later dialogs and jobs.
    VPrinter chosen = *GlobalPrinterSettings;
    if (VPrintDialog::setup(chosen, parent))
        *GlobalPrinterSettings = chosen;
}
