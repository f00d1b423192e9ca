// Parsing of window and control commands: target names, options against
// the option registry, trailing positional values, and the error texts.
#include "winscript.h"

#include <cstring>

const char *BAD_WINDOW_NAME_STRING = "unable to locate window name ";
const char *BAD_CONTROL_NAME_STRING = "unable to locate control name ";
const char *WRONG_USAGE_STRING = "wrong usage: should be ";
const char *INVALID_CMD_TYPE = "invalid command or an unregistered command used.";
const char *NO_VALUE_GIVEN_FOR_OPTION = "no value given for option ";
const char *FOR_OPTION = " for option ";
const char *INTERNAL_ERROR__WINSCRIPT_NAME_BLANK = "internal error: WinScript name blank";
const char *MISSING_REQ_CTRL_NAME = "missing required control name in ";
const char *SPECIFYING_CTRL_NAME_INCORRECT = "spcifying control name is incorrect in ";
const char *MISSING_REQUIRED_OPTION = "missing required option(s):";
const char *UNUSED_COMMAND_ARGUMENT = "unused command argument(s):";
const char *UNKNOWN_OPTION_NAME = "<unknow option>";
const char *REQUIRED_VALUE_ARGS_NOT_PROVIDED = "required value arguments not provided ";
const char *ERRORS_WHILE_PARSING_COMMAND = "<-- errors parsing command; ";
const char *SYNTAX_IS = "syntax is: ";

CWinScriptCommmadInfo::~CWinScriptCommmadInfo()
{
    for (auto &o : options)
        delete o.second;
}

int ParseWinScriptNameValidate(Tcl_Interp *interp, const char *name, CWinScriptWndHelper **wnd,
                               CWinScriptCtrlHelper **ctrl)
{
    bool wantCtrl = ctrl != nullptr;
    if (wnd)
        *wnd = nullptr;
    if (ctrl)
        *ctrl = nullptr;
    if (!name) {
        Tcl_AppendResult(interp, INTERNAL_ERROR__WINSCRIPT_NAME_BLANK, nullptr);
        return 1;
    }
    bool error = false;
    const char *dot = strchr(name, '.');
    std::string window = dot ? std::string(name, dot - name) : std::string(name);
    std::string control = dot ? std::string(dot + 1) : std::string();
    if (wantCtrl && !dot) {
        Tcl_AppendResult(interp, MISSING_REQ_CTRL_NAME, "'", name, "'", nullptr);
        error = true;
    }
    CWinScriptWndHelper *w = CWinScriptWndHelper::GetTclWndHelper(window.c_str(), interp);
    if (wnd)
        *wnd = w;
    if (!error && !w) {
        Tcl_AppendResult(interp, BAD_WINDOW_NAME_STRING, "'", window.c_str(), "'", nullptr);
        error = true;
    }
    if (!wantCtrl && !control.empty()) {
        Tcl_AppendResult(interp, SPECIFYING_CTRL_NAME_INCORRECT, "'", name, "'", nullptr);
        error = true;
    }
    if (wantCtrl && !error && w && !control.empty()) {
        auto *c = dynamic_cast<CWinScriptCtrlHelper *>(w->GetControl(control.c_str()));
        *ctrl = c;
        if (!c) {
            Tcl_AppendResult(interp, BAD_CONTROL_NAME_STRING, "'", control.c_str(), "' ", "in window '",
                             window.c_str(), "'", nullptr);
            error = true;
        }
    }
    return error ? 1 : 0;
}

int FindFullyQualifiedOptionName(unsigned number, CString &name)
{
    std::string best;
    bool found = false;
    for (auto &e : WinScriptOptionNames())
        if (e.second == number && e.first.size() > best.size()) {
            best = e.first;
            found = true;
        }
    name = best.c_str();
    return found ? 1 : 0;
}

// `written` holds the spelling a command used for each of its options: the
// syntax shown after an error names an option as the script wrote it ("-w",
// not "-width"), so the user finds it in the script.
void WinScriptOptions_AppendResult(const std::map<unsigned, unsigned> &options, const char *prefix, const char *suffix,
                                   Tcl_Interp *interp, const std::map<unsigned, std::string> *written)
{
    Tcl_AppendResult(interp, prefix, nullptr);
    bool first = true;
    for (auto &o : options) {
        CString full;
        if (!FindFullyQualifiedOptionName(o.first, full))
            continue;
        if (written) {
            auto w = written->find(o.first);
            if (w != written->end())
                full = w->second.c_str();
        }
        const char *kind;
        switch (o.second) {
        case OPT_FLAG: kind = ""; break;
        case OPT_STRING: kind = " \"<string>\""; break;
        case OPT_INT: kind = " <integer>"; break;
        case OPT_DOUBLE: kind = " <double>"; break;
        case OPT_LIST: kind = " <list>"; break;
        default: kind = " <unknown>"; break;
        }
        Tcl_AppendResult(interp, first ? "" : " ", full.c_str(), kind, nullptr);
        first = false;
    }
    Tcl_AppendResult(interp, suffix, nullptr);
}

int ParseAndValidateOptions(CWinScriptCommmadInfo &info, std::vector<char> &consumed, int required,
                            const std::map<unsigned, unsigned> &options, Tcl_Interp *interp, int argc,
                            const char *const *argv)
{
    bool error = false;
    const auto &names = WinScriptOptionNames();
    for (int i = 0; i < argc; i++) {
        if (consumed[i] || argv[i][0] != '-')
            continue;
        auto n = names.find(argv[i]);
        if (n == names.end())
            continue;
        auto o = options.find(n->second);
        if (o == options.end() || o->second == 0)
            continue;
        unsigned number = n->second, kind = o->second;
        consumed[i] = 1;
        if (kind == OPT_FLAG) {
            auto old = info.options.find(number);
            if (old != info.options.end())
                delete old->second;
            info.options[number] = nullptr;
            continue;
        }
        if (kind > OPT_LIST)
            continue;
        if (i == argc - 1) {
            Tcl_AppendResult(interp, NO_VALUE_GIVEN_FOR_OPTION, argv[i], "; ", nullptr);
            error = true;
            continue;
        }
        consumed[i + 1] = 1;
        auto *cell = new WinScriptValueCell;
        bool ok = true;
        if (kind == OPT_INT)
            ok = Tcl_GetInt(interp, argv[i + 1], &cell->i) == TCL_OK;
        else if (kind == OPT_DOUBLE)
            ok = Tcl_GetDouble(interp, argv[i + 1], &cell->d) == TCL_OK;
        else
            cell->s = argv[i + 1];
        if (!ok) {
            delete cell;
            Tcl_AppendResult(interp, FOR_OPTION, argv[i], "; ", nullptr);
            error = true;
        } else {
            auto old = info.options.find(number);
            if (old != info.options.end())
                delete old->second;
            info.options[number] = cell;
        }
        i++;
    }
    if (required) {
        bool any = false;
        for (auto &o : options) {
            if (info.options.count(o.first))
                continue;
            if (!any)
                Tcl_AppendResult(interp, MISSING_REQUIRED_OPTION, nullptr);
            any = true;
            CString full;
            if (FindFullyQualifiedOptionName(o.first, full))
                Tcl_AppendResult(interp, " '", full.c_str(), "'", nullptr);
            else
                Tcl_AppendResult(interp, " ", UNKNOWN_OPTION_NAME, nullptr);
        }
        if (any) {
            Tcl_AppendResult(interp, "; ", nullptr);
            error = true;
        }
    }
    return error ? 0 : 1;
}

int ParseArguments(CWinScriptCommmadInfo &info, Tcl_Interp *interp, int argc, const char *const *argv,
                   unsigned command, unsigned control, const char *shown)
{
    info.argc = argc;
    info.argv = argv;
    for (int i = 0; i < argc; i++)
        if (!argv[i])
            return 0;
    std::vector<char> consumed(argc > 0 ? argc : 1, 0);
    bool failed = false;
    int expected = 0;
    CCommandOptions *co = nullptr;
    CCtrlCommandOptions *cc = nullptr;
    if (command && FindCmdOptions(command, &co)) {
        if (!ParseAndValidateOptions(info, consumed, 1, co->required, interp, argc, argv) ||
            !ParseAndValidateOptions(info, consumed, 0, co->optional, interp, argc, argv))
            failed = true;
        expected = co->valueCount;
    }
    if (control && FindCtrlCmdOptions(command, control, &cc)) {
        if (!ParseAndValidateOptions(info, consumed, 1, cc->required, interp, argc, argv) ||
            !ParseAndValidateOptions(info, consumed, 0, cc->optional, interp, argc, argv))
            failed = true;
        expected += cc->valueCount;
    } else {
        cc = nullptr;
    }
    if (expected > 0 && expected <= argc) {
        int trailing = 0;
        for (int i = argc - 1; i >= 0 && !consumed[i]; i--)
            trailing++;
        if (trailing < expected) {
            Tcl_AppendResult(interp, REQUIRED_VALUE_ARGS_NOT_PROVIDED, "'; ", nullptr);
            failed = true;
        } else {
            for (int i = argc - trailing; i < argc - trailing + expected; i++) {
                info.values.push_back(argv[i]);
                consumed[i] = 1;
            }
        }
    }
    bool anyUnused = false;
    for (int i = 0; i < argc; i++) {
        if (consumed[i])
            continue;
        if (!anyUnused)
            Tcl_AppendResult(interp, UNUSED_COMMAND_ARGUMENT, nullptr);
        anyUnused = true;
        Tcl_AppendResult(interp, " '", argv[i], "'", nullptr);
    }
    if (anyUnused) {
        Tcl_AppendResult(interp, "; ", nullptr);
        failed = true;
    }
    if (!failed)
        return 1;
    std::map<unsigned, std::string> written;
    for (int i = 0; i < argc; i++) {
        auto n = argv[i][0] == '-' ? WinScriptOptionNames().find(argv[i]) : WinScriptOptionNames().end();
        if (n != WinScriptOptionNames().end())
            written.emplace(n->second, argv[i]);
    }
    CCommandTypeMap *rec = FindRegisteredCmdMap(command);
    Tcl_AppendResult(interp, ERRORS_WHILE_PARSING_COMMAND, SYNTAX_IS, "'",
                     shown ? shown : rec ? rec->name.c_str() : "", nullptr);
    if (co) {
        WinScriptOptions_AppendResult(co->required, " ", "", interp, &written);
        WinScriptOptions_AppendResult(co->optional, " [", "]", interp, &written);
    }
    if (cc) {
        // A control type may list again an option every control takes
        // ("-linkvar"); the command's lists above already show it, and the
        // same word matches the command's option first.
        auto own = [co](const std::map<unsigned, unsigned> &options) {
            std::map<unsigned, unsigned> left;
            for (auto &o : options)
                if (!co || (!co->required.count(o.first) && !co->optional.count(o.first)))
                    left.insert(o);
            return left;
        };
        WinScriptOptions_AppendResult(own(cc->required), " ", "", interp, &written);
        WinScriptOptions_AppendResult(own(cc->optional), " [", "]", interp, &written);
    }
    for (int i = 0; co && i < co->valueCount; i++)
        Tcl_AppendResult(interp, " <command value>", nullptr);
    for (int i = 0; cc && i < cc->valueCount; i++)
        Tcl_AppendResult(interp, " <control command value>", nullptr);
    Tcl_AppendResult(interp, "'", nullptr);
    return 0;
}
