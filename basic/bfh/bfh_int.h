// Inside the form handler: code blocks, step-buffer items, the compile
// context of the dialogue entries, and the declaration grammars and packers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veq/bfh.h"
#include "veq/bpa.h"
#include "veq/tlv_levl.h"

// Exports the entry under its own name and under the name with a leading
// underscore, as hosts look up either.
#define BFH_ALIAS(name) \
  extern "C" VEQ_API __typeof__(name) _##name __attribute__((alias(#name)));

// Result codes of the dialogue entries.
constexpr int BFH_OK = 0, BFH_E_MEM = 4, BFH_E_MISSING = 5, BFH_E_TEXT = 6;

// The library's common-library context, opened on first need; false when
// it cannot be made.
bool bfhCommon();

// --- code blocks (16-bit length in machine order, then the bytes) ----------
uint8_t *bfhBlockNew(const uint8_t *bytes, uint32_t length);  // null: no memory or too long
uint16_t bfhBlockLen(const uint8_t *block);
inline const uint8_t *bfhBlockData(const uint8_t *block) { return block + 2; }
void bfhBlockFree(uint8_t *&block);
char *bfhTextNew(std::string_view text);  // null: no memory
void bfhTextFree(char *&text);

// --- TLV buffers ----------------------------------------------------------
// A new unnamed buffer of the library's context; null on failure.
TLV_ADM *bfhTlvNew();
void bfhTlvFree(TLV_ADM *&h);
// A copy of h in a new buffer; null when h is null or a copy fails.
TLV_ADM *bfhTlvCopy(TLV_ADM *h);
// The text of a named item (up to its NUL, never past the item); false
// when the item is absent.
bool bfhGet(TLV_ADM *h, const char *name, std::string &text);
// The text of an SDP item: its data up to its NUL, never past the item.
std::string_view bfhSdpText(const SDP_ITEM *it);
// Writes a named text (0xCF00) or number ("+n", 0xCE00); false when refused.
bool bfhPutText(TLV_ADM *h, const char *name, std::string_view text);
bool bfhPutNum(TLV_ADM *h, const char *name, long n);
// Only white space (or nothing).
bool bfhBlank(std::string_view text);
// Compares ignoring letter case (ASCII).
bool bfhIeq(std::string_view a, std::string_view b);
// A mark line of a syntax check: ">>" behind leading blanks.
bool bfhIsMark(std::string_view line);
// The lines of a text split at '\n' (a '\r' before it dropped); a line end
// at the very end starts no further line.
std::vector<std::string_view> bfhLines(std::string_view text);

// --- the compiler as the dialogue entries open it ------------------------
// Reads "syntax", "formatno", "fieldtable" and "fieldtype" and opens a
// compile context; settle() brings "formatno" up to the context's format
// number. Frees the context and its label list on destruction.
class BfhCompiler {
 public:
  // 0, or 5 for a missing item or a malformed field table, 4 no memory.
  int open(TLV_ADM *buf);
  // 0, or 5 when "formatno" is missing or cannot be rewritten.
  int settle();
  BPA_CTX *ctx() const { return ctx_; }
  // Compiles a condition: for a loop a text with "inC" or "inL" behind
  // its first character as a For Each head, else as an expression.
  int condition(bool loop, const char **cursor, const char *end, uint8_t *out, uint16_t *len);
  // The context holds a label list (bpa_routine builds one), freed with it.
  void ownLabels() { labels_ = true; }
  ~BfhCompiler();

 private:
  TLV_ADM *buf_ = nullptr;
  BPA_CTX *ctx_ = nullptr;
  uint16_t format_ = 0;
  std::vector<std::string> names_;
  std::vector<BPA_FIELD> fields_;
  bool labels_ = false;
  friend int bfhLabels(BfhCompiler &c, const char *text);
};
// Builds the label list of a whole text (lines the compiler cannot take
// left out); 0, or 4 when it fails.
int bfhLabels(BfhCompiler &c, const char *text);

// --- declarations (bfh_gram.cpp, bfh_dpak.cpp) ---------------------------
// The items of one parsed line: Nid and text, in the order stored.
struct BfhItem {
  int nid;
  std::string text;
};
// A line check: 0 accepted (items filled), else the number of the word
// (from 1) at which the line is wrong.
enum BfhKind { BFH_DLL, BFH_NUSK, BFH_NUSKFIELD, BFH_UPS, BFH_NOKIND };
BfhKind bfhKind(std::string_view declType);
// A text of a declaration dialogue: its step-buffer name and the Nid of its
// item in the node.
struct BfhField {
  const char *name;
  int nid;
};
// The texts of a function declaration of the kind, in the order stored.
std::vector<BfhField> bfhFuncFields(BfhKind kind);
int bfhDllParam(std::string_view line, bool pascal, std::vector<BfhItem> &items);
int bfhDllReturn(std::string_view text, std::vector<BfhItem> &items);
int bfhNuskParam(std::string_view line, BfhKind kind, std::vector<BfhItem> &items);
int bfhMember(std::string_view line, std::vector<BfhItem> &items);

// Packers: 0, 5 without handle or buffer, 6 a failure (items written before
// it stay). Unpackers: a new buffer, or null for a node not of their type
// or one that cannot be read; h stands on the node.
int bfhPackFunc(SDP_ADM *h, TLV_ADM *decl);
int bfhPackStruct(SDP_ADM *h, TLV_ADM *decl);
int bfhPackException(SDP_ADM *h, TLV_ADM *decl);
TLV_ADM *bfhUnpackFunc(SDP_ADM *h);
TLV_ADM *bfhUnpackStruct(SDP_ADM *h);
TLV_ADM *bfhUnpackException(SDP_ADM *h);

// Runs an entry's body; no exception leaves the library (no memory: 4).
template <class F>
int bfhGuard(F f) {
  try {
    return f();
  } catch (...) {
    return BFH_E_MEM;
  }
}
