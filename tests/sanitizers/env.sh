# The environment of the ASan+UBSan build's test runs (sourced by
# scripts/test.sh and tests/smoke/session.sh): leaks checked, the first UBSan
# report fatal, the suppressions of third-party libraries beside this file.
sanitizers_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$sanitizers_dir/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$sanitizers_dir/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# Mesa unloads its software driver (dlclose) when the last GL display goes,
# while blocks the driver allocated are still held by the loader: LSan then
# reports them with an "unknown module" stack that no suppression can match.
# Loaded from the start, the driver stays mapped and its blocks stay
# reachable. (verify_asan_link_order=0 above lets it come before libasan.)
for driver in /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so /usr/lib/dri/swrast_dri.so; do
  if [ -e "$driver" ]; then
    export LD_PRELOAD="$driver${LD_PRELOAD:+:$LD_PRELOAD}"
    break
  fi
done
unset sanitizers_dir driver
