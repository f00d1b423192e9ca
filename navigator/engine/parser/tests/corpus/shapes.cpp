/*
 * Builds shapes and draws them through a Canvas reference, with main() as a small demonstration. A
 * Keeper passes the polygon to paint(), whose virtual call reaches Polygon::draw(). The base
 * constructor and destructor adjust the shared count.
 */
#include "shapes.h"

int Shape::count = 0;

Point::Point() : px(0), py(0) {
}

Point::Point(int x, int y) : px(x), py(y) {
}

Point &Point::operator+=(const Point &other) {
    px += other.px;
    py += other.py;
    return *this;
}

Shape::Shape(const char *name) : label(name) {
    count++;
}

Shape::~Shape() {
    count--;
}

long Shape::area() const {
    return 0;
}

Circle::Circle(const Point &centre, int radius) : Shape("circle"), middle(centre), r(radius) {
}

void Circle::draw(Canvas &c) const {
    c.plot(middle.x(), middle.y());
    c.line(middle, middle);
}

long Circle::area() const {
    // Integer arithmetic with 3 for pi: radius 2 gives 12.
    return 3 * SQUARE(r);
}

Polygon::Polygon() : Shape("polygon"), used(0) {
}

Polygon::~Polygon() {
}

void Polygon::add(const Point &p) {
    // Once 16 points are stored, further ones are dropped silently.
    if (used < MAX_POINTS)
        points[used++] = p;
}

void Polygon::draw(Canvas &c) const {
    int i;
    // Starts at 1 to pair each point with its predecessor; a single point draws nothing.
    for (i = 1; i < used; i++)
        c.line(points[i - 1], points[i]);
}

static void paint(Shape *s, Canvas *c) {
    s->draw(*c);
}

int main() {
    Canvas canvas(80, 24);
    Point origin;
    Polygon *poly = new Polygon();
    Keeper<Shape> keeper;
    poly->add(origin);
    keeper.keep(poly);
    paint(keeper.get(), &canvas);
    delete poly;
    return 0;
}
