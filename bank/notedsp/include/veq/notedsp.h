// NOTEDSP (libnotedsp.so): the note dispenser and recycler library that the
// teller's VEQ-Basic programs call. It drives the cash module through
// CASHLINK, which it loads by module name and calls by ordinal. Every export
// that talks to the module opens a session for one side, does its work,
// closes the session and returns a small code; the detail of a failure is
// the error index that NdpGetRequestRc reports (error state + 89).
//
// Sides are 'I' (left) or 'D' (right). Results: 0 success, 100 internal
// error 4 of the driver, 102 bad argument (or driver code 4), 103 failure
// (see the error index), 104 driver code 2 / notes in a mouth / a
// supervision thread of that side runs, 105 no supervision thread.
//
// The caller's texts must hold: the release line of NdpGetVersion (at most
// 38 characters and a NUL), 4 characters of program identifier and a NUL
// (NdpGetProgId), cassette codes of 5 characters and a NUL (NdpGetCassId),
// the reject trace (an empty text).
//
// Records (little-endian bytes at these offsets, never a C struct):
//   position record: 6 entries of 8 bytes: 0 value (int32), 4 count (int16)
//   denomination record: 11 entries of the same form
//   cassette record, 16 bytes: 0 code (6 chars), 6 count (int16), 8 enabled
//     'Y'/'N', 9 cassette letter, 12 value (int32)
//   accounting record, 32 bytes: int16 counts at 0 initial, 2 loaded, 4
//     unloaded, 6 dispensed left, 8 dispensed right, 10 deposited left, 12
//     deposited right, 14 held by the module, 16 in the totals file; 20
//     value (int32), 24 text (8 chars)
//
// A trace goes to "<TMP>\NOTEDSP.LOG" (one line per message, date and time
// first) while TMP is set and the verbose level is not 0.
#pragma once

#include <cstdint>

#include "veq/api.h"

extern "C" {

inline constexpr uint32_t ndp_message = 4214;  // posted by the supervision threads
inline constexpr int NDP_POS = 8, NDP_POS_COUNT = 6, NDP_DENOM_COUNT = 11, NDP_CASS = 16, NDP_ACCT = 32;
inline constexpr int NDP_ACCT_INITIAL = 0, NDP_ACCT_LOADED = 2, NDP_ACCT_UNLOADED = 4, NDP_ACCT_DISP_LEFT = 6,
                     NDP_ACCT_DISP_RIGHT = 8, NDP_ACCT_DEP_LEFT = 10, NDP_ACCT_DEP_RIGHT = 12, NDP_ACCT_HELD = 14,
                     NDP_ACCT_FILE = 16, NDP_ACCT_VALUE = 20, NDP_ACCT_TEXT = 24;

// Ordinals in brackets; [24] RclDescarga has no exported name.
VEQ_API int16_t NdpOpen(int32_t *handle, uint32_t window);                                   // [1]
VEQ_API int16_t NdpClose(void);                                                              // [2]
VEQ_API int16_t NdpMoveNotes(int32_t handle, char side, int16_t *c1, int16_t *c2, int16_t *c3, int16_t *c4,
                             int16_t *c5, int16_t *c6);                                      // [3]
VEQ_API int16_t NdpDeliverNotes(int32_t handle, char side, int16_t *c1, int16_t *c2, int16_t *c3, int16_t *c4,
                                int16_t *c5, int16_t *c6);                                   // [4]
VEQ_API int16_t NdpLiftsUp(void);                                                            // [5]
VEQ_API int16_t NdpLiftsDown(void);                                                          // [6]
VEQ_API int16_t NdpGetRejTrace(int32_t handle, char *text);                                  // [7]
VEQ_API int16_t NdpRejectNotes(int32_t handle, int16_t *n1, int16_t *n2, int16_t *n3, int16_t *n4, int16_t *n5,
                               int16_t *n6);                                                 // [8]
VEQ_API int16_t NdpRetractNotes(void);                                                       // [9]
VEQ_API int16_t NdpSupvNotesTaken(int32_t handle, uint16_t signal, uint16_t error, int32_t seconds);  // [10]
VEQ_API int16_t NdpAbortSupvNotes(void);                                                     // [11]
VEQ_API int16_t NdpResetDispenser(void);                                                     // [12]
VEQ_API char *NdpGetVersion(char *text);                                                     // [13]
VEQ_API int16_t NdpGetCassId(int32_t handle, char *t0, char *t1, char *t2, char *t3, char *t4, char *t5,
                             char *t6);                                                      // [14]
VEQ_API int16_t NdpGetProgId(int16_t number, char *text);                                    // [15]
VEQ_API int16_t NdpGetRequestRc(int16_t number, uint16_t *index, uint16_t *v1, uint16_t *v2, uint16_t *v3,
                                uint16_t *v4, uint16_t *v5, uint16_t *v6);                   // [16]
VEQ_API int16_t NdpCangeVerbose(int16_t number, int16_t level);                              // [17]
VEQ_API int16_t RclInicioAcumula(void);                                                      // [18]
VEQ_API int16_t RclDepositar(int32_t handle, char side, int16_t *total, int16_t *stuck, int16_t *unrecognised,
                             void *positions, void *denominations);                          // [19]
VEQ_API int16_t RclAnularDeposito(int32_t handle, char side, void *positions);               // [20]
VEQ_API int16_t RclCargaBilletes(int32_t handle, char side, int16_t *total, int16_t *stuck,
                                 int16_t *unrecognised, void *positions);                    // [21]
VEQ_API int16_t RclAnularCarga(int32_t handle, char side, void *positions);                  // [22]
VEQ_API int16_t RclInicializarReciclador(void);                                              // [23]
// [24] RclDescarga(handle, side, request position record, result position
// record): reached by ordinal only.
typedef int16_t (*ndp_descarga_fn)(int32_t handle, char side, const void *request, void *result);
VEQ_API int16_t RclDescargaTotal(int32_t handle, char side, void *positions);                // [25]
VEQ_API int16_t RclDepositoForzado(int32_t handle, char side, int16_t *total, int16_t *stuck,
                                   int16_t *unrecognised, void *positions, void *denominations);  // [26]
VEQ_API int16_t RclContarBilletes(int32_t handle, char side, int16_t *total, int16_t *stuck,
                                  int16_t *unrecognised, void *denominations);              // [27]
VEQ_API int16_t RclNivelRodillos(int32_t handle, int16_t *l1, int16_t *l2, int16_t *l3, int16_t *l4, int16_t *l5,
                                 int16_t *l6);                                               // [28]
VEQ_API int16_t RclEstadoRodillos(int32_t number, void *cassettes6);                         // [29]
VEQ_API int16_t RclEstadoValores(int32_t handle, void *cassettes6);                          // [30]
VEQ_API int16_t RclEstadoContable(int32_t handle, void *records6);                           // [31]
VEQ_API int16_t RclConfigRodillos(int32_t handle, char side, const char *denomination, char letter, char state);  // [32]
VEQ_API int16_t RclActivarRodillo(int32_t handle, char letter, char state);                  // [33]
VEQ_API int16_t RclActivarValor(int32_t handle, int32_t value, char state);                  // [34]

}  // extern "C"
