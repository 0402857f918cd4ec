// Dialogue buffer lists: the named buffers a dialogue made for itself, one
// list for dialogue scope (2) and one for local scope (3). A buffer is listed
// at most once per list; listed buffers carry their dialogue's number.
//
// Closing a listed buffer here is the least form of the buffer handler's
// closer: the buffer is closed with tlv_close.
#pragma once

#include "veq/tlv.h"

extern "C" {

struct HOI_DDBUF;

// A new pair of empty lists, or null without memory.
HOI_DDBUF *hoi_ddBuf_new(void);
// Scope 2 or 3: lists the buffer in the current dialogue's list of that
// scope unless it is there; a newly listed buffer gets the dialogue's number
// and goes in front of the list's current element. Other scopes, no current
// dialogue or no buffer: nothing. 1 when listed now, else 0.
int hoi_ddBuf_insert(TLV_ADM *buffer, int scope);
// Unlists the buffer from both lists of the current dialogue (it stays
// open); clears the root's soft-key buffer when it is that buffer.
void hoi_ddBuf_rm(TLV_ADM *buffer);
// Closes every listed buffer and frees the lists.
void hoi_ddBuf_delete(HOI_DDBUF *lists);
// Copies each dialogue-scope buffer of source, in list order, into a new
// user buffer of the same name, scope 2 and used size, listed in target's
// dialogue-scope list with the current dialogue's number. 1, or 0 as soon
// as a buffer cannot be opened (the copies made so far stay).
int hoi_ddBuf_inherit(HOI_DDBUF *source, HOI_DDBUF *target);
// Number of buffers in the list of scope 2 or 3 (0 for other scopes).
int hoi_ddBuf_size(HOI_DDBUF *lists, int scope);
// The n-th buffer (from 0, in list order) of the list of a scope, or null.
TLV_ADM *hoi_ddBuf_at(HOI_DDBUF *lists, int scope, int n);

}  // extern "C"
