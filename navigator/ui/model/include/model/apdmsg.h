// Message records: calls (types 0, 1, 5, 6), returns (2, 7), data
// messages (3) and ad hoc messages (4). Calls and returns name each other
// by handle, never by pointer.
#pragma once

#include "model/apdthings.h"

// Models the message trace of the running program: a common base holds thread, depth and kind, and
// derived records add what a call, a return, a data message or an ad hoc text carries. A call and
// its return are joined by a handle on either side, which can be set after construction.
// Collections hold base handles, so different message types can stand in one list and readers must
// find out the type first.
class ApdThread;
class ApdObject;
class ApdFunction;
class ApdReturnMessage;
class ApdCallMessage;
class GString;
class VOrdCollect;

class ApdMessage : public ApdThing {
public:
    // The type is kept in two forms. Type 6 gives kind() 0 while type 5 stays 5, so code looking
    // for calls by kind() must accept both 0 and 5. Cache lookups need the unfolded type, since
    // kind 0 may stand for 0, 1 or 6.
    ApdMessage(Sp<ApdThread> thread, int depth, long long id, int type);
    explicit ApdMessage(const ApdPlaceholder &p);
    ~ApdMessage() override;
    // The two lines every message dump holds.
    void dump(FILE *f) override;
    // The type, with stack calls (1 and 6) folded into 0.
    int kind() const { return kindD; }
    int depth() const { return depthD; }
    Sp<ApdThread> &thread() { return threadD; }

private:
    int kindD = 0;
    int depthD = 0;
    Sp<ApdThread> threadD;
};

class ApdCallMessage : public ApdMessage {
public:
    ApdCallMessage(Sp<ApdThread> thread, int depth, long long stackid, Sp<ApdObject> sender, Sp<ApdObject> receiver,
                   Sp<ApdFunction> function, Sp<ApdReturnMessage> ret, const char *name, VOrdCollect *parameters,
                   long long id);
    ApdCallMessage(Sp<ApdThread> thread, int depth, long long stackid, Sp<ApdObject> sender, Sp<ApdObject> receiver,
                   Sp<ApdFunction> function, Sp<ApdReturnMessage> ret, const char *name, VOrdCollect *parameters,
                   long long id, long type);
    explicit ApdCallMessage(const ApdPlaceholder &p);
    ~ApdCallMessage() override;
    void dump(FILE *f) override;
    // Separate from id(), because stack entries may carry id 0 and then cannot be told apart by
    // it; a cache lookup of (0, 1) answers just the first such record.
    long long stackid() const { return stackidD; }
    Sp<ApdObject> &sender() { return senderD; }
    Sp<ApdObject> &receiver() { return receiverD; }
    Sp<ApdFunction> &function() { return functionD; }
    Sp<ApdReturnMessage> &ret() { return returnD; }
    const char *name() const { return nameD; }
    // A kind-2 ApdData borrows these elements, so they must stay alive as long as such a record
    // uses them.
    VOrdCollect *parameters() const { return parametersD; }
    // A call is known before it has returned, so its return handle can be filled in later;
    // set_call() is the counterpart on the other record.
    void set_return(Sp<ApdReturnMessage> ret);

private:
    long long stackidD = 0;
    Sp<ApdObject> senderD;
    Sp<ApdObject> receiverD;
    Sp<ApdFunction> functionD;
    char *nameD = nullptr;
    VOrdCollect *parametersD = nullptr;
    Sp<ApdReturnMessage> returnD;
};

class ApdReturnMessage : public ApdMessage {
public:
    ApdReturnMessage(Sp<ApdThread> thread, int depth, Sp<ApdCallMessage> call, VOrdCollect *values, long long id);
    ApdReturnMessage(Sp<ApdThread> thread, int depth, Sp<ApdCallMessage> call, VOrdCollect *values, long long id,
                     long type);
    explicit ApdReturnMessage(const ApdPlaceholder &p);
    ~ApdReturnMessage() override;
    void dump(FILE *f) override;
    Sp<ApdCallMessage> &call() { return callD; }
    VOrdCollect *return_value() const { return return_valueD; }
    void set_call(Sp<ApdCallMessage> call);

private:
    Sp<ApdCallMessage> callD;
    VOrdCollect *return_valueD = nullptr;
};

class ApdDataMessage : public ApdMessage {
public:
    ApdDataMessage(Sp<ApdThread> thread, int depth, VOrdCollect *elements, long long id);
    explicit ApdDataMessage(const ApdPlaceholder &p);
    ~ApdDataMessage() override;
    void dump(FILE *f) override;
    VOrdCollect *elements() const { return elementsD; }

private:
    VOrdCollect *elementsD = nullptr;
};

class ApdAdhocMessage : public ApdMessage {
public:
    ApdAdhocMessage(Sp<ApdThread> thread, int depth, GString *information, long long id);
    explicit ApdAdhocMessage(const ApdPlaceholder &p);
    ~ApdAdhocMessage() override;
    void dump(FILE *f) override;
    GString *information() const { return informationD; }

private:
    GString *informationD = nullptr;
};

class ApdMessages : public ApdCollection<ApdMessage> {
public:
    explicit ApdMessages(int n);
    // Check kind() before casting the record: 0 and 5 are calls, 2 and 7 returns, 3 data and 4 ad
    // hoc.
    Sp<ApdMessage> &message(int i) { return element(i); }
    // Looked up under the record's own type; a stack entry with id 0 and
    // type 1 always gets a cache record of its own.
    void initialise(ApdMessage *rec, int i);
    void sortbyid();
    int message_receiver(Sp<ApdObject> obj);
    // The answer is as wide as a record id, so keep it in a long long; an int could cut it off.
    long long contains_message(Sp<ApdCallMessage> call);
};
