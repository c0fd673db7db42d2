# Sourced by the other scripts: installs the Debian packages the build needs.
# Runs apt-get through sudo when not root; does nothing when all are present.

SORREL_PACKAGES=(
    build-essential cmake ninja-build pkg-config clang-format
    libgtest-dev libgmock-dev libbenchmark-dev
    nlohmann-json3-dev libsqlite3-dev libdeflate-dev libcpp-httplib-dev libssl-dev libboost-dev libjemalloc-dev
    postgresql libpq-dev
    espeak-ng sox zip
    fairy-stockfish
    libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libasound2-dev libfontconfig-dev libpng-dev fonts-noto-cjk
    libspeechd-dev speech-dispatcher speech-dispatcher-espeak-ng
)

sorrel_install_missing() {
    local missing=()
    local pkg
    for pkg in "${SORREL_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "error: need root or sudo to install: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    echo "Installing missing packages: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
