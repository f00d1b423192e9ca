// What the main window keeps of an application between runs besides its
// windows: the user's clusters (named groups of classes, with their display
// settings) and the name pattern that limits the function list.
#pragma once

#include <functional>
#include <string>

class ApplicationCluster;
class ApplicationDatabase;

// A cluster's display settings as the application profile keeps them:
// the three view flags, then the cluster number, each followed by ";".
std::string cluster_display_settings(const ApplicationCluster &cluster);

// Writes every cluster of the database into the application profile (its
// names under "clusters"/"clustersAre", each one's classes and kept
// member names under its own name, its display settings under
// "clustersSettings"), then flushes it; 0, or -1 when it cannot be written.
int save_clusters(ApplicationDatabase &db, const char *profile);

// The function list shows at most this many functions without asking.
inline constexpr int kMostFunctionsListed = 1000;

// The questions of the function-list pattern, as the main window asks them
// (the kit's input dialog and yes/no/cancel question, the engine's count).
struct FunctionPatternQuestions {
    // How many functions the pattern matches; negative when the engine
    // cannot count them.
    std::function<int(const std::string &pattern)> count;
    // The pattern typed, offered `initial`; false on Cancel.
    std::function<bool(const std::string &initial, std::string *answer)> ask;
    // Too many functions: 1 to give another pattern, 0 to list them all
    // the same, -1 to cancel.
    std::function<int(int count)> too_many;
};

// Chooses the function list's pattern: the user is offered the one last
// accepted ("Initial"/"Regular Expression" of the application profile,
// "*" by default) when `ask` is set, and asked again while it matches more
// than kMostFunctionsListed functions. The pattern chosen is stored there;
// false (nothing stored) when the user cancels.
bool choose_function_pattern(const char *profile, int ask, const FunctionPatternQuestions &q, std::string *pattern);
