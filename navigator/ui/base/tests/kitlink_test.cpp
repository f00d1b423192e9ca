// The base library seen from the window kit: the "Config" class made by
// name, the Japanese switch, and the kit's hooks answered by the library
// (file filter by the navigator's matcher, built-in label translations, the
// error handler's memory question and a single exit on "no", the kit's
// faults into the fault log).
#include "inDir.h"
#include "navbase/errhand.h"
#include "navbase/gtables.h"
#include "navbase/kitlink.h"
#include "navbase/language.h"
#include "navbase/regexpr.h"

#include <views/vdialog.h>
#include <views/vhooks.h>
#include <views/vmemory.h>

#include <fstream>
#include <new>
#include <sys/stat.h>

namespace {

TEST(KitLink, ConfigIsMadeByClassName)
{
    VClass *cls = VClass::find("Config");
    ASSERT_EQ(cls, &ConfigCls);
    VObject *o = cls->make();
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->isA(&ConfigCls));
    auto *c = dynamic_cast<Config *>(o);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->loaded(), 0);
    EXPECT_EQ(c->get_value_at(0), nullptr);
    EXPECT_EQ(o->free(), 1);
}

TEST(KitLink, JapaneseFollowsTheCurrentLanguage)
{
    DestroyCurrentLanguage();
    EXPECT_FALSE(vizo_for_japanese());
    struct {
        const char *code;
        bool ja;
    } cases[] = {{"en", false}, {"ja", true}, {"ja_JP.eucJP", true}, {"de", false}, {nullptr, false}};
    for (auto c : cases) {
        CreateCurrentLanguage(c.code, (celvane::test::sourcePath("resource") + "/").c_str(), 0);
        EXPECT_EQ(vizo_for_japanese(), c.ja) << (c.code ? c.code : "null");
        navbase_connect_kit();
        EXPECT_EQ(views::japanese(), c.ja) << (c.code ? c.code : "null");
    }
    DestroyCurrentLanguage();
}

const char *programTranslation(const char *key, const char *) { return key; }
int programAllocAnswers = 0, programExits = 0, handlerExits = 0;
int programAlloc(size_t) { return programAllocAnswers-- > 0; }
void programExit() { programExits++; }
void handlerExit() { handlerExits++; }
void quiet(const char *, const char *) {}
int yesLeft = 0;
char *volatile sink = nullptr;   // keeps the allocation from being optimised away
bool answer(const GString *, const GString *) { return yesLeft-- > 0; }

TEST(KitLink, HooksAnswerFromTheBaseLibrary)
{
    InDir cwd;
    // The file filter: without the library, the pattern is a POSIX
    // expression in which "\O" is a plain letter; with it, the navigator's
    // matcher reads "\O" as "ignore case".
    mkdir("src", 0755);
    for (const char *f : {"src/main.c", "src/MAIN.C", "src/notes.txt"})
        std::ofstream(f) << "x\n";
    std::string dir = cwd.dir.path() + "/src";
    views::hooks() = views::Hooks();
    EXPECT_EQ(views::listFiles(dir.c_str(), "*.c", 0), std::vector<std::string>{dir + "/main.c"});
    EXPECT_TRUE(views::listFiles(dir.c_str(), "\\O*.C", 0).empty());

    views::hooks().translate = programTranslation;
    views::hooks().allocFailure = programAlloc;
    views::hooks().exitRequest = programExit;
    CreateCurrentLanguage("en", (celvane::test::sourcePath("resource") + "/").c_str(), 0);
    navbase_connect_kit();
    navbase_connect_kit();   // twice changes nothing
    EXPECT_EQ(views::listFiles(dir.c_str(), "\\O*.C", 0),
              (std::vector<std::string>{dir + "/MAIN.C", dir + "/main.c"}));
    EXPECT_EQ(views::listFiles(dir.c_str(), "*.c", 0), std::vector<std::string>{dir + "/main.c"});
    EXPECT_EQ(regexpr_match, nullptr);   // released after each listing

    // Labels: before the tables, the program's own translation answers.
    EXPECT_STREQ(views::translate("PUSHBTTN_OK_TXT", "OK"), "PUSHBTTN_OK_TXT");
    ASSERT_TRUE(StartGStringTables());
    EXPECT_STREQ(views::translate("PUSHBTTN_OK_TXT", "OK"), "OK");
    EXPECT_STREQ(views::translate("ADD_INCLUDE_TXT", "Add Include Directory"), "Add Include Directory");
    EXPECT_STREQ(views::translate("LOWER_TXT", "Lower"), "LOWER_TXT");   // not a built-in label
    EXPECT_STREQ(international_translation_text("Lower"), nullptr);

    // Memory: without an error handler the program's question answers, and
    // its exit request runs once on the final "no".
    programAllocAnswers = 1;
    EXPECT_EQ(VMemory::memory(nullptr, long(1) << 46), nullptr);
    EXPECT_EQ(programAllocAnswers, -1);   // asked twice: yes, then no
    views::installNewHandler();
    volatile size_t huge = size_t(1) << 46;
    EXPECT_THROW(sink = new char[huge], std::bad_alloc);
    EXPECT_EQ(programExits, 1);

    // With the error handler: its question and its exit call-back, and the
    // kit does not run an exit of its own on top.
    {
        ErrorHandler h("ruduvoz", handlerExit, quiet, nullptr);
        navbase::setYesNoHook(answer);
        yesLeft = 2;
        programAllocAnswers = 100;
        EXPECT_EQ(VMemory::memory(nullptr, long(1) << 46), nullptr);
        EXPECT_EQ(yesLeft, -1);
        EXPECT_EQ(handlerExits, 1);
        yesLeft = 0;
        EXPECT_THROW(sink = new char[huge], std::bad_alloc);
        EXPECT_EQ(handlerExits, 2);
        EXPECT_EQ(programExits, 1);
        EXPECT_EQ(programAllocAnswers, 100);   // never asked
        navbase::setYesNoHook(nullptr);
    }
    std::set_new_handler(nullptr);
    std::string log = celvane::test::readFile(".ruduvozerror");
    EXPECT_NE(log.find("Out of Memory"), std::string::npos) << log;
    EXPECT_NE(log.find("Retrying Memory Allocation"), std::string::npos) << log;
    views::hooks() = views::Hooks();
    GStringTables::DestroyGStringTables();
    DestroyCurrentLanguage();
}

TEST(KitLink, KitFaultsGoToTheFaultLog)
{
    InDir cwd;
    views::hooks() = views::Hooks();
    navbase_connect_kit();
    views::fault("platform/views/src/draw.cpp", 507, "no font for face %s size %d in Japanese, not even fixed",
                 "Gothic", 12);
    std::string log = celvane::test::readFile(".ruduvozerror");
    EXPECT_NE(log.find("\tplatform/views/src/draw.cpp\t507\n"), std::string::npos) << log;
    EXPECT_NE(log.find("no font for face Gothic size 12 in Japanese, not even fixed"), std::string::npos) << log;
    views::hooks() = views::Hooks();
}

}  // namespace
