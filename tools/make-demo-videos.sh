#!/usr/bin/env bash
# Makes the demo parse services' two test videos from ffmpeg's own test
# sources: about 10 s of a moving 640x360 pattern with a tone, H.264/AAC in
# MP4, once as a plain MP4 (moov first, for progressive play) and once
# fragmented (for MediaSource). The results are kept in demo/media/; run this
# only to make them again (needs Debian's ffmpeg).
set -euo pipefail
cd "$(dirname "$0")/.."

out=demo/media
mkdir -p "$out"

# Small and plain: baseline profile, 25 frames a second, a key frame each
# second so that every fragment starts with one, mono AAC at 64 kbit/s.
common=(
  -hide_banner -loglevel error -y
  -f lavfi -i "testsrc2=size=640x360:rate=25:duration=10"
  -f lavfi -i "sine=frequency=440:beep_factor=4:sample_rate=44100:duration=10"
  -map 0:v -map 1:a -shortest
  -c:v libx264 -profile:v baseline -level 3.0 -pix_fmt yuv420p -preset veryslow -crf 32
  -g 25 -keyint_min 25 -sc_threshold 0
  -c:a aac -ac 1 -b:a 64k
  -map_metadata -1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact
)

ffmpeg "${common[@]}" -movflags +faststart "$out/demo.mp4"
ffmpeg "${common[@]}" -movflags +frag_keyframe+empty_moov+default_base_moof "$out/demo-fragmented.mp4"

ls -l "$out"
