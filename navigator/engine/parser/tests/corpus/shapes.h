/* Shapes of a small drawing program. */
#ifndef SHAPES_H
#define SHAPES_H

#define MAX_POINTS 16
/* The parentheses make SQUARE(1 + 2) 9, but the argument is evaluated twice, so it must have no
   side effects. */
#define SQUARE(x) ((x) * (x))

class Point {
public:
    Point();
    Point(int x, int y);
    int x() const { return px; }
    int y() const { return py; }
    Point &operator+=(const Point &other);
private:
    int px, py;
};

/* Declared early because Shape::draw() names it by reference before its definition. */
class Canvas;

class Shape {
public:
    Shape(const char *name);
    virtual ~Shape();
    virtual void draw(Canvas &c) const = 0;
    virtual long area() const;
    const char *name() const { return label; }
protected:
    /* Only the pointer is kept, so the string must outlive the shape; Circle and Polygon pass
       literals. */
    const char *label;
    static int count;
};

class Circle : public Shape {
public:
    Circle(const Point &centre, int radius);
    void draw(Canvas &c) const;
    long area() const;
private:
    Point middle;
    int r;
};

class Polygon : public Shape {
public:
    Polygon();
    ~Polygon();
    void add(const Point &p);
    void draw(Canvas &c) const;
private:
    /* Only the first `used` entries have been added. */
    Point points[MAX_POINTS];
    int used;
};

class Canvas {
public:
    Canvas(int width, int height);
    void plot(int x, int y);
    void line(const Point &from, const Point &to);
    int width() const { return w; }
private:
    int w, h;
    char *cells;
};

template <class T> class Keeper {
public:
    Keeper() : item(0) {}
    /* Takes no ownership: the previous pointer is replaced without being deleted. */
    void keep(T *t) { item = t; }
    T *get() const { return item; }
private:
    T *item;
};

#endif
