# Sourced by the build and test scripts: how many jobs they build and test with, JOBS when it is set
# (fewer on a small or busy machine), every core otherwise.
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]{0,3}$ ]]; then
    echo "JOBS must be a whole number from 1 to 9999, not \"$jobs\"" >&2
    exit 2
fi
