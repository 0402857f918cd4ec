// Statements that the second stage of the compiler builds (buffer, key and
// object statements; dialogue and screen statements; external calls;
// dialog-box and graph-control statements). Until then every one of them is
// refused like a statement the program kind does not allow: 6 with the
// error position at the keyword.
#include "bpa_int.h"

int bpa_p35_call_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p36_sect_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p37_attr_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3e_mode_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3g_bufop_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3h_keyop_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3i_upsop_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3m_gostep_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3n_gostate_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3o_osop_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3p_colour_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3q_objop_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3r_fileop_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3s_fieldop_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3t_screencopy_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3u_dboxop_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3v_ddeop_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3w_dialop_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3y_gtcop_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p3z_eventop_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p300_clipop_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
int bpa_p305_toolop_to_obj(BPA_CTX *ctx, const char *kw, const char **cursor, const char *end, uint8_t *line) {
  return bpa_p3j_illegal_stm(ctx, kw, cursor, end, line);
}
