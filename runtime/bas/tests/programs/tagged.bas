buf_op create, common, buf_ref(src)
src.A = "x"
src.B = "a<b"
buf_op buf2ascii, buf_ref(src), T
buf_op create, common, buf_ref(back)
buf_op ascii2buf, buf_ref(back), T
buf_op create, common, buf_ref(nest)
buf_op ascii2buf, buf_ref(nest), "<N>[{a[{b}]c}]"
buf_op ascii2buf, buf_ref(nest), "<P>plain<Q>cut<R"
R = !basrc
