// A project's settings file: the source directories, include paths and
// parser settings of one project, kept in its ".PRJ" profile beside the
// per-application sections of the other settings. Every section holds
// either a flag ("on"), or a text or list as a "Length" and a "List" key;
// a list is its items each followed by ";".
//
// The "Length" keys are hints from a file a user may edit by hand: the
// reader takes the stored "List" as it is and cuts it at "Length" only
// when that is shorter, so a negative or huge count never sizes anything.
#pragma once

#include <string>
#include <vector>

using TextList = std::vector<std::string>;

// Cuts a text at every occurrence of any of the separator characters;
// empty pieces are dropped, a last piece without separator is kept.
TextList split_text(const char *text, const char *separators);

// The parser settings of a project, with the defaults of a new project.
struct ProjectParseSettings {
    TextList macros;
    TextList source_extensions{"c", "cc", "cpp"};
    int build_call_tree = 1;
    int verbose = 0;   // 0 normal, 1 full, 2 verbose
    int cache_headers = 1;
    std::string cache_memory = "4";   // megabytes, as typed
    int check_macro_changes = 0;
    int clinkage = 0;
    TextList clinkage_extensions{"c"};
};

class ProjectFile {
public:
    // Section names as the file spells them.
    static constexpr const char *kDirectories = "Directories";
    static constexpr const char *kIncludePaths = "IncludePaths";
    static constexpr const char *kMacros = "Macros";
    static constexpr const char *kSourceExtensions = "SourceExtentions";
    static constexpr const char *kBuildCallTree = "BuildCallTree";
    static constexpr const char *kVerbose = "Verbose";
    static constexpr const char *kCacheHeaders = "CacheHeaders";
    static constexpr const char *kCacheHeaderMemory = "CacheHeaderMemory";
    static constexpr const char *kCheckMacroChanges = "CheckMacroChanges";
    static constexpr const char *kCLinkage = "CLinkage";
    static constexpr const char *kCLinkageExtensions = "CLinkageExtentions";
    static constexpr const char *kLastAdded = "LastAdded";

    // The profile must already be open in the profile store.
    explicit ProjectFile(std::string profile) : file_(std::move(profile)) {}
    const std::string &path() const { return file_; }

    // The items of a directory or include-path section: every ";"-ended
    // item in file order; an unended rest and empty items are dropped.
    TextList entries(const char *section) const;
    // A flag section's value, or the default when the key is absent.
    int flag(const char *section, int default_value) const;
    // A text or list section's stored text, cut at its "Length".
    std::string text(const char *section, int default_length, const char *default_text) const;
    // The display form: every ";"-ended item followed by the separator.
    std::string text(const char *section, int default_length, const char *default_text, char separator) const;
    // A list section cut at ";" (a non-empty unended rest is a last item).
    TextList list(const char *section, int default_length, const char *default_text) const;

    void save_flag(const char *section, int value);
    void save_text(const char *section, const std::string &value);
    // A null list is stored as "Length" 1 and an empty "List".
    void save_list(const char *section, const TextList *list);

    // The nine parser sections, with their defaults when absent.
    ProjectParseSettings settings() const;
    // Writes the nine parser sections in their order, then flushes; 0 or
    // -1 when the file could not be written.
    int save_settings(const ProjectParseSettings &s);
    // Writes "Directories" and "IncludePaths", then flushes.
    int save_directories(const TextList &directories, const TextList &include_paths);

    // The directory last added to the directory list (or the include-path
    // list): where the next directory choice starts; "*" when none.
    std::string last_added(bool include) const;
    int save_last_added(bool include, const std::string &directory);

private:
    std::string stored(const char *section, const char *key, const char *default_text) const;
    std::string file_;
};

// Why a directory cannot go into a project's list, or "" when it can:
// the engine takes ";" as the end of an item, and a directory that is
// gone would be parsed as nothing.
std::string project_directory_problem(const std::string &directory);
