// Tagged list texts: the form in which list boxes, combo boxes and list
// sections exchange their contents, and its conversions to a list array and
// to TLV lists.
//
// Text form:
//   [<!ENTITY STARTTAG "sep" >]   separator declaration (default ",")
//   <l k [word]>f1 sep f2 sep f3   entries, one after another: "<l", a kind
//                                  letter ('i' item, 'h' header, 'f' footer,
//                                  others allowed), optionally blanks and an
//                                  attribute word ("se" selected, "ac", "sa"
//                                  both), '>', then the fields; an entry ends
//                                  where the next "<l" begins or the text ends
// Anything before the first '<' (after the declaration) is ignored.
//
// TLV lists: each entry is an unnamed constructor whose type gives kind and
// attributes, holding the named texts "mn", "gu", "st" (the fields in order)
// or one named text "li" (a line marked "&INP;"):
//   0xD400 item, 0xD440 item "se", 0xD420 item "ac", 0xD460 item "sa";
//   0xD468 header "lh", 0xD466 footer "lf" (fields mn, gu, st);
//   0xD474 header, 0xD462 footer whose whole text is the field "li";
//   0xD400 + letter an entry of another kind letter.
#pragma once

#include <cstdint>

#include "veq/api.h"
#include "veq/com.h"
#include "veq/tlv.h"

extern "C" {

// One entry of a list array. first is never NULL; second and third are NULL
// when the entry has no such field.
struct COM_LISTENT {
  char *first;
  char *second;
  char *third;
  uint8_t selected;  // attribute "se" or "sa"
  uint8_t ac;        // attribute "ac" or "sa"
};

// A list array: one block of context memory holding this header, the
// entries, their texts and the separator; the caller frees it with one
// comfree.
struct COM_LIST {
  char *sep;
  COM_LISTENT *entry;
  int32_t count;
};

// Entry types of TLV lists.
inline constexpr uint16_t COM_LI_ITEM = 0xD400;
inline constexpr uint16_t COM_LI_SEL = 0x0040;  // attribute bits of an item type
inline constexpr uint16_t COM_LI_AC = 0x0020;
inline constexpr uint16_t COM_LI_HEAD = 0xD468;
inline constexpr uint16_t COM_LI_FOOT = 0xD466;
inline constexpr uint16_t COM_LI_HEADINP = 0xD474;
inline constexpr uint16_t COM_LI_FOOTINP = 0xD462;
// The two text items written by com_plist: all lines, and selected items.
inline constexpr uint16_t COM_LI_TEXT = 0xC726;
inline constexpr uint16_t COM_LI_SELTEXT = 0xC727;

// Writes the text of list (NULL: an empty text) into new context memory
// returned through *text; mode 1 writes only the selected entries. 0, 51 when
// memory fails (*text NULL), 90 when text is NULL.
VEQ_API int coma2li(COM_DLL *ctx, const COM_LIST *list, int mode, char **text);
// Parses text into a new list array *list. The first field of the first
// entry that is no item is copied into firstLine (at most size - 1
// characters) when firstLine is given. 0; 1 when the text holds no item; 95
// when it holds text but no entry tag; 90 when list or text is NULL; 51 when
// memory fails. *list is set only with 0, else it is NULL.
VEQ_API int comli2ax(COM_DLL *ctx, const char *text, COM_LIST **list, char *firstLine, int size);
// comli2ax without the first line.
VEQ_API int comli2a(COM_DLL *ctx, const char *text, COM_LIST **list);

// Appends to out the item 0xC726 with the text of the header and footer
// lines of heads and all entries of items, then the item 0xC727 with the
// selected items only. A NULL list counts as empty; sep NULL is ",". Fields
// an entry lacks are left out. 0, 51 when an item cannot be written (the
// text is too long or memory fails), 90 when out is NULL.
VEQ_API int com_plist(TLV_ADM *out, TLV_ADM *heads, TLV_ADM *items, const char *sep);
// Parses text into TLV lists: items into items, other entries into heads
// (entries whose list is NULL are dropped); the separator found (or ",") is
// copied into sepOut, at most sepSize - 1 characters. The first argument is
// not used. 0; 1 when no item was written; 95 when the text has no entry
// tag; 51 when an entry cannot be written; 90 when text is NULL.
VEQ_API int com_ulist(void *unused, const char *text, TLV_ADM *heads, TLV_ADM *items, char *sepOut,
                      int sepSize);

}  // extern "C"
