# Sourced by the other scripts: installs the Debian packages the build needs that are missing.
tarnova_packages="g++ cmake ninja-build pkg-config ccache juce-modules-source libgtest-dev libbenchmark-dev
  libcurl4-gnutls-dev xvfb xauth python3 fonts-dejavu-core clang libclang-rt-14-dev"

tarnova_install_missing() {
    local missing=""
    for p in $tarnova_packages "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing:$missing"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}

export CCACHE_BASEDIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
tarnova_jobs=$(nproc)
