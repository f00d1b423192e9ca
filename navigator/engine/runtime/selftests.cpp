/*
 * Turns self-test templates into request lines, feeds them one at a time and logs failed replies.
 * create() cuts a template into literal pieces and variables, lets TestVariable::evaluate() look
 * each one up for the message, and queues the finished lines. format_next() moves current to the
 * next line and hands it to xdp, then ends with "run" and empties the queue. log_failure() uses
 * current to tell which test a reply belongs to, so it has to be called before the next
 * format_next().
 */
#include "selftests.h"

#include "clif.h"
#include "dataviews.h"
#include "engine.h"
#include "mdesc.h"
#include "observers.h"
#include "progrecords.h"

#include "navbase/fault.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
const char kSource[] = "selftest";
// Each fragment needs its closing ";", because the constructor drops whatever follows the last
// one.
const char kHarmless[] = "Option not applicable;Option not available;check source path;It is not possible;[Global];";

ResidualObserver *residualOf(Observer *o) { return o ? o->residual : nullptr; }

// The data view at position i of the engine's list.
DataView *dataViewAt(int i)
{
    if (!dataviews)
        return nullptr;
    // The walk moves the list's own cursor, so do not call this inside another first()/next() loop
    // over dataviews.
    int k = 0;
    for (void *v = dataviews->first(); v; v = dataviews->next(), ++k)
        if (k == i)
            return static_cast<DataView *>(v);
    return nullptr;
}

// One variable read after its "%"; false when its name or value is too long.
bool readVariable(const char **in, TestVariable *v)
{
    // The name takes every capital and "." it meets: "%T.Class" reads as T.C followed by the
    // literal "lass", and "%T." gives the unknown name "T.".
    const char *p = *in;
    while (*p == '.' || isupper((unsigned char)*p))
        v->name.push_back(*p++);
    // A single "=" is not part of the variable and stays in the template as literal text.
    if (p[0] == '=' && p[1] == '=') {
        p += 2;
        if (*p == '*') {
            v->any = 1;
            ++p;
        } else {
            while (isalpha((unsigned char)*p))
                v->value.push_back(*p++);
        }
    }
    *in = p;
    return v->name.size() < TestVariable::kNameField && v->value.size() < TestVariable::kNameField;
}
}  // namespace

// A missing target, function or module is not a failure: the variable becomes 0 or empty text and
// the test is still made. False ends the expansion in create().
bool TestVariable::evaluate(int i, Mdesc *m)
{
    // Only the list variables change with the iteration; any other with
    // the any flag has one value, so it is expanded once.
    bool listed = name == "DV" || name == "QU" || name == "CLU";
    if (i >= 1 && (!any || !listed))
        return false;
    ResidualObserver *target = m ? residualOf(m->target) : nullptr;
    Function *f = m ? m->function : nullptr;
    auto *module = f ? static_cast<Module *>(f->module) : nullptr;
    auto id = [](auto *r) { return r ? (unsigned long)r->id : 0UL; };
    text.clear();
    if (name == "S") {
        current = m && residualOf(m->source) ? residualOf(m->source)->id() : 0;
    } else if (name == "S.R" || name == "T" || name == "T.R") {
        current = target ? target->id() : 0;
    } else if (name == "T.N") {
        text = target && target->name ? target->name : "";
    } else if (name == "T.C") {
        current = id(target ? target->cls : nullptr);
    } else if (name == "T.C.N") {
        text = target && target->cls ? target->cls->name : "";
    } else if (name == "F") {
        current = id(f);
    } else if (name == "F.C") {
        current = id(f ? f->cls.get() : nullptr);
    } else if (name == "F.M") {
        current = id(module);
    } else if (name == "F.M.S") {
        current = module && !module->files.empty() ? module->files.front()->id : 0;
    } else if (name == "ST") {
        current = m ? m->id() : 0;
    } else if (name == "DV" || name == "DV.N") {
        // DV steps through the views, one per iteration. DV.N gets here with i at 0 only, so it
        // names the first element of the first view.
        DataView *v = dataViewAt(name == "DV" ? i : 0);
        if (!v)
            return false;
        if (name == "DV") {
            current = v->id();
        } else {
            const char *n = v->element_name(i);
            if (!n)
                return false;
            text = n;
        }
    } else if (name == "QU" || name == "CLU") {
        // Neither the query list nor the clusters are kept by position here.
        return false;
    } else {
        report_fault(kSource, __LINE__, "Unknown format: %s", name.c_str());
        return false;
    }
    return true;
}

SelfTests::SelfTests(const char *executable)
{
    std::string all = kHarmless;
    // Each pass takes the text up to the next ";", so "a;b;" gives "a" and "b".
    for (size_t at = 0, semi; (semi = all.find(';', at)) != std::string::npos; at = semi + 1)
        harmless.push_back(all.substr(at, semi - at));
    // log_name stays empty, which is how log_failure() knows there is no log.
    if (!executable)
        return;
    log_name = std::string("selftest.") + executable;
    // Slashes would name directories: "bin/app" has to become "selftest.bin_app".
    for (char &c : log_name)
        if (c == '/')
            c = '_';
    // Opening for writing empties the log of an earlier session; failures are appended later.
    if (FILE *f = fopen(log_name.c_str(), "w"))
        fclose(f);
    else
        report_fault(kSource, __LINE__, "Failed to open test log file %s", log_name.c_str());
}

bool SelfTests::create(Mdesc *message, const char *templ)
{
    if (!message || !templ)
        return false;
    // The template becomes a list of literal pieces and variables.
    std::vector<TestVariable> vars;
    // There is always one more piece than variables: "get_class,%T.C" gives the pieces
    // "get_class," and "", with T.C between them.
    std::vector<std::string> pieces(1);
    for (const char *p = templ; *p;) {
        // A "%" without a capital after it is copied as it stands.
        if (*p == '%' && isupper((unsigned char)p[1])) {
            ++p;
            TestVariable v;
            if (!readVariable(&p, &v)) {
                report_fault(kSource, __LINE__, "variable name or value of %zu bytes or more refused",
                             TestVariable::kNameField);
                return false;
            }
            if (vars.size() == kMaxVariables) {
                report_fault(kSource, __LINE__, "more than %zu variables refused", kMaxVariables);
                return false;
            }
            vars.push_back(v);
            pieces.emplace_back();
        } else {
            pieces.back().push_back(*p++);
        }
    }
    // This only reports; expansion goes on, and the binding limit is the one on each finished line
    // below.
    if (strlen(templ) >= 200)
        report_fault(kSource, __LINE__, "max test string length exceeded (%d)", int(strlen(templ)));
    std::vector<Test> made;
    // Stops at the first iteration in which a variable has no value. With three data views
    // "%DV==*" makes three lines and ends at iteration 3, while "%DV==*,%T" makes one, since T has
    // no value after iteration 0. A template without variables makes exactly one line.
    for (int iteration = 0;; ++iteration) {
        bool ok = vars.empty() ? iteration == 0 : true;
        for (TestVariable &v : vars)
            if (ok && !v.evaluate(iteration, message))
                ok = false;
        if (!ok)
            break;
        std::string line = pieces[0];
        for (size_t k = 0; k < vars.size(); ++k) {
            if (vars[k].is_text()) {
                line += vars[k].text;
            } else {
                char hex[32];
                snprintf(hex, sizeof hex, "%lx", vars[k].current);
                line += hex;
            }
            line += pieces[k + 1];
        }
        if (line.size() > kTestText) {
            report_fault(kSource, __LINE__, "test text of %zu bytes refused", line.size());
            return false;
        }
        // Only the pointer is kept, so the message must live until its test has been fed and its
        // reply logged.
        made.push_back({line, message});
    }
    // Lines are queued only after all have passed, so a refused template leaves the queue as it
    // was.
    for (Test &t : made)
        tests.push_back(t);
    count = int(tests.size());
    if (!made.empty())
        active = 1;
    return true;
}

std::string SelfTests::format_next()
{
    // current starts at -1, so the first call feeds test 0.
    ++current;
    if (size_t(current) < tests.size()) {
        const Test &t = tests[size_t(current)];
        printf("\n\nTEST: %s, mdesc = %lx\n\n", t.text.c_str(), t.message ? t.message->id() : 0UL);
        xdata_set_test_input(xdp, t.text.c_str(), false);
        return t.text;
    }
    printf("\n\nTEST: run\n\n");
    xdata_set_test_input(xdp, "run", false);
    active = 0;
    // Resets current to -1 as well, so tests created later are fed from the start.
    remove_all();
    return "run";
}

bool SelfTests::useful_fail_message(const std::string &reply) const
{
    // Only the first 2048 characters are searched for harmless fragments.
    std::string text = reply.substr(0, 2048);
    for (const std::string &h : harmless)
        if (text.find(h) != std::string::npos)
            return false;
    // With no test under way there is nothing to excuse the failure, so it counts.
    if (current < 0 || size_t(current) >= tests.size())
        return true;
    const Test &t = tests[size_t(current)];
    Function *f = t.message ? t.message->function : nullptr;
    // rfind() from position 0 tests for a prefix: created_where requests on a destructor's message
    // are expected to fail.
    if (f && (f->flags & FN_DESTRUCTOR) && t.text.rfind("created_where", 0) == 0)
        return false;
    return !(f && f->um_name() == "__builtin_new");
}

void SelfTests::log_failure(const std::string &reply)
{
    if (log_name.empty() || !useful_fail_message(reply))
        return;
    FILE *log = fopen(log_name.c_str(), "a");
    if (!log)
        return;
    if (current >= 0 && size_t(current) < tests.size()) {
        const Test &t = tests[size_t(current)];
        // The line is split at its first comma: "get_class,1f" gives "get_class" and "1f"; without
        // a comma the payload is empty.
        std::string name = t.text.substr(0, t.text.find(','));
        std::string payload = t.text.find(',') == std::string::npos ? "" : t.text.substr(t.text.find(',') + 1);
        Function *f = t.message ? t.message->function : nullptr;
        time_t now = time(nullptr);
        char clock[16];
        strftime(clock, sizeof clock, "%H:%M:%S", localtime(&now));
        fprintf(log, "\n%s\t Failure on test %s,%s [func = %s]\n", clock, name.c_str(), payload.c_str(),
                f ? f->um_name().c_str() : "(null)");
    }
    // The reply is written even when no test is current.
    fprintf(log, "%s\n", reply.c_str());
    fclose(log);
}
