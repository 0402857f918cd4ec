// Electronic form merge: placeholders of a printer data stream replaced by
// the values of a data buffer, the inserted characters translated through a
// symbol table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "veq/com_pool.h"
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
  // The used size of the image in bytes (0 when it cannot be read).
  std::size_t usedSize() const { return size_; }

 private:
  TLV_ADM *h_ = nullptr;
  std::size_t size_ = 0;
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

// Pool of customizing objects (kind 70) of one merge: buffers of 512 bytes,
// a byte budget of 3,000 such buffers.
inline constexpr uint16_t kEfuPoolKind = 70;
inline constexpr uint16_t kEfuPoolBuf = 512;
inline constexpr int32_t kEfuPoolMax = 3000 * kEfuPoolBuf;
// The symbol set loaded by every merge.
inline constexpr const char *kEfuDefaultSet = "veqsymb.roman8";

// The state of one merge: the pool, the customizing object, the symbol
// table and the name of the set loaded into it, the form image and a stored
// memory failure (51) that ends the merge's remaining steps.
struct EfuPb {
  COM_POOLRQ *pool = nullptr;
  std::string dir, name;          // the pool block's names (kept alive here)
  std::string customizingName;    // directory '.' object, when read
  TLV_ADM *customizing = nullptr;
  EfuSymbols symbols;
  std::string symbolSet;          // directory '.' object of the loaded set
  std::string image;              // the form, then the merged stream
  int memError = 0;
};

// Sets up one merge: the pool, the customizing object VEQ_DIR.VEQ_KOZ_CUSTOM
// (its absence is no error) and the default symbol set; 0 or 51.
int efu_init(EfuPb &pb);
// Tears the merge down; 0.
int efu_close(EfuPb &pb);
// Reads object `name` (directory '.' object) into the pool without a lock;
// its buffer in buf. 302 when a part is missing, else the pool's code (20:
// no such object).
int efu_rdfd(EfuPb &pb, const std::string &name, uint8_t *&buf);
// Releases object `name` and removes it from the pool; 302 for a bad name.
int efu_poul(EfuPb &pb, const std::string &name);
// Loads symbol set `name` into the table (a set that cannot be read leaves
// every code unreplaced); 0, 302 or 51.
int efu_itab(EfuPb &pb, const std::string &name);
// Reads the form ("sy", "sf", "sp") into the image; 0, 301, 90, 40 or 51.
int efu_open(EfuPb &pb, const EfuData &request, const EfuData &data);
// Writes the image to "df"; 0, 300 or 40.
int efu_exit(EfuPb &pb, const EfuData &request, const EfuData &data);
// Open, merge, write; the first failure ends it.
int efu_efrm(EfuPb &pb, const EfuData &request, const EfuData &data);
// Runs merge function `name`: "merge", else 99. A 51 is kept in pb.
int efu_func(EfuPb &pb, const std::string &name, const EfuData &request, const EfuData &data);
// The whole merge of an eform request: printBuf the request's items, dataBuf
// the values (null or unreadable: printBuf serves as both). 0, 90 when
// printBuf is not a parameter buffer, 51, or the merge's code.
int EfuMerge(const char *printBuf, const char *dataBuf);

}  // namespace veq::tdp
