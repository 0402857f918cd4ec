rem a routine with two faulty lines
start:
  let total = 0
  go start
  let total = total * * 2
  goto done
done:
  return total
