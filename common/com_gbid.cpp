// Named-buffer lookup through the resolvers, and the reference texts that
// name a buffer of another dialogue.
//
// Reference text: "#%d%c%s" = '#', the dialogue number in decimal, '.', the
// buffer name. An alias with flag 0x0008 that carries one as its comment
// stands for that buffer; the lookup hands it to the context's resolver hooks
// 5 and 1 (comproc), which know the buffers of other dialogues.
#include <cstdlib>
#include <cstring>
#include <string>

#include "com_pkg.h"
#include "tlv_int.h"
#include "veq/tlv_bid.h"

namespace {

// Sets both dialogue numbers of the context for one call and puts the old
// ones back afterwards.
class DialScope {
 public:
  DialScope(TLV_BIDROOT *r, int dialNum) : r_(dialNum && r ? r : nullptr) {
    if (!r_) return;
    dial_ = r_->dialNum;
    other_ = r_->otherNum;
    r_->dialNum = r_->otherNum = static_cast<uint16_t>(dialNum);
  }
  ~DialScope() {
    if (!r_) return;
    r_->dialNum = dial_;
    r_->otherNum = other_;
  }
  DialScope(const DialScope &) = delete;
  DialScope &operator=(const DialScope &) = delete;

 private:
  TLV_BIDROOT *r_;
  uint16_t dial_ = 0, other_ = 0;
};

TLV_ADM *resolve(COM_DLL *ctx, const std::string &name, int dialNum) {
  COM_GSTATE *g = comGstate(ctx);
  if (!g) return nullptr;
  for (int hook : {5, 1}) {
    if (!g->hook[hook]) continue;
    auto fn = reinterpret_cast<TLV_BIDRESOLVER>(g->hook[hook]);
    if (TLV_ADM *h = fn(name.c_str(), dialNum)) return h;
  }
  return nullptr;
}

}  // namespace

extern "C" {

TLV_ADM *com_gbidAlias(COM_DLL *ctx, const char *name, int sep, int dialNum, char **rest, int asIs) {
  if (rest) *rest = nullptr;
  if (!name) return nullptr;
  const char *cut = sep ? std::strchr(name, sep) : nullptr;
  if (rest && cut) *rest = const_cast<char *>(cut + 1);

  DialScope numbers(tlv_root(ctx), dialNum);
  TLV_ADM *found = tlv_gbidAlias(ctx, name, sep, 0, asIs);
  if (found && asIs) return found;

  std::string want(name, cut ? static_cast<size_t>(cut - name) : std::strlen(name));
  int number = dialNum;
  if (found) {
    int32_t refNum = 0;
    char *refName = nullptr;
    if (!found->aliasMark || !(found->flags & TLV_F_ALIASSELF) ||
        !com_gbid_unpackRef(nullptr, found, &refNum, &refName))
      return found;
    // An alias for a buffer of another dialogue: look for that one instead.
    const char *refCut = sep ? std::strchr(refName, sep) : nullptr;
    want.assign(refName, refCut ? static_cast<size_t>(refCut - refName) : std::strlen(refName));
    number = refNum;
  }
  return resolve(ctx, want, number);
}

TLV_ADM *comgbid(COM_DLL *ctx, const char *name, int sep, char **rest) {
  return com_gbidAlias(ctx, name, sep, 0, rest, 0);
}

TLV_ADM *comgbidExt(COM_DLL *ctx, const char *name, int sep, int dialNum, char **rest) {
  return com_gbidAlias(ctx, name, sep, dialNum, rest, 0);
}

int com_gbid_packRef(TLV_ADM *h, int32_t dialNum, const char *name) {
  if (!h || !name) return -1;
  std::string ref = "#" + std::to_string(dialNum) + '.' + name;
  return tlv_admSetBufComment(h, ref.c_str());
}

int com_gbid_unpackRef(const char *text, TLV_ADM *h, int32_t *number, char **name) {
  if (!text) text = h ? h->comment : nullptr;
  if (!text || text[0] != '#') return 0;
  const char *dot = std::strchr(text, '.');
  if (!dot) return 0;
  if (number) *number = static_cast<int32_t>(std::strtol(text + 1, nullptr, 10));
  if (name) *name = const_cast<char *>(dot + 1);
  return 1;
}

}  // extern "C"
