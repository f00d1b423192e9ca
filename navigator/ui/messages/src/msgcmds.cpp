// The message view's pop-up, Dismiss and Replay commands, its browsers,
// and its place in the display manager.
#include "navmessages/msgview.h"

#include "navmessages/msgoptions.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appdb/apthread.h>
#include <model/apdclass.h>
#include <model/apddata.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navviewbase/callcmds.h>
#include <navviews/menus.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/ltoolbar.h>
#include <views/vnotifier.h>

#include <ctime>
#include <memory>
#include <string>

namespace {

// Passed to report_fault with the line number, to say where a fault was noticed.
const char kSource[] = "msgcmds";
// Items of the pop-ups, as "msgview" and "omsgview" number them.
enum ObjectItem { kData, kEditLastMethod, kEditDefinition, kWhereCreated, kExcludeClass, kVisualXref, kAttributes, kShowClass };
// The order gives the item numbers, from 0 for kParameters to 11 for kReplayEnd, so an item added
// in the middle shifts those after it away from the menu's own numbering.
enum MsgItem {
    kParameters, kAutomatics, kExpression, kExcludeFunction, kSourceCode, kEntryStop, kExitStop, kEditSource,
    kEditClass, kGotoPartner, kReplayStart, kReplayEnd
};

// A text of a string table formatted with its positional arguments (the
// key itself when the table lacks it).
template <class... Args>
std::string format_text(int table, const char *key, Args... args)
{
    // The plain copy of the key is made whether or not the table has the text, and must stay in
    // scope until gsprintf returns because the format argument may point to it.
    const GString *format = GStringTables::GetGString(table, key);
    GString plain(key);
    GString out;
    out.gsprintf(format ? format : &plain, args...);
    // A std::string cannot be built from a null pointer, so a null result becomes an empty text.
    return out.text() ? out.text() : "";
}

}  // namespace

// ---------------------------------------------------------------- the pop-ups

void MsgView::list_popup(QRKListBox *list, int line, int, int sx, int sy)
{
    // The list arrives as its QRKListBox base, so each pane is compared through that same base.
    // Side panes that are not shown are null and skipped, and a list that is none of the three
    // opens nothing.
    for (MsgPane *p : {message_pane, source_pane, dest_pane})
        if (p && static_cast<QRKListBox *>(p) == list)
            popupat(p, line, sx, sy);
}

// Leaves behind what the chosen command works on: selected, popup_object and the screen position
// in browser_x_ and browser_y_, where new browsers open. All of them are set before the menu is
// shown, as the handlers take no other information from the pop-up.
void MsgView::popupat(MsgPane *pane, int line, int sx, int sy)
{
    if (!live || line < 0 || first_line + line >= no_of_lines)
        return;
    MDisplObject *e = mdisplobjectAt(first_line + line);
    Sp<ApdMessage> m = e ? messageAt(e->index()) : Sp<ApdMessage>();
    // Data and ad hoc lines have no pop-up.
    if (m.type() == -1 || (m->kind() != 0 && m->kind() != 2))
        return;
    selected = e;
    browser_x_ = sx;
    browser_y_ = sy;
    deselectallitems(pane);
    select_line(line);
    Sp<ApdCallMessage> call = selected_message();
    if (pane != message_pane) {
        // 0 stands for the source pane, 1 for the destination pane and 2, further down, for the
        // message pane. It is set before selected_object is asked, so that the answer is for this
        // pane and not for the previous pop-up.
        popup_object = pane == source_pane ? 0 : 1;
        Sp<ApdObject> o = selected_object();
        // Without an object the line stays selected but no menu opens.
        if (!o.id())
            return;
        Sp<ApdClass> cls = o->classp();
        const char *cname = cls.id() && cls->name() ? cls->name() : "";
        // An excluded class gives the item its second label, because m_excludeclass then includes
        // the class again.
        menus->useAlternateName(ObjectPopup, kExcludeClass, cls.id() && !cls->included());
        // These items carry the object's name and the next group the class's name; a missing name
        // is passed as an empty text, not as null.
        for (int item : {kData, kWhereCreated, kVisualXref, kAttributes})
            menus->modifyName(ObjectPopup, item, o->name() ? o->name() : "");
        for (int item : {kEditLastMethod, kEditDefinition, kShowClass, kExcludeClass})
            menus->modifyName(ObjectPopup, item, cname);
        // The third argument counts the item numbers that follow it, so the two must be changed
        // together.
        menus->enable(ObjectPopup, 1, 2, kVisualXref, kAttributes);
        // Object data is offered only while there is a database whose program has not completed.
        menus->enable(ObjectPopup, db && !db->completed() ? 1 : 0, 1, kData);
        menus->popupAt(ObjectPopup, sx, sy);
        return;
    }
    popup_object = 2;
    Sp<ApdFunction> fn = call->function();
    // The item leads to the other half of the pair, so a call (kind 0) and a return need different
    // labels.
    menus->useAlternateName(MsgPopup, kGotoPartner, m->kind() == 0);
    // The second labels of these three items tell that the function already has the setting, which
    // the command would then reverse. Without a function the first labels are used.
    menus->useAlternateName(MsgPopup, kEntryStop, fn.id() && fn->stop_on_entry());
    menus->useAlternateName(MsgPopup, kExitStop, fn.id() && fn->stop_on_exit());
    menus->useAlternateName(MsgPopup, kExcludeFunction, fn.id() && !fn->included());
    const char *name = call->name() ? call->name() : "";
    for (int item : {kParameters, kEditSource, kExcludeFunction})
        menus->modifyName(MsgPopup, item, name);
    // The class is the part before the first colon: in Account::deposit the colon is at 7, which
    // gives Account. A name without a colon is reported as a fault and leaves the class item with
    // the name it had.
    std::string q = name;
    size_t colon = q.find(':');
    if (colon != std::string::npos)
        menus->modifyName(MsgPopup, kEditClass, q.substr(0, colon).c_str());
    else
        report_fault(kSource, __LINE__, "strange message %s", name);
    // A full stack view lists only calls that are on a stack.
    bool on_stack = db && !db->completed() && (full_stack() || db->onstack(call) != 0);
    // Parameters, automatics and expressions need a call whose frame still exists, so they are off
    // for a call that has returned and after the program has completed.
    menus->enable(MsgPopup, on_stack ? 1 : 0, 3, kParameters, kAutomatics, kExpression);
    // The replay marks: the items show their second label on the marked
    // message.
    int id = int(m.id() & 0xffffffff);
    // The pane keeps its mark ids as int, so the comparison uses the low 32 bits of the message
    // id, the same cut that toggle_mark makes.
    menus->useAlternateName(MsgPopup, kReplayStart, message_pane->replay_start_id() == id);
    menus->useAlternateName(MsgPopup, kReplayEnd, message_pane->replay_end_id() == id);
    menus->popupAt(MsgPopup, sx, sy);
}

// ---------------------------------------------------------------- browsers

void MsgView::switchItem(Item item, int on)
{
    // Indexed by the value of the Item and holding the item number in the Dismiss menu. The two
    // numberings agree now; a new Item needs an entry here, since values outside 0 to 4 would
    // index past the table.
    static const int dismiss[] = {0, 1, 2, 3, 4};
    menus->enable(DismissMenu, on, 1, dismiss[int(item)]);
}

// Undoes the renaming in m_data, which puts the name of the browsed object on Dismiss item 1.
void MsgView::restoreBrowsersLabel() { menus->restoreName(DismissMenu, 1); }

// Supplies the database and this view as the opener for both object and automatics browsers.
// Callers must test the result for null before they register it with the browser manager.
DataView *MsgView::open_browser(ApdDatas *got, int kind, int toplevel, int resource, int x, int y)
{
    return DataView::openOn(db, this, got, kind, toplevel, resource, x, y);
}

void MsgView::expanddata(DataView *from, long long objectId, long long dataId, int mode, const char *name,
                         const char *cast, int x, int y)
{
    DataView::expandObject(db, this, browsers, from, objectId, dataId, mode, name, cast, x, y);
}

void MsgView::expandauto(DataView *from, Sp<ApdCallMessage> call, long long dataId, int mode, const char *name,
                         const char *cast, int x, int y)
{
    if (!db)
        return;
    EggTimerPeriod busy;
    DataView *b = open_browser(db->ApdGetAutoData(call, dataId, mode, name, cast), DataView::DV_AUTO, 0, 28, x, y);
    if (!b)
        return;
    // The new browser is told its call and the expansion that produced it before the manager takes
    // it. The expansion is recorded against the data id of the browser it came from, not the id of
    // the expanded item.
    b->setCall(call);
    b->setExpansion(from->dataId(), mode, name, cast);
    browsers->addtoautocoll(b);
}

void MsgView::closeBrowser(DataView *browser)
{
    // The kind tells which collection holds the browser. Parameter lists are not DV_OBJECT and
    // were added with addtoautocoll, so they rightly take the second branch along with the
    // automatics.
    if (browser->browserKind() == DataView::DV_OBJECT)
        browsers->clearexpansion(browser);
    else
        browsers->delfromautocoll(browser);
}

long MsgView::m_data(VObject &)
{
    Sp<ApdObject> o = selected_object();
    if (!o.id() || !db)
        return 1;
    EggTimerPeriod busy;
    DataView *b = open_browser(db->ApdGetObjectData(o), DataView::DV_OBJECT, 1, 25, browser_x_, browser_y_);
    if (!b)
        return 1;
    // Done only once a browser exists, so the Dismiss items do not come on for an object whose
    // data could not be opened. Item 1 takes the object's name until restoreBrowsersLabel puts its
    // own back.
    menus->enable(DismissMenu, 1, 3, 0, 1, 2);
    menus->modifyName(DismissMenu, 1, o->name() ? o->name() : "");
    // The browser is filed under the object's id, the same key that m_clearbrowser hands to
    // clearexpansions.
    browsers->addtodbcoll(b, o.id());
    return 1;
}

long MsgView::m_showautos(VObject &)
{
    Sp<ApdCallMessage> call = selected_message();
    if (!call.id() || !db)
        return 1;
    EggTimerPeriod busy;
    if (DataView *b = open_browser(db->ApdGetAutoData(call), DataView::DV_AUTO, 1, 27, browser_x_, browser_y_))
        browsers->addtoautocoll(b);
    return 1;
}

long MsgView::m_listparameters(VObject &)
{
    Sp<ApdCallMessage> call = selected_message();
    if (!call.id() || !db)
        return 1;
    set_motif_resource(27);
    // Built directly instead of through open_browser, because the parameters come with the call
    // message and need no data query. The opener, call and elements are set before the update, and
    // the window is shown only after that.
    auto *b = new DataView(db, DataView::DV_PARAMETERS, 1, 0, call->name() ? call->name() : "",
                           VFrame(browser_x_, browser_y_, 300, 200));
    b->setOpener(this);
    b->setCall(call);
    b->setElements(call->parameters());
    b->updateAutoData();
    b->show();
    browsers->addtoautocoll(b);
    return 1;
}

long MsgView::m_eval_expr(VObject &)
{
    // The dialog evaluates in the chosen call's frame; the browser manager
    // keeps it, so Dismiss closes it with the view's other browsers.
    Sp<ApdCallMessage> call = selected_message();
    if (!call.id() || !db)
        return 1;
    set_motif_resource(21);
    EggTimerPeriod busy;
    browsers->addtoexprcoll(new EvalExprDialog(this, this, browser_x_, browser_y_, call));
    return 1;
}

// An expression dialog opened by m_eval_expr comes back here through the ExprOpener interface; the
// view adds its database, itself and its browser manager, and passes the rest on unchanged.
ManagedBrowser *MsgView::expr_result(Sp<ApdCallMessage> call, const char *expression, int x, int y, int fresh,
                                     ManagedBrowser *shown)
{
    return DataView::showExpression(db, this, browsers, call, expression, x, y, fresh, shown);
}

int MsgView::contextCounter() const
{
    return db ? int(db->context()) : 0;
}

// Empties all three collections: object browsers, expression dialogs and automatics. The commands
// below each empty one of them.
long MsgView::m_clearexpansions(VObject &)
{
    browsers->clear_all();
    browsers->delallexprcoll();
    browsers->delallautocoll(0);
    return 1;
}

long MsgView::m_clearbrowser(VObject &)
{
    Sp<ApdObject> o = selected_object();
    if (o.id())
        browsers->clearexpansions(o.id());
    return 1;
}

long MsgView::m_clearbrowsers(VObject &)
{
    browsers->clear_all();
    return 1;
}

// Parameter lists go too, since m_listparameters puts them in the same collection as the
// automatics.
long MsgView::m_clearautos(VObject &)
{
    browsers->delallautocoll(0);
    return 1;
}

long MsgView::m_clearexpressions(VObject &)
{
    browsers->delallexprcoll();
    return 1;
}

// ---------------------------------------------------------------- object commands

namespace {
// The editor at a class's source file (where its methods are), when the
// engine knows it.
void edit_class_source(DisplayMgr *dm, Sp<ApdObject> o)
{
    if (!dm || !o.id())
        return;
    Sp<ApdClass> cls = o->classp();
    if (!cls.id())
        return;
    Sp<ApdFilePosn> &at = cls->file();
    // Position, file and name can each be missing, and each is tested before the next is reached
    // through it.
    if (at.id() && at->file().id() && at->file()->name())
        dm->edit_source_file(at->file()->name(), at->line());
}
}  // namespace

long MsgView::m_editlastmethod(VObject &)
{
    edit_class_source(displaymgr, selected_object());
    return 1;
}

// Goes to the class's defn() position, where m_editlastmethod goes to its file() position. An
// unknown position opens nothing.
long MsgView::m_editdefinition(VObject &)
{
    Sp<ApdObject> o = selected_object();
    if (!o.id() || !displaymgr)
        return 1;
    Sp<ApdClass> cls = o->classp();
    if (!cls.id())
        return 1;
    Sp<ApdFilePosn> &at = cls->defn();
    if (at.id() && at->file().id())
        displaymgr->edit_source_file(at->file()->name(), at->line());
    return 1;
}

long MsgView::m_wherecreated(VObject &)
{
    Sp<ApdObject> o = selected_object();
    if (!o.id() || !displaymgr)
        return 1;
    // The place belongs to the object and not to its class, so two objects of one class can lead
    // to different lines.
    Sp<ApdFilePosn> &at = o->wherecreated();
    if (at.id() && at->file().id())
        displaymgr->edit_source_file(at->file()->name(), at->line());
    return 1;
}

long MsgView::m_excludeclass(VObject &)
{
    Sp<ApdObject> o = selected_object();
    if (!o.id() || !db)
        return 1;
    Sp<ApdClass> cls = o->classp();
    if (!cls.id())
        return 1;
    // The database takes classes as a collection, so a list of one is made with the class in slot
    // 0. The last argument is the new setting, the reverse of the present one: an included class
    // is passed with 0, an excluded one with 1.
    ApdClasses one(1);
    one.set(cls, 0);
    db->ApdSetClasses(&one, 1, ApplicationDatabase::kByList, cls->included() ? 0 : 1);
    return 1;
}

long MsgView::m_visual_xref(VObject &)
{
    Sp<ApdObject> o = selected_object();
    if (o.id() && displaymgr)
        displaymgr->visual_xref(o);
    return 1;
}

// The object's class, instance, kind of memory and state in a dialog.
long MsgView::m_object_attributes(VObject &)
{
    Sp<ApdObject> o = selected_object();
    if (!o.id() || !db || !error_handler)
        return 1;
    // The global object gets a warning in place of the attributes dialog.
    if (db->is_global_object_id(o)) {
        warn("NOT_ON_GLOBAL_OBJECT_MSG", "Not on the global object");
        return 1;
    }
    EggTimerPeriod busy;
    std::string text = object_attributes_text(o);
    GString title(format_text(0, "OBJECT_ATTRIBUTES_TITLE", o->name() ? o->name() : "").c_str());
    GString body(text.c_str());
    error_handler->titled_dialog(&title, &body);
    return 1;
}

std::string MsgView::object_attributes_text(Sp<ApdObject> o)
{
    const char *memory = ApdObject::memory_type_key(o->memory_type());
    // The first state that holds.
    Sp<ApdClass> cls = o->classp();
    const char *state;
    // The order of the tests decides what is shown: a deleted object of an excluded class reads as
    // excluded. Without a database the stack cannot be asked, and the object counts as not active.
    if (cls.id() && !cls->included())
        state = "EXCLUDED_STATE_TXT";
    else if (o->deleted_while_active())
        state = "DELETED_ACTIVE_STATE_TXT";
    else if (o->deleted_with_children())
        state = "DELETED_STATE_TXT";
    else if (!db || !db->onstack(o))
        state = "NOTACTIVE_STATE_TXT";
    else
        state = "ACTIVE_STATE_TXT";
    // The message is in table 2, the words for memory and state in table 1. The strings from
    // table_string are temporaries that live until the whole call has ended, so their c_str
    // pointers hold while the text is formatted.
    return format_text(2, "OBJECT_ATTRIBUTES_MSG", cls.id() && cls->name() ? cls->name() : "", o->instance(),
                        table_string(1, memory).c_str(), table_string(1, state).c_str());
}

long MsgView::m_showclass(VObject &)
{
    Sp<ApdObject> o = selected_object();
    if (!o.id() || !displaymgr)
        return 1;
    Sp<ApdClass> cls = o->classp();
    if (cls.id() && cls->name()) {
        // The copy keeps the text valid throughout showclass, whatever becomes of the class
        // record's own name meanwhile.
        std::string name = cls->name();
        displaymgr->showclass(name.c_str());
    }
    return 1;
}

// ---------------------------------------------------------------- call commands

namespace {
// The chosen call's function; empty without one.
Sp<ApdFunction> function_of(Sp<ApdCallMessage> call)
{
    // Callers pass the result on untested, so the helpers that take it receive an empty handle
    // when no call is chosen.
    return call.id() ? call->function() : Sp<ApdFunction>();
}

}  // namespace

long MsgView::m_excludefunction(VObject &)
{
    // The setting and the member that reads it must belong together, as the new value is derived
    // from the present one. The two stop commands below follow the same pattern.
    toggle_function_setting(db, function_of(selected_message()), ApplicationDatabase::kByList, &ApdFunction::included);
    return 1;
}

long MsgView::m_break_on_function_entry(VObject &)
{
    toggle_function_setting(db, function_of(selected_message()), ApplicationDatabase::kEntryStop, &ApdFunction::stop_on_entry);
    return 1;
}

long MsgView::m_break_on_function_exit(VObject &)
{
    toggle_function_setting(db, function_of(selected_message()), ApplicationDatabase::kExitStop, &ApdFunction::stop_on_exit);
    return 1;
}

// The called function's first line in a source view the message view
// keeps, cascaded after the last one it opened.
long MsgView::m_source_code(VObject &)
{
    EggTimerPeriod busy;
    std::string file;
    int line = 0;
    if (function_source_place(function_of(selected_message()), &file, &line))
        source(file.c_str(), line);
    return 1;
}

void MsgView::set_cursor(int shape, int on)
{
    // A hidden view passes no cursor change on to its browsers and source views.
    if (isHidden())
        return;
    browsers->set_cursor(shape, on);
    fileviews_cursor(shape, on);
}

long MsgView::m_editsource(VObject &)
{
    std::string file;
    int line = 0;
    if (displaymgr && function_source_place(function_of(selected_message()), &file, &line))
        displaymgr->edit_source_file(file.c_str(), line);
    return 1;
}

// After the message pop-up the chosen object is the call's receiver.
long MsgView::m_editclass(VObject &)
{
    edit_class_source(displaymgr, selected_object());
    return 1;
}

void MsgView::warn(const char *key, const char *fallback)
{
    if (!error_handler)
        return;
    // The table's text is preferred and the fallback used when the key is missing; plain has to
    // outlive the dialog call because it may be the text shown.
    GString *text = GStringTables::GetGString(2, key);
    GString plain(fallback);
    error_handler->warning_dialog(text ? text : &plain);
}

long MsgView::m_goto_call_or_return(VObject &)
{
    if (!selected || !db)
        return 1;
    Sp<ApdMessage> m = messageAt(selected->index());
    if (m.type() == -1)
        return 1;
    bool call = m->kind() == 0;
    long long partner = 0;
    if (call)
        partner = m.as<ApdCallMessage>()->ret().id();
    else if (m->kind() == 2)
        partner = m.as<ApdReturnMessage>()->call().id();
    EggTimerPeriod busy;
    // GetQueryIndex counts from 1 and gives 0 for a message that is not in this view's query. A
    // partner id of 0, as for a call without a return, is treated the same way without asking.
    int n = partner ? db->GetQueryIndex(query_id, partner) : 0;
    if (n == 0) {
        warn(call ? "RETURN_NOT_PRESENT_MSG" : "CALL_NOT_PRESENT_MSG", call ? "Return not present" : "Call not present");
        return 1;
    }
    // Turns the count into an entry index. With n 51, first_line 30 and 20 lines in view, p is 50
    // while entries 30 to 49 show, so the list scrolls; with 60 entries the top is capped at 40 to
    // keep the last screen full.
    int p = n - 1;
    // Rows first_line .. first_line + viewable_lines - 1 are in view.
    if (p < first_line || p >= first_line + viewable_lines) {
        hide_panes();
        scroll_to_position(std::min(p, no_of_lines - viewable_lines));
        show_panes();
    }
    deselectallitems();
    // first_line is read after the scrolling, because the pane line depends on where the list has
    // come to rest.
    select_line(p - first_line);
    // The partner becomes the chosen entry, so a command given without a new pop-up works on it.
    selected = mdisplobjectAt(p);
    return 1;
}

// ---------------------------------------------------------------- replay marks

namespace {
// Sets the mark on the chosen message, or takes it off when the message
// holds it already.
void toggle_mark(MsgPane *pane, MsgView *view, int start)
{
    if (!view->selected || !pane)
        return;
    // This is the entry's place in the whole list, not its pane line; goto_mark later compares it
    // with first_line.
    int index = view->selected->index();
    Sp<ApdMessage> m = view->messageAt(index);
    if (m.type() == -1)
        return;
    int id = int(m.id() & 0xffffffff);
    int now = start ? pane->replay_start_id() : pane->replay_end_id();
    // The pane keeps the entry's index with the mark.
    if (now == id)
        pane->removemark(start, m, index);
    else
        pane->setmark(start, m, index);
}
}  // namespace

// While a replay window exists the Replay menu is left alone, since m_replayinit turned off its
// items 0 and 1 to allow one replay at a time. Without such a window the whole menu comes on
// again, except in a stack view.
void MsgView::marks_moved(bool replay_again)
{
    ReplayLimitsReceiver *r = replay_receiver();
    if (r && r->replaywindow_exists()) {
        if (replay_again)
            r->rerun();
    } else if (!stack_view()) {
        menus->enableAll(ReplayMenu, 1);
    }
}

long MsgView::m_set_replay_start(VObject &)
{
    if (!selected)
        return 1;
    toggle_mark(message_pane, this, 1);
    marks_moved(true);
    return 1;
}

long MsgView::m_set_replay_end(VObject &)
{
    if (!selected)
        return 1;
    // An end mark that is not after the start mark takes the start mark
    // off: only that changes what a replay shows from its start.
    int start_before = message_pane ? message_pane->replay_start_id() : 0;
    // Setting the end mark can remove the start mark as a side effect, which is why the old id is
    // read first. If the start was 120 and the end goes on an earlier message, the start id
    // becomes 0, differs from 120, and an open replay runs again.
    toggle_mark(message_pane, this, 0);
    marks_moved(message_pane && message_pane->replay_start_id() != start_before);
    return 1;
}

void MsgView::get_replay_limits(int *first, int *last)
{
    // These values stand when there is no message pane to hold marks.
    int start = 1, end = no_of_lines;
    if (message_pane) {
        start = message_pane->replay_start_id();
        end = message_pane->replay_end_id();
        // An unset mark stands for the list's first or last message.
        if (no_of_lines > 0) {
            // Each end falls back on its own, so a list with only an end mark replays from its
            // first message up to that mark.
            if (start == 0)
                start = int(messageAt(0).id() & 0xffffffff);
            if (end == 0)
                end = int(messageAt(no_of_lines - 1).id() & 0xffffffff);
        }
    }
    *first = start;
    *last = end;
}

bool MsgView::replay_view_open()
{
    ReplayLimitsReceiver *r = replay_receiver();
    // Without a receiver registered no replay view can be open.
    return r && r->replaywindow_exists();
}

long MsgView::m_replayinit(VObject &)
{
    EggTimerPeriod busy;
    int first, last;
    get_replay_limits(&first, &last);
    if (ReplayLimitsReceiver *r = replay_receiver())
        r->replay_started(first, last, this);
    // One replay at a time.
    if (!stack_view())
        menus->enable(ReplayMenu, 0, 2, 0, 1);
    return 1;
}

long MsgView::m_replayoptions(VObject &)
{
    if (ReplayLimitsReceiver *r = replay_receiver())
        r->replayoptions();
    return 1;
}

void MsgView::goto_mark(int start)
{
    // The marked entry brought into view and selected; without a mark the
    // list's first (last) screenful.
    if (!message_pane || no_of_lines == 0)
        return;
    // The id tells whether the mark is set. The line cannot, because 0 is also the index of the
    // first entry.
    int marked = start ? message_pane->replay_start_id() : message_pane->replay_end_id();
    int index = start ? message_pane->replay_start_line() : message_pane->replay_end_line();
    int row;
    if (marked) {
        // A mark at entry 95 of 100 with 20 lines in view scrolls to min(95, 80), so the top is 80
        // and the mark is on row 15. The lower bound of 0 covers a list shorter than the pane.
        if (index < first_line || index >= first_line + viewable_lines) {
            hide_panes();
            scroll_to_position(std::max(0, std::min(index, no_of_lines - viewable_lines)));
            show_panes();
        }
        row = index - first_line;
    } else if (start) {
        // The first message is what the start stands for, however far down
        // the list is.
        if (first_line > 0) {
            hide_panes();
            scroll_to_top();
            show_panes();
        }
        row = 0;
    } else {
        // When the last entry is already in view the list stays where it is.
        if (first_line + viewable_lines < no_of_lines) {
            hide_panes();
            scroll_to_bottom();
            show_panes();
        }
        row = viewable_lines - 1;
    }
    deselectallitems();
    message_pane->select_row(row);
}

long MsgView::m_goto_replay_start(VObject &)
{
    goto_mark(1);
    return 1;
}

long MsgView::m_goto_replay_end(VObject &)
{
    goto_mark(0);
    return 1;
}

long MsgView::m_reconfigure(VObject &)
{
    if (live)
        reconfigure();
    return 1;
}

// The line options: the dialog, then the message pane's rows again (the
// side panes show names only).
void MsgView::reconfigure()
{
    msgmode mode;
    if (!MsgOptions::ask(this, kMessageOptions, &mode))
        return;
    // Started after the dialog has closed, so the busy period covers the reformatting and not the
    // time the user spends choosing.
    EggTimerPeriod busy;
    apply_options(mode);
}
long MsgView::m_writeto(VObject &)
{
    if (!live)
        return 1;
    int x = 0, y = 0;
    notifier.getCursorPos(&x, &y);
    // The dialog opens at the mouse pointer and returns an array this method owns; null means that
    // no file was chosen.
    std::unique_ptr<char[]> path(VFileSelect::dialog(".", "*", table_string(0, "WRITE_TO_FILE_TITLE").c_str(), this, x, y));
    if (!path)
        return 1;
    std::string error;
    if (!write_view(path.get(), &error))
        warn_text(error);
    return 1;
}

bool MsgView::write_view(const std::string &path, std::string *error)
{
    EggTimerPeriod busy;
    char when[64];
    time_t now = time(nullptr);
    strftime(when, sizeof when, "%c", localtime(&now));
    // Both the application record and its name can be absent, and the header line then gets an
    // empty name.
    const char *app = appinfo && appinfo->get_appname() ? appinfo->get_appname() : "";
    return write_to_file(path, false, print_header(app, when, full_stack()), error);
}

void MsgView::warn_text(const std::string &text)
{
    if (!error_handler)
        return;
    GString g(text.c_str());
    error_handler->warning_dialog(&g);
}
long MsgView::m_find(VObject &)
{
    if (!live)
        return 1;
    // Modal until the user closes it; it asks find_string and repeat_find.
    Find dialog(this, this, &find_dialog);
    // The dialog was given the address of find_dialog and is finished by now. Clearing the pointer
    // makes found use a plain warning when a later repeat finds nothing.
    find_dialog = nullptr;
    return 1;
}

long MsgView::m_repeatfind(VObject &)
{
    if (live && choose_find_list(false)) {
        EggTimerPeriod busy;
        // The search starts one entry after the selected line: with first_line 40 and row 3
        // selected it starts at 44. Without a selection the row is -1, taken as 0, and it starts
        // at 41.
        found(MsgList::repeat_find(first_line + std::max(0, find_list()->selected_row()) + 1), nullptr);
    }
    return 1;
}

void MsgView::find_string(const char *text, int caseFlag, int wholeFlag)
{
    if (!live || !text || !choose_find_list(true))
        return;
    // The flags are kept in the list model, so m_repeatfind can search again in the same way
    // without a dialog to supply them.
    find_case = caseFlag;
    find_whole = wholeFlag;
    EggTimerPeriod busy;
    // The single std::string argument picks the overload that comes from MsgList, not this method.
    found(find_string(std::string(text)), text);
}

void MsgView::repeat_find(const char *text, int caseFlag, int wholeFlag)
{
    if (!live || !text || !choose_find_list(false))
        return;
    find_case = caseFlag;
    find_whole = wholeFlag;
    EggTimerPeriod busy;
    found(repeat_find_string(std::string(text)), text);
}

// What the search found: a match is selected on screen; at the end of the
// list the dialog asks whether to go on from the top; a text found nowhere
// is said so.
void MsgView::found(FindOutcome outcome, const char *text)
{
    // Going on from the top is a second search from entry 0 whose outcome comes through here
    // again. Without an open dialog there is nobody to ask, and the search ends. Outcomes other
    // than these two need no message.
    if (outcome == kFindAskWrap) {
        if (find_dialog && find_dialog->hit_bottom(text ? text : ""))
            found(MsgList::repeat_find(0), text);
    } else if (outcome == kFindNotPresent) {
        if (find_dialog)
            find_dialog->not_found();
        else
            warn("SEARCH_TEXT_NOT_PRESENT_MSG", "Search text not present");
    }
}

// ---------------------------------------------------------------- the display manager's entries

namespace {



DisplayView *open_thread_view(DisplayMgr &mgr, const DisplayViewRequest &r)
{
    auto *v = new MsgView(&mgr, r.thread, r.x, r.y);
    // The entry links itself to the view and, when destroyed, hides it and schedules its deletion,
    // so the view must not be deleted separately.
    return new MsgViewEntry(v);
}

// The subject of an object or cluster message view: the opener's handle of
// the object or the cluster (every handle kind shares the id and type).
DisplayView *open_object_view(DisplayMgr &mgr, const DisplayViewRequest &r)
{
    // The request carries an untyped subject, so whoever fills it must point it at a model handle.
    // A null pointer or an empty handle opens no view.
    auto *subject = static_cast<Sp<ApdObject> *>(r.subject);
    if (!subject || !subject->id())
        return nullptr;
    MsgView *v = nullptr;
    // The handle's type, not its static class, tells a cluster from an object; a handle of the
    // right class is then made from the same id.
    if (subject->type() == APD_CLUSTER)
        v = new MsgView(&mgr, Sp<ApdCluster>(subject->id(), APD_CLUSTER), r.direction);
    else
        v = new MsgView(&mgr, Sp<ApdObject>(subject->id(), subject->type()));
    return new MsgViewEntry(v);
}

}  // namespace

void register_message_views()
{
    // Objects and clusters share one view kind, and open_object_view tells them apart when a view
    // is requested.
    DisplayMgr::register_view(kViewMessages, open_thread_view);
    DisplayMgr::register_view(kViewObjectMessages, open_object_view);
}
