#!/usr/bin/env bash
# Drives Quillmere where the desktop and the program's views meet, as a person would, in a
# virtual X server (run-under-xvfb.sh):
#   app-input-test.sh <quillmere binary>
#  1. after a click on the toolbar's Edit or Read control (and after Ctrl+R), typed text goes
#     into the document and Ctrl+S saves it;
#  2. Ctrl+A, Ctrl+C in a 600 KB document, in both modes, and another program (xclip) reads the
#     whole text from the clipboard while the window keeps answering keys;
#  3. a window resized by the user opens at that size at the next launch;
#  4. emoji are drawn in colour from the emoji font the setup installs.
# The window state a screenshot cannot give exactly (mode) comes from the program's test state
# file (QM_TEST_STATE_FILE). Screenshots go to $QM_GUI_SCREENSHOT_DIR when set.
set -euo pipefail
app=$(realpath "$1")
source "$(dirname "$0")/lib.sh"
# Waits until the file holds exactly the expected text, at most 5 s.
await_file() {
    for _ in $(seq 50); do
        [ "$(cat "$1")" = "$2" ] && return 0
        sleep 0.1
    done
    fail "$1 ends with '$(tail -c 60 "$1")', expected '$(printf %s "$2" | tail -c 60)'"
}
# Waits until screenshot NAME differs from BASE in the text area by more than a blinking caret,
# at most 15 s (the first showing of the reading view of a large document takes a while).
await_text_change() {
    for _ in $(seq 150); do
        shot "$2"
        [ "$(differing_pixels "$1" "$2" "$text_area")" -gt 100 ] && return 0
        sleep 0.1
    done
    return 1
}
# open_document FILE NAME-REGEX: starts the program on the file and waits for its window.
open_document() {
    rm -f "$work/state"
    start_program "$app" "$1"
    wait_for_window "$2"
    xdotool windowfocus --sync "$wid" || true
}

command -v xclip >/dev/null || fail "xclip is missing (scripts/debian-packages.txt)"
app_environment
cd "$HOME"

# The header bar's end holds, from the right: the main menu, the Edit/Read control (two icon
# buttons), the outline button. Positions in the window.
edit_x=${QM_GUI_EDIT_X:-655}
read_x=${QM_GUI_READ_X:-688}
bar_y=28
# The text area below the header bar (a crop of the screen: WxH+X+Y).
text_area=800x400+30+60

# --- 1. Typing after a click on the toolbar ---
printf '# Notes\n\nFirst words.' >"$work/notes.md"
expected=$(cat "$work/notes.md")
open_document "$work/notes.md" '^notes\.md$'
await_state $'^notes\\.md\t[^\t]*\tedit\t'
xdotool mousemove --window "$wid" 400 600 click 1
sleep 0.3
xdotool key --delay 60 ctrl+End
# type_and_save WHAT TEXT: types the text, saves with Ctrl+S and checks the file, after WHAT.
type_and_save() {
    local before="focus-$2"
    sleep 0.3
    shot "$before"
    xdotool type --delay 40 "$2"
    await_text_change "$before" "$before-typed" ||
        fail "typing after $1 changed nothing on the screen"
    xdotool key --delay 60 ctrl+s
    expected="$expected$2"
    await_file "$work/notes.md" "$expected"
}
# To reading mode and back with the control.
xdotool mousemove --window "$wid" "$read_x" "$bar_y" click 1
await_state $'^notes\\.md\t[^\t]*\tread\t'
xdotool mousemove --window "$wid" "$edit_x" "$bar_y" click 1
await_state $'^notes\\.md\t[^\t]*\tedit\t'
type_and_save "a click on Edit" " One"
# A click on the segment already selected changes nothing, the keyboard's place included.
xdotool mousemove --window "$wid" "$edit_x" "$bar_y" click 1
type_and_save "a click on the selected Edit" " Two"
# To reading mode with the control, back with Ctrl+R.
xdotool mousemove --window "$wid" "$read_x" "$bar_y" click 1
await_state $'^notes\\.md\t[^\t]*\tread\t'
xdotool key --delay 60 ctrl+r
await_state $'^notes\\.md\t[^\t]*\tedit\t'
type_and_save "a click on Read and Ctrl+R" " Three"
app_shot 1-typed-after-toolbar
stop_program

# --- 2. A large selection on the clipboard, read by another program ---
# About 600 KB of paragraphs under headings.
awk 'BEGIN {
    for (i = 0; i < 9000; i++) {
        if (i % 20 == 0) printf "## Section %d\n\n", i / 20
        else printf "Paragraph %d with words enough to fill a line of text in the window.\n\n", i
    }
}' >"$work/large.md"
[ "$(stat -c %s "$work/large.md")" -gt 600000 ] || fail "the large document is too small"
open_document "$work/large.md" '^large\.md$'
await_state $'^large\\.md\t[^\t]*\tedit\t'
xdotool mousemove --window "$wid" 400 600 click 1
sleep 0.3
# copy_and_read MODE [PATTERN]: copies everything and reads the clipboard from xclip into
# $work/MODE.txt (until it has a line matching PATTERN, when given);
# then the window must still answer: Ctrl+R switches the mode, which the screen shows.
copy_and_read() {
    xdotool key --delay 60 ctrl+a ctrl+c
    # Until the program has taken the keys, the clipboard has no text (xclip ends with status 1);
    # a program that hangs while it serves the text makes xclip time out (status 124).
    local status=1
    for _ in $(seq 100); do
        status=0
        timeout 30 xclip -o -selection clipboard >"$work/$1.txt" 2>"$work/xclip.log" || status=$?
        if [ "$status" = 0 ] && [ -n "${2:-}" ] && ! grep -q "$2" "$work/$1.txt"; then
            status=1 # the text copied before, still on the clipboard
        fi
        [ "$status" = 1 ] || break
        sleep 0.2
    done
    [ "$status" = 0 ] ||
        fail "xclip read no clipboard in $1 mode (status $status: $(cat "$work/xclip.log"))"
    shot "answering-$1"
    xdotool key --delay 60 ctrl+r
    await_text_change "answering-$1" "answered-$1" ||
        fail "the window stopped answering after the clipboard was read in $1 mode"
}
copy_and_read edit
cmp "$work/large.md" "$work/edit.txt" ||
    fail "the clipboard holds $(stat -c %s "$work/edit.txt") bytes, not the document's text"
await_state $'^large\\.md\t[^\t]*\tread\t'
sleep 0.5
copy_and_read read '^Section 449$'
# The reading view copies its rendered text: the headings without their markers.
[ "$(stat -c %s "$work/read.txt")" -gt 500000 ] ||
    fail "the clipboard holds only $(stat -c %s "$work/read.txt") bytes of the reading view"
grep -q '^Section 449$' "$work/read.txt" || fail "the last heading is not on the clipboard"
grep -q '^Paragraph 8999 ' "$work/read.txt" || fail "the last paragraph is not on the clipboard"
await_state $'^large\\.md\t[^\t]*\tedit\t'
stop_program

# --- 3. The window's size at the next launch ---
open_document "$work/notes.md" '^notes\.md$'
await_state $'^notes\\.md\t'
before=$(xdotool getwindowgeometry "$wid" | awk '/Geometry:/ {print $2}')
width=700 height=560
[ "$before" != "${width}x$height" ] || fail "the window already has the size the test sets"
xdotool windowsize --sync "$wid" "$width" "$height" || true
for _ in $(seq 50); do
    [ "$(xdotool getwindowgeometry "$wid" | awk '/Geometry:/ {print $2}')" = "${width}x$height" ] &&
        break
    sleep 0.1
done
settle 3-resized || true
stop_program
open_document "$work/notes.md" '^notes\.md$'
settle 3-relaunched || true
keep_screenshot 3-relaunched
after=$(xdotool getwindowgeometry "$wid" | awk '/Geometry:/ {print $2}')
[ "$after" = "${width}x$height" ] ||
    fail "the window opened at $after after it was ${width}x$height (first launch: $before)"
stop_program

# --- 4. Emoji in colour ---
# The tests' own fonts plus the emoji font the setup script installs, with the desktop's rule
# that scales fonts of fixed-size pictures (as the colour emoji font is) to the size asked for.
emoji_font=$(env -u FONTCONFIG_FILE fc-list -f '%{file}\n' ':family=Noto Color Emoji' | head -1)
[ -n "$emoji_font" ] || fail "no colour emoji font is installed (scripts/debian-packages.txt)"
cat >"$work/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include>$gui_lib_dir/../support/fonts.conf</include>
  <dir>$(dirname "$emoji_font")</dir>
  <include ignore_missing="yes">/usr/share/fontconfig/conf.avail/10-scale-bitmap-fonts.conf</include>
</fontconfig>
EOF
export FONTCONFIG_FILE="$work/fonts.conf"
printf 'Faces:\n\n\xf0\x9f\x98\x80 \xf0\x9f\x8e\x89 \xf0\x9f\x91\x8d \xf0\x9f\x8d\x93\n' >"$work/emoji.md"
open_document "$work/emoji.md" '^emoji\.md$'
# The reading view, where no blinking caret adds its colour to the text.
await_state $'^emoji\\.md\t[^\t]*\tedit\t'
xdotool key --delay 60 ctrl+r
await_state $'^emoji\\.md\t[^\t]*\tread\t'
settle 4-emoji || true
keep_screenshot 4-emoji
# Text is drawn in greys; an emoji font draws in colour. Count the strongly coloured pixels.
coloured=$(convert "$work/4-emoji.png" -crop "$text_area" +repage -colorspace HSL -channel G \
    -separate +channel -threshold 50% -format '%[fx:round(mean*w*h)]' info:)
[ "$coloured" -gt 200 ] || fail "the emoji show no colour ($coloured coloured pixels)"
# At the size of the text around them: the line of emoji is no taller than two lines of text.
rows=$(convert "$work/4-emoji.png" -crop "$text_area" +repage -colorspace HSL -channel G \
    -separate +channel -threshold 50% -trim -format '%h' info:)
[ "$rows" -le 40 ] || fail "the emoji are drawn $rows pixels high, not at the text's size"
stop_program
echo "PASS"
