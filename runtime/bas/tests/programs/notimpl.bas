buf_op create, common, buf_ref(b)
buf_op wwrite_noopt, obj, buf_ref(b)
A = "not reached"
