// The assistant's window: its three screens, its buttons and boxes, the
// reset that precedes every tour, the run state it follows, the placement
// rule other windows use to stay clear of it, and its preferences dialog.
#include "navfilters/assistant.h"

#include "assistantparts.h"
#include "wiztexts.h"

#include "navfilters/filterreport.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/rsfile.h>
#include <views/vnotifier.h>
#include <views/vprint.h>
#include <views/vrsc.h>

#include <Xm/Label.h>

#include <cstring>
#include <string>

// Null while there is no assistant. The preferences' OK stores a new one here; discard and the
// destructor clear it, so code that keeps the pointer across events must look here again.
AssistantControl *assistant_control = nullptr;

V_DEFINE_CLASS(AssistantControl, IODialog)
V_DEFINE_CLASS(AssistantPreferences, IODialog)

namespace {

constexpr const char *kArchive = "assist16.vrf";

// Keys into table 1: label is the text beside the radio button and in the section title, intro the
// text the control screen shows for that topic. Entry 0 has no label, so label may be read only
// for topics 1 to 6.
struct Topic {
    const char *label, *intro;
};
// Topics 1 to 6 (0: none chosen).
const Topic kTopics[7] = {
    {nullptr, "ASS_INTRO_MSG_TXT"},
    {"ASS_VIEW_ALL_ACTIVITY_TXT", "ASS_VIEW_ALL_ACTIVITY_MSG_TXT"},
    {"ASS_VIEW_OBJECT_STRUCTURE_TXT", "ASS_VIEW_OBJECT_STRUCTURE_MSG_TXT"},
    {"ASS_VIEW_CLASS_ACTIVITY_TXT", "ASS_VIEW_CLASS_ACTIVITY_MSG_TXT"},
    {"ASS_SOURCE_LEVEL_DEBUGGING_TXT", "ASS_SOURCE_LEVEL_DEBUGGING_MSG_TXT"},
    {"ASS_LOAD_ACTIVITY_SET_TXT", "ASS_LOAD_ACTIVITY_SET_MSG_TXT"},
    {"ASS_USE_FILTER_ASSISTANT_TXT", "ASS_USE_FILTER_ASSISTANT_MSG_TXT"},
};
// The radio buttons' rows and the topic texts' rows and heights.
const int kRadioY[7] = {0, 33, 75, 115, 155, 190, 215};
// Entry 0 is unused. Rows and heights must be changed together, because the texts stand close
// below one another: topic 1 starts at 30 and is 45 high, so it ends at 75, where topic 2 starts.
const int kTextY[7] = {0, 30, 75, 115, 155, 195, 215};
const int kTextH[7] = {0, 45, 40, 40, 40, 15, 30};

// The help pages by index: with a target server, then without.
const char *const kHelpPages[2][41] = {
    {"default.htm",  "vzh00158.htm", "vzh00161.htm", "vzh00162.htm", "vzh00163.htm", "vzh00164.htm",
     "vzh00165.htm", "vzh00159.htm", "vzh00183.htm", "vzh00181.htm", "vzh00168.htm", "vzh00169.htm",
     "vzh00171.htm", "vzh00172.htm", "vzh00173.htm", "vzh00175.htm", "vzh00174.htm", "vzh00182.htm",
     "vzh00176.htm", "vzh00177.htm", "vzh00178.htm", "vzh00179.htm", "vzh00180.htm", "vzh00193.htm",
     "vzh00232.htm", "vzh00190.htm", "vzh00191.htm", "vzh00184.htm", "vzh00194.htm", "vzh00185.htm",
     "vzh00188.htm", "vzh00186.htm", "vzh00189.htm", "vzh00187.htm", "vzh00235.htm", "vzh00236.htm",
     "vzh00192.htm", "vzh00166.htm", "vzh00167.htm", "vzh00170.htm", "default.htm"},
    {"default.htm",  "vzh00168.htm", "vzh00169.htm", "vzh00170.htm", "vzh00171.htm", "vzh00172.htm",
     "vzh00173.htm", "vzh00166.htm", "vzh00191.htm", "vzh00189.htm", "vzh00176.htm", "vzh00177.htm",
     "vzh00179.htm", "vzh00180.htm", "vzh00181.htm", "vzh00183.htm", "vzh00182.htm", "vzh00190.htm",
     "vzh00184.htm", "vzh00185.htm", "vzh00186.htm", "vzh00187.htm", "vzh00188.htm", "vzh00201.htm",
     "vzh00241.htm", "vzh00198.htm", "vzh00199.htm", "vzh00192.htm", "vzh00202.htm", "vzh00193.htm",
     "vzh00196.htm", "vzh00194.htm", "vzh00197.htm", "vzh00195.htm", "vzh00244.htm", "vzh00245.htm",
     "vzh00200.htm", "vzh00174.htm", "vzh00175.htm", "vzh00178.htm", "default.htm"},
};

const char *user_profile() { return AppInfo::user_profile(); }

// Gives def both when the key is absent and when there is no user profile, so callers need no
// check of their own.
int setting(const char *key, int def)
{
    const char *p = user_profile();
    return p ? GetQRKPrivateProfileInt(kAssistantSection, key, def, p) : def;
}

// The font of the assistant and of its preferences: "fontname" and
// "fontsize" of its section, else the navigator's global face, smaller
// under a Motif window manager, whose frames take room.
VFont *assistant_font()
{
    const char *global = uniglobal_vizo_fontface && *uniglobal_vizo_fontface ? uniglobal_vizo_fontface : "Helv";
    // Stays empty without a profile, and the font is then built from the global face instead.
    char face[256] = "";
    const char *p = user_profile();
    if (p)
        GetQRKPrivateProfileString(kAssistantSection, "fontname", global, face, sizeof face, p);
    Widget top = notifier.topLevel();
    // The window manager test only picks the default: 10 under Motif's, else 12. A "fontsize" in
    // the profile overrides both. Without a top-level widget the test is skipped and 12 is used.
    int size = setting("fontsize", top && XmIsMotifWMRunning(top) ? 10 : 12);
    // Sizes are pixels unless the section says they are points, as for the
    // global font: the buttons' labels fit their fixed frames.
    return new VFont(*face ? face : global, size, false, false, 0, 0, setting("PixelPointSizeEqual", 1));
}

// Flushed at once, so that a later read or another user of the profile finds the new value.
// Without a profile the setting is dropped silently.
void write_setting(const char *key, int value)
{
    const char *p = user_profile();
    if (!p)
        return;
    WriteQRKPrivateProfileString(kAssistantSection, key, std::to_string(value).c_str(), p);
    FlushProfile(p);
}

// Each call makes a new brush, which the calling window keeps and deletes in its destructor.
VBrush *light_grey() { return new VBrush(VColor(192, 192, 192)); }

}  // namespace

namespace assistantparts {

// The title is passed three times so that a format can insert it up to three times. A missing key
// or an empty result gives "".
std::string format_with_title(const char *key, const char *title)
{
    const GString *format = GStringTables::GetGString(1, key);
    if (!format)
        return "";
    GString out;
    out.gsprintf(format, title, title, title);
    return out.text() ? out.text() : "";
}

// Breaks the text into lines that fit the box, measured in the box's own font, and then shrinks
// the label to the height of those lines. The font must be set and the widget made before the
// call, or the breaks will not match what is drawn.
void word_wrap(VTextBox *box, const std::string &text)
{
    if (!box)
        return;
    Widget w = box->widget();
    // Without a widget there is nothing to measure with, so the text goes in unwrapped.
    if (!w) {
        box->putText(text.c_str());
        return;
    }
    XmRenderTable table = nullptr;
    Dimension mw = 0, width = 0;
    XtVaGetValues(w, XmNrenderTable, &table, XmNmarginWidth, &mw, XmNwidth, &width, NULL);
    // The usable width is the frame's, or the widget's when the frame has none, less both margins
    // and 4 spare pixels. A frame 338 wide with a margin of 5 leaves 338 - 10 - 4 = 324.
    int room = int(box->frame().w > 0 ? box->frame().w : width) - 2 * int(mw) - 4;
    auto measure = [&](const std::string &line) {
        // Without a render table the width is estimated at 7 pixels per character.
        if (!table)
            return int(line.size()) * 7;
        XmString s = XmStringCreateLocalized(const_cast<char *>(line.c_str()));
        int px = int(XmStringWidth(table, s));
        XmStringFree(s);
        return px;
    };
    // Word by word; a paragraph break of the text stays one.
    std::string out, line;
    size_t i = 0;
    // The bound includes the text's size, so an empty text still makes one pass. After the last
    // word i becomes size + 1, which ends the loop.
    while (i <= text.size()) {
        size_t end = text.find_first_of(" \n", i);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(i, end - i);
        std::string tried = line.empty() ? word : line + " " + word;
        // A break needs a line that already holds something, so a word wider than the room stands
        // on a line of its own instead of causing endless breaks. With room 100, a line of 60
        // pixels that would grow to 110 is written out, and the word starts the next line.
        if (!line.empty() && measure(tried) > room) {
            out += line + "\n";
            line = word;
        } else {
            line = tried;
        }
        // A newline in the text ends the line whatever its width. Two in a row also write the
        // empty line between them, which keeps paragraphs apart.
        if (end < text.size() && text[end] == '\n') {
            out += line + "\n";
            line.clear();
        }
        i = end + 1;
    }
    out += line;
    box->putText(out.c_str());
    // The text starts at the box's top: the label is as high as its lines.
    if (table) {
        XmString s = XmStringCreateLocalized(const_cast<char *>(out.c_str()));
        Dimension mh = 0;
        XtVaGetValues(w, XmNmarginHeight, &mh, NULL);
        // The lines' height plus both margins and 4 spare pixels. The label takes this height but
        // never more than its frame: in a frame 240 high, 60 stays 60 and 300 becomes 240.
        int high = int(XmStringHeight(table, s)) + 2 * int(mh) + 4;
        XmStringFree(s);
        int h = box->frame().h;
        XtVaSetValues(w, XmNheight, Dimension(high < h ? high : h), NULL);
    }
}

// Created hidden with a token size; set() gives it a picture, a place and its real size, and shows
// it.
PictureBox::PictureBox(const VFrame &frame, VWindow *parent) : VControl(frame, parent, "AssistantPicture", StyleHidden)
{
    realizeIfParentMade();
}

void PictureBox::build(Widget pw)
{
    // Margins, highlight, shadow and border are all 0, so that the label is exactly as large as
    // the picture and no rim shows around it.
    Widget w = XtVaCreateWidget(getName(), xmLabelWidgetClass, pw, XmNlabelType, XmPIXMAP, XmNmarginWidth, 0,
                                XmNmarginHeight, 0, XmNhighlightThickness, 0, XmNshadowThickness, 0, XmNborderWidth,
                                0, NULL);
    placeAndManage(w);
}

// Shows the bitmap with its top left corner at x, y of the window. A null bitmap, or one without a
// pixmap, hides the box instead. The box never owns the bitmap: the caller must keep it alive
// while it is shown and clear the box before deleting it.
void PictureBox::set(VBitMap *bitmap, int x, int y)
{
    Pixmap pm = bitmap ? bitmap->pixmap() : 0;
    if (!pm || !widget()) {
        // The picture may go next: the label lets go of its pixmap first.
        if (widget())
            XtVaSetValues(widget(), XmNlabelPixmap, XmUNSPECIFIED_PIXMAP, NULL);
        hide();
        return;
    }
    int w = 0, h = 0;
    bitmap->sizeOfImage(&w, &h);
    XtVaSetValues(widget(), XmNlabelPixmap, pm, NULL);
    move(x, y, w, h);
    show();
    // The texts of the screens share this part of the window, so the picture is raised above its
    // siblings. XtWindow needs the widget realized by now.
    XRaiseWindow(XtDisplay(widget()), XtWindow(widget()));
}

}  // namespace assistantparts

using assistantparts::word_wrap;

// ---------------------------------------------------------------- creation

AssistantControl *AssistantControl::CreateAssistantControl(AssistantHost *host, DisplayMgr *dm)
{
    // The assistant exists only for an application that is loaded and not yet running; otherwise
    // the caller gets null and must cope with that.
    if (!host || !host->application_loaded() || host->application_running())
        return nullptr;
    // A missing "on" counts as 1. Values other than 1 and 2 keep the assistant away, among them
    // the 0 that ticking the "don't show" box writes.
    int on = setting("on", 1);
    if (on != 1 && on != 2)
        return nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    if (VAppView *m = host->main_window())
        m->getAbs(&x, &y, &w, &h);
    // Placed directly below the main window, left edges aligned: a main window at 100, 50 with
    // height 300 puts it at 100, 350. Without a main window it goes to 0, 0.
    return new AssistantControl(host, dm, x, y + h, setting("intro", 1));
}

AssistantControl::AssistantControl(AssistantHost *host_, DisplayMgr *dm, int x, int y, int intro)
    : IODialog(host_ ? host_->main_window() : nullptr, x, y, kWidth, kHeight, nullptr), host(host_),
      display_mgr(dm)
{
    // The windows of other libraries reach the assistant through the link.
    current_assistant = [] { return static_cast<AssistantLink *>(assistant_control); };
    // Made here and deleted in the destructor, since the window goes on using it for its
    // background.
    background = light_grey();
    setBackground(background, 1);
    set_title();
    create_dialog(intro);
    reset_to_defaults();
    // While the assistant is up the user runs the application only once a
    // tour has ended.
    if (host)
        host->enablerun(0);
    enable_wm_close(0, this);
}

AssistantControl::~AssistantControl()
{
    // The pointer is cleared only if it still means this window, as a newer assistant may have
    // taken its place. The link function reads the pointer at each call, so other libraries then
    // see no assistant.
    if (assistant_control == this)
        assistant_control = nullptr;
    delete background;
    delete action_picture;
    delete intro_bitmap;
    delete menu_cutout;
    delete popup_cutout;
    delete button_cutout;
    delete checkbox_cutout;
}

// Makes the controls of all three screens once; later changes of screen only show, hide and fill
// them. The order matters: controls first, then their widgets, then fonts and widget resources,
// then the wrapped texts, and last the pictures and the first screen.
void AssistantControl::create_dialog(int intro)
{
    // y counts from the top of the lower panel at row 305. The boxes at 0, 23 and 46 are 23 high,
    // so the last ends at row 374, inside the panel, which ends at 380.
    auto box = [&](VCheckBox **field, int y, const char *key, method m) {
        *field = create_checkbox(VFrame(5, 305 + y, 225, 23), StyleAutoToggle, wiztext::text(1, key).c_str(), m);
    };
    upper_panel = create_shadecontrol(VFrame(0, 0, kWidth, 305), this, 4);
    lower_panel = create_shadecontrol(VFrame(0, 305, kWidth, 75), this, 4);
    picture_area = create_shadecontrol(VFrame(10, 10, 485, 250), this, 5);
    // The four buttons are 60 wide and start 65 apart, at 245, 310, 375 and 440, so the last one
    // ends at 500.
    auto button = [&](VPushButton **field, int x, const char *key, const char *name, method m) {
        *field = new VPushButton(VFrame(x, 342, 60, 25), this, name, StyleNoAutoDefault,
                                 wiztext::text(1, key, name).c_str());
        (*field)->uponClick(this, m);
    };
    button(&help_button, 245, "PUSHBTTN_HELP_TXT", "Help", methodOf(AssistantControl, help_callback));
    button(&restart_button, 310, "PUSHBTTN_RESTART_TXT", "Restart", methodOf(AssistantControl, restart_callback));
    button(&continue_button, 375, "PUSHBTTN_CONTINUE_TXT", "Continue",
           methodOf(AssistantControl, continue_callback));
    button(&done_button, 440, "PUSHBTTN_DONE_TXT", "Done", methodOf(AssistantControl, done_callback));
    box(&no_intro_box, 0, "ASS_DONT_SHOW_INTRO_SCREEN_TXT", methodOf(AssistantControl, intro_clicked));
    box(&no_assistant_box, 23, "ASS_DONT_SHOW_ASSISTANT_TXT", methodOf(AssistantControl, assistant_clicked));
    box(&remove_views_box, 46, "ASS_REMOVE_VIEWS_WHEN_DONE_TXT", nullptr);
    // The boxes are worded as "don't show", so they hold the opposite of the profile's value:
    // intro 0 ticks this one.
    no_intro_box->check(intro == 0);
    no_assistant_box->check(false);
    remove_views_box->check(true);
    control_text = create_textbox(VFrame(15, 15, 338, 240), StyleDefault, "");
    const method radios[7] = {nullptr,
                              methodOf(AssistantControl, radio1_callback),
                              methodOf(AssistantControl, radio2_callback),
                              methodOf(AssistantControl, radio3_callback),
                              methodOf(AssistantControl, radio4_callback),
                              methodOf(AssistantControl, radio5_callback),
                              methodOf(AssistantControl, radio6_callback)};
    for (int i = 1; i <= 6; ++i) {
        // The button carries no label. Its words stand in a separate text box, which word_wrap can
        // break over several lines.
        topic_radios[i] = new VRadioButton(VFrame(373, kRadioY[i], 17, 20), this,
                                           ("Topic" + std::to_string(i)).c_str(), StyleDefault, "");
        topic_radios[i]->setGroup(1);
        topic_radios[i]->uponClick(this, radios[i]);
        topic_texts[i] = new VTextBox(VFrame(390, kTextY[i], 110, kTextH[i]), this,
                                      ("TopicText" + std::to_string(i)).c_str(), StyleDefault, "");
    }
    // Message and action text cover the same area as the control screen's text and radio buttons,
    // which is why one screen must be hidden before another is shown.
    message_text = new VTextBox(VFrame(15, 15, 475, 177), this, "Message", StyleDefault, "");
    action_text = new VTextBox(VFrame(183, 194, 260, 60), this, "Action", StyleDefault, "");
    menu_label = new VTextBox(VFrame(35, 212, 45, 15), this, "MenuLabel", StyleHidden, "");
    picture = new assistantparts::PictureBox(VFrame(12, 12, 1, 1), this);
    // From here on the widgets exist, which the XtVaSetValues calls below rely on. The font is set
    // before the topic texts are wrapped, because wrapping measures with it.
    realizeTree();
    font = assistant_font();
    set_controls_font(this, font);
    for (VWindow *w : std::initializer_list<VWindow *>{help_button, restart_button, continue_button, done_button})
        XtVaSetValues(w->widget(), XmNhighlightThickness, 0, NULL);
    for (VCheckBox *b : {no_intro_box, no_assistant_box, remove_views_box})
        XtVaSetValues(b->widget(), XmNalignment, XmALIGNMENT_BEGINNING, NULL);
    for (int i = 1; i <= 6; ++i) {
        XtVaSetValues(topic_radios[i]->widget(), XmNhighlightThickness, 0, XmNindicatorType, XmONE_OF_MANY, NULL);
        word_wrap(topic_texts[i], wiztext::text(1, kTopics[i].label));
    }
    read_bitmaps();
    // Every screen's controls start hidden; then the first screen shows.
    screen = ActionScreen;
    // The hide functions for these screens return at once unless screen names their own screen, so
    // screen is set just before each of the two calls. Without that the controls would stay
    // visible.
    hide_action_screen();
    if (intro) {
        screen = ControlScreen;
        hide_control_screen();
        show_intro_screen();
    } else {
        show_control_screen();
    }
    show();
}

void AssistantControl::read_bitmaps()
{
    // Every access is paired with the deaccess at the end, including when the archive turns out to
    // be empty.
    RSFile *file = RSFiles::access(kArchive);
    struct Picture {
        VBitMap **field;
        const char *name, *fault;
    } pictures[] = {
        {&intro_bitmap, "IntroBitMap", "Cannot access intro bitmap"},
        {&menu_cutout, "MenuCutOutBitMap", "Cannot access menu cutout bitmap"},
        {&popup_cutout, "PopupCutOutBitMap", "Cannot access popupmenu cutout bitmap"},
        {&button_cutout, "ButtonCutOutBitMap", "Cannot access button cutout bitmap"},
        {&checkbox_cutout, "CheckBoxCutOutBitMap", "Cannot access checkbox cutout bitmap"},
    };
    // A missing archive was reported by its record, once for the run; the
    // window works without pictures.
    if (file->count > 0)
        for (Picture &p : pictures) {
            // The window owns what it gets here and deletes it in its destructor. An object of
            // another class is deleted on the spot and its field stays null, which show_picture
            // accepts.
            VObject *o = file->archiver->getObject(VString(p.name), nullptr, &VBitMapCls, nullptr);
            *p.field = dynamic_cast<VBitMap *>(o);
            if (!*p.field) {
                delete o;
                report_fault("assctrl", __LINE__, "%s", p.fault);
            }
        }
    RSFiles::deaccess(file);
}

// ---------------------------------------------------------------- screens

void AssistantControl::place_picture_area(int width)
{
    // Width 353 ends the area at 363 and leaves the column from 373 free for the radio buttons;
    // the action screen has no such column and uses 490.
    picture_area->move(10, 10, width, 255);
}

// x and y count from the area's corner at 10, 10, so the intro picture's 2, 2 lands at 12, 12 of
// the window. The cast holds because create_dialog makes picture as a PictureBox.
void AssistantControl::show_picture(VBitMap *bitmap, int x, int y)
{
    // Places inside the picture area.
    static_cast<assistantparts::PictureBox *>(picture)->set(bitmap, 10 + x, 10 + y);
}

void AssistantControl::clear_picture() { static_cast<assistantparts::PictureBox *>(picture)->set(nullptr, 0, 0); }

// Only Continue is enabled here, so the way forward is to the control screen.
void AssistantControl::show_intro_screen()
{
    // Both calls test the old value of screen, so they must come before it changes; the other two
    // show functions keep the same order.
    hide_control_screen();
    hide_action_screen();
    screen = IntroScreen;
    help_topic = 7;
    if (intro_bitmap)
        show_picture(intro_bitmap, 2, 2);
    help_button->enable(false);
    restart_button->enable(false);
    done_button->enable(false);
    continue_button->enable(true);
}

void AssistantControl::hide_intro_screen()
{
    if (screen == IntroScreen)
        clear_picture();
}

// Also the way back after a run, and after Done when the assistant is being put away. It drops the
// previous choice: no radio button is checked and Continue stays disabled until choose_topic
// enables it.
void AssistantControl::show_control_screen()
{
    hide_intro_screen();
    hide_action_screen();
    screen = ControlScreen;
    place_picture_area(353);
    for (int i = 1; i <= 6; ++i) {
        topic_radios[i]->check(false);
        topic_radios[i]->show();
        topic_texts[i]->show();
    }
    for (VWindow *w : std::initializer_list<VWindow *>{no_intro_box, no_assistant_box, remove_views_box, control_text})
        w->show();
    // 7 lets the chosen topic decide the help page: with topic 3 selected, help_callback opens
    // page 3, and with none page 7.
    help_topic = 7;
    // The topic is cleared first because set_title and display_control_text both read it.
    topic = 0;
    set_title();
    display_control_text();
    help_button->enable(true);
    done_button->enable(true);
    restart_button->enable(false);
    continue_button->enable(false);
}

void AssistantControl::hide_control_screen()
{
    if (screen != ControlScreen)
        return;
    control_text->hide();
    for (int i = 1; i <= 6; ++i) {
        topic_radios[i]->hide();
        topic_texts[i]->hide();
    }
    no_intro_box->hide();
    no_assistant_box->hide();
    remove_views_box->hide();
}

// Prepares an action screen with all four buttons enabled; run_tour follows it in
// continue_callback.
void AssistantControl::show_action_screen()
{
    hide_intro_screen();
    hide_control_screen();
    screen = ActionScreen;
    place_picture_area(490);
    message_text->show();
    action_text->show();
    for (VPushButton *b : {help_button, restart_button, continue_button, done_button})
        b->enable(true);
}

void AssistantControl::hide_action_screen()
{
    if (screen != ActionScreen)
        return;
    // The label still shows action_picture's pixmap, so it is cleared before the picture is
    // deleted. The null assignment keeps the destructor from deleting it again.
    clear_picture();
    delete action_picture;
    action_picture = nullptr;
    message_text->hide();
    action_text->hide();
    menu_label->hide();
}

// Topics 1 to 6 give the section title with the topic's label, anything else the plain title with
// an empty label. Without the format in table 0 the title becomes empty.
void AssistantControl::set_title()
{
    const char *program = host ? host->program_title() : "";
    std::string t;
    // An out-of-range topic is only reported here; the tests below keep it from indexing kTopics.
    if (topic < 0 || topic > 6)
        report_fault("assctrl", __LINE__, "radio button clicked = %d", topic);
    const GString *format = GStringTables::GetGString(0, topic > 0 && topic <= 6 ? "ASSISTANT_SECTION_TITLE"
                                                                                   : "ASSISTANT_TITLE");
    if (format) {
        GString g;
        std::string label = topic > 0 && topic <= 6 ? wiztext::text(1, kTopics[topic].label) : "";
        g.gsprintf(format, program, label.c_str());
        t = g.text() ? g.text() : "";
    }
    setTitle(t.c_str());
}

// Topic 0 is valid and shows the general introduction. Outside 0 to 6 the old text stays, since
// kTopics has no such entry.
void AssistantControl::display_control_text()
{
    if (topic < 0 || topic > 6) {
        report_fault("assctrl", __LINE__, "radio button clicked = %d", topic);
        return;
    }
    word_wrap(control_text, assistantparts::format_with_title(kTopics[topic].intro, host ? host->program_title() : ""));
}

// ---------------------------------------------------------------- buttons

long AssistantControl::choose_topic(int n)
{
    // Forgets the button that ended an earlier tour, so that its answer does not carry over to the
    // tour about to be chosen.
    interrupt = NoInterrupt;
    topic = n;
    set_title();
    display_control_text();
    continue_button->enable(true);
    // Sets all six buttons, so exactly the one for n ends up checked whatever state they were in.
    for (int i = 1; i <= 6; ++i)
        topic_radios[i]->check(i == n);
    return 1;
}

// Counts each beginWait so that end_busy can match them all. If Restart and then Done are pressed
// before end_busy, the count is 2 and the wait is ended twice.
void AssistantControl::begin_busy()
{
    eggtimer.beginWait();
    ++busy_;
}

// Ends every open wait and leaves the count at 0, so a second call does nothing.
void AssistantControl::end_busy()
{
    for (; busy_ > 0; --busy_)
        eggtimer.endWait();
}

// Continue means something different on each screen: from the intro to the choice of topics, from
// there into the chosen tour, and during a tour on to its next step.
long AssistantControl::continue_callback(VObject &)
{
    // Keeps the window alive until this call returns, even if discard is called while the tour
    // runs inside it. Every button call-back that can reach tour code needs one.
    Hold hold(this);
    switch (screen) {
    case IntroScreen:
        show_control_screen();
        break;
    case ControlScreen:
        if (topic < 1 || topic > 6) {
            report_fault("assctrl", __LINE__, "radio button clicked = %d", topic);
            break;
        }
        // The reset comes before the first step appears, so that each tour starts from default
        // preferences and no filtering.
        reset_to_defaults();
        show_action_screen();
        run_tour();
        break;
    default:
        // The button leaves its answer in interrupt. With idle set, completed_or_aborted is called
        // right here; otherwise the answer just stays for the tour to find.
        interrupt = Continue;
        if (idle) {
            begin_busy();
            completed_or_aborted();
        }
        break;
    }
    return 1;
}

long AssistantControl::restart_callback(VObject &)
{
    Hold hold(this);
    // Restart and Done begin the wait even when not idle, unlike Continue, which does so only when
    // it acts at once.
    begin_busy();
    interrupt = Restart;
    if (idle)
        completed_or_aborted();
    return 1;
}

long AssistantControl::done_callback(VObject &)
{
    Hold hold(this);
    // Read before anything else, because the window hides at once while the tour is still to be
    // ended.
    bool away = no_assistant_box->isChecked();
    if (away)
        hide();
    begin_busy();
    interrupt = Done;
    if (idle)
        completed_or_aborted();
    // The hidden window is left on the control screen, so that a later show, such as the one from
    // the preferences' OK, starts with the choice of topics rather than in an old step.
    if (away && !held_away())
        show_control_screen();
    return 1;
}

// An index outside 0 to 40 gives the default page. The same index names different pages in the two
// rows: index 1 is vzh00158.htm with a target server and vzh00168.htm without.
const char *AssistantControl::help_page(int index, int with_target_server)
{
    if (index < 0 || index > 40)
        index = 0;
    return kHelpPages[with_target_server ? 0 : 1][index];
}

long AssistantControl::help_callback(VObject &)
{
    int index = help_topic;
    if (index == 7 && topic >= 1 && topic <= 6)
        index = topic;
    // 40 stands for page 7 itself. It is translated after the topic test above, so that page 7 can
    // be asked for even while a topic is chosen; the other order would turn it into the topic's
    // page.
    if (index == 40)
        index = 7;
    if (index < 0 || index > 40) {
        report_fault("assctrl", __LINE__, "Help file out of range (%d)", index);
        index = 0;
    }
    if (!host)
        return 1;
    const GString *type = GStringTables::GetGString(2, "HELP_TYPE_FILE_MSG");
    host->browser_for_html(0, type, "help/en", help_page(index, host->target_server()), "default.htm");
    return 1;
}

// Stored as soon as the box is clicked, inverted: ticked writes 0, and the next assistant then
// opens on the control screen.
long AssistantControl::intro_clicked(VObject &)
{
    write_setting("intro", no_intro_box->isChecked() ? 0 : 1);
    return 1;
}

// Ticking writes 0, which keeps later assistants from being made. This window stays until Done,
// which reads the box and hides it.
long AssistantControl::assistant_clicked(VObject &)
{
    write_setting("on", no_assistant_box->isChecked() ? 0 : 1);
    return 1;
}

// Here on is the state of the box, not the stored setting: 1 ticks it, which matches a profile
// value of 0. The preferences dialog uses these two to bring an open assistant in line.
void AssistantControl::check_intro_checkbox(int on) { no_intro_box->check(on != 0); }
void AssistantControl::check_assistant_checkbox(int on) { no_assistant_box->check(on != 0); }

// ---------------------------------------------------------------- reset and run state

void AssistantControl::reset_to_defaults()
{
    EggTimerPeriod busy;
    if (host) {
        host->reset_prefs_to_defaults();
        host->reset_filter_wizard();
    }
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    // With a filter report open, the report's own commands do the clearing, because they also keep
    // its file name, changed mark and views in step. Otherwise the same is done on the engine and
    // the views directly.
    DisplayView *entry = display_mgr ? display_mgr->view(kViewFilterReport) : nullptr;
    auto *report = entry ? dynamic_cast<FilterReport *>(entry->window()) : nullptr;
    VObject none;
    if (report) {
        // unload_set may ask about unsaved changes, and a Cancel there leaves the set loaded. The
        // object passed is only a placeholder, as both commands ignore their argument.
        if (!report->fdb_name.empty())
            report->unload_set(none);
        else
            report->clear_set(none);
        return;
    }
    if (!db)
        return;
    // A named set is closed; without one the engine is cleared only when the host says that
    // something is being filtered.
    const char *name = db->FdbName();
    if (name && *name)
        db->FdbClose();
    else if (host && host->is_filtering())
        db->FdbClear();
    if (display_mgr) {
        // The clearing stands between hide_updates(1) and hide_updates(0). The two must stay
        // paired, with no return between them.
        display_mgr->hide_updates(1);
        display_mgr->clear_all_filtering();
        db->clear_all_filtering();
        display_mgr->clear_all_hiding();
        display_mgr->hide_updates(0);
    }
}

// The assistant stays out of sight while the application runs; terminated_run brings it back.
void AssistantControl::run_pressed()
{
    hide();
    restart_button->enable(false);
}

void AssistantControl::terminated_run()
{
    final_step_shown = 0;
    // The window is still hidden here, so the switch to the control screen is done before it is
    // shown again.
    show_control_screen();
    unidentify_item(current_item);
    unidentify_item(current_view, current_menu);
    // With the box ticked the assistant stays hidden, and Run is left alone. If it does come back,
    // Run is disabled again, as at its creation.
    if (!no_assistant_box->isChecked()) {
        show();
        if (host)
            host->enablerun(0);
    }
}

// Stops a tour through the same interrupt and idle steps as the buttons, but begins no wait.
void AssistantControl::unload_pressed()
{
    interrupt = Unloaded;
    if (idle)
        completed_or_aborted();
}

// Adjusts a new view's left edge and width in place so that it stands beside the assistant, on the
// side with more room. Heights and rows play no part.
void AssistantControl::get_view_size(int *x, int *width) const
{
    int ax = 0, ay = 0, aw = 0, ah = 0;
    getAbs(&ax, &ay, &aw, &ah);
    int sw = 0, sh = 0;
    notifier.getScreenSize(&sw, &sh);
    // The room to the right of the assistant. On a screen 1280 wide with the assistant at 100 and
    // 500 wide it is 680, more than the 100 on the left, so the view starts at 600 or further
    // right. Equal room also chooses the right.
    int right = sw - (ax + aw);
    if (ax <= right) {
        if (*x < ax + aw)
            *x = ax + aw;
        if (*x + *width > right) {
            if (*width > right)
                *width = right;
            *x = ax + aw;
        }
        return;
    }
    // The left side, where the view must end by ax. With ax 700, a view at 300 and 600 wide would
    // reach 900, so it moves to 100; one 800 wide is cut to 700 and placed at 0.
    if (*x > ax)
        *x = 0;
    if (*x + *width > ax) {
        if (*width > ax) {
            *width = ax;
            *x = 0;
        } else {
            *x = ax - *width;
        }
    }
}

// ---------------------------------------------------------------- going away

void AssistantControl::discard(AssistantControl *a)
{
    if (!a)
        return;
    // Cleared in both cases below, so that nobody finds a window that is about to go, even when
    // its deletion has to wait.
    if (assistant_control == a)
        assistant_control = nullptr;
    // A tour on the stack goes on running in this window: it ends at its
    // next check, and the window goes when the call-back returns.
    if (a->holds_ > 0) {
        // The last Hold reads this flag and does the deletion; until then the window stays valid
        // for the tour still using it.
        a->away_ = true;
        a->interrupt = Unloaded;
        a->hide();
        return;
    }
    delete a;
}

AssistantControl::Hold::~Hold()
{
    // Holds nest: when the count falls from 2 to 1 nothing happens, and only the outermost one
    // lets the window go. deleteLater is used because this runs inside a call-back of one of the
    // window's own buttons.
    if (--a_->holds_ == 0 && a_->away_)
        a_->deleteLater();
}

// ---------------------------------------------------------------- preferences

AssistantPreferences::AssistantPreferences(AssistantHost *host_, DisplayMgr *dm, int x, int y)
    : IODialog(host_ ? host_->main_window() : nullptr, x, y, 300, 180, nullptr), host(host_), display_mgr(dm)
{
    background = light_grey();
    setBackground(background, 1);
    upper_panel = create_shadecontrol(VFrame(0, 0, 300, 100), this, 4);
    lower_panel = create_shadecontrol(VFrame(0, 100, 300, 80), this, 4);
    no_intro_box = create_checkbox(VFrame(20, 20, 240, 23), StyleAutoToggle,
                                   wiztext::text(1, "ASS_DONT_SHOW_INTRO_SCREEN_TXT").c_str(),
                                   methodOf(AssistantPreferences, intro_clicked));
    no_assistant_box = create_checkbox(VFrame(20, 60, 240, 23), StyleAutoToggle,
                                       wiztext::text(1, "ASS_DONT_SHOW_ASSISTANT_TXT").c_str(),
                                       methodOf(AssistantPreferences, assistant_clicked));
    ok_button = create_pushbutton(VFrame(40, 110, 80, 30), StyleDefault, wiztext::text(1, "PUSHBTTN_OK_TXT", "OK").c_str(),
                                  methodOf(AssistantPreferences, ok_callback));
    cancel_button = create_pushbutton(VFrame(180, 110, 80, 30), StyleDefault,
                                      wiztext::text(1, "PUSHBTTN_CANCEL_TXT", "Cancel").c_str(),
                                      methodOf(AssistantPreferences, cancel_callback));
    // Ticked means a stored 0. A missing key reads as 1 and leaves the box clear, which is the
    // default for both.
    no_intro_box->check(setting("intro", 1) == 0);
    no_assistant_box->check(setting("on", 1) == 0);
    font = assistant_font();
    set_controls_font(this, font);
    // Unlike create_dialog, this constructor does not realize the tree itself, so each widget is
    // tested before its resources are set.
    for (VCheckBox *b : {no_intro_box, no_assistant_box})
        if (b->widget())
            XtVaSetValues(b->widget(), XmNalignment, XmALIGNMENT_BEGINNING, NULL);
    const GString *format = GStringTables::GetGString(0, "ASSISTANT_TITLE");
    if (format) {
        GString t;
        t.gsprintf(format, host ? host->program_title() : "");
        setTitle(t.text() ? t.text() : "");
    }
}

AssistantPreferences::~AssistantPreferences() { delete background; }

long AssistantPreferences::ok_callback(VObject &)
{
    hide();
    // The boxes are turned back into profile values here; the calls further down compare with 0 to
    // get the box state again.
    int intro = no_intro_box->isChecked() ? 0 : 1;
    int on = no_assistant_box->isChecked() ? 0 : 1;
    // Both values are written before a single flush. This must happen before an assistant is
    // created below, since CreateAssistantControl reads them from the profile.
    if (const char *p = user_profile()) {
        WriteQRKPrivateProfileString(kAssistantSection, "intro", std::to_string(intro).c_str(), p);
        WriteQRKPrivateProfileString(kAssistantSection, "on", std::to_string(on).c_str(), p);
        FlushProfile(p);
    }
    // This lets modal() in vizo_assistant return, after which the dialog is deleted. That happens
    // only once this call-back has finished, so the members may still be used below.
    endModal();
    if (AssistantControl *a = assistant_control) {
        a->check_intro_checkbox(intro == 0);
        a->check_assistant_checkbox(on == 0);
        // A hidden assistant returns under the same conditions that CreateAssistantControl sets,
        // and disables Run again as its constructor does.
        if (a->isHidden() && host && host->application_loaded() && !host->application_running()) {
            a->show();
            host->enablerun(0);
        }
    } else if (on == 1) {
        // May store null, for example when no application is loaded.
        assistant_control = AssistantControl::CreateAssistantControl(host, display_mgr);
    }
    return 1;
}

// Closes without writing the profile or touching an open assistant.
long AssistantPreferences::cancel_callback(VObject &)
{
    hide();
    endModal();
    return 1;
}

// modal() holds this call until OK or Cancel ends it, so the dialog can be deleted right
// afterwards.
void vizo_assistant(AssistantHost *host, DisplayMgr *dm)
{
    auto *d = new AssistantPreferences(host, dm, 100, 100);
    d->modal();
    delete d;
}
