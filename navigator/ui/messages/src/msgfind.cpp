// The search over the view's whole query (the engine searches the texts
// as the panes show them) and writing the view into a text file.
#include "navmessages/msglist.h"

#include <navbase/gstring.h>
#include <navbase/gtables.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

// A pane is taken over only when it is the single one with a selection. With none or several
// selected, the list of the previous search stays in use.
bool MsgList::choose_find_list(bool first_find)
{
    ObjListRows *chosen = nullptr;
    int selections = 0;
    for (ObjListRows *p : {source_list(), dest_list(), message_list()})
        if (p && p->selected_row() != -1) {
            ++selections;
            chosen = p;
        }
    if (selections == 1)
        find_listD = chosen;
    // A first search with no list to go by falls back to the message list and selects its top row,
    // which gives find_string a row to start from.
    if (first_find && !find_listD && message_list()) {
        message_list()->select_row(0);
        find_listD = message_list();
    }
    return find_listD != nullptr;
}

FindOutcome MsgList::find_string(const std::string &text)
{
    set_find_text(text);
    int s = find_listD ? find_listD->selected_row() : -1;
    // The search includes the selected line itself: with first_line 40 and row 3 selected it
    // starts at position 43.
    return repeat_find(first_line + s);
}

FindOutcome MsgList::repeat_find_string(const std::string &text)
{
    set_find_text(text);
    int s = find_listD ? find_listD->selected_row() : -1;
    // One past the selected line, or the same hit would be found again. With no selection s is -1,
    // and the search starts at first_line.
    return repeat_find(first_line + s + 1);
}

FindOutcome MsgList::repeat_find(int start)
{
    // Having no text or no pane is told apart from an empty list, which counts as searched without
    // a hit.
    if (!has_find_textD || !find_listD)
        return kFindNothing;
    if (no_of_lines == 0)
        return kFindNotPresent;
    int pane = find_listD == source_list() ? 0 : find_listD == dest_list() ? 1 : 2;
    int found = 0, flag = 0;
    if (!engine()->find(query_id, pane, start + 1, find_textD, find_case, find_whole, msg_options.name,
                        msg_options.type, msg_options.value, &found, &flag))
        return kFindNothing;
    return goto_found(found, flag);
}

FindOutcome MsgList::goto_found(int found, int flag)
{
    // The engine's hit counts from one, which leaves 0 free to mean no hit.
    if (found != 0) {
        int i = found - 1;
        if (i < first_line || i >= first_line + viewable_lines) {
            hide_panes();
            // The hit becomes the top line unless that would scroll past the end. With 100 lines
            // and 20 viewable, a hit at position 95 scrolls to 80.
            scroll_to_position(i > no_of_lines - viewable_lines ? no_of_lines - viewable_lines : i);
            show_panes();
        }
        // Worked out after any scrolling, because the row depends on the new first_line.
        select_line(i - first_line);
        return kFindShown;
    }
    return flag == 1 ? kFindAskWrap : kFindNotPresent;
}

// ---------------------------------------------------------------- write to file

namespace {

// Object texts take 16 columns at least.
std::string padded(const std::string &text)
{
    return text.size() >= 16 ? text : text + std::string(16 - text.size(), ' ');
}

}  // namespace

// Builds one line of text per message and hands it to take, which can end the whole walk by
// returning false; write_to_file stops that way at its first failed write.
void MsgList::each_text_line(const std::function<bool(const std::string &)> &take)
{
    int n = stack_view() ? no_of_lines : std::min(query_count, no_of_lines);
    // Entries never fetched are fetched a block at a time, not one by one.
    const int block = 256;
    for (int from = 0; from < n; from += block) {
        // The last position of the block, inclusive: 600 lines give 0 to 255, 256 to 511 and 512
        // to 599.
        int to = std::min(n, from + block) - 1;
        bool missing = false;
        // One entry with id -1 is enough to fetch the block, so the scan stops there. A stack view
        // is never fetched this way.
        for (int i = from; i <= to && !missing && !stack_view(); ++i)
            missing = mdisplobjectAt(i)->id() == -1;
        if (missing) {
            std::vector<Sp<ApdMessage>> msgs = engine()->fetch(query_id, from + 1, to + 1);
            // The k-th message belongs to position from + k. Entries that already have an id keep
            // it.
            for (size_t k = 0; k < msgs.size(); ++k)
                if (MDisplObject *e = mdisplobjectAt(from + int(k)); e && e->id() == -1)
                    e->set_id(msgs[k].id());
        }
        for (int i = from; i <= to; ++i) {
            Sp<ApdMessage> msg = messageAt(i);
            // A position without a message gives no line, so there may be fewer lines than
            // positions.
            if (msg.type() == -1)
                continue;
            std::string line;
            if (source_list())
                line += padded(source_list()->packobj(msg, 1));
            if (source_list() || dest_list())
                line += "  ---->  ";
            if (dest_list())
                line += padded(dest_list()->packobj(msg, 0));
            if (message_list())
                line += message_list()->pack(msg);
            if (!take(line))
                return;
        }
    }
}

std::vector<std::string> MsgList::text_lines()
{
    std::vector<std::string> lines;
    each_text_line([&](const std::string &line) {
        lines.push_back(line);
        return true;
    });
    return lines;
}

std::string MsgList::print_header(const char *appname, const std::string &when, bool full_stack)
{
    if (!appname)
        return std::string();
    const char *key = "MESSAGES_PRINT_TITLE";
    std::string name;
    if (stack_view()) {
        key = full_stack ? "FULL_STACK_PRINT_TITLE" : "STACK_PRINT_TITLE";
    } else if (cluster_view()) {
        key = from_cluster() ? "CLUSTER_MSGS_FROM_PRINT_TITLE" : "CLUSTER_MSGS_TO_PRINT_TITLE";
        name = cluster()->name() ? cluster()->name() : "";
    } else if (!thread_view()) {
        key = "OBJECT_MSGS_TO_PRINT_TITLE";
        name = object()->name() ? object()->name() : "";
    }
    const GString *format = GStringTables::GetGString(0, key);
    // Without a string for the key, the key itself serves as the header.
    if (!format)
        return key;
    GString header;
    // Thread and stack titles take two values, the others three with the name in the middle. The
    // view is tested as well as the name, so an unnamed object or cluster still fills its place in
    // the format.
    if (name.empty() && (thread_view() || stack_view()))
        header.gsprintf(format, appname, when.c_str());
    else
        header.gsprintf(format, appname, name.c_str(), when.c_str());
    return header.text() ? header.text() : "";
}

bool MsgList::write_to_file(const std::string &path, bool append, const std::string &header, std::string *error)
{
    auto fail = [&](const char *what) {
        if (error)
            *error = std::string(what) + " " + path + ": " + strerror(errno);
        return false;
    };
    FILE *f = fopen(path.c_str(), append ? "a+b" : "w+b");
    if (!f)
        return fail("cannot open");
    bool ok = fputs(header.c_str(), f) >= 0 && fputc('\n', f) != EOF;
    // An empty header, which print_header gives for a null appname, adds just the newline and no
    // messages.
    if (ok && !header.empty())
        each_text_line([&](const std::string &line) {
            ok = fwrite(line.data(), 1, line.size(), f) == line.size() && fputc('\n', f) != EOF;
            return ok;
        });
    // Flushing brings out errors of buffered writes while they can still be reported.
    if (ok)
        ok = fflush(f) == 0;
    // Kept because fclose may change errno, and the message should give the reason of the first
    // failure.
    int saved = errno;
    // The close is the first operand, so the file is closed even when writing has failed.
    if (fclose(f) != 0 && ok) {
        saved = errno;
        ok = false;
    }
    if (!ok) {
        errno = saved;
        return fail("cannot write");
    }
    return true;
}
