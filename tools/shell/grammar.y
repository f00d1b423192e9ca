/*
 * The interpreter's grammar.  Evaluation happens while parsing: each
 * action runs when its production is reduced.  The right operand of "&&"
 * and "||" and the branch of "?:" that the condition rules out are parsed
 * but not evaluated (ls.skip counts the operands being left out): they
 * read, write, call, create and store nothing.
 *
 * Precedence, loosest first.  Assignments group right to left, so that
 * a = b = 5 sets both; postfix "++" and "--" bind less tightly than the
 * prefix operators (*a++ increments what a points to); casts bind tightest
 * of all ((int)a[1] casts a, then subscripts).
 */
%{
#include "interpInt.h"

#include <cstdio>
#include <cstring>

int sh_yylex(void);
static void sh_yyerror(const char *msg);

/* The parser's stacks start at 150 entries and double when full. */
#define YYINITDEPTH 150
#define SKIPPING (shi::ls.skip > 0)
/* The productions after which a semantic error abandons the line. */
#define CHECK() do { if (shi::ls.semanticError) YYABORT; } while (0)
#define EVAL(dst, e) do { if (SKIPPING) (dst) = shi::intValue(0); else (dst) = (e); } while (0)
%}

%define api.prefix {sh_yy}
%define api.value.type {ShValue}

%token T_FUNC 258 T_VAR 259 T_UNDEF 260 T_INTNUM 261 T_CHARCONST 262 T_STRING 263
%token T_FLOATNUM 264 T_OROR 265 T_ANDAND 266 T_EQ 267 T_NE 268 T_GE 269 T_LE 270
%token T_INC 271 T_DEC 272 T_LSHIFT 273 T_RSHIFT 274 T_UMINUS 275 T_ARROW 276
%token T_TYPENAME 277 T_EOT 278 T_LEXERR 279
%token T_MULEQ 280 T_DIVEQ 281 T_MODEQ 282 T_ADDEQ 283 T_SUBEQ 284 T_LSHEQ 285
%token T_RSHEQ 286 T_ANDEQ 287 T_OREQ 288 T_XOREQ 289

%right '=' T_ADDEQ T_SUBEQ T_ANDEQ T_OREQ T_MODEQ T_XOREQ T_MULEQ T_DIVEQ T_LSHEQ T_RSHEQ
%right '?' ':'
%left T_OROR
%left T_ANDAND
%left '|'
%left '^'
%left '&'
%left T_EQ T_NE
%left '<' '>' T_LE T_GE
%left T_LSHIFT T_RSHIFT
%left '+' '-'
%left '*' '/' '%'
%left T_INC T_DEC
%right UNARY
%left '(' '[' T_ARROW
%right CAST

%%

line
    : statement
    | statement ';' line
    ;

statement
    : %empty
    | expr                      { shi::statementValue($1); CHECK(); }
    ;

expr
    : T_VAR                     { $$ = $1; }
    | T_FUNC                    { $$ = $1; $$.kind = SH_K_RVALUE; }
    | T_STRING                  { EVAL($$, shi::stringLiteral($1)); CHECK(); }
    | T_CHARCONST               { $$ = $1; }
    | T_INTNUM                  { $$ = $1; }
    | T_FLOATNUM                { $$ = $1; }
    | '(' expr ')'              { $$ = $2; }
    | expr '(' arg_list_opt ')' { EVAL($$, shi::call($1, $3.v.i)); CHECK(); }
    | cast expr %prec CAST      { EVAL($$, shi::convert($2, $1.type, $1.kind)); CHECK(); }
    | '*' expr %prec UNARY      { EVAL($$, shi::indirect($2)); CHECK(); }
    | '&' expr %prec UNARY      { EVAL($$, shi::addressOf($2)); }
    | '-' expr %prec UNARY      { EVAL($$, shi::unary(T_UMINUS, $2)); }
    | '!' expr %prec UNARY      { EVAL($$, shi::unary('!', $2)); }
    | '~' expr %prec UNARY      { EVAL($$, shi::unary('~', $2)); }
    | expr '?'
        { int leave = 0;   /* condition false: leave the first branch out */
          if (!SKIPPING && !shi::truth($1)) { shi::ls.skip++; leave = 1; }
          $$ = shi::intValue(leave); }
      expr ':'
        { int leave = 0;   /* first branch taken: leave the second out */
          if ($3.v.i) shi::ls.skip--;
          else if (!SKIPPING) { shi::ls.skip++; leave = 1; }
          $$ = shi::intValue(leave); }
      expr
        { if ($6.v.i) shi::ls.skip--;
          EVAL($$, shi::rvalueOf($3.v.i ? $7 : $4)); }
    | expr '[' expr ']'         { EVAL($$, shi::subscript($1, $3)); }
    | expr T_ARROW expr         { EVAL($$, shi::subscript($1, $3)); }
    | expr '+' expr             { EVAL($$, shi::binary('+', $1, $3)); }
    | expr '-' expr             { EVAL($$, shi::binary('-', $1, $3)); }
    | expr '*' expr             { EVAL($$, shi::binary('*', $1, $3)); }
    | expr '/' expr             { EVAL($$, shi::binary('/', $1, $3)); }
    | expr '%' expr             { EVAL($$, shi::binary('%', $1, $3)); }
    | expr T_RSHIFT expr        { EVAL($$, shi::binary(T_RSHIFT, $1, $3)); }
    | expr T_LSHIFT expr        { EVAL($$, shi::binary(T_LSHIFT, $1, $3)); }
    | expr '&' expr             { EVAL($$, shi::binary('&', $1, $3)); }
    | expr '^' expr             { EVAL($$, shi::binary('^', $1, $3)); }
    | expr '|' expr             { EVAL($$, shi::binary('|', $1, $3)); }
    | expr T_ANDAND
        { if (!SKIPPING && !shi::truth($1)) { shi::ls.skip++; $$ = shi::intValue(1); }
          else $$ = shi::intValue(0); }
      expr
        { if ($3.v.i) { shi::ls.skip--; EVAL($$, shi::binary(T_ANDAND, $1, shi::intValue(0))); }
          else EVAL($$, shi::binary(T_ANDAND, $1, $4)); }
    | expr T_OROR
        { if (!SKIPPING && shi::truth($1)) { shi::ls.skip++; $$ = shi::intValue(1); }
          else $$ = shi::intValue(0); }
      expr
        { if ($3.v.i) { shi::ls.skip--; EVAL($$, shi::binary(T_OROR, $1, shi::intValue(1))); }
          else EVAL($$, shi::binary(T_OROR, $1, $4)); }
    | expr T_EQ expr            { EVAL($$, shi::binary(T_EQ, $1, $3)); }
    | expr T_NE expr            { EVAL($$, shi::binary(T_NE, $1, $3)); }
    | expr T_GE expr            { EVAL($$, shi::binary(T_GE, $1, $3)); }
    | expr T_LE expr            { EVAL($$, shi::binary(T_LE, $1, $3)); }
    | expr '>' expr             { EVAL($$, shi::binary('>', $1, $3)); }
    | expr '<' expr             { EVAL($$, shi::binary('<', $1, $3)); }
    | T_INC expr %prec UNARY    { EVAL($$, shi::prefixStep(T_INC, $2)); CHECK(); }
    | T_DEC expr %prec UNARY    { EVAL($$, shi::prefixStep(T_DEC, $2)); CHECK(); }
    | expr T_INC                { EVAL($$, shi::postfixStep(T_INC, $1)); CHECK(); }
    | expr T_DEC                { EVAL($$, shi::postfixStep(T_DEC, $1)); CHECK(); }
    | expr T_ADDEQ expr         { EVAL($$, shi::compound('+', $1, $3)); CHECK(); }
    | expr T_SUBEQ expr         { EVAL($$, shi::compound('-', $1, $3)); CHECK(); }
    | expr T_ANDEQ expr         { EVAL($$, shi::compound('&', $1, $3)); CHECK(); }
    | expr T_OREQ expr          { EVAL($$, shi::compound('|', $1, $3)); CHECK(); }
    | expr T_MODEQ expr         { EVAL($$, shi::compound('%', $1, $3)); CHECK(); }
    | expr T_XOREQ expr         { EVAL($$, shi::compound('^', $1, $3)); CHECK(); }
    | expr T_MULEQ expr         { EVAL($$, shi::compound('*', $1, $3)); CHECK(); }
    | expr T_DIVEQ expr         { EVAL($$, shi::compound('/', $1, $3)); CHECK(); }
    | expr T_LSHEQ expr         { EVAL($$, shi::compound(T_LSHIFT, $1, $3)); CHECK(); }
    | expr T_RSHEQ expr         { EVAL($$, shi::compound(T_RSHIFT, $1, $3)); CHECK(); }
    | expr '=' expr             { EVAL($$, shi::assign($1, $3)); }
    | T_UNDEF new_name_mark '=' expr
        { EVAL($$, shi::newSymbol(shi::poolText($1.v.u), $4)); CHECK(); }
    ;

new_name_mark
    : %empty
        { shi::ls.undefinedName = true;
          snprintf(shi::ls.undefinedText, sizeof shi::ls.undefinedText, "%s",
                   shi::poolText($0.v.u));
          CHECK(); }
    ;

arg_list_opt
    : %empty               { $$ = shi::intValue(SKIPPING ? 0 : shi::listStart()); }
    | arg_list                  { $$ = $1; }
    ;

arg_list
    : expr
        { int start = SKIPPING ? 0 : shi::listStart();
          if (!SKIPPING) shi::argAdd($1, start);
          $$ = shi::intValue(start); CHECK(); }
    | arg_list ',' expr
        { if (!SKIPPING) shi::argAdd($3, $1.v.i);
          $$ = $1; CHECK(); }
    ;

cast
    : '(' T_TYPENAME ')'            { $$ = $2; $$.kind = SH_K_RVALUE; }
    | '(' T_TYPENAME '(' ')' ')'    { $$ = $2; $$.kind = SH_K_FUNCAST; }
    ;

%%

static void sh_yyerror(const char *msg)
{
    if (shi::ls.semanticError || sh_yychar == T_LEXERR)
        return;
    if (strcmp(msg, "memory exhausted") == 0)
        msg = "yacc stack overflow";
    if (sh_yychar == T_UNDEF || shi::ls.undefinedName) {
        const char *name = sh_yychar == T_UNDEF ? shi::poolText(sh_yylval.v.u) : shi::ls.undefinedText;
        printf("undefined symbol: %s\n", name);
    } else {
        printf("%s\n", msg);
    }
}
