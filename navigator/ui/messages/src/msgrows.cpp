/*
 * Turns messages into the text and colour of pane rows and keeps the replay start and end marks.
 * append, insert and replace build a row through pack or packobj and hand it to add_row, put_row
 * or change_row, which the concrete pane supplies; TextRows does so with a plain vector. Marks,
 * indentation and collapse signs come from the view and are left out for stack views. The marks
 * are read while a row is built, so a changed mark shows once its row is replaced.
 */
#include "navmessages/msgrows.h"

#include "navmessages/msglist.h"

#include <appdb/apthread.h>
#include <model/apdobj.h>
#include <model/apdthrd.h>
#include <model/apelemnt.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <views/vcollect.h>

const char *const SpaceString = "  ";

namespace {

const char *text_of(const char *s)
{
    // A std::string must not be built from or appended with a null pointer, so null becomes an
    // empty text.
    return s ? s : "";
}

const char *text_of(const GString *g)
{
    return g && g->text() ? g->text() : "";
}

// The message of a handle seen as another kind on the same cache record.
template <class T>
Sp<T> as_kind(const Sp<ApdMessage> &msg)
{
    return msg.as<T>();
}

}  // namespace

ObjListRows::ObjListRows(MsgList *view, int pane_role) : viewD(view), pane_roleD(pane_role)
{
}

ObjListRows::~ObjListRows() = default;

void ObjListRows::reconfigure(const msgmode &mode)
{
    // Rows already in the pane keep their old text; the mode applies to rows built from now on.
    optionsD = mode;
    display_modeD = display_mode_for(mode);
}

void ObjListRows::add_arguments(std::string &row, VOrdCollect *args)
{
    if (display_modeD == 0)
        display_modeD = displaywhat();
    int name, type, value;
    parts_for_mode(display_modeD, &name, &type, &value);
    addnametypevalue(row, args, name, type, value);
}

void ObjListRows::addnametypevalue(std::string &row, VOrdCollect *args, int name, int type, int value)
{
    if (!args)
        return;
    // The order is type, name, value: an int named count with value 5 gives "( int count 5 )". An
    // empty collection gives "( )", while a null one adds nothing.
    std::string list = "( ";
    for (int i = 0; i < args->count(); ++i) {
        auto *e = dynamic_cast<DataElement *>(args->idAt(i));
        if (!e)
            continue;
        if (type)
            list.append(text_of(e->type_name())).append(" ");
        if (name)
            list.append(text_of(e->name())).append(" ");
        if (value)
            list.append(text_of(e->value())).append(" ");
    }
    list += ")";
    row += list;
}

void ObjListRows::mark_and_depth(std::string &row, long long id, int depth) const
{
    // A message carries at most one mark; the start mark is tested first.
    if (replay_start_idD && id == (long long)replay_start_idD)
        row += '>';
    else if (replay_end_idD && id == (long long)replay_end_idD)
        row += '<';
    // One blank per call level. A negative depth is raised to 0, since as a size_t it would become
    // a huge length.
    row.append(size_t(std::max(0, depth)), ' ');
}

// The parts are, in order, the replay mark, the indentation, the collapse sign, the name with its
// thread specifier, and the arguments. A collapsible call at depth 2 thus starts with two blanks
// and '-'.
std::string ObjListRows::call_row(Sp<ApdCallMessage> call)
{
    ApdCallMessage *c = call.operator->();
    const char *thread_name = c->thread()->name();
    std::string row;
    if (viewD && !viewD->stack_view()) {
        long long id = call.id();
        mark_and_depth(row, id, c->depth());
        if (MDisplObject *e = viewD->mdisplobjectFor(id)) {
            // An unknown state is settled here, before it is read. e points into the view's
            // entries and is used again afterwards, so set_collapse_expand_flag must not add or
            // remove any.
            if (e->unknown_collapsable_or_expandable(viewD->no_of_lines))
                viewD->set_collapse_expand_flag(e->index(), e->index());
            if (e->state() == kStateCollapsible)
                row += '-';
            else if (e->state() == kStateExpandable)
                row += '+';
        }
    }
    row.append(ApplicationThread::add_thread_specifier(thread_name, c->name())).append(" ");
    if (c->parameters())
        add_arguments(row, c->parameters());
    return row;
}

std::string ObjListRows::pack(Sp<ApdCallMessage> call)
{
    return call_row(call);
}

// Built like a call row, with "return" in place of the method name and the return value as the
// argument list. It has no collapse sign.
std::string ObjListRows::pack(Sp<ApdReturnMessage> ret)
{
    ApdReturnMessage *r = ret.operator->();
    const char *thread_name = r->thread()->name();
    std::string row;
    if (viewD && !viewD->stack_view())
        mark_and_depth(row, ret.id(), r->depth());
    row.append(ApplicationThread::add_thread_specifier(thread_name, "return")).append(" ");
    if (r->return_value())
        add_arguments(row, r->return_value());
    return row;
}

std::string ObjListRows::pack(Sp<ApdDataMessage> data)
{
    ApdDataMessage *d = data.operator->();
    std::string row;
    if (viewD && !viewD->stack_view())
        row.append(size_t(std::max(0, d->depth())), ' ');
    VOrdCollect *elements = d->elements();
    int n = elements ? elements->count() : 0;
    for (int i = 0; i < n; ++i) {
        auto *e = dynamic_cast<DataElement *>(elements->idAt(i));
        if (!e)
            continue;
        if (e->type_name())
            row.append(e->type_name()).append(" ");
        if (e->name())
            row.append(e->name()).append(" ");
        // Of several elements the first is a heading: its value is skipped and " : " follows. A
        // heading T N and an int x of 5 give "T N  : int x  = 5 , ". A single element is no
        // heading and shows its value.
        if (i == 0 && n > 1) {
            row += " : ";
            continue;
        }
        // A value that starts with '@' is left out, though the type and name of its element
        // remain.
        const char *value = e->value() ? e->value()->text() : nullptr;
        if (value && value[0] != '@')
            row.append(" = ").append(value).append(" ");
        row += ", ";
    }
    return row;
}

std::string ObjListRows::pack(Sp<ApdAdhocMessage> adhoc)
{
    ApdAdhocMessage *a = adhoc.operator->();
    std::string row;
    if (viewD && !viewD->stack_view())
        row.append(size_t(std::max(0, a->depth())), ' ');
    row += text_of(a->information());
    return row;
}

std::string ObjListRows::pack(Sp<ApdObject> obj)
{
    return text_of(obj->name());
}

std::string ObjListRows::pack(Sp<ApdMessage> msg)
{
    switch (msg->kind()) {
    case 0:
        return pack(as_kind<ApdCallMessage>(msg));
    case 2:
        return pack(as_kind<ApdReturnMessage>(msg));
    case 3:
        return pack(as_kind<ApdDataMessage>(msg));
    case 4:
        return pack(as_kind<ApdAdhocMessage>(msg));
    default:
        report_fault("objlist", __LINE__, "Invalid APD %d %d", msg->kind(), int(msg.type()));
        return std::string();
    }
}

std::string ObjListRows::packobj(Sp<ApdMessage> msg, int which)
{
    Sp<ApdCallMessage> call;
    switch (msg->kind()) {
    case 0:
        call = as_kind<ApdCallMessage>(msg);
        break;
    case 2:
        // A return takes its objects from the call it answers, so both lines name the same sender
        // and receiver.
        call = as_kind<ApdReturnMessage>(msg)->call();
        break;
    case 3:
    case 4:
        return SpaceString;
    default:
        report_fault("objlist", __LINE__, "Invalid APD %d %d", msg->kind(), int(msg.type()));
        return std::string();
    }
    return pack(which ? call->sender() : call->receiver());
}

// An empty string means no colour of its own. A return is coloured by the thread of its call.
std::string ObjListRows::colour(Sp<ApdMessage> msg)
{
    if (!viewD || !viewD->engine())
        return std::string();
    Sp<ApdMessage> of = msg;
    if (msg->kind() == 2)
        of = as_kind<ApdReturnMessage>(msg)->call();
    ApplicationThread *t = viewD->engine()->thread_of(of);
    if (!t || !t->get_colour_name())
        return std::string();
    return t->get_colour_name();
}

void ObjListRows::trim_for(int trim)
{
    // Relies on the new message being counted in no_of_lines already. With 20 viewable lines the
    // 21st arriving message removes row 0, in step with the view raising first_line.
    if (trim && viewD && viewD->no_of_lines > viewD->viewable_lines && row_count() > 0)
        delete_row(0);
}

void ObjListRows::append(Sp<ApdMessage> msg, int trim)
{
    trim_for(trim);
    int kind = msg->kind();
    std::string text = pack(msg);
    // pack has already reported the invalid kind.
    if (kind != 0 && kind != 2 && kind != 3 && kind != 4)
        return;
    add_row(text, 1, kind == 0 || kind == 2 ? colour(msg) : std::string());
}

void ObjListRows::append_object(Sp<ApdMessage> msg, int which, int trim)
{
    trim_for(trim);
    add_row(packobj(msg, which), 1, colour(msg));
}

void ObjListRows::append(const char *text, int trim)
{
    trim_for(trim);
    // Blank fillers carry 0 where message rows carry 1, and they have no colour.
    add_row(text_of(text), 0, std::string());
}

void ObjListRows::insert(Sp<ApdMessage> msg, int row)
{
    int kind = msg->kind();
    std::string text = pack(msg);
    if (kind != 0 && kind != 2 && kind != 3 && kind != 4)
        return;
    put_row(row, text, 1, kind == 0 || kind == 2 ? colour(msg) : std::string());
}

void ObjListRows::insert_object(Sp<ApdMessage> msg, int which, int row)
{
    put_row(row, packobj(msg, which), 1, colour(msg));
}

void ObjListRows::insert(const char *text, int row)
{
    put_row(row, text_of(text), 0, std::string());
}

void ObjListRows::replace(Sp<ApdMessage> msg, int row)
{
    int kind = msg->kind();
    if (kind != 0 && kind != 2 && kind != 3 && kind != 4) {
        report_fault("objlist", __LINE__, "Invalid APD %d %d", kind, int(msg.type()));
        return;
    }
    change_row(row, pack(msg), colour(msg));
}

void ObjListRows::stack_return()
{
    if (row_count() > 0)
        delete_row(row_count() - 1);
}

// line is the entry's index in the view, not its row. The start has to lie before the end: with
// marks at 40 and 70, a new start at 75 removes the end mark, and so does one at exactly 70. A new
// end at or before the start removes the start mark in the same way.
void ObjListRows::setmark(int start, Sp<ApdMessage> msg, int line)
{
    int id = int(msg.id());
    MsgEngine *engine = viewD ? viewD->engine() : nullptr;
    // Without an engine the handle is empty.
    auto cached = [engine](int mark) { return engine ? engine->message_by_id(mark) : Sp<ApdMessage>(); };
    if (start) {
        if (replay_start_idD)
            removemark(1, cached(replay_start_idD), replay_start_lineD);
        // Set after the old mark is gone, because removemark resets these same fields to 0, the
        // value for no mark.
        replay_start_idD = id;
        replay_start_lineD = line;
        if (replay_end_idD && replay_start_idD >= replay_end_idD)
            removemark(0, cached(replay_end_idD), replay_end_lineD);
    } else {
        if (replay_end_idD)
            removemark(0, cached(replay_end_idD), replay_end_lineD);
        replay_end_idD = id;
        replay_end_lineD = line;
        if (replay_start_idD && replay_end_idD <= replay_start_idD)
            removemark(1, cached(replay_start_idD), replay_start_lineD);
    }
    if (viewD) {
        int row = line - viewD->first_line;
        if (row >= 0 && row < viewD->viewable_lines && row < row_count())
            replace(msg, row);
    }
}

void ObjListRows::removemark(int start, Sp<ApdMessage> msg, int line)
{
    // Cleared before the repaint, since replace builds the text from these ids and would otherwise
    // draw the mark again.
    if (start)
        replay_start_idD = replay_start_lineD = 0;
    else
        replay_end_idD = replay_end_lineD = 0;
    // A message without a positive id cannot be repainted; the mark is still cleared.
    if (viewD && msg.id() > 0) {
        int row = line - viewD->first_line;
        if (row >= 0 && row < viewD->viewable_lines && row < row_count())
            replace(msg, row);
    }
}

// ---------------------------------------------------------------- rows as text

void TextRows::put_row(int row, const std::string &text, int, const std::string &colour)
{
    // A row outside the list means its end, so the text is added and not lost.
    if (row < 0 || row > int(rowsD.size()))
        row = int(rowsD.size());
    rowsD.insert(rowsD.begin() + row, Row{text, colour});
}

void TextRows::add_row(const std::string &text, int, const std::string &colour)
{
    rowsD.push_back(Row{text, colour});
}

void TextRows::change_row(int row, const std::string &text, const std::string &colour)
{
    if (row >= 0 && row < int(rowsD.size())) {
        rowsD[size_t(row)] = Row{text, colour};
        // The changed row also becomes the selected one. A row number out of range changes neither
        // text nor selection.
        selectedD = row;
    }
}

void TextRows::delete_row(int row)
{
    // Rows out of range are ignored.
    if (row >= 0 && row < int(rowsD.size()))
        rowsD.erase(rowsD.begin() + row);
}

std::vector<std::string> TextRows::texts() const
{
    std::vector<std::string> out;
    for (auto &r : rowsD)
        out.push_back(r.text);
    return out;
}
