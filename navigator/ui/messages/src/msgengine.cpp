/*
 * Carries the message view's engine calls to the one application database and turns its answers
 * into standard containers. The database is looked up anew on each call, and without one the calls
 * give zero, false, null or an empty container, or do nothing. Query ids pass through unchanged:
 * the caller keeps the id and hands it back for counts, fetches, states and searches. Containers
 * that the database returns are emptied into vectors and freed here, so callers never own them.
 */
#include "navmessages/msgengine.h"

#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <views/vcollect.h>

#include <cstring>
#include <memory>

namespace {

// The program's one application database.
ApplicationDatabase *db()
{
    return ApplicationDatabase::ApplBase();
}

}  // namespace

bool DatabaseMsgEngine::loaded()
{
    return db() && db()->executable_loaded();
}

long long DatabaseMsgEngine::query_create(const std::string &clause)
{
    return db() ? db()->MsgViewQueryCreate(clause.c_str()) : 0;
}

long long DatabaseMsgEngine::query_modify(long long query, const std::string &clause)
{
    return db() ? db()->MsgViewQueryModify(query, clause.c_str()) : 0;
}

void DatabaseMsgEngine::query_destroy(long long query)
{
    if (db())
        db()->MsgViewQueryDestroy(query);
}

void DatabaseMsgEngine::query_counts(long long query, int *count, int *last)
{
    *count = *last = 0;
    if (db())
        db()->get_query_no_of_messages(query, count, last);
}

void DatabaseMsgEngine::set_totals(int count, int last)
{
    // The count of query 0 is the application's: the database finds a
    // message by its id only up to the last one it knows of.
    if (db())
        db()->set_total_no_of_messages(count, last);
}

void DatabaseMsgEngine::refresh_totals()
{
    if (db())
        db()->get_total_no_of_messages();
}

std::vector<Sp<ApdMessage>> DatabaseMsgEngine::fetch(long long query, int first, int last)
{
    std::vector<Sp<ApdMessage>> out;
    if (!db())
        return out;
    // The returned collection is owned here and freed on return. A null one fails the loop's test
    // and gives an empty vector.
    std::unique_ptr<ApdMessages> msgs(db()->fetch_messages(query, first, last));
    for (int i = 0; msgs && i < msgs->count(); ++i)
        out.push_back(msgs->message(i));
    return out;
}

Sp<ApdMessage> DatabaseMsgEngine::message_by_id(long long id)
{
    // Ids count from one and the database's positions from zero, so id 1 is position 0.
    return db() ? db()->messageAt(int(id - 1)) : Sp<ApdMessage>();
}

std::vector<std::string> DatabaseMsgEngine::collapse_states(long long query, int first, int last)
{
    std::vector<std::string> out;
    if (!db())
        return out;
    VContainer *c = db()->MsgViewCollapseStates(query, first, last);
    // A null container is treated as an empty one, and deleting it afterwards is harmless.
    for (int i = 0; c && i < c->count(); ++i) {
        const char *s = static_cast<const char *>(c->at(i));
        // An element may fill its slot with no terminator, so the length is bounded by the element
        // size. A null element still adds an empty string, because callers match states to lines
        // by their order. The text is copied, as the container is deleted below.
        out.push_back(s ? std::string(s, strnlen(s, c->elementSize())) : std::string());
    }
    delete c;
    return out;
}

bool DatabaseMsgEngine::find(long long query, int pane, int start, const std::string &text, int match_case,
                             int whole, int name, int type, int value, int *found, int *flag)
{
    *found = *flag = 0;
    // The link takes the type flag before the name flag (and sends name,
    // type, value).
    return db() && db()->MsgViewFind(query, pane, start, text.c_str(), match_case, whole, type, name, value, found,
                                     flag);
}

ApplicationThread *DatabaseMsgEngine::thread_of(Sp<ApdMessage> msg)
{
    // By the message's own thread handle: any kind of message has one.
    if (!db() || msg.type() == -1)
        return nullptr;
    return db()->find_thread(msg->thread().id());
}

std::vector<ApplicationThread *> DatabaseMsgEngine::threads()
{
    std::vector<ApplicationThread *> out;
    if (!db())
        return out;
    // The threads are fetched before they are counted, so that the loop runs over the refreshed
    // list.
    db()->fetch_threads();
    for (int i = 0; i < db()->no_of_threads(); ++i)
        out.push_back(db()->threadAt(i));
    return out;
}
