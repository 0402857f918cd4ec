buf_op create, common, buf_ref(b)
b.A1 = "1"
b.B1 = "2"
b.A2 = "3"
buf_op fidlist, buf_ref(b), "A*", L
buf_op fidveqlist, buf_ref(b), "A*", V
buf_op create, common, buf_ref(ix)
ix.X = "x"
buf_op create, common, buf_ref(t)
buf_op index, buf_ref(t), buf_ref(ix), 3
buf_op create, common, buf_ref(u)
t.X[4] = "four"
buf_op unindex, buf_ref(u), buf_ref(t), 3
buf_op clear, buf_ref(b), "A*"
buf_op fidlist, buf_ref(b), "*", L2
