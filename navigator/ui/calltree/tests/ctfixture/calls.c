/* A small program for the call-tree window's tests: compute calls three
   functions, two of them share a callee, one calls itself. */
int leaf(int x) { return x + 1; }
int twice(int x) { return leaf(x) * 2; }
int other(int x) { return leaf(x) - 1; }
int fact(int n) { return n <= 1 ? 1 : n * fact(n - 1); }
int compute(int x) { return twice(x) + other(x) + fact(x); }
int main(void) { return compute(3); }
