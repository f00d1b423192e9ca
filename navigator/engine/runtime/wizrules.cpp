#include "wizrules.h"

#include <cstdio>

WizRules *wizrules = nullptr;

const char *WizRule::text()
{
    if (!made_) {
        // The rule's format with up to ten values, each an argument.
        GString format(format_.c_str());
        const char *v[10];
        for (int i = 0; i < 10; i++)
            v[i] = size_t(i) < values.size() ? values[size_t(i)].c_str() : "";
        GString g;
        g.gsprintf(&format, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
        text_ = g.text() ? g.text() : "";
        made_ = true;
    }
    return text_.c_str();
}

WizRules::~WizRules()
{
    for (WizRule *r : rules)
        delete r;
}

void WizRules::initialise() {}
