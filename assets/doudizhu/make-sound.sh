#!/usr/bin/env bash
# Synthesises one effect or music loop of the card table: make-sound.sh ID OUT.wav
# Notes are semitones from A4 (sox's %N form).
set -euo pipefail
id=$1 out=$2
mkdir -p "$(dirname "$out")"

fade_in=0.005
source "$(dirname "$0")/../tone-chain.sh"
# bars SECONDS VOLUME "MELODY BASS" ...: a melody note over a bass note per beat.
bars() {
    local seconds=$1 volume=$2 beat melody bass
    shift 2
    for beat in "$@"; do
        read -r melody bass <<<"$beat"
        tone "$seconds" "$volume" pluck "%$melody" pluck "%$bass" lowpass 2500
    done
}

case "$id" in
    click) tone 0.03 0.6 sine 1800 ;;
    browse) tone 0.04 0.5 sine 1200 ;;
    edge) tone 0.12 0.6 square 180 lowpass 1200 ;;
    select) tone 0.06 0.5 sine 880; tone 0.06 0.5 sine 1320 ;;
    put) tone 0.06 0.5 sine 1320; tone 0.06 0.5 sine 880 ;;
    invalid) tone 0.12 0.5 square 140 lowpass 900; rest 0.05; tone 0.2 0.5 square 120 lowpass 900 ;;
    deal)
        for _ in 1 2 3 4 5 6 7 8; do
            tone 0.04 0.6 whitenoise highpass 2500
            rest 0.05
        done
        ;;
    play) tone 0.1 0.9 pinknoise sine 110 lowpass 2500 ;;
    seat) tone 0.07 0.9 brownnoise sine 90 lowpass 600; rest 0.08; tone 0.07 0.9 brownnoise sine 90 lowpass 600 ;;
    plane) tone 0.8 0.8 pinknoise sine 200-1400 lowpass 3000 ;;
    pair_run) notes 0.1 0.8 3 7 10 ;;
    straight) notes 0.08 0.8 3 5 7 8 10 ;;
    bomb) tone 1.2 1.0 brownnoise sine 55 lowpass 500 ;;
    landlord) notes 0.12 0.8 -2 3 7; notes 0.4 0.8 10 ;;
    start) notes 0.15 0.8 7; notes 0.35 0.8 15 ;;
    multiply) notes 0.1 0.8 12; notes 0.25 0.8 19 ;;
    spring) notes 0.07 0.8 15 19 22 27 15 19 22 27; notes 0.4 0.8 31 ;;
    win) notes 0.16 0.8 3 7 10; notes 0.7 0.8 15; tone 0.6 0.5 pluck %3 pluck %7 pluck %10 pluck %15 ;;
    lose) notes 0.3 0.8 -2 -5 -9; notes 0.9 0.8 -14 ;;
    welcome)
        bars 0.4 0.5 "3 -21" "7 -21" "10 -21" "7 -21" "5 -26" "8 -26" "12 -26" "8 -26" \
            "0 -24" "3 -24" "7 -24" "3 -24" "5 -26" "8 -26" "10 -26" "-2 -26"
        ;;
    normal)
        bars 0.3 0.5 "3 -21" "10 -21" "7 -21" "10 -21" "0 -24" "7 -24" "3 -24" "7 -24" \
            "5 -26" "12 -26" "8 -26" "12 -26" "-2 -28" "5 -28" "10 -28" "5 -28" \
            "3 -21" "10 -21" "7 -21" "10 -21" "0 -24" "7 -24" "3 -24" "7 -24" \
            "5 -26" "8 -26" "12 -26" "10 -26" "7 -28" "5 -28" "-2 -28" "3 -21"
        ;;
    exciting)
        bars 0.18 0.55 "0 -24" "3 -24" "7 -24" "3 -24" "0 -24" "3 -24" "7 -24" "12 -24" \
            "-2 -26" "2 -26" "5 -26" "2 -26" "-2 -26" "2 -26" "5 -26" "10 -26" \
            "-4 -28" "0 -28" "3 -28" "0 -28" "-4 -28" "0 -28" "3 -28" "8 -28" \
            "-5 -29" "-1 -29" "2 -29" "-1 -29" "-5 -29" "2 -29" "5 -29" "7 -29"
        ;;
    *)
        echo "make-sound.sh: no sound named $id" >&2
        exit 1
        ;;
esac

# Normalised in a second pass: effects after the last ":" would reach only the last segment.
raw="$out.raw.wav"
trap 'rm -f "$raw"' EXIT
sox -n -r 22050 -b 16 -c 1 -e signed-integer "$raw" "${chain[@]}"
sox "$raw" "$out" norm -1
