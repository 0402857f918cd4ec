// The screen services the message, status, key and tool-bar statements
// call: message line and message boxes, status line, soft keys, tool bar
// and the window of a dialog box. Until their handlers are built, each
// entry's least form does nothing and keeps no record (results 0, no
// current soft-key bar, no key); a handler or a test installs its own
// table with bas_screen_set and sees the calls and answers them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veq/bas.h"
#include "veq/tlv.h"

extern "C" {

// tbarDelete: the tool bar's deletion callback of an element.
typedef void (*BAS_TBARDELETE)(void *element);

struct BAS_SCREEN {
  // Message line.
  int (*mlhErase)(void);
  int (*mlhWrite)(uint32_t attr, const char *text, int kind);
  // Waits for an acknowledgement key of keys (TLV items 0xC4xx): its type
  // and value.
  int (*mlhAck)(int what, TLV_ADM *keys, uint8_t *keyType, uint8_t *keyValue, int number, const char *object,
                const char *dir);
  int (*mlhBox)(const char *text, int x, int y, int width, int height);
  // Status line.
  int (*slhErase)(int which);
  int (*slhWrappl)(uint32_t attr, const char *text);
  // Soft keys: the current bar (1) with directory, object, key number and
  // sub-object, or 0 when there is none; a bar shown again.
  int (*skhGcsk)(char *dir, size_t dirSize, char *object, size_t objectSize, int *key, char *sub, size_t subSize);
  int (*skhSsk)(const char *dir, const char *object, int number);
  int (*skhDboxExecute)(void *box);
  // Tool bar: elements are window handles of dialog boxes.
  int (*tbarAttach)(uintptr_t window, uintptr_t reference, int side, int kind, BAS_TBARDELETE onDelete, int32_t boxId,
                    void *box, TLV_ADM *buffer);
  int (*tbarReplace)(uintptr_t element, uintptr_t window, BAS_TBARDELETE onDelete, int32_t boxId, void *box,
                     TLV_ADM *buffer);
  int (*tbarDetach)(uintptr_t element);
  int (*tbarHide)(uintptr_t element);
  int (*tbarShow)(uintptr_t element);
  int (*tbarSet)(uintptr_t element, int what, const char *name);
  int (*tbarRefresh)(void);
  // The window handle of a dialog box (0 for none).
  uintptr_t (*boxWindow)(void *box);
};

// The table in use (never null): the least forms unless one was set.
const BAS_SCREEN *bas_screen(void);
// Installs table (null: the least forms again); the previous one.
const BAS_SCREEN *bas_screen_set(const BAS_SCREEN *table);

// The statements (bas_msgop.cpp): msg_op (29), sts_op (30), mode (17),
// key_op (19), screencopy (36), gtc_op (41), tool_op (48).
int bas_msgop(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_stsop(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_mode(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_keyop(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_sccp(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_gtcop(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_toolop(BAS_STATE *state, const uint8_t *stmt, int opcode);
// dbox_op (37), bas_dbox.cpp, and dial_op (39), bas_dial.cpp.
int bas_dboxop(BAS_STATE *state, const uint8_t *stmt, int opcode);
int bas_dial(BAS_STATE *state, const uint8_t *stmt, int opcode);
// The tool bar's deletion callback: removes the element's dialog box
// through hook slot 14.
void tbarDelete(void *element);

}  // extern "C"
