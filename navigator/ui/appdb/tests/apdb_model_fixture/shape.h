#ifndef SHAPE_H
#define SHAPE_H

enum Colour { RED, GREEN };
const int MAX_SIDES = 8;
#define SHAPE_VERSION 2

class Shape {
public:
    Shape();
    virtual ~Shape();
    virtual int area() const;
protected:
    int sides;
private:
    Colour colour;
};

class Square : public Shape {
public:
    explicit Square(int s);   // the parameter named as in the definition
    int area() const;
private:
    int side;
};

// A class with its own enumeration and constants.
class Palette {
public:
    enum Tone { LIGHT, DARK };
    static const int SLOTS = 3;
    Tone tone;
};

// Bases that are not public: Box derives from Hinge protected and from
// Palette private.
class Hinge {
public:
    int pin;
};

class Box : protected Hinge, private Palette {
protected:
    int lid;
};

#endif
