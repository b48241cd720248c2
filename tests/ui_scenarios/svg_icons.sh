#!/bin/bash
# SVG icons drawn by the program's own reader in the running program under Xvfb: the search
# edit's find icon and clear button (resources IDR_SVG_FIND_RESOURCE, IDR_SVG_CLOSE_RESOURCE),
# rendered through the automation channel, are not blank, look like the resource as librsvg draws
# it, and come out the same on a second start (no toolkit rasteriser is involved).
#
# usage: svg_icons.sh QUILLCUT QCDRIVE RESOURCES
QUILLCUT=$1 QCDRIVE=$2 RESOURCES=$3
. "$(dirname "$0")/lib.sh"

# Renders the search window and crops its find icon and clear button: icons RUN
icons() {
    local reply id
    reply=$(drive show search)
    id=$(echo "$reply" | json .id)
    drive settle >/dev/null
    local ui
    ui=$(drive dump ui)
    drive render "$id" "$WORK/search$1.png" >/dev/null || fail "render $1"
    # The edit's and the button's rectangles in the rendered window.
    read -r X Y < <(echo "$ui" | jq -r --argjson id "$id" '
        [.windows[] | select(.id == $id)][0].rect as $w | .showcase.search |
        "\(.rect[0] - $w[0] + .icon[0]) \(.rect[1] - $w[1] + .icon[1])"')
    read -r W H < <(echo "$ui" | json '.showcase.search.icon | "\(.[2] - .[0]) \(.[3] - .[1])"')
    convert "$WORK/search$1.png" -crop "${W}x${H}+${X}+${Y}" +repage "$WORK/find$1.png"
    local button
    button=$(echo "$reply" | json .button)
    read -r X Y W H < <(echo "$ui" | jq -r --argjson id "$id" --argjson b "$button" '
        [.windows[] | select(.id == $id)][0].rect as $w |
        [.. | objects | select(.id? == $b)][0].rect |
        "\(.[0] - $w[0]) \(.[1] - $w[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
    convert "$WORK/search$1.png" -crop "${W}x${H}+${X}+${Y}" +repage "$WORK/clear$1.png"
}

start
icons 1
check "find icon drawn" above "$(deviation "$WORK/find1.png")" 0.05
check "clear icon drawn" above "$(deviation "$WORK/clear1.png")" 0.02
check_eq "find icon 12 pixels" "12x12" "$(identify -format %wx%h "$WORK/find1.png")"
# librsvg's drawing of the resource at the same size, over the box's own ground (its corner
# pixel: white in a light style, dark in a dark one): close, not equal (another rasteriser).
GROUND=$(convert "$WORK/find1.png" -alpha off -depth 8 -format '#%[hex:p{0,0}]' info:)
rsvg-convert -w 12 -h 12 -b "$GROUND" "$RESOURCES/SVG/IDR_SVG_FIND_RESOURCE" -o "$WORK/find_rsvg.png"
RMSE=$(compare -metric RMSE "$WORK/find1.png" "$WORK/find_rsvg.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
check "find icon like librsvg's (RMSE $RMSE)" awk -v e="$RMSE" 'BEGIN { exit !(e < 0.05) }'
quit

# A second start draws the same pixels.
start
icons 2
quit
check_eq "find icon the same on a second start" 0 \
    "$(compare -metric AE "$WORK/find1.png" "$WORK/find2.png" null: 2>&1)"
check_eq "clear icon the same on a second start" 0 \
    "$(compare -metric AE "$WORK/clear1.png" "$WORK/clear2.png" null: 2>&1)"
scenario_end svg_icons
