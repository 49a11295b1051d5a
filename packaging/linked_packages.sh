# Sourced: linked_packages BINARY... prints, for every NEEDED entry of the binaries, "SONAME<TAB>PACKAGE", the
# package being the Debian package holding the library the binaries load (empty for one from no package).
linked_packages() {
  local -A resolved=()
  local name path package candidate
  while read -r name arrow path _; do
    if [ "$arrow" = "=>" ]; then
      [ -n "$path" ] && [ "$path" != "not" ] && resolved[$name]=$path
    elif [ "${name#/}" != "$name" ]; then
      resolved[$(basename "$name")]=$name  # the loader, named by its path
    fi
  done < <(ldd "$@" 2>/dev/null || true)
  for name in $(for binary in "$@"; do
    readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
  done | sort -u); do
    package=
    path=${resolved[$name]:-}
    if [ -n "$path" ]; then
      # Debian 12 merged /usr: the package may have registered the other spelling of the path.
      for candidate in "$path" "$(realpath "$path")" "${path#/usr}" "/usr$path"; do
        package=$(dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$package" ] && break
      done
    fi
    printf '%s\t%s\n' "$name" "$package"
  done
}
