// The request handlers that the request Parts will provide. Until then each
// leaves the reply number as the request's, which the reply table lacks,
// so the navigator is answered "error" with the internal-error text.
#include "engine.h"

#define PENDING(decl) void Control::decl {}
#include "pending.def"
#undef PENDING
