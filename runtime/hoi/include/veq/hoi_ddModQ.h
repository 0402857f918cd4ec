// Dialogue-model request queue: requests to start a dialogue model or to
// switch or close parallel dialogues, kept sorted by descending priority
// (older first among equals) until the dispatcher or the interactive main
// pulls them. Each dialogue descriptor has one queue; the root record has
// the parallel-controller queue.
//
// The request is a record in memory only; its action is 16 bytes read and
// written at fixed offsets: byte 0 the kind, bytes 4-5 a return code value
// (16 bits, machine order), byte 6 the key type and byte 7 the key value,
// or bytes 6-7 a dialogue number (16 bits, machine order).
#pragma once

#include <cstdint>

#include "veq/hoi_pb.h"
#include "veq/tlv.h"

extern "C" {

struct HOI_MODQ;

enum : int {
  HOI_MODQ_DIRSIZE = 82,    // directory: at most 81 characters
  HOI_MODQ_MODELSIZE = 33,  // model: at most 32 characters
  HOI_MODQ_REFSIZE = 33,    // caller reference: at most 32 characters
};

// Action kinds.
enum : int {
  HOI_MODQ_EXIT = 0, HOI_MODQ_CLOSE = 1, HOI_MODQ_DIALOP = 2, HOI_MODQ_SIGNAL = 3,
  HOI_MODQ_SOFTKEY = 4, HOI_MODQ_SWITCHNO = 5, HOI_MODQ_NEXT = 6, HOI_MODQ_PREV = 7,
};

// A new empty queue, or null without memory.
HOI_MODQ *hoi_ddModQ_new(void);
// Frees every request and the queue; 0.
int hoi_ddModQ_delete(HOI_MODQ *queue);
// The current dialogue's queue; the parallel-controller queue (null before
// start-up); the number of requests of a queue (0 for null).
HOI_MODQ *hoi_ddModQ_cur(void);
HOI_MODQ *hoi_ddModQ_para(void);
int hoi_ddModQ_size(HOI_MODQ *queue);

// Producers. Each answers 1 when the request is queued, 0 when it is not
// (no queue, no memory, no such dialogue).
// Event dialogue model (VEQ_EMOD in VEQ_EDIR when both are set, else "EVENT"
// in the object base path), kind 0 with priority min(priority, 1000).
int hoi_ddModQ_exit(HOI_MODQ *queue, int32_t priority);
// The same with kind 3 and priority -10,000.
int hoi_ddModQ_signal(HOI_MODQ *queue);
// Kind 2, priority min(length, 1000) - 8000. text: "directory.model".
int hoi_ddModQ_dialOp(HOI_MODQ *queue, const char *text, int32_t length, const char *callerRef,
                      TLV_ADM *param);
// Kind 4, priority -11,000, with the key and the return code value 3.
int hoi_ddModQ_softKey(HOI_MODQ *queue, const char *text, int keyType, int keyVal,
                       const char *callerRef, TLV_ADM *param);
// Parallel-controller queue: kinds 5, 6 and 7 (priority -12,000) and kind 1
// (priority 1). switchDial and close find the dialogue by reference
// (close without one: the current parallel dialogue).
int hoi_ddModQ_switchDialNo(int dialNo);
int hoi_ddModQ_nextDial(void);
int hoi_ddModQ_prevDial(void);
int hoi_ddModQ_switchDial(const char *ref);
int hoi_ddModQ_close(const char *ref);

// Takes the first request: 0 with model set to "" when the queue is empty
// (the block is untouched); else copies directory (82 bytes), model (33) and
// caller reference (33) to the outputs that are given, hands the parameter
// buffer to the caller (who closes it; null when none), applies the action
// to the block (when given) and answers 1.
int hoi_ddModQ_pullInfo(HOI_MODQ *queue, char *dir, char *model, char *callerRef, TLV_ADM **param,
                        KOZ_PB *pb);

}  // extern "C"
