// The process-wide list of the parameter blocks of the dialogues that run
// side by side: the first element belongs to the dialogue in front. The list
// has a cursor (its current element), moved by hoi_paraFind and
// hoi_paraInsert. Operations on a list that was not created (or was deleted)
// do nothing and answer 0 or null.
#pragma once

#include "veq/hoi_pb.h"

extern "C" {

// Creates the list once: 0, or 51 without memory.
int hoi_paraNew(void);
// Deletes the list (the blocks are not touched).
void hoi_paraDelete(void);
// The block when it is listed (the cursor moves onto it), else null.
KOZ_PB *hoi_paraFind(KOZ_PB *pb);
// The first block, or null.
KOZ_PB *hoi_paraFirst(void);
// Inserts a block in front of the current element (at the end when there is
// none), makes it current and returns the number of elements; 0 without a
// list, for null or without memory.
int hoi_paraInsert(KOZ_PB *pb);
// Removes a listed block and returns it, or null; the element behind it
// becomes current.
KOZ_PB *hoi_paraRemove(KOZ_PB *pb);
// Moves a listed block to the front: the number of elements, or 0 when it was
// not listed (the list is left as it was).
int hoi_paraTop(KOZ_PB *pb);
// The number of elements.
int hoi_paraSize(void);

}  // extern "C"
