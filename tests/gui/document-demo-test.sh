#!/usr/bin/env bash
# Opens a text file in the document demo (a window with a main menu, a toolbar group and the
# document's text) and drives it with real keys: types and saves with Ctrl+S, prints to a PDF
# file with Ctrl+P, lets another program change the file (reloaded quietly while nothing is
# changed here, asked about when something is), chooses the read-mode command from the primary
# menu with the keyboard alone (F10, arrows, Return), and quits with Ctrl+Q. Checks the bytes on
# disk after every step, the PDF's pages and text, and the state the program wrote at its end.
# Runs inside an X server (run-under-xvfb.sh): document-demo-test.sh <document-demo binary>
set -euo pipefail
demo=$1
source "$(dirname "$0")/lib.sh"
export QM_PRINT_PDF="$work/printed.pdf" QM_DEMO_STATE_FILE="$work/state"

# Polls a condition (a shell command) every 0.1 seconds, at most `tries` times.
wait_until() {
    local tries=$1 i
    shift
    for i in $(seq "$tries"); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}
same_bytes() { cmp -s "$1" "$2"; }
visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | wc -l; }
more_windows_than() { [ "$(visible_windows)" -gt "$1" ]; }
pdf_complete() { pdfinfo "$1" >/dev/null 2>&1; }
# Whether the text below the first line looks different from the screenshot NAME now (the
# caret, which blinks, stays out of the comparison: it is on the first line).
text_differs_from() {
    shot now
    convert "$work/$1.png" -crop 300x200+40+80 +repage "$work/then-text.png"
    convert "$work/now.png" -crop 300x200+40+80 +repage "$work/now-text.png"
    [ "$(compare -metric AE "$work/then-text.png" "$work/now-text.png" null: 2>&1 || true)" != 0 ]
}
# What the file holds, for a failure message.
bytes_of() { head -c 80 "$1" | od -An -c | head -4; }

# A hundred short lines: three pages of A4 at the print margins (about 47 lines a page).
for i in $(seq 100); do echo "Line number $i"; done >"$work/note.txt"
cp "$work/note.txt" "$work/original.txt"

start_program "$demo" "$work/note.txt"
wait_for_window '^note\.txt$'
xdotool windowfocus --sync "$wid"
settle opened || fail "the window never stopped changing"
keep_screenshot opened

# Typing goes to the text (the caret starts at the beginning); Ctrl+S writes it as UTF-8. The
# check comes well before the autosave could write the file instead.
xdotool type --delay 40 "Grüße, "
xdotool key ctrl+s
{
    printf 'Grüße, '
    cat "$work/original.txt"
} >"$work/expected.txt"
wait_until 30 same_bytes "$work/note.txt" "$work/expected.txt" ||
    fail "Ctrl+S saved: $(bytes_of "$work/note.txt")"

# Ctrl+P prints the document into the PDF file without a dialog.
xdotool key ctrl+p
wait_until 100 pdf_complete "$work/printed.pdf" || fail "no PDF was printed"
pages=$(pdfinfo "$work/printed.pdf" | awk '$1 == "Pages:" { print $2 }')
[ "$pages" = 3 ] || fail "the PDF has $pages pages, expected 3"
first=$(pdftotext -f 1 -l 1 "$work/printed.pdf" - | head -1)
[ "$first" = "Grüße, Line number 1" ] || fail "the first printed line is '$first'"
pdftotext -f 3 -l 3 "$work/printed.pdf" - | grep -qx "Line number 100" ||
    fail "the last page does not end the text"

# Another program replaces the file while nothing is changed here: the window shows its text.
# The next character typed goes before it and Ctrl+S saves both.
settle saved || fail "the window never stopped changing after printing"
printf 'Their text\n' >"$work/theirs.txt"
mv "$work/theirs.txt" "$work/note.txt"
wait_until 50 text_differs_from saved || fail "the window did not show the other program's text"
settle reloaded || fail "the window never stopped changing after the reload"
xdotool type --delay 40 "X"
xdotool key ctrl+s
printf 'XTheir text\n' >"$work/expected.txt"
wait_until 30 same_bytes "$work/note.txt" "$work/expected.txt" ||
    fail "after a quiet reload Ctrl+S saved: $(bytes_of "$work/note.txt")"

# Changes on both sides: the program asks, the default answer keeps this version, and the next
# save writes it over theirs.
xdotool type --delay 40 "Y"
settle typed || fail "the window never stopped changing after typing"
windows=$(visible_windows)
printf 'Other text\n' >"$work/note.txt"
wait_until 50 more_windows_than "$windows" || fail "no question about the change on disk"
settle asked || fail "the window never stopped changing after the change on disk"
keep_screenshot asked
xdotool key Return
sleep 0.5
xdotool windowfocus --sync "$wid"
xdotool key ctrl+s
printf 'XYTheir text\n' >"$work/expected.txt"
wait_until 30 same_bytes "$work/note.txt" "$work/expected.txt" ||
    fail "keeping this version saved: $(bytes_of "$work/note.txt")"

# The primary menu by keyboard: F10 opens it, the third entry is the View menu, its first
# command Read Mode. Read mode makes the text read-only, so the keys typed afterwards change
# nothing; Ctrl+Q still reaches the program after the menu has closed.
xdotool key F10
sleep 0.3
xdotool key Down
sleep 0.1
xdotool key Down
sleep 0.1
xdotool key Return
sleep 0.3
xdotool key Down
sleep 0.1
xdotool key Return
sleep 0.3
settle read-mode || fail "the window never stopped changing after the menu"
keep_screenshot read-mode
xdotool type --delay 40 "zzz"
xdotool key ctrl+q
wait_for_exit

same_bytes "$work/note.txt" "$work/expected.txt" ||
    fail "the file changed in read mode: $(bytes_of "$work/note.txt")"
[ -f "$QM_DEMO_STATE_FILE" ] || fail "the program wrote no state"
value() { awk -v name="$1" '$1 == name { print $2 }' "$QM_DEMO_STATE_FILE"; }
[ "$(value read-mode)" = 1 ] || fail "the menu command did not switch to read mode"
[ "$(value mode-segment)" = 1 ] || fail "the toolbar group shows segment $(value mode-segment)"
echo "saved, printed $pages pages, reloaded, kept this version, read mode from the menu"
