#!/usr/bin/env bash
# Scrolls Quillmere's reading view with the keyboard, as a person would, in a virtual X server
# (run-under-xvfb.sh):
#   app-scroll-test.sh <quillmere binary>
# A long document of numbered lines opens in reading mode. Down moves the picture up by a line
# step; Page Down and Space by nine tenths of the visible height (the last rows of the old
# picture show at the top of the new one), and Page Down from the top does not land on the end;
# Ctrl+End shows the end, where Page Down changes nothing more; Ctrl+Home brings back the first
# picture.
# Each distance is measured by finding a strip of one screenshot in the next (ImageMagick's
# sub-image search, within the same columns). Screenshots go to $QM_GUI_SCREENSHOT_DIR when set.
set -euo pipefail
app=$(realpath "$1")
source "$(dirname "$0")/lib.sh"

app_environment

# Lines that differ from each other all along, broken by hard line breaks, so that every strip
# of a few rows holds text found nowhere else.
words=(amber birch cobalt dune ember fjord garnet heron indigo juniper kestrel lichen)
{
    echo "# A long document"
    echo
    for section in $(seq 1 12); do
        echo "## Part $section"
        echo
        for line in $(seq 1 40); do
            n=$(((section - 1) * 40 + line))
            echo "Line $n: ${words[$((n % 12))]} ${words[$(((n * 7) % 12))]} $((n * 37 % 1000)) and ${words[$(((n * 5) % 12))]}\\"
        done
        echo "The end of part $section."
        echo
    done
} >"$work/long.md"

start_program "$app" "$work/long.md"
wait_for_window '^long\.md$'
await_state $'^long\\.md\t[0-9]+ words\t(edit|read)\t'
xdotool windowfocus --sync "$wid" || true
if ! grep -q $'\tread\t' "$work/state"; then
    xdotool key --delay 60 ctrl+r
fi
await_state $'^long\\.md\t[0-9]+ words\tread\t'

settle 0-top || fail "the first picture kept changing"
keep_screenshot 0-top
eval "$(xdotool getwindowgeometry --shell "$wid")"
# The text's columns, clear of the vertical scroller at the right edge.
left=$((X + 40))
width=$((WIDTH - 100))
# The reading area ends where its background does, above the window's frame: the lowest row
# in the right margin (beside the text, left of the scroller) with the colour the margin has
# half way down.
margin=$((X + WIDTH - 60))
background=$(convert "$work/0-top.png" -crop "1x1+${margin}+$((Y + HEIGHT / 2))" -format '%[pixel:p{0,0}]' info:)
bottom=$((Y + HEIGHT))
while [ "$bottom" -gt $((Y + HEIGHT / 2)) ] &&
    [ "$(convert "$work/0-top.png" -crop "1x1+${margin}+$((bottom - 1))" -format '%[pixel:p{0,0}]' info:)" != "$background" ]; do
    bottom=$((bottom - 1))
done
# The rows below the header bar: the whole reading area is searched.
area_top=$((Y + 40))
area="${width}x$((bottom - area_top))+${left}+${area_top}"

# press KEY NAME: the key, then a screenshot once the picture stopped changing.
press() {
    xdotool key --delay 60 "$1"
    sleep 0.3
    settle "$2" || fail "the picture kept changing after $1"
    keep_screenshot "$2"
}
# offset_of A Y H B: where rows Y .. Y+H of screenshot A show in screenshot B (screen y), within
# the reading area; fails when they show nowhere exactly (the caller then exits too).
offset_of() {
    convert "$work/$1.png" -crop "${width}x${3}+${left}+${2}" +repage "$work/strip.png"
    convert "$work/$4.png" -crop "$area" +repage "$work/area.png"
    local result
    result=$(compare -metric AE -subimage-search "$work/area.png" "$work/strip.png" null: 2>&1 || true)
    # "0 (0) @ 0,123": the difference at the best place, then the place.
    local difference=${result%% *} place=${result##*@ }
    [ "$difference" = 0 ] || fail "rows $2..$(($2 + $3)) of $1 are not in $4 ($result)"
    echo $((area_top + ${place##*,}))
}

# --- Down: a line step ---
press Down 1-down
mid=$((area_top + 300))
found=$(offset_of 0-top "$mid" 30 1-down) || exit 1
moved=$((mid - found))
[ "$moved" -ge 10 ] && [ "$moved" -le 40 ] || fail "Down moved the text by $moved pixels, not a line"
press Up 2-up
[ "$(differing_pixels 0-top 2-up "$area")" = 0 ] || fail "Up did not bring the first picture back"

# --- Page Down: a page less a small overlap, not the end ---
press Next 3-page
overlap_top=$((bottom - 10))
found=$(offset_of 0-top "$overlap_top" 10 3-page) || exit 1
page=$((overlap_top - found))
reading_height=$((bottom - area_top))
# Nine tenths of the visible height, as GTK's text views page (the area measured here starts a
# little above the text's, under the header bar).
[ "$page" -ge $((reading_height * 85 / 100)) ] && [ "$page" -le $((reading_height * 95 / 100)) ] ||
    fail "Page Down moved the text by $page pixels; the reading area is about $reading_height high"

# --- Space: the next page, the same distance ---
press space 4-space
found=$(offset_of 3-page "$overlap_top" 10 4-space) || exit 1
spaced=$((overlap_top - found))
[ "$spaced" = "$page" ] || fail "Space moved the text by $spaced pixels, Page Down by $page"
press shift+space 5-back
[ "$(differing_pixels 3-page 5-back "$area")" = 0 ] || fail "Shift+Space did not go back a page"

# --- Ctrl+End: the end, past which nothing moves ---
press ctrl+End 6-end
[ "$(differing_pixels 3-page 6-end "$area")" != 0 ] || fail "Page Down had landed on the end"
press Next 7-after-end
[ "$(differing_pixels 6-end 7-after-end "$area")" = 0 ] || fail "Page Down moved past the end"
press ctrl+Home 8-home
[ "$(differing_pixels 0-top 8-home "$area")" = 0 ] || fail "Ctrl+Home did not show the top again"

stop_program
