// State of the key road shared by its modules (vth_kb, vth_ct, vth_kr,
// vth_ka, vth_kblay): one record per process, made on first use and
// dropped by the handler's kill (vth_keysFree).
#pragma once

#include <array>
#include <string>
#include <cstdint>
#include <vector>

#include "veq/vth.h"
#include "veq/vth_key.h"

// A key reader: one per active read; nested reads stack them.
struct VTH_READER {
  VTH_FIELD *field = nullptr;
  uint8_t keyType = 0, keyValue = 0;
  VTH_LS *ls = nullptr;
  TLV_ADM *table = nullptr;   // function-key table in force
  TLV_ADM *callerTable = nullptr;
  int32_t mask = 0;
  int state = 0;              // 4 reading, 2 ended
  int ended = 0;
  int lastByte = 0;
  int skAccepted = 0;
  TLV_ADM *object = nullptr;
  // Edit state of field input.
  char *cur = nullptr;        // cursor
  char *lastPos = nullptr;    // last input position
  char *bufEnd = nullptr;     // last byte of the buffer
  char *shiftEnd = nullptr;   // last position of the shifting area
  char sep = 0;               // decimal separator, 0 none
  char *sepPtr = nullptr;
  int32_t intDigits = 0, decDigits = 0;
  uint8_t fillChar = ' ';
  int lastMark = 0;
  int insToEnd = 0;
  int savedDB = 0;            // dialog-box table setting outside the read
  int replaced = 0;           // a runtime key's subroutine set a key
};

enum : int { VTH_READING = 4, VTH_ENDED = 2 };

struct VTH_KEYS {
  // Key buffer (type-ahead): the handler state's keyBuf; fill end and read
  // position as offsets (read -1: empty).
  int32_t kbFill = 0, kbRead = -1;
  // Alternate key buffer, filled by soft keys while buttons are inhibited.
  std::array<uint8_t, 256> alt{};
  int32_t altFill = 0, altRead = -1;
  // Key circle: converted bytes waiting to be read.
  std::array<uint8_t, 40> circle{};
  int32_t circRead = 0, circWrite = 0;
  int pushback = -1;          // a byte that broke a sequence, matched again
  // Key conversion tables: the pool buffers and their 0xA401 data.
  uint8_t *mainObj = nullptr, *dbObj = nullptr;
  const uint8_t *mainTab = nullptr, *dbTab = nullptr;
  int32_t mainLen = 0, dbLen = 0;
  int dbActive = 0;
  int tablesLoaded = 0;       // the first open loaded them (later opens keep them)
  // Keyboard test: raw bytes of the key being converted.
  std::vector<uint8_t> raw;
  // Key readers.
  VTH_READER *reader = nullptr;
  std::vector<VTH_READER *> saved;
  int nesting = 0;
  TLV_ADM *work = nullptr;    // view on the caller's function-key table
  TLV_ADM *ufkt = nullptr;    // user function-key table
  int debugReading = 0;
  int key20 = 0;
  int sizeToggle = 0;
  VTH_LS *reading = nullptr;  // window of the read in progress
  VTH_READER *editing = nullptr; // field being edited (paint)
  // Modifier out-bytes of the primary window's vth_char calls.
  uint8_t shift = 0, alt2 = 0, ctrl = 0;
  int menuMovePass = 0;
  uint8_t lastType = 0, lastValue = 0;  // key of the last ended reader
  VTH_LS *fieldWin = nullptr; // window whose field-edit mark is set
};

VTH_KEYS &vth_keys();
// The key buffer's unread bytes, the buffer emptied (debugger reads set
// type-ahead aside).
std::string vth_keybufTakeAll();

extern "C" {
// Appends to the alternate key buffer (soft keys while buttons are
// inhibited): bytes written, 0 when they do not fit.
int vth_altbuf(const char *text, int type, int value);
// Starts a read on a fresh reader record (the outer one saved): null when
// none can be had. vth_krEnd restores the outer one.
VTH_READER *vth_krBegin(VTH_LS *ls, VTH_FIELD *field, int32_t mask, TLV_ADM *object);
void vth_krEnd(VTH_READER *r);
// Publishes the reader's key and runs the exit (8, 15), help (8, 8) or
// cancel (3, 24) subroutine; a key event it returns replaces the key
// (true then).
bool vth_krRunKeySub(VTH_READER *r);
// Field input: erases from the cursor to the end (vth_eras).
void vth_kaEraseToEnd(VTH_READER *r);
// Field input: the field shown from its start with the cursor on its first
// cell (text put into the key buffer of a protected field).
void vth_kaShowFromStart(VTH_READER *r);
}  // extern "C"
