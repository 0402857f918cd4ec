Account statement: reads the bookings of an account, a tagged text, from
the file named by "bookings" (samples/basic/bookings.txt), loads them into
the buffer "bk" with ascii2buf, writes a statement dated today (day(11))
with expand into the file out & ".txt", saves the buffer as the buffer
file out & ".buf" (out: "statement") and lists the buffer's items with
fidlist. Ends with exit, its exit code the number of bookings.

[statement]
  if bookings = "" then bookings = "samples/basic/bookings.txt"
  if out = "" then out = "statement"
  #nl = hex(0a)
  file_op read, bookings, #tagged
  if !basrc <> 0 then err "cannot read the bookings"
  buf_op create, common, buf_ref(bk), 4096
  buf_op ascii2buf, buf_ref(bk), #tagged
  if !basrc <> 0 then err "the bookings do not fit"
  account = bk.account
  holder = bk.holder
  #day = day(11)
  today = #day(2:8)
  #text = expand("Statement of account &account; for &holder;, made on &today;") & #nl
  #k = 0
  balance = 0
line:
  #k = #k + 1
  if #k > bk.count then goto done
  date = bk.date[#k]
  what = bk.text[#k]
  amount = bk.amount[#k]
  balance = balance + amount
  #text = #text & expand("&date;  &what;  &amount;") & #nl
  goto line
done:
  #text = #text & expand("Balance: &balance;") & #nl
  file_op write, #text, out & ".txt"
  if !basrc <> 0 then err "cannot write the statement"
  buf_op fwrite, out & ".buf", buf_ref(bk)
  saved = !basrc
  buf_op fidlist, buf_ref(bk), "*", items
  exit bk.count
