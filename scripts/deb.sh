#!/usr/bin/env bash
# Builds the product with tests off and packs it as a Debian package, which `make deb` leaves
# in build/:
#   scripts/deb.sh [-o OUTDIR] [BUILD] [-- CMAKE_ARGS...]
# BUILD (default build-deb) is configured with tests off and Debian's build flags, plus any
# CMAKE_ARGS, then built. The package holds the bundle in /usr/lib/lv2/gremmel.lv2, the
# programs and libgremmel.so in /usr/lib/gremmel (gremmel-host finds the module library beside
# its own file) with links in /usr/bin, and the docs in /usr/share/doc/gremmel. Depends is
# worked out from the binaries by dpkg-shlibdeps; version and maintainer come from
# packaging/debian.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
out=build
while getopts o: opt; do
  case "$opt" in
    o) out=$OPTARG ;;
    *) echo "usage: scripts/deb.sh [-o OUTDIR] [BUILD] [-- CMAKE_ARGS...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=build-deb
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build=$1; shift; fi
[ "${1:-}" = "--" ] && shift

pkgdir=$src/packaging/debian
version=$(dpkg-parsechangelog -l "$pkgdir/changelog" -S Version)
# The files carry the changelog's date, so the same sources give the same package.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$pkgdir/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH
arch=$(dpkg --print-architecture)

# Debian's hardening and optimisation flags, as a package build would have them.
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGREMMEL_TESTS=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@" >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}"

stage=$(mktemp -d "${TMPDIR:-/tmp}/gremmel-deb.XXXXXX")
trap 'rm -rf "$stage"' EXIT
root=$stage/gremmel_${version}_$arch
bundle=$root/usr/lib/lv2/gremmel.lv2
libdir=$root/usr/lib/gremmel
doc=$root/usr/share/doc/gremmel
install -d "$bundle" "$libdir" "$root/usr/bin" "$doc" "$root/DEBIAN"

install -m 644 "$build"/lv2/gremmel.lv2/*.ttl "$bundle/"
install -m 644 "$build"/lv2/gremmel.lv2/*.so "$bundle/"
install -d "$bundle/presets"
install -m 644 "$build"/lv2/gremmel.lv2/presets/*.ttl "$bundle/presets/"
install -m 644 "$build/libgremmel.so" "$libdir/"
for p in gremmel gremmel-host gremmel-shape; do
  install -m 755 "$build/$p" "$libdir/$p"
  ln -s "../lib/gremmel/$p" "$root/usr/bin/$p"
done
# The debugging symbols stay in the build; the package gets what runs.
find "$root/usr/lib" -type f \( -name '*.so' -o -perm -u+x \) -exec \
  strip --strip-unneeded --remove-section=.comment --remove-section=.note {} +

install -m 644 "$pkgdir/copyright" "$doc/copyright"
gzip -9nc "$pkgdir/changelog" >"$doc/changelog.Debian.gz"
gzip -9nc "$src/README.md" >"$doc/README.md.gz"
chmod 644 "$doc"/*.gz

# dpkg-shlibdeps reads debian/control in its working directory.
mkdir -p "$stage/src/debian"
printf 'Source: gremmel\n\nPackage: gremmel\nArchitecture: any\n' >"$stage/src/debian/control"
binaries=()
while IFS= read -r f; do binaries+=("-e$f"); done < <(find "$root/usr/lib" -type f)
depends=$(cd "$stage/src" && dpkg-shlibdeps -O "${binaries[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "deb.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
{
  sed -n '1,/^Maintainer:/p' "$pkgdir/control"
  echo "Version: $version"
  echo "Architecture: $arch"
  echo "Installed-Size: $size"
  echo "Depends: $depends"
  sed -n '/^Maintainer:/,$p' "$pkgdir/control" | tail -n +2
} >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

mkdir -p "$out"
deb=$out/gremmel_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
