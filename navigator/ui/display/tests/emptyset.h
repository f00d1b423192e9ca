// The engine's filter database with nothing in it, as kstrndb writes one:
// the sections of modules, classes and functions (patterns, then names),
// the function stop points, the source-line stop points and the hidden
// classes and objects.
#pragma once

inline const char kEmptyActivitySet[] = "#ModulesStart1\n#ModulesREsEnd\n#ModulesEnd\n"
                                        "#ClassesStart1\n#ClassesREsEnd\n#ClassesEnd\n"
                                        "#FunctionsStart1\n#FunctionsREsEnd\n#FunctionsEnd\n"
                                        "#FunctionSPsStart\n#FunctionSPsEnd\n"
                                        "#SourceStopStart\n#SourceStopEnd\n"
                                        "#HiddenClassesStart\n#HiddenClassesEnd\n"
                                        "#HiddenObjectsStart\n#HiddenObjectsEnd\n";
