// Circular lists, counted lists, queues and stacks of veqcomp2.
//
// Circular list: a record that is chained puts a COM_LINK first; a list head
// is a COM_LINK of its own, empty when both links point to itself. A list is
// walked from head->next until the head is reached again. Because the link is
// the record's first member, a COM_LINK* of a record converts back to the
// record with reinterpret_cast.
//
// lst, que and stk take no context: their memory comes from the library's
// own context. Values are pointer-sized (an integer or a pointer); 0 doubles
// as the answer for "none", so callers store non-zero values or test the size.
#pragma once

#include <cstdint>

#include "veq/api.h"

extern "C" {

struct COM_LINK {
  COM_LINK *next, *prev;
};

// Makes head empty; returns head.
VEQ_API COM_LINK *com_ilink(COM_LINK *head);
// Inserts rec right behind head (at the front); returns head.
VEQ_API COM_LINK *com_link(COM_LINK *head, COM_LINK *rec);
// Removes rec from its list (rec's own links are left as they were); returns
// rec's former predecessor.
VEQ_API COM_LINK *com_unlink(COM_LINK *rec);
// Puts new_rec in the place of old_rec in old_rec's list.
VEQ_API void com_relink(COM_LINK *old_rec, COM_LINK *new_rec);

typedef intptr_t LST_VALUE;

struct LST_NODE;
struct LST;  // counted list with a current node
struct QUE;  // bounded ring of 64 values
struct STK;  // stack: a list whose current node is the top

// Counted list. Operations accept a null list and answer 0.
VEQ_API LST *lst_new(void);
VEQ_API void lst_delete(LST *list);  // the header only, not the nodes
// Insert after (follow) or before (precede) the current node; the new node
// becomes current. New count, or 0 on a null list or exhausted memory.
VEQ_API int lst_follow(LST *list, LST_VALUE value);
VEQ_API int lst_precede(LST *list, LST_VALUE value);
// Removes the current node and returns its value; its successor (else its
// predecessor) becomes current.
VEQ_API LST_VALUE lst_remove(LST *list);
VEQ_API LST_VALUE lst_first(LST *list);
VEQ_API LST_VALUE lst_last(LST *list);
// Moves offset nodes toward the last (positive) or the first (negative) and
// returns the value there; running off the end leaves the current node and
// returns 0.
VEQ_API LST_VALUE lst_offset(LST *list, int offset);
VEQ_API int lst_size(LST *list);

// Queue of at most 64 values.
VEQ_API QUE *que_new(void);
VEQ_API void que_delete(QUE *queue);
VEQ_API int que_push(QUE *queue, LST_VALUE value);  // 1, or 0 when full
VEQ_API LST_VALUE que_pull(QUE *queue);
VEQ_API LST_VALUE que_first(QUE *queue);
VEQ_API int que_size(QUE *queue);

// Stack.
VEQ_API STK *stk_new(void);
VEQ_API void stk_delete(STK *stack);
VEQ_API int stk_push(STK *stack, LST_VALUE value);  // new depth, 0 on failure
VEQ_API LST_VALUE stk_pop(STK *stack);
VEQ_API LST_VALUE stk_top(STK *stack);

}  // extern "C"
