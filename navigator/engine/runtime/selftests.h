// Self tests: request lines that a self-test filter action expands from a
// template for one run-time message ("get_class,%T.C" for the class of the
// message's target object), fed to the console front end one by one and
// ended by "run"; an "error" reply that is not known to be harmless is
// written to the test log "selftest." and the executable's name. The
// console test mode that feeds them is never switched on in this engine.
#pragma once

#include <string>
#include <vector>

class Mdesc;

// One variable of a template: "%" and a name of upper-case letters and
// ".", then optionally "==*" (one value per iteration until the lookup
// fails) or "==" and a value of letters.
struct TestVariable {
    static constexpr size_t kNameField = 256;
    std::string name;
    int any = 0;
    std::string value;
    unsigned long current = 0;
    std::string text;   // the value of the text conversions
    bool is_text() const { return name == "T.N" || name == "T.C.N" || name == "DV.N"; }
    // False when the variable has no value for that iteration.
    bool evaluate(int iteration, Mdesc *m);
};

class SelfTests {
public:
    // The longest test text, its NUL excluded, and the variables a template holds.
    static constexpr size_t kTestText = 203;
    static constexpr size_t kMaxVariables = 10;
    // An executable's name for the log; nullptr keeps the log closed.
    explicit SelfTests(const char *executable = nullptr);
    virtual ~SelfTests() { remove_all(); }
    // Expands the template for the message; false (a fault line, no test)
    // when the template is refused.
    bool create(Mdesc *message, const char *templ);
    // The next test line fed as the pending request ("run" after the last);
    // the line fed.
    std::string format_next();
    // The reply text of a failed request: written to the test log unless
    // it is harmless.
    void log_failure(const std::string &reply);
    bool useful_fail_message(const std::string &reply) const;
    void remove_all()
    {
        tests.clear();
        current = -1;
        count = 0;
    }
    struct Test {
        std::string text;
        Mdesc *message;
    };
    std::vector<Test> tests;
    int active = 0;
    int current = -1;
    int count = 0;
    std::string log_name;
    std::vector<std::string> harmless;
};

extern SelfTests *selftests;
