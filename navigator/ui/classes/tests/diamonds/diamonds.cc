/*
 * Holds the one destructor body the header leaves undefined.
 */
#include "diamonds.h"

// Destructors of derived classes call this, so it needs a body.
Root::~Root() {}
