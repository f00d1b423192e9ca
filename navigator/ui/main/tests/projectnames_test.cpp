// Names typed for a project: paths expanded from the password database
// and the environment (never by a shell), the project file's extension,
// and the directories a project list refuses.
#include <navmain/projectnames.h>

#include <celvane/testsupport.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the password database for the real user id, not HOME. A missing entry or a null directory
// gives "", which the test refuses before it builds any expected path from it.
std::string my_home()
{
    struct passwd *pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

TEST(ProjectNames, TypedPathsExpandAtTheFrontOnly)
{
    celvane::test::TempDir dir;
    std::string marker = dir.file("ran");
    setenv("PROJ_TOP", "/src/top", 1);
    // The value is itself a shell command: if a shell ever evaluated it, the marker file would
    // appear.
    setenv("PROJ_ODD", ("$(touch " + marker + ")").c_str(), 1);
    unsetenv("PROJ_UNSET");
    std::string root_home = getpwnam("root") ? getpwnam("root")->pw_dir : "";
    ASSERT_FALSE(my_home().empty());
    // Unknown users and unset variables leave the text as typed. A replaced value is not expanded
    // again: "$PROJ_ODD/x" becomes the literal "$(touch ...)/x".
    struct Case {
        std::string typed, expected;
    } cases[] = {
        {"~/proj/a", my_home() + "/proj/a"},
        {"~", my_home()},
        {"~root/x", root_home + "/x"},
        {"~no_such_user_here/x", "~no_such_user_here/x"},
        {"$PROJ_TOP/lib", "/src/top/lib"},
        {"$PROJ_TOP", "/src/top"},
        {"$PROJ_UNSET/lib", "$PROJ_UNSET/lib"},
        {"/a/$PROJ_TOP/b", "/a/$PROJ_TOP/b"},
        {"$PROJ_ODD/x", "$(touch " + marker + ")/x"},
        {"$(touch " + marker + ")", "$(touch " + marker + ")"},
        {"`touch " + marker + "`", "`touch " + marker + "`"},
        {"", ""},
        {"$", "$"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(expand_directory_string(c.typed), c.expected) << c.typed;
    // One check after the loop covers the three cases that carry the touch command.
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "a shell ran";
    unsetenv("PROJ_TOP");
    unsetenv("PROJ_ODD");
}

TEST(ProjectNames, OnlyATrailingPrjIsTheExtension)
{
    // The extension matches in any letter case and keeps its spelling; otherwise ".PRJ" is
    // appended, so "/p/x.PRJ2" becomes "/p/x.PRJ2.PRJ".
    struct Case {
        const char *chosen, *file;
    } cases[] = {
        {"/p/app", "/p/app.PRJ"},
        {"/p/app.prj", "/p/app.prj"},
        {"/p/app.PRJ", "/p/app.PRJ"},
        {"/p/app.Prj", "/p/app.Prj"},
        {"src/a.prj.old/b", "src/a.prj.old/b.PRJ"},
        {"/p/app.prj.bak", "/p/app.prj.bak.PRJ"},
        {"/p/x.PRJ2", "/p/x.PRJ2.PRJ"},
        {"prj", "prj.PRJ"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(project_file_name(c.chosen), c.file) << c.chosen;
}

TEST(ProjectNames, DirectoriesAProjectRefuses)
{
    celvane::test::TempDir dir;
    std::string semi = dir.file("a;b");
    // The directory really exists, so its refusal comes from the ";" in its name and not from
    // absence.
    ASSERT_EQ(mkdir(semi.c_str(), 0700), 0);
    std::string file = dir.write("plain.c", "int x;\n");
    EXPECT_EQ(project_directory_problem(dir.path()), "");
    EXPECT_EQ(project_directory_problem(semi), "A directory name holding \";\" cannot be sent to the engine: " + semi);
    EXPECT_EQ(project_directory_problem(dir.file("gone")), "The directory no longer exists: " + dir.file("gone"));
    // An existing regular file gets the same message as a missing path.
    EXPECT_EQ(project_directory_problem(file), "The directory no longer exists: " + file);
}

}  // namespace
