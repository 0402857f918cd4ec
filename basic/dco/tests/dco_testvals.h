/* Values the test library and the tests agree on: leaf i of a structure of
   the shape table holds dco_v<kind>(i). Shared by C and C++. */
#ifndef DCO_TESTVALS_H
#define DCO_TESTVALS_H

#include <stdint.h>

static inline char dco_vC(int i) { return (char)('A' + i); }
static inline int16_t dco_vS(int i) { return (int16_t)(-1000 - 7 * i); }
static inline int32_t dco_vI(int i) { return 100000 + 13 * i; }
static inline int32_t dco_vL(int i) { return -2000000 - i; }
static inline float dco_vF(int i) { return 1.5f + (float)i; }
static inline double dco_vD(int i) { return -2.75 + 3.0 * i; }
static inline void *dco_vP(int i) { return (void *)(uintptr_t)(0xA000 + 16 * i); }

/* One structure of the shape table, as gcc lays it out under one pack. */
typedef struct dco_shape {
  const char *desc;   /* members: c s i l f d p, a nested structure in ( ) */
  int pack;
  uint32_t size;      /* sizeof */
  /* mode 0 writes every leaf's value into *p, 1 answers 1 when every leaf
     holds its value, 2 writes the leaves' offsetof into offs */
  int32_t (*run)(void *p, int32_t mode, uint16_t *offs);
  void (*byValue)(void); /* int32_t f(struct s): run(&s, 1) on its copy */
} dco_shape;

#endif
