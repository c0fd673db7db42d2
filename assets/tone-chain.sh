# Sourced by the sound makers: builds one sox synth chain in the array `chain`.
# Set `fade_in` (seconds) before sourcing; notes are semitones from A4 (sox's %N).

chain=()
# tone SECONDS VOLUME SYNTH_ARGS...: one segment, faded so segments join without clicks.
tone() {
    local seconds=$1 volume=$2
    shift 2
    [ ${#chain[@]} -eq 0 ] || chain+=(:)
    chain+=(synth "$seconds" "$@" fade "$fade_in" "$seconds" 0.02 vol "$volume")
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
