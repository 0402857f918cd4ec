// Creator object filing: the four file commands of a creator (store,
// retrieve, replace, delete) on the object-file handler, with one retry of
// a busy file, the creator's message for each expected failure, the
// runtime's "object_modified" kept up to date, the reload model after each
// change and the optional version-control model (VEQ_VCTRL).
#pragma once

#include <cstdint>

#include "veq/koz.h"

// A creator's object validator: the object's top item and a flag set to 1
// when the object has the creator's form; nonzero on failure.
using CRF_VALID = int (*)(const uint8_t *top, int *valid);
// A creator's object generator: the version text or null; a new TLV buffer
// with the object, or null.
using CRF_GEN = TLV_ADM *(*)(const char *version);

// One file command's request, filled by the creator.
struct CRF_REQ {
  int *modified;        // set to 0 after a successful store, replace or retrieve
  const char *title;    // the creator's title object (not used here)
  const char *msgObj;   // the creator's message object
  CRF_VALID validator;  // retrieve
  CRF_GEN generator;    // store, replace
  TLV_ADM **object;     // the read object, or the generated one until written
  uint8_t type;         // object type letter, set from the dialogue buffer
  uint16_t dialNo;
};

struct CRF_RES {
  int32_t rc;
  int32_t detail;
};

enum : int { CRF_STORE = 0, CRF_RETRIEVE = 1, CRF_REPLACE = 2, CRF_DELETE = 3 };
// The wait before the one retry of a busy file.
inline constexpr int CRF_BUSY_WAIT_MS = 5000;

CRF_RES crf_open_wph(const char *path);
CRF_RES crf_close_wph(void);
CRF_RES crf_read(const char *file, const char *name, int type, TLV_ADM **object, CRF_VALID validator);
CRF_RES crf_write(const char *file, const char *name, int type, TLV_ADM **object);
CRF_RES crf_delete(const char *file, const char *name, int type);
CRF_RES crf_main(int operation, CRF_REQ *req);

// The object-file handler and the clock the filing uses; tests put doubles
// in (a null entry: the real one).
struct CRF_OPS {
  int (*read)(int32_t **status, int letter, const char *name, const char *dir, uint8_t **buffer);
  int (*write)(int32_t **status, int letter, const char *name, const char *dir, uint8_t **buffer);
  int (*del)(int32_t **status, int letter, const char *name, const char *dir);
  void (*sleepMs)(int ms);
};
void crf_set_ops(const CRF_OPS *ops);
// Forgets the message object (a new creator run loads it again).
void crf_reset(void);
