// How the window kit reaches the navigator's base library: the allocation
// question, the file dialog's name filter, the full-list report, the
// Japanese switch and the translations of the kit's built-in labels. Start-up
// connects them once the language is known; the kit works without them.
#pragma once

#include "navbase/config.h"

#include <views/vobject.h>

// A settings list the kit can make by class name ("Config").
class KitConfig : public VObject, public Config {
public:
    KitConfig() = default;
    KitConfig(const char *path, const char *filename) : Config(path, filename) {}
    VClass *iam() const override;
    int free() override
    {
        delete this;
        return 1;
    }
};

extern VClass ConfigCls;

// Points the kit's hooks at the base library. Hooks already set by the
// program are replaced only where this library has the answer.
void navbase_connect_kit();

// The narrow text of a built-in kit label's translation: empty when the
// label is one of the kit's labels without a text, null when it is not a kit
// label at all (or the tables are not up yet). Valid until the next call
// with the same label.
const char *international_translation_text(const char *label);
