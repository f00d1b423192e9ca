// Later C++ as real projects write it: each small text is one form the
// parser once lost (the class, its members or the rest of the file), with
// the records it must give and the misreadings it must not.
#include "parsertest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace parsertest;

namespace {

// One row of the test tables. The rows are filled by position with braces, so the order of the
// fields is part of each table: a row that names an extension must also write its absent list, as
// an empty pair of braces where it has nothing to forbid. A field put anywhere but at the end
// would shift the meaning of the rows already written.
struct Case {
    // Printed at the head of each failure message. The rows of a table share the same few EXPECT
    // lines, so the file and line gtest reports do not tell which row failed; this text does.
    const char *what;
    const char *text;
    std::vector<const char *> present;  // records that must be there (prefix of a line)
    // A short prefix forbids a whole kind of record: "impl" alone rules out any free function with
    // a body, yet lets "minline" and "mimpl" pass, since those begin with another letter. A
    // trailing space narrows a prefix to one name: "call t " refuses a call of t but not one of
    // take.
    std::vector<const char *> absent;   // prefixes no record may have
    // Handed to parse_text with the text. The default keeps most rows to four fields; a row that
    // has to be read as a header gives ".h" instead. A struct with such a default can be filled
    // from braces as an aggregate only from C++14 on.
    const char *ext = ".cpp";           // the file's extension
};

// Tells whether at least one record begins with p. Neither the position nor the number of matches
// counts, so the tables say nothing about the order of records or about duplicates. With no
// records at all the answer is false, which satisfies every absent check; it is the present list,
// filled in each row, that catches a parse which gave nothing.
bool has_prefix(const std::vector<std::string> &calls, const std::string &p)
{
    return std::any_of(calls.begin(), calls.end(), [&](const std::string &c) { return c.rfind(p, 0) == 0; });
}

// Lays out the records for a failure message, in the order the builder received them. Seeing them
// all is usually what explains a failure: a lost function often turns up under another kind, such
// as a "minline" of a class that was never closed.
std::string dump(const std::vector<std::string> &calls)
{
    std::string s;
    // Each record gets a line of its own, indented by two spaces to stand apart from the message
    // above it. An empty list gives an empty string, so a message that ends right after "in" means
    // that nothing was recorded.
    for (const std::string &c : calls)
        s += "  " + c + "\n";
    return s;
}

// One text read with no parse error, with the records it must give and
// none of those it must not.
void expect_read_without_an_error(const Case &c)
{
    // Has to run before the parse, because the check after it reads what errors() gathered
    // meanwhile. It is called again for each row, while the tests that use this function clear
    // error_hook themselves once their last row is done.
    collect_errors();
    // Built anew for each text, so a record left by an earlier row can neither satisfy a present
    // prefix nor trip an absent one here.
    RecordingBuilder b;
    parse_text(c.text, c.ext, &b);
    // The records alone would not do: the parser can recover from a syntax error and still give
    // each expected one, as rows of the larger table show. Taking messages[0] is sound although
    // the list is normally empty, because gtest evaluates what is streamed after EXPECT_TRUE only
    // when the check fails, and it fails only when there is a first message.
    EXPECT_TRUE(errors().messages.empty()) << c.what << ": " << errors().messages[0];
    // EXPECT rather than ASSERT lets one run report every missing record of the row. It also never
    // leaves the function early, so the absent list is still checked after a miss.
    for (const char *p : c.present)
        EXPECT_TRUE(has_prefix(b.calls, p)) << c.what << ": no \"" << p << "\" in\n" << dump(b.calls);
    // These guard against misreadings that add a record instead of losing one, which the present
    // list cannot notice. A typedef's cast Diff(0x01b21dd2) taken for a call would leave all the
    // wanted records in place and show only here, as "call Diff".
    for (const char *p : c.absent)
        EXPECT_FALSE(has_prefix(b.calls, p)) << c.what << ": \"" << p << "\" in\n" << dump(b.calls);
}

// Reading the prefixes: "class" stands for struct too, "mdecl" is a member function only declared,
// "minline" one with its body in the class, "mimpl" one defined outside it, "impl" a free function
// with a body. The number after a base or member function is its access: 0 public, 1 protected, 2
// private. So struct E : Base<int>, private virtual Other<A, B> gives "base E : Base<int> 0" and
// "base E : Other<A, B> 2", and SetUp() under protected: ends in 1. Without a label a class's
// member gets 2, as a() of K does, and a struct's gets 0.
const Case cases[] = {
    {"unknown base", "class A : public Unknown {\npublic:\n  void f();\n};\n",
     {"class A line 1", "base A : Unknown 0", "mdecl A f() 0"}, {"impl", "decl Unknown"}},
    {"qualified base defined in the file",
     "namespace ns { class Base { }; }\nclass B : public ns::Base {\n  int x;\n};\n",
     {"class Base line 1", "class B line 2", "base B : ns::Base 0", "member B x"}, {"impl"}},
    {"qualified base from elsewhere", "class D : public testing::Test {\nprotected:\n  void SetUp() { }\n};\n",
     {"class D line 1", "base D : testing::Test 0", "minline D SetUp() 1"}, {"impl", "decl ::Test", "impl ::Test"}},
    {"template instance and several bases",
     "template <class T> class Base { };\nstruct E : Base<int>, private virtual Other<A, B> { void g(); };\n",
     {"class E line 2", "base E : Base<int> 0", "base E : Other<A, B> 2", "mdecl E g() 0"}, {"impl"}},
    {"template class", "template <class E> class Q {\npublic:\n  E get() { return e_; }\n  E e_;\n};\n",
     {"class Q line 1", "minline Q get() 0", "member Q e_"}, {"impl get"}},
    {"typename parameters and a variadic template",
     "template <typename T, typename... Rest> struct Tup {\n  void put(T t, Rest... r);\n};\n",
     {"class Tup line 1", "mdecl Tup put("}, {"impl"}},
    {"const override member",
     "class Base { public: virtual int f() const; };\n"
     "class Der : public Base {\npublic:\n  int f() const override { return 1; }\n  void g() final;\n};\n",
     {"class Der line 2", "minline Der f() 0", "mdecl Der g() 0"}, {"impl override", "impl f"}},
    {"constructor initialisers with nullptr and braces",
     "class Node {\n  Node() : next_(nullptr), count_{0} { }\n  Node *next_;\n  int count_;\n};\n",
     {"class Node line 1", "minline Node Node() ", "member Node next_", "member Node count_"},
     {"impl next_", "impl count_", "impl Node"}},
    {"defaulted and deleted members",
     "struct S {\n  S() = default;\n  S(const S &) = delete;\n  ~S() noexcept;\n  void h();\n};\n",
     {"class S line 1", "mdecl S S() 0", "mdecl S ~S() 0", "mdecl S h() 0"}, {"impl"}},
    {"scoped enumeration and alias",
     "enum class Color : unsigned char { red, green };\nusing Id = int;\nId next(Id x) { return x; }\n",
     {"enum Color", "impl next(Id x) line 3"}, {}},
    {"attributes, constexpr, noexcept and rvalue references",
     "[[nodiscard]] constexpr int k() noexcept { return 1; }\n"
     "void take(int &&v) { }\n"
     "void __attribute__((unused)) quiet() { }\n",
     {"impl k() line 1", "impl take(int &&v) line 2", "impl quiet() line 3"}, {}},
    {"a pack keeps its \"...\", named or not",
     "template <typename... A> void fwd(A...);\ntemplate <typename... A> void fwd(A... a) { }\n"
     "struct S {\n  template <typename... A> void m(int n, A &&...);\n};\n"
     "void after() { }\n",
     {"impl fwd(A ...a) line 2", "mdecl S m(int n,A &&...) 0 line 4", "impl after() line 6"},
     {}},
    {"overloads on a reference and an rvalue reference are two functions",
     "struct T { int v; };\nvoid take(T &t) { }\nvoid take(T &&t) { }\n"
     "struct B {\n  B(B &&o);\n  B &operator=(B &&o);\n  operator T &&();\n};\nvoid after() { }\n",
     {"impl take(T &t) line 2", "impl take(T &&t) line 3", "mdecl B B(B &&o) 0", "mdecl B operator =(B &&o) 0",
      "mdecl B operator T&() 0", "impl after() line 9"},
     {}},
    {"lambda inside a body keeps the rest of the body",
     "int apply() {\n  auto sq = [&](int v) { return v * v; };\n  return twice(sq(3));\n}\n",
     {"impl apply() line 1", "call twice ("}, {}},
    {"calls inside a lambda are the enclosing function's",
     "struct Reg { static void add(int); };\nint keep(int);\nvoid walk(int n) {\n"
     "  auto each = [&](int v) {\n    keep(v);\n    ns::flush(v);\n    Reg::add(v);\n    obj.skip(v);\n"
     "    Thing t(v);\n  };\n  each(n);\n}\n",
     {"impl walk(int n) line 3", "call keep () line 5", "call ::flush () line 6", "call Reg::add () line 7"},
     // "each" is a local: a call through it is none of a function "each".
     {"call skip", "call t ", "call obj", "call each"}},
    {"declarations in conditions",
     "struct Foo { int n; };\nFoo *find(int);\nvoid f(int n) {\n"
     "  for (int i = 0; Foo *p = find(i); ++i) use(p);\n"
     "  if (Foo *q = find(n)) use(q);\n  while (int k = next()) take(k);\n"
     "  switch (int c = code()) { default: take(c); }\n}\nvoid after() { }\n",
     {"impl f(int n) line 3", "call use (p) line 4", "call use (q) line 5", "call take (k) line 6",
      "call take (c) line 7", "impl after() line 9"},
     {}},
    {"specialisations of templates declared elsewhere",
     "template <typename... T> class Tuple { };\nnamespace std {\ntemplate <typename... Ts>\n"
     "struct tuple_size<Tuple<Ts...> > { static const int value = 1; };\n}\n"
     "template <typename T> struct known { };\ntemplate <typename... Ts>\nstruct known<Tuple<Ts...> > { int k; };\n"
     "template <>\nstruct other<int> { int k; };\n"
     "void after() { }\n",
     {"class tuple_size<Tuple<Ts>> line 4", "class known<Tuple<Ts>> line 8", "member other<int> k",
      "impl after() line 11"},
     {"impl tuple_size", "impl other"}},
    {"operators returning the class template's parameter after a member template",
     "template <class T>\nclass Sp {\npublic:\n  template <class U>\n  Sp(const Sp<U> &o) { }\n"
     "  T *operator->() { return 0; }\n  T &operator*() { return *operator->(); }\n  int id() const { return 1; }\n};\n",
     {"minline Sp operator ->() 0 line 6", "minline Sp operator *() 0 line 7", "minline Sp id() 0 line 8"},
     {"impl id", "impl operator"}},
    {"conversion operators keep their qualifiers",
     "class Str {\npublic:\n  operator const char *() const { return 0; }\n  operator char *();\n};\n"
     "Str::operator char *() { return 0; }\n",
     {"minline Str operator const char*() 0 line 3", "mdecl Str operator char*() 0 line 4",
      "mimpl Str operator char*() line 6"},
     {"minline Str operator char*"}},
    {"nested class defined outside its class",
     "class VObject { };\nclass Mgr {\n  class Holder;\n};\nclass Mgr::Holder : public VObject {\npublic:\n"
     "  explicit Holder(int *v) : view(v) {}\n  int *view;\n};\nvoid after() { }\n",
     {"class Holder line 5", "base Holder : VObject 0", "minline Holder Holder(int *v) 0 line 7",
      "member Holder view", "impl after() line 10"},
     {"impl VObject", "impl Holder", "impl ::Holder"}},
    {"a variable of an elaborated type with braces in a body",
     "int resolve(const char *host) {\n  struct addrinfo hints {};\n  hints.family = 2;\n"
     "  return lookup(host, &hints);\n}\nint after(int v) { return v; }\n",
     {"impl resolve(const char *host) line 1", "call lookup (host,", "impl after(int v) line 6"},
     {"class hints", "class addrinfo"}},
    {"qualified calls", "namespace a { namespace b { int f(int); } }\nvoid g(int y) {\n  a::b::f(y);\n  std::sort(p, q);\n}\n",
     {"impl g(int y) line 2", "call ::f (y) line 3", "call ::sort (p,q) line 4"}, {"impl f", "impl sort", "impl ::"}},
    {"global call is not a definition",
     "void path() {\n  ::reverse(best.begin(), best.end());\n}\nvoid after() { }\n",
     {"impl path() line 1", "call ::reverse (", "impl after() line 4"}, {"impl ::reverse", "impl reverse"}},
    {"a bad member loses only itself",
     "class K {\n  void a();\n  int x = @bad;\n  void b();\n};\nvoid later() { }\n",
     {"class K line 1", "mdecl K a() 2", "mdecl K b() 2", "impl later() line 6"}, {}},
    {"namespace-qualified types",
     "namespace testing { class Message { }; }\n"
     "class RE {\npublic:\n  RE(const ::std::string &regex) { }\n  std::vector<std::string> args_;\n"
     "  ::testing::Message m_;\n  void set(std::string *out);\n};\n",
     {"class RE line 2", "minline RE RE(", "member RE args_", "member RE m_", "mdecl RE set("}, {"impl"}},
    {"unknown type names", "class Holder {\n  string name_;\n  Widget *w_;\n  void set(string s);\n};\n",
     {"class Holder line 1", "member Holder name_", "mdecl Holder set("}, {}},
    {"unknown type after a declaration specifier",
     "inline FILE* open_log(const char* path, const FILE* s) { return fopen(path); }\n"
     "static Widget &make() { return *w; }\n",
     {"impl open_log(const char *path,const FILE *s) line 1", "impl make() line 2"}, {}},
    {"new of an unknown or qualified type",
     "class Message {\n  Message() : ss_(new ::std::stringstream) { }\n  void g();\n};\n"
     "void f() {\n  Widget *w = new Widget(3);\n  go(w);\n}\n",
     {"minline Message Message() ", "mdecl Message g() ", "impl f() line 5", "call go (w) line 7"}, {}},
    {"specialisation on a constant",
     "template <int N> class Size { };\ntemplate <>\nclass Size<4> {\n  void f() { }\n};\nvoid after() { }\n",
     {"class Size<4> line 3", "minline Size<4> f() ", "impl after() line 6"}, {}},
    {"a header read on its own is C++",
     "namespace ui {\ntemplate <class T> class Panel {\n  void draw() { }\n};\n}\n",
     {"class Panel line 2", "minline Panel draw() "}, {"impl ui", "impl draw"}, ".h"},
    {"typedef of a qualified or unknown type",
     "class Message {\n  typedef std::ostream &(*Manip)(std::ostream &);\n  typedef string Name;\n"
     "  Message(const Message &m) : ss_(new ::std::stringstream) { }\n  Name name() const;\n};\n",
     {"class Message line 1", "minline Message Message(const Message &m) ", "mdecl Message name() "}, {}},
    {"member templates",
     "struct AnyEq {\n  template <typename A, typename B>\n  bool operator()(const A &a, const B &b) const {\n"
     "    return a == b;\n  }\n};\n"
     "class M {\n  template <typename T> void g(const T &x) { }\n  template <class U> friend class V;\n"
     "  template <class U> struct In { int x; };\n  void last();\n};\n",
     {"minline AnyEq operator ()(const A &a,const B &b) ", "minline M g(const T &x) ", "class In line 10",
      "mdecl M last() "},
     {}},
    {"default member initialisers",
     "struct P {\n  int a = -1;\n  long b = 1;\n  int d = (1), e = f(2, 3);\n  void last();\n};\n",
     {"member P a [int]", "member P b [long]", "member P d [int]", "member P e [int]", "mdecl P last() "}, {}},
    {"unnamed parameters of unknown types",
     "class V {\n  virtual void dump(FILE *) { }\n  void f(const Widget &, int);\n};\n",
     {"minline V dump(FILE*) ", "mdecl V f(const Widget&,int) "}, {}},
    {"template parameter defaults and unnamed parameters",
     "template <class T> class Sp {\n"
     "  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>\n"
     "  Sp(const Sp<U> &o) : id_(o.id()) { }\n  void set() { }\n};\n"
     "template <typename M, typename = typename std::remove_reference<M>::type, int N = 3>\nvoid f(M m) { }\n",
     {"minline Sp Sp(const Sp<U> &o) ", "minline Sp set() ", "impl f(M m) line 7"}, {}},
    {"unknown parameter types before * or & in declarators",
     "class MR {\n  void store(FILE *file) const { fprintf(file, \"x\"); }\n  void g(Widget &w, Thing *t);\n};\n"
     "void MR::g(Widget &w, Thing *t) { int x = f(a * b); }\nnamespace n { void h(FILE *f) { } }\n",
     {"minline MR store(FILE *file) ", "mdecl MR g(Widget &w,Thing *t) ", "mimpl MR g(Widget &w,Thing *t) line 5",
      "call f (", "impl h(FILE *f) line 6"},
     {}},
    {"calls through this, and a namespace's call beside a member of its name",
     "class FP {\n  bool a() const;\n  bool b() const;\n  const std::string &string() const;\n};\n"
     "bool FP::a() const {\n  if (!this->b()) return false;\n  std::string s = std::string(\"x\");\n  return true;\n}\n",
     {"call FP::b () line 7", "call ::string () line 8"}, {"call string", "call FP::string"}},
    {"template parameters of every form",
     "template <size_t... Is>\nstruct IndexSequence {\n  using type = IndexSequence;\n};\n"
     "template <size_t>\nstruct Ignore {\n  Ignore(...);\n};\ntemplate <typename>\nstruct Elem;\n"
     "template <template <typename T> class Tmpl>\n"
     "struct TemplateSel { template <typename T> struct Bind { typedef Tmpl<T> type; }; };\n"
     "template <class T, int N = 3, typename = void> class Q { T get() { return t_; } T t_; int a[N]; };\n"
     "struct After { };\n",
     {"class IndexSequence line 2", "class Ignore line 6", "class TemplateSel line 12", "class Bind line 12",
      "minline Q get() ", "member Q a [int]", "class After line 14"},
     {}},
    {"a member type of an unknown class in a body",
     "void f(std::string str) {\n  std::string::iterator it = str.end();\n  g(it);\n}\n",
     {"impl f(", "call g (it) line 3"}, {}},
    {"a class specialised on a template instance, nested in a template",
     "template <typename... T>\nclass CPG : public PGI<std::tuple<T...>> {\n public:\n  void Begin() const override;\n"
     " private:\n  template <class I>\n  class IteratorImpl;\n  template <size_t... I>\n"
     "  class IteratorImpl<IndexSequence<I...>> : public PII<ParamType> {\n   public:\n"
     "    ~IteratorImpl() override {}\n    void Advance() override { ++a; }\n  };\n  int x_;\n};\n"
     "void after() { }\n",
     {"class IteratorImpl<IndexSequence<I>> line 9", "minline IteratorImpl<IndexSequence<I>> Advance() ",
      "member CPG x_ ", "impl after() line 16"},
     {"minline ? "}},
    {"a variadic class whose constructor initialises its pack of bases is closed",
     "template <typename D, size_t I> struct ElemBase;\n"
     "template <size_t... Idx, typename... T>\nstruct Tuple : ElemBase<Tuple<T...>, Idx>... {\n"
     "  template <typename... A>\n  explicit Tuple(Tag, A&&... a) : ElemBase<Tuple<T...>, Idx>(Tag{}, fwd(a))... {}\n"
     "  int size() const { return sizeof...(T); }\n};\nconstexpr bool later() { return true; }\n",
     {"minline Tuple Tuple(Tag,A &&...a) ", "minline Tuple size() ", "impl later() line 8"}, {"minline Tuple later"}},
    {"template bases and unnamed parameters of unknown types in constructor initialisers",
     "template <class T, int N> class Base { };\n"
     "class C : public Base<C, 2> {\n  C(Widget, int n) : Base<C, 2>(n), n_(n) { }\n  void g();\n  int n_;\n};\n",
     {"minline C C(Widget,int n) ", "mdecl C g() ", "member C n_ "}, {"impl"}},
    {"trailing return types",
     "auto twice(int x) -> int { return 2 * x; }\n"
     "struct S {\n  auto get() const -> decltype(v_) { return v_; }\n  auto put(int v) -> void;\n  int v_;\n};\n"
     "auto S::put(int v) -> void { v_ = v; }\n",
     {"impl twice(int x) line 1", "minline S get() ", "mdecl S put(int v) ", "member S v_ ",
      "mimpl S put(int v) line 7"},
     {"impl decltype", "call decltype"}},
    {"\">>\" closing two template argument lists",
     "template <class T> class Box { };\ntemplate <class T> class Ptr { };\n"
     "class H {\n  Ptr<Box<int>> a_;\n  const Ptr<const Box<H>> *b_;\n  void g();\n};\n",
     {"member H a_ ", "member H b_ ", "mdecl H g() "}, {}},
    {"function template arguments and casts in bodies",
     "class It {\n  template <int I> void adv() { }\n  void step() {\n    adv<3>();\n"
     "    int n = static_cast<Box<int>>(m).size();\n    take(std::get<sizeof...(T) - 1>(t_));\n  }\n"
     "  void last() { }\n};\n",
     {"minline It step() ", "call adv () line 4", "call take (", "minline It last() "}, {"minline ? ", "impl"}},
    {"range for, functional casts and typename before an unqualified name",
     "template <class T> struct C {\n  typedef typename ::std::vector<T> List;\n  int count() const { return int(v_.size()) + tally(v_); }\n"
     "  void each() { for (auto &x : v_) use(x); }\n  typename ::std::vector<T> v_;\n};\nvoid after() { }\n",
     {"minline C count() ", "call tally (v_) line 3", "minline C each() ", "call use (x) line 4", "member C v_ ",
      "impl after() line 7"},
     {"impl count", "impl each"}},
    {"unknown types of members and results before a declarator",
     "class V {\n public:\n  Display *display() const { return d_; }\n  Sp<Thread> thread(Sp<Item> i, int n);\n"
     "  std::string operator()(const Info<T> &i) const { return s_; }\n  Display *d_ = nullptr;\n};\n"
     "Display *open_display(int n) { return 0; }\n",
     {"minline V display() ", "mdecl V thread(Sp<Item> i,int n) ", "minline V operator ()(const Info<T> &i) ",
      "member V d_ [Display]", "impl open_display(int n) line 8"},
     {"impl display", "impl operator"}},
    {"a statement starting with a temporary whose member is used",
     "class Log {\n public:\n  Log(int s, int l);\n  int &stream();\n};\n"
     "void check(int a) {\n  if (a) ; else Log(3, __LINE__).stream() << a;\n  after(a);\n}\n",
     {"impl check(int a) line 6", "call after (a) line 8"}, {}},
    {"an enumeration named as a type elsewhere, an alias template and const template arguments",
     "typedef int Type;\ntemplate <class T> using Info = Base<T>;\n"
     "template <class T> class R {\n  enum Type { a, b };\n  std::unique_ptr<const T> v_;\n  Info<T> *get(int n);\n};\n",
     {"enum Type line 4", "member R v_ ", "mdecl R get(int n) "}, {"const v_"}},
    {"casts to unknown types and braced values in bodies",
     "class Agent {\n  int put(int a) {\n    xfree((proc_t)xdr_info, (char *)&a);\n    return (int)a;\n  }\n"
     "  int set(Pair &p) {\n    p = {a_, 2};\n    show({1, 2});\n    return {};\n  }\n  void last();\n  int a_;\n};\n",
     {"minline Agent put(int a) ", "call xfree (", "minline Agent set(Pair &p) ", "call show (", "mdecl Agent last() ",
      "member Agent a_ "},
     {"impl"}},
    {"unnamed parameters of unknown types in a free function",
     "void on_input(XtPointer, int *, XtInputId *) { go(); }\nint loaded(void *data, va_list) { return 0; }\n",
     {"impl on_input(XtPointer,int*,XtInputId*) line 1", "impl loaded(void *data,va_list) line 2"}, {}},
    {"an operator called by name and a template's address",
     "class Thing;\nclass H {\n  Thing *get(Box &c) {\n    if (Thing *t = find(c))\n      return t;\n"
     "    fetch(&make<Thing>);\n    c.operator->();\n    return done(c);\n  }\n  void last();\n};\n",
     {"minline H get(Box &c) ", "call find (c) line 4", "call fetch (", "call done (c) line 8", "mdecl H last() "},
     {"impl"}},
    {"variadic macros: rows of a table and arguments passed on",
     "#define ROW(number, id, ...) inline constexpr int id = number;\n#define TABLE(X) X(1, One, \"one\", A, B) X(2, Two)\n"
     "TABLE(ROW)\nint before(int v) { return v; }\n#define CALL(f, ...) f(__VA_ARGS__)\n#define NONE(...) go()\n"
     "void g(int a, int b) {\n  CALL(put, a, b);\n  CALL(put);\n  NONE();\n}\n",
     {"impl before(int v) line 4", "impl g(int a,int b) line 7", "call put (a,b) line 8", "call put () line 9",
      "call go () line 10"},
     {"impl ROW", "impl TABLE", "call CALL", "call NONE"}},
    {"an enumerator qualified by its enumeration in a constructor's initialisers",
     "enum class Kind : unsigned char { None, Symbol };\nclass Symbol {\n  Symbol(int k);\n  long id;\n  int kind;\n};\n"
     "Symbol::Symbol(int k) : id(give(this, Kind::Symbol)), kind(k) {\n  use(Kind::None);\n}\n"
     "int after(int v) { return v; }\n",
     {"mimpl Symbol Symbol(int k) line 7", "call give (,Symbol) line 7", "call use (None) line 8",
      "impl after(int v) line 10"},
     {"impl kind", "impl ::kind"}},
    // (A data member's class, "own_", comes from the program database, which
    // the recording builder does not keep.)
    {"member calls inside a lambda on objects the function knows",
     "class Obj {\npublic:\n  void go(int);\n};\nclass W {\n  Obj own_;\n  void run(Obj &o, Obj *p);\n  void tick();\n};\n"
     "void W::run(Obj &o, Obj *p) {\n  Obj local;\n  auto each = [&](int v) {\n    o.go(v);\n    p->go(v);\n"
     "    own_.go(v);\n    local.go(v);\n    this->tick();\n    stranger.skip(v);\n  };\n  each(1);\n}\n",
     {"mimpl W run(Obj &o,Obj *p) line 10", "call Obj::go () line 13", "call Obj::go () line 14",
      "call Obj::go () line 16", "call W::tick () line 17"},
     {"call skip", "call Obj::skip", "call stranger", "call W::skip", "call each"}},
    // An enumerator named like a type of another class ("QFile::Text"
    // beside "QAccessible::Text") is a syntax error in a condition; what
    // the error leaves of the body ends at the body's own "}", not at the
    // first "}" after it, so the rest of the body is no set of file-scope
    // declarations and the next functions are read as written.
    {"a syntax error before a block in a body",
     "struct Acc { enum Text { Name }; };\nstruct QFile { enum Mode { Text = 1 }; };\n"
     "void g() {\n  if (!f.open(QFile::Text)) {\n    if (x) { y(); }\n    return;\n  }\n  f.write(block);\n}\n"
     "void zz() { call(); }\nstruct After { void m() { w(); } };\n",
     {"impl g() line 3", "impl zz() line 10", "call call () line 10", "class After line 11", "minline After m() "},
     {"impl write", "decl write", "impl f.write", "call write"}},
    // A value's expression among a type's template arguments is one name
    // as written; the declaration holding it is kept.
    {"values' expressions among a parameter's template arguments",
     "template <bool B, class T> struct If { };\n"
     "struct R {\n  template <typename T>\n  R(const T &v, typename std::enable_if<!std::is_same<T, R>::value>::type * = 0);\n"
     "  void a(Pick<(N > 1)> p);\n  void b(Fix<-1, int> f);\n  void c(If<A || B, X<!C> > i);\n"
     "  void d(Eq<S == 2, (K < 3)> e);\n};\n",
     {"mdecl R R(const T &v,typename enable_if<!is_same<T, R>::value>::type*) 0 line 4",
      "mdecl R a(Pick<(N>1)> p) 0 line 5", "mdecl R b(Fix<-1, int> f) 0 line 6",
      "mdecl R c(If<A||B, X<!C>> i) 0 line 7", "mdecl R d(Eq<S==2, (K<3)> e) 0 line 8"},
     {}},
    {"a syntax error in a nested block",
     "void h() {\n  for (;;) {\n    x = ;\n    { inner(); }\n    after();\n  }\n  tail();\n}\nint next(int v) { return v; }\n",
     {"impl h() line 1", "call tail () line 7", "impl next(int v) line 9"}, {"impl tail", "decl tail", "impl after"}},
};

TEST(CxxParseModern, EachFormKeepsItsDeclarations)
{
    // The rows do not depend on one another: each is a complete small program with its own parse,
    // so rows can be added, moved or removed freely. A row that fails does not stop those after
    // it.
    for (const Case &c : cases) {
        // Lives for one row only. With a builder shared by the loop, the many rows that define
        // after() or a class S would answer for each other.
        RecordingBuilder b;
        // No result is looked at here; what the parse found is read back from b.calls. The
        // extension comes from the row, since one of them checks that a template class in a ".h"
        // text read by itself is still recorded as C++.
        parse_text(c.text, c.ext, &b);
        for (const char *p : c.present)
            EXPECT_TRUE(has_prefix(b.calls, p)) << c.what << ": no \"" << p << "\" in\n" << dump(b.calls);
        // Much of what is refused here is a name taken for something it is not. In "Node() :
        // next_(nullptr), count_{0} { }" an initialiser looks like the head of a function, hence
        // "impl next_" and "impl count_" are barred. In the lambda rows stranger.skip(v) must give
        // no call, as nothing is known of stranger, and each(1) must give none either, as each is
        // a local variable.
        for (const char *p : c.absent)
            EXPECT_FALSE(has_prefix(b.calls, p)) << c.what << ": \"" << p << "\" in\n" << dump(b.calls);
    }
}

// Names past the length a token holds in itself, many of them read ahead
// at once (a base clause, template arguments, a lambda's body read in one
// go) and more of them than the filter's store of long texts keeps before
// it is emptied: each record keeps its own name.
TEST(CxxParseModern, LongNamesKeepTheirTextsThroughTheLookAhead)
{
    // The suffix is 39 characters long, so even the shortest name built with it, "Base" plus the
    // suffix, has 43, and all the generated names pass the forty the text speaks of. Its leading
    // underscore matters as well: it ends the number before it, so "member_1_with..." is not a
    // prefix of "member_10_with..." and one name cannot stand in for another in the prefix test.
    const std::string pad = "_with_a_name_well_past_forty_characters";
    // Used both to write the source and to build the expected records, as is the lambda after it,
    // so the two sides cannot drift apart in spelling. Both lambdas hold pad by reference, which
    // is fine while they stay inside this function.
    auto member = [&](int i) { return "member_" + std::to_string(i) + pad; };
    // Called with i and i + 1 below, so for 200 members the numbers run from 0 to 200 and give 201
    // different type names. None of these types is declared in the text; the parser has to take
    // them as types from their place in the declaration.
    auto type = [&](int i) { return "Parameter_type_" + std::to_string(i) + pad; };
    // The whole program is gathered into one string and parsed in a single run. Split into several
    // parses, the names might never pile up far enough to empty the store while others are still
    // waiting to be used.
    std::ostringstream text;
    text << "class Base" << pad << " { };\n";
    // The base clause strings five long names together before the opening brace: the class, its
    // known base, and then a template instance within a template instance, of which neither Outer
    // nor Inner is declared. The closing ">>" must end both argument lists. If a text were
    // overwritten while later tokens were read, one base would come out under another's name.
    text << "class Derived" << pad << " : public Base" << pad << ", public Outer" << pad << "<Inner" << pad
         << "<int>> {\npublic:\n";
    // Each round writes two lines and brings in a new member, a new field and one more type. With
    // 200 members, 200 fields and 201 types the class body alone holds 601 different long names.
    // The loop that builds the expected records further down has to use the same bound.
    for (int i = 0; i < 200; ++i) {
        // Three long names in one declaration, the second parameter's type being the one the next
        // round uses for its first. Neighbouring members thus share a type but never the pair, so
        // a signature put together from the wrong texts does not match any expected record.
        text << "  void " << member(i) << "(" << type(i) << " *p, const " << type(i + 1) << " &q);\n";
        // Repeats the type of the member's first parameter just above, so that the same long
        // spelling comes up again as a field's type. Only the field's name is checked later, since
        // its expected prefix stops after it.
        text << "  " << type(i) << " field_" << i << pad << ";\n";
    }
    text << "};\n";
    // Opens a function and, within it, a lambda whose body will hold the first hundred calls. As
    // that body is read in one go, all its names are waiting at the same time before the first of
    // them is recorded.
    text << "void caller" << pad << "() {\n  auto f = [&]() {\n";
    // One hundred calls of different undeclared functions inside the lambda. They must be recorded
    // like calls of the enclosing function, each with its own name and not with that of the last
    // one read.
    for (int i = 0; i < 100; ++i)
        text << "    callee_" << i << pad << "(1);\n";
    text << "  };\n";
    // A second hundred calls, now after the lambda has been closed but still in the caller's body.
    // They show two things at once: that the rest of the body is not lost behind the lambda, and
    // that names read after the long look-ahead are right again.
    for (int i = 0; i < 100; ++i)
        text << "  after_" << i << pad << "(2);\n";
    text << "}\n";
    RecordingBuilder b;
    // The temporary string from str() lasts only until the end of this statement. The checks after
    // it do not need it, because b.calls holds records as std::string objects with their own text.
    // Syntax errors are not collected here; the records alone decide.
    parse_text(text.str(), ".cpp", &b);
    // The class as it stands in the records of its members, so that each expected member is tied
    // to it and a member filed under another class would not match.
    const std::string cls = "Derived" + pad;
    // The three records that come from the head of the class. Both bases end in 0 because both are
    // written public. The name of the second keeps its nested template arguments, with ">>"
    // unbroken, just as it was written in the text.
    std::vector<std::string> wanted = {"class " + cls + " line 2", "base " + cls + " : Base" + pad + " 0",
                                       "base " + cls + " : Outer" + pad + "<Inner" + pad + "<int>> 0"};
    // Covers the same 200 rounds that wrote the class. A smaller bound here would leave some names
    // unchecked without any failure; a larger one would ask for records that cannot exist.
    for (int i = 0; i < 200; ++i) {
        // The text has a comma and a space between the two parameters, while the record has the
        // comma alone, as in "*p,const ". That is how parameter lists are recorded in the tables
        // above too: f(const Widget &, int) is wanted as "f(const Widget&,int)". The final 0 is
        // the public access set by the label at the top of the class.
        wanted.push_back("mdecl " + cls + " " + member(i) + "(" + type(i) + " *p,const " + type(i + 1) + " &q) 0");
        wanted.push_back("member " + cls + " field_" + std::to_string(i) + pad);
    }
    // Adds the calls from both halves of the caller's body, those in the lambda and those behind
    // it. Together with the 3 records of the class head and the 400 of its members this makes 603
    // expected prefixes.
    for (int i = 0; i < 100; ++i) {
        // The trailing space closes the name, so a record that only begins with it is refused.
        // Nothing after the name is asked for, neither the arguments nor the line, which leaves
        // this test to the names alone.
        wanted.push_back("call callee_" + std::to_string(i) + pad + " ");
        wanted.push_back("call after_" + std::to_string(i) + pad + " ");
    }
    // Searches all the records for each wanted one, which is slow in principle but small at this
    // size. The costly part, the dump of every record, is built only for a check that fails, as
    // gtest does not evaluate the streamed text otherwise.
    for (const std::string &w : wanted)
        EXPECT_TRUE(has_prefix(b.calls, w)) << "no \"" << w << "\" in\n" << dump(b.calls);
}

}  // namespace

// Forms a library's headers use on nearly every page, each read without a
// parse error: a header read alone as a top file that errs is recorded
// again by its next includer, and that includer read again with it.
TEST(CxxParseModern, HeaderFormsReadWithoutAnError)
{
    // Each row gives ".h", so the texts are read as headers. Most put a plain class or member
    // after the delicate form, to show that reading went on normally. In the try block row,
    // release(p) in the handler must leave no call record, while get() and p_ behind it must still
    // be found as members of Shared. In the explicit specialisation row the function is wanted as
    // "impl swap(", without the template argument that follows its name in the text.
    const Case clean[] = {
        {"a class template's parameter after a member template",
         "template <class C>\nclass Ptr {\npublic:\n  template <class Other>\n  Ptr<Other> cast() const { return Ptr<Other>(); }\n"
         "  const C *operator->() const { return p_; }\n  operator const C *() const { return p_; }\n"
         "  bool isNull() const { return p_ == 0; }\nprivate:\n  C *p_;\n};\n",
         {"class Ptr line 2", "minline Ptr cast() 0", "minline Ptr isNull() 0", "member Ptr p_"},
         {},
         ".h"},
        {"a namespace-qualified return type before a known class",
         "namespace N {\nclass Thread {\npublic:\n  std::string name() const;\n  int id() const;\n};\n"
         "inline std::string Thread::name() const\n{\n  return std::string();\n}\n"
         "inline int Thread::id() const { return 1; }\n}\n",
         {"class Thread line 2", "mimpl Thread name() line 7", "mimpl Thread id() line 11"},
         {},
         ".h"},
        {"a class's member type before a member's or a parameter's name",
         "class Array {\npublic:\n  typedef int Ptr;\n  Array::Ptr get(Array::Ptr at) const;\n  int size() const;\n};\n"
         "class Line {\n  std::string::const_iterator it_;\n  int n_;\n};\n",
         {"class Array line 1", "mdecl Array get(", "mdecl Array size() 0", "class Line line 7", "member Line it_",
          "member Line n_"},
         {},
         ".h"},
        {"a constant as a class template's argument in a typedef",
         "typedef void *Handle;\ntemplate <class H, int T>\nclass Diag { public: int n; };\ntypedef Diag<Handle, 3> EnvDiag;\n"
         "class After {\npublic:\n  int g();\n};\n",
         {"class Diag line 3", "class After line 5", "mdecl After g() 0"},
         {},
         ".h"},
        {"a typedef's name as a template in a class template's arguments",
         "template <typename ch, typename tr>\nclass Buf {\npublic:\n  typedef tr char_traits;\n  int n;\n};\n"
         "typedef Buf<char, std::char_traits<char>> CharBuf;\nclass After {\npublic:\n  int g();\n};\n",
         {"class Buf line 2", "class After line 8", "mdecl After g() 0"},
         {},
         ".h"},
        {"a function template's explicit specialisation",
         "namespace P { class Session { public: void swap(Session &o); }; }\nnamespace std {\ntemplate <>\n"
         "inline void swap<P::Session>(P::Session &a, P::Session &b) noexcept\n{\n  a.swap(b);\n}\n}\n"
         "class After {\npublic:\n  int g();\n};\n",
         {"impl swap(", "class After line 9", "mdecl After g() 0"},
         {"impl swap<"},
         ".h"},
        {"a template's instance among a member's template arguments",
         "template <class K, class V, class M = Mutex>\nclass Cache {\npublic:\n"
         "  Event<const Args<K, V>, M> added;\n  Event<const K, M> removed;\n  int size() const;\n};\n",
         {"class Cache line 2", "member Cache added", "member Cache removed", "mdecl Cache size() 0"},
         {},
         ".h"},
        {"a typedef's member type as a parameter's type",
         "typedef std::vector<std::string> StringVec;\nclass Path {\n"
         "  static bool find(StringVec::const_iterator it, StringVec::const_iterator end);\n  int depth() const;\n};\n",
         {"class Path line 2", "mdecl Path find(", "mdecl Path depth()"},
         {},
         ".h"},
        {"typeid of a type in a member's body",
         "class Any {\npublic:\n  const std::type_info &type() const { return typeid(void); }\n"
         "  bool empty() const { return held() == 0; }\n  int held() const;\n};\n",
         {"class Any line 1", "minline Any type() 0", "minline Any empty() 0", "call held () line 4"},
         {},
         ".h"},
        {"a typedef's functional cast in a body",
         "class Stamp {\npublic:\n  typedef long long Diff;\n  Diff utc() const { return ts_ * 10 + (Diff(0x01b21dd2) << 32); }\n"
         "  Diff epoch() const { return conv(ts_); }\n  Diff conv(Diff d) const;\n  Diff ts_;\n};\n",
         {"class Stamp line 1", "minline Stamp utc() 0", "minline Stamp epoch() 0", "call conv (ts_) line 5"},
         {"call Stamp::Diff", "call Diff"},
         ".h"},
        {"a constructor's function try block",
         "template <class C>\nclass Shared {\npublic:\n  Shared(C *p)\n  try:\n    p_(p)\n  {\n  }\n"
         "  catch (...)\n  {\n    release(p);\n  }\n  C *get() const { return p_; }\nprivate:\n  C *p_;\n};\n",
         {"class Shared line 2", "minline Shared Shared(C *p) 0", "minline Shared get() 0", "member Shared p_"},
         {"call release"},
         ".h"},
    };
    // The helper uses only EXPECT checks and collects errors anew on each call, so every row runs
    // even after a failure and the line after the loop is always reached by a failed check.
    for (const Case &c : clean)
        expect_read_without_an_error(c);
    // The hook is global and outlives this test. Cleared here, it cannot go on taking the messages
    // of tests run later in the same program, among them those that parse broken text on purpose.
    error_hook = nullptr;
}

// Forms of a function's body the grammar does not know, each read into one
// it does by the token filter: as a syntax error each lost the statement's
// calls and every call and local of the body after it. Each case ends its
// body with "tail()", which must be recorded.
TEST(CxxParseModern, BodyFormsOnceRefusedKeepTheirCalls)
{
    // Rows check what a body's form means, not just that it was accepted. In "auto [a, b] =
    // spots(1)" the local a hides the member W::a of type R, so a.go() must not give "call R::go".
    // In "auto *w = va_arg(ap, W *)" the local takes its type from the second argument, so w->go()
    // is wanted as "call W::go" and va_arg itself as no call. Literals are left out of recorded
    // arguments: g(1) is wanted as "call g ()", g(k) as "call g (k)".
    const Case forms[] = {
        {"a C cast to a class's enumeration, and to a class's nested class",
         "struct Outer { enum Kind { A, B }; struct In { void go(); }; };\n"
         "struct Icon { enum Kind { N }; enum Mode { Normal }; };\n"
         "void f(int i, void *p) {\n  Outer::Kind k = (Outer::Kind) i;\n  g((Outer::Kind)g(i));\n"
         "  ((Outer::In *) p)->go();\n  ((const Outer::In *)p)->go();\n  tail();\n}\n",
         {"call g (i) line 5", "call In::go () line 6", "call In::go () line 7", "call tail () line 8"},
         {"call Outer::go", "call Outer::In"}},
        {"a C cast to a type a template's instance qualifies",
         "template <class T> struct Box { struct Item { void get(); }; };\n"
         "void f(void *p) {\n  ((Box<int>::Item *) p)->get();\n  tail();\n}\n",
         {"call Item::get () line 3", "call tail () line 4"},
         {"call Box::get"}},
        {"a typedef's value of no argument", "typedef int Flags;\nvoid f() {\n  g(Flags(), 1);\n  tail();\n}\n",
         {"call g (", "call tail () line 4"},
         {}},
        {"a C cast to an enumeration", "enum Kind { A };\nvoid f(int v) {\n  Kind k = (Kind) v;\n  g(k);\n  tail();\n}\n",
         {"call g (k) line 4", "call tail () line 5"},
         {}},
        {"named casts to a class's enumeration, also opening a local's parentheses",
         "struct Outer { enum Kind { A, B }; struct In { void go(); }; };\n"
         "struct Icon { enum Kind { N }; enum Mode { Normal }; };\n"
         "namespace Qt { enum DayOfWeek { Mon }; }\nstruct Size { Size(int); };\n"
         "void f(int v) {\n  g(static_cast<Outer::Kind>(v));\n  Qt::DayOfWeek d(static_cast<Qt::DayOfWeek>(v));\n"
         "  Size s(static_cast<int>(v));\n  tail();\n}\n",
         {"call g () line 6", "call Size::Size", "call tail () line 9"},
         {"decl d", "decl s"}},
        {"a functional cast to a class's enumeration another class names too",
         "struct Outer { enum Kind { A, B }; struct In { void go(); }; };\n"
         "struct Icon { enum Kind { N }; enum Mode { Normal }; };\n"
         "struct Scene { enum Mode { Insert, Move }; void setMode(Mode); };\n"
         "void f(Scene *s, int v) {\n  s->setMode(Scene::Mode(v));\n  g(Scene::Mode(h(v)));\n  tail();\n}\n",
         {"call Scene::setMode (", "call h (v) line 6", "call g (", "call tail () line 7"},
         {}},
        {"structured bindings: their names are locals, hiding a member",
         "struct Q { void go(); };\nstruct P { Q a; Q b; };\nstruct R { void go(); };\nP spots(int);\n"
         "struct W { R a; void run(P p); };\nvoid W::run(P p) {\n  auto [a, b] = spots(1);\n  a.go();\n"
         "  auto &[x, y] = p;\n  const auto &[k, v] = p;\n  for (const auto &[m, n] : list) g(1);\n"
         "  for (auto [s, t] : {P(), P()}) g(2);\n  auto&& [u, w] = p;\n  tail();\n}\n",
         {"call spots () line 7", "call g () line 11", "call g () line 12", "call tail () line 14"},
         {"call R::go", "call a ", "call b ", "call x ", "call m ", "decl a", "decl x", "impl a", "impl x"}},
        {"a static member called through a template's instance (Qt's QOverload<int>::of)",
         "template <typename... A> struct Ov { template <class R, class C> static auto of(R (C::*p)(A...)) { return p; } };\n"
         "template <class T> struct Box { static int make(int); };\nstruct Spin { void valueChanged(int); };\n"
         "void f(Spin *s) {\n  connect(s, Ov<int>::of(&Spin::valueChanged));\n  auto t = Ov<>::of(&Spin::valueChanged);\n"
         "  Box<int>::make(1);\n  tail();\n}\n",
         {"call Ov<int>::of () line 5", "call connect (", "call Ov::of () line 6",
          "call Box<int>::make () line 7", "call tail () line 8"},
         {}},
        {"a template's instance qualifying a call in a template's own code",
         "template <class T> struct Printer { static void Print(const T &); };\n"
         "template <int N> struct Pool { static void *take(); };\n"
         "template <class T> void show(const T &v) {\n  Printer<T>::Print(v);\n  Pool<sizeof(T)>::take();\n  tail();\n}\n",
         {"call Printer<T>::Print (v) line 4", "call Pool::take () line 5", "call tail () line 6"},
         {"call Printer::Print"}},
        {"va_arg's type: the value is of it",
         "struct W { void go(); };\nvoid f(int n, ...) {\n  va_list ap;\n  va_start(ap, n);\n"
         "  auto *w = va_arg(ap, W *);\n  w->go();\n  int k = va_arg(ap, int);\n  g(k);\n  va_end(ap);\n  tail();\n}\n",
         {"call W::go () line 6", "call g (k) line 8", "call va_end (ap) line 9", "call tail () line 10"},
         {"call va_arg"}},
        {"an if's and a switch's initialiser",
         "struct W { };\nstruct M { W *find(int); };\nvoid f(M *m, int n) {\n  if (W *w = m->find(n); w && ok(w))\n"
         "    g(1);\n  switch (int k = g(2); k) {\n  case 1:\n    g(3);\n  }\n  tail();\n}\n",
         {"call M::find (n) line 4", "call ok (w) line 4", "call g () line 5", "call g () line 6", "call g () line 8",
          "call tail () line 10"},
         {}},
        {"conditions declaring a local with braces, also through auto and in an initialiser",
         "struct T { T(int, int); bool ok(); };\nstruct Q { Q(int); bool ok(); };\nint h(int);\n"
         "void f(int n) {\n  if (T v{h(1), n})\n    g(1);\n  while (auto x = Q{h(2)})\n    g(2);\n"
         "  switch (int k{h(3)}) {\n  case 1:\n    g(3);\n  }\n  if (auto p = Q{1}; p.ok())\n    g(4);\n"
         "  if (const T w{}; w.ok())\n    g(5);\n  if (n && Q{}.ok() && h(6))\n    g(6);\n  tail();\n}\n",
         {"call h () line 5", "call g () line 6", "call h () line 7", "call g () line 8", "call h () line 9",
          "call g () line 11", "call Q::ok () line 13", "call g () line 14", "call T::ok () line 15",
          "call g () line 16", "call g () line 18",
          "call tail () line 19"},
         {"call v ", "call x ", "call k ", "call w "}},
        {"members defaulted outside their class are defined there",
         "struct Mgr {\n  Mgr();\n  ~Mgr();\n  void run();\n};\nMgr::Mgr() = default;\nMgr::~Mgr() = default;\n"
         "void Mgr::run() { tail(); }\n",
         {"mimpl Mgr Mgr() line 6", "mimpl Mgr ~Mgr() line 7", "mimpl Mgr run() line 8", "call tail () line 8"},
         {}},
    };
    // No row here names an extension, so all of them are read as ".cpp". An unexpected message
    // fails a row even when its records are complete, which is what separates these forms from
    // those of the first table, where recovery after an error is enough.
    for (const Case &c : forms)
        expect_read_without_an_error(c);
    // Needed here as well as in the header test, because gtest can run either one alone or in
    // another order, and each has to leave the hook empty behind it.
    error_hook = nullptr;
}
