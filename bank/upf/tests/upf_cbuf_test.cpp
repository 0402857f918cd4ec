// Send-buffer composition: the attributes and properties files, the send
// buffer by transaction type and composition, field checks, the number
// modes, and the services "compbuf_init" and "compbuf" in process and
// through the test server upfsrv.
#include <unistd.h>

#include <fstream>

#include "upf_local_fixture.h"
#include "upf_proc.h"

namespace {

using upflocal::call;
using upflocal::image;

const char *kProps =
    "0ANUMC1005012\n"
    "0BALFA0000010   \n"  // trailing blanks are cut
    "0CFECH0006010\r\n"
    "0DOPCN1003003\n";
const char *kAttrs =
    "XXXXCLAVE1!0A*0100!0B*2010\n"
    "XXXXCLAVE2!0C*0100!0D*3110!0B*0001!\n";

class Compbuf : public upflocal::Local {
 protected:
  std::string file(const std::string &text) {
    const std::string path = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") + "/cb" +
                             std::to_string(getpid()) + "_" + std::to_string(++n_) + ".txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  int init(const std::string &attrs = kAttrs, const std::string &props = kProps) {
    reply.clear();
    return call({"compbuf_init", file(attrs), file(props)});
  }
  int compose(const std::string &key, const std::string &type, const upflocal::Items &fields, const char *ext = nullptr) {
    reply.clear();
    std::vector<std::string> p{"compbuf", key, type, image(fields)};
    if (ext) p.push_back(ext);
    return call(p);
  }
  int n_ = 0;
};

TEST_F(Compbuf, SendBufferByTypeAndComposition) {
  ASSERT_EQ(init(), 0);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Inicialización compbuf OK"));
  const upflocal::Items fields{{"NUMC", "-1.5"}, {"ALFA", "12/05"}};
  struct Case {
    std::string type;
    const char *ext;
    std::string mensaje;
  } cases[] = {
      // 0x0A for every type and both compositions; 0x0B for type 2 and
      // external compositions only. Internal numbers lose their '.'.
      {"1", nullptr, std::string("^\x0A" "0001\xD5^\xFF")},
      {"2", nullptr, std::string("^\x0A" "0001\xD5^\xFF")},
      {"1", "ext", std::string("^\x0A" "001.\xD5^\xFF")},
      {"2", "EXT", std::string("^\x0A" "001.\xD5^\x0B" "12^O05^\xFF")},
      {"+2", "Ext", std::string("^\x0A" "001.\xD5^\x0B" "12^O05^\xFF")},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(compose("CLAVE1", c.type, fields, c.ext), 0) << c.type << (c.ext ? c.ext : "");
    EXPECT_EQ(get("retd", "mensaje"), c.mensaje) << c.type << (c.ext ? c.ext : "");
  }
  // Padding: alphanumeric with blanks, numeric with zeros; an optional
  // field missing or blank is left out; '-', '&' and '/' are escaped.
  EXPECT_EQ(compose("CLAVE2", "3", {{"FECH", "a-b&c"}, {"OPCN", "+7"}, {"ALFA", "  "}}, "ext"), 0);
  EXPECT_EQ(get("retd", "mensaje"), std::string("^\x0C" "a^mb^[c ^\x0D" "007^\xFF"));
  EXPECT_EQ(compose("CLAVE2", "1", {{"FECH", "x"}, {"ALFA", "1/2"}}, "ext"), 0);
  EXPECT_EQ(get("retd", "mensaje"), std::string("^\x0C" "x     ^\x0B" "1^O2^\xFF"));
  // A second initialisation reports it and composition goes on.
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Inicialización compbuf ya realizada"));
  EXPECT_EQ(compose("CLAVE1", "1", fields), 0);
}

TEST_F(Compbuf, FieldAndKeyErrors) {
  ASSERT_EQ(init(), 0);
  struct Case {
    std::string key, type;
    upflocal::Items fields;
    int rc;
    std::string errorcode, campomal;
  } cases[] = {
      {"CLAVE1", "1", {{"ALFA", "x"}}, 2, "<none>", "NUMC"},
      {"CLAVE1", "1", {{"NUMC", "   "}}, 1, "1", "NUMC"},
      {"CLAVE1", "1", {{"NUMC", "1a"}}, 1, "2", "NUMC"},
      {"CLAVE1", "1", {{"NUMC", "5-"}}, 1, "2", "NUMC"},
      {"CLAVE1", "1", {{"NUMC", "1234567890123"}}, 1, "3", "NUMC"},
      {"CLAVE1", "2", {{"NUMC", "1"}, {"ALFA", "12345678901"}}, 0, "<none>", "<none>"},  // internal: 0x0B not sent
      {"CLAVE2", "1", {}, 2, "<none>", "FECH"},
      {"CLAVE", "1", {{"NUMC", "1"}}, 3, "<none>", "<none>"},
      {"CLAVE1", "0", {{"NUMC", "1"}}, 3, "<none>", "<none>"},
      {"CLAVE1", "10", {{"NUMC", "1"}}, 3, "<none>", "<none>"},
      {"CLAVE1", "2.0", {{"NUMC", "1"}}, 3, "<none>", "<none>"},  // "20" without its '.'
      {"CLAVE9", "1", {{"NUMC", "1"}}, 3, "<none>", "<none>"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(compose(c.key, c.type, c.fields), c.rc) << c.key << " " << c.type;
    EXPECT_EQ(get("retd", "errorcode"), c.errorcode) << c.key << " " << c.type;
    EXPECT_EQ(get("retd", "campomal"), c.campomal) << c.key << " " << c.type;
  }
  EXPECT_EQ(compose("CLAVE2", "3", {{"FECH", "x"}, {"OPCN", "1234"}}, "ext"), 1);
  EXPECT_EQ(get("retd", "errorcode"), "3");

  // Counts: five parameters internal, six with "ext" external.
  reply.clear();
  EXPECT_EQ(call({"compbuf", "CLAVE1", "1"}), 4);
  EXPECT_EQ(call({"compbuf", "CLAVE1", "1", image({{"NUMC", "1"}}), "int"}), 4);
  EXPECT_EQ(call({"compbuf", "CLAVE1", "1", image({{"NUMC", "1"}}), "ext", "x"}), 4);
  EXPECT_EQ(call({"compbuf", image({}), "1", image({{"NUMC", "1"}})}), 4);
  EXPECT_EQ(call({"compbuf_init", "a"}), 4);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Llamada a compbuf_init con nº de parámetros erróneo"));
}

TEST_F(Compbuf, NumberConversion) {
  ASSERT_EQ(init(), 0);
  struct Case {
    std::string value;
    bool ext;
    std::string sent;
  } cases[] = {
      {"+5", false, "00005"},  {"-0", false, "0000\xD0"}, {".5", false, "00005"}, {".5", true, "000.5"},
      {"-1.", true, "0001\xDE"}, {"-", false, "00000"},  {"123456789012", false, "123456789012"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(compose("CLAVE1", "1", {{"NUMC", c.value}}, c.ext ? "ext" : nullptr), 0) << c.value;
    EXPECT_EQ(get("retd", "mensaje"), "^\x0A" + c.sent + "^\xFF") << c.value;
  }
}

TEST_F(Compbuf, LoadFailures) {
  struct Case {
    std::string attrs, props;
    int result;
  } cases[] = {
      {kAttrs, "0ANUMC1005012\n", 1},  // one line
      {"XXXXCLAVE1!0A*0100!\n", kProps, 1},
      {kAttrs, "0ANUMC100501\n0BALFA0000010\n", 2},     // twelve characters
      {kAttrs, "0GNUMC1005012\n0BALFA0000010\n", 2},    // no hex code
      {kAttrs, "00NUMC1005012\n0BALFA0000010\n", 2},    // code 0 would cut the buffer
      {kAttrs, "0A    1005012\n0BALFA0000010\n", 2},    // no field name
      {kAttrs, "0ANUMC10050x2\n0BALFA0000010\n", 2},
      {kAttrs, "0ANUMC1005012\n\n0BALFA0000010\n", 2},  // an empty line
      {"XXXCLAVE1!0A*0100!\nXXXXCLAVE2!0A*0100!\n", kProps, 2},  // three characters before the key
      {"XXXXCLAVE1\nXXXXCLAVE2!0A*0100!\n", kProps, 2},
      {"XXXXCLAVE1!\nXXXXCLAVE2!0A*0100!\n", kProps, 2},  // no group
      {"XXXXCLAVE1!0A-0100!\nXXXXCLAVE2!0A*0100!\n", kProps, 2},
      {"XXXXCLAVE1!0A*0100X\nXXXXCLAVE2!0A*0100!\n", kProps, 2},
      {"XXXXCLAVE1!0F*0100!\nXXXXCLAVE2!0A*0100!\n", kProps, 2},  // not in the properties
      {"XXXXCLAVE1!0A*0120!\nXXXXCLAVE2!0A*0100!\n", kProps, 2},  // application 2
      // 75 groups fit a line; a longer line leaves the file without lines.
      {[] {
         std::string l = "XXXXCLAVE1!";
         for (int i = 0; i < 75; ++i) l += "0A*0100!";
         return l + "\nXXXXCLAVE2!0A*0100!\n";
       }(),
       kProps, 0},
      {[] {
         std::string l = "XXXXCLAVE1!";
         for (int i = 0; i < 76; ++i) l += "0A*0100!";
         return l + "\nXXXXCLAVE2!0A*0100!\n";
       }(),
       kProps, 1},
  };
  for (const Case &c : cases) {
    veq::upf::upf_svc_reset();
    EXPECT_EQ(compbuf_inicializa(file(c.attrs).c_str(), file(c.props).c_str()), c.result) << c.attrs << c.props;
    EXPECT_EQ(compbuf_estado(), c.result);
  }
  // Once the tables exist a load only reports 4 and a failed one stays
  // failed: composition is refused.
  veq::upf::upf_svc_reset();
  EXPECT_EQ(compose("CLAVE1", "1", {{"NUMC", "1"}}), 2);  // before any load
  EXPECT_EQ(init(kAttrs, "0ANUMC100501\n0BALFA0000010\n"), 6);
  EXPECT_EQ(get("retd", "mensaje"), "Error en sintaxis fichero: ver log KWUEPS");
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Inicialización compbuf ya realizada"));
  EXPECT_EQ(compose("CLAVE1", "1", {{"NUMC", "1"}}), 2);
  // A file that cannot be opened allocates nothing: a later load works.
  veq::upf::upf_svc_reset();
  reply.clear();
  EXPECT_EQ(call({"compbuf_init", "/no/such/attributes", file(kProps)}), 7);
  EXPECT_EQ(get("retd", "mensaje"), "Error en carga fichero: ver log KWEUPS");
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(compose("CLAVE1", "1", {{"NUMC", "1"}}), 0);
}

TEST_F(Compbuf, LongCompositions) {
  // 75 delimiters of 500 characters each: far beyond 4 KB.
  std::string props, attrs = "XXXXLARGO1!";
  upflocal::Items fields;
  for (int i = 1; i <= 75; ++i) {
    char code[3];
    std::snprintf(code, sizeof code, "%02X", i);
    props += std::string(code) + "F" + (i < 10 ? "00" : "0") + std::to_string(i) + "0999999\n";
    attrs += std::string(code) + "*0100!";
    fields.push_back({"F" + std::string(i < 10 ? "00" : "0") + std::to_string(i), std::string(500, 'a' + i % 26)});
  }
  ASSERT_EQ(init(attrs + "\nXXXXLARGO2!01*0000!\n", props), 0);
  EXPECT_EQ(compose("LARGO1", "1", fields), 0);
  EXPECT_EQ(get("retd", "mensaje").size(), 75u * 1001 + 2);  // padded to 999
}

TEST(CompbufServer, ThroughUpfsrv) {
  using namespace upftest;
  Ambassador tam({"s1"});
  ASSERT_TRUE(tam.ok());
  const std::string dir = scratch("cb");
  writeFile(dir + "/attr.txt", kAttrs);
  writeFile(dir + "/prop.txt", kProps);
  Server s("upfsrv", "s1", {});
  EXPECT_EQ(upx_call("s1", "compbuf_init", (dir + "/attr.txt").c_str(), (dir + "/prop.txt").c_str(), nullptr), 0);
  EXPECT_EQ(field("retd", "mensaje"), UPF_T("Inicialización compbuf OK"));
  const struct {
    const char *ext;
    std::string mensaje;
  } cases[] = {{nullptr, std::string("^\x0A" "0001\xD5^\xFF")}, {"ext", std::string("^\x0A" "001.\xD5^\x0B" "12^O05^\xFF")}};
  for (const auto &c : cases) {
    upx_pstr(1, "compbuf");
    upx_pstr(2, "CLAVE1");
    upx_pstr(3, "2");
    upx_pfld(4, "NUMC", "-1.5");
    upx_pfld(4, "ALFA", "12/05");
    if (c.ext) upx_pstr(5, c.ext);
    EXPECT_EQ(upx_exch("s1"), 0);
    EXPECT_EQ(field("retd", "mensaje"), c.mensaje);
  }
  upx_pstr(1, "compbuf");
  upx_pstr(2, "CLAVE1");
  upx_pstr(3, "1");
  upx_pfld(4, "ALFA", "x");
  EXPECT_EQ(upx_exch("s1"), 2);  // the framework's service returns the code unchanged
  EXPECT_EQ(field("retd", "campomal"), "NUMC");
  EXPECT_EQ(upx_call("s1", "compbuf_init", (dir + "/attr.txt").c_str(), (dir + "/prop.txt").c_str(), nullptr), 0);
  EXPECT_EQ(field("retd", "mensaje"), UPF_T("Inicialización compbuf ya realizada"));
}

}  // namespace
