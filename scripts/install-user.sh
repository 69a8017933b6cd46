#!/usr/bin/env bash
# Copies the plug-in's four faces and qvhost from a build tree into the
# user's folders, where hosts and the shell look for them:
#   scripts/install-user.sh [BUILD]     (default build/release)
#   scripts/install-user.sh --remove    takes those copies away again
# VST 2.4 to $QV_VST_DIR, else ~/.vst; LV2 to $QV_LV2_DIR, else ~/.lv2;
# VST 3 to $QV_VST3_DIR, else ~/.vst3; CLAP to $QV_CLAP_DIR, else ~/.clap;
# qvhost to $QV_BIN_DIR, else ~/.local/bin. Prints each path it installed
# or removed.
set -euo pipefail

vst_dir=${QV_VST_DIR:-$HOME/.vst}
lv2_dir=${QV_LV2_DIR:-$HOME/.lv2}
vst3_dir=${QV_VST3_DIR:-$HOME/.vst3}
clap_dir=${QV_CLAP_DIR:-$HOME/.clap}
bin_dir=${QV_BIN_DIR:-$HOME/.local/bin}

if [ "${1:-}" = "--remove" ]; then
  for copy in "$vst_dir/quorvala.so" "$lv2_dir/quorvala.lv2" "$vst3_dir/quorvala.vst3" "$clap_dir/quorvala.clap" \
      "$bin_dir/qvhost"; do
    if [ -e "$copy" ]; then
      rm -rf "$copy"
      echo "removed $copy"
    fi
  done
  exit 0
fi
case "${1:-}" in -*) echo "usage: scripts/install-user.sh [BUILD | --remove]" >&2; exit 2 ;; esac
build=${1:-build/release}
for f in plugin/quorvala.so plugin/quorvala.lv2/manifest.ttl plugin/quorvala.vst3/Contents plugin/quorvala.clap host/qvhost; do
  [ -e "$build/$f" ] || { echo "install-user.sh: $build/$f is missing: build first" >&2; exit 1; }
done
mkdir -p "$vst_dir" "$lv2_dir" "$vst3_dir" "$clap_dir" "$bin_dir"

install -m 0644 "$build/plugin/quorvala.so" "$vst_dir/"
echo "installed $vst_dir/quorvala.so"
# Bundles are replaced whole, as the build made them: every file the
# manifest names comes along, and no file of an older build stays.
for bundle in "$lv2_dir/quorvala.lv2:$build/plugin/quorvala.lv2" "$vst3_dir/quorvala.vst3:$build/plugin/quorvala.vst3"; do
  to=${bundle%%:*} from=${bundle#*:}
  rm -rf "$to"
  cp -R "$from" "$to"
  chmod -R u+rwX,go+rX,go-w "$to"
  echo "installed $to"
done
install -m 0644 "$build/plugin/quorvala.clap" "$clap_dir/"
echo "installed $clap_dir/quorvala.clap"
install -m 0755 "$build/host/qvhost" "$bin_dir/"
echo "installed $bin_dir/qvhost"
case ":$PATH:" in
  *":$bin_dir:"*) ;;
  *) echo "install-user.sh: note: $bin_dir is not on PATH; call $bin_dir/qvhost, or add the folder to PATH" ;;
esac

# A copy of the package or of cmake --install where hosts look too: hosts then see both.
for system in /usr/lib /usr/local/lib; do
  for face in vst/quorvala.so lv2/quorvala.lv2 vst3/quorvala.vst3 clap/quorvala.clap; do
    copy="$system/$face"
    user="$(dirname "$face")"
    case "$user" in
      vst) user=$vst_dir ;; lv2) user=$lv2_dir ;; vst3) user=$vst3_dir ;; clap) user=$clap_dir ;;
    esac
    if [ -e "$copy" ] && [ "$(realpath "$copy")" != "$(realpath "$user/$(basename "$face")")" ]; then
      echo "install-user.sh: note: $copy is installed too; hosts see both copies (README: Uninstalling)"
    fi
  done
done
