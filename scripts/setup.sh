# Shared by scripts/run and scripts/test: installs what is missing, configures and builds.
# Sourced, not run.

TAVRIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

TAVRIX_PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache
    qtbase5-dev qttools5-dev qttools5-dev-tools
    libqcustomplot-dev libfftw3-dev
    libhdf5-dev python3-h5py
    xvfb xauth
    python3 desktop-file-utils appstream dpkg-dev lintian
)

tavrix_install_missing() {
    local missing=()
    local p
    for p in "${TAVRIX_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# tavrix_build <build-dir> <targets> [cmake options...]
# Configures (again, so that changed options take effect) and builds the
# comma-separated targets ("all" for everything). ccache, when present, keeps
# rebuilds and the other build folders cheap.
tavrix_build() {
    local dir="$1" targets="$2"
    shift 2
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        # Paths inside the checkout are hashed relative to it, so that another
        # checkout of the same sources reuses the objects.
        export CCACHE_BASEDIR="$TAVRIX_ROOT"
    fi
    cmake -S "$TAVRIX_ROOT" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
    local IFS=,
    # shellcheck disable=SC2086
    cmake --build "$dir" --parallel "$(nproc)" --target $targets
}
