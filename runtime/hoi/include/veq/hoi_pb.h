// Parameter block of the runtime host: the argument of every runtime
// operation, handed to creator DLLs and, big-endian, to external
// applications over the ZEZ port.
//
// A block is 152 bytes, reached only through the offsets below (the layout
// is an interface: external programs use the same offsets). The first eight
// bytes are two TLV item headers in TLV byte order, so that the block is one
// item 0x9401 of length 152 holding an item 0xC400 of length 148; every other
// field is in the machine's byte order in memory and big-endian on the port.
//
//   off  width  field             off  width  field
//     0   2     type_0 94 01       76   1     input_prot
//     2   2     len_0 (BE) 152     77  31     cf_id (NUL-terminated)
//     4   2     type_1 C4 00      108   2     cur_row
//     6   2     len_1 (BE) 148    110   2     cur_col
//     8   2     main_fun          112   1     key_type
//    10   2     reserved          113   1     key_val
//    12   4     sub_fun           114   2     exit_no
//    16   2 s   rc                116   1     ctrl_mode
//    18   2     reserved          117   1     cur_state
//    20   4 s   ext_rc            118   2     kb_timeout
//    24   2     org_bsize         120   2     case_no
//    26   2     sec_type          122   2     reserved
//    28   2     dial_no           124   4     zdl_task_id
//    30   2 s   form_no           128   2 s   target dialogue  (never swapped)
//    32  34     sec (NUL-term.)   130   2 s   direction        (never swapped)
//    66   2     sec_seq_no        132   2 s   saved rc         (never swapped)
//    68   1     sec_place         134  18     reserved
//    69   1     sec_exp
//    70   2     sec_len
//    72   2     sec_width
//    74   2     sec_mlen
//
// Older layout (first word 94 00), still accepted from the port: main_fun 8,
// sub_fun 12 (4), rc 16, ext_rc 20 (4), org_bsize 24, sec_type 26, dial_no 28,
// form_no 30, sec 32 (8 bytes, 6 characters), sec_seq_no 40, sec_place 42 (1),
// sec_exp 43 (1), sec_len 44, sec_width 46, sec_mlen 48, input_prot 50 (1),
// cf_id 51 (21 bytes, 20 characters), cur_row 72, cur_col 74, key_type 76 (1),
// key_val 77 (1), exit_no 78, ctrl_mode 80 (1), cur_state 81 (1); 82 bytes.
//
// Each block made by hoi_pball has a descriptor holding the TLV buffer of its
// data area (org_bsize + 152 bytes) with the open item level 0x9401 in which
// an operation's data items are written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veq/tlv.h"

extern "C" {

// The block: 152 bytes, read and written through the accessors below.
struct KOZ_PB {
  uint8_t bytes[152];
};

enum : uint32_t {
  HOI_PB_SIZE = 152,
  HOI_PB_OLDSIZE = 82,  // bytes of the older layout that hold fields
  HOI_PB_DATA = 8,      // first data byte; 144 data bytes follow
  HOI_PB_MINBSIZE = 512,
};

// Field offsets of the current layout.
enum : uint32_t {
  HOI_TYPE_0 = 0, HOI_LEN_0 = 2, HOI_TYPE_1 = 4, HOI_LEN_1 = 6,
  HOI_MAIN_FUN = 8, HOI_SUB_FUN = 12, HOI_RC = 16, HOI_EXT_RC = 20,
  HOI_ORG_BSIZE = 24, HOI_SEC_TYPE = 26, HOI_DIAL_NO = 28, HOI_FORM_NO = 30,
  HOI_SEC = 32, HOI_SEC_SEQ_NO = 66, HOI_SEC_PLACE = 68, HOI_SEC_EXP = 69,
  HOI_SEC_LEN = 70, HOI_SEC_WIDTH = 72, HOI_SEC_MLEN = 74, HOI_INPUT_PROT = 76,
  HOI_CF_ID = 77, HOI_CUR_ROW = 108, HOI_CUR_COL = 110, HOI_KEY_TYPE = 112,
  HOI_KEY_VAL = 113, HOI_EXIT_NO = 114, HOI_CTRL_MODE = 116, HOI_CUR_STATE = 117,
  HOI_KB_TIMEOUT = 118, HOI_CASE_NO = 120, HOI_ZDL_TASK_ID = 124,
  HOI_TARGET_DIAL = 128, HOI_DIRECTION = 130, HOI_SAVED_RC = 132,
  HOI_SEC_SIZE = 34, HOI_CF_ID_SIZE = 31,
};

// Field access in the machine's byte order (offsets above).
uint16_t hoi_pbu16(const KOZ_PB *pb, uint32_t offset);
void hoi_pbput16(KOZ_PB *pb, uint32_t offset, uint16_t value);
uint32_t hoi_pbu32(const KOZ_PB *pb, uint32_t offset);
void hoi_pbput32(KOZ_PB *pb, uint32_t offset, uint32_t value);

// Descriptor of a block made by hoi_pball.
struct HOI_PBD {
  KOZ_PB *pb;          // the block (owned)
  TLV_ADM *buffer;     // TLV buffer of the data area (owned)
  TLV_ADM *level;      // open item level 0x9401 inside buffer
  int32_t allocSize;   // org_bsize + 152
  int32_t curSize;     // org_bsize + 152
  int16_t pos1;        // data-item cursor of the service routines; -1 cleared
  int16_t pos2;
};

// Allocates a block of data-area size max(size, 512) with its descriptor:
// headers set, cleared with 0x20, main_fun 1, sub_fun 0. 0, or 51 when an
// allocation fails (nothing stays allocated). Needs the module's context.
int hoi_pball(KOZ_PB **pb, int size);
// Releases a block and its descriptor and clears *pb; the dialogue
// descriptors that name the block forget it first (hoi_ddforget). 0, or 90
// when the block has no descriptor.
int hoi_pbfree(KOZ_PB **pb);
// 0x20 clears the fields of the operation's target (ext_rc, sec_type, sec,
// sec_seq_no..input_prot, cf_id, cur_row..kb_timeout; form_no -1); 0x10
// deletes the unprotected data items and clears the two positions. 0, or 90
// without a descriptor or without either flag.
int hoi_pbclr(KOZ_PB *pb, int flags);
// The descriptor of a block, or null.
HOI_PBD *hoi_fpbd(const KOZ_PB *pb);
// Copies the contents of one block into another by their first words: both
// current: the 144 data bytes; older into current field by field
// (kb_timeout 0, case_no and zdl_task_id kept); current into older field by
// field (names cut to 6 and 20 characters). Other pairs copy nothing.
void hoi_pbmove(const KOZ_PB *from, KOZ_PB *to);
// The item level of the block's data area, or null without a descriptor.
TLV_ADM *hoi_bopen(KOZ_PB **pb);
void hoi_bclose(TLV_ADM *level);

// Byte order for the ZEZ port: reverses the bytes of the 16- and 32-bit
// fields of a block of length bytes in place, by the layout its first word
// names (94 01 current, its second header C4 00; 94 00 older). The same call converts in both
// directions. 0, or 90 when the block is too short for its layout or its
// first word names neither layout (nothing is changed then).
int hoi_pbswap(uint8_t *block, size_t length);

}  // extern "C"
