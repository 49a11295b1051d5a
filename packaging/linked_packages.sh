# Sourced: linked_packages [-l SONAME]... BINARY... prints, for every NEEDED entry of the binaries and every
# library named with -l (one the binaries open when first needed), "SONAME<TAB>PACKAGE", the package being the
# Debian package holding the library the binaries load (empty for one from no package).
linked_packages() {
  local -A resolved=() owner=()
  local -a names=() candidates=() opened=()
  local name path package candidate line
  while [ "${1:-}" = -l ]; do
    opened+=("$2")
    shift 2
  done
  # "NAME => PATH (0xADDRESS)", or the loader as "PATH (0xADDRESS)"; a path may hold spaces.
  while IFS= read -r line; do
    if [[ $line =~ ^[[:space:]]*([^[:space:]]+)\ =\>\ (/.*)\ \(0x[0-9a-f]+\)$ ]]; then
      resolved[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
    elif [[ $line =~ ^[[:space:]]*(/.*)\ \(0x[0-9a-f]+\)$ ]]; then
      resolved[$(basename "${BASH_REMATCH[1]}")]=${BASH_REMATCH[1]}
    fi
  done < <(ldd "$@" 2>/dev/null || true)
  for name in "${opened[@]}"; do
    [ -n "${resolved[$name]:-}" ] && continue
    # awk reads to the end: quitting early would end ldconfig with SIGPIPE, which pipefail makes a failure.
    path=$("$(command -v ldconfig || echo /sbin/ldconfig)" -p |
      awk -v name="$name" '!found && $1 == name && $NF ~ /^\// { print $NF; found = 1 }')
    [ -n "$path" ] && resolved[$name]=$path
  done
  # The project's own shared libraries (a build that links them so, as the tests' does) are part of the program:
  # what they link is what it links.
  local -A seen=()
  local -a binaries=("$@") needed=()
  while [ "${#binaries[@]}" -gt 0 ]; do
    mapfile -t needed < <(readelf -d "${binaries[0]}" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    binaries=("${binaries[@]:1}")
    for name in "${needed[@]}"; do
      [ -n "${seen[$name]:-}" ] && continue
      seen[$name]=1
      if [[ $name == libpictavo_*.so && -n ${resolved[$name]:-} ]]; then
        binaries+=("${resolved[$name]}")
      else
        names+=("$name")
      fi
    done
  done
  mapfile -t names < <(printf '%s\n' "${names[@]}" "${opened[@]}" | sed '/^$/d' | sort -u)
  # Debian 12 merged /usr: the package may have registered another spelling of the path. One dpkg call for all
  # of them, as each call reads the whole package database.
  for name in "${names[@]}"; do
    path=${resolved[$name]:-}
    [ -n "$path" ] && candidates+=("$path" "$(realpath "$path")" "${path#/usr}" "/usr$path")
  done
  if [ "${#candidates[@]}" -gt 0 ]; then
    while IFS= read -r line; do
      [[ $line == diversion* ]] && continue
      owner[${line##*: }]=${line%%:*}
    done < <(dpkg -S "${candidates[@]}" 2>/dev/null || true)
  fi
  for name in "${names[@]}"; do
    package=
    path=${resolved[$name]:-}
    if [ -n "$path" ]; then
      for candidate in "$path" "$(realpath "$path")" "${path#/usr}" "/usr$path"; do
        package=${owner[$candidate]:-} && [ -n "$package" ] && break
      done
    fi
    printf '%s\t%s\n' "$name" "$package"
  done
}
