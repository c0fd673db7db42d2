#!/usr/bin/env bash
# Makes one chess sound cue: make-chess-sound.sh CUE OUT.wav
# The spoken cues are said by espeak-ng's Mandarin voice; the others are
# synthesised with sox. All are 16-bit mono PCM at 22050 Hz.
set -euo pipefail
cue=$1 out=$2
mkdir -p "$(dirname "$out")"
raw="$out.raw.wav"
trap 'rm -f "$raw"' EXIT

say() {
    espeak-ng -v cmn-latn-pinyin -s 170 -w "$raw" "$1"
    # Trimmed, so the word follows the board sound without a gap.
    sox "$raw" -r 22050 -b 16 -c 1 -e signed-integer "$out" \
        silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse norm -1 pad 0 0.05
}

fade_in=0.003
source "$(dirname "$0")/../tone-chain.sh"

case "$cue" in
    sayCapture) say "吃"; exit 0 ;;
    sayCheck) say "将军"; exit 0 ;;
    sayContinuedCheck) say "连将"; exit 0 ;;
    # A wooden piece lifted, set down, and moved by either side.
    moveChess) tone 0.05 0.7 pinknoise sine 900 highpass 600 ;;
    selectChess) tone 0.05 0.7 pinknoise sine 600 lowpass 2500 ;;
    move) tone 0.09 0.9 brownnoise sine 320 lowpass 1800 ;;
    move2) tone 0.09 0.9 brownnoise sine 240 lowpass 1400 ;;
    # A capture knocks twice: the piece taken, then the piece placed.
    capture) tone 0.06 1.0 pinknoise sine 420 lowpass 2200; rest 0.03; tone 0.12 1.0 brownnoise sine 200 lowpass 1500 ;;
    capture2) tone 0.06 1.0 pinknoise sine 330 lowpass 1800; rest 0.03; tone 0.12 1.0 brownnoise sine 150 lowpass 1200 ;;
    check) notes 0.09 0.8 7 12 ;;
    check2) notes 0.09 0.8 0 -5 ;;
    click) tone 0.03 0.6 sine 1600 ;;
    illegal) tone 0.1 0.5 square 150 lowpass 900; rest 0.04; tone 0.16 0.5 square 130 lowpass 900 ;;
    newgame) notes 0.12 0.8 -5 0 4; notes 0.45 0.8 7 ;;
    win) notes 0.14 0.8 0 4 7; notes 0.6 0.8 12; tone 0.5 0.5 pluck %0 pluck %4 pluck %7 pluck %12 ;;
    loss) notes 0.28 0.8 0 -4 -7; notes 0.8 0.8 -12 ;;
    *)
        echo "make-chess-sound.sh: no cue named $cue" >&2
        exit 1
        ;;
esac

# Normalised in a second pass: effects after the last ":" would reach only the last segment.
sox -n -r 22050 -b 16 -c 1 -e signed-integer "$raw" "${chain[@]}"
sox "$raw" "$out" norm -1
