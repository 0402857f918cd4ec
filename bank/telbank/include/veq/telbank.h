// TELBANK (libtelbank.so): the telephone-banking account lists. A VEQ-Basic
// program calls ProcesaCuentas by name with a customer's account records;
// the library sorts them into display order and writes each account's
// identification and list lines into buffer files (veq/buffile.h) that the
// program loads afterwards. It stands on the template of the small bank
// libraries (veq/dllkit.h): one registry and one log "<TMP>\TELBANK.LOG"
// for all the processes that use it.
//
// Account record (`cuentas` holds N of them, `ancho` characters each; the
// last character of each is a separator and is dropped before formatting):
//
//   0 not read   1-4 entity   5-8 branch   9-11 product code
//   12-13 product type (VS CR AH IP EX TC PR VA FP FI SE in display order,
//   then every other code)   14-27 account number part (the folio)
//
// Weights text (`pesos`): lines "GGdddd..." ended by a line feed, GG the
// group 00 to 13 and then one weight digit per position. Accounts use the
// weights of group 01, cards those of group 09, at least fifteen digits
// each. The line feeds are replaced by string ends in the caller's text.
//
// Input buffers "CUENTAS" (field per record: 88 characters of ownership,
// holder, expiry, descriptions and value date) and "SALDOS" (field per
// record positions 1-11 and 20-27: balances, currency and euro amounts);
// output buffers "FORMA", "FORMASIN", "FORMALIST", "LISTACTASIN" and
// "LISTACTA", one field per record, named by the record.
#pragma once

#include <cstdint>

#include "veq/api.h"

// Detail flags.
inline constexpr int32_t telbank_credit = 1;    // show the credit balance
inline constexpr int32_t telbank_debit = 2;     // show the debit balance
inline constexpr int32_t telbank_currency = 4;  // show the currency

extern "C" {

// Sorts the records of `cuentas` in place and formats each into the output
// buffers, which are saved on every return. 0; 100 `cuentas` or `pesos`
// missing, a width of 0 or above 48, or a length that is not a multiple of
// the width; 101 a weights line that does not begin with a group 00 to 13;
// 102 the sort refused the list; 103 a record failed (not in "CUENTAS", or
// its weights group missing or shorter than fifteen digits): the records
// before it are saved; 104 every record formatted but the output buffers
// could not be saved (a buffer longer than a buffer file holds, or a file
// that cannot be written). `tarjetas` and `fondos` are accepted and not used.
VEQ_API int32_t ProcesaCuentas(char *cuentas, uint32_t ancho, char *pesos, const char *tarjetas,
                               const char *fondos, int32_t detalles);

}  // extern "C"
