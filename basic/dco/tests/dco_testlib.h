/* The functions of the call builder's test library, for direct calls. */
#ifndef DCO_TESTLIB_H
#define DCO_TESTLIB_H

#include <stdint.h>

#include "dco_testvals.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const dco_shape dco_shapes[];
extern const int32_t dco_shapeCount;

int32_t t_calls(void);
void t_none(void);
char t_char(char a, short b, int32_t c);
short t_short(short a, char b, double c);
int32_t t_int(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h);
int32_t t_long(int32_t a, char b, float c);
float t_float(float a, double b, char c);
double t_cds(char a, double b, short c);
double t_dbl10(double a, double b, double c, double d, double e, double f, double g, double h, double i,
               double j);
double t_mixed(char a, float b, int32_t c, double d, short e, int32_t f, float g, double h, char i,
               int32_t j, double k, short l, int32_t m, float n);

void t_out(int32_t *n, double *d, short *s, char *c, int32_t k);
int32_t t_strlen(const char *s);
void t_upper(char *s);
void *t_pointer(void *p, int32_t k);
int32_t t_twice(int32_t (*f)(int32_t), int32_t x);

typedef struct { int32_t x; int32_t y; } t_point;
typedef struct { double d; char c; } t_mix;
typedef struct { float a; float b; } t_fpair;
typedef struct { double a; double b; double c; int32_t k; } t_large;
typedef struct { char a; struct { short b; double c; } in; int32_t d; } t_nest;
typedef struct { int32_t v[512]; } t_big;

/* A nested structure under pack(4), for the runtime's declared calls. */
#pragma pack(push, 4)
typedef struct { char a; struct { short b; double c; } in; int32_t d; } t_nest4;
#pragma pack(pop)
double t_nest4_sum(t_nest4 n);
typedef struct { t_point p; int32_t k; } t_pair;
int32_t t_pair_sum(t_pair s);
void t_nest4_scale(t_nest4 *n, int32_t k);

t_point t_pt(int32_t x, int32_t y);
t_mix t_mx(double d, char c);
t_fpair t_fp(float a, float b);
t_large t_lg(int32_t k);
int32_t t_pt_sum(t_point p, t_point q);
double t_mx_sum(t_mix m, int32_t k);
double t_nest_sum(t_nest n);
double t_lg_sum(char c, t_large l);
int32_t t_big_sum(t_big b);

#ifdef __cplusplus
}
#endif

#endif
