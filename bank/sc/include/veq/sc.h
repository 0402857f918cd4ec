// The host session interface: the ten entry points that every session
// library (SCLUA32, SCAPPC32, the test host libscsim) exports by name, and
// the interface's own primary codes.
//
// Every entry point but SC_ERR_MESS answers a 16-bit primary code (0 is
// success); where the last argument is the address of a secondary code the
// library writes a 32-bit secondary there. Codes keep the byte order of the
// verb records they come from: a primary is read as a 16-bit little-endian
// word of its two bytes (published X'0001' is 0x0100).
//
// The session descriptor names one session of the calling process, 0 none.
// Times are milliseconds, -1 without limit. Option and command lists
// (SC_SET, SC_CONTROL) are arrays of pointers; element 0 refers to the first
// value.
//
// On a successful SC_RECEIVE the secondary holds the received unit's
// request header in its low three bytes: byte 0 bit 0x01 end of chain,
// byte 1 bit 0x80 or 0x20 definite response asked, byte 2 bit 0x40 end of
// bracket, byte 2 bit 0x20 change of direction.
#pragma once

#include <cstdint>

extern "C" {

typedef uint16_t (*SC_SESS_INIT_FN)(uint32_t *descriptor, int32_t lu_type);
typedef uint16_t (*SC_OPEN_FN)(uint32_t *descriptor, int32_t lu_type, const char *first_name,
                               const char *second_name, int32_t timeout_ms, uint32_t *session_id,
                               uint32_t *secondary);
typedef uint16_t (*SC_CLOSE_FN)(uint32_t *descriptor, int32_t mode, uint32_t *secondary);
typedef uint16_t (*SC_CONTROL_FN)(uint32_t descriptor, int32_t command, void **list);
typedef uint16_t (*SC_SET_FN)(uint32_t descriptor, int32_t option, void **list);
typedef uint16_t (*SC_SEND_FN)(uint32_t descriptor, int32_t message_type, void *data, int32_t length,
                               uint32_t *secondary);
typedef uint16_t (*SC_RECEIVE_FN)(uint32_t descriptor, void *buffer, int32_t *length, int32_t timeout_ms,
                                  uint32_t *secondary);
typedef uint16_t (*SC_ASC2EB_FN)(void *source, void *target, int32_t length, uint32_t *secondary);
typedef uint16_t (*SC_EB2ASC_FN)(void *source, void *target, int32_t length, uint32_t *secondary);
// Buffers of 40 bytes hold both texts.
typedef void (*SC_ERR_MESS_FN)(uint16_t primary, uint32_t secondary, char *primary_text, char *secondary_text);

// The names in the order a caller binds them.
inline constexpr const char *sc_entry_names[10] = {"SC_SESS_INIT", "SC_OPEN",   "SC_CLOSE",  "SC_CONTROL",
                                                   "SC_SET",       "SC_SEND",   "SC_RECEIVE", "SC_ASC2EB",
                                                   "SC_EB2ASC",    "SC_ERR_MESS"};

// Message types of SC_SEND.
enum : int32_t { SC_MSG_DATA = 1, SC_MSG_RSP_POS = 2, SC_MSG_RSP_NEG = 4 };

// Options of SC_SET and commands of SC_CONTROL that callers use by number.
enum : int32_t {
  SC_SET_TIMEOUT = 2,      // element 0: int32 milliseconds
  SC_SET_CHAIN = 3,        // element 0: uint16 chain position
  SC_SET_RSP_MODE = 8,     // element 0: text "1" automatic, "2" manual
  SC_CTL_READY = 1,        // tell the host this side is ready to receive
  SC_CTL_DIAGNOSTIC = 3,   // element 0: char ** receiving a malloc'ed text
  SC_CTL_TRACE_ON = 4,
  SC_CTL_TRACE_OFF = 5,
  SC_CTL_VERBOSE = 6,      // element 0: decimal text of the level
};

// Chain positions of SC_SET_CHAIN.
enum : uint16_t { SC_CHAIN_ONLY = 0x8000, SC_CHAIN_FIRST = 0x1000, SC_CHAIN_LAST = 0x2000, SC_CHAIN_MIDDLE = 0x4000 };

// The interface's own primary codes.
enum : uint16_t {
  SC_OK = 0x0000,
  SC_ERR_NODATA = 0x5100,
  SC_ERR_READY = 0x5200,
  SC_ERR_NOTREADY = 0x5300,
  SC_ERR_ENDREQUESTED = 0x5400,
  SC_ERR_NEGVTAM = 0x5500,
  SC_ERR_NEGIMS = 0x5501,
  SC_ERR_CANCEL = 0x5600,
  SC_ERR_MESSNUL = 0x5700,
  SC_ERR_EXR = 0x5A00,
  SC_ERR_SSCPDATA = 0x5B00,
  SC_ERR_MESSNOTSUP = 0x5C00,
  SC_ERR_SEND_MESSNOTSUP = 0x5D00,
  SC_ERR_LUNAME = 0x5E00,
  SC_ERR_HOSTAPP = 0x5F00,
  SC_ERR_SECRC = 0x6000,
  SC_ERR_RESVER = 0x6100,
  SC_ERR_OS2 = 0x6200,
  SC_ERR_TIMEOUT = 0x6300,
  SC_ERR_NO_OUTPUT = 0x6400,
  SC_ERR_BUFFER = 0x6500,
  SC_ERR_BUFFERL = 0x6600,
  SC_ERR_BUFFERS = 0x6700,
  SC_ERR_BUFFERD = 0x6800,
  SC_ERR_CLOSE_MODE = 0x7100,
  SC_ERR_ALREADY_OPEN = 0x7600,
  SC_ERR_SESSION_CLOSE = 0x7700,
  SC_ERR_SEND_RCV_EXP = 0x7A00,
  SC_ERR_SEND_RCV_NORM = 0x7A01,
  SC_ERR_RSP_POS = 0x7B00,
  SC_ERR_MESSTYPE = 0x7C00,
  SC_ERR_DESCRIPTOR = 0x7D00,
  SC_ERR_STATE = 0x7E00,
};

// Primary codes of the LUA interface that the LUA library passes through
// and that callers test.
enum : uint16_t {
  SC_LUA_PARAMETER_CHECK = 0x0100,
  SC_LUA_STATE_CHECK = 0x0200,
  SC_LUA_SESSION_FAILURE = 0x0F00,
  SC_LUA_UNSUCCESSFUL = 0x1400,
  SC_LUA_NEGATIVE_RSP = 0x1800,
};

}  // extern "C"
