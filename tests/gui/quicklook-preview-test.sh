#!/usr/bin/env bash
# The file-browser preview on a real display: quillmere-preview shows a wide table in a window,
# a sideways wheel over the table scrolls the table alone, a vertical wheel scrolls the page,
# and Ctrl+Q ends the program cleanly. Then, without a window: --png draws a picture of the
# requested size, a file that cannot be read ends the program with a message and no window or
# picture, and the installed thumbnailer entry's command line makes a thumbnail.
# Runs inside an X server (run-under-xvfb.sh):
#     quicklook-preview-test.sh <quillmere-preview> <fixtures folder> <cmake> <build folder>
source "$(dirname "$0")/lib.sh"
preview=$1
fixtures=$2
cmake=$3
build=$4

# --- The window -------------------------------------------------------------------------------
start_program "$preview" "$fixtures/quicklook/wide-table.md"
wait_for_window '^wide-table.md$'
settle before || fail "the window never stopped changing"

# The window stands at (0, 0) without a window manager: under its header bar of about 50
# pixels the table's rows fill screen rows 150 to 500 and the paragraphs below it start at 570.
# The pointer rests on the text of the third row's third cell.
table_band=800x350+10+150
page_band=800x300+10+600
xdotool mousemove --window "$wid" 300 270

# Four notches to the right over the table: the table moves, the page below it does not.
xdotool click --repeat 4 --delay 50 7
wait_for_change before sideways "$table_band" ||
    fail "a sideways wheel over the table did not scroll it"
settle sideways || fail "the window never stopped changing after scrolling sideways"
[ "$(differing_pixels before sideways "$page_band")" = 0 ] ||
    fail "a sideways wheel over the table moved the page"

# Three notches down, still over the table: the whole page moves up.
xdotool click --repeat 3 --delay 50 5
wait_for_change sideways down "$page_band" || fail "a vertical wheel did not scroll the page"
settle down || fail "the window never stopped changing after scrolling down"
keep_screenshot before sideways down

stop_program
grep -q -e "-CRITICAL" -e "-WARNING" "$program_log" && fail "the program complained"

# --- Pictures ---------------------------------------------------------------------------------
"$preview" --png "$work/table.png" --width 300 --height 200 "$fixtures/quicklook/wide-table.md" ||
    fail "--png failed"
[ "$(identify -format '%wx%h' "$work/table.png")" = 300x200 ] ||
    fail "the picture is $(identify -format '%wx%h' "$work/table.png"), not 300x200"
"$preview" --png "$work/dark.png" --dark "$fixtures/quicklook/front-matter.md" || fail "--dark failed"
[ "$(identify -format '%wx%h' "$work/dark.png")" = 256x256 ] || fail "the default size is not 256x256"
# Dark: the background corner is dark, the light picture's is light.
corner() { convert "$1" -format '%[fx:int(255*p{2,2}.r)]' info:; }
[ "$(corner "$work/dark.png")" -lt 80 ] || fail "the dark picture is not dark"
[ "$(corner "$work/table.png")" -gt 200 ] || fail "the light picture is not light"
keep_screenshot table dark

# --- A file that cannot be read: a message, a failure status, no window, no picture ------------
status=0
timeout 20 "$preview" "$work/missing.md" >"$work/out.txt" 2>"$work/err.txt" || status=$?
[ "$status" = 1 ] || fail "a missing file ended the window program with status $status, not 1"
grep -q "missing.md" "$work/err.txt" || fail "no message about the missing file: $(cat "$work/err.txt")"
[ -z "$(xdotool search --name '^missing.md$' 2>/dev/null || true)" ] || fail "a window appeared"
status=0
timeout 20 "$preview" --png "$work/missing.png" "$work/missing.md" 2>"$work/err.txt" || status=$?
[ "$status" = 1 ] || fail "a missing file ended --png with status $status, not 1"
[ ! -e "$work/missing.png" ] || fail "a picture was written for a missing file"

# --- The installed thumbnailer ------------------------------------------------------------------
"$cmake" --install "$build" --prefix "$work/prefix" --component quicklook >"$work/install.log" ||
    fail "installing failed: $(cat "$work/install.log")"
[ -x "$work/prefix/bin/quillmere-preview" ] || fail "the program was not installed into bin/"
entry="$work/prefix/share/thumbnailers/quillmere.thumbnailer"
[ -f "$entry" ] || fail "no thumbnailer entry in share/thumbnailers"
head -1 "$entry" | grep -qx '\[Thumbnailer Entry\]' || fail "the entry has no [Thumbnailer Entry] group"
grep -qx 'MimeType=text/markdown;text/x-markdown;' "$entry" || fail "the entry's MimeType is wrong"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
try_exec=$(sed -n 's/^TryExec=//p' "$entry")
[ -x "$try_exec" ] || fail "TryExec does not name the installed program: $try_exec"

# As a file browser runs it: the line split into words, then each field code replaced inside
# its word, so a path with spaces stays one argument. %i is a path, or a file: URI from some
# browsers.
mkdir -p "$work/My Notes"
cp "$fixtures/quicklook/wide-table.md" "$work/My Notes/wide table.md"
thumbnail() {
    local input=$1 output=$2 size=$3 word
    local -a words command=()
    read -r -a words <<<"$exec_line"
    for word in "${words[@]}"; do
        word=${word//%i/$input}
        word=${word//%o/$output}
        word=${word//%s/$size}
        command+=("$word")
    done
    timeout 30 "${command[@]}"
}
thumbnail "$work/My Notes/wide table.md" "$work/thumb-path.png" 256 ||
    fail "the thumbnailer failed on a path"
[ "$(identify -format '%wx%h' "$work/thumb-path.png")" = 256x256 ] || fail "the thumbnail is not 256x256"
thumbnail "file://$work/My%20Notes/wide%20table.md" "$work/thumb-uri.png" 128 ||
    fail "the thumbnailer failed on a file: URI"
[ "$(identify -format '%wx%h' "$work/thumb-uri.png")" = 128x128 ] || fail "the thumbnail is not 128x128"
keep_screenshot thumb-path thumb-uri
echo "PASS: sideways and vertical scrolling, pictures, read errors and thumbnails"
