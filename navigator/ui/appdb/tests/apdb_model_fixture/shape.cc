#include "shape.h"

Shape::Shape() : sides(0), colour(RED) {}
Shape::~Shape() {}
int Shape::area() const { return 0; }

Square::Square(int s) : side(s) { sides = 4; }
int Square::area() const { return side * side; }
