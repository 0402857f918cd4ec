// Data section printing: print lines of the print server's unit format.
//
// Characters are written as they are; an attribute change as one pair of
// bytes per changed bit (30 set, 29 clear; bit 31 '3', 30 '"', 29 '1', 26
// ' ', 25 ':', 28 ';'); line-drawing codes as 128 + their place in the
// current set, a change of set as 30 '8' (to the second) or 29 '8' (back);
// every line ends with dse_hel. Each line is appended, as a zero-terminated
// text, to the item the print operation wrote last into the buffer.
#pragma once

#include <cstdint>
#include <string>

#include "veq/ssm_rec.h"
#include "veq/tlv.h"

extern "C" {

// The end of a print line: 31, '5', 10.
extern const uint8_t dse_hel[3];
// The form printer: the section's screen image with the fields' values in
// place, row by row. 0, 20 without the object, 51.
int dse_psect(SSM_SD *sd, TLV_ADM *buf);
// The position printer: only the fields with a print position (option 7:
// line, column), by line. 0, 11 without fields, 20, 51.
int dse_pdynf(SSM_SD *sd, TLV_ADM *buf);
// Sorts print positions (16-bit field number, line byte, column byte; a
// field number 0 ends the list) by line.
void dse_sort(uint8_t *list);

}  // extern "C"

// Changes the attribute word and writes the codes of the changed bits:
// flags with bit 7 take the word from count parameter bytes (at most four,
// most significant first); others are attribute flags 0 to 15 (bit 0 word
// bit 25, bit 1 bit 28, bit 2 bit 29, bit 3 bit 26).
void dse_pattr(uint32_t *word, int flags, const uint8_t *params, int count, std::string &out);
// Writes a line-drawing code in the current set *set (1 or 2), changing
// the set when only the other holds it (a blank when neither does); code 0
// goes back to the first set.
void dse_pldch(int code, int *set, std::string &out);
