// The call-message and name windows of the canvases.
#include "navrunviews/textwindow.h"

#include "navviewbase/appvizoview.h"
#include "navviewbase/callcmds.h"
#include "navviews/menus.h"
#include "navrunviews/treedisplay.h"

#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <model/apdclass.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>
#include <model/apdobj.h>
#include <model/apdthrd.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navdisplay/displaymgr.h>
#include <navdisplay/displrecs.h>
#include <navdisplay/dispobj.h>
#include <navrunviews/objdisplay.h>
#include <navdisplay/vizodisplay.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/qrkport.h>
#include <views/vnotifier.h>
#include <views/vprint.h>

#include <X11/IntrinsicP.h>
#include <Xm/DrawingA.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cstring>

// Draws the small windows that stand on a canvas: one with the message of a call, and a simpler
// one with the name of an object. Construction goes in a fixed order: the shared font first, since
// the size is measured with it, then the frame, the widget, the port with its pen, and for
// messages a first drawing. Sizes are worked out anew from the text and the current flags, then
// applied through configure. The message window also carries a pop-up menu whose commands act on
// its call. The font and the pens are shared between windows, so no window frees them.
V_DEFINE_CLASS(TextWindow, VView)
V_DEFINE_CLASS(NameWindow, TextWindow)

VFont *TextWindow::font = nullptr;

namespace {

constexpr const char *kSource = "textwind";
// The pens of the message windows and of the name windows, each by the
// canvas number of name_window_pen (1-7; 0 unused), made once.
VPen *message_pens[8] = {};
VPen *name_pens[8] = {};

// The window kind of the pop-up menu's expression dialog.
constexpr int kExpressionWindow = 21;

// The values are positions: they run in the order of the table in menuMethods, so a command added
// or moved here must be added or moved there too.
enum Command {
    kGotoFunction = 0,
    kEditClassDef,
    kShowAutos,
    kEvalExpr,
    kExcludeFunction,
    kSource_,
    kEntryStop,
    kExitStop,
};

Sp<ApdFunction> function_of(Sp<ApdCallMessage> &call)
{
    return call.id() > 0 ? call->function() : Sp<ApdFunction>();
}

// The thread name of a call, empty when it has none.
std::string thread_name_of(Sp<ApdCallMessage> &call)
{
    if (call.id() <= 0)
        return std::string();
    Sp<ApdThread> &t = call->thread();
    const char *n = t.id() ? t->name() : nullptr;
    return n ? n : "";
}

ApplicationDatabase *database() { return ApplicationDatabase::ApplBase(); }

DisplayMgr *display_manager(AppVizoView *view)
{
    return view && view->drawing_area ? view->drawing_area->displaymgr : nullptr;
}

}  // namespace

// The font is made once, by whichever call comes first; later calls get that same font whatever
// section they pass.
VFont *TextWindow::shared_font(const char *section)
{
    if (font)
        return font;
    // An empty uniglobal_vizo_fontface counts as unset and gives way to global_vizo_fontface.
    const char *face = uniglobal_vizo_fontface && *uniglobal_vizo_fontface ? uniglobal_vizo_fontface
                                                                           : global_vizo_fontface;
    // Both sections default alike: 16 points bold, 6 under "gothic".
    NameFont f = name_window_font(face);
    if (strcmp(section, "ObjectName") != 0) {
        int size = face && strcmp(face, "gothic") == 0 ? 6 : 16;
        f = {profile_int(section, "fontsize", size), profile_int(section, "bold", 1)};
    }
    const char *pixels = strcmp(section, "ObjectName") == 0 ? "ObjectName" : "MethodName";
    font = new VFont(face, f.size, f.bold != 0, false, 0, 0, pixel_point_size_equal(pixels, 0));
    return font;
}

TextWindow::TextWindow() = default;

TextWindow::TextWindow(VizoDisplay *canvas_, AppVizoView *view_, Sp<ApdCallMessage> message_, short expanded_,
                       short full_names_, int x, int y, int)
    : message(message_), view(view_), canvas(canvas_), expanded(expanded_), full_names(full_names_)
{
    if (message.id() > 0) {
        ApdCallMessage *m = message.operator->();
        call_name = m->name() ? m->name() : "";
        thread_name = thread_name_of(message);
        thread_id = m->thread().id();
    }
    construct(x, y);
}

TextWindow::TextWindow(VizoDisplay *canvas_, AppVizoView *view_, ApdCallMessage *call, short expanded_,
                       short full_names_, int x, int y, int)
    : view(view_), canvas(canvas_), expanded(expanded_), full_names(full_names_)
{
    // The name and the thread are taken from the record now, so the pointer is not kept; later
    // commands reach the call through message, built from its id and type.
    if (call) {
        message = Sp<ApdCallMessage>(call->id(), call->thing_type());
        call_name = call->name() ? call->name() : "";
        Sp<ApdThread> &t = call->thread();
        const char *n = t.id() ? t->name() : nullptr;
        thread_name = n ? n : "";
        thread_id = t.id();
    }
    construct(x, y);
}

void TextWindow::construct(int x, int y)
{
    shared_font("MessageName");
    int w, h;
    getsize(&w, &h);
    create(VFrame(x, y, w, h), canvas, StyleDefault);
    make_port(message_pens);
    display_text();
}

// Used instead of delete because the window may be inside its own call-back. Clearing canvas and
// view makes the null tests in the code still to run skip them, and the object itself is deleted
// later by the kit.
void TextWindow::retire()
{
    hide();
    canvas = nullptr;
    view = nullptr;
    deleteLater();
}

TextWindow::~TextWindow()
{
    hide();
    delete port;
    delete menus;
    // display_text may have put this window on the list of windows still to be painted; the entry
    // must not outlive the window.
    if (displaymgr)
        displaymgr->remove_from_window_id_mgr_list(this);
}

void TextWindow::build(Widget pw)
{
    const char *nm = *getName() ? getName() : "TextWindow";
    // Width and height are kept at 1 or more, since X rejects a window of size zero. XmRESIZE_NONE
    // stops the drawing area from changing its own size.
    Widget w = XtVaCreateWidget(nm, xmDrawingAreaWidgetClass, pw, XmNx, (Position)frame_.x, XmNy, (Position)frame_.y,
                                XmNwidth, (Dimension)std::max(frame_.w, 1), XmNheight,
                                (Dimension)std::max(frame_.h, 1), XmNborderWidth, (Dimension)1, XmNmarginWidth, 0,
                                XmNmarginHeight, 0, XmNresizePolicy, XmRESIZE_NONE, NULL);
    setWidget(w);
    if (!(style_ & StyleHidden)) {
        XtManageChild(w);
        hidden_ = false;
    }
}

// A result of 0 means that the canvas is of no known kind, which make_port reports. The cluster
// pen is asked for without regard to replay.
int TextWindow::canvas_pen_number() const
{
    if (auto *tree = dynamic_cast<TreeDisplay *>(canvas))
        return name_window_pen(tree->core().kind() ? CanvasKind::reference_tree : CanvasKind::creation_tree,
                               view_replays());
    // The ordered and the cluster canvases are known by the names the
    // kit's class registry gives them.
    if (canvas && canvas->isA(VClass::find("ObjDisplay")))
        return name_window_pen(CanvasKind::ordered, view_replays());
    if (canvas && canvas->isA(VClass::find("ClusterDisplay")))
        return name_window_pen(CanvasKind::cluster, false);
    return 0;
}

void TextWindow::make_port(VPen **pens)
{
    // The port gets its font before the pen is looked for, so even an unknown canvas leaves a port
    // with a font.
    port = new QRKPort(this, 0);
    port->useFont(font);
    int n = canvas_pen_number();
    if (n == 0) {
        report_fault(kSource, __LINE__, "vizodisplay is incorrect class");
        return;
    }
    // The pen is made by the first window that needs this number, with that window's foreground
    // colour; later windows on the same kind of canvas reuse it. Without a widget the colour stays
    // pixel 0.
    if (!pens[n]) {
        Pixel fg = 0;
        if (widget())
            XtVaGetValues(widget(), XmNforeground, &fg, NULL);
        pens[n] = new VPen(VColor::fromPixel(fg));
    }
    port->usePen(pens[n]);
}

bool TextWindow::view_stopped() const { return view && (view->halted || view->completed_); }

bool TextWindow::view_replays() const { return view && view->replayView(); }

std::string TextWindow::getmessage()
{
    // Works on a copy, so the full name can come back. The cut is at the last "::": A::B::run
    // shows as run, and a name without "::" stays whole.
    std::string name = call_name;
    if (!full_names) {
        size_t at = name.rfind("::");
        if (at != std::string::npos)
            name = name.substr(at + 2);
    }
    return ApplicationThread::add_thread_specifier(thread_name.c_str(), name.c_str());
}

void TextWindow::getsize(int *width, int *height)
{
    VFont *f = font ? font : shared_font("MessageName");
    // A tenth is added to the font height: 20 gives 22, while below 10 the integer division adds
    // nothing.
    int fh = f->height();
    *height = fh + fh / 10;
    // Expanded, the width is that of the text plus 3. Collapsed, it does not depend on the
    // message: with an average character width of 7, integer halving gives 9 * 3 = 27 pixels.
    int tw = 0, th = 0;
    f->textExtents(getmessage().c_str(), -1, &tw, &th);
    *width = expanded ? tw + 3 : 9 * (f->averageWidth() / 2);
    if (!expanded && ApplicationThread::get_show_thread_specifier() && !thread_name.empty() &&
        thread_name != "def") {
        f->textExtents(thread_name.c_str(), -1, &tw, &th);
        *width += tw + 3;
    }
}

void TextWindow::display_text()
{
    auto *p = static_cast<QRKPort *>(port);
    if (!p)
        return;
    if (p->openPort()) {
        output_text();
    } else if (displaymgr) {
        // Not on the screen yet: the window list paints it later.
        displaymgr->add_to_window_id_mgr_list(this);
    }
    p->close();
}

void TextWindow::output_text()
{
    const VPen *before = port->currentPen();
    // Declared out here so that the Thread lives until the port has its former pen back; inside
    // the if it would be gone before the text is written.
    std::unique_ptr<Thread> thread;
    if (ApplicationThread::thread_support() && thread_id)
        if (ApplicationDatabase *db = database())
            if (ApplicationThread *settings = db->find_thread(thread_id)) {
                thread = std::make_unique<Thread>(settings);
                thread->set_colour_and_pen();
                if (thread->pen())
                    port->usePen(thread->pen());
            }
    port->wrtText(getmessage().c_str(), 0, 0);
    port->usePen(before);
}

int TextWindow::paint()
{
    display_text();
    return 1;
}

void TextWindow::redisplay_text(VBrush *brush)
{
    // The size is measured with the flags as they now stand, so change_message sets full_names
    // before it calls this.
    int w, h;
    getsize(&w, &h);
    auto *p = static_cast<QRKPort *>(port);
    if (!p || !p->openPort()) {
        if (p)
            p->close();
        return;
    }
    const VBrush *before = p->currentBrush();
    if (brush)
        p->eraseRect(0, 0, w, h, brush);
    else
        p->eraseRegion(0, 0, w, h);
    p->useBrush(before);
    output_text();
    p->close();
}

void TextWindow::resize_window(short on)
{
    if (on == expanded)
        return;
    expanded = on;
    int w, h;
    getsize(&w, &h);
    configure(frame_.x, frame_.y, w, h);
}

void TextWindow::change_message(short on, VBrush *brush)
{
    if (on == full_names)
        return;
    full_names = on;
    redisplay_text(brush);
    // A collapsed window keeps its size, as its width does not come from the message.
    if (expanded) {
        int w, h;
        getsize(&w, &h);
        configure(frame_.x, frame_.y, w, h);
    }
}

void TextWindow::configure(int x, int y, int w, int h)
{
    // frame_ is updated even without a widget, so a later build creates the window at this place
    // and size.
    frame_ = VFrame(x, y, w, h);
    // The canvas places its windows itself: its drawing area, which keeps
    // its size, would refuse a window that reaches past its edge.
    if (Widget o = outer())
        XtConfigureWidget(o, Position(x), Position(y), Dimension(std::max(w, 1)), Dimension(std::max(h, 1)),
                          o->core.border_width);
}

void TextWindow::move_window(int x, int y)
{
    int w, h;
    getsize(&w, &h);
    // Nothing to ask of X when the window stays where it is.
    if (x != frame_.x || y != frame_.y || w != frame_.w || h != frame_.h)
        configure(x, y, w, h);
}

int TextWindow::keyShiftCtrlHit(int key) { return canvas ? canvas->keyShiftCtrlHit(key) : 0; }

void TextWindow::getInfo(VWinInfo &info) const { VView::getInfo(info); }

// ---------------------------------------------------------------- the mouse

int TextWindow::mouseDn(int, int)
{
    bringToTop();
    return 1;
}

int TextWindow::rmouseDn(int, int)
{
    bringToTop();
    if (view_stopped()) {
        // The position is kept in members because eval_expr, run later from the menu, passes it on
        // to the view.
        notifier.getCursorPos(&popup_x, &popup_y);
        popupat(popup_x, popup_y);
    }
    return 1;
}

int TextWindow::mouseEnter(int)
{
    // In a replay view popupat returns without showing a menu, so the pointer does not announce
    // one there either.
    if (!view_replays() && view_stopped())
        change_pointer_for_popup(this, 1);
    return 1;
}

int TextWindow::mouseExit(int)
{
    if (!view_replays() && view_stopped())
        change_pointer_for_popup(this, 0);
    return 1;
}

int TextWindow::mouseDbl(int, int)
{
    // All three modifiers together give a dialog with the window's coordinates and leave its size
    // alone; any other double click goes on to toggle between collapsed and expanded.
    if (notifier.keyStatus(VNotifier::KeyShift) && notifier.keyStatus(VNotifier::KeyControl) &&
        notifier.keyStatus(VNotifier::KeyMod4)) {
        if (error_handler) {
            GString title("Text Window Co-ordinates");
            GString text("rect_x %d, rect_y %d, rect_w %d, rect_h %d, xcoord %d, ycoord %d");
            error_handler->titled_dialog(&title, &text, frame_.x, frame_.y, frame_.w, frame_.h,
                                         canvas ? canvas->shift_x : 0, canvas ? canvas->shift_y : 0);
        }
        return 1;
    }
    resize_window(expanded ? 0 : 1);
    // The new width may change how far the canvas must scroll. A cluster canvas is a known kind
    // with nothing to update here; anything else is reported.
    if (auto *tree = dynamic_cast<TreeDisplay *>(canvas))
        tree->set_scrollbar_extent();
    else if (auto *ordered = dynamic_cast<ObjDisplay *>(canvas))
        ordered->set_scrollbar_extent();
    else if (!canvas || !canvas->isA(VClass::find("ClusterDisplay")))
        report_fault(kSource, __LINE__, "par is incorrect class");
    return 1;
}

// ---------------------------------------------------------------- the pop-up

const VizoMenuMethods &TextWindow::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(TextWindow, gotofunction), menuMethod(TextWindow, editclassdef), menuMethod(TextWindow, showautos),
         menuMethod(TextWindow, eval_expr), menuMethod(TextWindow, excludefunction), menuMethod(TextWindow, source),
         menuMethod(TextWindow, break_on_function_entry), menuMethod(TextWindow, break_on_function_exit)}};
    return table;
}

void TextWindow::popupat(int x, int y)
{
    if (!menus) {
        menus = new VizoMenuCollection("textwind", this, menuMethods());
    }
    if (view_replays() || message.id() <= 0)
        return;
    std::string name = call_name;
    ApplicationDatabase *db = database();
    // A name without a colon is accepted only when the receiver is a global object: main passes
    // for such a receiver, while for others the name must look like Foo::run.
    bool global = db && db->is_global_object_id(message->receiver());
    if (!global && name.find(':') == std::string::npos) {
        report_fault(kSource, __LINE__, "strange message %s", name.c_str());
        return;
    }
    Sp<ApdFunction> fn = function_of(message);
    // These names depend on settings that the menu's own commands toggle, so they are set anew at
    // each pop-up.
    if (fn.id() > 0) {
        menus->useAlternateName(0, kExcludeFunction, !fn->included());
        menus->useAlternateName(0, kEntryStop, fn->stop_on_entry());
        menus->useAlternateName(0, kExitStop, fn->stop_on_exit());
    }
    menus->modifyName(0, kGotoFunction, name.c_str());
    Sp<ApdClass> cls = fn.id() > 0 ? fn->classp() : Sp<ApdClass>();
    menus->modifyName(0, kEditClassDef, cls.id() > 0 && cls->name() ? cls->name() : "");
    int completed = view && view->completed_;
    menus->enable(0, completed ? 0 : 1, 2, kShowAutos, kEvalExpr);
    menus->popupAt(0, x, y);
}

namespace {
// Does nothing when a link is missing: no display manager, no position, no file or no file name.
// gotofunction relies on this and may pass a null position.
void edit_at(AppVizoView *view, ApdFilePosn *at)
{
    DisplayMgr *dm = display_manager(view);
    if (dm && at && at->file().id() && at->file()->name())
        dm->edit_source_file(at->file()->name(), at->line());
}
}  // namespace

long TextWindow::gotofunction(VObject &)
{
    EggTimerPeriod busy;
    Sp<ApdFunction> fn = function_of(message);
    // A completed view uses the place recorded for the function; otherwise the database is asked
    // where the call is active now, and that answer is owned and freed here.
    if (view && view->completed_) {
        if (fn.id() > 0) {
            Sp<ApdFilePosn> &at = fn->file();
            if (fn->file_known() && at.id())
                edit_at(view, at.operator->());
        }
        return 1;
    }
    if (ApplicationDatabase *db = database()) {
        std::unique_ptr<ApdFilePosn> now(db->ApdActiveMethod(message));
        edit_at(view, now.get());
    }
    return 1;
}

long TextWindow::editclassdef(VObject &)
{
    EggTimerPeriod busy;
    Sp<ApdFunction> fn = function_of(message);
    Sp<ApdClass> cls = fn.id() > 0 ? fn->classp() : Sp<ApdClass>();
    if (cls.id() <= 0)
        return 1;
    Sp<ApdFilePosn> &at = cls->defn();
    if (cls->defn_known() && at.id())
        edit_at(view, at.operator->());
    return 1;
}

long TextWindow::showautos(VObject &)
{
    EggTimerPeriod busy;
    if (view)
        view->autoslist(message);
    return 1;
}

long TextWindow::eval_expr(VObject &)
{
    if (!view)
        return 1;
    EggTimerPeriod busy;
    set_motif_resource(kExpressionWindow);
    view->evaluate(message, popup_x, popup_y);
    return 1;
}

long TextWindow::excludefunction(VObject &)
{
    EggTimerPeriod busy;
    // The getter passed along names the setting to flip, so exclusion and the two stops share one
    // routine.
    toggle_function_setting(database(), function_of(message), ApplicationDatabase::kByList, &ApdFunction::included);
    return 1;
}

long TextWindow::source(VObject &)
{
    std::string file;
    int line = 0;
    if (canvas && function_source_place(function_of(message), &file, &line))
        canvas->source(file.c_str(), line);
    return 1;
}

long TextWindow::break_on_function_entry(VObject &)
{
    EggTimerPeriod busy;
    toggle_function_setting(database(), function_of(message), ApplicationDatabase::kEntryStop,
                            &ApdFunction::stop_on_entry);
    return 1;
}

long TextWindow::break_on_function_exit(VObject &)
{
    EggTimerPeriod busy;
    toggle_function_setting(database(), function_of(message), ApplicationDatabase::kExitStop, &ApdFunction::stop_on_exit);
    return 1;
}

// ---------------------------------------------------------------- name windows

NameWindow::NameWindow() = default;

// The base is built with its default constructor, because its other ones would measure and draw a
// call message; the steps are repeated here for the name. Nothing is drawn yet: that waits for
// paint.
NameWindow::NameWindow(VizoDisplay *canvas_, AppVizoView *view_, const char *text, short no_limit, int max, int x,
                       int y)
    : label(text ? text : ""), no_width_limit(no_limit), max_width(max)
{
    canvas = canvas_;
    view = view_;
    shared_font("ObjectName");
    int w, h;
    getsize(&w, &h);
    create(VFrame(x, y, w, h), canvas, StyleDefault);
    make_port(name_pens);
}

NameWindow::~NameWindow() = default;

int NameWindow::width_in_pixels()
{
    if (label.empty())
        return 0;
    VFont *f = font ? font : shared_font("ObjectName");
    int w = 0, h = 0;
    f->textExtents(label.c_str(), -1, &w, &h);
    return w + 3;
}

void NameWindow::getsize(int *width, int *height)
{
    // name_window_size gets the bare text width, so the 3 added by width_in_pixels come off again:
    // a 40 pixel text returns 43 and passes 40. An empty label passes -3, with the flag beside it
    // saying that there is no text.
    VFont *f = font ? font : shared_font("ObjectName");
    NameWindowSize s = name_window_size(width_in_pixels() - 3, !label.empty(), f->averageWidth(), f->height(),
                                        no_width_limit != 0, max_width);
    *width = std::max(s.width, 1);
    *height = s.height;
}

void NameWindow::display_text()
{
    auto *p = static_cast<QRKPort *>(port);
    if (!p)
        return;
    if (p->openPort())
        p->wrtText(label.c_str(), 0, 0);
    p->close();
}

int NameWindow::paint()
{
    int w, h;
    getsize(&w, &h);
    // The frame is touched only when its size is wrong, so a window that already fits is painted
    // without a geometry request.
    display_text();
    if (w != frame_.w || h != frame_.h)
        configure(frame_.x, frame_.y, w, h);
    return 1;
}

int NameWindow::keyShiftCtrlHit(int key) { return canvas ? canvas->keyShiftCtrlHit(key) : 0; }

int NameWindow::mouseDn(int, int)
{
    bringToTop();
    return 1;
}

void NameWindow::getInfo(VWinInfo &info) const { VView::getInfo(info); }

void NameWindow::set_max_width(int width)
{
    // The tree canvas calls this each time it places its windows; an unchanged limit costs
    // nothing, and a changed one matters only if it alters the size.
    if (width == max_width)
        return;
    max_width = width;
    int w, h;
    getsize(&w, &h);
    if (w != frame_.w || h != frame_.h) {
        configure(frame_.x, frame_.y, w, h);
        update();
    }
}
