// Electronic form merge: placeholders of a printer data stream replaced by
// the values of a data buffer, the inserted characters translated through a
// symbol table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "veq/tlv.h"

namespace veq::tdp {

// Codes of the merge.
inline constexpr int kEfuNoDest = 300;   // "df" missing or empty
inline constexpr int kEfuNoForm = 301;   // "sf" missing
inline constexpr int kEfuBadName = 302;  // name without directory or object

// Longest placeholder text between the tags (also the default of "rl").
inline constexpr std::size_t kEfuTextMax = 30;
// Room of a value formatted by a picture, terminator included.
inline constexpr int kEfuPictureRoom = 255;
// References followed in a row at most.
inline constexpr int kEfuRefMax = 5;
// Data type of a signed number: its leading '+' is dropped when inserted
// without picture.
inline constexpr int kEfuSignedType = TLV_DT_NUMTEXT;

// One item of a data buffer.
struct EfuItem {
  std::string value;
  int dataType = 0;
};

// The items of a data buffer (a TLV image 0xB456), found by name. An image
// that cannot be read holds no items.
class EfuData {
 public:
  explicit EfuData(const char *image);
  ~EfuData();
  EfuData(const EfuData &) = delete;
  EfuData &operator=(const EfuData &) = delete;
  bool ok() const { return h_ != nullptr || empty_; }
  std::optional<EfuItem> find(const std::string &name) const;

 private:
  TLV_ADM *h_ = nullptr;
  bool empty_ = false;
};

// Symbol table: the replacement bytes of each character code (empty: the
// code is written as it is).
using EfuSymbols = std::array<std::string, 256>;

// A symbol-set item's text: '<' with one to three decimal digits of a value
// below 256 and '>' is that byte, any other character itself.
std::string efu_symtext(std::string_view text);

// The value a request text stands for: a text beginning with '%' names an
// item of the data buffer whose value is used instead, at most five
// references in a row; none for a missing item or a sixth reference.
std::optional<std::string> efu_gdat(const std::string &text, const EfuData &data);

// The formatter of values with a picture (fet_ftvar's form).
using EfuFormat = char *(*)(const char *value, const char *picture, int mode, char *result, int size,
                            TLV_ADM *customizing);

struct EfuMergeSpec {
  std::string startTag = "&";
  std::string endTag = ";";
  std::size_t maxText = kEfuTextMax;  // "rl"; 0 and values above 30 count as 30
  const EfuSymbols *symbols = nullptr;
  EfuFormat format = nullptr;         // null: fet_ftvar
  TLV_ADM *customizing = nullptr;
};

// Merges data into form, the result in out; 0, or 90 for equal or empty
// tags.
int efu_exec(std::string_view form, const EfuData &data, const EfuMergeSpec &spec, std::string &out);

}  // namespace veq::tdp
