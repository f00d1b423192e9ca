// What a message view asks of the engine, as one interface: the message
// view's query, its counts and windows of messages, collapse states and
// the search. DatabaseMsgEngine sends them through the application
// database (and so through the engine link); tests may serve them from
// memory.
#pragma once

#include <model/apdmsg.h>

#include <string>
#include <vector>

class ApplicationThread;

class MsgEngine {
public:
    virtual ~MsgEngine() = default;
    // An application is loaded (queries mean anything).
    virtual bool loaded() = 0;
    // The id of the new or changed query; 0 when the engine refused.
    virtual long long query_create(const std::string &clause) = 0;
    virtual long long query_modify(long long query, const std::string &clause) = 0;
    virtual void query_destroy(long long query) = 0;
    // The number of messages of the query and the number of its last one
    // (query 0: every message of the application).
    virtual void query_counts(long long query, int *count, int *last) = 0;
    // The application's totals: set from a query-less count, or refreshed.
    virtual void set_totals(int count, int last) = 0;
    virtual void refresh_totals() = 0;
    // Messages first..last (numbers from 1) of the query, in order.
    virtual std::vector<Sp<ApdMessage>> fetch(long long query, int first, int last) = 0;
    // A message by its id (the application's message cache).
    virtual Sp<ApdMessage> message_by_id(long long id) = 0;
    // Item 0 the query's id in hexadecimal, then one state per position
    // first..last in decimal; empty when the request failed.
    virtual std::vector<std::string> collapse_states(long long query, int first, int last) = 0;
    // The search; false when the request failed.
    virtual bool find(long long query, int pane, int start, const std::string &text, int match_case, int whole,
                      int name, int type, int value, int *found, int *flag) = 0;
    // The thread settings of a message's thread; null when it has none.
    virtual ApplicationThread *thread_of(Sp<ApdMessage> msg) = 0;
    // The application's thread settings, fetched when stale.
    virtual std::vector<ApplicationThread *> threads() = 0;
};

// Through the application database (ApplBase); a view without a database gets the
// answers of an unloaded application.
class DatabaseMsgEngine : public MsgEngine {
public:
    bool loaded() override;
    long long query_create(const std::string &clause) override;
    long long query_modify(long long query, const std::string &clause) override;
    void query_destroy(long long query) override;
    void query_counts(long long query, int *count, int *last) override;
    void set_totals(int count, int last) override;
    void refresh_totals() override;
    std::vector<Sp<ApdMessage>> fetch(long long query, int first, int last) override;
    Sp<ApdMessage> message_by_id(long long id) override;
    std::vector<std::string> collapse_states(long long query, int first, int last) override;
    bool find(long long query, int pane, int start, const std::string &text, int match_case, int whole, int name,
              int type, int value, int *found, int *flag) override;
    ApplicationThread *thread_of(Sp<ApdMessage> msg) override;
    std::vector<ApplicationThread *> threads() override;
};
