// Self tests of the run: the run record removes them all after each step.
#pragma once

class SelfTests {
public:
    virtual ~SelfTests() { remove_all(); }
    void remove_all() { count = 0; }
    int count = 0;
};

extern SelfTests *selftests;
