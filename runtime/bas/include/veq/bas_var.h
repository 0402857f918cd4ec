// Return codes, variable access and the buffer services of the evaluator
// that VEQ-Basic statements use.
//
// A variable reference names an item: a plain name an item of the current
// default buffer, buffer.item an item of a named buffer, #name the current
// local buffer (the item keeps its '#'), ##name the parameter buffer of the
// object stack's topmost buffer set, !name buffer "curr" (the item keeps
// its '!'), $NAME the environment variable NAME, and %ref the reference
// that item ref holds (followed up to 20 times).
//
// Return codes are written into buffer "curr" as numbers (TLV 0xCE00):
// "+%ld" for 0 and above, "%ld" below ("+0", "+5", "-5"); without "curr"
// nothing is written.
#pragma once

#include <cstdint>

#include "veq/bas.h"
#include "veq/tlv.h"

extern "C" {

// Basic return codes of the built-in operations ("!basrc").
enum : int {
  BAS_RC_OK = 0,
  BAS_RC_NOTFOUND = 1,  // object, file or item not found
  BAS_RC_IO = 2,        // read or write failure
  BAS_RC_NOBUFFER = 3,  // buffer not found or of the wrong kind
  BAS_RC_MEMORY = 5,    // memory overflow
  BAS_RC_EMPTY = 7,     // item empty
};

// Variable item types.
inline constexpr uint16_t BAS_IT_TEXT = 0xCF00;
inline constexpr uint16_t BAS_IT_NUMBER = 0xCE00;
inline constexpr uint16_t BAS_IT_OCTETS = 0xDC00;
inline constexpr uint16_t BAS_IT_TOCTETS = 0xCC00;

// ---------------------------------------------------------------------------
// Return codes (bas_sret.cpp).

// "!basrc".
void bas_sbasrc(int32_t code);
// "!retc" and "!extretc", or with testMode not 0 only "!tretc".
void bas_sretc(int32_t retc, int32_t extretc, int testMode);

// ---------------------------------------------------------------------------
// Variables (bas_vacc.cpp).

// The data of the item a reference names (a leading '%' followed first);
// null when it cannot be resolved or there is none.
char *bassgetData(const char *reference, TLV_ADM *localId, TLV_ADM *defaultId, TLV_ADM *dialId);
// Writes length bytes of value (0: the text and its terminator) as an item
// of itemType; without value the item is deleted. A buffer that shows
// section fields (buffer type bit 8) gets the value through fieldHook (the
// field-write hook, slot 1), which answers 3 when the item is to be written
// here all the same. 1 when the item was written, deleted or handed to the
// hook; 0 when the reference could not be resolved.
int bassputData(const char *reference, TLV_ADM *localId, TLV_ADM *defaultId, TLV_ADM *dialId, int32_t length,
                const void *value, uint16_t itemType, BAS_HOOK fieldHook);
// bassputData with the item type fixed and the field-write hook of slot 1.
int bassputText(const char *reference, TLV_ADM *localId, TLV_ADM *defaultId, TLV_ADM *dialId, const char *value);
int bassputNumeric(const char *reference, TLV_ADM *localId, TLV_ADM *defaultId, TLV_ADM *dialId,
                   const char *value);
int bassputOctet(const char *reference, TLV_ADM *localId, TLV_ADM *defaultId, TLV_ADM *dialId, int32_t length,
                 const void *value);
int bassputTOctet(const char *reference, TLV_ADM *localId, TLV_ADM *defaultId, TLV_ADM *dialId, int32_t length,
                  const void *value);
// Deletes the item.
int bassremoveField(const char *reference, TLV_ADM *localId, TLV_ADM *defaultId, TLV_ADM *dialId);
// Writes the item with no data (an empty text).
int bassclearField(const char *reference, TLV_ADM *localId, TLV_ADM *defaultId, TLV_ADM *dialId);
// var_op "test": "!basrc" 3 when the buffer is missing (the current default
// buffer, or the named one of a buffer.item reference), 1 when the item is
// missing, 7 when it is empty, else 0; returns that code.
int bas_v00_votest(BAS_STATE *state, const char *reference);

// ---------------------------------------------------------------------------
// Buffer services of the evaluator (bas_bsrv.cpp, bas_item.cpp).

// Reads the item a hashed operand names (kind 1: in the buffer bufName,
// else by the name's prefix); the keys are not needed. Its data and type
// (0xCF00 when nothing is found), or null.
char *bas_gdata(int kind, const char *bufName, const char *itemName, uint32_t bufKey, uint32_t itemKey,
                TLV_ADM *local, TLV_ADM *deflt, TLV_ADM *dial, uint16_t *type);
// The open named buffer of that name, or null.
TLV_ADM *bas_gbid(const char *name, uint32_t key);
// Copies the items of source (whose names match filter, a wildcard pattern
// with '*', '?' and a leading '!'; null or empty: all) into target,
// replacing items of the same name; without source it deletes the matching
// items of target (all of them: the buffer also shrinks to its size at
// creation). A target that shows section fields gets the items through the
// field-write hook of state, with index as its index name when the target's
// name goes to the hook (buffer type bit 4); a target of buffer type 0x200
// is left alone. 0.
int bs_cpbuf(BAS_STATE *state, TLV_ADM *source, TLV_ADM *target, const char *index, const char *filter);
// Splits an object reference dir.object.suffix, dir.object, object.suffix
// (a digit behind the dot, when a suffix is wanted) or object into its
// parts (at most 99 characters each); a missing directory is the state's
// program name. The directory is cleaned as a path and loses a ".koz"
// ending. suffix may be null.
void bs_sobref(BAS_STATE *state, const char *reference, char *dir, char *object, char *suffix);
// Stores value as an item of itemType under reference through bassputData,
// with the object stack's current default buffer as default buffer: 0
// when it was stored, 1 when not.
int bs_ua_df(uint16_t itemType, const char *reference, const char *value, TLV_ADM *localId, TLV_ADM *defaultId,
             TLV_ADM *dialId, BAS_HOOK fieldHook);

}  // extern "C"
