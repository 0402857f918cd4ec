/* The test library of the call builder (not a deliverable): functions of
   many signatures whose results depend on every argument, and the table of
   structures laid out by the compiler under every pack value. */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "dco_testlib.h"

/* ---- the structure table -------------------------------------------- */

#define CAT_(a, b, c) a##b##c
#define CAT(a, b, c) CAT_(a, b, c)
#define TYPE(name) CAT(name, _p, P)

/* Each structure under #pragma pack(P). */
#define STR_(x) #x
#define STR(x) STR_(x)
#define PRAGMA(x) _Pragma(STR(x))
#define SHAPE(name, desc, body, leaves) \
  PRAGMA(pack(push, P)) typedef struct body TYPE(name); PRAGMA(pack(pop))
#include "dco_shapes_packs.inc"
#undef SHAPE

#define L(k, m, i)                         \
  switch (mode) {                          \
    case 0: p->m = dco_v##k(i); break;     \
    case 1: ok = ok && p->m == dco_v##k(i); break; \
    default: offs[i] = (uint16_t)offsetof(T, m);   \
  }
#define SHAPE(name, desc, body, leaves)                                       \
  static int32_t CAT(name, _run, P)(void *v, int32_t mode, uint16_t *offs) { \
    typedef TYPE(name) T;                                                    \
    T *p = (T *)v;                                                           \
    int32_t ok = 1;                                                          \
    leaves return ok;                                                        \
  }                                                                          \
  static int32_t CAT(name, _byval, P)(TYPE(name) s) { return CAT(name, _run, P)(&s, 1, NULL); }
#include "dco_shapes_packs.inc"
#undef SHAPE
#undef L

#define SHAPE(name, desc, body, leaves) \
  {desc, P, sizeof(TYPE(name)), CAT(name, _run, P), (void (*)(void))CAT(name, _byval, P)},
const dco_shape dco_shapes[] = {
#include "dco_shapes_packs.inc"
};
#undef SHAPE
const int32_t dco_shapeCount = (int32_t)(sizeof dco_shapes / sizeof dco_shapes[0]);

/* ---- simple kinds ------------------------------------------------------ */

static int32_t calls;

int32_t t_calls(void) { return calls; }
void t_none(void) { ++calls; }

char t_char(char a, short b, int32_t c) { return (char)(a + 3 * b + 7 * c); }
short t_short(short a, char b, double c) { return (short)(a * 2 - b + (short)(c * 10)); }
int32_t t_int(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}
int32_t t_long(int32_t a, char b, float c) { return a * 10 + b + (int32_t)(c * 100.0f); }
float t_float(float a, double b, char c) { return a * 2.0f + (float)b + (float)c / 4.0f; }
double t_cds(char a, double b, short c) { return a * 1000.0 + b + c / 8.0; }
double t_dbl10(double a, double b, double c, double d, double e, double f, double g, double h, double i,
               double j) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j;
}
double t_mixed(char a, float b, int32_t c, double d, short e, int32_t f, float g, double h, char i,
               int32_t j, double k, short l, int32_t m, float n) {
  return a + 2.0 * b + 3.0 * c + 4 * d + 5.0 * e + 6.0 * f + 7.0 * g + 8 * h + 9.0 * i + 10.0 * j +
         11 * k + 12.0 * l + 13.0 * m + 14.0 * n;
}

/* ---- by reference and strings ------------------------------------------ */

void t_out(int32_t *n, double *d, short *s, char *c, int32_t k) {
  *n = *n * 3 + k;
  *d = *d / 2 + k;
  *s = (short)(*s - k);
  *c = (char)(*c + 1);
}
int32_t t_strlen(const char *s) { return (int32_t)strlen(s); }
void t_upper(char *s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = (char)(*s - 'a' + 'A');
}
void *t_pointer(void *p, int32_t k) { return (char *)p + k; }
int32_t t_twice(int32_t (*f)(int32_t), int32_t x) { return f(f(x)) * 2 + 1; }

/* ---- structures by value and as results -------------------------------- */

t_point t_pt(int32_t x, int32_t y) { t_point r = {x * 2, y - 1}; return r; }
t_mix t_mx(double d, char c) { t_mix r = {d * 2, (char)(c + 1)}; return r; }
t_fpair t_fp(float a, float b) { t_fpair r = {a + b, a - b}; return r; }
t_large t_lg(int32_t k) { t_large r = {k * 1.5, k * 2.5, k * 3.5, k}; return r; }
double t_nest4_sum(t_nest4 n) { return n.a * 10 + n.in.b * 3 + n.in.c + n.d; }
int32_t t_pair_sum(t_pair s) { return s.p.x * 100 + s.p.y * 10 + s.k; }
void t_nest4_scale(t_nest4 *n, int32_t k) {
  n->a = (char)(n->a + 1);
  n->in.b = (short)(n->in.b * k);
  n->in.c = n->in.c * k;
  n->d = n->d - k;
}
int32_t t_pt_sum(t_point p, t_point q) { return p.x * 1000 + p.y * 100 + q.x * 10 + q.y; }
double t_mx_sum(t_mix m, int32_t k) { return m.d * 3 + m.c + k; }
double t_nest_sum(t_nest n) { return n.a * 10 + n.in.b * 3 + n.in.c + n.d; }
double t_lg_sum(char c, t_large l) { return c + l.a + 2 * l.b + 3 * l.c + 4 * l.k; }

int32_t t_big_sum(t_big b) {
  int32_t sum = 0;
  for (int i = 0; i < 512; ++i) sum += (i + 1) * b.v[i];
  ++calls;
  return sum;
}
