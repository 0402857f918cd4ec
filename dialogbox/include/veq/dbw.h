// veqdbwp2: the dialog-box plug-in library shared by the dialog-box runtime
// and the dialog-box control plug-in: the key object that turns keyboard
// messages into key types and runtime keys, the window property store, the
// enabling of a dialog box, the lookup of a child by its predefined class,
// and the conversion of Windows 3.x dialog templates into the dialog
// templates of the window manager.
#pragma once

#include <cstdint>

#include "veq/api.h"
#include "veq/pm_types.h"

extern "C" {

// ---- Key object (dbw_key) ----------------------------------------------------

// One per dialog box: the command key of the last key message with its
// shift keys, the runtime key (type, value) of the last conversion, the
// computed key type, the processed and swallow flags.
struct DbwKey;

// Key types (dbw_keyComputeKeyType).
inline constexpr int DBW_KT_NONE = 0, DBW_KT_COMMAND = 1, DBW_KT_MNEMONIC = 2, DBW_KT_FUNCTION = 3,
                     DBW_KT_DATA = 4, DBW_KT_SWALLOW = 5, DBW_KT_ENTER = 6, DBW_KT_TAB = 7, DBW_KT_ESC = 8,
                     DBW_KT_UP = 9, DBW_KT_DOWN = 10, DBW_KT_LEFT = 11, DBW_KT_RIGHT = 12, DBW_KT_SPACE = 13,
                     DBW_KT_CLOSE = 14, DBW_KT_SOFTKEY = 15, DBW_KT_NOKEY = 16, DBW_KT_RUNTIME = 17;

// The runtime's key-table function: converts the input bytes (0x1B, the
// shift-state byte, the key code) and answers how many bytes it wrote into
// out: 0 refused, 1 a character, 2 a runtime key (type, value); any other
// count: nothing converted. out holds DBW_KEYOUT bytes.
typedef int (*DBW_KEYTABLE)(const uint8_t *in, int length, uint8_t *out);
inline constexpr int DBW_KEYOUT = 256;

// A new key object (all fields 0), null when memory is short.
VEQ_API DbwKey *dbw_keyNew(void);
VEQ_API void dbw_keyDelete(DbwKey *key);

// Getters: 0 for a null key, dbw_keyType 16.
VEQ_API int dbw_keyType(DbwKey *key);
VEQ_API int dbw_keyIsShiftPressed(DbwKey *key);
VEQ_API int dbw_keyIsCtrlPressed(DbwKey *key);
VEQ_API int dbw_keyIsAltPressed(DbwKey *key);
VEQ_API int dbw_keyIsAltGraphics(DbwKey *key);
VEQ_API int dbw_key_isExtendedKey(DbwKey *key);
VEQ_API int dbw_keyIsKeyProcessed(DbwKey *key);
VEQ_API int dbw_keyPerformAction(DbwKey *key);  // the swallow flag
VEQ_API int dbw_key_keyTypeVEQ(DbwKey *key);
VEQ_API int dbw_key_keyValueVEQ(DbwKey *key);
VEQ_API int dbw_keyCommandKey(DbwKey *key);

// Setters: 0, or 2 for a null key.
VEQ_API int dbw_keySetKeyType(DbwKey *key, int type);
// Shift 0x08, Ctrl 0x10 and Alt 0x20 of the message's key flags; clears AltGr.
VEQ_API int dbw_keySetShiftKeys(DbwKey *key, int flags);
VEQ_API int dbw_key_setExtendedKey(DbwKey *key, int value);  // clears the flag
VEQ_API int dbw_keySetIsKeyProcessed(DbwKey *key, int flag);
VEQ_API int dbw_keySetCommandKey(DbwKey *key, int code);

// Converts the command key through the key table (softKeys: the runtime
// shows soft keys): 1 when it became a character (the new command key),
// 0 otherwise, 2 for a null key.
VEQ_API int dbw_keyConvert(DbwKey *key, DBW_KEYTABLE table, int softKeys);
// The command key a dialog box uses for runtime key (type, value): 0 and
// the command key set, 4 when the key has none, 2 for a null key.
VEQ_API int dbw_keyProcessVEQKey(DbwKey *key, int type, int value);
// The key type of the key as the object holds it (not stored); 0 for null.
VEQ_API int dbw_keyComputeKeyType(DbwKey *key, int softKeys);

// ---- Window properties, enabling, child lookup (dbw_win) ----------------------

// One pointer per window, kept in its window word 0.
VEQ_API int dbw_win_addProperty(PM_HWND hwnd, void *value);
VEQ_API void *dbw_win_getProperty(PM_HWND hwnd);
VEQ_API int dbw_win_removeProperty(PM_HWND hwnd);
// Enables or disables the dialog; enabling with activate also makes it the
// active window on top. The result of the last window call.
VEQ_API int dbw_enable_dbox(PM_HWND hwnd, int enable, int activate);
// The first child (in order) of the predefined class "#<classNumber>"; 0 when none.
VEQ_API PM_HWND dbw_apiGetChildHwnd(PM_HWND parent, int classNumber);

// ---- Windows dialog templates (dbw_w2pm) -------------------------------------

// Converts the Windows 3.x dialog template at *block + *offset (the block
// holds *size bytes) into a new block: a 12-byte resource header and the
// window manager's dialog template. height: the height of the owner's
// window in dialog units. On success 0 and the variables name the new
// block (offset 12); the caller's block is left alone. 51 out of memory or
// a style without conversion, 27 a menu or class name, or a template that
// runs past its block, 1 a class that is not known.
VEQ_API int dbw_win2pm(uint8_t **block, uint32_t *size, uint32_t *offset, int32_t height);
// Frees a block made by dbw_win2pm and sets the pointer to null.
VEQ_API void dbw_win2pm_free(uint8_t **block);

}  // extern "C"
