#!/bin/bash
# The screen on a terminal with a light or a dark background (see light_background_test.py).
# Usage: light_background_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
exec /usr/bin/python3 "$(dirname "$0")/light_background_test.py" "$1"
