/* The C and C++ grammar. Actions hand declarations and calls to the parse
   actions; values are one word each (a text, a record or an access code).
   The conflict counts are pinned by the build: a change to the rules that
   moves them fails it, and bison's counterexamples explain the new ones.
   Names and constants are written in the rules as the scanner's tokens
   themselves, not through a rule of one token each: such a rule cost a
   reduction (a table look-up and a jump to its action) for every name of
   the text, and its state only passed the name's text up. */
%code requires {
#include <cstdint>
// Where each symbol stands: the line of its first token as the scanner read
// it (a name's own line, not the line the parser's look ahead has reached);
// only the first line is kept, and a location is that line alone: the
// location stack is pushed and popped with every token and reduction, and
// bison's own four numbers made each entry four times the size for three
// that nothing reads. It is trivially copied, so bison grows its stacks as
// it does with its own type, and made from the four numbers bison starts
// the look ahead's location with.
struct FullLine {
    FullLine() = default;
    constexpr FullLine(int line, int, int, int) : first_line(line) {}
    int first_line;
};
#define FULLLTYPE_IS_TRIVIAL 1
#define YYLLOC_DEFAULT(Cur, Rhs, N) \
    ((Cur).first_line = (N) ? YYRHSLOC(Rhs, 1).first_line : YYRHSLOC(Rhs, 0).first_line)
}
%code {
#include "actions.h"
#include "parser.h"
#define S(x) ((x) ? static_cast<const char *>(x) : "")
#define I(x) (static_cast<int>(reinterpret_cast<intptr_t>(x)))
#define D(x) (static_cast<DeclInfo *>(x))
#define L(x) (static_cast<DeclList *>(x))
#define E(x) (static_cast<ENode *>(x))
#define ET(x) (const_cast<char *>(E(x)->text))
#define YY_(msgid) pa_message(msgid)
}
%define api.prefix {full}
/* The scanner's codes are the grammar's own symbol numbers: no table
   translates each token the parser reads. The numbers written with the
   tokens below keep their order and nothing more; every reader of a
   code takes it from the generated header. */
%define api.token.raw
%define api.value.type {void *}
%define api.location.type {FullLine}
%locations

%token RESERVED_258 258
%token CLASS 259
%token STRUCT 260
%token UNION 261
%token VIRTUAL 262
%token PRIVATE 263
%token PUBLIC 264
%token STATIC 265
%token TYPEDEF 266
%token TYPEDEF_NAME 267
%token CLASS_NAME 268
%token ENUM_NAME 269
%token INT 270
%token INT64 271
%token SHORT 272
%token CHAR 273
%token LONG 274
%token UNSIGNED 275
%token SIGNED 276
%token FLOAT 277
%token DOUBLE 278
%token VOID 279
%token WCHAR_T 280
%token BOOL 281
%token ENUM 282
%token ASM 283
%token MEMBER_POINTER 284
%token AUTO 285
%token REGISTER 286
%token EXTERN 287
%token VOLATILE 288
%token INLINE 289
%token IF 290
%token WHILE 291
%token CASE 292
%token BREAK 293
%token CONTINUE 294
%token GOTO 295
%token FOR 296
%token DO 297
%token ELSE 298
%token SWITCH 299
%token DEFAULT 300
%token RETURN 301
%token TILDE 302
%token COMMA 303
%token AMPERSAND 304
%token OPERATOR 305
%token FRIEND 306
%token SEMICOLON 307
%token COLON 308
%token LBRACE 309
%token RBRACE 310
%token LBRACKET 311
%token RBRACKET 312
%token LPAREN 313
%token RPAREN 314
%token PROTECTED 315
%token CONST 316
%token IDENTIFIER 317
%token NEW_TYPEDEF_NAME 318
%token NEW 323
%token DELETE 324
%token INTEGER_CONSTANT 325
%token FLOAT_CONSTANT 326
%token CHAR_CONSTANT 327
%token RESERVED_CONSTANT_A 328
%token RESERVED_CONSTANT_B 329
%token ASSIGN 330
%token MUL_ASSIGN 331
%token DIV_ASSIGN 332
%token MOD_ASSIGN 333
%token ADD_ASSIGN 334
%token SUB_ASSIGN 335
%token SHL_ASSIGN 336
%token SHR_ASSIGN 337
%token AND_ASSIGN 338
%token XOR_ASSIGN 339
%token OR_ASSIGN 340
%token QUESTION 341
%token OR_OR 342
%token AND_AND 343
%token BAR 344
%token CARET 345
%token EQ 346
%token NE 347
%token LT 348
%token LE 349
%token GT 350
%token GE 351
%token SHL 352
%token SHR 353
%token PLUS 354
%token MINUS 355
%token STAR 356
%token SLASH 357
%token PERCENT 358
%token ARROW_STAR 359
%token DOT_STAR 360
%token INCREMENT 361
%token DECREMENT 362
%token NOT 363
%token ARROW 364
%token DOT 365
%token SCOPE 366
%token ELLIPSIS 368
%token THIS 369
%token SIZEOF 370
%token STRING_LITERAL 371
%token TEMPLATE 372
%token TYPENAME 373
%token TRY 374
%token THROW 375
%token CATCH 376
%token NAMESPACE 377
%token NAMESPACE_NAME 378
%token USING 379
%token RESERVED_319 319
%token RESERVED_320 320
%token RESERVED_321 321
%token RESERVED_322 322
%token RESERVED_367 367
%token RESERVED_380 380
%token RESERVED_381 381
%token RESERVED_382 382
%token RESERVED_383 383
%token RESERVED_384 384
%token RESERVED_385 385
%token RESERVED_386 386
%token RESERVED_387 387
%token RESERVED_388 388
%token RESERVED_389 389
%right ASSIGN MUL_ASSIGN DIV_ASSIGN MOD_ASSIGN ADD_ASSIGN SUB_ASSIGN SHL_ASSIGN SHR_ASSIGN AND_ASSIGN XOR_ASSIGN OR_ASSIGN
%right QUESTION
%left OR_OR
%left AND_AND
%left BAR
%left CARET
%left AMPERSAND
%left EQ NE
%left LT LE GT GE
%left SHL SHR
%left PLUS MINUS
%left STAR SLASH PERCENT
%left ARROW_STAR DOT_STAR
%right UNARY
%start translation_unit
%%
translation_unit
  : %empty { $$ = 0; }  /* 1 */
  | declaration_seq  /* 2 */
  ;
declaration_seq
  : top_declaration  /* 3 */
  | declaration_seq top_declaration  /* 4 */
  ;
top_declaration
  : declaration { pa_top_end(); $$ = 0; }  /* 5 */
  ;
declaration
  : simple_declaration  /* 6 */
  | template_declaration { pa.in_template = 0; $$ = $1; }  /* 7 */
  | linkage_specification  /* 8 */
  | namespace_definition  /* 9 */
  | asm_definition  /* 10 */
  | using_declaration  /* 11 */
  | SEMICOLON  /* 12 */
  | error { back_to_main_lex_state(); $$ = 0; }  /* 13 */
  ;
base_clause
  : COLON base_specifier_list  /* 14 */
  ;
base_specifier_list
  : base_specifier  /* 15 */
  | base_specifier COMMA base_specifier_list  /* 16 */
  ;
class_specifier
  : class_head LBRACE class_body_start RBRACE { pa_class_end(); $$ = $1; }  /* 17 */
  | class_head LBRACE class_body_start member_list RBRACE { pa_class_end(); $$ = $1; }  /* 18 */
  | class_head LBRACE class_body_start error RBRACE { pa_class_end(); back_to_main_lex_state(); $$ = $1; }  /* 19 */
  | class_key_start LBRACE class_body_start member_list RBRACE { pa_class_end(); $$ = (void *)"NoClass"; }  /* 20 */
  | class_head { pa_class_reference(fullchar == SEMICOLON); pa_class_end(); $$ = $1; }  /* 21 */
  | class_head LBRACE error RBRACE { pa_class_end(); back_to_main_lex_state(); $$ = $1; }  /* 22 */
  | class_key_start LBRACE error RBRACE { pa_class_end(); back_to_main_lex_state(); $$ = (void *)"NoClass"; }  /* 23 */
  ;
class_body_start
  : %empty { pa_class_add_head(); $$ = 0; }  /* 24 */
  ;
class_head
  : class_key_start IDENTIFIER { $$ = pa_class_psym_set(S($2), 1, @2.first_line); }  /* 25 */
  | class_key_start IDENTIFIER base_clause { $$ = pa_class_psym_set(S($2), 1, @2.first_line); }  /* 26 */
  | class_key_start IDENTIFIER error { $$ = pa_class_psym_set(S($2), 1, @2.first_line); back_to_main_lex_state(); }  /* 27 */
  | class_key_start class_template_name { $$ = pa_class_psym_set(S($2), 2, @2.first_line); }  /* 28 */
  | class_key_start class_template_name base_clause { $$ = pa_class_psym_set(S($2), 2, @2.first_line); }  /* 29 */
  | class_key_start class_template_name error { $$ = pa_class_psym_set(S($2), 2, @2.first_line); back_to_main_lex_state(); }  /* 30 */
  | class_key_start TYPEDEF_NAME { $$ = pa_class_psym_set(S($2), 0, @2.first_line); }  /* 31 */
  | class_key_start TYPEDEF_NAME base_clause { $$ = pa_class_psym_set(S($2), 0, @2.first_line); }  /* 32 */
  | class_key_start TYPEDEF_NAME error { $$ = pa_class_psym_set(S($2), 0, @2.first_line); back_to_main_lex_state(); }  /* 33 */
  | class_key_start NEW_TYPEDEF_NAME { $$ = pa_class_psym_set(S($2), 1, @2.first_line); }  /* 34 */
  | class_key_start NEW_TYPEDEF_NAME base_clause { $$ = pa_class_psym_set(S($2), 1, @2.first_line); }  /* 35 */
  | class_key_start NEW_TYPEDEF_NAME error { $$ = pa_class_psym_set(S($2), 1, @2.first_line); back_to_main_lex_state(); }  /* 36 */
  ;
class_key_start
  : class_key { pa_class_init(I($1)); $$ = $1; }  /* 37 */
  ;
member_list
  : member_declaration  /* 38 */
  | member_list member_declaration  /* 39 */
  ;
member_declaration
  : SEMICOLON  /* 40 */
  | access_specifier COLON { pa_set_access(I($1)); $$ = 0; }  /* 41 */
  | destructor_declarator member_end { pa_member_function_decl(S($1), 0, @1.first_line); $$ = 0; }  /* 42 */
  | specifier_seq destructor_declarator member_end { pa_member_function_decl(S($2), S($1), @2.first_line); $$ = 0; }  /* 43 */
  | decl_specifiers member_end  /* 44 */
  | specifier_seq member_declarator_list member_end { pa_member_declarators(L($2), S($1)); $$ = 0; }  /* 45 */
  | decl_specifiers LPAREN parameter_clause RPAREN member_end { pa_member_function_decl(pa_cat("%s(%s)", pa_ctor_name(S($1)), S($3)), 0, @1.first_line); $$ = 0; }  /* 46 */
  | decl_specifiers LPAREN parameter_clause RPAREN LBRACE { pa_member_function_inline(pa_cat("%s(%s)", pa_ctor_name(S($1)), S($3)), 0, @1.first_line); pa_enter_function(); $$ = 0; } function_body_tail  /* 48 */
  | decl_specifiers LPAREN parameter_clause RPAREN COLON { pa_member_function_inline(pa_cat("%s(%s)", pa_ctor_name(S($1)), S($3)), 0, @1.first_line); pa_enter_function(); $$ = 0; } mem_initializer_list LBRACE function_body_tail  /* 50 */
  | decl_specifiers member_declarator_list member_end { pa_member_declarators(L($2), S($1)); $$ = 0; }  /* 51 */
  | member_declarator_list member_end { pa_member_declarators(L($1), 0); $$ = 0; }  /* 52 */
  | member_function_definition  /* 53 */
  | TEMPLATE template_start LT template_parameters GT member_declaration { pa_template_leave(); $$ = 0; }
  | error member_end { back_to_main_lex_state(); $$ = 0; }  /* 54 */
  /* A line the parser cannot read right before an access label, most often
     a macro it does not know ("Q_OBJECT", a class-descriptor macro written
     without its semicolon): the label still counts, else every member up
     to the next label would keep the access before it. */
  | error access_specifier COLON { pa_set_access(I($2)); back_to_main_lex_state(); $$ = 0; }
  | error LBRACE function_body_tail { back_to_main_lex_state(); $$ = 0; }  /* 55 */
  ;
member_function_definition
  : member_function_head LBRACE { pa_enter_function(); $$ = 0; } function_body_tail  /* 57 */
  ;
member_function_head
  : destructor_declarator { pa_member_function_inline(S($1), 0, @1.first_line); $$ = 0; }  /* 58 */
  | specifier_seq destructor_declarator { pa_member_function_inline(S($2), S($1), @2.first_line); $$ = 0; }  /* 59 */
  | decl_specifiers declarator { pa_member_function_inline(D($2)->text, S($1), D($2)->line); $$ = 0; }  /* 60 */
  | declarator { pa_member_function_inline(D($1)->text, 0, D($1)->line); $$ = 0; }  /* 61 */
  | specifier_seq declarator { pa_member_function_inline(D($2)->text, S($1), D($2)->line); $$ = 0; }  /* 62 */
  ;
member_declarator_list
  : member_declarator { $$ = pa_list_add(0, D($1)); }  /* 63 */
  | member_declarator_list COMMA member_declarator { $$ = pa_list_add(L($1), D($3)); }  /* 64 */
  ;
member_declarator
  : declarator  /* 65 */
  | declarator pure_specifier { D($1)->pure = 1; $$ = $1; }  /* 66 */
  | IDENTIFIER COLON expr { $$ = 0; }  /* 67 */
  | COLON expr { $$ = 0; }  /* 68 */
  ;
pure_specifier
  : ASSIGN INTEGER_CONSTANT  /* 69 */
  ;
base_specifier
  : base_class_name { pa_base(S($1), -1, 0); $$ = 0; }  /* 70 */
  | VIRTUAL base_class_name { pa_base(S($2), -1, 1); $$ = 0; }  /* 71 */
  | VIRTUAL access_specifier base_class_name { pa_base(S($3), I($2), 1); $$ = 0; }  /* 72 */
  | access_specifier base_class_name { pa_base(S($2), I($1), 0); $$ = 0; }  /* 73 */
  | access_specifier VIRTUAL base_class_name { pa_base(S($3), I($1), 1); $$ = 0; }  /* 74 */
  ;
base_class_name
  : qualified_class_name  /* 75 */
  | TYPEDEF_NAME  /* 76 */
  ;
access_specifier
  : PRIVATE { $$ = (void *)(intptr_t)2; }  /* 77 */
  | PROTECTED { $$ = (void *)(intptr_t)1; }  /* 78 */
  | PUBLIC { $$ = 0; }  /* 79 */
  ;
conversion_function_id
  : OPERATOR conversion_type { $$ = pa_cat("operator %s", S($2)); }  /* 80 */
  ;
conversion_type
  : type_specifier ptr_operator { $$ = pa_join(S($1), "", S($2)); }  /* 81 */
  | type_specifier { $$ = $1; }  /* 82 */
  | specifier_seq type_specifier ptr_operator { $$ = pa_cat("%s %s%s", S($1), S($2), S($3)); }  /* 83 */
  | specifier_seq type_specifier { $$ = pa_join(S($1), " ", S($2)); }  /* 84 */
  ;
mem_initializer_list
  : mem_initializer  /* 86 */
  | mem_initializer COMMA mem_initializer_list  /* 87 */
  ;
mem_initializer
  : mem_initializer_id LPAREN expression_list RPAREN { pa_mem_initializer(S($1), E($3)); $$ = 0; }  /* 88 */
  | mem_initializer_id LPAREN RPAREN { pa_mem_initializer(S($1), 0); $$ = 0; }  /* 89 */
  ;
mem_initializer_id
  : qualified_class_name  /* 90 */
  | TYPEDEF_NAME  /* 91 */
  | IDENTIFIER  /* 92 */
  ;
operator_function_id
  : OPERATOR operator_symbol { $$ = pa_cat("operator %s", S($2)); }  /* 93 */
  ;
operator_symbol
  : PLUS { $$ = (void *)"+"; }  /* 94 */
  | MINUS { $$ = (void *)"-"; }  /* 95 */
  | STAR { $$ = (void *)"*"; }  /* 96 */
  | SLASH { $$ = (void *)"/"; }  /* 97 */
  | ASSIGN { $$ = (void *)"="; }  /* 98 */
  | EQ { $$ = (void *)"=="; }  /* 99 */
  | NEW { $$ = (void *)"new"; }  /* 100 */
  | DELETE { $$ = (void *)"delete"; }  /* 101 */
  | AMPERSAND { $$ = (void *)"&"; }  /* 102 */
  | LBRACKET RBRACKET { $$ = (void *)"[]"; }  /* 103 */
  | LPAREN RPAREN { $$ = (void *)"()"; }  /* 104 */
  | LE { $$ = (void *)"<="; }  /* 105 */
  | GE { $$ = (void *)">="; }  /* 106 */
  | LT { $$ = (void *)"<"; }  /* 107 */
  | GT { $$ = (void *)">"; }  /* 108 */
  | NE { $$ = (void *)"!="; }  /* 109 */
  | NOT { $$ = (void *)"!"; }  /* 110 */
  | BAR { $$ = (void *)"|"; }  /* 111 */
  | CARET { $$ = (void *)"^"; }  /* 112 */
  | MUL_ASSIGN { $$ = (void *)"*="; }  /* 113 */
  | DIV_ASSIGN { $$ = (void *)"/="; }  /* 114 */
  | MOD_ASSIGN { $$ = (void *)"%="; }  /* 115 */
  | ADD_ASSIGN { $$ = (void *)"+="; }  /* 116 */
  | SUB_ASSIGN { $$ = (void *)"-="; }  /* 117 */
  | SHL_ASSIGN { $$ = (void *)"<<="; }  /* 118 */
  | SHR_ASSIGN { $$ = (void *)">>="; }  /* 119 */
  | AND_ASSIGN { $$ = (void *)"&="; }  /* 120 */
  | OR_ASSIGN { $$ = (void *)"|="; }  /* 121 */
  | XOR_ASSIGN { $$ = (void *)"^="; }  /* 122 */
  | SHL { $$ = (void *)"<<"; }  /* 123 */
  | SHR { $$ = (void *)">>"; }  /* 124 */
  | ARROW { $$ = (void *)"->"; }  /* 125 */
  | INCREMENT { $$ = (void *)"++"; }  /* 126 */
  | DECREMENT { $$ = (void *)"--"; }  /* 127 */
  | AND_AND { $$ = (void *)"&&"; }  /* 128 */
  | OR_OR { $$ = (void *)"||"; }  /* 129 */
  ;
member_end
  : SEMICOLON { pa_close_typedef(); $$ = 0; }  /* 130 */
  ;
declaration_end
  : SEMICOLON { pa_close_typedef(); $$ = 0; }  /* 131 */
  ;
decl_specifiers
  : specifier_seq type_specifier { $$ = pa_join(S($1), " ", S($2)); }  /* 132 */
  | specifier_seq type_specifier specifier_seq { $$ = pa_cat("%s %s %s", S($1), S($2), S($3)); }  /* 133 */
  | type_specifier { $$ = $1; }  /* 134 */
  | type_specifier specifier_seq { $$ = pa_join(S($1), " ", S($2)); }  /* 135 */
  ;
specifier_seq
  : specifier  /* 136 */
  | specifier_seq specifier { $$ = pa_join(S($1), " ", S($2)); }  /* 137 */
  ;
specifier
  : storage_class  /* 138 */
  | function_specifier  /* 139 */
  | CONST { $$ = (void *)"const"; }
  | VOLATILE { $$ = (void *)"volatile"; }
  | FRIEND { $$ = (void *)"friend"; }  /* 141 */
  | TYPEDEF { pa_open_typedef(); $$ = (void *)"typedef"; }  /* 142 */
  ;
storage_class
  : AUTO { $$ = (void *)"auto"; }  /* 143 */
  | REGISTER { $$ = (void *)"register"; }  /* 144 */
  | STATIC { $$ = (void *)"static"; }  /* 145 */
  | EXTERN { $$ = (void *)"extern"; }  /* 146 */
  ;
function_specifier
  : INLINE { $$ = (void *)"inline"; }  /* 147 */
  | VIRTUAL { $$ = (void *)"virtual"; }  /* 148 */
  ;
cv_qualifier
  : CONST { $$ = (void *)"const"; }  /* 149 */
  | VOLATILE { $$ = (void *)"volatile"; }  /* 150 */
  ;
type_specifier
  : builtin_type { $$ = $1; }  /* 151 */
  | qualified_class_name { $$ = $1; }  /* 152 */
  | type_name { $$ = $1; }  /* 153 */
  | enum_specifier { $$ = $1; }  /* 154 */
  | class_specifier { $$ = $1; }  /* 155 */
  | TYPENAME nested_name_specifier IDENTIFIER { $$ = pa_cat("typename %s%s", S($2), S($3)); }  /* 156 */
  | TYPENAME nested_name_specifier NEW_TYPEDEF_NAME { $$ = pa_cat("typename %s%s", S($2), S($3)); }  /* 157 */
  | TYPENAME nested_name_specifier TYPEDEF_NAME { $$ = pa_cat("typename %s%s", S($2), S($3)); }  /* 158 */
  ;
builtin_type
  : INT { $$ = (void *)"int"; }
  | INT64 { $$ = (void *)"__int64"; }
  | SHORT { $$ = (void *)"short"; }
  | LONG { $$ = (void *)"long"; }
  | UNSIGNED { $$ = (void *)"unsigned"; }
  | SIGNED { $$ = (void *)"signed"; }
  | FLOAT { $$ = (void *)"float"; }
  | DOUBLE { $$ = (void *)"double"; }
  | VOID { $$ = (void *)"void"; }
  | CHAR { $$ = (void *)"char"; }
  | WCHAR_T { $$ = (void *)"wchar_t"; }
  | BOOL { $$ = (void *)"bool"; }
  | builtin_type INT { $$ = pa_join(S($1), " ", "int"); }
  | builtin_type INT64 { $$ = pa_join(S($1), " ", "__int64"); }
  | builtin_type SHORT { $$ = pa_join(S($1), " ", "short"); }
  | builtin_type LONG { $$ = pa_join(S($1), " ", "long"); }
  | builtin_type UNSIGNED { $$ = pa_join(S($1), " ", "unsigned"); }
  | builtin_type SIGNED { $$ = pa_join(S($1), " ", "signed"); }
  | builtin_type FLOAT { $$ = pa_join(S($1), " ", "float"); }
  | builtin_type DOUBLE { $$ = pa_join(S($1), " ", "double"); }
  | builtin_type VOID { $$ = pa_join(S($1), " ", "void"); }
  | builtin_type CHAR { $$ = pa_join(S($1), " ", "char"); }
  | builtin_type WCHAR_T { $$ = pa_join(S($1), " ", "wchar_t"); }
  | builtin_type BOOL { $$ = pa_join(S($1), " ", "bool"); }
  ;
class_template_name
  : CLASS_NAME  /* 173 */
  | CLASS_NAME LT template_argument_list GT { $$ = pa_cat("%s<%s>", S($1), S($3)); }  /* 174 */
  ;
template_argument_list
  : template_argument  /* 175 */
  | template_argument_list COMMA template_argument { $$ = pa_join(S($1), ", ", S($3)); }  /* 176 */
  ;
template_argument
  : parameter_declaration { $$ = $1; }  /* 177 */
  | IDENTIFIER  /* 178 */
  | nested_name_specifier IDENTIFIER { $$ = pa_join(S($1), "", S($2)); }  /* 179 */
  ;
class_key
  : CLASS { $$ = (void *)(intptr_t)2; }  /* 180 */
  | STRUCT { $$ = 0; }  /* 181 */
  | UNION { $$ = 0; }  /* 182 */
  ;
cast_class_key
  : CLASS { $$ = (void *)"class"; }  /* 183 */
  | STRUCT { $$ = (void *)"struct"; }  /* 184 */
  | UNION { $$ = (void *)"union"; }  /* 185 */
  ;
type_name
  : TYPEDEF_NAME  /* 186 */
  | ENUM_NAME  /* 187 */
  | class_template_name SCOPE type_name { $$ = pa_join(S($1), "::", S($3)); }  /* 188 */
  ;
class_path
  : class_template_name  /* 189 */
  | class_template_name SCOPE class_path { $$ = pa_join(S($1), "::", S($3)); }  /* 190 */
  ;
qualified_class_name
  : class_path  /* 191 */
  | SCOPE class_path { $$ = pa_cat("::%s", S($2)); }  /* 192 */
  ;
nested_name_specifier
  : class_template_name SCOPE { $$ = pa_cat("%s::", S($1)); }  /* 193 */
  | class_template_name SCOPE class_template_name SCOPE { $$ = pa_cat("%s::%s::", S($1), S($3)); }  /* 194 */
  | TYPEDEF_NAME SCOPE { $$ = pa_cat("%s::", S($1)); }  /* 195 */
  ;
enum_specifier
  : ENUM LBRACE RBRACE { $$ = (void *)"enum"; }  /* 196 */
  | ENUM IDENTIFIER LBRACE { pa_enum_tag(S($2), 1, @2.first_line); $$ = 0; } RBRACE { $$ = $2; }  /* 198 */
  | ENUM IDENTIFIER { pa_enum_tag(S($2), 0, @2.first_line); $$ = $2; }  /* 199 */
  | ENUM ENUM_NAME { $$ = $2; }  /* 200 */
  | ENUM LBRACE enumerator_list RBRACE { $$ = (void *)"enum"; }  /* 201 */
  | ENUM ENUM_NAME LBRACE { pa_enum_tag(S($2), 2, @2.first_line); $$ = 0; } enumerator_list RBRACE { $$ = $2; }  /* 203 */
  | ENUM IDENTIFIER LBRACE { pa_enum_tag(S($2), 1, @2.first_line); $$ = 0; } enumerator_list RBRACE { $$ = $2; }  /* 205 */
  | ENUM NEW_TYPEDEF_NAME LBRACE { pa_enum_tag(S($2), 1, @2.first_line); $$ = 0; } enumerator_list RBRACE { $$ = $2; }  /* 207 */
  | ENUM LBRACE error RBRACE { back_to_main_lex_state(); $$ = 0; }  /* 208 */
  | ENUM ENUM_NAME LBRACE error RBRACE { back_to_main_lex_state(); $$ = 0; }  /* 209 */
  | ENUM IDENTIFIER LBRACE error RBRACE { back_to_main_lex_state(); $$ = 0; }  /* 210 */
  | ENUM NEW_TYPEDEF_NAME LBRACE error RBRACE { back_to_main_lex_state(); $$ = 0; }  /* 211 */
  ;
enumerator
  : IDENTIFIER  /* 212 */
  | IDENTIFIER ASSIGN expr  /* 213 */
  | TYPEDEF_NAME  /* 214 */
  | ENUM_NAME  /* 215 */
  ;
enumerator_list
  : enumerator_seq  /* 216 */
  | enumerator_seq COMMA  /* 217 */
  ;
enumerator_seq
  : enumerator  /* 218 */
  | enumerator_seq COMMA enumerator  /* 219 */
  ;
linkage_specification
  : EXTERN string_literal LBRACE nested_declaration_seq RBRACE  /* 220 */
  | EXTERN string_literal LBRACE RBRACE  /* 221 */
  | EXTERN string_literal declaration  /* 222 */
  ;
namespace_definition
  : NAMESPACE LBRACE RBRACE  /* 223 */
  | NAMESPACE LBRACE nested_declaration_seq RBRACE  /* 224 */
  | NAMESPACE IDENTIFIER LBRACE RBRACE  /* 225 */
  | NAMESPACE IDENTIFIER LBRACE nested_declaration_seq RBRACE  /* 226 */
  ;
using_declaration
  : USING NAMESPACE NAMESPACE_NAME SEMICOLON  /* 227 */
  | USING using_name_list SEMICOLON  /* 228 */
  ;
using_name_list
  : NAMESPACE_NAME SCOPE IDENTIFIER  /* 230 */
  | using_name_list COMMA NAMESPACE_NAME SCOPE IDENTIFIER  /* 231 */
  ;
nested_declaration_seq
  : declaration_seq  /* 232 */
  ;
asm_definition
  : ASM LPAREN string_literal RPAREN SEMICOLON  /* 233 */
  | ASM LBRACE { start_lex_skip_state(); $$ = 0; } RBRACE { back_to_main_lex_state(); $$ = 0; }  /* 235 */
  ;
simple_declaration
  : decl_specifiers init_declarator_list declaration_end { pa_declaration(L($2), S($1)); $$ = 0; }  /* 236 */
  | init_declarator_list declaration_end { pa_declaration(L($1), 0); $$ = 0; }  /* 237 */
  | decl_specifiers declaration_end { pa_declaration(0, S($1)); $$ = 0; }  /* 238 */
  | specifier_seq init_declarator_list declaration_end { pa_declaration(L($2), S($1)); $$ = 0; }  /* 239 */
  | decl_specifiers init_declarator_list LBRACE { pa_function_start(pa_list_last(L($2))->text, pa_list_last(L($2))->line); $$ = 0; } function_body_tail  /* 241 */
  | decl_specifiers LPAREN parameter_clause RPAREN LBRACE { pa_function_start(pa_cat("%s(%s)", pa_ctor_name(S($1)), S($3)), @1.first_line); $$ = 0; } function_body_tail  /* 243 */
  | decl_specifiers LPAREN parameter_clause RPAREN COLON { pa_function_start(pa_cat("%s(%s)", pa_ctor_name(S($1)), S($3)), @1.first_line); $$ = 0; } mem_initializer_list LBRACE function_body_tail  /* 245 */
  | init_declarator_list LBRACE { pa_function_start(pa_list_last(L($1))->text, pa_list_last(L($1))->line); $$ = 0; } function_body_tail  /* 247 */
  | destructor_declarator LBRACE { pa_function_start(S($1), @1.first_line); $$ = 0; } function_body_tail  /* 249 */
  | specifier_seq destructor_declarator LBRACE { pa_function_start(S($2), @2.first_line); $$ = 0; } function_body_tail  /* 251 */
  | specifier_seq init_declarator_list LBRACE { pa_function_start(pa_list_last(L($2))->text, pa_list_last(L($2))->line); $$ = 0; } function_body_tail  /* 253 */
  | error LBRACE { back_to_main_lex_state(); $$ = 0; } function_body_tail  /* 255 */
  ;
init_declarator_list
  : init_declarator { $$ = pa_list_add(0, D($1)); }  /* 256 */
  | init_declarator_list COMMA init_declarator { $$ = pa_list_add(L($1), D($3)); }  /* 257 */
  ;
init_declarator
  : declarator  /* 258 */
  | declarator initializer { $$ = pa_decl_init(D($1), E($2)); }  /* 259 */
  ;
declarator
  : declarator_id { $$ = pa_declarator(S($1), @1.first_line); }  /* 260 */
  | ptr_operator declarator { $$ = pa_decl_ptr(S($1), D($2)); }  /* 261 */
  | LPAREN declarator RPAREN { $$ = pa_decl_wrap(D($2)); }  /* 262 */
  | declarator LBRACKET RBRACKET { $$ = pa_decl_array(D($1), ""); }  /* 263 */
  | declarator LBRACKET expr RBRACKET { $$ = pa_decl_array(D($1), ET($3)); }  /* 264 */
  | declarator LPAREN parameter_clause RPAREN { $$ = pa_decl_function(D($1), S($3)); }  /* 265 */
  | declarator LPAREN parameter_clause RPAREN exception_specification { $$ = pa_decl_function(D($1), S($3)); }  /* 266 */
  | declarator LPAREN parameter_clause RPAREN cv_word { $$ = pa_decl_function(D($1), S($3), S($5)); }  /* 267 */
  | declarator LPAREN expression_list RPAREN { $$ = pa_decl_arguments(D($1), E($3)); }  /* 268 */
  | declarator LPAREN expression_list RPAREN old_style_parameter_list { $$ = pa_decl_function(D($1), ET($3)); }  /* 269 */
  ;
parameter_declarator
  : declarator_id { $$ = $1; }  /* 270 */
  | ptr_operator parameter_declarator { $$ = pa_join(S($1), "", S($2)); }  /* 271 */
  | LPAREN parameter_declarator RPAREN { $$ = pa_cat("(%s)", S($2)); }  /* 272 */
  | parameter_declarator LBRACKET RBRACKET { $$ = pa_cat("%s[]", S($1)); }  /* 273 */
  | parameter_declarator LBRACKET expr RBRACKET { $$ = pa_cat("%s[%s]", S($1), ET($3)); }  /* 274 */
  | parameter_declarator LPAREN parameter_clause RPAREN { $$ = pa_cat("%s(%s)", S($1), S($3)); }  /* 275 */
  | parameter_declarator LPAREN parameter_clause RPAREN cv_word { $$ = pa_cat("%s(%s) %s", S($1), S($3), S($5)); }  /* 276 */
  ;
ptr_operator
  : pointer_mark  /* 277 */
  | pointer_mark cv_qualifier_seq { $$ = pa_join(S($1), " ", S($2)); }  /* 278 */
  | member_pointer  /* 279 */
  | member_pointer cv_qualifier_seq { $$ = pa_join(S($1), " ", S($2)); }  /* 280 */
  ;
member_pointer
  : MEMBER_POINTER { $$ = (void *)"::*"; }  /* 281 */
  ;
pointer_mark
  : STAR { $$ = (void *)"*"; }  /* 282 */
  | AMPERSAND { $$ = (void *)"&"; }  /* 283 */
  ;
cv_qualifier_seq
  : cv_word  /* 284 */
  | cv_word cv_qualifier_seq { $$ = pa_join(S($1), " ", S($2)); }  /* 285 */
  ;
cv_word
  : CONST { $$ = (void *)"const"; }  /* 286 */
  | VOLATILE { $$ = (void *)"volatile"; }  /* 287 */
  ;
declarator_id
  : IDENTIFIER  /* 288 */
  | NEW_TYPEDEF_NAME  /* 289 */
  | conversion_function_id  /* 290 */
  | operator_function_id  /* 291 */
  | qualified_id  /* 292 */
  | TYPEDEF_NAME  /* 293 */
  | class_path  /* 294 */
  ;
type_id
  : builtin_type { $$ = $1; }  /* 295 */
  | builtin_type specifier_seq { $$ = pa_join(S($1), "", S($2)); }  /* 296 */
  | builtin_type specifier_seq abstract_declarator { $$ = pa_cat("%s%s%s", S($1), S($2), S($3)); }  /* 297 */
  | builtin_type abstract_declarator { $$ = pa_join(S($1), "", S($2)); }  /* 298 */
  | TYPEDEF_NAME { $$ = $1; }  /* 299 */
  | TYPEDEF_NAME specifier_seq { $$ = pa_join(S($1), "", S($2)); }  /* 300 */
  | TYPEDEF_NAME specifier_seq abstract_declarator { $$ = pa_cat("%s%s%s", S($1), S($2), S($3)); }  /* 301 */
  | TYPEDEF_NAME abstract_declarator { $$ = pa_join(S($1), "", S($2)); }  /* 302 */
  | qualified_class_name { $$ = $1; }  /* 303 */
  | qualified_class_name specifier_seq { $$ = pa_join(S($1), "", S($2)); }  /* 304 */
  | qualified_class_name specifier_seq abstract_declarator { $$ = pa_cat("%s%s%s", S($1), S($2), S($3)); }  /* 305 */
  | qualified_class_name abstract_declarator { $$ = pa_join(S($1), "", S($2)); }  /* 306 */
  ;
qualified_id
  : SCOPE IDENTIFIER { $$ = pa_cat("::%s", S($2)); @$ = @2; }  /* 307 */
  | nested_name_specifier IDENTIFIER { $$ = pa_join(S($1), "", S($2)); @$ = @2; }  /* 308 */
  | qualified_id nested_name_specifier IDENTIFIER { $$ = pa_cat("%s%s%s", S($1), S($2), S($3)); @$ = @3; }  /* 309 */
  | SCOPE operator_function_id { $$ = pa_cat("::%s", S($2)); @$ = @2; }  /* 310 */
  | nested_name_specifier operator_function_id { $$ = pa_join(S($1), "", S($2)); @$ = @2; }  /* 311 */
  | nested_name_specifier conversion_function_id { $$ = pa_join(S($1), "", S($2)); @$ = @2; }  /* 312 */
  | SCOPE conversion_function_id { $$ = pa_cat("::%s", S($2)); @$ = @2; }  /* 313 */
  ;
abstract_declarator
  : ptr_operator  /* 314 */
  | ptr_operator abstract_declarator { $$ = pa_join(S($1), "", S($2)); }  /* 315 */
  | LPAREN abstract_declarator RPAREN { $$ = pa_cat("(%s)", S($2)); }  /* 316 */
  | abstract_declarator LBRACKET RBRACKET { $$ = pa_cat("%s[]", S($1)); }  /* 317 */
  | LBRACKET expr RBRACKET { $$ = (void *)"[]"; }  /* 318 */
  | LBRACKET RBRACKET { $$ = (void *)"[]"; }  /* 319 */
  | abstract_declarator LBRACKET expr RBRACKET { $$ = pa_cat("%s[]", S($1)); }  /* 320 */
  | LPAREN parameter_clause RPAREN { $$ = pa_cat("(%s)", S($2)); }  /* 321 */
  | LPAREN parameter_clause RPAREN cv_qualifier_seq { $$ = pa_cat("(%s)", S($2)); }  /* 322 */
  | abstract_declarator LPAREN parameter_clause RPAREN { $$ = pa_cat("%s(%s)", S($1), S($3)); }  /* 323 */
  | abstract_declarator LPAREN parameter_clause RPAREN cv_qualifier_seq { $$ = pa_cat("%s(%s)", S($1), S($3)); }  /* 324 */
  ;
parameter_clause
  : %empty { $$ = (void *)""; }  /* 325 */
  | parameter_list ELLIPSIS { $$ = pa_cat("%s...", S($1)); }  /* 326 */
  | ELLIPSIS { $$ = (void *)"..."; }  /* 327 */
  | parameter_list  /* 328 */
  | parameter_list COMMA ELLIPSIS { $$ = pa_cat("%s,...", S($1)); }  /* 329 */
  ;
parameter_list
  : parameter_declaration  /* 330 */
  | parameter_list COMMA parameter_declaration { $$ = pa_join(S($1), ",", S($3)); }  /* 331 */
  ;
parameter_declaration
  : decl_specifiers parameter_declarator { $$ = pa_param(S($1), S($2), 0); }  /* 332 */
  | decl_specifiers parameter_declarator ASSIGN expr { $$ = pa_param(S($1), S($2), 1); }  /* 333 */
  | decl_specifiers { $$ = $1; }  /* 334 */
  | decl_specifiers abstract_declarator { $$ = pa_join(S($1), "", S($2)); }  /* 335 */
  | decl_specifiers ASSIGN expr { $$ = pa_param_defaulted(S($1)); }  /* 336 */
  | decl_specifiers abstract_declarator ASSIGN expr { $$ = pa_param_defaulted(pa_join(S($1), "", S($2))); }  /* 337 */
  ;
old_style_declarator_list
  : parameter_declarator  /* 338 */
  | old_style_declarator_list COMMA parameter_declarator  /* 339 */
  ;
old_style_parameter_declaration
  : decl_specifiers old_style_declarator_list SEMICOLON  /* 340 */
  | error SEMICOLON  /* 341 */
  ;
old_style_parameter_list
  : old_style_parameter_declaration  /* 342 */
  | old_style_parameter_list old_style_parameter_declaration  /* 343 */
  ;
destructor_declarator
  : TILDE class_template_name LPAREN parameter_clause RPAREN { $$ = pa_cat("~%s(%s)", S($2), S($4)); }  /* 344 */
  | nested_name_specifier TILDE class_template_name LPAREN parameter_clause RPAREN { $$ = pa_cat("%s~%s(%s)", S($1), S($3), S($5)); @$ = @2; }  /* 345 */
  ;
initializer
  : ASSIGN expr { $$ = $2; }  /* 346 */
  | ASSIGN LBRACE initializer_list RBRACE { $$ = 0; }  /* 347 */
  | ASSIGN LBRACE initializer_list COMMA RBRACE { $$ = 0; }  /* 348 */
  ;
initializer_list
  : expr { $$ = ET($1); }  /* 349 */
  | initializer_list COMMA expr { $$ = pa_join(S($1), ",", ET($3)); }  /* 350 */
  | initializer_list COMMA LBRACE initializer_list RBRACE { $$ = pa_cat("%s,{%s}", S($1), S($4)); }  /* 351 */
  | LBRACE initializer_list RBRACE { $$ = pa_cat("{%s}", S($2)); }  /* 352 */
  | LBRACE initializer_list COMMA RBRACE { $$ = pa_cat("{%s}", S($2)); }  /* 353 */
  ;
function_body_tail
  : RBRACE { pa_function_end(); $$ = 0; }  /* 354 */
  | statement_seq RBRACE { pa_function_end(); $$ = 0; }  /* 355 */
  | error RBRACE { pa_function_end(); back_to_main_lex_state(); $$ = 0; }  /* 356 */
  ;
compound_statement
  : LBRACE RBRACE  /* 357 */
  | LBRACE statement_seq RBRACE  /* 358 */
  | LBRACE error RBRACE { back_to_main_lex_state(); $$ = 0; }  /* 359 */
  ;
statement_seq
  : statement  /* 360 */
  | statement_seq statement  /* 361 */
  ;
statement
  : labeled_statement  /* 362 */
  | expression_statement  /* 363 */
  | compound_statement  /* 364 */
  | selection_statement  /* 365 */
  | iteration_statement  /* 366 */
  | jump_statement  /* 367 */
  | declaration_statement  /* 368 */
  | try_block  /* 369 */
  | asm_definition  /* 370 */
  ;
labeled_statement
  : IDENTIFIER COLON statement  /* 371 */
  | CASE expression_list COLON statement  /* 372 */
  | DEFAULT COLON statement  /* 373 */
  ;
expression_statement
  : expression_list SEMICOLON { pa_expression_statement(E($1)); $$ = 0; }  /* 374 */
  | SEMICOLON  /* 375 */
  ;
selection_statement
  : IF condition statement  /* 376 */
  | IF condition statement ELSE statement  /* 377 */
  | SWITCH condition statement  /* 378 */
  ;
condition
  : LPAREN expression_list RPAREN  /* 379 */
  ;
iteration_statement
  : WHILE condition statement  /* 380 */
  | DO statement WHILE condition SEMICOLON  /* 381 */
  | FOR for_header statement  /* 382 */
  ;
for_header
  : LPAREN for_init SEMICOLON RPAREN  /* 383 */
  | LPAREN for_init SEMICOLON expression_list RPAREN  /* 384 */
  | LPAREN for_init expression_list SEMICOLON RPAREN { pa_for_range(E($3)); $$ = 0; }  /* 385 */
  | LPAREN for_init expression_list SEMICOLON expression_list RPAREN { pa_for_range(E($3)); $$ = 0; }  /* 386 */
  ;
for_init
  : SEMICOLON  /* 387 */
  | expression_list SEMICOLON  /* 388 */
  | decl_specifiers init_declarator_list SEMICOLON { pa_for_declaration(L($2), S($1)); $$ = 0; }  /* 389 */
  | specifier_seq init_declarator_list SEMICOLON { pa_for_declaration(L($2), S($1)); $$ = 0; }  /* 390 */
  ;
jump_statement
  : BREAK SEMICOLON  /* 391 */
  | CONTINUE SEMICOLON  /* 392 */
  | RETURN expression_list SEMICOLON  /* 393 */
  | RETURN SEMICOLON  /* 394 */
  | GOTO IDENTIFIER SEMICOLON  /* 395 */
  ;
declaration_statement
  : decl_specifiers init_declarator_list declaration_end { pa_local_declaration(L($2), S($1)); $$ = 0; }  /* 396 */
  | specifier_seq init_declarator_list declaration_end { pa_local_declaration(L($2), S($1)); $$ = 0; }  /* 397 */
  | decl_specifiers declaration_end  /* 398 */
  ;
try_block
  : TRY compound_statement handler_seq  /* 399 */
  ;
handler_seq
  : handler  /* 400 */
  | handler_seq handler  /* 401 */
  ;
handler
  : CATCH LPAREN exception_declaration RPAREN compound_statement  /* 402 */
  ;
exception_declaration
  : type_specifier  /* 403 */
  | specifier_seq type_specifier  /* 404 */
  | type_specifier declarator  /* 405 */
  | specifier_seq type_specifier declarator  /* 406 */
  | type_specifier abstract_declarator  /* 407 */
  | specifier_seq type_specifier abstract_declarator  /* 408 */
  | ELLIPSIS  /* 409 */
  ;
exception_specification
  : THROW LPAREN type_id_list RPAREN  /* 410 */
  ;
type_id_list
  : type_id  /* 411 */
  | type_id_list COMMA type_id  /* 412 */
  ;
expression_list
  : expr { $$ = $1; }  /* 414 */
  | expression_list COMMA expr { $$ = pa_e_list(E($1), E($3)); }  /* 415 */
  ;
expr
  : STAR expr %prec UNARY { $$ = pa_e_unary(416, "*", E($2), @1.first_line); }  /* 416 */
  | AMPERSAND expr %prec UNARY { $$ = pa_e_unary(417, "&", E($2), @1.first_line); }  /* 417 */
  | MINUS expr %prec UNARY { $$ = pa_e_unary(418, "-", E($2), @1.first_line); }  /* 418 */
  | PLUS expr %prec UNARY { $$ = pa_e_unary(419, "+", E($2), @1.first_line); }  /* 419 */
  | NOT expr %prec UNARY { $$ = pa_e_unary(420, "!", E($2), @1.first_line); }  /* 420 */
  | TILDE expr %prec UNARY { $$ = pa_e_unary(421, "~", E($2), @1.first_line); }  /* 421 */
  | INCREMENT expr %prec UNARY { $$ = pa_e_unary(422, "++", E($2), @1.first_line); }  /* 422 */
  | DECREMENT expr %prec UNARY { $$ = pa_e_unary(423, "--", E($2), @1.first_line); }  /* 423 */
  | expr INCREMENT { $$ = pa_e_postfix("++", E($1), @2.first_line); }  /* 424 */
  | expr DECREMENT { $$ = pa_e_postfix("--", E($1), @2.first_line); }  /* 425 */
  | SIZEOF expr %prec UNARY { $$ = pa_e_type("int", 0, pa_cat("(sizeof %s)", E($2)->shape)); }  /* 426 */
  | expr ARROW IDENTIFIER { $$ = pa_e_access(E($1), S($3), "->"); }  /* 427 */
  | expr ARROW qualified_id { $$ = pa_e_access(E($1), S($3), "->"); }  /* 428 */
  | expr ARROW TYPEDEF_NAME { $$ = pa_e_access(E($1), S($3), "->"); }  /* 429 */
  | expr ARROW TILDE CLASS_NAME { $$ = pa_e_type("void", 1, pa_cat("%s->~%s", E($1)->shape, S($4))); }  /* 430 */
  | expr DOT IDENTIFIER { $$ = pa_e_access(E($1), S($3), "."); }  /* 431 */
  | expr DOT qualified_id { $$ = pa_e_access(E($1), S($3), "."); }  /* 432 */
  | expr DOT TYPEDEF_NAME { $$ = pa_e_access(E($1), S($3), "."); }  /* 433 */
  | expr ARROW_STAR expr { $$ = pa_e_type("void", 1, pa_cat("(%s ->* %s)", E($1)->shape, E($3)->shape)); }  /* 434 */
  | expr DOT_STAR expr { $$ = pa_e_type("void", 1, pa_cat("(%s .* %s)", E($1)->shape, E($3)->shape)); }  /* 435 */
  | expr LBRACKET expression_list RBRACKET { $$ = pa_e_subscript(E($1), E($3), @2.first_line); }  /* 436 */
  | expr LPAREN expression_list RPAREN { $$ = pa_e_call(E($1), E($3), @2.first_line); }  /* 437 */
  | expr LPAREN RPAREN { $$ = pa_e_call(E($1), 0, @2.first_line); }  /* 438 */
  | LPAREN expression_list RPAREN { $$ = pa_e_paren(E($2)); }  /* 439 */
  | LPAREN type_id RPAREN expr { $$ = pa_e_cast(S($2), E($4)); }  /* 440 */
  | LPAREN cv_qualifier type_id RPAREN expr { $$ = pa_e_cast(pa_join(S($2), " ", S($3)), E($5)); }  /* 441 */
  | LPAREN cast_class_key type_id RPAREN expr { $$ = pa_e_cast(pa_join(S($2), " ", S($3)), E($5)); }  /* 442 */
  | ENUM_NAME { $$ = pa_e_type("int", 0, S($1)); }  /* 443 */
  | ENUM_NAME LPAREN expression_list RPAREN { $$ = pa_e_type("int", 0, pa_cat("%s(%s)", S($1), E($3)->shape)); }  /* 444 */
  | expr PLUS expr { $$ = pa_e_binary(E($1), "+", E($3), @2.first_line); }  /* 445 */
  | expr MINUS expr { $$ = pa_e_binary(E($1), "-", E($3), @2.first_line); }  /* 446 */
  | expr STAR expr { $$ = pa_e_binary(E($1), "*", E($3), @2.first_line); }  /* 447 */
  | expr SLASH expr { $$ = pa_e_binary(E($1), "/", E($3), @2.first_line); }  /* 448 */
  | expr PERCENT expr { $$ = pa_e_binary(E($1), "%%", E($3), @2.first_line); }  /* 449 */
  | expr SHL expr { $$ = pa_e_binary(E($1), "<<", E($3), @2.first_line); }  /* 450 */
  | expr SHR expr { $$ = pa_e_binary(E($1), ">>", E($3), @2.first_line); }  /* 451 */
  | expr EQ expr { $$ = pa_e_binary(E($1), "==", E($3), @2.first_line); }  /* 452 */
  | expr NE expr { $$ = pa_e_binary(E($1), "!=", E($3), @2.first_line); }  /* 453 */
  | expr LE expr { $$ = pa_e_binary(E($1), "<=", E($3), @2.first_line); }  /* 454 */
  | expr GE expr { $$ = pa_e_binary(E($1), ">=", E($3), @2.first_line); }  /* 455 */
  | expr LT expr { $$ = pa_e_binary(E($1), "<", E($3), @2.first_line); }  /* 456 */
  | expr GT expr { $$ = pa_e_binary(E($1), ">", E($3), @2.first_line); }  /* 457 */
  | expr AMPERSAND expr { $$ = pa_e_binary(E($1), "&", E($3), @2.first_line); }  /* 458 */
  | expr CARET expr { $$ = pa_e_binary(E($1), "^", E($3), @2.first_line); }  /* 459 */
  | expr BAR expr { $$ = pa_e_binary(E($1), "|", E($3), @2.first_line); }  /* 460 */
  | expr AND_AND expr { $$ = pa_e_binary(E($1), "&&", E($3), @2.first_line); }  /* 461 */
  | expr OR_OR expr { $$ = pa_e_binary(E($1), "||", E($3), @2.first_line); }  /* 462 */
  | expr QUESTION expression_list COLON expr %prec QUESTION { $$ = pa_e_cond(E($1), E($3), E($5)); }  /* 463 */
  | expr ASSIGN expr { $$ = pa_e_binary(E($1), "=", E($3), @2.first_line); }  /* 464 */
  | expr MUL_ASSIGN expr { $$ = pa_e_binary(E($1), "*=", E($3), @2.first_line); }  /* 465 */
  | expr DIV_ASSIGN expr { $$ = pa_e_binary(E($1), "/=", E($3), @2.first_line); }  /* 466 */
  | expr MOD_ASSIGN expr { $$ = pa_e_binary(E($1), "%%=", E($3), @2.first_line); }  /* 467 */
  | expr ADD_ASSIGN expr { $$ = pa_e_binary(E($1), "+=", E($3), @2.first_line); }  /* 468 */
  | expr SUB_ASSIGN expr { $$ = pa_e_binary(E($1), "-=", E($3), @2.first_line); }  /* 469 */
  | expr SHL_ASSIGN expr { $$ = pa_e_binary(E($1), "<<=", E($3), @2.first_line); }  /* 470 */
  | expr SHR_ASSIGN expr { $$ = pa_e_binary(E($1), ">>=", E($3), @2.first_line); }  /* 471 */
  | expr AND_ASSIGN expr { $$ = pa_e_binary(E($1), "&=", E($3), @2.first_line); }  /* 472 */
  | expr XOR_ASSIGN expr { $$ = pa_e_binary(E($1), "^=", E($3), @2.first_line); }  /* 473 */
  | expr OR_ASSIGN expr { $$ = pa_e_binary(E($1), "|=", E($3), @2.first_line); }  /* 474 */
  | new_expression  /* 475 */
  | delete_expression { $$ = pa_e_type("void", 1, S($1)); }  /* 476 */
  | IDENTIFIER { $$ = pa_e_var(S($1)); }  /* 477 */
  | qualified_id { $$ = pa_e_var(S($1)); }  /* 478 */
  | class_template_name { $$ = pa_e_var(S($1)); }  /* 479 */
  | TYPEDEF_NAME { $$ = pa_e_var(S($1)); }  /* 480 */
  | operator_function_id { $$ = pa_e_type("void", 1, S($1)); }  /* 481 */
  | conversion_function_id { $$ = pa_e_type("void", 1, S($1)); }  /* 482 */
  | string_literal { $$ = pa_e_string(); }  /* 483 */
  | INTEGER_CONSTANT { $$ = pa_e_integer(S($1)); }  /* 484 */
  | FLOAT_CONSTANT { $$ = $1 ? pa_e_suffixed() : pa_e_constant("float", "0.0"); }  /* 485 */
  | CHAR_CONSTANT { $$ = $1 ? pa_e_suffixed() : pa_e_constant("char", "''"); }  /* 486 */
  | RESERVED_CONSTANT_A { $$ = pa_e_constant("int", "0"); }  /* 487 */
  | RESERVED_CONSTANT_B { $$ = pa_e_constant("int", "0"); }  /* 488 */
  | SIZEOF LPAREN type_id RPAREN { $$ = pa_e_type("int", 0, pa_cat("(sizeof(%s))", S($3))); }  /* 489 */
  | THROW { $$ = pa_e_type("void", 1, "(throw)"); }  /* 490 */
  | THROW expr %prec UNARY { $$ = pa_e_type("void", 1, pa_cat("(throw %s)", E($2)->shape)); }  /* 491 */
  | THIS { $$ = pa_e_this(); }  /* 492 */
  ;
global_scope_opt
  : %empty { $$ = (void *)""; }  /* 493 */
  | SCOPE { $$ = (void *)"::"; }  /* 494 */
  ;
new_initializer
  : LPAREN initializer_list RPAREN { $$ = pa_cat("(%s)", S($2)); }  /* 495 */
  | LPAREN RPAREN { $$ = (void *)"()"; }  /* 496 */
  ;
new_placement
  : LPAREN expression_list RPAREN { $$ = pa_cat("(%s)", ET($2)); }  /* 497 */
  ;
new_expression
  : global_scope_opt NEW new_type_id { $$ = pa_new_expr(S($3), 0); }  /* 498 */
  | global_scope_opt NEW new_type_id new_initializer { $$ = pa_new_expr(S($3), S($4)); }  /* 499 */
  | global_scope_opt NEW new_placement new_type_id { $$ = pa_new_expr(S($4), 0); }  /* 500 */
  | global_scope_opt NEW new_placement new_type_id new_initializer { $$ = pa_new_expr(S($4), S($5)); }  /* 501 */
  | global_scope_opt NEW LPAREN type_id RPAREN { $$ = pa_e_type("void", 1, pa_cat("new %s", S($4))); }  /* 502 */
  | global_scope_opt NEW LPAREN type_id RPAREN new_initializer { $$ = pa_e_type("void", 1, pa_cat("new %s", S($4))); }  /* 503 */
  | global_scope_opt NEW new_placement LPAREN type_id RPAREN { $$ = pa_e_type("void", 1, pa_cat("new %s", S($5))); }  /* 504 */
  | global_scope_opt NEW new_placement LPAREN type_id RPAREN new_initializer { $$ = pa_e_type("void", 1, pa_cat("new %s", S($5))); }  /* 505 */
  ;
new_type_id
  : type_specifier { $$ = $1; }  /* 506 */
  | type_specifier new_declarator { $$ = pa_join(S($1), "", S($2)); }  /* 507 */
  ;
new_declarator
  : STAR { $$ = (void *)"*"; }  /* 508 */
  | STAR cv_word { $$ = pa_cat("*%s", S($2)); }  /* 509 */
  | STAR new_declarator { $$ = pa_cat("*%s", S($2)); }  /* 510 */
  | new_declarator LBRACKET expr RBRACKET { $$ = pa_cat("%s[]", S($1)); }  /* 511 */
  ;
delete_expression
  : global_scope_opt DELETE expr { $$ = pa_delete_expr(E($3)); }  /* 512 */
  | global_scope_opt DELETE LBRACKET RBRACKET expr { $$ = pa_delete_expr(E($5)); }  /* 513 */
  ;
template_declaration
  : TEMPLATE template_start LT template_parameters GT declaration { pa_template_leave(); $$ = 0; }  /* 514 */
  | TEMPLATE CLASS IDENTIFIER LT template_argument_list GT { pa_template_class_instance(S($3), S($5)); $$ = 0; }  /* 515 */
  | TEMPLATE CLASS CLASS_NAME LT template_argument_list GT { pa_template_class_instance(S($3), S($5)); $$ = 0; }  /* 516 */
  | TEMPLATE template_start error RBRACE { pa_template_leave(); $$ = 0; }  /* 517 */
  ;
template_start
  : %empty { pa_template_enter(); $$ = 0; }  /* 518 */
  ;
template_parameters
  : template_parameter_list  /* 519 */
  ;
template_parameter_list
  : template_parameter  /* 520 */
  | template_parameter_list COMMA template_parameter { $$ = pa_join(S($1), ",", S($3)); }  /* 521 */
  ;
template_parameter
  : type_parameter { $$ = $1; }  /* 522 */
  | parameter_declaration { $$ = $1; }  /* 523 */
  ;
type_parameter
  : CLASS IDENTIFIER { pa_template_param(S($2)); $$ = pa_cat("class %s", S($2)); }  /* 524 */
  | CLASS CLASS_NAME { $$ = pa_cat("class %s", S($2)); }  /* 525 */
  | CLASS IDENTIFIER ASSIGN type_specifier { pa_template_param(S($2)); $$ = pa_cat("class %s", S($2)); }  /* 526 */
  | CLASS IDENTIFIER ASSIGN IDENTIFIER { pa_template_param(S($2)); $$ = pa_cat("class %s", S($2)); }  /* 527 */
  | CLASS IDENTIFIER ASSIGN type_specifier abstract_declarator { pa_template_param(S($2)); $$ = pa_cat("class %s", S($2)); }  /* 528 */
  ;
string_literal
  : STRING_LITERAL { $$ = (void *)"\"\""; }  /* 534 */
  | string_literal STRING_LITERAL { $$ = (void *)"\"\""; }  /* 535 */
  ;
%%

