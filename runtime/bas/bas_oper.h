// The evaluator's operators that live in its number modules; the table
// bas_bo_tab (bas_expr.cpp) points at them. Each has the operator contract
// of veq/bas_expr.h and reads its opcode under the cursor.
#pragma once

#include "veq/bas_expr.h"

#define BAS_OPERATOR(name) int name(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes)

// Markers and constants (bas_expr.cpp): 1 end of expression; 17, 34, 36,
// 41 passed over; 39, 62 text and 40 numeric constants.
BAS_OPERATOR(bo_end);
BAS_OPERATOR(bo_skip);
BAS_OPERATOR(bo_const);
// Arithmetic (bas_xari.cpp): 19 add, 20 subtract, 21 divide, 22 multiply.
BAS_OPERATOR(bo_add);
BAS_OPERATOR(bo_sub);
BAS_OPERATOR(bo_div);
BAS_OPERATOR(bo_mul);
// Comparisons, unary operators and logic (bas_xcmp.cpp): 2-7 text and
// 8-13 numeric comparisons; 18 minus, 23 abs, 24 int, 25 sgn, 30 num,
// 16 str, 57 ustr; 44-47 not, and, or, xor.
BAS_OPERATOR(bo_acmp);
BAS_OPERATOR(bo_ncmp);
BAS_OPERATOR(bo_neg);
BAS_OPERATOR(bo_abs);
BAS_OPERATOR(bo_int);
BAS_OPERATOR(bo_sgn);
BAS_OPERATOR(bo_num);
BAS_OPERATOR(bo_str);
BAS_OPERATOR(bo_ustr);
BAS_OPERATOR(bo_logic);
// Check digits (bas_xcdv.cpp): 32 cdv, 43 cdc.
BAS_OPERATOR(bo_cdv);
BAS_OPERATOR(bo_cdc);
// Text operators (bas_xtext.cpp): 14 &, 15 substring, 29 len, 33 and 80
// pos, 81 rpos, 61 hex, 55 character classes, 56 case conversions.
BAS_OPERATOR(bo_concat);
BAS_OPERATOR(bo_substr);
BAS_OPERATOR(bo_len);
BAS_OPERATOR(bo_pos);
BAS_OPERATOR(bo_rpos);
BAS_OPERATOR(bo_hex);
BAS_OPERATOR(bo_isclass);
BAS_OPERATOR(bo_tocase);
// Expansion of item references in a text (bas_xexpand.cpp): 59.
BAS_OPERATOR(bo_expand);
// Clock and dates (bas_xtime.cpp): 26 tim, 27 day, 31 dat.
BAS_OPERATOR(bo_tim);
BAS_OPERATOR(bo_day);
BAS_OPERATOR(bo_dat);
// The runtime's state and the object directories (bas_xsys.cpp): 28 sys,
// 53 veqdir, 54 veqfile.
BAS_OPERATOR(bo_sys);
BAS_OPERATOR(bo_veqdir);
BAS_OPERATOR(bo_veqfile);
