/*
 * Exits 0 only when area() dispatches to Square through a Shape reference: 3 * 3 = 9, not Shape's
 * 0.
 */
#include "shape.h"

static int total(const Shape &s) { return s.area(); }

int main() {
    Square sq(3);
    return total(sq) == 9 ? 0 : 1;
}
