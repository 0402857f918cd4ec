// DOCREAD (libdocread.so): the driver of the cheque and document reader on
// a serial port. The cheque-reader server loads it by module name and binds
// its nine exports by name (ordinals in brackets). Every export but OCRERROR
// records an internal code (0, 701 to 757) as the last code and returns its
// public code: 0 success, 1 other, 2 port already open, 11 port not open, 12
// no such device, 13 syntax error / incompatible / invalid command, 21 no
// document, 22 device error, 23 communication or port error. OCRERROR
// gives the last code's text from the string table in libdocread.res.
//
// One reader per workstation: the process whose OCROPEN succeeded owns the
// port until its OCRCLOSE (or its end); OCROPEN in any process meanwhile
// gets 2, the other operations of other processes 11. The configuration
// record stays in the process that passed it and must stay valid and
// unchanged until OCRCLOSE.
//
// Packets: STX (0x02), data, ETX (0x03), LRC (the XOR of STX to ETX); each
// complete reply is answered by ACK (0x06). A reply longer than 256 bytes
// is refused (720).
#pragma once

#include <cstdint>

#include "veq/api.h"

extern "C" {

// The 32-byte reader configuration record (little-endian, offsets in bytes).
inline constexpr int DR_CFG_PORT = 0,       // 6 chars: "COM3", NUL-terminated
    DR_CFG_BAUD = 6,                        // u16
    DR_CFG_PARITY = 8,                      // 'N', 'O', 'E'
    DR_CFG_DATA = 9,                        // u8: 7 or 8
    DR_CFG_STOP = 10,                       // u8: 1 or 2
    DR_CFG_TIMEOUT = 12,                    // u16: hundredths of a second
    DR_CFG_TIMBRE = 14,                     // 'N': no endorser
    DR_CFG_CAJETIN = 16,                    // u16: pockets 0, 6 or 12
    DR_CFG_EMULACION = 18,                  // u16 (not read)
    DR_CFG_MICR = 20,                       // 5 chars: "CMC7" or "E13B"
    DR_CFG_OCR = 25,                        // 5 chars: "OCRA", "OCRB", "E13B"; 'N...' none
    DR_CFG_BANDA = 30,                      // u16: stripes 0, 2, 3 or 4
    DR_CFG_SIZE = 32;

// Read kinds of OCRREAD.
inline constexpr uint16_t DR_READ_CODELINE = 1, DR_READ_MICR = 2, DR_READ_STRIPE3 = 3, DR_READ_STRIPE4 = 4,
                          DR_READ_STRIPE5 = 5;
// The data buffer of OCRREAD holds at least this many bytes.
inline constexpr int DR_DATA_MAX = 252;

VEQ_API uint16_t OCRBACK(uint16_t handle);                                             // [1]
VEQ_API uint16_t OCROPEN(uint16_t *handle, const void *config);                        // [2]
VEQ_API uint16_t OCREJECT(uint16_t handle, char pocket);                               // [3]
VEQ_API uint16_t OCRENDOSA(uint16_t handle, uint16_t back_out, char pocket);           // [4]
VEQ_API uint16_t OCRRESET(uint16_t handle);                                            // [5]
VEQ_API uint16_t OCRSTATUS(uint16_t handle);                                           // [6]
VEQ_API uint16_t OCRREAD(uint16_t handle, char *data, uint16_t *length, uint16_t kind, char pocket);  // [7]
VEQ_API uint16_t OCRCLOSE(uint16_t handle);                                            // [8]
VEQ_API uint16_t OCRERROR(char *text, uint16_t size);                                  // [9]

}  // extern "C"
