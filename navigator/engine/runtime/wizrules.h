// Filter-wizard rules: a rule's name and descriptive text, and the rule
// set's reset at run start.
#pragma once

#include "rtrecord.h"

#include "navbase/gstring.h"

#include <string>
#include <vector>

class WizRule : public RtRecord {
public:
    WizRule(const char *name, const char *format) : RtRecord(RtKind::WizRule), name(name), format_(format) {}
    // The descriptive text: the rule's format applied to its values, made once.
    const char *text();
    GString name;
    std::vector<std::string> values;

private:
    std::string format_;
    std::string text_;
    bool made_ = false;
};

class WizRules {
public:
    ~WizRules();
    void initialise();
    int enabled = 1;
    std::vector<WizRule *> rules;
};

extern WizRules *wizrules;
