#!/usr/bin/env bash
# msvc_client.sh SOURCE KERNEL32_DEF LIB_DIR OUT INCLUDE_DIR...: builds SOURCE as a user of
# a Microsoft-compatible toolchain does: clang for the Microsoft ABI
# (--target=x86_64-pc-windows-msvc) with the INCLUDE_DIRs on the include path, linked by
# lld-link against LIB_DIR/QORBRTDSimulator.lib. No Microsoft C runtime is at hand here,
# so the program uses none; kernel32's import library is made from KERNEL32_DEF.
set -u
source=$1 kernel32_def=$2 libdir=$3 out=$4
shift 4
includes=(); for dir in "$@"; do includes+=(-I "$dir"); done
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
llvm-dlltool -m i386:x86-64 -d "$kernel32_def" -l "$work/kernel32.lib" &&
  clang --target=x86_64-pc-windows-msvc -ffreestanding -fno-stack-protector -fno-builtin \
    -Wall -Wextra -Werror "${includes[@]}" -c "$source" -o "$work/client.obj" &&
  lld-link /nologo /nodefaultlib /entry:start /subsystem:console "/out:$out" "$work/client.obj" \
    "$libdir/QORBRTDSimulator.lib" "$work/kernel32.lib"
