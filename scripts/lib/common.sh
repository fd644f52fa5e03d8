# Shared by scripts/test and scripts/run: install missing Debian packages,
# then configure and build the project into build/.
set -euo pipefail

LUMIVO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
LUMIVO_BUILD="${LUMIVO_BUILD:-$LUMIVO_ROOT/build}"

lumivo_missing_packages() {
  local pkg missing=()
  while read -r pkg; do
    pkg="${pkg%%#*}"
    pkg="$(echo "$pkg" | tr -d '[:space:]')"
    [ -z "$pkg" ] && continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done <"$LUMIVO_ROOT/scripts/debian-packages.txt"
  echo "${missing[@]:-}"
}

lumivo_install_packages() {
  local missing
  missing="$(lumivo_missing_packages)"
  [ -z "$missing" ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  echo "Installing missing packages: $missing"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  # shellcheck disable=SC2086
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
}

lumivo_build() {
  local type="${LUMIVO_BUILD_TYPE:-Release}"
  cmake -S "$LUMIVO_ROOT" -B "$LUMIVO_BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$type"
  cmake --build "$LUMIVO_BUILD" --parallel "$(nproc)"
}
