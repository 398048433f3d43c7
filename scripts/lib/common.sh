# Shared by the scripts: the Debian packages the project needs, installed when missing.

# Building and running the programs.
TFTSIM_RUN_PACKAGES=(
  cmake g++ make pkg-config nlohmann-json3-dev
  qt6-base-dev libqt6opengl6-dev libgl-dev
  qt6-charts-dev qt6-image-formats-plugins
  libisal-dev
  fonts-liberation fonts-dejavu-core
  python3 python3-dev pybind11-dev python3-numpy python3-dask python3-distributed
)

# Only the tests, the benchmarks and the fuzzing need these.
TFTSIM_TEST_PACKAGES=(
  libgtest-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils imagemagick python3-pytest locales
  dpkg-dev appstream desktop-file-utils help2man lintian
)

# ensure_packages PACKAGE...: installs those of them that are missing.
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build_jobs() {
  nproc 2>/dev/null || echo 2
}
