#!/usr/bin/env bash
# Speaks one voice clip: make-voice.sh ESPEAK_VOICE TEXT OUT.wav
# The silence espeak-ng leaves around the words is trimmed, so clips played one
# after another sound like one sentence.
set -euo pipefail
voice=$1 text=$2 out=$3
mkdir -p "$(dirname "$out")"
raw="$out.espeak.wav"
trap 'rm -f "$raw"' EXIT
espeak-ng -v "$voice" -s 165 -w "$raw" "$text"
sox "$raw" -r 22050 -b 16 -c 1 -e signed-integer "$out" \
    silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse norm -1 pad 0.01 0.06
