// Field edit templates (veqfet, a static library that veqrun and the
// dialog-box runtime both link): the edit template of a picture field and
// its set-up from the runtime's customizing buffer.
//
// Customizing items, found by name in the customizing buffer (any item type):
//   fe1  text for the picture characters '_' (positive values)
//   fe2  text for '_' and '~' (negative values)
//   fe3  0 (or missing or empty): a floating symbol leaves only a sign
//        blank behind; anything else: every position it leaves is blank
//   fe4  fill character (first character; '*' when missing or empty)
//   fe5  decimal separator (first character; '.' or ',', anything else '.'),
//        decided by the first call in the process and kept
#pragma once

#include <cstdint>

#include "veq/tlv.h"

extern "C" {

// Room of each sign text (longer texts are cut).
inline constexpr int FET_SIGNMAX = 15;

// Edit template of one picture field.
struct FET_TEMPLATE {
  uint8_t valid;       // 0: the edit yields blanks only
  uint8_t kind;        // 0 none, 1 alphanumeric, 2 numeric
  uint8_t mask;        // alphanumeric values shown as the fill character
  uint8_t mode;        // 1 default, 2 left-justified, 3 fixed positions
  uint8_t signPos;     // the picture begins or ends with + - _ ~
  char fill;           // fill character
  uint8_t blankFloat;  // a floating symbol blanks every position it leaves
  uint8_t hasDec;      // the picture has decimal positions
  uint8_t varDec;      // the value's own number of decimals is shown
  char dsep;           // decimal separator, '.' or ','
  int16_t decimals;    // digit positions after the decimal separator
  uint16_t picLen;     // characters in the picture
  uint16_t workLen;    // length of the work field
  uint16_t maxLen;     // bound set by a caller
  char posSign[FET_SIGNMAX + 1];  // fe1
  char negSign[FET_SIGNMAX + 1];  // fe2
};

// Clears the template and sets it up from the customizing buffer (may be
// null: fill '*', signs "+" and "-", blank on float 1): valid 1, mode 1, the
// decimal separator, fill character, blank-on-float flag and sign texts.
void fet_ifd(FET_TEMPLATE *t, TLV_ADM *customizing);
// The text of the item named key in the buffer; "" when the buffer or the
// item is missing (never null). Valid until the buffer changes.
const char *fet_custom(TLV_ADM *buffer, const char *key);
// The decimal separator of the process (see fe5 above); '.' when the first
// call has no buffer.
char fet_dsep(TLV_ADM *buffer);

// ---- Pictures (fet_edit) --------------------------------------------------------
//
// A picture is either alphanumeric (all 'X' or all '*') or numeric: digit
// positions Z 9 0 $ # *, the decimal separator, the other of '.' and ','
// (digit grouping), 'B' (a blank), '+' '-' (sign), runs of '_' '~' (sign
// texts) and literals. Values are formatted in two phases: fet_fcopy
// normalises the value into a work field (numeric: sign byte, integer digits,
// separator, decimals), fet_edfld lays the work field into the picture.

// Where the last edit ended (one record, overwritten by each edit).
struct FET_EDRES {
  char *end;     // end of the edited text, before trailing blanks
  char *outEnd;  // end of the output, where the terminator is
  char *first;   // first non-blank character of the output
  int length;    // output length including the terminator
};

// 4 when the last fet_fcopy cut integer digits, else 0.
extern int fet_rc;

// Analyses the picture (length 0: up to its terminator) into kind,
// decimals, lengths and flags; mode 1 becomes 2.
void fet_mfd(FET_TEMPLATE *t, const char *picture, int length);
// The copy phase: value into the work field (room for workLen + 1 bytes;
// the rest is zero-filled). Answers the copied length plus 1.
int fet_fcopy(int valueLen, const char *value, int kind, int workLen, char *work, int hasDec, int varDec,
              int decimals, char dsep);
// The edit phase: the output receives picture-length characters and a
// terminator. Null when no work area could be had.
FET_EDRES *fet_edfld(FET_TEMPLATE *t, const char *work, const char *picture, char *output);
// The picture of a variable-decimals picture for a value with n decimals
// (out receives length characters, no terminator).
void fet_mflpct(FET_TEMPLATE *t, const char *picture, int length, int n, char *out);
// Formats value by picture into dest (at most size - 1 characters and a
// terminator); answers dest. Mode 3 right-aligned, 2 left-justified, 1
// default. The module's template is set up by the first call.
char *fet_ftvar(const char *value, const char *picture, int mode, char *dest, int size, TLV_ADM *customizing);

}  // extern "C"
