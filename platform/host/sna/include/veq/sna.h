// libveqsna.so: the SNA node stand-in. It offers the LUA verbs (entry RUI),
// the common services' CONVERT (entry ACSSVC) and the node verbs DISPLAY and
// DEACTIVATE_LOGICAL_LINK (entry APPC), and reaches the host of each link
// over TCP with the link protocol of sna_link.h.
//
// Node table (file named by VEQ_SNANODE; '#' starts a comment):
//   link NAME HOST PORT      a link (name up to 8 characters) and its node
//   lu NAME LINK             a local LU (up to 8 characters) on that link
//   plu ALIAS LINK           a partner LU alias reached over that link
// A malformed line is skipped and counted (sna_node_errors).
//
// Verb records are plain structures; a verb that cannot end at once answers
// LUA_IN_PROGRESS and later posts the record's post handle (an event_sem).
// Codes keep the byte order the session libraries compare: the published
// X'0001' is 0x0100, the secondary X'00000002' is 0x02000000.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veq/kernel/sem.h"

#define SNA_API extern "C" __attribute__((visibility("default")))

// LUA verb record.
struct lua_verb_record {
  uint16_t verb;         // 0x52 LUA verb
  uint16_t verb_length;  // 0x40, 0x4C for RUI_BID
  uint16_t prim_rc;
  uint32_t sec_rc;
  uint16_t opcode;       // 0x8001 RUI_INIT ... 0x8006 RUI_BID
  char luname[8];        // blank padded
  uint32_t sid;
  uint16_t max_length;
  uint16_t data_length;
  void *data_ptr;
  veq::kernel::event_sem *post_handle;
  uint8_t th[6];
  uint8_t rh[3];
  uint8_t flag1;
  uint8_t message_type;
  uint8_t flag2;
  uint8_t peek_data[12];  // RUI_BID
};

// Verbs, flows and codes.
enum : uint16_t {
  LUA_VERB_RUI = 0x52,
  LUA_OPCODE_RUI_INIT = 0x8001,
  LUA_OPCODE_RUI_TERM = 0x8002,
  LUA_OPCODE_RUI_READ = 0x8003,
  LUA_OPCODE_RUI_WRITE = 0x8004,
  LUA_OPCODE_RUI_PURGE = 0x8005,
  LUA_OPCODE_RUI_BID = 0x8006,
};
enum : uint8_t {
  LUA_FLAG_LU_NORM = 0x01,
  LUA_FLAG_LU_EXP = 0x02,
  LUA_FLAG_SSCP_NORM = 0x04,
  LUA_FLAG_SSCP_EXP = 0x08,
  LUA_FLAG_NOWAIT = 0x10,
};
enum : uint16_t {
  LUA_OK = 0x0000,
  LUA_PARAMETER_CHECK = 0x0100,
  LUA_STATE_CHECK = 0x0200,
  LUA_SESSION_FAILURE = 0x0F00,
  LUA_UNSUCCESSFUL = 0x1400,
  LUA_NEGATIVE_RSP = 0x1800,
  LUA_CANCELLED = 0x2100,
  LUA_IN_PROGRESS = 0x3000,
  LUA_STATUS = 0x4000,
  LUA_INVALID_VERB = 0xFFFF,
};
enum : uint32_t {
  LUA_INVALID_LUNAME = 0x01000000,
  LUA_BAD_SESSION_ID = 0x02000000,
  LUA_DATA_TRUNCATED = 0x03000000,
  LUA_BAD_DATA_PTR = 0x04000000,
  LUA_INVALID_POST_HANDLE = 0x07000000,
  LUA_INVALID_FLOW = 0x09000000,
  LUA_NO_DATA = 0x0B000000,
  LUA_PURGED = 0x0C000000,
  LUA_BID_ALREADY_ENABLED = 0x0D000000,
  LUA_NO_READ_TO_PURGE = 0x0F000000,
  LUA_NO_RUI_SESSION = 0x10000000,
  LUA_LINK_NOT_STARTED = 0x14000000,
  LUA_INVALID_OPCODE = 0x11000000,
};

// CONVERT record of the common services.
struct convert_record {
  uint16_t opcode;     // 0x001A
  uint16_t prim_rc;
  uint32_t sec_rc;
  uint8_t direction;   // 0 ASCII to EBCDIC, 1 EBCDIC to ASCII
  uint8_t char_set;    // 2 (any set gets the same tables)
  uint16_t length;
  const void *source;
  void *target;
};
enum : uint16_t { SVC_CONVERT = 0x001A, SVC_OK = 0, SVC_PARAMETER_CHECK = 0x0100, SVC_INVALID_VERB = 0xFFFF };
enum : uint32_t { SVC_INVALID_DIRECTION = 0x30000000, SVC_BAD_ADDRESS = 0x31000000 };

// Node verbs of the APPC entry. The records are byte arrays with these
// offsets (little-endian numbers, return codes most significant byte first,
// addresses pointer-sized):
// DISPLAY (124 bytes): 0 verb 0x001B, 4 primary, 6 secondary, 10 fixed part
//   length 44, 14 buffer length, 18 buffer address (8 bytes), 26 number of
//   sections 9, 34 one request flag byte per section type 0 to 8 (type 5 the
//   links), 44 nine section addresses (8 bytes each).
// DEACTIVATE_LOGICAL_LINK (55 bytes): 0 verb 0x002C, 4 primary, 6
//   secondary, 10 options (8 bytes), 18 link name (12 bytes, NUL padded).
// Link section: 0 offset of the first entry (32), 4 number of entries (16);
// each entry: its length (32), then the link name (12 bytes).
inline constexpr std::size_t sna_display_size = 124;
inline constexpr std::size_t sna_deact_size = 55;
enum : uint16_t { SNA_VERB_DISPLAY = 0x001B, SNA_VERB_DEACTIVATE_LL = 0x002C };

// APPC conversation verbs of the APPC entry (the verb number in the first
// two bytes, as DISPLAY's). One record for every verb; each verb reads and
// writes the fields its comment names. Names are blank padded: TP, mode and
// LU names and the user id and password in EBCDIC, LU aliases in ASCII.
struct appc_verb {
  uint16_t opcode = 0;  // APPC_*
  uint8_t opext = 0;    // conversation type: 0 basic, 1 mapped
  uint8_t reserved = 0;
  uint16_t primary_rc = 0;
  uint32_t secondary_rc = 0;
  uint8_t tp_id[8] = {};
  uint32_t conv_id = 0;
  uint8_t sync_level = 0;  // 0 none, 1 confirm
  uint8_t rtn_ctl = 0;
  uint8_t security = 0;    // 0 none, 1 same, 2 program
  uint8_t type = 0;        // deallocate, send, send error, prepare, TP_ENDED type
  uint8_t fill = 0;
  uint8_t rts_rcvd = 0;    // the partner asked to send
  uint8_t what_rcvd[2] = {};  // status (1 send, 2 confirm, 4 confirm deallocate), data (2 complete, 4 incomplete)
  uint16_t max_len = 0;
  uint16_t dlen = 0;
  void *dptr = nullptr;
  uint16_t pip_dlen = 0;
  void *pip_dptr = nullptr;
  char tp_name[64] = {};
  char mode_name[8] = {};
  char plu_alias[8] = {};
  char fqplu_name[17] = {};
  char user_id[10] = {};
  char pwd[10] = {};
  char lu_alias[8] = {};
  char lu_name[17] = {};
  veq::kernel::event_sem *sema = nullptr;  // RECEIVE_AND_POST
};

enum : uint16_t {
  APPC_ALLOCATE = 1,
  APPC_CONFIRM = 3,
  APPC_CONFIRMED = 4,
  APPC_DEALLOCATE = 5,
  APPC_FLUSH = 6,
  APPC_PREPARE_TO_RECEIVE = 10,
  APPC_RECEIVE_AND_POST = 13,
  APPC_REQUEST_TO_SEND = 14,
  APPC_SEND_DATA = 15,
  APPC_SEND_ERROR = 16,
  APPC_TEST_RTS = 18,
  APPC_TP_ENDED = 19,
  APPC_TP_STARTED = 20,
  APPC_RECEIVE_ALLOCATE = 22,
  APPC_GET_TP_PROPERTIES = 23,
};
// Primary codes (the published X'0001' is 0x0100) and the secondaries the
// node gives.
enum : uint16_t {
  AP_OK = 0,
  AP_PARAMETER_CHECK = 0x0100,
  AP_STATE_CHECK = 0x0200,
  AP_ALLOCATION_ERROR = 0x0300,
  AP_DEALLOC_ABEND_PROG = 0x0600,
  AP_DEALLOC_ABEND_SVC = 0x0700,
  AP_DEALLOC_NORMAL = 0x0900,
  AP_PROG_ERROR_PURGING = 0x0E00,
  AP_CONV_FAILURE_NO_RETRY = 0x1000,
  AP_SVC_ERROR_PURGING = 0x1300,
  AP_UNSUCCESSFUL = 0x1400,
  AP_CANCELLED = 0x2100,
  AP_INVALID_VERB = 0xFFFF,
};
enum : uint32_t {
  AP_BAD_TP_ID = 0x01000000,
  AP_BAD_CONV_ID = 0x02000000,
  AP_ALLOCATION_FAILURE_NO_RETRY = 0x04000000,
  AP_UNKNOWN_PARTNER = 0x11000000,
  AP_UNKNOWN_TP = 0x12000000,
  AP_NOT_IN_RECEIVE = 0x13000000,
};
enum : uint8_t {
  AP_WR_SEND = 0x01,
  AP_WR_CONFIRM = 0x02,
  AP_WR_CONFIRM_DEALLOCATE = 0x04,
  AP_DATA_COMPLETE = 0x02,
  AP_DATA_INCOMPLETE = 0x04,
};

SNA_API void RUI(lua_verb_record *verb);
SNA_API void ACSSVC(void *record);
SNA_API void APPC(void *record);

// The tables of CONVERT (256 bytes each; for tests).
SNA_API const uint8_t *sna_a2e_table(void);
SNA_API const uint8_t *sna_e2a_table(void);
// Malformed lines of the node table last read.
SNA_API int sna_node_errors(void);
// Rereads the node table (tests change VEQ_SNANODE between cases).
SNA_API void sna_node_reload(void);
