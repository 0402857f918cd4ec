// Loading buffer files and reading their fields: the reference text, the
// files deleted once loaded, "#n" and the output sizes, the codes and
// diagnostics of files that are not buffer files or end too soon, links,
// long reference texts and null pointers.
#include <cstring>

#include "bf_fixture.h"

namespace bf_load_test {

namespace fs = std::filesystem;

class Loading : public bftest::BufferFiles {};
using bftest::image;
using bftest::spill;

TEST_F(Loading, ReferenceTextLoadsEachNameFromItsFileAndDeletesIt) {
  spill(file('I', 1), image({{"cuenta", "0049"}, {"importe", "12,50"}}));
  spill(file('I', 2), image({{"titular", "ANA"}}));
  char refs[] = "datos@cuenta@resto";
  int count = -1;
  EXPECT_EQ(BufOpLoad(refs, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(refs, "datos");
  EXPECT_FALSE(fs::exists(file('I', 1)));
  EXPECT_FALSE(fs::exists(file('I', 2)));
  EXPECT_EQ(field("datos", "importe"), "12,50");
  EXPECT_EQ(field("cuenta", "titular"), "ANA");
  EXPECT_EQ(field("#1", "cuenta"), "0049");
  EXPECT_EQ(field("#2", "titular"), "ANA");
}

TEST_F(Loading, NoBuffersLoadsNothingAndLeavesTheCount) {
  spill(file('I', 1), image({{"a", "1"}}));
  for (const char *text : {"NULL", "null", "Nul", "datos"}) {
    SCOPED_TRACE(text);
    std::string refs = text;
    int count = 7;
    EXPECT_EQ(BufOpLoad(refs.data(), &count), 0);
    EXPECT_EQ(count, std::strcmp(text, "datos") == 0 ? 0 : 7);  // no '@': no names
    EXPECT_TRUE(fs::exists(file('I', 1)));
  }
  int count = 7;
  EXPECT_EQ(BufOpLoad(nullptr, &count), 0);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(field("#1", "a"), "<15>");
}

TEST_F(Loading, ContenidoEnCampoBoundsTheCopyByTheSize) {
  spill(file('I', 1), image({{"x", "1"}}));
  spill(file('I', 2), image({{"nombre", "abcdefg"}, {"largo", std::string(300, 'z')}}));
  char refs[] = "uno@dos@";
  ASSERT_EQ(BufOpLoad(refs, nullptr), 0);
  char out[16];
  std::memset(out, '#', sizeof out);
  ASSERT_EQ(ContenidoEnCampo("#2", "nombre", out, 5), 0);
  EXPECT_EQ(std::string(out, 6), std::string("abcd\0#", 6));
  struct Case {
    const char *buffer, *fid;
    int size;
    std::string want;
  } cases[] = {
      {"dos", "nombre", 8, "abcdefg"},  {"dos", "nombre", 1, ""},     {"dos", "nombre", 0, "abcdefg"},
      {"dos", "largo", 0, std::string(255, 'z')}, {"dos", "largo", -4, std::string(255, 'z')},
      {"dos", "largo", 300, std::string(299, 'z')}, {"#3", "nombre", 0, "<15>"}, {"#0", "x", 0, "<15>"},
      {"#x", "x", 0, "<15>"},           {"#1x", "x", 0, "<15>"},     {"tres", "x", 0, "<15>"},
      {"uno", "nombre", 0, "<15>"},     {"Uno", "x", 0, "<15>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.buffer) + "." + c.fid + " " + std::to_string(c.size));
    EXPECT_EQ(field(c.buffer, c.fid, c.size), c.want);
  }
  EXPECT_EQ(field("tres", "x"), "<15>");
  EXPECT_STREQ(dll_diagnostic(), "No se hab\xA1" "a cargado el buffer 'tres'");
  EXPECT_EQ(field("uno", "nombre"), "<15>");
  EXPECT_STREQ(dll_diagnostic(), "No se hab\xA1" "a cargado el campo 'nombre'");
}

TEST_F(Loading, FileOfAnotherTypeIsRefusedWith6AndLeftInPlace) {
  std::string bytes = image({{"a", "1"}});
  bytes[0] = '\xB4';
  bytes[1] = '\x55';
  spill(file('I', 1), bytes);
  spill(file('I', 2), image({{"b", "2"}}));
  char refs[] = "uno@dos@";
  int count = -1;
  EXPECT_EQ(BufOpLoad(refs, &count), 6);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(fs::exists(file('I', 1)));
  EXPECT_TRUE(fs::exists(file('I', 2)));
  EXPECT_EQ(std::string(dll_diagnostic()), "Cabecera de fichero de buffer '" + dll_tmp_dir() + "\\I" +
                                               std::to_string(getpid() & 0xFFFF) + ".1' incorrecta");
}

TEST_F(Loading, LinkPlantedAtTheInputNameIsNotFollowed) {
  spill(dir_ + "/elsewhere", image({{"secreto", "1"}}));
  fs::create_symlink(dir_ + "/elsewhere", file('I', 1));
  char refs[] = "datos@";
  EXPECT_EQ(BufOpLoad(refs, nullptr), 5);
  EXPECT_EQ(field("datos", "secreto"), "<15>");
  EXPECT_TRUE(fs::is_symlink(file('I', 1)));
  EXPECT_TRUE(fs::exists(dir_ + "/elsewhere"));
  // Nor a directory or a pipe in its place (a pipe would block the read).
  fs::remove(file('I', 1));
  fs::create_directory(file('I', 1));
  EXPECT_EQ(LoadBuffer(file('I', 1).c_str(), "d"), 5);
  fs::remove(file('I', 1));
  ASSERT_EQ(mkfifo(file('I', 1).c_str(), 0600), 0);
  EXPECT_EQ(LoadBuffer(file('I', 1).c_str(), "d"), 5);
}

// Files that end too soon or say lengths past their end.
TEST_F(Loading, DamagedFilesAnswerTheirCodesAndKeepWhatCameBefore) {
  const std::string good = bftest::item("a", "1");
  struct Case {
    const char *what;
    std::string bytes;
    int rc;
    const char *message;  // the diagnostic's start
  } cases[] = {
      {"empty", "", 7, "Ocurri\xA2 un error de lectura leyendo la cabecera del fichero"},
      {"three bytes", "\xB4\x56\x00", 7, "Ocurri\xA2 un error de lectura leyendo la cabecera del fichero"},
      {"header only", std::string("\xB4\x56\x00\x04", 4), 0, ""},
      {"half a field header", std::string("\xB4\x56\x00\x08", 4) + good + "\xCF", 7,
       "Ocurri\xA2 un error de lectura leyendo la cabecera de campo"},
      {"length past the end", std::string("\xB4\x56\x00\x08", 4) + good + std::string("\xCF\x00\x00\x20" "b\0" "2\0", 8), 7,
       "Ocurri\xA2 un error de lectura leyendo un campo"},
      {"length 65535", std::string("\xB4\x56\x00\x08", 4) + good + std::string("\xCF\x00\xFF\xFF" "b\0" "2\0", 8), 7,
       "Ocurri\xA2 un error de lectura leyendo un campo"},
      {"length below 4", std::string("\xB4\x56\x00\x08", 4) + good + std::string("\xCF\x00\x00\x02", 4), 7,
       "Ocurri\xA2 un error de lectura leyendo un campo"},
      {"odd length without its pad", std::string("\xB4\x56\x00\x08", 4) + good + std::string("\xCF\x00\x00\x09" "b\0" "22\0", 9), 7,
       "Ocurri\xA2 un error de lectura leyendo un campo"},
      {"total length that lies", std::string("\xB4\x56\x00\x05", 4) + good + bftest::item("b", "2"), 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BufOpClear(0);
    dll_diag_clear();
    spill(file('I', 1), c.bytes);
    EXPECT_EQ(LoadBuffer(file('I', 1).c_str(), "f"), c.rc);
    EXPECT_EQ(std::string(dll_diagnostic()).rfind(c.message, 0), 0u) << dll_diagnostic();
    if (c.bytes.size() > 4 + good.size()) {
      EXPECT_EQ(field("f", "a"), "1");
    }
  }
  EXPECT_EQ(field("f", "b"), "2");
}

TEST_F(Loading, FidOrValueWithoutZeroByteEndsWithItsItem) {
  // Item length 8: "abcd" with no zero byte at all; then "xy" = "zz" with no
  // zero after the value.
  const std::string bytes = std::string("\xB4\x56\x00\x00", 4) + std::string("\xCF\x00\x00\x08" "abcd", 8) +
                            std::string("\xCF\x00\x00\x09" "xy\0zz" "\x01", 10) + bftest::item("ok", "si");
  spill(file('I', 1), bytes);
  EXPECT_EQ(LoadBuffer(file('I', 1).c_str(), "f"), 0);
  EXPECT_EQ(field("f", "abcd"), "");
  EXPECT_EQ(field("f", "xy"), "zz\x01");
  EXPECT_EQ(field("f", "ok"), "si");
}

TEST_F(Loading, ReferenceTextOfAThousandNamesStopsAtTheFirstMissingFile) {
  std::string refs;
  for (int i = 1; i <= 1000; ++i) refs += "n" + std::to_string(i) + "@";
  for (int i = 1; i <= 3; ++i) spill(file('I', i), image({{"k", std::to_string(i)}}));
  int count = -1;
  EXPECT_EQ(BufOpLoad(refs.data(), &count), 5);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::string(dll_diagnostic()), "No se pudo abrir '" + dll_tmp_dir() + "\\I" +
                                               std::to_string(getpid() & 0xFFFF) + ".4' para lectura");
  EXPECT_EQ(field("n3", "k"), "3");
  EXPECT_EQ(field("n4", "k"), "<15>");
}

TEST_F(Loading, NullPointersAnswerCodesNeverCrash) {
  EXPECT_EQ(BufOpLoad(nullptr, nullptr), 0);
  EXPECT_EQ(LoadBuffer(nullptr, nullptr), 5);
  EXPECT_EQ(LoadBuffer(nullptr, "x"), 5);
  EXPECT_EQ(ContenidoEnCampo(nullptr, nullptr, nullptr, 0), 15);
  EXPECT_EQ(WriteInBuffer(nullptr, nullptr, nullptr, 1), 0);
  EXPECT_EQ(ContenidoEnCampo("", "", nullptr, 0), 0);
  char out[4] = "abc";
  EXPECT_EQ(ContenidoEnCampo(nullptr, nullptr, out, 4), 0);
  EXPECT_STREQ(out, "");
  spill(file('I', 1), image({{"a", "1"}}));
  char refs[] = "uno@";
  EXPECT_EQ(BufOpLoad(refs, nullptr), 0);
  EXPECT_EQ(field("uno", "a"), "1");
}

}  // namespace bf_load_test
