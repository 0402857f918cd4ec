clip_op put, "Text", "two" & " lines"
P = !basrc
clip_op get, "text", T
buf_op create, common, buf_ref(b)
b.k = "v"
clip_op put, "TLVBuffer", buf_ref(b)
buf_op create, common, buf_ref(c)
clip_op get, "TLV", buf_ref(c)
G = !basrc
clip_op put, "Link", "APP", "TOP", "ITM"
clip_op get, "Link", A, B, C
clip_op get, "Bitmap", X
