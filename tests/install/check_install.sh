#!/usr/bin/env bash
# Checks of the installed program, each in a fresh staging folder outside the
# build tree; the build tree is only read.
#   check_install.sh install <build dir> <simulation ON|OFF>
#       cmake --install with DESTDIR and a prefix of its own; the installed
#       program starts (--version, --help, Russian when chosen) on its own
#       run path and translations
#   check_install.sh desktop <build dir>
#       desktop entry and AppStream metadata pass their validators
#   check_install.sh package <build dir>
#       cpack makes a Debian package with computed dependencies, lintian finds
#       no error, and the program unpacked from it starts
# Exit code 77 (skipped) when a tool a check needs is not installed.
set -euo pipefail

mode="$1"
build="$(cd "$2" && pwd)"
simulation="${3:-ON}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
    done
}
expect_file() { [ -e "$1" ] || fail "missing $1"; }

prefix=/opt/tavrix-staged
stage="$work/stage"
root="$stage$prefix"

install_staged() {
    DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >"$work/install.log" \
        || { cat "$work/install.log"; fail "cmake --install"; }
}

# Runs a program offscreen with a settings store and home of its own.
run_isolated() {
    env HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
        QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8 "$@"
}

# The program starts from its own folder: version, help, and Russian texts
# from the translations installed beside it once Russian is chosen.
check_program_starts() {
    local bin=("$@")
    local out
    out="$(run_isolated "${bin[@]}" --version)" || fail "--version exited with $?"
    [[ "$out" == *"Sonivar 1.2.2"* ]] || fail "--version printed: $out"
    out="$(run_isolated "${bin[@]}" --help)" || fail "--help exited with $?"
    [[ "$out" == *"--version"* && "$out" == *"Measurement workbench"* ]] || fail "--help printed: $out"
    mkdir -p "$work/config/Morvane"
    printf '[General]\nlang=ru\n' >"$work/config/Morvane/Sonivar.conf"
    out="$(run_isolated "${bin[@]}" --help)" || fail "Russian --help exited with $?"
    rm "$work/config/Morvane/Sonivar.conf"
    [[ "$out" == *"Измерительная станция"* ]] || fail "--help with Russian chosen printed: $out"
}

case "$mode" in
install)
    install_staged
    libdir="$(find "$root" -type d -path '*/lib*/tavrixstudio' | head -n 1)"
    [ -n "$libdir" ] || fail "no private library folder under $root"
    expect_file "$root/bin/tavrixstudio"
    expect_file "$libdir/libvexal.so.1"
    platform_libs=(libkestoapi.so.1 libpevorapi.so.1 libnuvikapi.so.1)
    if [ "$simulation" = ON ]; then
        for lib in "${platform_libs[@]}"; do expect_file "$libdir/$lib"; done
    else
        # Stand in for the maker's libraries installed elsewhere on a lab machine.
        for lib in "${platform_libs[@]}"; do
            [ ! -e "$libdir/$lib" ] || fail "$lib installed in a build without simulation"
            cp -L "$build/lib/$lib" "$work/"
        done
    fi
    expect_file "$root/share/tavrixstudio/translations/tavrixstudio_ru.qm"
    expect_file "$root/share/tavrixstudio/translations/tavrix_ru.qm"
    expect_file "$root/share/applications/tavrixstudio.desktop"
    expect_file "$root/share/icons/hicolor/scalable/apps/tavrixstudio.svg"
    for size in 16 22 24 32 48 64 128 256; do
        expect_file "$root/share/icons/hicolor/${size}x${size}/apps/tavrixstudio.png"
    done
    expect_file "$root/share/metainfo/example.morvane.tavrixstudio.metainfo.xml"

    runpath="$(readelf -d "$root/bin/tavrixstudio" | grep -E 'RUNPATH|RPATH' || true)"
    [[ "$runpath" == *'$ORIGIN/../lib'* ]] || fail "run path not relative to the program: $runpath"
    [[ "$runpath" != *"$build"* ]] || fail "run path reaches into the build tree: $runpath"

    bin="$root/bin/tavrixstudio"
    if [ "$simulation" = ON ]; then
        resolved="$(env -u LD_LIBRARY_PATH ldd "$bin" | awk '$1 == "libkestoapi.so.1" { print $3 }')"
        [ "$(realpath "$resolved")" = "$(realpath "$libdir/libkestoapi.so.1")" ] \
            || fail "libkestoapi resolved to: $resolved"
        check_program_starts env -u LD_LIBRARY_PATH "$bin"
    else
        check_program_starts env LD_LIBRARY_PATH="$work" "$bin"
    fi
    ;;
desktop)
    need desktop-file-validate appstreamcli
    install_staged
    desktop-file-validate "$root/share/applications/tavrixstudio.desktop" || fail "desktop entry"
    appstreamcli validate --no-net "$root/share/metainfo/example.morvane.tavrixstudio.metainfo.xml" \
        || fail "AppStream metadata"
    grep -q '^Icon=tavrixstudio$' "$root/share/applications/tavrixstudio.desktop" || fail "desktop icon name"
    grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/tavrixstudio.svg" || fail "scalable icon"
    ;;
package)
    need cpack dpkg-deb dpkg-shlibdeps lintian
    (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) \
        || { cat "$work/cpack.log"; fail "cpack"; }
    deb="$(ls "$work"/out/tavrixstudio_*.deb)"
    depends="$(dpkg-deb -f "$deb" Depends)"
    for dep in libqt5widgets5 libqt5network5 libqcustomplot libfftw3 libc6; do
        [[ "$depends" == *"$dep"* ]] || fail "Depends lacks $dep: $depends"
    done
    [[ "$depends" != *kestoapi* ]] || fail "Depends names the private libraries: $depends"
    contents="$(dpkg-deb -c "$deb")"
    for f in ./usr/bin/tavrixstudio ./usr/share/applications/tavrixstudio.desktop \
             ./usr/share/doc/tavrixstudio/copyright ./usr/share/doc/tavrixstudio/changelog.gz; do
        [[ "$contents" == *" $f"* ]] || fail "package lacks $f"
    done
    lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
    cat "$work/lintian.log"
    ! grep -q '^E:' "$work/lintian.log" || fail "lintian reports errors"
    dpkg-deb -x "$deb" "$work/unpacked"
    check_program_starts env -u LD_LIBRARY_PATH "$work/unpacked/usr/bin/tavrixstudio"
    ;;
*)
    fail "unknown check $mode"
    ;;
esac
echo "PASS: $mode"
