// grabar_transaccion and leer_transaccion: transaction files of blocks and
// the live records of batch files.
#include "kw_fixture.h"
#include "upf_lote.h"

using namespace kwtest;
using upflocal::padding;
using upflocal::record;

namespace {

class KweupsTrn : public Kwe {
 protected:
  std::string request(const std::string &fichero, const std::string &transa) {
    return image({{"PATH_LOTES", dir + "/"}, {"fichero", fichero}, {"transa", transa}});
  }
};

TEST_F(KweupsTrn, SegmentsWrittenAndReadBack) {
  const std::string t = dir + "/TRN.DAT";
  const std::string whole(1024, 'w');
  EXPECT_EQ(call({"grabar_transaccion", "uno", "0", t}), 0);
  EXPECT_EQ(call({"grabar_transaccion", "dos", "1", t}), 0);
  EXPECT_EQ(call({"grabar_transaccion", whole, "2", t}), 0);
  EXPECT_EQ(read("TRN.DAT").size(), 3075u);
  ASSERT_EQ(call({"leer_transaccion", t, "0", image({})}), 0);
  EXPECT_EQ(list("tmp"), (std::vector<std::string>{"bufftrn1=uno", "bufftrn2=dos", "bufftrn3=" + whole}));
  EXPECT_EQ(get("sna_buf", "num_seg"), "3");
  EXPECT_EQ(call({"grabar_transaccion", "nuevo", "x", t}), 0) << "not a number: a new file";
  EXPECT_EQ(read("TRN.DAT").size(), 1025u);
  EXPECT_EQ(call({"grabar_transaccion", whole + "x", "1", t}), 301) << "1,025 characters";
  EXPECT_EQ(read("TRN.DAT").size(), 1025u) << "nothing written";
  EXPECT_EQ(call({"grabar_transaccion", "a", "0"}), 100);
  EXPECT_EQ(call({"grabar_transaccion", "a", "0", dir + "/none/T"}), 300);
  EXPECT_EQ(call({"leer_transaccion", t, "0"}), 100);
  EXPECT_EQ(call({"leer_transaccion", dir + "/none", "3", image({})}), 300);
}

TEST_F(KweupsTrn, FiftyBlocksAtMostAndAPartBlock) {
  const std::string t = dir + "/TRN.DAT";
  std::string bytes;
  for (int i = 1; i <= 60; ++i) {
    std::string b = "seg" + std::to_string(i);
    b.resize(1025, '\0');
    bytes += b;
  }
  file("TRN.DAT", bytes);
  ASSERT_EQ(call({"leer_transaccion", t, "1", image({})}), 0);
  EXPECT_EQ(get("sna_buf", "num_seg"), "50");
  EXPECT_EQ(get("tmp", "bufftrn50"), "seg50");
  EXPECT_EQ(get("tmp", "bufftrn51"), "<none>");
  file("TRN.DAT", bytes.substr(0, 2 * 1025 + 100));
  EXPECT_EQ(call({"leer_transaccion", t, "1", image({})}), 302);
  EXPECT_EQ(list("tmp"), (std::vector<std::string>{"bufftrn1=seg1", "bufftrn2=seg2"})) << "the whole blocks' items stay";
  file("TRN.DAT", std::string(1025, '\xee'));
  ASSERT_EQ(call({"leer_transaccion", t, "1", image({})}), 0);
  EXPECT_EQ(get("tmp", "bufftrn1"), std::string(1025, '\xee')) << "a block without a zero byte ends at its end";
}

TEST_F(KweupsTrn, BatchFile) {
  file("L0101001", record("cab", "envio0", "lista0") + padding() + record("d1", "envio1", "lista1") +
                       record("anulado", "envio2", "lista2") + record("d3", "envio3", "lista3"));
  ASSERT_EQ(call({"leer_transaccion", "x", "7", request("L0101001", "x101")}), 0);
  EXPECT_EQ(list("tmp"), (std::vector<std::string>{"bufftrn1=envio0", "fillst1=lista0", "bufftrn2=envio1",
                                                   "fillst2=lista1", "bufftrn3=envio3", "fillst3=lista3"}));
  EXPECT_EQ(get("sna_buf", "num_seg"), "3");
  ASSERT_EQ(call({"leer_transaccion", "x", "-1", request("L0101001", "xxxx")}), 0);
  EXPECT_EQ(list("tmp"), (std::vector<std::string>{"bufftrn1=envio0", "bufftrn2=envio1", "bufftrn3=envio3"}));
  EXPECT_EQ(call({"leer_transaccion", "x", "7", request("L0101999", "x101")}), 301);
}

TEST_F(KweupsTrn, Batch106ReadsTheDetailFileToo) {
  file("L0106001", record("cab", "e0", "l0") + padding() + record("d1", "e1", "l1"));
  file("D0106001", record("cab", "E0", "L0") + padding() + record("d1", "E1", "L1"));
  ASSERT_EQ(call({"leer_transaccion", "x", "4", request("L0106001", "x106")}), 0);
  EXPECT_EQ(list("tmp"), (std::vector<std::string>{"fillst1=l0", "fillst2=l1", "bufftrn3=E0", "bufftrn4=E1"}));
  EXPECT_EQ(get("sna_buf", "num_seg"), "4");
  std::remove((dir + "/D0106001").c_str());
  EXPECT_EQ(call({"leer_transaccion", "x", "4", request("L0106001", "x106")}), 301);
  EXPECT_EQ(list("tmp"), (std::vector<std::string>{"fillst1=l0", "fillst2=l1"})) << "items written stay";
}

TEST_F(KweupsTrn, BatchFilesOfPartRecords) {
  file("L0101001", record("cab", "e0", "l0") + padding() + record("d1", "e1", "l1") + std::string(100, 'z'));
  ASSERT_EQ(call({"leer_transaccion", "x", "7", request("L0101001", "x101")}), 0);
  EXPECT_EQ(get("sna_buf", "num_seg"), "2") << "whole records only";
  file("L0101001", std::string(3000, '\xff'));
  EXPECT_EQ(call({"leer_transaccion", "x", "7", request("L0101001", "x101")}), 302) << "no whole header";
  EXPECT_EQ(call({"leer_transaccion", "x", "7", "not a buffer"}), 301);
}

}  // namespace
