// The request payload tokeniser: fields ended by a separator character,
// converted and stored in one call, and the small helpers beside it.
#pragma once


#include <cstddef>

class GString;
class StrList;
class Darray;

// Field types of Sparse::set_tokens.
enum FieldType { XST = 0, XIT = 1, XPT = 2, XLST = 3, XLT = 4, XLISTT = 5, XLGST = 6 };

// One (type, destination) pair of set_tokens.
struct Token {
    int type;
    void *dest;
};

class Sparse {
public:
    explicit Sparse(char *text);
    char *first(const char *separators);
    char *next(const char *separators);
    char *next(int n);
    char stop() const { return cD; }
    void inc();
    char *current() const { return currD; }
    void set_current(char *position);
    // Splits the text from its start and stores field i by tokens[i];
    // answers the number of fields stored.
    int set_tokens(const char *separators, const Token *tokens, int count);
    template <class... T> int tokens(const char *separators, T... pairs)
    {
        const Token list[] = {pairs...};
        return set_tokens(separators, list, int(sizeof...(T)));
    }

private:
    char *lastD;
    char *currD;
    char *start_;
    char *end_;
    char cD = 0;
};

class OStack {
public:
    explicit OStack(int n);
    ~OStack();
    int push(void *p);
    int pop();
    void *value(int i) const;
    int depth() const { return depth_; }
    int empty() const { return depth_ == 0; }
    int high_water() const { return high_; }

private:
    int depth_ = 0;
    Darray *array_;
    int high_;
};

// Writes "%06.6d;" text ";" and one spare byte at *position and moves it
// past them; at most `room` bytes are used (the text is cut to fit).
void add_lp_string(char **position, size_t room, const char *format, ...) __attribute__((format(printf, 3, 4)));
void add_lp_string(char **position, size_t room, const GString *text);
