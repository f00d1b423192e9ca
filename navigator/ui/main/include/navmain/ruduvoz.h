// The navigator program's process-wide values and its start and end: the
// directories it finds, the command line it reads, the files it opens in
// the working directory, and the final exit every orderly leaving ends in.
#pragma once

#include <string>

class API;
class TopLevel;
class MainView;
class Icons;

extern char *XCommandLineParams;          // "-display" and its value, or null
extern const char *CppvApplicationName;   // "-name", else "Ruduvoz"
extern const char *cvAppName;
extern char *directory_of_exe, *directory_of_res, *directory_of_lang, *directory_of_man, *directory_of_help,
    *directory_of_tut, *directory_of_acro;
extern char *inifile;
// Kept by the engine link: CommunicationBufferSize, use_longids; by the
// widgets: view_icons; by the kit: font_debug.                     // the user profile
extern char vizo_title[129];
extern char *target_server, *cpu_type;
extern int multiple_msgviews;
extern int debug_flag;
extern int VerticalScrollBarWidth;
extern TopLevel *toplevelwin;
extern MainView *mainview;

// The directories from the program's path (argv[0]) and ZORVAN_BASE.
void set_directories_required(char **argv);
// A directory and a name joined. One result buffer for the whole family:
// valid until the next call of any member.
const char *fullpath_for_file(const char *directory, const char *name);
const char *fullpath_for_lang(const char *name);
const char *fullpath_for_man(const char *name);
const char *fullpath_for_help(const char *name);
const char *fullpath_for_tut(const char *name);
const char *fullpath_for_acro(const char *name);
const char *fullpath_for_exe(const char *name);

// The version text from "ruduvoz.ver" beside the program (new[]; the caller
// deletes it), "Version X.X" when the file cannot be read.
char *vizo_version();

// What the command line names to load: the first argument that is not an
// option, its argument text and its core file.
struct CommandLineLoad {
    bool any = false;
    std::string executable;
    bool hasArgs = false;
    std::string args;
    std::string core;
};
// `isCore(exe, candidate)` is the core-file test.
CommandLineLoad executable_on_command_line(int argc, char **argv,
                                           bool (*isCore)(const char *exe, const char *candidate));
// The project file "-project file" names, empty when none is named.
std::string project_on_command_line(int argc, char **argv);
// "-tgt server cpu" when both values are there and neither is an option.
bool target_on_command_line(int argc, char **argv, std::string &server, std::string &cpu);
// The title from the profile, with " for Celvane" when a target server is
// given, cut so that the whole fits in 128 characters.
std::string compose_title(const char *profile_title, bool with_target);

// Start-up after the toolkit: answers 1 once the event loop ends.
int apimain(int argc, char **argv);
// The final exit: frees what start-up made and ends the process, status 0.
[[noreturn]] void DoExit();
