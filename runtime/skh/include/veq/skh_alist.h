// Soft-key texts: action lists, key-action arguments, model references and
// labels, parsed without touching any bar or buffer.
//
// An action list is a text of elements separated by ','. An element is an
// optional directory and '.', a set name, an optional '.' and level, and an
// optional '>' and kind name ("HTH_SK>pb", "D.N.2>dl", "N.2", "D.N").
#pragma once

#include <cstdint>

extern "C" {

enum : int {
  SKH_DIR_MAX = 81,   // object directory, without its NUL
  SKH_NAME_MAX = 64,  // soft-key set name, without its NUL
  SKH_LEVEL_MAX = 255,
};

// Display kinds of a bar.
enum : int {
  SKH_KIND_MENU = 1,
  SKH_KIND_CMENU = 2,
  SKH_KIND_BUTTONS = 4,
  SKH_KIND_DDLIST = 8,
  SKH_KIND_DDMENU = 32,
  SKH_KIND_TOOLBAR = 64,
  SKH_KIND_PARALLEL = 0x2001,
  SKH_KIND_ALL = 0x4001,
};

struct SKH_AELEM {
  char directory[SKH_DIR_MAX + 1];
  char name[SKH_NAME_MAX + 1];
  int level;  // 1 ..; level 0 is level 1
  int kind;   // display kind
};

// The display kind of a kind name (null or unknown: the default, 64 when
// the tool bar shows soft keys, else 1). "dl" and "dm" give their kinds
// only with mode 1 (the caller allows lists).
int skh_akind(const char *kindName, int mode, int toolbarSoftkeys);

// Parses one element of `length` bytes (no ',' inside) with the default
// directory: 0, or 90 when it is empty, its name is empty or longer than
// SKH_NAME_MAX, its directory longer than SKH_DIR_MAX, or its level not a
// decimal up to SKH_LEVEL_MAX.
int skh_aelem(const char *element, int32_t length, const char *defaultDir, int mode, int toolbarSoftkeys,
              SKH_AELEM *out);

// Parses a whole list into at most `room` elements, leaving out the
// elements that fail; the number parsed (0 for a null list).
int skh_alist(const char *list, const char *defaultDir, int mode, int toolbarSoftkeys, SKH_AELEM *out,
              int room);

// The argument of a "k" action: key type, '/', key value, both decimal
// bytes (the type read from at most 99 characters); without '/' 0/0.
// 0, or -1 when a number has no digits or is past 255.
int skh_kval(const char *argument, int *keyType, int *keyValue);

// A model reference cut at ',' into reference, second part and buffer
// name; a reference whose first part (before '.' or ',') is not followed
// by '.' gets the running model's directory up to its first '.' and a '.'
// in front. Each out text gets at most its room - 1 bytes: 0, or 90 when
// one does not fit or the reference is empty.
int skh_mref(const char *text, const char *modelDir, char *reference, int32_t refRoom, char *second,
             int32_t secondRoom, char *buffer, int32_t bufferRoom);

// What a label shows and means: a leading '_' disables the key; a leading
// '@' (not "@%") hides it; "\t" (backslash, t) separates the accelerator
// text; '~' before a character makes it, upper case, the mnemonic and is
// not shown.
struct SKH_LABEL {
  char text[256];    // the label without its marks, its '~' and accelerator
  char accel[64];    // the accelerator text
  int mnemonic;      // upper-case character, 0 for none
  int disabled;
  int hidden;
};
void skh_label(const char *label, SKH_LABEL *out);

// The kind name of a display kind: "tm" 1, "cm" 2, "pb" 4, "dl" 8, "pr"
// 16, "dm" 32; "" for the others.
const char *skh_kname(int kind);

// 1 when a key's label (as shown, its accelerator text cut off) ends with
// the key name of a shortcut, 0 otherwise; an empty name matches nothing.
int skh_lmatch(const char *label, const char *keyName);

// The soft-key pool's limit in bytes from the customizing text of "sk1":
// kilobytes times 1,024, clamped to 0 .. 204,800; 0 for none, no digits
// or a negative number.
int32_t skh_plimit(const char *sk1);

// The next state of a toggling item: "+0" for an odd number, "+1" for an
// even one or none.
const char *skh_toggle(const char *current);

}  // extern "C"
