#include "shape.h"

Shape::Shape() : sides(0), colour(RED) {}
Shape::~Shape() {}
int Shape::area() const { return 0; }

Square::Square(int s) : side(s) { sides = 4; }
int Square::area() const { return side * side; }

// The module's own enumeration, constant and macro.
enum Finish { MATT, GLOSS };
const int COATS = 2;
#define SHAPE_CC_BUILD 1
