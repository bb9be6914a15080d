# Reads `apitrace dump --call-nos=yes` (one call a line, after its number) and
# prints the fewest and most calls a frame over frames `first` to `last`, the
# frame with the most (the last such), and its most frequent functions with
# their counts. A frame is every call up to and including `frame_end` (the
# function that ends a frame: glFinish offscreen, glXSwapBuffers on a window).
# Used by bench/gl_calls.sh and bench/against_peer.sh.
/^[0-9]+ [A-Za-z]/ {
  name = $2
  sub(/\(.*/, "", name)
  frame = ended + 1
  if (frame >= first && frame <= last) { calls[frame]++; by[frame, name]++; names[name] = 1 }
  if (name == frame_end) ended++
}
END {
  if (ended < last) { print "only " ended " frames"; exit 1 }
  fewest = most = calls[first]
  busiest = first
  for (f = first; f <= last; f++) {
    if (calls[f] < fewest) fewest = calls[f]
    if (calls[f] >= most) { most = calls[f]; busiest = f }
  }
  printf "%d %d %d", fewest, most, busiest
  n = 0
  for (name in names) if ((busiest, name) in by) top[++n] = sprintf("%09d %s", by[busiest, name], name)
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (top[j] > top[i]) { t = top[i]; top[i] = top[j]; top[j] = t }
  for (i = 1; i <= n && i <= 6; i++) { split(top[i], part, " "); printf " %s %d", part[2], part[1] + 0 }
  printf "\n"
}