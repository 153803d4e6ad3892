#!/usr/bin/env bash
# Drives Quillmere as a person would, in a virtual X server (run-under-xvfb.sh):
#   app-test.sh <quillmere binary>
#  1. opens a UTF-16 LE file with a byte-order mark and CR LF line ends, types two lines at its
#     end, saves with Ctrl+S and compares the bytes on disk (still UTF-16 LE, mark and CR LF
#     kept, the typed line break a CR LF too);
#  2. sees the word count in the subtitle change with the typing;
#  3. switches to reading mode and back with Ctrl+R;
#  4. opens the Outline menu and jumps to the second heading;
#  5. prints to a PDF file through the print dialog and checks its page count with pdfinfo;
#  6. opens a read-only file, types, waits past the autosave, saves with Ctrl+S and gets the
#     question whether to overwrite the locked file; Cancel leaves the file as it was;
#  7. opens a UTF-8 file with one stray byte (read in a single-byte encoding), types a character
#     that encoding lacks, waits past the autosave, saves and gets the question about the
#     encoding; Cancel leaves every byte on disk as it was (no accent encoded twice);
#  8. makes an untitled document, types, quits with Ctrl+Q and gets the unsaved-changes question;
#  9. kills the program and starts it again: the untitled document's text comes back.
# The window state a screenshot cannot give exactly (subtitle, mode, caret) comes from the
# program's test state file (QM_TEST_STATE_FILE). Screenshots go to $QM_GUI_SCREENSHOT_DIR when set.
set -euo pipefail
app=$(realpath "$1")
source "$(dirname "$0")/lib.sh"

app_environment

# --- 1. A UTF-16 file with a mark and CR LF ---
utf16() { printf '\xff\xfe'; printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE; }
original=$'# Notes\r\n\r\nFirst words by Zo\u00eb.\r\n\r\n## Second\r\n\r\nMore text.\r\n'
utf16 "$original" >"$work/notes.md"

# The print dialog suggests a file in the working folder: make that the test's own.
cd "$HOME"
start_program "$app" "$work/notes.md"
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^notes\.md$' | head -1) ||
    fail "the window did not appear"
[ -n "$wid" ] || fail "the window did not appear"
notes_wid=$wid
await_state $'^notes\\.md\t8 words\tedit\t'
xdotool windowfocus --sync "$wid" || true
xdotool mousemove --window "$wid" 400 600 click 1
sleep 0.3
xdotool key --delay 60 ctrl+End
xdotool type --delay 40 "Added at the"
xdotool key --delay 60 Return
xdotool type --delay 40 "end."
await_state $'^notes\\.md\t12 words\t'
xdotool key --delay 60 ctrl+s
expected="$work/expected.md"
utf16 "$original"$'Added at the\r\nend.' >"$expected"
for _ in $(seq 50); do
    cmp -s "$expected" "$work/notes.md" && break
    sleep 0.1
done
cmp "$expected" "$work/notes.md" || fail "the saved bytes differ: $(xxd "$work/notes.md" | tail -3)"
app_shot 1-edited

# --- 3. Reading mode and back ---
xdotool key --delay 60 ctrl+r
await_state $'^notes\\.md\t12 words\tread\t'
sleep 0.5
app_shot 2-read
xdotool key --delay 60 ctrl+r
await_state $'^notes\\.md\t12 words\tedit\t'

# --- 4. The Outline menu jumps to a heading ---
# The header bar's end holds, from the right: the main menu, the Edit/Read control (two icon
# buttons), the outline button.
outline_x=${QM_GUI_OUTLINE_X:-604}
xdotool mousemove --window "$wid" "$outline_x" 28 click 1
sleep 0.8
app_shot 3-outline
# The popover lists "Notes" then "Second" (indented) below the button: click the second.
xdotool mousemove --window "$wid" $((outline_x + 9)) 111 click 1
# "## Second" starts at UTF-16 offset 34 of the text.
await_state $'^notes\\.md\t12 words\tedit\t34$'

# --- 5. Printing to a PDF file ---
xdotool key --delay 60 ctrl+p
pwid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Print$' | head -1) ||
    fail "the print dialog did not appear"
sleep 1
app_shot 4-print-dialog
xdotool windowfocus --sync "$pwid" || true
# Without a print server the only printer is "Print to File" (to ./<job>.pdf): choose it.
xdotool mousemove --window "$pwid" 85 95 click 1
sleep 1
app_shot 4-print-to-file
xdotool key --delay 100 alt+p
pdf=""
for _ in $(seq 100); do
    pdf=$(find "$HOME" -maxdepth 2 -name '*.pdf' | head -1)
    [ -n "$pdf" ] && [ -s "$pdf" ] && break
    sleep 0.1
done
[ -n "$pdf" ] || fail "no PDF was printed"
sleep 0.5
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
[ "$pages" = "1" ] || fail "the PDF has $pages pages, expected 1"
pdftoppm -r 50 -png -f 1 -l 1 "$pdf" "$work/5-printed" && keep_screenshot 5-printed-1 || true

# Questions are windows of their own, named by their heading.
question_windows() { other_windows '^(notes|locked|stray)\.md$|^Untitled$'; }
# await_question PATTERN: waits until a question whose heading matches appears, at most 10 s.
await_question() { await_window '^(notes|locked|stray)\.md$|^Untitled$' "$1"; }
# The seconds after which an edit is autosaved at the latest, with a margin.
autosave_wait=7
# open_and_type FILE TITLE-REGEX KEYS...: opens the file in the running program (a second start
# hands it over), clicks into its text and types at its end.
open_and_type() {
    "$app" "$1" >>"$work/second-start.log" 2>&1 || true
    wait_for_window "$2"
    xdotool windowfocus --sync "$wid" || true
    xdotool mousemove --window "$wid" 400 600 click 1
    sleep 0.3
    xdotool key --delay 60 ctrl+End
}
# Undoes the typing and closes the window, which then asks nothing.
undo_and_close() {
    xdotool windowfocus --sync "$wid" || true
    for _ in 1 2 3 4 5 6; do xdotool key --delay 60 ctrl+z; done
    xdotool key --delay 60 ctrl+w
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "the window '$1' did not close; windows: $(question_windows)"
}

# --- 6. A locked (read-only) file is not overwritten without asking ---
printf '# Locked\n\nDo not change.\n' >"$work/locked.md"
chmod 0444 "$work/locked.md"
cp "$work/locked.md" "$work/locked-before.md"
open_and_type "$work/locked.md" '^locked\.md$'
xdotool type --delay 40 "Changed."
sleep "$autosave_wait"
app_shot 6-locked-typed
cmp -s "$work/locked-before.md" "$work/locked.md" || fail "the autosave overwrote the locked file"
[ -z "$(question_windows)" ] || fail "an autosave asked: $(question_windows)"
xdotool key --delay 60 ctrl+s
await_question 'is locked'
app_shot 6-locked-question
xdotool key Escape
sleep 0.5
cmp -s "$work/locked-before.md" "$work/locked.md" || fail "Cancel overwrote the locked file"
[ "$(stat -c %a "$work/locked.md")" = 444 ] || fail "the locked file's permissions changed"
undo_and_close '^locked\.md$'

# --- 7. A UTF-8 file with a stray byte keeps its bytes ---
printf 'Caf\xc3\xa9 na\xc3\xafve \xff\n' >"$work/stray.md"
cp "$work/stray.md" "$work/stray-before.md"
open_and_type "$work/stray.md" '^stray\.md$'
# An arrow, which no single-byte Western encoding has, through GTK's Unicode entry.
xdotool key ctrl+shift+u
xdotool type --delay 40 2192
xdotool key space
sleep "$autosave_wait"
cmp -s "$work/stray-before.md" "$work/stray.md" ||
    fail "the autosave changed the encoding: $(xxd "$work/stray.md")"
xdotool key --delay 60 ctrl+s
await_question 'encoding'
app_shot 7-encoding-question
xdotool key Escape
sleep 0.5
cmp -s "$work/stray-before.md" "$work/stray.md" ||
    fail "the file was written in another encoding: $(xxd "$work/stray.md")"
grep -q $'\xc3\x83' "$work/stray.md" && fail "an accent was encoded twice"
undo_and_close '^stray\.md$'

# --- 8. Quitting with an untitled, changed document asks ---
xdotool windowfocus --sync "$notes_wid" || true
xdotool key --delay 60 ctrl+n
uwid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Untitled$' | head -1) ||
    fail "no untitled window"
xdotool windowfocus --sync "$uwid" || true
xdotool mousemove --window "$uwid" 400 600 click 1
xdotool type --delay 40 "draft"
await_state $'^Untitled\t1 word\t'
xdotool key --delay 60 ctrl+q
sleep 1
app_shot 6-quit-question
kill -0 "$pid" 2>/dev/null || fail "the program quit without asking"
question=$(xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null | grep -v -e '^notes\.md$' -e '^Untitled$' || true)
case "$question" in
*"save the changes"*"Untitled"*) ;;
*) fail "no question about the unsaved document; windows: $question" ;;
esac
# The question is its own window; Escape answers Cancel and the program stays.
xdotool key Escape
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "cancelling the question quit anyway"
# --- 9. After a kill the untitled text comes back ---
# The draft is written within seconds of the typing; a kill (no question, no save) keeps it.
sleep "$autosave_wait"
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
ls "$XDG_DATA_HOME/quillmere/Unsaved Documents/"untitled-*.md >/dev/null 2>&1 ||
    fail "no draft of the untitled document was kept"
rm -f "$work/state"
start_program "$app"
await_state $'^Untitled\t1 word\t'
grep -q '^draft$' "$XDG_DATA_HOME/quillmere/Unsaved Documents/"untitled-*.md ||
    fail "the draft does not hold the typing"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "PASS"
