// Notification numbers, derived from the one name table.
#pragma once

enum Notification {
#define NOTIFICATION(name, e) kN##e,
#include "link/notifications.def"
#undef NOTIFICATION
    kNUnknown
};

// The name table (`valid_msgs`) and the number of a name (kNUnknown when
// it is not in the table).
extern const char *const valid_msgs[kNUnknown];
int notification_number(const char *name);
