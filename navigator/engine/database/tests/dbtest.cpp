/*
 * Moves each test into its own temporary directory and back, and handles the small text files
 * exchanged with the engine.
 */
#include "dbtest.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

void EngineDb::SetUp()
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd = cwd;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

// Leaves the directory while dir still exists, since the fixture's members are destroyed only
// after TearDown.
void EngineDb::TearDown() { EXPECT_EQ(chdir(old_cwd.c_str()), 0); }

std::string EngineDb::slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string EngineDb::faults() const { return slurp(dir.file(".ruduvozerror")); }

FILE *EngineDb::open_text(const std::string &text)
{
    std::string path = dir.write("fdb-in", text);
    return fopen(path.c_str(), "r");
}

std::string hex_id(unsigned long id)
{
    char b[32];
    snprintf(b, sizeof b, "%lx", id);
    return b;
}
