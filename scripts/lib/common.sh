# Shared by the scripts: the Debian packages the project needs, installed when missing.

# Building and running the programs (help2man makes their manual pages from --help).
TFTSIM_RUN_PACKAGES=(
  cmake g++ make pkg-config nlohmann-json3-dev help2man
  qt6-base-dev libqt6opengl6-dev libgl-dev
  qt6-charts-dev qt6-svg-dev qt6-image-formats-plugins
  libisal-dev
  fonts-liberation fonts-dejavu-core
  python3 python3-dev pybind11-dev python3-numpy python3-dask python3-distributed
  python3-skimage
)

# Only the tests, the benchmarks and the fuzzing need these.
TFTSIM_TEST_PACKAGES=(
  libgtest-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils imagemagick python3-pytest locales
  dpkg-dev appstream desktop-file-utils lintian
)

# The locks that apt-get and dpkg take: the front end's, dpkg's database's, and apt's of the
# package lists and of the downloaded packages. Another apt-get, or unattended upgrades on a fresh
# desktop, may hold them for minutes; set-up waits up to TFTSIM_LOCK_WAIT_SECONDS for them.
TFTSIM_PACKAGE_LOCKS=(
  /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock
  /var/lib/apt/lists/lock /var/cache/apt/archives/lock
)
TFTSIM_LOCK_WAIT_SECONDS=600

# package_lock_holder: prints "FILE, held by process PID (NAME)" for the first of the locks that a
# process holds, or returns 1 when none is held. The kernel lists the locks in /proc/locks by device
# and inode, which needs no root: no lock is taken to find out.
package_lock_holder() {
  local file dev inode major minor pid name
  for file in "${TFTSIM_PACKAGE_LOCKS[@]}"; do
    read -r dev inode < <(stat -L -c '%d %i' -- "$file" 2>/dev/null) || continue
    # dev_t as glibc encodes it; /proc/locks shows MAJOR:MINOR in hexadecimal.
    major=$(( ((dev >> 8) & 0xfff) | ((dev >> 32) & ~0xfff) ))
    minor=$(( (dev & 0xff) | ((dev >> 12) & ~0xff) ))
    # A line with "->" is a process waiting for the lock, not holding it.
    pid=$(awk -v id="$(printf '%02x:%02x:%s' "$major" "$minor" "$inode")" \
      '$2 != "->" && $6 == id { print $5; exit }' /proc/locks 2>/dev/null) || true
    if [ -n "$pid" ]; then
      name=$(cat "/proc/$pid/comm" 2>/dev/null) || name="gone"
      echo "$file, held by process $pid ($name)"
      return 0
    fi
  done
  return 1
}

# wait_for_package_locks DEADLINE: waits while another package manager holds a lock, saying so,
# until bash's SECONDS reaches DEADLINE; then gives up with status 1.
wait_for_package_locks() {
  local deadline=$1 holder said=""
  while holder=$(package_lock_holder); do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "Gave up waiting for the package manager after $(wait_words): $holder." \
        "Run this again when it has finished." >&2
      return 1
    fi
    if [ "$holder" != "$said" ]; then
      echo "Waiting for another package manager to finish, up to $(wait_words): $holder" >&2
      said=$holder
    fi
    sleep 1
  done
  if [ -n "$said" ]; then
    echo "The package manager is free: going on." >&2
  fi
}

# The limit of the wait in words: "10 minutes".
wait_words() {
  if [ $((TFTSIM_LOCK_WAIT_SECONDS % 60)) -eq 0 ]; then
    local minutes=$((TFTSIM_LOCK_WAIT_SECONDS / 60))
    [ "$minutes" -eq 1 ] && echo "1 minute" || echo "$minutes minutes"
  else
    echo "$TFTSIM_LOCK_WAIT_SECONDS seconds"
  fi
}

# apt_get DEADLINE ARGUMENT...: apt-get as root, once no other package manager holds a lock. One
# may take it between the look and apt-get's start, which then fails: while a lock is held after a
# failure, it waits again and retries, until DEADLINE.
apt_get() {
  local deadline=$1 status
  shift
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  while true; do
    wait_for_package_locks "$deadline" || return 1
    # apt-get's own wait for dpkg's lock covers the moment between the look and the install.
    status=0
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get \
      -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 1)) "$@" || status=$?
    if [ "$status" -eq 0 ] || ! package_lock_holder >/dev/null; then
      return "$status"
    fi
  done
}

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
  local deadline=$((SECONDS + TFTSIM_LOCK_WAIT_SECONDS))
  apt_get "$deadline" update -q || return
  apt_get "$deadline" install -y -q --no-install-recommends "${missing[@]}"
}

build_jobs() {
  nproc 2>/dev/null || echo 2
}
