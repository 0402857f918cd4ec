// Nested levels and buffer copies of veqcomp2.
//
// A level is a handle whose memory is the value of one constructor item
// inside its parent, so that every buffer operation works inside that
// constructor:
//   write level  start = the constructor's value, limit = the parent's limit,
//                father = the parent. While it is open the parent's end
//                points at the constructor's first byte (the constructor is
//                the parent's last item and the level's items lie behind its
//                header); growing the level grows the parent. Ending it
//                writes the constructor's length and moves the parent's end
//                behind it.
//   read level   flag 0x0080, start and limit = the constructor's value;
//                it never grows (error 5) and is never compacted.
//   own level    a write level opened without a parent (flag 0x0040): a new
//                block that starts with the constructor's header and name;
//                after ending, the handle holds the finished constructor as
//                its only item in caller memory that the caller frees.
// Levels nest; each is ended before its parent is written to again,
// innermost first. A constructor whose length runs past its parent, or whose
// name runs past its length, is refused with error 9 (TLV_ECORRUPT).
#pragma once

#include <cstdint>

#include "veq/api.h"
#include "veq/com.h"
#include "veq/tlv.h"

extern "C" {

// Levels. type must have 0x1000 (error 3); name counts only for named types.
// level given: that handle is reopened on the constructor, else a new
// unnamed handle is opened. Result: the level or NULL.
VEQ_API TLV_ADM *tlvloa(COM_DLL *ctx, TLV_ADM *parent, uint16_t type, const char *name, TLV_ADM *level);
// As tlvloa, but an existing constructor (named type: by name; unnamed: by
// Nid) is moved to the end of the parent and its items kept (error 4 when it
// is protected, 3 when the item found is no constructor).
VEQ_API TLV_ADM *tlvlow(COM_DLL *ctx, TLV_ADM *parent, uint16_t type, const char *name, TLV_ADM *level);
// Read level on the constructor found by type and name; NULL when absent.
VEQ_API TLV_ADM *tlv_lor(TLV_ADM *parent, uint16_t type, const char *name, TLV_ADM *level);
// Ends a level: the constructor's length, or -1 (error 8 no father, 6 from
// compaction).
VEQ_API int32_t tlv_lend(TLV_ADM *level);
// tlv_lend, then tlv_close; -1 when either fails (a level that could not be
// ended stays open).
VEQ_API int32_t tlv_lcl(TLV_ADM *level);
// A plain handle (no father, caller memory, cannot grow) on the value of a
// constructor item; h given: reopened there. NULL with error 1 (item NULL),
// 3 (no constructor), 6 (value shorter than 4 bytes) or 9 (corrupt item).
VEQ_API TLV_ADM *tlviopen(COM_DLL *ctx, TLV_ADM *h, TLV_ITEM *item, const char *name, int sep,
                          const char *comment);
// Reopens h on the value of any item; -1 with error 1 when item is NULL.
VEQ_API int tlv_ireop(TLV_ADM *h, TLV_ITEM *item);

// Appends an item (as tlv_wapp) to the constructor innerName that is the
// last item of outer, a constructor that is the last item of h, and grows
// both constructors' lengths by its room: the bytes writing it through a
// write level on outer and one on innerName give when both are compact
// (no deleted item, texts without room behind their NUL) and innerName
// holds no item of that name, which the caller must know. h is grown as
// the levels grow it, its cursor left on outer. 0 when written; -1 when h,
// outer or innerName is not laid out so (innerName not the only item of
// its name in outer, an item deleted, h a read level or indexed) or the room
// cannot be had: nothing is written then.
VEQ_API int tlv_wapp2(TLV_ADM *h, uint8_t *outer, const char *innerName, uint16_t type, const char *name,
                      int32_t length, const void *value);
// tlv_wapp2 for a caller that appends to the same constructor again and
// again. known NULL or *known NULL: as tlv_wapp2, and *known (known given)
// set to innerName's constructor once written. *known given: that
// constructor as the last call left it, h's change stamp unchanged since:
// the items of outer are not looked through again, only outer's and
// innerName's lengths, deletion and name checked. -1 as tlv_wapp2.
VEQ_API int tlv_wapp2k(TLV_ADM *h, uint8_t *outer, const char *innerName, uint8_t **known, uint16_t type,
                       const char *name, int32_t length, const void *value);

// Copies between buffers.
// Writes the item that ref names (type, name and value of that item) into
// target with tlv_witem; ref NULL: an item of type and name holding one zero
// byte. Texts are written up to their NUL; an empty numeric text as type 7.
VEQ_API TLV_ITEMREF *tlv_wdata(TLV_ADM *target, uint16_t type, const char *name, TLV_ITEMREF *ref);
// Finds one item of source and writes it into target with tlv_wdata.
VEQ_API TLV_ITEMREF *tlv_cpitem(TLV_ADM *source, uint16_t type, const char *name, TLV_ADM *target);
// Appends (cpacur) or writes (cpcur) source's current item with its whole
// value; NULL with error 2 without a current item.
VEQ_API TLV_ITEMREF *tlv_cpacur(TLV_ADM *source, TLV_ADM *target);
VEQ_API TLV_ITEMREF *tlv_cpcur(TLV_ADM *source, TLV_ADM *target);
// Writes every live item of the constructor found by type and name into
// target; 0, or -1 when it is absent, cannot be opened or a write fails.
VEQ_API int tlv_cpdata(TLV_ADM *source, uint16_t type, const char *name, TLV_ADM *target);
// Appends every live source item that target does not have yet; 0 or -1.
VEQ_API int tlv_cpnewd(TLV_ADM *source, TLV_ADM *target);
// Copies every live source item: appended into an empty target, else
// written over items of the same name; 0 or -1.
VEQ_API int tlv_cprepl(TLV_ADM *source, TLV_ADM *target);
// Deletes all items of target, then appends every live source item; 0 or -1.
VEQ_API int tlv_mvbidb(TLV_ADM *source, TLV_ADM *target);
// Compacts source and writes its used bytes as the value of one item.
VEQ_API TLV_ITEMREF *tlv_cpbidb(TLV_ADM *source, uint16_t type, const char *name, TLV_ADM *target);
// Compacts source when needed and copies its used bytes to dest: their
// count, or 0 (error 6 when room is too small).
VEQ_API int32_t tlv_cpopt(TLV_ADM *source, int32_t room, void *dest);
// Writes every item of source (deleted ones too) into target; the source
// items carry one-character names: name at offset 4, value from offset 6.
VEQ_API int tlv_wlst(TLV_ADM *target, TLV_ADM *source);
// Appends the names of all named source items as one item 0xC402 (each name
// with its NUL); the list size, or 0 when there is none or it does not fit
// into target's free room (target is not grown).
VEQ_API int32_t tlv_rlst(TLV_ADM *source, TLV_ADM *target);
// Exchanges the contents of two buffers (an alias stands for its target);
// levels and buffers on caller memory are left alone. Returns first.
VEQ_API TLV_ADM *tlv_subid(TLV_ADM *first, TLV_ADM *second);

}  // extern "C"
