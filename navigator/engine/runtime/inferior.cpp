/*
 * Supplies the bodies of the process and debug-type operations for an engine without a running
 * program. Most of them send a line to report_fault and then return 0, nullptr or a fixed text, so
 * control always comes back to the caller. The load and attach functions give nullptr without a
 * report.
 */
#include "inferior.h"

#include "navbase/fault.h"

#include <cstdio>

// Null until something sets it, so users test it before calling through it.
Inferior *inferior = nullptr;

namespace {
const char kSource[] = "unixth";
}

// The engine runs no program: a load gives no process object, so the load
// cycle reports the failed load as it always has.
Inferior *Inferior::load(int, EXEinfos *, const char *, const char *) { return nullptr; }
// Forwards with null sources and texts, so both forms of load have one outcome.
Inferior *Inferior::load(int core, const char *) { return load(core, nullptr, nullptr, nullptr); }
Inferior *Inferior::attach(int) { return nullptr; }

// The thread is ignored. The call goes through the virtual frame(), so a subclass that overrides
// that one changes both forms.
Frame *Inferior::frame(unsigned long) { return frame(); }
Frame *Inferior::frame()
{
    report_fault(kSource, __LINE__, "frame !");
    // Callers must test the result before asking the frame for an address.
    return nullptr;
}
void Inferior::call_function(Function *, void *, void *) { report_fault(kSource, __LINE__, "call_function!"); }
void Inferior::cont(int signal) { report_fault(kSource, __LINE__, "cont sig %d called", signal); }
void Inferior::cont() { report_fault(kSource, __LINE__, "cont called"); }
void Inferior::cont_at(int address) { report_fault(kSource, __LINE__, "cont at %x called", address); }
void Inferior::cause_interruptAH(void (*routine)(void *))
{
    // The %p conversion takes a void pointer, hence the cast of the function pointer.
    report_fault(kSource, __LINE__, "cause interrupt called %p", reinterpret_cast<void *>(routine));
}
unsigned long Inferior::returned_word()
{
    report_fault(kSource, __LINE__, "returned word!");
    return 0;
}
// restore_word passes through here too, so restoring a word leaves the same report unless a
// subclass overrides write_word.
void Inferior::write_word(uintptr_t, unsigned long) { report_fault(kSource, __LINE__, "write_word!"); }
void Inferior::replace_breakpoint(int) { report_fault(kSource, __LINE__, "replace_breakpoint!"); }
int Inferior::skip_new_call(int, ...)
{
    report_fault(kSource, __LINE__, "skip new call!");
    return 0;
}
int Inferior::start_address(int)
{
    report_fault(kSource, __LINE__, "start address call!");
    return 0;
}
int Inferior::after_prologue(int)
{
    report_fault(kSource, __LINE__, "after prologue call!");
    return 0;
}
void Inferior::insert_breakpoint(uintptr_t, unsigned long *) { report_fault(kSource, __LINE__, "insert_breakpoint!"); }

unsigned long vizo_memory_read_pointer(uintptr_t)
{
    report_fault(kSource, __LINE__, "vizo_memory_read_pointer called");
    return 0;
}
unsigned short vizo_memory_read_ushort(uintptr_t)
{
    report_fault(kSource, __LINE__, "vizo_memory_read_ushort called");
    return 0;
}
int vizo_memory_write(unsigned short, uintptr_t)
{
    report_fault(kSource, __LINE__, "vizo_memory_write called");
    return 0;
}

long dbx_type_size(unsigned long index)
{
    report_fault(kSource, __LINE__, "attempt to get size of undefined type, index = %d", int(index));
    return 0;
}
// The text is cut to fit size bytes, its ending zero included; with size 0 nothing is written to
// out.
void dbx_type_decl(unsigned long, char *out, unsigned long size) { snprintf(out, size, "%s", "<Undefined Type>"); }
const char *dbx_type_enum_name(unsigned long, unsigned) { return "<Undefined Type>"; }
unsigned long dbx_type_next_type(unsigned long) { return 0; }
const char *dbx_type_classname(unsigned long index)
{
    report_fault(kSource, __LINE__, "No class! (index = %ld)", long(index));
    // A string constant, as in dbx_type_enum_name: callers must neither free nor change it.
    return "[no class]";
}
int dbx_type_ptype(unsigned long) { return 23; }
