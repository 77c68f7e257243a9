# Sourced by run.sh and test.sh: installs the Debian packages the editor needs.
quillon_packages=(cmake g++ make pkg-config qt6-base-dev qt6-declarative-dev qt6-webengine-dev qt6-translations-l10n
  libuchardet-dev libgumbo-dev qt6-webchannel-dev libbenchmark-dev xdg-utils xvfb xauth fonts-dejavu-core fonts-dejavu-extra libgl-dev desktop-file-utils)
# Only fuzz/run.sh needs these: clang with libFuzzer and its sanitizer runtimes.
quillon_fuzz_packages=(clang-14 libfuzzer-14-dev libclang-rt-14-dev)

# Installs the given packages, or by default quillon_packages, where missing.
quillon_install_missing() {
  local missing=()
  local package
  [ $# -gt 0 ] || set -- "${quillon_packages[@]}"
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
      || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Missing packages. Run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

quillon_environment() {
  # The web engine's sandbox cannot run as root.
  if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
  fi
}
