#!/bin/sh
# Whole-process loadimage of a 2 MiB image against srec_cat (Intel HEX,
# S-record) and objcopy -O binary (ELF): the median of RUNS runs of each,
# and their ratio. Targets: 0.3 for the text formats, 1.5 for ELF.
# usage: bench/loadimage_ratios.sh [build/bin/loadimage] [RUNS]
set -eu
LOADIMAGE=${1:-build/bin/loadimage}
RUNS=${2:-21}
CHIP=ATSAM4SD32CA-xxx  # 2 MiB of flash at 0x400000
for tool in srec_cat objcopy ld; do
    command -v $tool >/dev/null || { echo "$tool not found" >&2; exit 1; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT INT TERM
head -c 2097152 /dev/urandom >"$dir/img.bin"
srec_cat "$dir/img.bin" -binary -offset 0x400000 -o "$dir/img.hex" -intel -obs=16
srec_cat "$dir/img.bin" -binary -offset 0x400000 -o "$dir/img.s37" -motorola -address-length=4 -obs=16
(cd "$dir" && ld -m elf_i386 -N -b binary img.bin -o img.elf -Tdata=0x400000 -e 0)

# Median wall time of RUNS runs of a command, in microseconds.
median_us() {
    i=0
    while [ $i -lt "$RUNS" ]; do
        s=$(date +%s%N)
        "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
        e=$(date +%s%N)
        echo $(((e - s) / 1000))
        i=$((i + 1))
    done | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'
}

printf '%-8s %14s %14s %8s %8s\n' format loadimage_us peer_us ratio target
for fmt in hex s37 elf; do
    "$LOADIMAGE" $CHIP "$dir/img.$fmt" "$dir/out.bin" >/dev/null
    cmp -s "$dir/out.bin" "$dir/img.bin" || { echo "$fmt: loadimage's image differs" >&2; exit 1; }
    ours=$(median_us "$LOADIMAGE" $CHIP "$dir/img.$fmt" "$dir/out.bin")
    case $fmt in
    hex) peer=$(median_us srec_cat "$dir/img.hex" -intel -o "$dir/peer.bin" -binary); target=0.3 ;;
    s37) peer=$(median_us srec_cat "$dir/img.s37" -motorola -o "$dir/peer.bin" -binary); target=0.3 ;;
    elf) peer=$(median_us objcopy -O binary "$dir/img.elf" "$dir/peer.bin"); target=1.5 ;;
    esac
    printf '%-8s %14s %14s %8s %8s\n' $fmt "$ours" "$peer" "$(awk "BEGIN {printf \"%.2f\", $ours / $peer}")" $target
done
