#!/bin/bash
# A laptop whose only serial port is a USB adapter: the program looks for devices in a
# private /dev-like folder (VANTOLIX_DEV_DIRS), where a vcm-sim pseudo-terminal stands
# in for /dev/ttyUSB0 with its by-id link, and COM1's device is absent. --list-ports
# names the adapter (not a by-id link whose device has gone); the start tells the
# absent device on the status line, with no box before the main prompt; the COM port
# question lists the adapter, Enter takes it and a download runs through it; the ports
# file remembers it; a start with the adapter unplugged again shows no box.
# Usage: laptop_adapter_test.sh PATH_TO_vantolix PATH_TO_vcm-sim
set -u
PROGRAM=$(realpath "$1")
SIM=$(realpath "$2")
. "$(dirname "$0")/lib.sh"
tt_init laptop-adapter

MAIN_PROMPT=" Download a new file or view an existing file [D/V]? <V>"
PORTS_FILE="$XDG_CONFIG_HOME/vantolix/ports"
DEV="$TT_WORK/.dev"
BY_ID="$DEV/serial-by-id"
ADAPTER_ID="$BY_ID/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"
export VANTOLIX_DEV_DIRS="$BY_ID:$DEV"
mkdir -p "$BY_ID"
ln -s "$DEV/ttyUSB0" "$ADAPTER_ID"
ln -s "$DEV/ttyUSB3" "$BY_ID/usb-Prolific_PL2303-if00-port0"   # unplugged long ago

# No serial device box: the screen has none of the box's corners and no caption.
expect_no_box() {
    tt_capture | grep -qE "Serial port|ComOpen|┌|╔" && tt_fail "a box stands before the main prompt"
    return 0
}

tt_start_sim "$SIM" "$DEV/ttyUSB0" --kind 3 --no-pacing
listed=$("$PROGRAM" --list-ports)
[ "$listed" = "$ADAPTER_ID"$'\n'"$DEV/ttyUSB0" ] || tt_fail "--list-ports gave [$listed]"

tt_start tmux-256color env VANTOLIX_DEV_DIRS="$VANTOLIX_DEV_DIRS" VANTOLIX_COM1="$DEV/ttyS0" "$PROGRAM"
tt_wait_for "$MAIN_PROMPT"
tt_wait_for "COM1 not ready: no such device ("
tt_row 25 | grep -qF "ttyS0)" || tt_fail "the status line does not name the device"
expect_no_box
tt_send D
tt_wait_for " Serial devices present:"
tt_wait_for "  4 = $DEV/ttyUSB0"
tt_wait_for " COM1 has no device; Enter takes 3 = "
tt_wait_for " Enter COM Port [1,2]: <3>"
tt_capture_all | tr -d '\n' | grep -qF "  3 = $ADAPTER_ID" || tt_fail "the adapter's by-id name is not number 3"
tt_capture_all | grep -qF "Prolific" && tt_fail "a by-id link whose device has gone is offered"
tt_send Enter
tt_wait_for " Install serial cable from COM1 port to Velthar Control Module"
tt_wait_for "or press [Enter] to accept current location:"
tt_send Enter
tt_wait_for " Enter Download Date:"
tt_send Enter
tt_answer_dialogue "SMITH" "H1" "C12345"
tt_wait_for " DOWNLOAD COMPLETED" 60
tt_wait_for " View this file now [Y/N]? <Y>" 30
tt_send N
tt_wait_for " Exit the VANTOLIX program [Y/N]? <N>"
tt_send Y
tt_wait_for "EXIT=0"
tt_stop
[ -s "$(find "$TT_WORK" -maxdepth 2 -iname 'C12345.HIS' | head -n 1)" ] || tt_fail "no history file was written"
[ "$(cat "$PORTS_FILE" 2>&1)" = "$ADAPTER_ID" ] || tt_fail "the ports file holds \"$(cat "$PORTS_FILE" 2>&1)\""

# The adapter unplugged: the remembered name is told as absent, and no box waits.
tt_stop_sim
[ -e "$DEV/ttyUSB0" ] && tt_fail "vcm-sim left its link"
[ "$("$PROGRAM" --list-ports)" = "No serial devices found. Plug in the adapter, or use --simulate to try the program." ] ||
    tt_fail "--list-ports names a device that has gone: $("$PROGRAM" --list-ports)"
tt_start tmux-256color env VANTOLIX_DEV_DIRS="$VANTOLIX_DEV_DIRS" "$PROGRAM"
tt_wait_for "$MAIN_PROMPT"
tt_wait_for "COM1 not ready: no such device"
expect_no_box
tt_send Escape
tt_wait_for "EXIT=0"
[ "$(cat "$PORTS_FILE")" = "$ADAPTER_ID" ] || tt_fail "the ports file changed: $(cat "$PORTS_FILE")"
echo "PASS"
