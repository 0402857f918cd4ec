// The short names of the dialogue-model vocabulary: the field names of step
// attributes and the attribute values they are compared with. Names repeat;
// each index is its own entry and callers rely on the positions.
#include <array>

#include "veq/bind_misc.h"

namespace {

constexpr std::array<const char *, 161> kFieldNames = {
    "da", "dd", "op", "is", "ui", "tc", "fr", "vn", "wn", "ti", "ir", "tm", "pw", "en", "wh",
    "ww", "wy", "wx", "nl", "iu", "du", "in", "ex", "sn", "sf", "sl", "sa", "sr", "st", "si",
    "nr", "ii", "fa", "ed", "eo", "rm", "ll", "al", "ws", "os", "oi", "rs", "rn", "rf", "fi",
    "pb", "sc", "dc", "dd", "df", "dn", "cr", "ct", "li", "sc", "rf", "fu", "ho", "bu", "fi",
    "su", "pr", "nc", "ho", "qu", "pf", "fe", "bf", "fh", "vp", "hp", "pc", "ei", "ec", "id",
    "es", "dnbr", "sf", "db", "pb", "lb", "tf", "io", "cs", "ls", "fo", "mh", "mw", "va", "gr",
    "so", "nu", "lo", "ro", "to", "bo", "te", "le", "di", "p1", "", "fs", "he", "wi", "pt",
    "bc", "ap", "pl", "se", "fc", "rl", "dd", "do", "dod", "de", "pl", "db", "fb", "pt", "rx",
    "rw", "ex", "pt", "pn", "p", "ev", "re", "sy", "at", "fi", "en", "nd", "si", "pr", "qk",
    "tp", "ma", "d", "b", "i", "tu", "ot", "ob", "fn", "ni", "dn", "sc", "tp", "an", "ch", "it",
    "of", "rr", "af", "pp", "fp", "ac", "cu", "hw", "hn", "co",
};

constexpr std::array<const char *, 102> kValueNames = {
    "al", "an", "as", "au", "ba", "bg", "bi", "bl", "bo", "cb", "cd", "ch", "co", "cr", "cu",
    "da", "db", "di", "dl", "do", "dp", "eb", "ef", "ex", "en", "fb", "fg", "fi", "fo", "fr",
    "fx", "go", "gu", "hc", "he", "id", "in", "it", "lo", "ma", "me", "ml", "mn", "ms", "mu",
    "na", "nd", "nf", "nm", "no", "pa", "pa", "pb", "pc", "pd", "pe", "pl", "pr", "rb", "re",
    "rf", "rl", "ro", "rp", "rq", "rt", "ru", "sd", "se", "sh", "si", "sr", "sy", "te", "tf",
    "ti", "tr", "un", "up", "ur", "va", "vi", "vs", "wa", "wh", "wi", "ye", "rmfi", "de", "ud",
    "gl", "lo", "ds", "dc", "px", "bm", "ll", "at", "ep", "em", "cp", "lr",
};

// Every position filled: a missing name would leave a null at the end.
static_assert(kFieldNames.back() != nullptr && kValueNames.back() != nullptr);

}  // namespace

extern "C" {

const char *com_dmifid(int index) {
  return index >= 0 && index < static_cast<int>(kFieldNames.size()) ? kFieldNames[index] : "";
}

const char *com_dmialt(int index) {
  return index >= 0 && index < static_cast<int>(kValueNames.size()) ? kValueNames[index] : "";
}

}  // extern "C"
