// Buffer, key and object statements: buf_op, key_op and obj_op.
//
//   buf_op word [, operands]   [13][length][code] { operand [1] }
//   key_op word [, operands]   [19][length][code] { operand [1] }
//   obj_op word [, operands]   [33][length][code] { operand [1] }
//
// The rows below give each word's code, the format number it needs and its
// operands. buf_op create takes a scope word in front of its operands:
// "create, instance, ..." (code 18), "create, local, ..." (20) and
// "create, common, ..." (3); without one the comma introduces the buffer.
// Names of buffer files and buffer objects go to the object hook with code
// 8; references of key_op with 6 (conversion tables), 7 (protection) or 5.
#include "bpa_int.h"

namespace {
namespace bpa_bufs {

constexpr BPA_OPND B = bpa_op(BPA_K_BUF), N = bpa_op(BPA_K_NUM), A = bpa_op(BPA_K_ALPHA),
                   ANY = bpa_op(BPA_K_ANY), R0 = bpa_op(BPA_K_REF + 0), R3 = bpa_op(BPA_K_REF + 3),
                   R4 = bpa_op(BPA_K_REF + 4);
constexpr BPA_OPND opt(BPA_OPND o) { o.flags |= BPA_O_OPT; return o; }
constexpr BPA_OPND obj(BPA_OPND o, int code) { o.hook = BPA_HOOK_OBJECT; o.code = code; return o; }
constexpr BPA_OPND FILE8 = obj(A, 8), OBJ8 = obj(bpa_op(BPA_K_REF + 2), 8);

const BPA_OPSTM kBufOp[] = {
    {"test", 0, 0, {B}},
    {"update", 1, 3, {B, B, opt(A)}},
    {"clear", 2, 3, {B, opt(A)}},
    {"create", 3, 3, {B, opt(N)}},
    {"remove", 4, 3, {B, opt(A)}},
    {"fread", 5, 4, {FILE8, B, opt(FILE8)}},
    {"fwrite", 6, 4, {FILE8, B}},
    {"fremove", 7, 4, {FILE8}},
    {"ftest", 8, 4, {FILE8}},
    {"wread", 10, 4, {OBJ8, B, opt(A)}},
    {"wwrite", 11, 4, {OBJ8, B}},
    {"wremove", 12, 4, {OBJ8}},
    {"wtest", 13, 4, {OBJ8}},
    {"fidlist", 15, 5, {B, A, R3}},
    {"index", 16, 7, {B, B, ANY, opt(A)}},
    {"unindex", 17, 7, {B, B, ANY, opt(A)}},
    {"wwrite_noopt", 19, 7, {OBJ8, B}},
    {"copy", 21, 6, {B, B, opt(A)}},
    {"access", 22, 0, {A, B, B}},
    {"setDefault", 23, 0, {B}},
    {"resetDefault", 24, 0, {}},
    {"setLocal", 25, 8, {B}},
    {"resetLocal", 26, 8, {}},
    {"fidveqlist", 27, 8, {B, A, R3}},
    {"ascii2buf", 28, 8, {B, A}},
    {"buf2ascii", 29, 8, {B, R3, opt(A)}},
    {nullptr, 0, 0, {}},
};

constexpr BPA_OPND CONV = obj(bpa_op(BPA_K_REF + 2), 6);
const BPA_OPSTM kKeyOp[] = {
    {"set", 1, 3, {N, N}},
    {"putbuf", 2, 4, {A}},
    {"setconv", 3, 4, {CONV, opt(CONV)}},
    {"defconv", 4, 4, {}},
    {"setprot", 5, 4, {obj(bpa_op(BPA_K_REF + 2), 7)}},
    {"remprot", 6, 4, {}},
    {"clearbuf", 7, 4, {}},
    {"get_sk", 8, 0, {obj(R3, 5)}},
    {"get_skqueue", 9, 0, {obj(R3, 5)}},
    {"refresh_menu", 10, 0, {obj(R4, 5), opt(obj(R4, 5)), opt(obj(R3, 5))}},
    {"screencopy", 11, 4, {A}},
    {nullptr, 0, 0, {}},
};

// Object types of CreateObject, GetObject and LinkObject: code, type name,
// the library that serves the type. The row with code 1 ends the table.
struct ObjectType {
  uint8_t code;
  const char *name;
  const char *dll;
};
constexpr ObjectType obj_objectTypeNames[] = {
    {0, "OLEAutomation", "veqolip2.dll"},
    {0, "OLEA", "veqolip2.dll"},
    {1, "", ""},
};
constexpr const char *kTypeWords[] = {obj_objectTypeNames[0].name, obj_objectTypeNames[1].name,
                                      nullptr};
constexpr const char *kScopeWords[] = {"local", "common", nullptr};
static_assert(obj_objectTypeNames[2].code == 1);

constexpr BPA_OPND TYPE = bpa_op(BPA_K_REF + 3, 0, 0, 0, kTypeWords),
                   SCOPE = bpa_op(BPA_K_REF + 3, BPA_O_OPT, 0, 0, kScopeWords);
const BPA_OPSTM kObjOp[] = {
    {"test", 0, 6, {A, A, A, B}},
    {"list", 1, 6, {A, A, R3, opt(A)}},
    {"slist", 2, 6, {A, A, R3, opt(A)}},
    {"llist", 3, 6, {A, A, R3, opt(A)}},
    {"protect", 4, 6, {A, A, A}},
    {"testdir", 5, 6, {A, B}},
    {"listdir", 6, 6, {R3, opt(A)}},
    {"llistdir", 7, 6, {R3, opt(A)}},
    {"dirpath", 8, 6, {A, R3}},
    {"listbase", 9, 6, {R3, opt(A)}},
    {"protectdir", 10, 6, {A}},
    {"clearpool", 11, 6, {}},
    {"clearbitmap", 12, 6, {A}},
    {"CreateObject", 13, 8, {TYPE, A, R0, SCOPE}},
    {"GetObject", 14, 8, {TYPE, A, R0, SCOPE}},
    {"LinkObject", 15, 8, {TYPE, A, R0, SCOPE}},
    {"GetObjectRef", 16, 8, {R3, R3, R3}},
    {"ReleaseObject", 17, 8, {R3}},
    {"ListMethods", 18, 8, {R0, R3, opt(A)}},
    {"ListProperties", 19, 8, {R0, R3, opt(A)}},
    {"GetObjectType", 20, 8, {R0, R3, R3}},
    {nullptr, 0, 0, {}},
};

}  // namespace bpa_bufs
}  // namespace

int bpa_p3g_bufop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                         uint8_t *line) {
  const char *p = *cursor;
  const BPA_OPSTM *row;
  int rc;
  if ((rc = bpa_opword(ctx, &p, end, bpa_bufs::kBufOp, &row))) return rc;
  uint8_t code = row->code;
  int level = row->level;
  if (std::strcmp(row->word, "create") == 0) {
    BPA_SYM comma, word;
    if ((rc = bpa_scan(ctx, p, end, comma, 0))) return rc;
    if (comma.type != BPA_S_PUNCT || std::strcmp(comma.text, ",") != 0)
      return bpa_fail(ctx, comma.start, BPA_E_WORD);
    if ((rc = bpa_scan(ctx, comma.next, end, word, 0))) return rc;
    if (std::strcmp(word.text, "instance") == 0 || std::strcmp(word.text, "local") == 0) {
      code = word.text[0] == 'i' ? 18 : 20;
      level = 7;
      p = word.next;
    } else if (std::strcmp(word.text, "common") == 0) {
      p = word.next;
    }
  }
  BpaCode work;
  work.put(code);
  if ((rc = bpa_oplist(ctx, &p, end, row->op, work))) return rc;
  if ((rc = bpa_opemit(ctx, line, BPA_OP_BUF_OP, work, *cursor, level))) return rc;
  *cursor = end;
  return BPA_OK;
}

int bpa_p3h_keyop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                         uint8_t *line) {
  return bpa_opstm(ctx, BPA_OP_KEY_OP, bpa_bufs::kKeyOp, cursor, end, line);
}

int bpa_p3q_objop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                         uint8_t *line) {
  return bpa_opstm(ctx, BPA_OP_OBJ_OP, bpa_bufs::kObjOp, cursor, end, line);
}
