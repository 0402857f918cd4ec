// Plain-row sections: the editor's own helpers (not exported).
#pragma once

#include <string>

#include "veq/pse.h"

// The section's row store, or null.
TLV_ADM *pse_store(SSM_SD *sd);
// Row r's text without its newline into *text (may be null): false when
// the row does not exist.
bool pse_rrow(TLV_ADM *store, int row, std::string *text);
// Writes row r with its newline: false when it cannot be written.
bool pse_wrrow(TLV_ADM *store, int row, const std::string &text);
// The row number a name gives (digits only), -1 for a name that is none.
int pse_rowno(const char *name);
// The highest row of a store, -1 when it has none.
int pse_storeMax(TLV_ADM *store);
// A line of sent text as a row: at most 1,023 characters of the line, a
// tab as blanks up to the next tab stop (as far as room remains), other
// controls '?'.
std::string pse_rowText(const char *line, size_t length);
