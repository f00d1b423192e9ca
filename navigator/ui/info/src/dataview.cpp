/*
 * Shows one engine data record as a list of "type name = value" lines and lets the user expand,
 * cast, cross-reference or modify a line. A record enters through setData, which copies its
 * elements; fill and linesOf turn them into the lines kept in elements_, and the list box holds
 * the same lines at the same indices, so that a selected index addresses both. Expansions go out
 * through opener_, and the static functions at the end build the new windows. setInScope decides
 * for each new call whether there is still something to show; expanding, casting, cross-references
 * and editing start only while inscope_ is set.
 */
#include "navinfo/dataview.h"

#include <appdb/appdb.h>
#include <navbase/errhand.h>
#include <navdisplay/displaymgr.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navwidgets/eggtimer.h>
#include <navviews/menus.h>
#include <navkit/navkit.h>
#include <navwidgets/listdlg.h>
#include <views/vnotifier.h>

#include <model/apddata.h>
#include <model/apelemnt.h>
#include <views/vcollect.h>

#include <memory>

V_DEFINE_CLASS(DataView, VAppView)

const VizoMenuMethods &DataView::menuMethods()
{
    // Static because callers get a reference to it.
    static const VizoMenuMethods table = {
        {menuMethod(DataView, m_exit)},
        {menuMethod(DataView, m_find), menuMethod(DataView, m_repeat_find)},
        {menuMethod(DataView, m_expand), menuMethod(DataView, m_expand_as_array), menuMethod(DataView, m_castto),
         menuMethod(DataView, m_modify), menuMethod(DataView, m_visual_xref)},
    };
    return table;
}

// The browser starts without elements; setData or setInScope brings them. `autosId` is kept and
// asked only when a parameter list with data id 0 needs an id from the engine.
DataView::DataView(ApplicationDatabase *db, int kind, int toplevel, int dataid, const char *header, const VFrame &frame,
                   AutosId autosId)
    : VAppView(frame, StyleCaption | StyleCloseBox | StyleSizable), db_(db), kind_(kind), toplevel_(toplevel),
      dataid_(dataid), autosId_(std::move(autosId))
{
    // Works from kind_, toplevel_ and dataid_ as initialised above: an expression made with data
    // id -1 gets the title without a name.
    set_title(header);
    header_ = new VTextBox(VFrame(0, 0, frame.w, 30), this, "header", StyleDefault, header ? header : "");
    header_->attachWin(AttachLeft, AttachFrame, 0);
    header_->attachWin(AttachRight, AttachFrame, 0);
    // list_ and listbox_ are one control under two types: list_ gives the search and the popup
    // menu, listbox_ the plain list operations.
    list_ = new QRKListBox(0, 30, frame.w, frame.h - 30, this);
    listbox_ = list_;
    // The right button on a line pops up the element menu (list_popup).
    list_->allow_popup_menu(this, OwnerDataView);
    listbox_->attachWin(AttachTop, header_, AttachWindow, 0);
    listbox_->attachWin(AttachLeft, AttachFrame, 0);
    listbox_->attachWin(AttachRight, AttachFrame, 0);
    listbox_->attachWin(AttachBottom, AttachFrame, 0);
    // A double click (or Return) on a line expands it.
    listbox_->uponClick(this, nullptr, methodOf(DataView, m_expand));
    frameChildren();
    menus_ = new VizoMenuCollection("dataview", this, menuMethods());
}

DataView::~DataView()
{
    // The find dialog saves its switches as it goes: while its controls
    // still exist, before the window tree is torn down.
    if (list_)
        list_->kill_find();
    // A parameter list asked the engine for its own data id (that of its
    // call's automatics); nobody else frees it.
    if (kind_ == DV_PARAMETERS && dataid_ != 0 && db_)
        db_->FreeData(dataid_);
    delete menus_;
    // These are the browser's own copies made by copyOf, so freeing them takes nothing from an
    // engine record.
    apd_free_elements(data_);
}

const char *DataView::titleKey() const
{
    // An automatic browser below the top level is the expansion of a single line and is titled as
    // a plain data browser.
    switch (kind_) {
    case DV_AUTO: return toplevel_ ? "AUTOMATIC_DATA_TITLE" : "DATA_BROWSER_TITLE";
    case DV_PARAMETERS: return "PARAMETER_LIST_TITLE";
    case DV_EXPRESSION: return "EXPRESSION_RESULT_TITLE";
    default: return "DATA_BROWSER_TITLE";
    }
}

void DataView::set_title(const char *name)
{
    // An expression without a value has no name to show.
    bool named = name && *name && !(kind_ == DV_EXPRESSION && dataid_ == -1);
    const GString *kindTitle = GStringTables::GetGString(0, titleKey());
    std::string kindText = kindTitle && kindTitle->text() ? kindTitle->text() : "";
    const GString *format = GStringTables::GetGString(0, named ? "DATA_VIEW_DOUBLE_TITLE" : "DATA_VIEW_SINGLE_TITLE");
    GString title;
    if (format && !kindText.empty())
        title.gsprintf(format, kindText.c_str(), named ? name : "");
    if (title.text() && *title.text())
        setTitle(title.text());
    else
        // Without the string tables: the name alone.
        setTitle(named ? name : kindText.c_str());
}

namespace {

// Deep copy that the caller owns. A null collection gives an empty one, and null entries are
// dropped, so positions can differ from those in the source.
VOrdCollect *copyOf(VOrdCollect *elements)
{
    auto *copy = new VOrdCollect;
    for (int i = 0; elements && i < elements->count(); ++i)
        if (auto *e = static_cast<DataElement *>(elements->idAt(i)))
            copy->add(e->copy());
    return copy;
}

}  // namespace

// The old copies are freed before the new ones are made, so `elements` must not be data_ itself.
void DataView::setElements(VOrdCollect *elements)
{
    apd_free_elements(data_);
    data_ = copyOf(elements);
}

void DataView::setData(ApdData *data)
{
    if (!data)
        return;
    // Taken before set_title, which tests dataid_: an expression that had no value (-1) gets its
    // name into the title once a record arrives.
    dataid_ = data->id();
    setElements(data->elements());
    const char *name = data->name() ? data->name() : "";
    header_->putText(name);
    set_title(name);
    // Filled from the copies, since the record may be freed as soon as the caller returns, as
    // openOn does.
    fill(data_, true);
}

void DataView::setCall(Sp<ApdCallMessage> call)
{
    call_ = call;
    ownerid_ = call.id();
}

// Remembers the request that made this browser, so that setInScope can repeat it in a later call.
// With name "buf" and bounds 0 to 9, it asks for "buf" below the parent's data id again and has 0
// and 9 given as the answer to the bounds question.
void DataView::setExpansion(long long parentDataId, int mode, const char *name, const char *cast, int lower,
                            int upper, PrevExpand prev)
{
    parentdataid_ = parentDataId;
    expandmode_ = mode;
    autoexpandname_ = name ? name : "";
    autoexpandcast_ = cast ? cast : "";
    prevlower_ = lower;
    prevupper_ = upper;
    prevExpand_ = std::move(prev);
}

// A parent that is no DataView leaves parent_ null but still supplies its data id. A null parent
// keeps the old parentdataid_.
void DataView::setParentBrowser(ManagedBrowser *parent)
{
    parent_ = dynamic_cast<DataView *>(parent);
    if (parent)
        parentdataid_ = parent->dataId();
}

long long DataView::browserFunctionId()
{
    return call_.id() ? BrowserMgr::factsOf(call_.operator->()).function : 0;
}

// Moves the browser to another call. A top-level one fetches that call's automatics; an expansion
// needs a parent that is in scope and still has a line of the same name. The parent must therefore
// be updated first, as its lines and its data id are used here. Object data skips the fetch and
// only takes the flag.
void DataView::setInScope(int on, Sp<ApdCallMessage> call)
{
    inscope_ = on;
    if (on && kind_ != DV_OBJECT && db_) {
        std::unique_ptr<ApdDatas> got;
        if (toplevel_) {
            got.reset(db_->ApdGetAutoData(call));
        } else if (parent_ && parent_->inScope()) {
            // The first line of that name decides. If the parent has none, `got` stays empty and
            // the browser falls out of scope below.
            for (const Element &e : parent_->elements()) {
                if (e.name != autoexpandname_)
                    continue;
                // An array shown again keeps the bounds chosen the first
                // time: the display manager answers the engine's question
                // with them instead of asking.
                if (prevExpand_)
                    prevExpand_(true, prevlower_, prevupper_);
                got.reset(db_->ApdGetAutoData(call, parentdataid_, expandmode_, autoexpandname_.c_str(),
                                              autoexpandcast_.c_str()));
                // Switched off right after the request, so that an array the user expands later
                // gets its own bounds instead of these.
                if (prevExpand_)
                    prevExpand_(false, 0, 0);
                break;
            }
        }
        // An expression takes the new call and stays in scope without a fetched record; its value
        // comes from showExpression.
        if (kind_ == DV_EXPRESSION) {
            setCall(call);
        } else if (got && got->count() > 0) {
            setCall(call);
            setData(got->element(0).operator->());
            ownerid_ = call.id();
        } else {
            // The engine had nothing for this call, so the flag given by the caller is taken back
            // and the view is blanked.
            inscope_ = 0;
        }
    }
    if (!inscope_)
        blank_view();
}

// Replaces elements_ and the list box together, which keeps their indices equal. Callers switch
// the list's refresh off before and on again after.
void DataView::setElements(const std::vector<Element> &elements)
{
    elements_ = elements;
    listbox_->clearList();
    for (const Element &e : elements_)
        listbox_->appendString(e.line.c_str());
}

// Makes the display lines. Levels 0 and 1 are not indented, and each further level adds four
// spaces: level 3, type "int", name "n" and value "7" give eight spaces and "int n = 7". A value
// that begins with "@" marks an aggregate, whose line ends after the "=".
std::vector<DataView::Element> DataView::linesOf(VOrdCollect *elements, bool *headerSkipped)
{
    std::vector<Element> lines;
    bool skipped = false;
    int n = elements ? elements->count() : 0;
    for (int i = 0; i < n; ++i) {
        auto *e = static_cast<DataElement *>(elements->idAt(i));
        if (!e)
            continue;
        const char *value = e->value() && e->value()->text() ? e->value()->text() : "";
        bool aggregate = value[0] == '@';
        // An aggregate in first place gets no line. If it is the only element, the result is empty
        // rather than the blank line, because n is 1; effectivelyEmpty accepts both forms.
        if (i == 0 && aggregate) {
            skipped = true;
            continue;
        }
        std::string line(size_t(e->level() > 1 ? (e->level() - 1) * 4 : 0), ' ');
        line += std::string(e->type_name() ? e->type_name() : "") + " " + (e->name() ? e->name() : "") + " = ";
        if (!aggregate)
            line += value;
        lines.push_back({e->name() ? e->name() : "", line, e->kind()});
    }
    if (n == 0)
        lines.push_back({"", BlankLine, 0});
    if (headerSkipped)
        *headerSkipped = skipped;
    return lines;
}

// With `rebuild` the whole list is replaced in one redraw. Without it, lines are compared by
// position and only those whose text changed are touched, so an update leaves the rest of the list
// undisturbed.
void DataView::fill(VOrdCollect *elements, bool rebuild)
{
    std::vector<Element> lines = linesOf(elements, &headerskipped_);
    if (rebuild) {
        listbox_->refresh(0);
        setElements(lines);
        listbox_->refresh(1);
        return;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i < elements_.size()) {
            bool same = elements_[i].line == lines[i].line;
            // Stored even if the text is the same, because the name or the kind behind it may have
            // changed.
            elements_[i] = lines[i];
            if (same)
                continue;
            // Taken out and put back at the same index, so the list box stays in step with
            // elements_.
            listbox_->deleteString(int(i));
            listbox_->insertString(int(i), lines[i].line.c_str());
            listbox_->selectItem(int(i));
        } else {
            elements_.push_back(lines[i]);
            listbox_->appendString(lines[i].line.c_str());
        }
    }
}

// Only the displayed lines go; data_ and dataid_ keep their values. The single blank line makes
// effectivelyEmpty true, which stops the line commands.
void DataView::blank_view()
{
    listbox_->refresh(0);
    setElements({{"", BlankLine, 0}});
    listbox_->refresh(1);
}

bool DataView::effectivelyEmpty() const
{
    return elements_.empty() || (elements_.size() == 1 && elements_[0].line == BlankLine);
}

// Engine codes for a replacement. They differ from those of expandMode: a parameter list is 1 here
// but 3 or 5 there, so the two functions cannot stand in for each other.
int DataView::replaceMode(int kind, int toplevel)
{
    switch (kind) {
    case DV_AUTO: return toplevel ? 4 : 3;
    case DV_PARAMETERS: return 1;
    default: return 3;
    }
}

// Accepts a whole edited line or a bare value: "int n = 7" and "7" both give "7". Only the first
// "=" separates, so "s = a=b" gives "a=b". Nothing but spaces after it gives an empty value.
std::string DataView::newValue(const char *text)
{
    std::string t = text ? text : "";
    size_t eq = t.find('=');
    if (eq != std::string::npos)
        t = t.substr(eq + 1);
    size_t start = t.find_first_not_of(' ');
    return start == std::string::npos ? "" : t.substr(start);
}

// Keeps the indentation and everything before the first "=": "    int n = 5" with "7" becomes "
// int n = 7". A line without "=" gets the value appended.
std::string DataView::rebuiltLine(const std::string &line, const char *value)
{
    size_t eq = line.find('=');
    std::string head = eq == std::string::npos ? line : line.substr(0, eq);
    // The text up to the "=" keeps its own spacing: " = " replaces "= ".
    while (eq != std::string::npos && !head.empty() && head.back() == ' ')
        head.pop_back();
    return head + " = " + (value ? value : "");
}

// Returns 0 when there is no callback or it finds nothing, after telling the user. Callers have to
// stop on 0.
int DataView::get_autos_id()
{
    int id = autosId_ ? autosId_() : 0;
    if (id == 0) {
        const GString *text = GStringTables::GetGString(2, "AUTODATA_NOT_FOUND_MSG");
        if (error_handler && text)
            error_handler->warning_dialog(text);
        else
            report_fault("dataview", __LINE__, "the automatics of the browser's call cannot be found");
    }
    return id;
}

// True means that the engine was asked, not that the value changed: without a reply text the line
// stays as it was and the result is still true. False means that no request was made.
bool DataView::modifyitem(int line, const char *text)
{
    if (line < 0 || line >= int(elements_.size()) || !db_ || effectivelyEmpty())
        return false;
    if (kind_ == DV_PARAMETERS && dataid_ == 0)
        dataid_ = get_autos_id();
    // Without the engine's id the value would go to whatever data the
    // engine knows as 0: another item of the program under test.
    if (dataid_ == 0)
        return false;
    EggTimerPeriod busy;
    GString value(newValue(text).c_str());
    std::unique_ptr<GString> reply(db_->FetchReplaceValue(replaceMode(kind_, toplevel_), (long long)dataid_,
                                                          elements_[size_t(line)].name.c_str(), &value));
    if (reply && reply->text()) {
        // The engine's reply is shown, not the typed text, so the line has the value as the engine
        // reports it.
        elements_[size_t(line)].line = rebuiltLine(elements_[size_t(line)].line, reply->text());
        listbox_->deleteString(line);
        listbox_->insertString(line, elements_[size_t(line)].line.c_str());
    }
    return true;
}

// The code goes to the engine with the expansion; expandObject also stores it in the child through
// setExpansion.
int DataView::expandMode() const
{
    switch (kind_) {
    case DV_OBJECT: return 3;
    case DV_AUTO: return toplevel_ ? 4 : 3;
    default:
        // Arguments and expressions of the global pseudo-object's calls.
        return db_ && ownerid_ != 0 && ownerid_ == db_->global_object_id() ? 5 : 3;
    }
}

// Asks the opener for a child browser on one line. The element is identified by its name together
// with dataid_, not by its index.
void DataView::expand(int line, const char *cast)
{
    if (busy_ || !inscope_ || !opener_ || line < 0 || line >= int(elements_.size()) || effectivelyEmpty())
        return;
    if (kind_ == DV_PARAMETERS && dataid_ == 0)
        dataid_ = get_autos_id();
    // As with a modification: the engine would expand whatever it knows as 0.
    if (dataid_ == 0)
        return;
    // The child opens where the pointer is.
    int x = 0, y = 0, w = 0, h = 0;
    notifier.getCursorPos(&x, &y);
    notifier.getScreenSize(&w, &h);
    // 300 by 200 is the size openOn gives a child. On a screen 1280 wide with the pointer at 1100,
    // 1400 is too far right and the child opens at 800.
    if (x + 300 > w)
        x -= 300;
    if (y + 200 > h)
        y -= 200;
    const char *name = elements_[size_t(line)].name.c_str();
    std::string keep = name;   // the opener may refill this browser
    // Object data is requested by object id, so ownerid_ must hold the object here; the other
    // kinds are requested by their call.
    if (kind_ == DV_OBJECT)
        opener_->expanddata(this, ownerid_, dataid_, expandMode(), keep.c_str(), cast, x, y);
    else
        opener_->expandauto(this, call_, dataid_, expandMode(), keep.c_str(), cast, x, y);
}

long long DataView::visual_xref(int line)
{
    if (!db_ || !inscope_ || line < 0 || line >= int(elements_.size()) || effectivelyEmpty())
        return 0;
    if (kind_ == DV_PARAMETERS && dataid_ == 0)
        dataid_ = get_autos_id();
    if (dataid_ == 0)
        return 0;
    // 0 means that the element leads to no object; nothing is shown and 0 goes back to the caller.
    long long object = db_->FetchDataXRef(dataid_, elements_[size_t(line)].name.c_str());
    // Shown by the object views, through the display manager, unless the
    // opener asked to see it itself.
    if (object != 0 && xref_)
        xref_(object);
    else if (object != 0 && displaymgr)
        displaymgr->visual_xref(Sp<ApdObject>(object, APD_OBJECT));
    return object;
}

void DataView::castto(int line)
{
    if (busy_ || !inscope_ || line < 0 || line >= int(elements_.size()) || effectivelyEmpty())
        return;
    ClassListDialog choose(this, nullptr);
    // Leaving the dialog without a class gives null, and nothing is expanded.
    if (const char *cls = choose.selected_class()) {
        std::string chosen = cls;
        expand(line, chosen.c_str());
    }
}

// The opener does the closing; a browser without one is left as it is.
void DataView::dismiss()
{
    if (opener_)
        opener_->closeBrowser(this);
}

bool DataView::close()
{
    // The window manager's close waits while the program runs, and while a
    // value is being typed in place.
    if (busy_ || editline_)
        return false;
    if (!opener_)
        return VAppView::close();
    dismiss();
    // False even after dismiss, since the opener has handled the closing. VAppView::close runs
    // only for a browser without an opener. No member is used after dismiss, as closeBrowser
    // decides what becomes of the window.
    return false;
}

long DataView::m_exit(VObject &)
{
    dismiss();
    return 1;
}

long DataView::m_expand(VObject &)
{
    // The menu commands pass the selected index on unchecked; a negative one is turned away by the
    // range test in the called method.
    expand(listbox_->selectedIndex());
    return 1;
}

long DataView::m_expand_as_array(VObject &)
{
    expand_as_array(listbox_->selectedIndex());
    return 1;
}

long DataView::m_castto(VObject &)
{
    castto(listbox_->selectedIndex());
    return 1;
}

long DataView::m_visual_xref(VObject &)
{
    visual_xref(listbox_->selectedIndex());
    return 1;
}

long DataView::m_modify(VObject &)
{
    modify(listbox_->selectedIndex());
    return 1;
}

long DataView::m_find(VObject &)
{
    list_->find();
    return 1;
}

long DataView::m_repeat_find(VObject &)
{
    list_->repeat_find();
    return 1;
}

// ---------------------------------------------------------------- the element menu

void DataView::list_popup(QRKListBox *, int line, int lineTop, int sx, int sy)
{
    if (busy_ || !inscope_ || editline_)
        return;
    popup_line_ = line;
    altermenu(line);
    // Kept for modify, which places its editor at this height if the user picks that command.
    edit_y_ = lineTop;
    popupAt(sx, sy);
}

void DataView::altermenu(int line)
{
    if (busy_ || !menus_ || line < 0 || line >= int(elements_.size()))
        return;
    const Element &e = elements_[size_t(line)];
    for (int item = ItemExpand; item <= ItemVisualXref; ++item)
        menus_->modifyName(MenuPopup, item, e.name.c_str());
    // Set again for each line, because only an element of kind 2 can be shown as an array.
    menus_->enable(MenuPopup, e.expandable == 2 ? 1 : 0, 1, int(ItemExpandAsArray));
}

void DataView::popupAt(int x, int y)
{
    if (!menus_)
        return;
    // Arguments are shown, not changed, from here.
    if (kind_ == DV_PARAMETERS)
        menus_->enable(MenuPopup, 0, 1, int(ItemModify));
    if (!effectivelyEmpty() && inscope_)
        menus_->popupAt(MenuPopup, x, y);
}

// ---------------------------------------------------------------- modification in place

void DataView::blockForEdit(bool on)
{
    enable_wm_close(on ? 0 : 1, this);
    if (menus_)
        menus_->enableAll(on ? 0 : 1);
    list_->popup_allowed = on ? 0 : 1;
}

// First half of an edit: the editor opens over the line, and Return leads through m_enter and
// enterHit to modifyitem.
void DataView::modify(int line)
{
    if (busy_ || !inscope_ || editline_ || line < 0 || line >= int(elements_.size()) || effectivelyEmpty())
        return;
    // Remembered because the selection may have moved by the time Return is pressed.
    modifyline_ = line;
    popup_line_ = line;
    // The editor of the previous edit, kept by enterHit; its callback has returned by now, so it
    // can be deleted.
    delete oldEditor_;
    oldEditor_ = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    getAbs(&x, &y, &w, &h);
    // Over the line the menu was opened on, twice the list's line high.
    const int height = 2 * list_->lineHeight("7", "all");
    // The 30 is the header's height above the list: a line at 48 in the list puts the editor at 78
    // in the window.
    editline_ = new VEditLine(VFrame(0, 30 + edit_y_, w, height), this, "modify");
    // The user gets the whole line to edit; newValue later drops the part up to the "=".
    editline_->putText(elements_[size_t(line)].line.c_str());
    editline_->uponClick(this, methodOf(DataView, m_enter));
    editline_->show();
    editline_->takeFocus();
    blockForEdit(true);
}

long DataView::m_enter(VObject &)
{
    enterHit();
    return 1;
}

int DataView::enterHit()
{
    if (!editline_)
        return 0;
    std::string text = editline_->getText();
    // The editor is in the middle of its own call-back: hidden now,
    // deleted with the next one or the browser.
    editline_->hide();
    delete oldEditor_;
    oldEditor_ = editline_;
    // Cleared before the value is sent, because close, list_popup and modify all refuse to work
    // while editline_ is set.
    editline_ = nullptr;
    blockForEdit(false);
    modifyitem(modifyline_, text.c_str());
    return 0;
}

// Takes ownership of `got` in every case and opens a window only for exactly one record; otherwise
// the result is null.
DataView *DataView::openOn(ApplicationDatabase *db, DataOpener *opener, ApdDatas *got, int kind, int toplevel, int resource,
                           int x, int y)
{
    std::unique_ptr<ApdDatas> records(got);
    if (!records || records->count() != 1)
        return nullptr;
    ApdData *record = records->element(0).operator->();
    set_motif_resource(resource);
    auto *b = new DataView(db, kind, toplevel, 0, record->name(), VFrame(x, y, 300, 200));
    b->setOpener(opener);
    // The record's type tells the owner: an object for object data, a call for automatics. Later
    // expansions are requested with it.
    if (auto *objectData = dynamic_cast<ApdObjectData *>(record))
        b->setObject(objectData->object().id());
    else if (auto *autoData = dynamic_cast<ApdAutoData *>(record))
        b->setCall(autoData->call());
    b->setData(record);
    b->show();
    return b;
}

DataView *DataView::expandObject(ApplicationDatabase *db, DataOpener *opener, BrowserMgr *browsers, DataView *from,
                                 long long objectId, long long dataId, int mode, const char *name, const char *cast,
                                 int x, int y)
{
    if (!db)
        return nullptr;
    EggTimerPeriod busy;
    DataView *b = openOn(db, opener,
                         db->ApdGetObjectData(Sp<ApdObject>(objectId, APD_OBJECT), dataId, mode, name, cast),
                         DV_OBJECT, 0, 25, x, y);
    if (!b)
        return nullptr;
    b->setObject(objectId);
    // The parent's data id is recorded, not the child's own, since the expansion is a request on
    // the parent's data.
    b->setExpansion(from->dataId(), mode, name, cast);
    browsers->addtodbcoll(b, objectId);
    return b;
}

// Returns the browser the caller should hold from now on. When the engine gives nothing usable,
// that is `shown`, unchanged. A new window opens if `fresh` is set or there is no old DataView;
// otherwise the old one is filled again.
ManagedBrowser *DataView::showExpression(ApplicationDatabase *db, DataOpener *opener, BrowserMgr *browsers,
                                         Sp<ApdCallMessage> call, const char *expression, int x, int y, int fresh,
                                         ManagedBrowser *shown)
{
    if (!db)
        return shown;
    GString text(expression ? expression : "");
    std::unique_ptr<ApdDatas> got(db->ApdGetEvaluatedExpression(call, &text, fresh));
    if (!got)
        return shown;
    if (got->count() != 1 && fresh)
        return shown;
    // A re-evaluation that found nothing shows the empty result.
    ApdData *record = got->count() > 0 ? got->element(0).operator->() : nullptr;
    set_motif_resource(26);
    auto *old = dynamic_cast<DataView *>(shown);
    if (fresh || !old) {
        // Data id -1 marks an expression without a value; with a record, setData replaces the 0 by
        // the real id.
        auto *b = new DataView(db, DataView::DV_EXPRESSION, 0, record ? 0 : -1, record ? record->name() : "",
                               VFrame(x, y, 300, 200));
        b->setOpener(opener);
        b->setCall(call);
        if (record)
            b->setData(record);
        b->show();
        browsers->addtoautocoll(b);
        return b;
    }
    // Read before setData changes it: browsers expanded from this one are still tied to the old
    // id, and updateautoexpansionids needs it to move them to the new one.
    long long oldId = old->dataId();
    if (record)
        old->setData(record);
    old->setInScope(1, call);
    old->updateAutoData();
    browsers->updateautoexpansionids(oldId, old);
    return old;
}
