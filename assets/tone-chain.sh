# Sourced by the sound makers: builds one sox synth chain in the array `chain`.
# Set `fade_in` (seconds) before sourcing; notes are semitones from A4 (sox's %N).

chain=()
# tone SECONDS VOLUME SYNTH_ARGS...: one segment, faded so segments join without clicks.
tone() {
    local seconds=$1 volume=$2 sources=()
    shift 2
    while [ $# -gt 0 ] && [ "$1" != lowpass ] && [ "$1" != highpass ]; do
        sources+=("$1")
        shift
    done
    [ ${#chain[@]} -eq 0 ] || chain+=(:)
    # Headroom before the filters, whose ringing would clip a full-scale source;
    # the second pass normalises the whole.
    chain+=(synth "$seconds" "${sources[@]}" vol 0.5 "$@" fade "$fade_in" "$seconds" 0.02 vol "$volume")
}
rest() {
    tone "$1" 0 sine 0
}
# notes SECONDS VOLUME SEMITONE...: one plucked note per semitone.
notes() {
    local seconds=$1 volume=$2 note
    shift 2
    for note in "$@"; do
        tone "$seconds" "$volume" pluck "%$note"
    done
}
