// Forwarders of the object pool and the work-file handler: they work on
// the module's own context.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "veq/bind_pool.h"
#include "veq/bind_wfh.h"

namespace {

TEST(BindPool, PoolAndSearchListsOfTheModuleContext) {
  COM_DLL *ctx = comOpenDll();
  ASSERT_NE(ctx, nullptr);
  COM_POOLRQ *cb = nullptr;
  ASSERT_EQ(com_pool(11, &cb), 0);
  EXPECT_EQ(com_pbr(), compbr(ctx));
  EXPECT_EQ(com_pbr()->next, &cb->link);
  EXPECT_EQ(com_pool(15, cb), 99);
  EXPECT_EQ(com_pool(12, cb), 0);
  EXPECT_EQ(com_pbr()->next, com_pbr());

  // wfh_reset rebuilds the lists of the module's context from its
  // environment.
  char path[] = "VEQ_PATH=\\a", sys[] = "VEQ_SYSPATH=\\s", priv[] = "VEQ_PRIVATE=\\p";
  char *env[] = {path, sys, priv, nullptr};
  comSetenviron(ctx, env);
  ASSERT_EQ(wfhopen(ctx), 0);
  std::strcpy(path, "VEQ_PATH=\\b");
  EXPECT_EQ(wfh_reset(), 0);
  void *buf = nullptr;
  ASSERT_EQ(wfhamem(ctx, 1, 256, &buf), 0);
  WFH_REQ *req = wfhfbd(ctx, buf)->req;
  req->buf = buf;
  req->bufsize = 256;
  ASSERT_EQ(wfhfunc(ctx, WFH_OP_DIR, 0x2020, req), 0);
  EXPECT_STREQ(static_cast<char *>(req->buf), "\\p;\\b;\\s");
  wfhamem(ctx, 3, 0, &buf);
  wfhclose(ctx);
  comCloseDll();
}

}  // namespace
