// Services of the creators that keep their texts in customizing objects of
// their creator file: one item of the dialogue buffer or of the current
// section read and written by name, customizing objects loaded into a TLV
// buffer, messages looked up by key in such a buffer, option letters taken
// out of the program arguments, and the default names and the creator file
// path of a creator's start.
#pragma once

#include <cstdint>
#include <string>

#include "veq/koz.h"

// The longest name of a name list; longer names are refused with 90 before
// any runtime call.
inline constexpr int WCU_NAME_MAX = 30;
// Room of the values that wcu_g_db and wcu_g_sb copy out (text and NUL).
inline constexpr int WCU_VALUE_ROOM = 128;

// The value of item name of the dialogue buffer "dial" (0x0804) or of the
// fields of the current section (0x0004/0x1001) into dest (at most
// WCU_VALUE_ROOM bytes with its NUL). 0, 90 for a bad name, or the
// runtime's code.
int wcu_g_db(const char *name, char *dest, KOZ_PB **pb);
int wcu_g_sb(const char *name, char *dest, KOZ_PB **pb);
// name = value into the fields of the current section (0x0005/0x1000).
int wcu_p_sb(const char *name, const char *value, KOZ_PB **pb);

// Loads the customizing object obj of the creator file (attached as a
// section at placement 18, read, deleted) into *cust, a new TLV buffer of
// 512 bytes owned by the caller. 0, 51, or the runtime's code.
int wcu_get_cust(const char *obj, TLV_ADM **cust, KOZ_PB **pb);
// The text of key in a customizing buffer; empty when missing.
std::string wcu_cust_text(TLV_ADM *cust, const char *key);

// Shows the text of key from the customizing buffer (the key itself when it
// has none) on the message line of dialogue dialNo and waits: a "WRN" key is
// a question (8/5 and 8/18 answer 1), an "INFO" key a note, any other an
// error; 8/7, 8/9 and 3/24 answer 0; 8/8 shows the help. 0 with *answer set,
// or the runtime's code (4 when a signal ended the wait).
int wcu_message(TLV_ADM *cust, const char *key, int *answer, uint16_t dialNo);

// Takes the option letters out of the first argument that begins with '-'
// and holds them all; an argument left as "-" alone is removed and *argc
// lowered. 1 when such an argument was found, else 0 (argument 0 is never
// looked at).
int wcu_gopt(const char *letters, int *argc, char **argv);

// Fills format with one integer: the first conversion of the integer kind
// (%d, %i, %u, %x, %X, %o with flags, width and l/h) takes value; any other
// '%' is copied as it stands, "%%" included as two characters.
std::string wcu_fmt1(const char *format, long value);

// The default file name of a creator's start: cut to 14 characters, kept
// when it then ends in ".koz" or has at most 10 characters, else empty.
std::string wcu_def_file(const char *name);
// The default object name: cut to 32 characters, kept only when a file name
// was given and it begins with a letter or a character code of 192 or above.
std::string wcu_def_object(const char *name, const std::string &file);
// The creator file path: dirVar's value and '/' when it is set, not empty
// and shorter than 81 characters; then nameVar's value or fallback; at most
// 81 characters in all. Variables are read through the runtime (koz_genv).
std::string wcu_cre_path(const char *dirVar, const char *nameVar, const char *fallback);
