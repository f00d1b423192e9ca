/*
 * Turns project settings into the plain values a preferences form shows, and turns edited values
 * back into settings. project_preferences_fields reads a project file; accept_project_preferences
 * takes the form's values and fills a settings object. Cache memory is the one value that can be
 * refused, and it is checked before anything is written, so a refusal leaves the caller's settings
 * untouched.
 */
#include "prefs/projprefs.h"

#include <cerrno>
#include <cstdlib>

namespace {
constexpr const char *kMacroSeparators = ",:;\n";
constexpr const char *kExtensionSeparators = " ,:;\n";
constexpr const char *kCLinkageSeparators = " ,:;";
}  // namespace

ProjectPreferencesFields project_preferences_fields(const ProjectFile &file)
{
    ProjectPreferencesFields f;
    ProjectParseSettings s = file.settings();
    f.macros = file.text(ProjectFile::kMacros, 1, "", '\n');
    f.extensions = file.text(ProjectFile::kSourceExtensions, 10, "c;cc;cpp;", '\n');
    f.build_call_tree = s.build_call_tree != 0;
    // A level the dialog has no button for checks none.
    f.verbose_button = s.verbose >= 0 && s.verbose <= 2 ? s.verbose : -1;
    f.cache_headers = s.cache_headers != 0;
    f.cache_memory = s.cache_memory;
    f.check_macro_changes = s.check_macro_changes != 0;
    f.clinkage = s.clinkage != 0;
    f.clinkage_extensions = file.text(ProjectFile::kCLinkageExtensions, 3, "c;", ' ');
    return f;
}

bool accept_project_preferences(const ProjectPreferencesFields &f, ProjectParseSettings *s, std::string *message)
{
    std::string memory = f.cache_memory;
    size_t a = memory.find_first_not_of(" \t"), b = memory.find_last_not_of(" \t");
    memory = a == std::string::npos ? "" : memory.substr(a, b - a + 1);
    if (memory.empty())
        memory = "4";
    char *end = nullptr;
    errno = 0;
    long mb = strtol(memory.c_str(), &end, 10);
    // strtol alone is too lenient: it accepts a sign and stops quietly at the first odd character.
    // So "8x" is refused because end points at the x, "+8" by its first character, and a number
    // too large for long by errno. A blank field has already become "4" and passes through the
    // same range test.
    if (errno != 0 || !end || *end || memory[0] == '+' || memory[0] == '-' || mb < kMinCacheMemory ||
        mb > kMaxCacheMemory) {
        if (message)
            *message = "The header cache memory must be a number of megabytes from " +
                       std::to_string(kMinCacheMemory) + " to " + std::to_string(kMaxCacheMemory) + ", not \"" +
                       f.cache_memory + "\".";
        return false;
    }
    s->macros = split_text(f.macros.c_str(), kMacroSeparators);
    s->source_extensions = split_text(f.extensions.c_str(), kExtensionSeparators);
    s->build_call_tree = f.build_call_tree ? 1 : 0;
    // The -1 that means no button is checked is saved as level 0.
    s->verbose = f.verbose_button == 1 || f.verbose_button == 2 ? f.verbose_button : 0;
    s->cache_headers = f.cache_headers ? 1 : 0;
    s->cache_memory = memory;
    s->check_macro_changes = f.check_macro_changes ? 1 : 0;
    s->clinkage = f.clinkage ? 1 : 0;
    s->clinkage_extensions = split_text(f.clinkage_extensions.c_str(), kCLinkageSeparators);
    return true;
}
