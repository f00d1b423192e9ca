// Shared pieces of the program database tests: a reply area written
// through the engine's own output buffer, and a private working directory
// whose fault log the test can read.
#pragma once

#include "obuff.h"
#include "progrecords.h"

#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// An id as the engine writes it ("%lx").
std::string hex_id(unsigned long id);

class Reply {
public:
    Reply() : area(1 << 20, '\0'), out(area.data(), int(area.size()), 200) {}
    std::string text() const { return std::string(area.data(), out.used()); }
    Obuff *operator&() { return &out; }
    Opbuff *buffer() { return &out; }

private:
    std::vector<char> area;
    Opbuff out;
};

// Runs each test in a private directory so that the engine's fault log
// (".ruduvozerror" in the working directory) is the test's own.
class EngineDb : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string faults() const;
    // Writes through `store`, then reads the file back as text.
    template <class F> std::string stored(F store)
    {
        std::string path = dir.file("fdb");
        FILE *f = fopen(path.c_str(), "w");
        store(f);
        fclose(f);
        return slurp(path);
    }
    FILE *open_text(const std::string &text);
    static std::string slurp(const std::string &path);

    celvane::test::TempDir dir;
    std::string old_cwd;
};
