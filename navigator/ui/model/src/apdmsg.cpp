// Message records and their collection.
#include "model/apdmsg.h"

#include "model/apdfunc.h"
#include "model/apdobj.h"
#include "model/apdthrd.h"
#include "model/apelemnt.h"

#include "navbase/gstring.h"
#include "views/vcollect.h"

#include <cstdlib>

namespace {
const ApdShape kMessages = {APD_CALL, -1, APD_CALL, "apdmsg", "message", "Messages are ...\n", false};

// The value is a GString, so the text is built by GString's own gsprintf, which takes forms such
// as %1#S that the C library's fprintf does not, and the finished line is then printed to f.
void print_format(FILE *f, const char *format, const GString *value) {
    GString line;
    GString fmt(format);
    line.gsprintf(&fmt, value);
    line.print(f, 0);
}
}  // namespace

// Types 1 and 6 are both stored as kind 0 and other types keep their number, so type 6 gives kindD
// 0 and type 3 gives 3. The base record still receives the type unchanged.
ApdMessage::ApdMessage(Sp<ApdThread> thread, int depth, long long id, int type)
    : ApdThing(id, type), kindD(type == 1 || type == 6 ? 0 : type), depthD(depth), threadD(thread) {}

// The kind is the requested type as it stands, without the folding to 0 done for real messages.
ApdMessage::ApdMessage(const ApdPlaceholder &p) : ApdThing(p), kindD(int(p.type)) {}

ApdMessage::~ApdMessage() = default;

void ApdMessage::dump(FILE *f) {
    fprintf(f, "\tidD = %lld\n", idD);
    fprintf(f, "\tdepthD = %d\n", depthD);
}

// Fixes the type to APD_CALL. The form below takes the type as a parameter, so other call types
// can share the same set-up.
ApdCallMessage::ApdCallMessage(Sp<ApdThread> thread, int depth, long long stackid, Sp<ApdObject> sender,
                               Sp<ApdObject> receiver, Sp<ApdFunction> function, Sp<ApdReturnMessage> ret,
                               const char *name, VOrdCollect *parameters, long long id)
    : ApdCallMessage(thread, depth, stackid, sender, receiver, function, ret, name, parameters, id, APD_CALL) {}

// The name is copied, but the parameters collection is taken over: the destructor deletes it with
// its elements, so the caller must not free it or share it with another message.
ApdCallMessage::ApdCallMessage(Sp<ApdThread> thread, int depth, long long stackid, Sp<ApdObject> sender,
                               Sp<ApdObject> receiver, Sp<ApdFunction> function, Sp<ApdReturnMessage> ret,
                               const char *name, VOrdCollect *parameters, long long id, long type)
    : ApdMessage(thread, depth, id, int(type)), stackidD(stackid), senderD(sender), receiverD(receiver),
      functionD(function), nameD(apd_strdup(name)), parametersD(parameters), returnD(ret) {}

ApdCallMessage::ApdCallMessage(const ApdPlaceholder &p) : ApdMessage(p) {}

ApdCallMessage::~ApdCallMessage() {
    ::free(nameD);
    apd_free_elements(parametersD);
    // The link to the return message is let go here, in the destructor body, ahead of the other
    // members; a handle with a negative id is left as it is.
    if (returnD.id() >= 0)
        returnD = Sp<ApdReturnMessage>();
}

// Call and return each hold a handle to the other, so the one built first can have its link filled
// in afterwards through a setter; set_call is the counterpart.
void ApdCallMessage::set_return(Sp<ApdReturnMessage> ret) { returnD = ret; }

void ApdCallMessage::dump(FILE *f) {
    fputs("Call Message:\n", f);
    ApdMessage::dump(f);
    apd_dump_id(f, "stackidD", stackidD);
    apd_dump_text(f, "nameD", nameD);
    fputs("\n", f);
}

// The values collection passes to the message in the same way as a call's parameters and is
// deleted with its elements in the destructor.
ApdReturnMessage::ApdReturnMessage(Sp<ApdThread> thread, int depth, Sp<ApdCallMessage> call, VOrdCollect *values,
                                   long long id)
    : ApdReturnMessage(thread, depth, call, values, id, APD_RETURN) {}

ApdReturnMessage::ApdReturnMessage(Sp<ApdThread> thread, int depth, Sp<ApdCallMessage> call, VOrdCollect *values,
                                   long long id, long type)
    : ApdMessage(thread, depth, id, int(type)), callD(call), return_valueD(values) {}

ApdReturnMessage::ApdReturnMessage(const ApdPlaceholder &p) : ApdMessage(p) {}

ApdReturnMessage::~ApdReturnMessage() {
    apd_free_elements(return_valueD);
    if (callD.id() >= 0)
        callD = Sp<ApdCallMessage>();
}

void ApdReturnMessage::set_call(Sp<ApdCallMessage> call) { callD = call; }

void ApdReturnMessage::dump(FILE *f) {
    fputs("Return Message:\n", f);
    ApdMessage::dump(f);
    if (return_valueD) {
        fputs("\treturn_valueD =", f);
        // Only the first value is shown. The cast gives null for a null pointer or for an object
        // that is not a DataElement, and then nothing follows the label.
        if (auto *e = dynamic_cast<DataElement *>(return_valueD->idAt(0))) {
            // Type and name may each be null, so both are replaced by a visible text before they
            // reach %s. The value follows separately because it is a GString.
            fprintf(f, "\t%s %s ", e->type_name() ? e->type_name() : "(null)", e->name() ? e->name() : "(null)");
            print_format(f, "%1#S\n", e->value());
        }
    } else {
        fputs("\treturn_valueD = 0\n", f);
    }
    // The call is dumped along with its return. This cannot loop, since ApdCallMessage::dump does
    // not dump the return in its turn.
    callD.peek()->dump(f);
}

ApdDataMessage::ApdDataMessage(Sp<ApdThread> thread, int depth, VOrdCollect *elements, long long id)
    : ApdMessage(thread, depth, id, APD_DATA_MESSAGE), elementsD(elements) {}

ApdDataMessage::ApdDataMessage(const ApdPlaceholder &p) : ApdMessage(p) {}

// The message owns its elements; apd_free_elements deletes each one and then the collection, and
// accepts null.
ApdDataMessage::~ApdDataMessage() { apd_free_elements(elementsD); }

void ApdDataMessage::dump(FILE *f) {
    fputs("Data Message:\n", f);
    ApdMessage::dump(f);
    // Null and empty differ in the output: a null collection prints as 0, while an empty one
    // prints nothing after the depth.
    if (!elementsD) {
        fputs("\telementsD = 0\n", f);
        return;
    }
    for (int i = 0; i < elementsD->count(); ++i)
        if (auto *e = dynamic_cast<DataElement *>(elementsD->idAt(i))) {
            // The index shown is the position in the collection, so an entry skipped by the cast
            // leaves a gap in the numbering.
            fprintf(f, "\telementsD[%d] = %s %s = ", i, e->type_name() ? e->type_name() : "(null)",
                    e->name() ? e->name() : "(null)");
            print_format(f, "%1#S\n", e->value());
        }
}

ApdAdhocMessage::ApdAdhocMessage(Sp<ApdThread> thread, int depth, GString *information, long long id)
    : ApdMessage(thread, depth, id, APD_ADHOC), informationD(information) {}

ApdAdhocMessage::ApdAdhocMessage(const ApdPlaceholder &p) : ApdMessage(p) {}

// The information string was handed over in the constructor and is deleted here, not copied.
ApdAdhocMessage::~ApdAdhocMessage() { delete informationD; }

void ApdAdhocMessage::dump(FILE *f) {
    fputs("Adhoc Message:\n", f);
    ApdMessage::dump(f);
    if (informationD)
        print_format(f, "\tinformationD = %1#S\n", informationD);
    else
        fputs("\tinformationD = 0\n", f);
}

ApdMessages::ApdMessages(int n) : ApdCollection(n, &kMessages) {}

void ApdMessages::initialise(ApdMessage *rec, int i) {
    // A null record has no type to read, so this case is settled first with APD_CALL as the type.
    if (!rec) {
        seat(rec, i, APD_CALL, true);   // reports the fault
        return;
    }
    // True only when both tests hold: a stack call with id 0. A stack call with id 57, or another
    // message type with id 0, is seated with false.
    bool own = rec->id() == 0 && rec->thing_type() == APD_STACK_CALL;
    seat(rec, i, rec->thing_type(), own);
}

void ApdMessages::sortbyid() {
    // The ids are long long and the result is an int, so they are compared, not subtracted. Ids
    // 4294967296 and 0 differ by 2 to the power 32, which does not fit in a 32-bit int and could
    // come out as equal.
    sort_by([](ApdMessage *a, ApdMessage *b) { return a->id() < b->id() ? -1 : a->id() > b->id() ? 1 : 0; });
}

// Answers 1 as soon as one message has the object as its receiver, comparing by id. The slots are
// read as call messages, so this is meant for lists that hold calls.
int ApdMessages::message_receiver(Sp<ApdObject> obj) {
    long long want = obj->id();
    for (int i = 0; i < countD; ++i) {
        // The slot is bound to its record before the typed copy is made, so the copy starts out
        // bound too.
        slotsD[i].set_pio();
        Sp<ApdCallMessage> call = slotsD[i].as<ApdCallMessage>();
        if (call->receiver()->id() == want)
            return 1;
    }
    return 0;
}

// The answer is the stack id of the matching call, not a flag, and 0 when no slot has the id.
long long ApdMessages::contains_message(Sp<ApdCallMessage> call) {
    for (int i = 0; i < countD; ++i)
        if (slotsD[i].id() == call.id()) {
            // Ids are compared on the bare handles, so only the slot that matches has to be bound
            // to its record.
            slotsD[i].set_pio();
            Sp<ApdCallMessage> found = slotsD[i].as<ApdCallMessage>();
            return found->stackid();
        }
    return 0;
}
