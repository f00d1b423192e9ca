/*
 * Plugs the navigator's own services into the hook table of the views kit: regular expressions,
 * translated labels, allocation failure, exit and fault reports. navbase_connect_kit fills the
 * table and keeps the earlier translate, allocFailure and exitRequest functions as fall-backs for
 * the adapters defined here. allocFailure and exitRequest work as a pair through handlerExited:
 * the first records a refusal, the second reads and clears it.
 */
#include "navbase/kitlink.h"

#include "navbase/errhand.h"
#include "navbase/fault.h"
#include "navbase/gtables.h"
#include "navbase/language.h"
#include "navbase/regexpr.h"
#include "navbase/vgstring.h"

#include <views/vhooks.h>

#include <map>
#include <memory>
#include <string>

namespace {
VObject *makeConfig() { return new KitConfig; }
}  // namespace

// Registered under the name the settings files' users ask the kit for.
VClass ConfigCls("Config", &VObjectCls, sizeof(KitConfig), makeConfig);
VClass *KitConfig::iam() const { return &ConfigCls; }

const char *international_translation_text(const char *label)
{
    static const char *const labels[] = {"OK", "Cancel", "Yes", "No", "Directories", "Files", "Filter",
                                         "Selection", "DLLs", "Add DLL", "Add Module", "Add Directory",
                                         "Add Include Directory"};
    if (!label || !GTables)
        return nullptr;
    bool known = false;
    for (const char *l : labels)
        known = known || std::string(l) == label;
    if (!known)
        return nullptr;
    // The VString dies on return, so its text is kept here. Map entries do not move, so a returned
    // pointer stays good until the same label is asked for again.
    static std::map<std::string, std::string> texts;
    std::unique_ptr<VString> v(GetInternationalTranslation(label));
    std::string &slot = texts[label];
    slot = v->gets();
    return slot.c_str();
}

namespace {
// What the program had set before: used where this library has no answer.
const char *(*earlierTranslate)(const char *, const char *) = nullptr;
int (*earlierAlloc)(size_t) = nullptr;
void (*earlierExit)() = nullptr;
// The error handler ran its exit call-back on a "no": the kit must not run
// its own exit request a second time for the same failure.
bool handlerExited = false;

const char *translate(const char *key, const char *english)
{
    // The English text is what gets looked up; the key matters only to the earlier hook.
    if (const char *t = international_translation_text(english))
        return t;
    return earlierTranslate ? earlierTranslate(key, english) : english;
}

int allocFailure(size_t size)
{
    if (!error_handler) {
        handlerExited = false;
        return earlierAlloc ? earlierAlloc(size) : 0;
    }
    bool retry = cppv_alloc_failure(long(size));
    handlerExited = !retry;
    return retry ? 1 : 0;
}

void exitRequest()
{
    if (handlerExited) {
        handlerExited = false;
        return;
    }
    if (earlierExit)
        earlierExit();
}

int japanese() { return vizo_for_japanese() ? 1 : 0; }

// The message goes through "%s" so that a percent sign in it is not taken as a format.
void fault(const char *source, int line, const char *message) { report_fault(source, line, "%s", message); }
}  // namespace

void navbase_connect_kit()
{
    views::Hooks &k = views::hooks();
    k.patternSetup = cppv_rem_setup;
    k.patternMatch = cppv_rem_match;
    k.patternCleanup = cppv_rem_cleanup;
    k.listBoxFull = cppv_listbox_full;
    k.japanese = japanese;
    k.fault = fault;
    // Without these tests a second call would save our own function as the earlier one, and its
    // fall-back would then call itself without end.
    if (k.translate != translate)
        earlierTranslate = k.translate, k.translate = translate;
    if (k.allocFailure != allocFailure)
        earlierAlloc = k.allocFailure, k.allocFailure = allocFailure;
    if (k.exitRequest != exitRequest)
        earlierExit = k.exitRequest, k.exitRequest = exitRequest;
}
