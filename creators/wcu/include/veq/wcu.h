// Shared services of the creators: arguments, runtime buffers, sub-dialogues
// and messages. Each takes the creator's parameter block and reaches the
// runtime through the callback (veq/koz.h).
#pragma once

#include <string>

#include "veq/koz.h"

// Removes every argument that begins with '-'; the new count.
int wcu_dopt(int argc, char **argv);
// name = text into the dialogue buffer (0x805); 0x33 without memory, else
// the runtime's return code.
int wcu_p_db(const char *name, const char *text, KOZ_PB **pb);
// name = value into the named runtime buffer buf (0x4805); kind 1 a number
// (decimal text), other kinds a text. 0x33 without memory, else the
// runtime's code.
int wcu_p_nb(const char *buf, const char *name, const char *value, int kind, KOZ_PB **pb);
// The value of an item of a named buffer (0x4804) into dest of room bytes;
// 0, else the runtime's code.
int wcu_g_nb(const char *buf, const char *name, char *dest, int room, KOZ_PB **pb);
// The items names[i] = prefixes[i] + values[i] (null-ended tables; values
// may be null: empty texts) into buffer buf with one send. 0, 51, or the
// runtime's code.
int wcu_upd_buf_field(const char *const *values, const char *const *names, const char *buf, KOZ_PB **pb,
                      const char *const *prefixes = nullptr);
// Item list 0xD401 of the block's data buffer into target (its content
// replaced); 0x33 on failure.
int wcu_read_kozpbb(KOZ_PB **pb, TLV_ADM *target);
// The block's data buffer emptied and the items of source put in as item
// list 0xD401; 0x33 on failure.
int wcu_write_kozpbb(KOZ_PB **pb, TLV_ADM *source);
// Runs dialogue model `model` of file `file` as a sub-dialogue on a new
// block; 0 or the runtime's code.
int wcu_dmod(const char *model, const char *file, KOZ_PB **pb);
// Shows a key or text ("WRN" a question, "INFO" a note, others an error)
// and waits: 1 yes (8/5, 8/18), 0 no (8/7, 8/9), help on 8/8; a negative
// runtime code on failure.
int wcu_message(const char *keyOrText, KOZ_PB **pb);
// A lower-case copy of a text.
std::string wcu_tolow(const char *text);
