#!/bin/bash
# The bytes the program writes to a real pseudo-terminal for its first screen, a typed
# key and a progress mark (see output_bytes_test.py).
# Usage: output_bytes_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
exec /usr/bin/python3 "$(dirname "$0")/output_bytes_test.py" "$1"
