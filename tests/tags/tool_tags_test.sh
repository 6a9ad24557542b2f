#!/usr/bin/env bash
# velmora-tool tags: JSON of every reader, --set with the editor's track and
# genre rules, --strip, and a non-zero exit when a save fails.
set -euo pipefail
tool=$1
for p in lame oggenc python3 vorbiscomment; do
  command -v "$p" >/dev/null || { echo "skipped: $p is not installed"; exit 77; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 -c '
import struct, math, sys
n = 8000
data = b"".join(struct.pack("<hh", int(8000*math.sin(i/10)), 0) for i in range(n))
hdr = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 2, 8000, 32000, 4, 16) + b"data" + struct.pack("<I", len(data))
open(sys.argv[1], "wb").write(hdr + data)' "$dir/s.wav"
lame --quiet "$dir/s.wav" "$dir/a.mp3"
oggenc -Q -s 7 "$dir/s.wav" -o "$dir/a.ogg"

check() { # check FILE PYTHON-EXPRESSION-ON-d
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert eval(sys.argv[2]), (sys.argv[2], d)' "$1" "$2"
}

"$tool" tags "$dir/a.mp3" --set id3v2.Title=Título --set id3v2.Track=300 --set id3v1.Track=255 \
  --set id3v1.Genre=rock --set "id3v1.Title=  Padded  " >"$dir/out.json"
check "$dir/out.json" 'd["id3v2"]["Title"] == "Título" and d["id3v2"]["Track"] == 300'
check "$dir/out.json" 'd["id3v1"]["Track"] == 255 and d["id3v1"]["Genre"] == 17'
check "$dir/out.json" 'd["id3v1"]["Title"] == "  Padded" and d["id3v1"]["Version"] == 2'
check "$dir/out.json" 'not d["ogg"]["loaded"] and d["wav"]["loaded"] and not d["wav"]["Valid"]'

# A track beyond the field's range is refused and nothing is written.
before=$(md5sum <"$dir/a.mp3")
if "$tool" tags "$dir/a.mp3" --set id3v1.Track=300 >"$dir/out.json" 2>"$dir/err.txt"; then
  echo "a track of 300 was written into ID3v1"; exit 1
fi
grep -q "Track number must be 0 to 255" "$dir/err.txt"
[ "$(md5sum <"$dir/a.mp3")" = "$before" ]

"$tool" tags "$dir/a.mp3" --set id3v1.Track=-3 --set id3v2.Track=x --set id3v1.Genre= >"$dir/out.json"
check "$dir/out.json" 'd["id3v1"]["Track"] == 0 and d["id3v2"]["Track"] == 0 and d["id3v1"]["Genre"] == 255'

"$tool" tags "$dir/a.mp3" --strip id3v1 --strip id3v2 >"$dir/out.json"
check "$dir/out.json" 'not d["id3v1"]["Exists"] and not d["id3v2"]["Exists"]'

"$tool" tags "$dir/a.ogg" --set ogg.Title=Ogg --set ogg.Track=3/12 --set ogg.Artist=A >"$dir/out.json"
check "$dir/out.json" 'd["ogg"]["Title"] == "Ogg" and d["ogg"]["Track"] == 0 and d["ogg"]["IsValid"]'
[ "$(vorbiscomment -l "$dir/a.ogg")" = $'TITLE=Ogg\nARTIST=A' ]
"$tool" tags "$dir/a.ogg" --strip ogg >"$dir/out.json"
[ -z "$(vorbiscomment -l "$dir/a.ogg")" ]

"$tool" tags "$dir/s.wav" >"$dir/out.json"
check "$dir/out.json" 'd["wav"]["Valid"] and d["wav"]["FormatName"] == "Windows PCM" and d["wav"]["Duration"] == 1.0'

if command -v ffmpeg >/dev/null; then
  ffmpeg -v error -i "$dir/s.wav" -c:a wmav2 -b:a 64k -metadata title=Old -metadata artist=Art \
    "$dir/a.wma"
  "$tool" tags "$dir/a.wma" --set wma.Title=Новое --set wma.TrackNumber=4 >"$dir/out.json"
  check "$dir/out.json" 'd["wmaTags"]["Title"] == "Новое" and d["wmaTags"]["Author"] == "Art"'
  check "$dir/out.json" 'd["wmaTags"]["TrackNumber"] == "4" and d["wma"]["Valid"]'
  "$tool" tags "$dir/a.wma" --strip wma >"$dir/out.json"
  check "$dir/out.json" 'd["wmaTags"]["Title"] == "" and d["wmaTags"]["Author"] == "" and d["wma"]["Valid"]'
fi

# Failures: a missing file, a kind the file does not hold, an unknown field.
for args in "$dir/none.mp3 --set id3v2.Title=X" "$dir/a.mp3 --set ogg.Title=X" \
            "$dir/a.mp3 --set id3v2.Nope=X" "$dir/a.mp3 --strip id3v2" "$dir/none.mp3 --strip id3v1"; do
  # shellcheck disable=SC2086
  if "$tool" tags $args >/dev/null 2>&1; then echo "expected a failure: $args"; exit 1; fi
done
[ -z "$(ls "$dir" | grep '~$' || true)" ]
echo ok
