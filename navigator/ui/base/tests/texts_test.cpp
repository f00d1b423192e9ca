// The English texts as shipped: no entry of the navigator's tables or the
// engine's is its key turned into words ("Main newproject" for
// MAIN_NEWPROJECT_BTTN_MSG, "Findnext"), every format takes the arguments
// its callers pass and no more, no text calls the engine "the monitor",
// and the menu descriptions give every entry a label of words and a
// mnemonic no other entry of its menu takes.
#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string table, key, text;
};

const char *const kTables[] = {"uifttls", "uiftxts", "uifmsgs"};

// The entries of one shipped file: "KEY blanks text", "#" lines are comments.
std::vector<Entry> read_table(const std::string &name)
{
    std::vector<Entry> out;
    std::ifstream in(celvane::test::sourcePath("resource/lang/") + name + ".en");
    EXPECT_TRUE(in) << name;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t end = line.find_first_of(" \t");
        if (end == std::string::npos)
            continue;
        size_t start = line.find_first_not_of(" \t", end);
        out.push_back({name, line.substr(0, end), start == std::string::npos ? "" : line.substr(start)});
    }
    return out;
}

std::vector<Entry> shipped()
{
    std::vector<Entry> all;
    for (const char *t : kTables) {
        std::vector<Entry> one = read_table(t);
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

// Lower-case words of letters and digits; "regular expression" is how a
// generator once spelt the key word "RE", so it counts as that word.
std::vector<std::string> words(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (size_t at; (at = text.find("regular expression")) != std::string::npos;)
        text.replace(at, 18, "re");
    std::vector<std::string> out;
    std::string word;
    for (char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    return out;
}

// The key's words without the kind-of-entry words at its end.
std::vector<std::string> key_words(const std::string &key)
{
    std::vector<std::string> split = words(key);
    static const std::set<std::string> kKinds = {"msg", "title", "txt", "bttn"};
    while (!split.empty() && kKinds.count(split.back()))
        split.pop_back();
    return split;
}

// Keys whose proper text is, word for word, the key: each reviewed.
const std::map<std::string, const char *> kKeyWordsAreTheText = {
    {"ERROR_TITLE", "the error box's title, as every toolkit names it"},
    {"WARNING_TITLE", "the warning box's title, as every toolkit names it"},
    {"FATAL_ERROR_TITLE", "the title of the box shown before the navigator stops"},
    {"INTERNAL_ERROR_TITLE", "the title of the box of a fault of the navigator itself"},
    {"PLEASE_WAIT_TITLE", "the title of the wait dialog"},
    {"CLUSTER_VIEW_TITLE", "the window is the cluster view, as the Display menu names it"},
    {"LIMITED_CLASS_VIEW_TITLE", "the window is the limited class view, as the Class View's menus name it"},
    {"THREADS_TITLE", "the File/Threads dialog, titled like its menu item"},
    {"TASKS_TITLE", "the same dialog on a target with tasks"},
    {"PROCESSES_TITLE", "the same dialog on a target with processes"},
    {"NORMAL_TXT", "one of the two reference deletion levels, Normal and Maximum"},
    {"MAXIMUM_TXT", "the other reference deletion level"},
    {"DLLS_TXT", "the file dialog's button that asks for the libraries; the kit's own label"},
    {"ADD_DIRECTORY_TXT", "the file dialog's button that adds the chosen directory; the kit's own label"},
    {"ADD_DLL_TXT", "the file dialog's button that adds the chosen library; the kit's own label"},
    {"ADD_MODULE_TXT", "the file dialog's button that adds the chosen module; the kit's own label"},
};

// A one-word text that fuses words ("Findnext", "Classlist"): the word is a
// word of the key and splits into two words, of three letters or more, that
// the tables use elsewhere.
bool fused(const std::vector<std::string> &text, const std::vector<std::string> &key,
           const std::set<std::string> &vocabulary)
{
    if (text.size() != 1 || std::find(key.begin(), key.end(), text[0]) == key.end())
        return false;
    const std::string &w = text[0];
    for (size_t cut = 3; cut + 3 <= w.size(); ++cut)
        if (vocabulary.count(w.substr(0, cut)) && vocabulary.count(w.substr(cut)))
            return true;
    return false;
}

TEST(ShippedTexts, NoEntryIsItsKeyTurnedIntoWords)
{
    std::vector<Entry> all = shipped();
    ASSERT_GT(all.size(), 900u);
    std::set<std::string> vocabulary;
    for (const Entry &e : all)
        for (const std::string &w : words(e.text))
            vocabulary.insert(w);
    std::vector<std::string> placeholders;
    for (const Entry &e : all) {
        if (kKeyWordsAreTheText.count(e.key))
            continue;
        std::vector<std::string> t = words(e.text), k = key_words(e.key);
        if (t == k || fused(t, k, vocabulary))
            placeholders.push_back(e.table + " " + e.key + " \"" + e.text + "\"");
    }
    std::string list;
    for (const std::string &p : placeholders)
        list += "\n  " + p;
    EXPECT_TRUE(placeholders.empty()) << placeholders.size() << " entries are their keys:" << list;
}

TEST(ShippedTexts, TheReviewedKeysStillHoldTheirKeyWords)
{
    // A reviewed key whose text changed no longer needs its place.
    std::map<std::string, std::string> texts;
    for (const Entry &e : shipped())
        texts[e.key] = e.text;
    for (const auto &[key, reason] : kKeyWordsAreTheText) {
        ASSERT_TRUE(texts.count(key)) << key;
        EXPECT_EQ(words(texts[key]), key_words(key)) << key << " (" << reason << ")";
    }
}

// The arguments each format's callers pass, by table and key; every other
// entry is shown as it stands and takes none. Counted from the calls
// (gsprintf, warning_dialog, error_dialog, list_warning, listwin::message,
// refuse, warn_naming and their kin).
const std::map<std::string, int> kArguments = {
    // titles
    {"uifttls ASSISTANT_SECTION_TITLE", 2},
    {"uifttls ASSISTANT_TITLE", 1},
    {"uifttls CLASS_DATA_MEMBERSLIST_TITLE", 1},
    {"uifttls CLUSTER_MSGS_FROM_PRINT_TITLE", 3},
    {"uifttls CLUSTER_MSGS_TO_PRINT_TITLE", 3},
    {"uifttls DATA_VIEW_DOUBLE_TITLE", 2},
    {"uifttls DATA_VIEW_SINGLE_TITLE", 1},
    {"uifttls FATAL_ERROR_MSG", 2},
    {"uifttls FULL_STACK_PRINT_TITLE", 2},
    {"uifttls MESSAGES_PRINT_TITLE", 2},
    {"uifttls OBJECT_ATTRIBUTES_TITLE", 1},
    {"uifttls OBJECT_LIST_TITLE", 1},
    {"uifttls OBJECT_MSGS_TO_PRINT_TITLE", 3},
    {"uifttls PREFERENCES_TITLE", 1},
    {"uifttls SIGNALS_TITLE", 1},
    {"uifttls STACK_PRINT_TITLE", 2},
    {"uifttls TITLE_FORMAT", 1},
    {"uifttls TITLE_FORMAT_APP", 2},
    {"uifttls TITLE_FORMAT_APP_FOR", 3},
    {"uifttls TITLE_FORMAT_FOR_APP", 3},
    // labels
    {"uiftxts ASS_INTRO_MSG_TXT", 1},
    {"uiftxts ASS_LOAD_ACTIVITY_SET_MSG_TXT", 1},
    {"uiftxts ASS_SOURCE_LEVEL_DEBUGGING_MSG_TXT", 1},
    {"uiftxts ASS_USE_FILTER_ASSISTANT_MSG_TXT", 1},
    {"uiftxts ASS_VIEW_ALL_ACTIVITY_MSG_TXT", 1},
    {"uiftxts ASS_VIEW_CLASS_ACTIVITY_MSG_TXT", 1},
    {"uiftxts ASS_VIEW_OBJECT_STRUCTURE_MSG_TXT", 1},
    {"uiftxts AS_COND_BREAK_LOG_TXT", 1},
    {"uiftxts AS_COND_BREAK_TXT", 1},
    {"uiftxts AS_COND_LOG_TXT", 1},
    {"uiftxts AS_ENTRY_EXIT_TXT", 1},
    {"uiftxts AS_ENTRY_TXT", 1},
    {"uiftxts AS_EVERY_N_TIME_TXT", 2},
    {"uiftxts AS_EXIT_TXT", 1},
    {"uiftxts AS_LINE_OF_FILE_TXT", 2},
    {"uiftxts FIND_WAIT_TXT", 2},   // the number of files, the text looked for
    {"uiftxts FOR_TASK_TXT", 1},
    {"uiftxts FOR_THREAD_TXT", 1},
    {"uiftxts HIDE_CLSS_TXT", 1},
    {"uiftxts HIDE_OBJ_BRANCH_TXT", 3},
    {"uiftxts HIDE_OBJ_TXT", 3},
    {"uiftxts LIST_WAIT_TXT", 1},   // the number of lines being listed
    {"uiftxts M_FROM_N_FORMAT_TXT", 2},
    {"uiftxts M_FS_FROM_N_CLS_FORMAT_TXT", 2},
    {"uiftxts M_GFS_FROM_N_FORMAT_TXT", 2},
    {"uiftxts M_MEMBERS_FROM_N_FORMAT_TXT", 2},
    {"uiftxts M_VFS_FROM_N_FORMAT_TXT", 2},
    {"uiftxts PREFS_KEEP_ALL_MSGS_D_TXT", 1},
    // messages
    {"uifmsgs ABOUT_MSG", 2},   // the product name, the version text
    {"uifmsgs ACTIVITY_SET_LOADED_MSG", 1},
    {"uifmsgs ACTIVITY_SET_UNLOADED_MSG", 1},
    {"uifmsgs CANNOT_ACCESS_ARCHIVE_MSG", 1},
    {"uifmsgs CANNOT_ACCESS_MENU_MSG", 1},
    {"uifmsgs CANNOT_CREATE_FILE_MSG", 1},
    {"uifmsgs CANNOT_DECODE_FILE_MSG", 1},
    {"uifmsgs CANNOT_FIND_EXECUTABLE_FILE_MSG", 2},   // the browser, the menu item that chooses one
    {"uifmsgs CANNOT_FIND_TYPE_FILE_MSG", 2},         // the kind of page, its path
    {"uifmsgs CANNOT_READ_FILE_MSG", 1},
    {"uifmsgs CANNOT_STAT_FILE_MSG", 1},
    {"uifmsgs CANNOT_USE_SETTINGS_MSG", 1},
    {"uifmsgs CANNOT_WRITE_FILE_MSG", 1},
    {"uifmsgs CANT_OPEN_ERROR_FILE_MSG", 1},
    {"uifmsgs CLASS_NOT_IN_VIEW_MSG", 1},   // the class
    {"uifmsgs CLASS_NO_CURRENT_OBJECTS_MSG", 1},   // the class
    {"uifmsgs CLASS_NO_DATA_MEMBERS_MSG", 1},   // the class
    {"uifmsgs CLASS_NO_MEMBER_FUNCTIONS_MSG", 1},   // the class
    {"uifmsgs CLASS_NO_SYMBOLS_MSG", 2},   // the class, the kind of symbol
    {"uifmsgs CONTINUE_FIND_FROM_TOP_MSG", 1},   // the text looked for
    {"uifmsgs CONTINUE_WITH_INCLUDE_RES_MSG", 1},
    {"uifmsgs CONTINUE_WITH_INCLUDE_RE_MSG", 1},
    {"uifmsgs CORE_FILE_DOESNT_MATCH_MSG", 1},
    {"uifmsgs CANNOT_LOAD_EXECUTABLE_MSG", 2},   // the file, the reason
    {"uifmsgs DEADPIPE_ERROR_MSG", 2},
    {"uifmsgs ENGINE_ENDED_MSG", 4},   // the engine, how it ended, what it was doing, what is closed
    {"uifmsgs ENGINE_ENDED_REOPENED_MSG", 5},   // the engine, how it ended, the file, the project, the file
    {"uifmsgs FAILED_TO_ACCESS_DIALOG_MSG", 1},
    {"uifmsgs FAILED_TO_FIND_EDITOR_MSG", 1},
    {"uifmsgs FAILED_TO_FIND_FILE_MSG", 1},
    {"uifmsgs FATAL_ERROR_MSG", 2},
    {"uifmsgs FA_ARGUMENT_NOT_VALID_MSG", 1},
    {"uifmsgs FILE_NO_MEMBER_FUNCTIONS_MSG", 1},   // the file
    {"uifmsgs FILE_NO_SYMBOLS_MSG", 2},   // the file, the kind of symbol
    {"uifmsgs FILTER_LOADED_MSG", 1},
    {"uifmsgs FILTER_UNLOADED_MSG", 1},
    {"uifmsgs FUNCTION_NOT_IN_VIEW_MSG", 1},   // the function typed
    {"uifmsgs IGNORE_CORE_THAT_MAY_MATCH_MSG", 1},   // the core file found
    {"uifmsgs INTERNAL_SIGNAL_MSG", 4},
    {"uifmsgs INVALID_COLOR_MSG", 1},   // the colour chosen
    {"uifmsgs INVALID_EXECUTABLE_MSG", 1},   // the file chosen
    {"uifmsgs INVALID_SCALE_FACTOR", 2},     // the smallest and the largest scale
    {"uifmsgs LACK_OF_SWAP_MSG", 2},
    {"uifmsgs LAST_ERROR_FORMAT_MSG", 2},
    {"uifmsgs MODULE_NO_FILES_MSG", 1},
    {"uifmsgs MODULE_NO_MEMBER_FUNCTIONS_MSG", 1},   // the module
    {"uifmsgs MODULE_NO_SYMBOLS_MSG", 2},   // the module, the kind of symbol
    {"uifmsgs MSGS_TO_KEEP_MIN_VALUE_MSG", 1},
    {"uifmsgs MSGS_TO_KEEP_NOT_VALID_MSG", 1},
    {"uifmsgs NO_CLASS_MATCHES_MSG", 1},      // the filter typed
    {"uifmsgs NO_FUNCTION_MATCHES_MSG", 1},   // the filter typed
    {"uifmsgs NOT_ON_PATH_MSG", 1},
    {"uifmsgs OBJECT_ATTRIBUTES_MSG", 4},
    {"uifmsgs OBJECT_NOT_IN_CREATION_VIEW_MSG", 1},
    {"uifmsgs OBJECT_NOT_IN_ORDERED_VIEW_MSG", 1},
    {"uifmsgs OBJECT_NOT_IN_REFERENCE_VIEW_MSG", 1},
    {"uifmsgs PRINT_COMMAND_STOPPED_MSG", 1},   // the print command's program
    {"uifmsgs PROJECT_NEEDS_A_NAME_MSG", 1},   // the folder typed
    {"uifmsgs REDUCE_FUNCTIONS_WITH_RE_MSG", 1},
    {"uifmsgs REFERENCE_ATTRIBUTES_MSG", 4},
    {"uifmsgs SRC_KNOWN_POSN_MSG", 4},   // the thread, the line, the lines of the file, the file
    {"uifmsgs SRC_UNKNOWN_POSN_MSG", 3},   // the thread, the line, the file
    {"uifmsgs STRING_NOT_FOUND_MSG", 1},   // the text looked for
    {"uifmsgs STOP_POINT_NEEDS_EXECUTABLE_MSG", 1},   // the function
    {"uifmsgs SWANSONG_MSG_ERROR_MSG", 3},
    {"uifmsgs SWANSONG_NOMSG_ERROR_MSG", 2},
    {"uifmsgs TERMINATION_SIGNAL_MSG", 2},
    {"uifmsgs WRITE_TO_CURRENT_DIR_MSG", 1},
    {"uifmsgs X_SERVER_ERROR_MSG", 1},
    {"uifmsgs X_SERVER_IO_ERROR_MSG", 1},
    {"uifmsgs X_TOOLKIT_ERROR_MSG", 1},
    {"uifmsgs X_TOOLKIT_WARNING_MSG", 1},
};

std::set<int> places(const std::string &text)
{
    std::set<int> out;
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
        size_t end = at + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end > at + 1 && end < text.size() && text[end] == '#')
            out.insert(std::stoi(text.substr(at + 1, end - at - 1)));
    }
    return out;
}

TEST(ShippedTexts, EveryFormatUsesTheArgumentsItsCallersPass)
{
    std::set<std::string> seen;
    for (const Entry &e : shipped()) {
        std::string id = e.table + " " + e.key;
        auto it = kArguments.find(id);
        int passed = it == kArguments.end() ? 0 : it->second;
        if (it != kArguments.end())
            seen.insert(id);
        std::set<int> expected;
        for (int i = 1; i <= passed; ++i)
            expected.insert(i);
        EXPECT_EQ(places(e.text), expected)
            << id << " \"" << e.text << "\": its callers pass " << passed << " argument(s)";
    }
    for (const auto &[id, n] : kArguments)
        EXPECT_TRUE(seen.count(id)) << id << " is in no table";
}

TEST(ShippedTexts, TheEngineIsNeverCalledTheMonitor)
{
    std::vector<Entry> all = shipped();
    for (const char *extra : {"monitor", "kit"}) {
        std::vector<Entry> more = read_table(extra);
        all.insert(all.end(), more.begin(), more.end());
    }
    for (const Entry &e : all) {
        std::vector<std::string> w = words(e.text);
        EXPECT_EQ(std::count(w.begin(), w.end(), "monitor"), 0) << e.table << " " << e.key << " \"" << e.text << "\"";
    }
}

// ---------------------------------------------------------------- the engine's table

// The words of an engine key ("MM_AttachingToProcess": attaching, to,
// process), its "MM_" left out.
std::vector<std::string> engine_key_words(const std::string &key)
{
    std::string spaced;
    for (size_t i = key.rfind("MM_") == 0 ? 3 : 0; i < key.size(); ++i) {
        char c = key[i];
        if (std::isupper(static_cast<unsigned char>(c)) || (std::isdigit(static_cast<unsigned char>(c)) && !spaced.empty() &&
                                                             !std::isdigit(static_cast<unsigned char>(spaced.back()))))
            spaced += ' ';
        spaced += c;
    }
    return words(spaced);
}

// Engine keys whose proper text is the key's words: the progress words a
// load or a run shows as they stand.
const std::set<std::string> kEngineKeyWordsAreTheText = {"MM_Continuing", "MM_Loading", "MM_Reloading",
                                                         "MM_Stopping"};

TEST(ShippedTexts, NoEngineTextIsItsKeyTurnedIntoWords)
{
    std::vector<Entry> all = read_table("monitor");
    ASSERT_GT(all.size(), 70u);
    EXPECT_EQ(engine_key_words("MM_AttachingToProcess"), (std::vector<std::string>{"attaching", "to", "process"}));
    EXPECT_EQ(engine_key_words("MM_ArraySize0"), (std::vector<std::string>{"array", "size", "0"}));
    std::set<std::string> vocabulary;
    for (const Entry &e : all)
        for (const std::string &w : words(e.text))
            vocabulary.insert(w);
    for (const Entry &e : all) {
        std::vector<std::string> t = words(e.text), k = engine_key_words(e.key);
        bool placeholder = t == k || fused(t, k, vocabulary);
        EXPECT_EQ(placeholder, kEngineKeyWordsAreTheText.count(e.key) == 1) << e.key << " \"" << e.text << "\"";
    }
}

// The arguments the engine passes with each key (control->info and error,
// fail, set_error, the events' create, gsprintf), counted from its calls;
// every other key is shown as it stands.
const std::map<std::string, int> kEngineArguments = {
    {"MM_AttachingToProcess", 1},   // the process id
    {"MM_AttemptToEditNonexistentBreakpoint", 3},   // the function, the file, the line
    {"MM_Class", 1},
    {"MM_ExeAlreadyCompleted", 1},
    {"MM_ExeNotExecuting", 1},
    {"MM_FailedToFindClass", 1},
    {"MM_FailedToFindPassiveFilterWhenAddingIt", 1},
    {"MM_FailedToFindPassiveFilterWhenRemovingIt", 1},
    {"MM_FailedToOpen", 1},
    {"MM_FileLine", 2},
    {"MM_FileLineConditional", 5},
    {"MM_FilterAddRemoveMessage", 7},
    {"MM_FilterDatabaseNotSaved", 2},
    {"MM_FoldersNotRead", 2},   // how many, the first few names
    {"MM_Function", 1},
    {"MM_FunctionCalledAfterObjectDestroyed", 3},
    {"MM_GlobalClassError", 1},
    {"MM_GlobalClassRepresentsGlobalScope", 1},
    {"MM_HeadersNotRead", 2},   // how many, the first few names
    {"MM_InvalidPointer", 1},
    {"MM_InvalidRepetitionCount", 1},
    {"MM_InvalidStringPointer", 1},
    {"MM_IsADuplicateClusterName", 1},
    {"MM_MonitorError", 1},   // the signal
    {"MM_NoSourceFilesFound", 1},   // the extensions
    {"MM_NotApplicableToGlobal", 1},
    {"MM_NotPossibleToExpand", 1},
    {"MM_ObjectDeletedWhilstStillOnStack", 2},
    {"MM_ObjectDeletedWithCreationChildren", 2},
    {"MM_ObjectDeletedWithReferenceChildren", 2},
    {"MM_ObjectNotDeleted", 1},   // the object
    {"MM_PointNotFound", 1},
    {"MM_Reading", 1},
    {"MM_SourceFilesRead", 1},   // how many
    {"MM_UnableToFind", 1},
    {"MM_UnableToFindBreakpoint", 2},
    {"MM_UnableToFindLineInFile", 2},
    {"MM_UnableToFindStartline", 1},
    {"MM_UnableToOpen", 1},
    {"MM_UnrecognisedObjectPointerPassed", 2},   // the parameter, its value
    // MM_GlobalClass and MM_AllMembers are given an empty text: they take none.
};

TEST(ShippedTexts, EveryEngineFormatUsesTheArgumentsTheEnginePasses)
{
    std::set<std::string> seen;
    for (const Entry &e : read_table("monitor")) {
        auto it = kEngineArguments.find(e.key);
        int passed = it == kEngineArguments.end() ? 0 : it->second;
        if (it != kEngineArguments.end())
            seen.insert(e.key);
        std::set<int> expected;
        for (int i = 1; i <= passed; ++i)
            expected.insert(i);
        EXPECT_EQ(places(e.text), expected) << e.key << " \"" << e.text << "\": the engine passes " << passed;
    }
    for (const auto &[key, n] : kEngineArguments)
        EXPECT_TRUE(seen.count(key)) << key << " is not in the engine's table";
}

// ---------------------------------------------------------------- the menu descriptions

struct MenuEntry {
    int line = 0;
    std::vector<std::string> labels;   // the label, and the alternate of a kind-11 item
};

struct MenuFile {
    std::string name;
    std::map<int, int> kinds;                          // menu number -> 0 bar, 1 pop-up, 2 cascade
    std::map<int, std::string> titles;                 // menu number -> its title
    std::map<int, std::map<int, MenuEntry>> items;     // menu -> item id -> entry
    std::map<int, std::vector<int>> cascades;          // menu -> the cascade menus hung in it
};

// The records of one description file (the reader's rules: leading blanks
// dropped, a "##" remark and the blanks before it cut, "#" lines and lines
// without a blank skipped).
MenuFile read_menus(const std::string &name)
{
    MenuFile f;
    f.name = name;
    std::ifstream in(celvane::test::sourcePath("resource/lang/") + name + ".en");
    EXPECT_TRUE(in) << name;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        size_t start = l.find_first_not_of(" \t");
        l = start == std::string::npos ? "" : l.substr(start);
        l.erase(std::remove(l.begin(), l.end(), '\r'), l.end());
        if (size_t remark = l.find("##"); remark != std::string::npos)
            l.erase(l.find_last_not_of(" \t", remark ? remark - 1 : 0) + 1);
        lines.push_back(l);
    }
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string &l = lines[n];
        if (l.empty() || l[0] == '#' || l.find(' ') == std::string::npos)
            continue;
        std::istringstream fields(l);
        int kind = -1, flags = 0, a = 0, b = 0;
        fields >> kind >> flags;
        auto rest = [&fields] {
            std::string t;
            std::getline(fields, t);
            return t.empty() ? t : t.substr(1);
        };
        if (kind >= 0 && kind <= 2) {
            fields >> a;
            f.kinds[a] = kind;
            f.titles[a] = rest();
        } else if (kind == 10 || kind == 11) {
            fields >> a >> b;
            MenuEntry &e = f.items[b][a];
            e.line = int(n + 1);
            e.labels = {rest()};
            if (kind == 11 && n + 1 < lines.size()) {
                std::string next = lines[++n];
                e.labels.push_back(next.substr(next.find(' ') + 1));
            }
        } else if (kind == 14) {
            fields >> a >> b;
            if (flags & 8)
                f.cascades[b].push_back(a);
        }
    }
    return f;
}

// Every menu-description file the navigator ships: the language folder's
// files other than the string tables.
std::vector<MenuFile> shipped_menus()
{
    static const std::set<std::string> kNotMenus = {"uifmsgs", "uifttls", "uiftxts", "kit", "monitor"};
    std::vector<MenuFile> out;
    for (const auto &e : std::filesystem::directory_iterator(celvane::test::sourcePath("resource/lang"))) {
        std::string name = e.path().stem().string();
        if (e.path().extension() == ".en" && !kNotMenus.count(name))
            out.push_back(read_menus(name));
    }
    std::sort(out.begin(), out.end(), [](const MenuFile &x, const MenuFile &y) { return x.name < y.name; });
    return out;
}

// The mnemonic of a label ("&Open...", "&&" is an "&"), 0 without one.
char mnemonic(const std::string &label)
{
    for (size_t i = 0; i + 1 < label.size(); ++i)
        if (label[i] == '&') {
            if (label[i + 1] != '&')
                return char(std::tolower(static_cast<unsigned char>(label[i + 1])));
            ++i;
        }
    return 0;
}

// What a user reads of a label: no mnemonic mark, no accelerator.
std::string shown(const std::string &label)
{
    std::string out;
    for (size_t i = 0; i < label.size() && label[i] != '\t'; ++i)
        if (label[i] != '&' || (i + 1 < label.size() && label[++i] == '&'))
            out += label[i];
    return out;
}

TEST(ShippedMenus, EveryEntryHasAMnemonicOfItsOwnInItsMenu)
{
    std::vector<MenuFile> files = shipped_menus();
    ASSERT_GT(files.size(), 30u);
    EXPECT_EQ(mnemonic("E&xit"), 'x');
    EXPECT_EQ(mnemonic("Save && &quit"), 'q');
    EXPECT_EQ(mnemonic("Kept"), 0);
    for (const MenuFile &f : files) {
        // The menu bar's titles among themselves.
        std::map<char, std::string> bar;
        for (const auto &[menu, kind] : f.kinds) {
            if (kind == 1)
                continue;   // a pop-up's title is not chosen by a key
            char m = mnemonic(f.titles.at(menu));
            EXPECT_NE(m, 0) << f.name << ": menu " << menu << " \"" << f.titles.at(menu) << "\" has no mnemonic";
            if (kind == 0 && m) {
                EXPECT_FALSE(bar.count(m)) << f.name << ": the menu bar's \"" << f.titles.at(menu) << "\" and \""
                                           << bar[m] << "\" share the mnemonic " << m;
                bar[m] = f.titles.at(menu);
            }
        }
        // A menu's items (with their alternates) and the cascades hung in
        // it: no two share a key.
        for (const auto &[menu, items] : f.items) {
            std::map<char, std::string> taken;
            auto take = [&](char m, const std::string &who, const std::string &label) {
                auto it = taken.find(m);
                EXPECT_TRUE(it == taken.end() || it->second == who)
                    << f.name << ": menu " << menu << ": \"" << label << "\" takes the mnemonic " << m << " of "
                    << it->second;
                taken.emplace(m, who);
            };
            for (const auto &[id, e] : items)
                for (const std::string &label : e.labels) {
                    char m = mnemonic(label);
                    EXPECT_NE(m, 0) << f.name << " line " << e.line << ": \"" << label << "\" has no mnemonic";
                    if (m)
                        take(m, "item " + std::to_string(id), label);
                }
            auto hung = f.cascades.find(menu);
            for (int sub : hung == f.cascades.end() ? std::vector<int>{} : hung->second)
                if (f.titles.count(sub) && mnemonic(f.titles.at(sub)))
                    take(mnemonic(f.titles.at(sub)), "cascade " + std::to_string(sub), f.titles.at(sub));
        }
    }
}

TEST(ShippedMenus, NoLabelIsACodeName)
{
    // What a label made from a method or key would show: "Nonpopup edit",
    // "m_exit", "Show_calls", "findNext", "Class enum cb".
    static const std::set<std::string> kCodeWords = {"nonpopup", "popup", "cb", "bttn", "btn", "txt", "msg", "m",
                                                     "vtb", "monitor"};
    auto is_code = [](const std::string &text) {
        if (text.find('_') != std::string::npos)
            return true;
        for (size_t i = 1; i < text.size(); ++i)
            if (std::islower(static_cast<unsigned char>(text[i - 1])) && std::isupper(static_cast<unsigned char>(text[i])))
                return true;   // a capital inside a word
        for (const std::string &w : words(text))
            if (kCodeWords.count(w))
                return true;
        return false;
    };
    EXPECT_TRUE(is_code("Nonpopup edit"));
    EXPECT_TRUE(is_code("findNext"));
    EXPECT_FALSE(is_code("Find again"));
    for (const MenuFile &f : shipped_menus()) {
        for (const auto &[menu, title] : f.titles) {
            EXPECT_FALSE(shown(title).empty()) << f.name << ": menu " << menu << " has no title";
            EXPECT_FALSE(is_code(shown(title))) << f.name << ": menu " << menu << " \"" << title << "\"";
        }
        for (const auto &[menu, items] : f.items)
            for (const auto &[id, e] : items)
                for (const std::string &label : e.labels) {
                    EXPECT_FALSE(shown(label).empty()) << f.name << " line " << e.line << " has no label";
                    EXPECT_FALSE(is_code(shown(label))) << f.name << " line " << e.line << ": \"" << label << "\"";
                }
    }
}

}  // namespace
