// The navigator's string tables (titles, texts, messages) read for one
// test from the shipped language files, and dropped after it.
#pragma once

#include <navbase/gtables.h>

#include <gtest/gtest.h>

struct StringTables {
    StringTables()
    {
        GStringTables *t = GStringTables::CreateGStringTables();
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(t->create_table(i)) << GStringTables::name_of_table(i);
    }
    ~StringTables() { GStringTables::DestroyGStringTables(); }
    StringTables(const StringTables &) = delete;
    StringTables &operator=(const StringTables &) = delete;
};
