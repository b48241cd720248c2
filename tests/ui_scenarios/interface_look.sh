#!/bin/bash
# The look of the start page under Xvfb, in the dark style the program starts with and in the
# light one: tesseract reads every group caption of every tab whole, a disabled command's label
# (Save project) stands out less from the ribbon than an enabled one of the same group (New
# project), lighter on the light style, the ribbon and the page share the style's ground, and no
# window draws a lettered stand-in picture (the program logs each one it draws).
#
# usage: interface_look.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"
WORDS=$(dirname "$0")/../fixtures/screen_words.py
keep() { [ -n "${SCENARIO_KEEP:-}" ] && cp "$1" "$SCENARIO_KEEP/"; return 0; }

# The ribbon's window on the screen: RIBBON="X Y W H".
ribbon_rect() {
    drive dump ui | jq -r '[.. | objects | select(.class? == "QcRibbonBar")][0].rect |
        "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"'
}
lighter() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# look STYLE: the checks in the running program's current style (dark or light).
look() {
    local style=$1 ui tabs tab captions X Y W H ink_new ink_save ribbon page
    drive settle >/dev/null
    ui=$(drive dump ui)
    read -r X Y W H < <(ribbon_rect)
    check "$style: the ribbon is on the screen" test "${W:-0}" -gt 400
    # Every group caption whole, tab by tab.
    tabs=$(echo "$ui" | json '[.ribbon.tabs[] | select(.visible and .contextColor == 0) | .id] | join(" ")')
    for tab in $tabs; do
        drive tab "$tab" >/dev/null || continue
        drive settle >/dev/null
        screen
        crop "$WORK/tab_${style}_$tab.png" "$X" "$Y" "$W" "$H"
        mapfile -t captions < <(drive dump ui | jq -r --argjson t "$tab" \
            '.ribbon.tabs[] | select(.id == $t) | .groups[] | select(.visible) | .caption')
        check "$style: tab $tab has groups" test "${#captions[@]}" -gt 0
        check "$style: tab $tab's group captions read whole" \
            /usr/bin/python3 "$WORDS" has "$WORK/tab_${style}_$tab.png" "${captions[@]}"
    done
    drive tab 22010 >/dev/null
    drive settle >/dev/null
    screen
    cp "$WORK/screen.png" "$WORK/start_${style}.png"
    keep "$WORK/start_${style}.png"
    crop "$WORK/ribbon_${style}.png" "$X" "$Y" "$W" "$H"
    # Save project is disabled without a project, New project enabled.
    check_eq "$style: Save project disabled" false "$(drive update 22016 | json .enabled)"
    check_eq "$style: New project enabled" true "$(drive update 22012 | json .enabled)"
    read -r ink_new ground_new contrast_new < <(/usr/bin/python3 "$WORDS" ink "$WORK/ribbon_${style}.png" New)
    read -r ink_save ground_save contrast_save < <(/usr/bin/python3 "$WORDS" ink "$WORK/ribbon_${style}.png" Save)
    check "$style: the labels are read (New ${ink_new:-?}, Save ${ink_save:-?})" \
        test -n "${ink_new:-}" -a -n "${ink_save:-}"
    if [ -n "${ink_new:-}" ] && [ -n "${ink_save:-}" ]; then
        check "$style: the disabled label stands out less ($contrast_save vs $contrast_new)" \
            lighter "$(awk -v a="$contrast_new" 'BEGIN { print a * 0.8 }')" "$contrast_save"
        [ "$style" = light ] && check "light: the disabled label is lighter ($ink_save vs $ink_new)" \
            lighter "$ink_save" "$ink_new"
    fi
    # One ground: the ribbon below its groups' buttons and the start page.
    ribbon=$(/usr/bin/python3 "$WORDS" ground "$WORK/ribbon_${style}.png" $((W - 200)) $((H - 30)) 150 20)
    page=$(/usr/bin/python3 "$WORDS" ground "$WORK/start_${style}.png" $((X + W / 2)) $((Y + H + 300)) 200 100)
    if [ "$style" = dark ]; then
        check "dark: a dark ribbon ($ribbon) over a dark page ($page)" \
            awk -v a="$ribbon" -v b="$page" 'BEGIN { exit !(a < 0.35 && b < 0.35) }'
    else
        check "light: a light ribbon ($ribbon) over a light page ($page)" \
            awk -v a="$ribbon" -v b="$page" 'BEGIN { exit !(a > 0.65 && b > 0.65) }'
    fi
}

start
check_eq "the dark style" 35618 "$(drive dump ui | json .theme.style)"
look dark
quit

# The light style chosen in the options.
jq '.keys["Software\\Tolvane\\Quillcut"].RibbonStyle = {"type":"REG_DWORD","data":35620}' \
    "$HIVE" >"$HIVE.new" && mv "$HIVE.new" "$HIVE"
start
check_eq "the light style" 35620 "$(drive dump ui | json .theme.style)"
look light
quit

check "no lettered stand-in picture was drawn ($(grep -a -h -m3 'No picture for' "$LOGS"/* | tr '\n' ' '))" \
    test -z "$(grep -a -h 'No picture for' "$LOGS"/*)"
scenario_end interface_look
