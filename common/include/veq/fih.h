// Object files of veqcomp2: reading and writing application objects in the
// object directories, and their protection.
//
// An object is named by a type letter (passed as its character code, so the
// object kinds 70, 77 and 83 are the letters F, M and S), an object name of at
// most 32 characters (cut at its first blank, never padded) and an object
// directory. It lies in the file
//   <search-list entry>\<directory>\<name>.<two-letter type>
// found along the search lists of the work-file handler (veq/wfh.h). Type
// letters and file types: C CT, F FD, I DM, K SK, M LM, S DS, U UK, V BS,
// X DX. The file holds the object exactly as its buffer holds it, in stored
// (big-endian) order:
//   TLV objects     one top-level TLV item (veq/tlv.h); its length at 2-3
//   data section S  16-bit big-endian object length at offset 6
//   packet X        one structured data packet item
// After a read, data sections (S), key conversion tables (C) and Basic
// objects (V) are converted to the processor's order.
//
// Protected objects (fihprobj before writing, fihuprobj on every read):
//   I, K, V  a TLV envelope, as stored (bytes 4 to the end scrambled):
//              0   0xBC55  named constructor, name = the 8-character key word,
//                          NUL and one pad byte (value starts at offset 14)
//              14  0xDC00  named constructor "ob", NUL and one pad byte
//              22  the object's own top-level item, unchanged
//   X        a packet item (Constr, Expand 1, class 3, type 3, Nid 0xBC55,
//            5-byte length form) holding the items Nid 1 (type 7, key word
//            and NUL) and Nid 2 (type 4, the whole unprotected packet); its
//            data is scrambled, its header stays plain
//   S        word at 10 (big-endian): 0x8000 asks for protection, 0x0400 is
//            protected; bytes 30 to the object length are scrambled
// Protection is obfuscation, not access control: the key word is a setting
// (VEQ_SCRAMBLEKEY, 8 printable characters, default FIH_DEFAULT_KEY) shared
// by every installation that exchanges protected objects.
//
// Results: 0 done, 20 not found / access denied / failed (the status tells
// which) or an object that may not be unprotected, 47 file read or write
// failed, 51 no memory, 90 unknown command or a buffer fihBufAlloc did not
// make, 99 request form not served.
//
// Status cell: every command that runs a request stores into its status cell
// the address of its request's result; the request's status follows it:
//   int32_t *st; fihRead(ctx, &st, 'I', "name", "dir", &buf);
//   st[0] result, st[1] status (0 not found, 1 failed, 2 access denied,
//   3 the object was protected)
// The address stays valid until the next command on the same request (the
// default request or the buffer's own request).
#pragma once

#include <cstdint>

#include "veq/api.h"
#include "veq/com.h"

extern "C" {

// Commands of fihwph_if (the numbers of the named exports).
enum : int {
  FIH_CMD_OPEN = 0,
  FIH_CMD_BUFALLOC = 1,
  FIH_CMD_BUFREALLOC = 2,
  FIH_CMD_BUFFREE = 3,
  FIH_CMD_BUFSIZE = 4,
  FIH_CMD_READ = 5,
  FIH_CMD_PREFETCH = 6,
  FIH_CMD_WRITEPOOL = 10,
  FIH_CMD_WRITE = 11,
  FIH_CMD_DELETE = 14,
  FIH_CMD_TESTDIR = 17,
  FIH_CMD_TESTOBJ = 18,
  FIH_CMD_CLOSE = 19,
  FIH_CMD_NAMES = 20,
  FIH_CMD_READNOREM = 22,
  FIH_CMD_PATH = 24,
  FIH_CMD_QUERY = 27,
  FIH_CMD_TESTWRITE = 29,
  FIH_CMD_TESTREAD = 30,
  FIH_CMD_APPEND = 31,
  FIH_CMD_DIRPATH = 32,
  FIH_CMD_PRIVPATH = 33,
};

// Status values of a request (st[1]).
enum : int32_t {
  FIH_ST_NOTFOUND = 0,   // also: done
  FIH_ST_FAILED = 1,
  FIH_ST_DENIED = 2,
  FIH_ST_PROTECTED = 3,  // the object read was protected
};

// Permission bits (fihsperm).
enum : uint32_t {
  FIH_PERM_UNPROTECT = 0x01,  // protected objects are unprotected on read
  FIH_PERM_HANDLE = 0x02,     // protected objects may be read at all
};

// Built-in key word, used when VEQ_SCRAMBLEKEY is unset.
#define FIH_DEFAULT_KEY "VEQSCRAM"
inline constexpr int FIH_KEYLEN = 8;

// The single entry point. args: five pointer-sized words holding the named
// export's arguments (after the context) in their order; unused words are
// ignored. Integers are passed as their value, pointers as their address.
VEQ_API int fihwph_if(COM_DLL *ctx, int command, const intptr_t *args);

// Named forms of fihwph_if.
VEQ_API int fihOpen(COM_DLL *ctx, int32_t **status);
VEQ_API int fihClose(COM_DLL *ctx);
// Object buffers: max(size, 256) bytes, registered with the work-file handler.
VEQ_API int fihBufAlloc(COM_DLL *ctx, uint16_t size, uint8_t **buffer);
VEQ_API int fihBufRealloc(COM_DLL *ctx, uint16_t size, uint8_t **buffer);
VEQ_API int fihBufFree(COM_DLL *ctx, uint8_t **buffer);
// Stores the buffer's size (at most 65,535; read it as unsigned) into the
// 16-bit *result, 90 for a buffer that fihBufAlloc did not make; returns 0.
VEQ_API int fihBufSize(COM_DLL *ctx, uint8_t **buffer, int16_t *result);
// Reads an object into the buffer, which may be moved or grown (the cell is
// updated); unprotects and converts it to processor order.
VEQ_API int fihRead(COM_DLL *ctx, int32_t **status, int letter, const char *name, const char *dir,
                    uint8_t **buffer);
VEQ_API int fihReadNoRemarks(COM_DLL *ctx, int32_t **status, int letter, const char *name,
                             const char *dir, uint8_t **buffer);
VEQ_API int fihPreFetch(COM_DLL *ctx, int32_t **status, int letter, const char *name, const char *dir);
// Writes (replaces) the object file; the object is written as it stands.
VEQ_API int fihWrite(COM_DLL *ctx, int32_t **status, int letter, const char *name, const char *dir,
                     uint8_t **buffer);
VEQ_API int fihWritePool(COM_DLL *ctx, int32_t **status, int letter, const char *name, const char *dir,
                         uint8_t **buffer);
VEQ_API int fihWriteAppend(COM_DLL *ctx, int32_t **status, int letter, const char *name,
                           const char *dir, uint8_t **buffer);
VEQ_API int fihDelete(COM_DLL *ctx, int32_t **status, int letter, const char *name, const char *dir);
// pathList: a ';'-separated list to search instead of the full list, or NULL.
VEQ_API int fihTestDirectory(COM_DLL *ctx, int32_t **status, const char *dir, const char *pathList);
VEQ_API int fihTestObject(COM_DLL *ctx, int32_t **status, int letter, const char *name, const char *dir);
// The names of the objects in dir, newline-separated and without extension,
// come back in the buffer; letter 0 lists every type.
VEQ_API int fihQuery(COM_DLL *ctx, int32_t **status, int letter, const char *dir, uint8_t **buffer,
                     const char *pathList);
VEQ_API int fihPath(COM_DLL *ctx, int32_t **status, uint8_t **buffer);
VEQ_API int fihPrivatePath(COM_DLL *ctx, int32_t **status, uint8_t **buffer);
VEQ_API int fihDirPath(COM_DLL *ctx, int32_t **status, uint8_t **buffer, const char *dir);
// The directory and object name last used with the buffer (90 unregistered).
VEQ_API int fihNames(COM_DLL *ctx, uint8_t **buffer, char **dir, char **name);

// Names and types.
// The name up to its first blank or NUL (at most 32 characters), copied into
// the state; valid until the next call.
VEQ_API char *fihfname(COM_DLL *ctx, const char *name);
// The part before ".koz" (a copy in the state), else name itself.
VEQ_API const char *fihnamew(COM_DLL *ctx, const char *name);
// Writes the two-letter file type of letter (empty for other letters) into
// dest (at least 3 bytes); returns dest.
VEQ_API char *fih_cwtyp(int letter, char *dest);
// The letter of a two-letter file type, 0 for any other text.
VEQ_API int fih_cftyp(const char *type);
// Names are never padded: does nothing, returns 0.
VEQ_API int fih_padsp(char *name);

// Protection.
// mode 1 scrambles, 2 unscrambles length bytes of data in place with the
// 8-byte key; other modes do nothing. Reentrant: the chain lives on the stack.
VEQ_API void fih_scramb(int mode, const uint8_t *key, uint8_t *data, int32_t length);
// The key word of the context (VEQ_SCRAMBLEKEY or FIH_DEFAULT_KEY) into key;
// 0, or 20 when the setting is not 8 printable, non-blank characters.
VEQ_API int fihgkey(COM_DLL *ctx, uint8_t key[FIH_KEYLEN]);
// Protects the object in a buffer from fihBufAlloc (letters I, K, V, X, S;
// others: nothing, 0). The buffer may be resized and its cell updated; an
// object already protected is left alone. 0, 20 (key setting unusable, or the
// object's length runs past its buffer), 51 (no memory, or the envelope would
// pass 65,525 bytes) or 90 (buffer not from fihBufAlloc).
VEQ_API int fihprobj(COM_DLL *ctx, int letter, uint8_t **buffer);
// Unprotects a read object in place; *isProtected becomes 1 when it was
// protected. 0, 20 (not allowed, envelope damaged, key check failed), 51 or
// 90 (buffer not from fihBufAlloc). Without FIH_PERM_HANDLE a protected
// object gives 20; with it but without FIH_PERM_UNPROTECT it stays scrambled
// (0). An envelope whose name is not the key word has its inner object filled
// with 'P'.
VEQ_API int fihuprobj(COM_DLL *ctx, int letter, uint8_t **buffer, int32_t *isProtected);
// Sets the permission bits (FIH_PERM_...); returns the state.
VEQ_API void *fihsperm(COM_DLL *ctx, uint32_t bits);

}  // extern "C"
