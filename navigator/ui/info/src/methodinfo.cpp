#include "navinfo/methodinfo.h"
#include "navinfo/methodprefs.h"
#include "navinfo/listwarn.h"

#include <navviews/assistantlink.h>
#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appstate/dbcallbacks.h>
#include <model/apdclass.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>
#include <model/apdmod.h>
#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/icons.h>
#include <navwidgets/ltoolbar.h>
#include <navwidgets/panel.h>
#include <navwidgets/pleasewait.h>
#include <navwidgets/tbars.h>
#include <views/vdialog.h>
#include <views/vnotifier.h>
#include <views/vstring.h>

#include <X11/IntrinsicP.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <cstring>
#include <memory>

extern VClass InfoCls;
V_DEFINE_CLASS(MethodInfo, Info)

namespace {

const char kSource[] = "methodinfo";
const char kSection[] = "Method Information";
constexpr int kIndent = 5;
constexpr int kToolBarHeight = 35;
constexpr int kCheckBarHeight = 30;
// Lists longer than this show the wait box while they fill, its dots
// moved every kFillTick lines.
constexpr int kQuietFill = 2000;
constexpr int kFillTick = 250;

// Menus of "methinfj", by number.
enum { kMenuActions = 0, kMenuFind = 1, kMenuPopup = 2, kMenuCrossRef = 3, kMenuCrossRefPopup = 4 };

// The pop-up's items whose names follow a line's marks: the mark's column,
// its character and the item.
struct MarkItem {
    int column;
    char mark;
    int item;
};
const MarkItem kMarkItems[] = {{0, 'x', 1}, {1, '>', 2}, {2, '<', 3}};

bool begins(const char *text, const char *word)
{
    return strncmp(text, word, strlen(word)) == 0;
}

ApplicationDatabase *db() { return ApplicationDatabase::ApplBase(); }

}  // namespace

const char *MethodInfo::menu_file = "methinfj";

// ---- the line rules ------------------------------------------------------------

bool MethodLineRules::virtual_check(const char *text) const
{
    int v = boxes[kVirtual], nv = boxes[kNonVirtual];
    if (v < 0 || nv < 0 || (v && nv))
        return true;
    bool is_virtual = begins(text, "virtual ") || begins(text, "VIRTUAL ") || begins(text, "static virtual ") ||
                      begins(text, "STATIC VIRTUAL ");
    return is_virtual ? v == 1 : nv == 1;
}

bool MethodLineRules::line_text(const char *text, int protection, int library, std::string *out) const
{
    if (!text)
        return false;
    if (!show_library && library)
        return false;
    if (colour_mode) {
        static const int box_of[] = {kPublic, kProtected, kPrivate};
        if (protection < 0 || protection > 2 || boxes[box_of[protection]] == 0)
            return false;
    }
    if (!virtual_check(text))
        return false;
    std::string s = text;
    if (!class_name.empty()) {
        // The class's own qualifier only: "A::" inside "BA::f" is not it.
        std::string q = class_name + "::";
        for (size_t at = s.find(q); at != std::string::npos; at = s.find(q, at + 1)) {
            char before = at ? s[at - 1] : ' ';
            if (before == ' ' || before == '*' || before == '&' || before == '(') {
                s.erase(at, q.size());
                break;
            }
        }
    }
    *out = s;
    return true;
}

// ---- construction ------------------------------------------------------------------

MethodInfo::MethodInfo() = default;

const VizoMenuMethods &MethodInfo::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(MethodInfo, nonpopup_edit), menuMethod(MethodInfo, preferences)},
        {menuMethod(MethodInfo, find), menuMethod(MethodInfo, repeat_find)},
        {menuMethod(MethodInfo, edit), menuMethod(MethodInfo, include_exclude), menuMethod(MethodInfo, entry_stop),
         menuMethod(MethodInfo, exit_stop)},
        {menuMethod(MethodInfo, nonpopup_call_tree), menuMethod(MethodInfo, nonpopup_class_hierarchy),
         menuMethod(MethodInfo, nonpopup_file)},
        {menuMethod(MethodInfo, call_tree), menuMethod(MethodInfo, class_hierarchy), menuMethod(MethodInfo, file)},
    };
    return table;
}

MethodInfo::MethodInfo(ApdFunctions *fns, VWindow *parent, DisplayMgr *dm, const MethodInfoOpening &o)
    : Info(parent, dm, OwnerMethodInfo), functions(fns), opening(o)
{
    bool class_opener = o.kind == MethodInfoOpening::kClassList;
    declaration_mode = o.kind == MethodInfoOpening::kAllFunctions ? 0 : 1;
    if (o.kind == MethodInfoOpening::kAllFunctions)
        pattern = o.name.empty() ? "*" : o.name;
    int x = 100, y = 100, w = 425, h = 200;
    getsize(&w, &h);
    if (o.kind == MethodInfoOpening::kAllFunctions) {
        getposn(&x, &y);
    } else {
        notifier.getCursorPos(&x, &y);   // beside the pointer that asked
    }
    checkpos(&x, &y, w, h);
    keep_beside_assistant(&x, &w);
    // Made now and shown once laid out at its final width: a window placed
    // beside its opener as it maps is placed at the size it shows with.
    (*this)(VFrame(x, y, w, h), StyleCaption | StyleSizable | StyleCloseBox | StyleHidden);
    XtRealizeWidget(outer());

    menus = new VizoMenuCollection(menu_file, this, menuMethods());
    popup_line = -1;
    if (colour_mode()) {
        colours_[0] = new VColor(VColor::predefined(2));    // public: dark green
        colours_[1] = new VColor(VColor::predefined(1));    // protected: dark blue
        colours_[2] = new VColor(VColor::predefined(13));   // private: red
    }
    if (ApplicationDatabase *d = db()) {
        d->callbacks().Register(kTrigFunctionInclusion, MethodInfoUpdateFunctions, this);
        d->callbacks().Register(kTrigEntryStops, MethodInfoUpdateFunctions, this);
        d->callbacks().Register(kTrigExitStops, MethodInfoUpdateFunctions, this);
        d->callbacks().Register(kTrigClassInclusion, MethodInfoUpdateClasses, this);
    }

    static const char *const title_keys[] = {"FUNCTIONSLIST_TITLE", "CLASS_MEMBER_FUNCTIONSLIST_TITLE",
                                             "MODULE_MEMBER_FUNCTIONSLIST_TITLE", "FILE_MEMBER_FUNCTIONSLIST_TITLE"};
    std::string shown = o.kind == MethodInfoOpening::kAllFunctions ? (appinfo && appinfo->get_appname()
                                                                          ? appinfo->get_appname()
                                                                          : "")
                                                                    : o.name;
    setTitle(list_window_title(title_keys[o.kind], shown).c_str());

    show_library = profile_int(kSection, "ShowLibraryFunctions", 1);
    create_toolbar();
    int list_h = h - 65 - (class_opener ? kCheckBarHeight : 0);
    Info::create_listbox(this, dm, kToolBarHeight, w, list_h, 0, OwnerMethodInfo);
    if (class_opener)
        create_checkbar(kToolBarHeight + list_h);
    filterbox = create_filterbox(nullptr, nullptr, this, methodOf(MethodInfo, filter_changed), 0,
                                 kToolBarHeight + list_h + (class_opener ? kCheckBarHeight : 0), w, 1, list);
    do_attachments();
    // With the three protection boxes the check bar is wider than the
    // window's usual width: the window opens wide enough for its last
    // label, unless the user kept a width of its own.
    if (checkbar_right_ + 10 > w && profile_int(kSection, "w", -1) < 0) {
        w = checkbar_right_ + 10;
        fitOnScreen(&x, &y, &w, &h);
        move(x, y, w, h);
    }
    show();
    list->uponClick(this, nullptr, methodOf(MethodInfo, nonpopup_edit));
    list->allow_popup_menu(this, OwnerMethodInfo);
    initialise_listbox();
    bool quiet = !class_opener;
    if (quiet)
        list->refresh(0);
    fill_listbox();
    if (quiet)
        list->refresh(1);
    // A tour may be waiting for the class list's method information.
    if (class_opener)
        if (AssistantLink *a = assistant_link())
            a->set_method_info_opened(1);
}

MethodInfo::~MethodInfo()
{
    if (!list)
        return;   // the registry's empty instance
    hide();
    save_places();
    if (ApplicationDatabase *d = db()) {
        d->callbacks().Unregister(kTrigFunctionInclusion, MethodInfoUpdateFunctions, this);
        d->callbacks().Unregister(kTrigEntryStops, MethodInfoUpdateFunctions, this);
        d->callbacks().Unregister(kTrigExitStops, MethodInfoUpdateFunctions, this);
        d->callbacks().Unregister(kTrigClassInclusion, MethodInfoUpdateClasses, this);
    }
    delete functions;
    delete checkbar;   // its boxes with it
    checkbar = nullptr;
    delete checkbar_font_;
    delete checkbar_brush_;
    for (VColor *c : colours_)
        delete c;
}

void MethodInfo::getsize(int *w, int *h)
{
    // Room for a dozen lines of the list in its font, whatever the
    // screen's resolution.
    int dw = 0, dh = 0;
    QRKListBox::roomy_size(12, QRKListBox::kListChrome, 520, &dw, &dh);
    *w = profile_int(kSection, "w", dw);
    *h = profile_int(kSection, "h", dh);
}

void MethodInfo::getposn(int *x, int *y)
{
    *x = profile_int(kSection, "x", 100);
    *y = profile_int(kSection, "y", 100);
}

void MethodInfo::savesize() { save_profile_geometry(this, kSection); }

void MethodInfo::save_places()
{
    savesize();
    profile_write(kSection, "ShowLibraryFunctions", std::to_string(show_library).c_str());
}

bool MethodInfo::colour_mode() const
{
    // The engine's program details say whether protections are known.
    return opening.kind == MethodInfoOpening::kClassList && db() && db()->program_details();
}

void MethodInfo::create_toolbar()
{
    toolbar = new JFLVToolBar;
    toolbar->setup_data();
    toolbar->create(this);
    const std::pair<const char *, method> buttons[] = {
        {"EditBtn", methodOf(MethodInfo, nonpopup_edit)},
        {"XRefFuncTreeBtn", methodOf(MethodInfo, nonpopup_call_tree)},
        {"XRefClassViewBtn", methodOf(MethodInfo, nonpopup_class_hierarchy)},
        {"XRefFileListBtn", methodOf(MethodInfo, nonpopup_file)},
        {"PrefsBtn", methodOf(MethodInfo, preferences)},
    };
    for (auto &b : buttons)
        if (LToolBarButton *button = toolbar->button(b.first))
            button->set_callback(this, b.second);
}

void MethodInfo::create_checkbar(int y)
{
    // As wide as the window (the attachments keep it so), or as its boxes.
    int ww = 0, wh = 0;
    clientSize(&ww, &wh);
    checkbar = new VToolBar(VFrame(0, y, std::max(ww, 1), kCheckBarHeight), this);
    checkbar_font_ = new VFont(global_vizo_fontface, profile_int("CheckBox", "fontsize", 12));
    (void)pixel_point_size_equal("CheckBox", 1);
    // A protection box's label is in the colour of the lines it lets
    // through (colours_: public, protected, private); -1 the default.
    struct Box {
        int box;
        const char *label;
        int x, w, colour;
    };
    static const Box coloured[] = {{MethodLineRules::kPrivate, "DM_PRIVATE_TXT", 5, 60, 2},
                                   {MethodLineRules::kProtected, "DM_PROTECTED_TXT", 65, 80, 1},
                                   {MethodLineRules::kPublic, "DM_PUBLIC_TXT", 145, 55, 0},
                                   {MethodLineRules::kVirtual, "DM_VIRTUAL_TXT", 215, 60, -1},
                                   {MethodLineRules::kNonVirtual, "DM_NONVIRTUAL_TXT", 275, 100, -1}};
    static const Box plain[] = {{MethodLineRules::kVirtual, "DM_VIRTUAL_TXT", 5, 60, -1},
                                {MethodLineRules::kNonVirtual, "DM_NONVIRTUAL_TXT", 65, 100, -1}};
    bool colours = colour_mode();
    const Box *first = colours ? coloured : plain;
    int n = colours ? 5 : 2;
    // Each box at its place and width, or wider when its label needs it
    // in the font the server gave (a 12-point face on a 100-dpi screen cut
    // "Virtual" to "Virtu"), the boxes after it moved along.
    int next = 0;
    for (int i = 0; i < n; ++i) {
        const Box &b = first[i];
        auto *box = new VCheckBox(VFrame(std::max(b.x, next), 5, b.w, 20), checkbar, nullptr, StyleAutoToggle,
                                  table_string(1, b.label).c_str());
        navwidgets::setControlFont(box, checkbar_font_);
        if (b.colour >= 0 && colours_[b.colour])
            navwidgets::setControlTextColour(box, *colours_[b.colour]);
        next = navwidgets::fit_check_box(box, b.x, b.w, next);
        box->check(true);
        box->uponClick(this, methodOf(MethodInfo, checkbox_clicked));
        boxes_[b.box] = box;
    }
    checkbar_right_ = next;
}

// ---- the list ---------------------------------------------------------------------

MethodLineRules MethodInfo::rules() const
{
    MethodLineRules r;
    for (int i = 0; i < MethodLineRules::kBoxes; ++i)
        r.boxes[i] = boxes_[i] ? (boxes_[i]->isChecked() ? 1 : 0) : -1;
    r.colour_mode = colour_mode();
    r.show_library = show_library != 0;
    if (opening.kind == MethodInfoOpening::kClassList)
        r.class_name = opening.name;
    return r;
}

int MethodInfo::virtual_check(const char *text) { return rules().virtual_check(text) ? 1 : 0; }

int MethodInfo::appendString(const char *text, int protection, int library)
{
    std::string line;
    MethodLineRules r = rules();
    if (!r.line_text(text, protection, library, &line))
        return -1;
    std::vector<char> copy(line.c_str(), line.c_str() + line.size() + 1);
    if (r.colour_mode) {
        list->appendString(copy.data(), 1, colours_[protection >= 0 && protection <= 2 ? protection : 0]);
        return list->count() - 1;
    }
    // The list puts the marker columns in front.
    list->insertString(copy.data(), next_line_);
    return next_line_++;
}

void MethodInfo::initialise_listbox()
{
    next_line_ = 0;
    list->set_selection_method(0);
    list->set_font(QRKListBox::default_fontname(), QRKListBox::default_fontsize());
    list->set_indentation(kIndent);
}

const VColor *MethodInfo::line_colour(int line)
{
    if (!colour_mode() || !functions || line < 0 || line >= int(line_to_fn_.size()) || line_to_fn_[size_t(line)] < 0)
        return nullptr;
    int protection = functions->function(line_to_fn_[size_t(line)])->protection();
    return colours_[protection >= 0 && protection <= 2 ? protection : 0];
}

// A marker put in rewrites the line: it keeps its protection colour.
void MethodInfo::set_marks(int line, ApdFunction *fn)
{
    const VColor *c = line_colour(line);
    list->place_marker(fn->included() ? ' ' : 'x', line, 0, c);
    list->place_marker(fn->stop_on_entry() ? '>' : ' ', line, 1, c);
    list->place_marker(fn->stop_on_exit() ? '<' : ' ', line, 2, c);
}

void MethodInfo::fill_listbox()
{
    int n = functions ? functions->count() : 0;
    fn_to_line_.assign(size_t(n), -1);
    line_to_fn_.assign(size_t(n) + 3, -1);
    // A long list (all of a large program's functions take seconds) is
    // told while it fills: the wait box, its dots moving, and the windows
    // drawn meanwhile, so that the new window does not stand there empty
    // as if dead. No other event runs: the window may be half built.
    std::unique_ptr<PleaseWait> wait;
    if (n > kQuietFill) {
        GString text;
        text.gsprintf(GStringTables::GetGString(1, "LIST_WAIT_TXT"), n);
        wait = centred_wait(this, text.text() ? text.text() : "");
    }
    for (int i = 0; i < n; ++i) {
        if (wait && i % kFillTick == 0)
            wait->tick_drawing();
        Sp<ApdFunction> &f = functions->function(i);
        std::string text = declaration_mode ? (f->qualified_name() ? f->qualified_name() : "")
                                            : (f->name() ? f->name() : "");
        if (!f->real())
            text += " * Not Instantiated *";
        int line = appendString(text.c_str(), f->protection(), f->library());
        fn_to_line_[size_t(i)] = line;
        if (line >= 0) {
            line_to_fn_[size_t(line)] = i;
            set_marks(line, f.operator->());
        }
    }
    list->set_to_top();
}

ApdFunctions *MethodInfo::fetch()
{
    const char *p = pattern.c_str();
    ApdFunctions *kept = nullptr;
    switch (opening.kind) {
    case MethodInfoOpening::kClassList:
        kept = opening.full ? opening.cls->full_functions(p) : opening.cls->own_functions(p);
        break;
    case MethodInfoOpening::kModule:
        kept = opening.module->functions(p);
        break;
    case MethodInfoOpening::kFile:
        kept = opening.file->functions(p);
        break;
    case MethodInfoOpening::kAllFunctions:
        return db() ? db()->ApdGetFunctions(p) : nullptr;
    }
    // The records keep their own lists per pattern: the window takes a copy.
    return kept ? new ApdFunctions(kept) : nullptr;
}

void MethodInfo::redraw_listbox()
{
    EggTimerPeriod busy;
    list->hide_updates(1);
    delete functions;
    functions = fetch();
    list->clearList();
    next_line_ = 0;
    fill_listbox();
    list->hide_updates(0);
}

long MethodInfo::filter_changed(VObject &typed)
{
    EggTimerPeriod busy;
    const char *given = static_cast<VString &>(typed).gets();
    std::string text = given ? given : "";
    if (text.empty())
        text = "*";
    pattern = opening.kind == MethodInfoOpening::kClassList ? opening.name + "::" + text : text;
    redraw_listbox();
    // A filter that finds nothing says so on the list it emptied: an empty
    // list alone looked like a load that failed.
    if (text != "*" && list->count() == 0)
        list->show_empty_notice(table_format(2, "NO_FUNCTION_MATCHES_MSG", text));
    return 1;
}

int MethodInfo::box_to_apd(int line) const
{
    return line >= 0 && size_t(line) < line_to_fn_.size() ? line_to_fn_[size_t(line)] : -1;
}

int MethodInfo::apd_to_box(int index) const
{
    return index >= 0 && size_t(index) < fn_to_line_.size() ? fn_to_line_[size_t(index)] : -1;
}

Sp<ApdFunction> *MethodInfo::function_at(int line)
{
    int i = box_to_apd(line);
    return i >= 0 && functions && i < functions->count() ? &functions->function(i) : nullptr;
}

namespace {
int mark_at(QRKListBox *list, int line, int column, char mark)
{
    if (!list || line < 0 || line >= list->count())
        return 0;
    std::string s = list->stringAt(line).gets();   // the list answers a copy
    return int(s.size()) > column && s[size_t(column)] == mark ? 1 : 0;
}
}  // namespace

int MethodInfo::is_excluded_method(int line) { return mark_at(list, line, 0, 'x'); }
int MethodInfo::is_entry_breakpoint(int line) { return mark_at(list, line, 1, '>'); }
int MethodInfo::is_exit_breakpoint(int line) { return mark_at(list, line, 2, '<'); }

// ---- the pop-up -------------------------------------------------------------------

int MethodInfo::valid_popup_line(int line)
{
    return line >= 0 && line < list->count() && *list->stringAt(line).gets() ? 1 : 0;
}

void MethodInfo::list_popup(QRKListBox *, int line, int, int sx, int sy)
{
    if (!valid_popup_line(line))
        return;
    set_popup_line(line);
    altermenu(line);
    if (menus)
        menus->popupAt(kMenuPopup, sx, sy);
}

void MethodInfo::altermenu(int line)
{
    if (!menus)
        return;
    // A menu description without one of these items leaves it out: the
    // other items still follow the line, and the fault is told once.
    VizoPopupMenu *popup = menus->menu(kMenuPopup);
    std::string missing;
    for (const MarkItem &m : kMarkItems) {
        if (!popup || !popup->item(m.item)) {
            missing += (missing.empty() ? "" : ", ") + std::to_string(m.item);
            continue;
        }
        menus->useAlternateName(kMenuPopup, m.item, mark_at(list, line, m.column, m.mark));
    }
    if (!missing.empty() && !missing_items_told_) {
        missing_items_told_ = true;
        report_fault(kSource, __LINE__, "the pop-up menu of \"%s\" has no item %s; left out", menus->path().c_str(),
                     missing.c_str());
    }
}

// ---- data-model changes -------------------------------------------------------------

void MethodInfo::update_functions(ApdFunctions *changed, int kind)
{
    static const int column_of[] = {0, -1, 1, 2};
    if (!changed || !functions || kind < 0 || kind > 3 || column_of[kind] < 0)
        return;
    bool held = false;
    for (int i = 0; i < changed->count(); ++i) {
        Sp<ApdFunction> &f = changed->function(i);
        int line = apd_to_box(functions->index_of(f));
        if (line < 0)
            continue;
        if (!held) {
            list->refresh(0);
            held = true;
        }
        char mark = kind == 0 ? (f->included() ? ' ' : 'x')
                              : kind == 2 ? (f->stop_on_entry() ? '>' : ' ') : (f->stop_on_exit() ? '<' : ' ');
        list->place_marker(mark, line, column_of[kind], line_colour(line));
    }
    if (held) {
        list->refresh(1);
        list->selectItem(-1);
    }
}

int MethodInfo::MethodInfoUpdateFunctions(void *window, va_list args)
{
    auto *changed = va_arg(args, ApdFunctions *);
    int kind = va_arg(args, int);
    static_cast<MethodInfo *>(window)->update_functions(changed, kind);
    return 1;
}

// Classes shown beside the members are drawn by the member view, which
// this window does not have: nothing changes on its lines.
int MethodInfo::MethodInfoUpdateClasses(void *, va_list) { return 1; }

// ---- the display manager's fan-outs and closing ---------------------------------------------

void MethodInfo::exit(VMenuItem *)
{
    if (opening.owner) {
        opening.owner->delete_methinfo(this);
        delete this;
    } else if (auto *dm = static_cast<DisplayMgr *>(display_manager); dm && entry) {
        dm->view_exit(entry);
    }
}

void MethodInfo::enable_buttons_and_menus(int on)
{
    Info::enable_buttons_and_menus(on);
    for (VCheckBox *b : boxes_)
        if (b)
            b->enable(on != 0);
}

void MethodInfo::clear_filtering()
{
    for (int i = 0; i < list->count(); ++i)
        for (const MarkItem &m : kMarkItems)
            if (mark_at(list, i, m.column, m.mark))
                list->place_marker(' ', i, m.column, line_colour(i));
}

void MethodInfo::hide_updates(int on) { Info::hide_updates(on); }

void MethodInfo::set_cursor(int shape, int on)
{
    if (isHidden())
        return;
    if (on)
        notifier.setCursorFor(this, shape);
    else
        notifier.restoreCursorFor(this);
}

// ---- commands ---------------------------------------------------------------------------

long MethodInfo::selected_then(long (MethodInfo::*command)(VObject &), bool needs_text)
{
    int line = list->selectedIndex();
    if (line >= 0 && (!needs_text || valid_popup_line(line))) {
        set_popup_line(line);
        VObject none;
        return (this->*command)(none);
    }
    list_warning("NO_FUNCTION_SELECTED_MSG");
    return 1;
}

long MethodInfo::nonpopup_edit(VObject &) { return selected_then(&MethodInfo::edit, true); }
long MethodInfo::nonpopup_call_tree(VObject &) { return selected_then(&MethodInfo::call_tree, false); }
long MethodInfo::nonpopup_class_hierarchy(VObject &) { return selected_then(&MethodInfo::class_hierarchy, false); }
long MethodInfo::nonpopup_file(VObject &) { return selected_then(&MethodInfo::file, false); }

long MethodInfo::edit(VObject &)
{
    Sp<ApdFunction> *f = function_at(popup_line);
    auto *dm = static_cast<DisplayMgr *>(display_manager);
    if (!f || !dm)
        return 1;
    EggTimerPeriod busy;
    Sp<ApdFilePosn> &at = (*f)->file();
    if (!(*f)->file_known())   // no position: nothing to open
        return 1;
    const char *path = at->file()->fullname();
    if (path && *path)
        dm->edit_source_file(path, at->line());
    return 1;
}

long MethodInfo::call_tree(VObject &)
{
    Sp<ApdFunction> *f = function_at(popup_line);
    auto *dm = static_cast<DisplayMgr *>(display_manager);
    // Through the main window's switch, so that the Display menu's tick
    // and the tool bar's button show the call tree; an open call tree
    // shows the function instead of a second one opening.
    if (f && dm)
        dm->showfunction(f);   // the call tree takes the function's handle
    return 1;
}

long MethodInfo::class_hierarchy(VObject &)
{
    Sp<ApdFunction> *f = function_at(popup_line);
    auto *dm = static_cast<DisplayMgr *>(display_manager);
    if (f && dm)
        dm->showclass((*f)->classp()->name());
    return 1;
}

long MethodInfo::file(VObject &)
{
    Sp<ApdFunction> *f = function_at(popup_line);
    auto *dm = static_cast<DisplayMgr *>(display_manager);
    if (!f || !dm)
        return 1;
    Sp<ApdFilePosn> &at = (*f)->file();
    if ((*f)->file_known())
        dm->showfile(at->file().id());
    return 1;
}

long MethodInfo::find(VObject &)
{
    list->find();
    return 1;
}

long MethodInfo::repeat_find(VObject &)
{
    list->repeat_find();
    return 1;
}

long MethodInfo::preferences(VObject &)
{
    MethodPreferences dialog(this, 100, 100, show_library);
    if (run_preferences)
        run_preferences(&dialog);
    else
        dialog.modal();
    takeFocus();
    if (dialog.ok())
        apply_library_setting(dialog.value());
    return 1;
}

void MethodInfo::apply_library_setting(int show)
{
    if (show == show_library)
        return;
    show_library = show;
    profile_write(kSection, "ShowLibraryFunctions", std::to_string(show).c_str());
    if (filterbox)
        filterbox->reset_find_text();
    list->hide_updates(1);
    list->clearList();
    initialise_listbox();
    fill_listbox();
    list->hide_updates(0);
}

long MethodInfo::include_exclude(VObject &)
{
    Sp<ApdFunction> *f = function_at(popup_line);
    ApplicationDatabase *d = db();
    if (!f || !d)
        return 1;
    ApdFunctions one(1);
    one.set(*f, 0);
    if (!d->ApdSetFunctions(&one, 1, ApplicationDatabase::kByList, (*f)->included() ? 0 : 1))
        report_fault(kSource, __LINE__, "the engine refused to include or exclude %s",
                     (*f)->name() ? (*f)->name() : "?");
    return 1;
}

void MethodInfo::toggle_stop(int entry_stop)
{
    Sp<ApdFunction> *f = function_at(popup_line);
    ApplicationDatabase *d = db();
    if (!f || !d)
        return;
    ApdFunctions one(1);
    one.set(*f, 0);
    int now = entry_stop ? (*f)->stop_on_entry() : (*f)->stop_on_exit();
    // Stop points are the running program's: without a loaded executable
    // nothing is sent, and the user is told so.
    if (!d->executable_loaded()) {
        report_fault(kSource, __LINE__, "the %s stop point of %s is not sent: no executable is loaded",
                     entry_stop ? "entry" : "exit", (*f)->name() ? (*f)->name() : "?");
        list_warning("STOP_POINT_NEEDS_EXECUTABLE_MSG", (*f)->name() ? (*f)->name() : "");
        return;
    }
    // The mark follows the engine's answer (the stop-point triggers).
    if (!d->ApdSetFunctions(&one, 1, entry_stop ? ApplicationDatabase::kEntryStop : ApplicationDatabase::kExitStop, now ? 0 : 1)) {
        report_fault(kSource, __LINE__, "the engine refused the %s stop point of %s", entry_stop ? "entry" : "exit",
                     (*f)->name() ? (*f)->name() : "?");
        return;
    }
    // A tour may be waiting for an entry stop point.
    if (entry_stop && (*f)->stop_on_entry())
        if (AssistantLink *a = assistant_link())
            a->set_entry_break_set(1);
}

long MethodInfo::entry_stop(VObject &)
{
    toggle_stop(1);
    return 1;
}

long MethodInfo::exit_stop(VObject &)
{
    toggle_stop(0);
    return 1;
}

// ---- the display manager's function list ------------------------------------------------------

namespace {

class FunctionListEntry : public DisplayView {
public:
    explicit FunctionListEntry(MethodInfo *w) : window_(w) { window_->entry = this; }
    ~FunctionListEntry() override { delete window_; }
    VWindow *window() override { return window_; }
    void enable_buttons_and_menus(int on) override { window_->enable_buttons_and_menus(on); }
    void clear_filtering() override { window_->clear_filtering(); }
    void set_cursor(int shape, int on) override { window_->set_cursor(shape, on); }
    void save_places() override { window_->save_places(); }
    MethodInfo *window_;
};

DisplayView *open_function_list(DisplayMgr &mgr, const DisplayViewRequest &request)
{
    std::string pattern = request.pattern && *request.pattern ? request.pattern : "*";
    ApplicationDatabase *d = db();
    set_motif_resource(13);
    MethodInfoOpening o;
    o.name = pattern;
    auto *w = new MethodInfo(d ? d->ApdGetFunctions(pattern.c_str()) : nullptr, nullptr, &mgr, o);
    w->show();
    if (view_icons)
        view_icons->setIconForView(w, 15);
    return new FunctionListEntry(w);
}

}  // namespace

MethodInfo *open_owned_function_list(ApdFunctions *kept, VWindow *parent, DisplayMgr *dm,
                                     const MethodInfoOpening &opening, std::vector<MethodInfo *> &windows,
                                     const char *empty_key)
{
    if (!kept || kept->count() == 0) {
        list_warning(empty_key, opening.name.c_str());
        return nullptr;
    }
    set_motif_resource(13);
    bool first = windows.empty();
    if (!first)
        windows.back()->savesize();   // the new one opens where that one stands
    // The first list of a class's, file's or module's functions opened over
    // its list and the main window's console, where the user was reading,
    // even with the rest of the screen free; a place the user kept stands.
    // Placed as it maps, before its lines are filled.
    std::unique_ptr<navwidgets::BesideWhenMapped> beside;
    if (first && parent)
        beside = std::make_unique<navwidgets::BesideWhenMapped>(parent, DisplayMgr::in_sight_of(dm));
    auto *w = new MethodInfo(new ApdFunctions(kept), parent, dm, opening);
    w->show();
    if (view_icons)
        view_icons->setIconForView(w, 15);
    windows.push_back(w);
    return w;
}

void register_function_list() { DisplayMgr::register_view(kViewFunctionList, open_function_list); }
