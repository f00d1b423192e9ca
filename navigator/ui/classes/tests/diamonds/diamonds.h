// Class shapes the lattice must lay out: virtual and plain diamonds, a
// chain deeper than the layout's first fifteen columns, a class whose
// bases lie five levels apart, and a class on its own.
#ifndef DIAMONDS_H
#define DIAMONDS_H

class Root {
public:
    virtual ~Root();
    int r;
};

class Left : public virtual Root {
public:
    int l;
};

class Right : public virtual Root {
public:
    int rt;
};

class Join : public Left, public Right {
public:
    int j;
};

class Deep1 : public Join {
public:
    int d1;
};
class Deep2 : public Deep1 {
public:
    int d2;
};
class Deep3 : public Deep2 {
public:
    int d3;
};
class Deep4 : public Deep3 {
public:
    int d4;
};
class Deep5 : public Deep4 {
public:
    int d5;
};
class Deep6 : public Deep5 {
public:
    int d6;
};
class Deep7 : public Deep6 {
public:
    int d7;
};
class Deep8 : public Deep7 {
public:
    int d8;
};
class Deep9 : public Deep8 {
public:
    int d9;
};
class Deep10 : public Deep9 {
public:
    int d10;
};
class Deep11 : public Deep10 {
public:
    int d11;
};
class Deep12 : public Deep11 {
public:
    int d12;
};
class Deep13 : public Deep12 {
public:
    int d13;
};
class Deep14 : public Deep13 {
public:
    int d14;
};
class Deep15 : public Deep14 {
public:
    int d15;
};
class Deep16 : public Deep15 {
public:
    int d16;
};

class Side {
public:
    int s;
};

class Mixed : public Deep2, public Side {
public:
    int m;
};

class Plain {
public:
    int p;
};

class PlainA : public Plain {
public:
    int a;
};

class PlainB : public Plain {
public:
    int b;
};

class PlainJoin : public PlainA, public PlainB {
public:
    int pj;
};

class Lone {
public:
    int lone;
};

#endif
