// Object text forms of the ASCII converter (static library veqascconv): the
// tagged text of TLV buffers and objects, its variant for structured data
// packets (ASCII-SDP), VEQ-Basic code inside both, and the object reading
// and writing of the converter. Linked by the converter server, the
// repository load server and the developer tool asctool.
//
// Tagged text, in short (lines end with a line feed):
//   optional header lines, each beginning with '#'; "# Version Control id:= "
//   carries the version-control id of the text;
//   one start tag per item at the start of a line (only blanks and bytes 9
//   to 13 before its '<'), at most 89 characters between '<' and '>':
//     TLV item   '<' name part [' ' Nid] [' ' letters] '>'
//                name part: a name, "-" for the empty name, a run of digits
//                (the Nid of an unnamed item) or '[' name ']' with '\'
//                quoting the next character;
//                letters: class U A D P, data type e g i t o z n a, 'b' code
//                as Basic lines, 'F' a frame item (0xB456)
//     SDP item   '<' Nid [' ' letters] '>'; letters: class U A D P, type
//                s c b p o f n a, '+' or 'x' not expanded
//   then, behind the '>':
//     a line feed: a constructor, its children and its end tag "</...>";
//     code: a line feed and the code as text (ASCII-SDP, or source lines);
//     anything else: the value, to the end of the line (cut at "</"), or
//     bracketed '[' ... ']' (a line feed right behind '[' is dropped);
//     escapes: '\' line feed (nothing), '\' digit hex (one byte), '\' c (c).
//
// Every failure is reported once into the conversion record's error (the
// code, a message, the detail code and, for a position in an input text,
// the 1-based line counted from the first line behind the header lines) and
// returned as the function's result; the partial result is freed. Nothing is
// read or written past a buffer: objects and packets handed in are checked
// item by item against their size before they are walked.
#pragma once

#include <cstdint>
#include <string>

#include "veq/asc_err.h"
#include "veq/bpa.h"
#include "veq/bun.h"
#include "veq/tlv.h"

// Object type letters (the object-file types): C key conversion table,
// F form, I dialogue model, K soft-key set, M list, S data section,
// U user key table, V Basic subroutine set, X structured data packet.

// --- Tagged text of TLV buffers and objects -----------------------------------

// Writes the first item of area (size bytes are there) and all it holds as
// tagged text. frameName: the name written for frame items (null: their
// Nid); type: the object type letter, or 0 for a plain buffer. 0 with a
// NUL-terminated text in *text (free it with free()) and its length, or an
// error code (90 an unknown type letter or an item that cannot be written,
// 51 no memory or an area that holds no sound item, or the code of a code
// item that cannot be printed).
int asc_t2a(const uint8_t *area, uint32_t size, const char *frameName, int type, char **text,
            uint32_t *length, ASC_CONV *cv);

// Reads tagged text (length bytes) into a new TLV buffer. type: as above;
// protect 1: comments are left out of compiled code. 0 with the buffer's
// items (compacted) in *obj (free()), their length, and the buffer itself
// in *buffer when buffer is not null (the caller closes it); the name of
// the last frame tag read goes to *frameName when it is not null ("retd"
// for a frame tag without a name). Else an error code.
int asc_a2t(const char *text, uint32_t length, std::string *frameName, int type, int protect,
            uint8_t **obj, uint32_t *objLength, TLV_ADM **buffer, ASC_CONV *cv);

// --- ASCII-SDP ----------------------------------------------------------------

// Writes the packet item at item (size bytes are there) and all it holds as
// ASCII-SDP text; unparser: used for the code items when not null (its
// operand hook hears the function and structure declarations of graph
// programs). 0 with *text (free()) and its length, or an error code.
int asc_s2a(const uint8_t *item, uint32_t size, int type, BUN_CTX *unparser, char **text,
            uint32_t *length, ASC_CONV *cv);

// Reads ASCII-SDP text (length bytes) into a new packet; compiler: used for
// the code items when not null (its object hook hears the subroutine names
// of items with Nid 102). 0 with *sdp (free()) and its length (0 for a text
// without items), or an error code.
int asc_a2s(const char *text, uint32_t length, int type, int protect, BPA_CTX *compiler,
            uint8_t **sdp, uint32_t *sdpLength, ASC_CONV *cv);

// --- Data sections ------------------------------------------------------------

// Turns the data section object obj (size bytes are there, memory byte
// order) into its TLV form: one 0xD464 constructor (free()). Fills the
// field-name table that names the fields in the text of its code. 0, 27
// "object format error" for a version outside 17 to 24 or lengths, offsets
// or lists that do not fit the object, 90 for more than 128 fields or a
// field name longer than 30 characters or static text that cannot be
// unpacked, 51 no memory.
int asc_ds2t(const uint8_t *obj, uint32_t size, uint8_t **form, uint32_t *formLen, ASC_CONV *cv);
// Packs the TLV form (formLen bytes; its code items as the text reader
// stores them for type 'S') into a new data section object in memory byte
// order (free()), its length in *length; protect 1: comments are left out
// of the compiled code. Null on failure, reported in the record.
uint8_t *asc_t2ds(const uint8_t *form, uint32_t formLen, uint32_t *length, int protect, ASC_CONV *cv);

// --- Objects ------------------------------------------------------------------

// Reads the object name of type letter type from the object directory dir
// through the object-file handler, checks the format release of types I
// and V, and gives a copy of its bytes (free()). 0 or an error code.
int asc_rdobj(int type, const char *name, const char *dir, uint8_t **obj, uint32_t *length,
              ASC_CONV *cv);
// Writes the object (length bytes, as the converter's readers made it) into
// dir: type C in stored byte order, protected first when protect is 1; the
// input version-control id, when set, is appended behind it. 0 or an error
// code.
int asc_wrobj(int type, const char *name, const char *dir, const uint8_t *obj, uint32_t length,
              int protect, ASC_CONV *cv);

// The file side of the converter's functions in mode "file".
// Reads a whole file into *text (NUL-terminated behind its length).
int asc_rdfile(const char *path, std::string *text, ASC_CONV *cv);
// Writes length bytes of text into the file path (created or replaced).
int asc_wrfile(const char *path, const char *text, uint32_t length, ASC_CONV *cv);

// Object to text file ("obj2asc") and text file to object ("asc2obj", with
// protect 1 "asc2pobj"). typeText: a type letter or a two-letter file type
// in either case. 0 or an error code.
int asc_obj2asc(const char *file, const char *typeText, const char *dir, const char *name,
                ASC_CONV *cv);
int asc_asc2obj(const char *file, const char *typeText, const char *dir, const char *name,
                int protect, ASC_CONV *cv);
// The same on texts in memory: the object's text (free()), and an object
// written from a text.
// type: a type letter as asc_objtype gives it.
int asc_objtext(int type, const char *dir, const char *name, char **text, uint32_t *length, ASC_CONV *cv);
int asc_textobj(int type, const char *text, uint32_t length, const char *dir, const char *name, int protect,
                ASC_CONV *cv);
// The type letter of a type text as the converter's functions take it (its
// letters made upper case): a letter the object files know, or the letter
// of a two-letter file type; 0 for anything else.
int asc_objtype(const char *typeText);
