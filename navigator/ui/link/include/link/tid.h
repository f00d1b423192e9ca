// Engine record ids ("tids") in payload text: one hexadecimal number, or,
// with long ids, the upper half, ":" and the lower half.
#pragma once

// Set at start-up from the profile (section "Vizo", key "longids").
extern int use_longids;

using tid = long long;

// Writes the id in base 16 or 10; answers the length written.
int tidtostr(char *buffer, tid id, int base);
// Reads an id; `end` receives where the conversion stopped (a fault
// leaves it at the offending character). 0 for a malformed long id.
tid strtotid(char *text, char **end, int upper_base, int lower_base);
// A thread's name as the navigator shows it: "def" for the program's
// default thread, otherwise its id in base 16. The buffer takes 64 bytes.
int thread_name(char *buffer, tid id);
unsigned long tid_upper(tid id);
unsigned long tid_lower(tid id);
int sprintf_that_returns_length(char *buffer, const char *format, ...) __attribute__((format(printf, 2, 3)));
