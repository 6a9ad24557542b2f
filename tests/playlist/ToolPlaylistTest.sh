#!/usr/bin/env bash
# velmora-tool playlist: the JSON dump, a conversion by the program's own
# writers, and --resolve. ToolPlaylistTest.sh VELMORA_TOOL
set -euo pipefail
tool=$1
work=$(mktemp -d /tmp/velmora-tool-pl-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/music"
touch "$work/music/Ann - Song.ogg"
printf '#EXTM3U\r\n#EXTINF:10,ignored\r\nmusic/Ann - Song.ogg\r\n\r\nhttp://radio.example/live\r\n' > "$work/in.m3u"

"$tool" playlist "$work/in.m3u" > "$work/out.json"
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
e = json.load(open(work + "/out.json"))["entries"]
assert [x["File"] for x in e] == [work + "/music/Ann - Song.ogg", "http://radio.example/live"], e
assert e[0] == {"File": e[0]["File"], "Title": "", "Artist": "", "Ext": ".ogg", "Havetag": 0}, e[0]
PY

# Conversion: the .vpl keeps 339-byte records; --resolve fills artist and title first.
"$tool" playlist --resolve "$work/in.m3u" "$work/out.vpl"
[ "$(stat -c %s "$work/out.vpl")" -eq 678 ] || fail "the .vpl is not 2 records"
"$tool" playlist "$work/out.vpl" | python3 -c '
import json, sys
e = json.load(sys.stdin)["entries"]
assert (e[0]["Artist"], e[0]["Title"], e[0]["Havetag"]) == ("Ann ", " Song", 1), e[0]
assert (e[1]["Artist"], e[1]["Title"]) == ("Unknown Artist", "live"), e[1]'
"$tool" playlist "$work/out.vpl" "$work/out.pls"
grep -q '^Lenght1=0' "$work/out.pls" || fail "no Lenght line"

# Errors: an unknown extension, a file that cannot be read.
if "$tool" playlist "$work/in.txt" 2>/dev/null; then fail "accepted .txt"; fi
if "$tool" playlist "$work/missing.vpl" 2>/dev/null; then fail "read a missing file"; fi
echo "velmora-tool playlist: ok"
