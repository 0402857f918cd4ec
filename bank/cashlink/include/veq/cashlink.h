// CASHLINK: the driver of the cash module (a note recycler on a serial
// line). Its callers (NOTEDSP) bind the exports by ordinal; every export is
// also exported by name. Use: CX80Connect, CX80Open, operations, CX80Close,
// CX80Disconnect. One caller at a time: the state is process-global.
//
// Results are 16-bit: 0 success, 1 "Comm Failed", 2 "Sequence Error",
// 4 "Parameter Error", 5 a device error (CX80GetExtendedError explains
// it), 50 to 61 as CX80GetExtendedError lists them.
//
// Records crossing the interface are bytes, little-endian, at the offsets
// below (never a C struct):
//   note record, 12 bytes: 0 value (int32, smallest unit of the currency),
//     4 count (int16), 6 currency (6 chars, zero-terminated). Arrays of 8 for
//     dispensing and unloading, of 24 for deposits and loads.
//   cash-data record, 12 bytes: 0 denomination code (4 chars), 4 zero
//     (int16), 6 count, 8 capacity (int16), 10 enabled 'Y'/'N', 11 cassette.
//   cassette record, 16 bytes: 0 code (6 chars, "0000" when empty),
//     6 count, 8 capacity (int16), 10 enabled, 11 letter, 12 value (int32).
//   configuration entry, 32 bytes: 0 code (8 chars), 8 first number, 12
//     second number (int32), 16 status flag, 17..24 cassette flags A to H,
//     25..27 zero, 28 value (int32).
//   priority record, 8 bytes: 0 value (int32), 4 priority (int8).
//   totals entry, 48 bytes (GTotals holds 24): see CL_TOT_* below.
//   unit record, 46 bytes: 0 name (15), 15 status (2 chars), 25 text (20),
//     45 presence character.
// A denomination code is 4 characters: the first two letters of the
// currency, a value letter (A 1 ... Q 100000, R 250, '*' the mixed-value
// marker 9999999) and a variant ('*' for several variants).
#pragma once

#include <cstddef>
#include <cstdint>

#include "veq/api.h"

extern "C" {

// Record sizes.
inline constexpr int CL_NOTE = 12, CL_CASH = 12, CL_CASSETTE = 16, CL_CONFIG = 32, CL_PRIORITY = 8,
                     CL_TOTAL = 48, CL_UNIT = 46;
// Offsets of a totals entry (and of the totals file, 24 entries).
inline constexpr int CL_TOT_MIXED = 0, CL_TOT_MARK = 4, CL_TOT_OPENING = 8, CL_TOT_LOADED = 10,
                     CL_TOT_UNLOADED = 14, CL_TOT_DISPENSED = 18, CL_TOT_DEPOSITED = 22,
                     CL_TOT_MODULE = 26, CL_TOT_BALANCE = 28, CL_TOT_VALUE = 32, CL_TOT_CODE = 36,
                     CL_TOT_AMOUNT = 44;  // counters per side: left at the offset, right 2 further
inline constexpr int CL_TOTALS_SIZE = 24 * CL_TOTAL;  // 1,152
// The driver state record CX80 (528 bytes): 0 state 'C'/'O', 1 key code
// (7), 8 configured side, 9 current side, 10 totals file name (256), 266
// expected reply letter, 267 simulation switch (0/1), 268 values file name
// (256), 524 configured currency (4).
inline constexpr int CL_CX80_STATE = 0, CL_CX80_KEY = 1, CL_CX80_CONF_SIDE = 8, CL_CX80_SIDE = 9,
                     CL_CX80_TOTALS = 10, CL_CX80_LETTER = 266, CL_CX80_SIMULAD = 267,
                     CL_CX80_VALUES = 268, CL_CX80_CURRENCY = 524, CL_CX80_SIZE = 528;
// The serial record Serial (12 bytes): 0 connected, 2 port, 4 speed, 6 data
// bits (int16 each), 8 parity character, 9 zero, 10 stop bits (int16).
inline constexpr int CL_SER_CONNECTED = 0, CL_SER_PORT = 2, CL_SER_SPEED = 4, CL_SER_BITS = 6,
                     CL_SER_PARITY = 8, CL_SER_STOP = 10, CL_SER_SIZE = 12;

// Exported data (ordinals in brackets).
VEQ_API extern int32_t iSCX70;                    // [1] the module named itself "CX70"
VEQ_API extern char VersionCX80[5];               // [4] firmware of unit 2
VEQ_API extern char BufferSend[1024];             // [5] command text, then the reply
VEQ_API extern uint8_t CX80[CL_CX80_SIZE];        // [6] driver state
VEQ_API extern uint8_t Serial[CL_SER_SIZE];       // [7] serial settings
VEQ_API extern char caFile[256];                  // [8] configuration name given to connect
VEQ_API extern char CX80Side;                     // [9] side field of the last reply
VEQ_API extern uint8_t CX80Error;                 // [10] result code of the last reply
VEQ_API extern int16_t CX80Response;              // [49] offset of the reply's data fields
VEQ_API extern char CX80Currency[4];              // [50] current currency
VEQ_API extern const char *pcCX80Currency[26];    // [55] currency table, null-terminated
VEQ_API extern uint8_t GTotals[CL_TOTALS_SIZE];   // [56] the totals record
VEQ_API extern int16_t CMTYPE;                    // [57] 0 "CX70", 1 "CX80", 2 other

// Connection and session.
VEQ_API int16_t CX80Connect(const char *file, uint16_t length);                   // [12]
VEQ_API int16_t CX80Disconnect(void);                                             // [13]
VEQ_API int16_t CX80Open(const char *key, int32_t use_configured, char side);    // [14]
VEQ_API int16_t CX80Close(void);                                                  // [15]
// Module data.
VEQ_API int16_t GetCashData(void *cash24);                                        // [60]
VEQ_API int16_t GetConfig(void *entries24);                                       // [61]
VEQ_API int16_t CX80GetCassettesStatus(void *cassettes8);                         // [29]
VEQ_API int16_t CX80GetValuesStatus(void *records24);                             // [30]
VEQ_API int16_t CX80GetCassetteLevel(void *cassettes8);                           // [40]
// Paying out.
VEQ_API int16_t CX80Dispense(const void *request8, void *result8);               // [20]
VEQ_API int16_t CX80DispenseAmount(int32_t amount, int32_t *total, void *result, const char *currency);  // [21]
VEQ_API int16_t CX80DispAmountAlgoritm(int16_t algorithm, int32_t amount, int32_t *total, void *result,
                                       const char *currency);                     // [48]
VEQ_API int16_t CX80CalculateRequested(int16_t algorithm, int32_t amount, const void *priorities,
                                       int32_t *total, void *result, const char *currency);  // [33]
VEQ_API int16_t CX80Unload(const void *request8, void *result8);                 // [22]
VEQ_API int16_t CX80UnloadMultiValue(int16_t *count, const char *currency, int16_t wait);  // [62]
// Taking in.
VEQ_API int16_t CX80StartDeposit(void);                                           // [24]
VEQ_API int16_t CX80Deposit(int16_t *total, int16_t *stuck, int16_t *unrecognised, void *notes24);  // [23]
VEQ_API int16_t CX80NewDepositForced(int16_t *total, int16_t *stuck, int16_t *unrecognised, void *notes24);  // [43]
VEQ_API int16_t CX80DepositForced(int32_t value, int16_t *total, int16_t *stuck, const char *currency);  // [26]
VEQ_API int16_t CX80Load(int16_t *total, int16_t *stuck, int16_t *unrecognised, void *notes24);  // [27]
VEQ_API int16_t CX80NewLoadForced(int16_t *total, int16_t *stuck, int16_t *unrecognised, void *notes24);  // [44]
VEQ_API int16_t CX80LoadForced(int32_t value, int16_t *total, int16_t *stuck, const char *currency);  // [34]
VEQ_API int16_t CX80CountNotes(int16_t *total, int16_t *stuck, int16_t *unrecognised, void *notes24);  // [42]
VEQ_API int16_t CX80StatusCountNotes(void *notes24);                              // [47]
VEQ_API int16_t CX80StatusDeposit(void *notes8);                                  // [45]
VEQ_API int16_t CX80StatusLastDeposit(void *notes8, int32_t *overflow_value);    // [59]
VEQ_API int16_t CX80RejectedDeposit(void *notes24);                               // [58]
VEQ_API int16_t CX80ReverseDeposit(void *result8);                                // [25]
VEQ_API int16_t CX80CancelDeposit(void *result8);                                 // [36]
VEQ_API int16_t CX80CancelLoad(int16_t kind, void *result8);                      // [37]
VEQ_API int16_t CX80CancelPartialDeposit(int16_t kind, int16_t choice, const void *request8, void *result8);  // [46]
// Cassettes and module settings.
VEQ_API int16_t CX80EmptyCassette(const char *code, int16_t *count);             // [35]
VEQ_API int16_t CX80SetCassetteStatus(char letter, char status);                 // [31]
VEQ_API int16_t CX80SetValueStatus(int32_t value, char flag, const char *currency);  // [32]
VEQ_API int16_t CX80SetCassetteConfig(const char *code, char letter, char flag); // [66]
VEQ_API int16_t CX80CassetteOnOff(char letter, char flag);                       // [38]
VEQ_API int16_t CX80SetAlarmStatus(int16_t alarm);                               // [18]
VEQ_API int16_t CX80GetAlarmStatus(int16_t *alarm);                              // [19]
VEQ_API int16_t CX80SetDataCX80(void);                                            // [39]
// Accounting.
VEQ_API int16_t CX80GetTotals(void *entries24);                                   // [16]
VEQ_API int16_t CX80CloseAccount(void);                                           // [17]
VEQ_API int16_t TotalsWriteFile(void);                                            // [52] 1 written, 0 not
VEQ_API int16_t TotalsSetCashData(const void *cash24);                            // [53]
VEQ_API int16_t TotalsReadFile(void *buffer);                                     // [54] 1 read, 0 not
// Information.
VEQ_API int16_t CX80GetExtendedError(int16_t code, char *text);                  // [28] text: 34 bytes
VEQ_API int16_t CX80Release(char *release6);                                      // [63]
VEQ_API int16_t CX80GetSide(char *side);                                          // [64]
VEQ_API int16_t CX80GetVersion(void *units);                                      // [65] 11 unit records
VEQ_API int16_t CX80PhotosInputOutput(int16_t *words16);                          // [67]
VEQ_API int16_t SetCurrency(const char *currency);                                // [51]
// Link and command layer.
VEQ_API int16_t SendCommand(int32_t timeout);                                     // [2]
VEQ_API int16_t GetErrorFlag(void);                                               // [3]
VEQ_API int16_t IncrementSequentialNumber(void);                                  // [11]
VEQ_API void TraceHexa(const char *title, const char *data);                      // [41]

}  // extern "C"
