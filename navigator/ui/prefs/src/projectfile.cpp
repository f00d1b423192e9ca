/*
 * Keeps a project's settings in a profile file, one section for each setting. A section holds
 * either an "on" flag or a "List" text with a "Length" beside it, and lists are stored as items
 * each ended by ";". Reading goes through text, which cuts the stored text at its length, and then
 * through entries or list, which split it. The single save methods only write keys; the methods
 * that save a group end with FlushProfile and return its result, so a caller of a single one must
 * flush itself.
 */
#include "prefs/projectfile.h"

#include <navbase/profile.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {
constexpr const char *kOn = "on";
constexpr const char *kLength = "Length";
constexpr const char *kList = "List";

// The stored text cut at its "Length" hint; the hint is clamped to what
// is really stored, so it decides no allocation.
std::string cut(std::string value, long length)
{
    // A negative length counts as 0 and gives an empty text.
    if (length < 0)
        length = 0;
    // Length 3 turns "c;cc;" into "c;c"; a length beyond the end changes nothing.
    if (size_t(length) < value.size())
        value.resize(size_t(length));
    return value;
}

// A count as written, saturated rather than wrapped: a huge hand-typed
// count means "everything stored", not a negative one.
long count_hint(const char *section, const char *key, int default_value, const std::string &file)
{
    std::string text = GetQRKPrivateProfileText(section, key, std::to_string(default_value).c_str(), file.c_str());
    // Text that is no number gives 0, which makes cut return nothing. strtol stops at LONG_MAX for
    // a huge number, so cut then keeps everything.
    return strtol(text.c_str(), nullptr, 10);
}

// Default "Length" of a text or list section: its default text plus one.
int default_length(const char *text) { return int(strlen(text)) + 1; }
}  // namespace

// Empty pieces are dropped and the last piece needs no separator: ";a;;b" split at ";" gives "a"
// and "b". Null text gives an empty list.
TextList split_text(const char *text, const char *separators)
{
    TextList out;
    if (!text)
        return out;
    std::string piece;
    for (const char *p = text; *p; ++p) {
        if (strchr(separators, *p)) {
            if (!piece.empty())
                out.push_back(piece);
            piece.clear();
        } else {
            piece += *p;
        }
    }
    if (!piece.empty())
        out.push_back(piece);
    return out;
}

std::string ProjectFile::stored(const char *section, const char *key, const char *default_text) const
{
    return GetQRKPrivateProfileText(section, key, default_text, file_.c_str());
}

// The default length and the default text stand in for their keys independently, so default_len
// must cover default_text or the default itself is cut.
std::string ProjectFile::text(const char *section, int default_len, const char *default_text) const
{
    long n = count_hint(section, kLength, default_len, file_);
    return cut(stored(section, kList, default_text), n);
}

// Swaps each ";" for the separator and drops whatever follows the last ";". With a space, "a;b;c"
// becomes "a b ".
std::string ProjectFile::text(const char *section, int default_len, const char *default_text, char separator) const
{
    std::string in = text(section, default_len, default_text);
    std::string out;
    size_t from = 0;
    for (size_t semi; (semi = in.find(';', from)) != std::string::npos; from = semi + 1)
        out += in.substr(from, semi - from) + separator;
    return out;
}

// Only entries closed by ";" count, unlike list, which keeps an unclosed tail. If the length cuts
// "/a;/bc;" to "/a;/b", the half directory is left out and only "/a" is returned.
TextList ProjectFile::entries(const char *section) const
{
    TextList out;
    std::string in = text(section, 1, "");
    size_t from = 0;
    for (size_t semi; (semi = in.find(';', from)) != std::string::npos; from = semi + 1)
        if (semi > from)   // an empty directory names nothing
            out.push_back(in.substr(from, semi - from));
    return out;
}

TextList ProjectFile::list(const char *section, int default_len, const char *default_text) const
{
    return split_text(text(section, default_len, default_text).c_str(), ";");
}

int ProjectFile::flag(const char *section, int default_value) const
{
    return GetQRKPrivateProfileInt(section, kOn, default_value, file_.c_str());
}

void ProjectFile::save_flag(const char *section, int value)
{
    WriteQRKPrivateProfileString(section, kOn, std::to_string(value).c_str(), file_.c_str());
}

void ProjectFile::save_text(const char *section, const std::string &value)
{
    WriteQRKPrivateProfileString(section, kLength, std::to_string(value.size()).c_str(), file_.c_str());
    WriteQRKPrivateProfileString(section, kList, value.c_str(), file_.c_str());
}

// Null and an empty list both store an empty text, with lengths of 1 and 0.
void ProjectFile::save_list(const char *section, const TextList *list)
{
    if (!list) {
        WriteQRKPrivateProfileString(section, kLength, "1", file_.c_str());
        WriteQRKPrivateProfileString(section, kList, "", file_.c_str());
        return;
    }
    size_t total = 0;
    std::string joined;
    for (const std::string &item : *list) {
        // The count includes a line end that is not stored, so it may exceed the text: "a" and
        // "b\n" count 5 while "a;b;" has 4 characters. Reading allows for that, as cut never goes
        // past the end.
        total += item.size() + 1;
        // An item typed with its line end keeps one ";" for it.
        if (!item.empty() && item.back() == '\n')
            joined += item.substr(0, item.size() - 1) + ";";
        else
            joined += item + ";";
    }
    WriteQRKPrivateProfileString(section, kLength, std::to_string(total).c_str(), file_.c_str());
    WriteQRKPrivateProfileString(section, kList, joined.c_str(), file_.c_str());
}

// The fallbacks here are what a project without stored settings starts with. Each default length
// comes from the same literal as its text, so change the two together.
ProjectParseSettings ProjectFile::settings() const
{
    ProjectParseSettings s;
    s.macros = list(kMacros, 1, "");
    s.source_extensions = list(kSourceExtensions, default_length("c;cc;cpp;"), "c;cc;cpp;");
    s.build_call_tree = flag(kBuildCallTree, 1);
    s.verbose = flag(kVerbose, 0);
    s.cache_headers = flag(kCacheHeaders, 1);
    s.cache_memory = text(kCacheHeaderMemory, default_length("4"), "4");
    s.check_macro_changes = flag(kCheckMacroChanges, 0);
    s.clinkage = flag(kCLinkage, 0);
    s.clinkage_extensions = list(kCLinkageExtensions, default_length("c;"), "c;");
    return s;
}

// Everything is written first and flushed once; ProjectInfo treats a nonzero result as a file that
// cannot be written.
int ProjectFile::save_settings(const ProjectParseSettings &s)
{
    save_list(kMacros, &s.macros);
    save_list(kSourceExtensions, &s.source_extensions);
    save_flag(kBuildCallTree, s.build_call_tree);
    save_flag(kVerbose, s.verbose);
    save_flag(kCacheHeaders, s.cache_headers);
    save_text(kCacheHeaderMemory, s.cache_memory);
    save_flag(kCheckMacroChanges, s.check_macro_changes);
    save_flag(kCLinkage, s.clinkage);
    save_list(kCLinkageExtensions, &s.clinkage_extensions);
    return FlushProfile(file_.c_str());
}

int ProjectFile::save_directories(const TextList &directories, const TextList &include_paths)
{
    save_list(kDirectories, &directories);
    save_list(kIncludePaths, &include_paths);
    return FlushProfile(file_.c_str());
}

// The answer is never empty: "*" stands for no directory yet, both when the keys are absent and
// when an empty name was stored.
std::string ProjectFile::last_added(bool include) const
{
    long n = count_hint(kLastAdded, include ? "IncludeLength" : "DirectoryLength", 1, file_);
    std::string dir = cut(stored(kLastAdded, include ? "Include" : "Directory", "*"), n);
    return dir.empty() ? "*" : dir;
}

int ProjectFile::save_last_added(bool include, const std::string &directory)
{
    WriteQRKPrivateProfileString(kLastAdded, include ? "IncludeLength" : "DirectoryLength",
                                 std::to_string(directory.size()).c_str(), file_.c_str());
    WriteQRKPrivateProfileString(kLastAdded, include ? "Include" : "Directory", directory.c_str(), file_.c_str());
    return FlushProfile(file_.c_str());
}

// An empty result means the directory can be used. The ";" is refused because it ends an entry in
// the stored list, so "/a;b" would be read back as two. stat follows links, so a link to a
// directory is accepted.
std::string project_directory_problem(const std::string &directory)
{
    if (directory.find(';') != std::string::npos)
        return "A directory name holding \";\" cannot be sent to the engine: " + directory;
    struct stat st;
    if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "The directory no longer exists: " + directory;
    return "";
}
