#!/bin/sh
# Draws the mascot pictures of ui/static/kalveic/: a stage light whose beam shows a face,
# on a transparent ground so that their glow follows the figure.
# The state "neutral" is the page icon itself.
set -eu
out="$(dirname "$0")/../ui/static/kalveic"
mkdir -p "$out"
cp "$(dirname "$0")/../ui/static/favicon.png" "$out/neutral.png"

# state beam-colour mouth [extra drawing arguments...]
draw() {
  state=$1 beam=$2 mouth=$3
  shift 3
  /usr/bin/convert -size 512x512 xc:none \
    -fill "$beam" -draw 'polygon 256,110 140,400 372,400' \
    -fill '#fde68a' -draw 'ellipse 256,400 116,34 0,360' \
    -fill '#6b7280' -draw 'circle 256,100 256,130' \
    -fill '#111827' -draw 'circle 226,270 226,284' -draw 'circle 286,270 286,284' \
    -fill none -stroke '#111827' -strokewidth 8 -draw "$mouth" \
    "$@" \
    "$out/$state.png"
}

smile='arc 216,290 296,350 20,160'
frown='arc 216,320 296,380 200,340'
line='line 226,330 286,330'
open='ellipse 256,330 18,22 0,360'

draw happy '#fbbf24' "$smile"
draw angry '#ef4444' "$frown" -draw 'line 210,245 240,258' -draw 'line 302,245 272,258'
draw thinking '#a855f7' "$line" -fill '#f3f4f6' -stroke none -draw 'circle 400,120 400,132' -draw 'circle 430,80 430,96'
draw idea '#fde047' "$smile" -fill '#fef08a' -stroke '#111827' -strokewidth 6 -draw 'circle 410,110 410,150'
draw working '#f59e0b' "$line" -fill none -stroke '#f3f4f6' -strokewidth 14 -draw 'circle 410,110 410,140'
draw hello '#34d399' "$open" -fill '#f3f4f6' -stroke none -draw 'roundrectangle 380,80 430,170 20,20'
draw phone '#38bdf8' "$smile" -fill '#111827' -stroke '#f3f4f6' -strokewidth 6 -draw 'roundrectangle 380,70 440,180 12,12'
draw reading '#c084fc' "$line" -fill '#f3f4f6' -stroke '#111827' -strokewidth 6 -draw 'rectangle 196,410 316,460'
draw spotlight '#fef3c7' "$open"
draw workplan '#60a5fa' "$smile" -fill none -stroke '#f3f4f6' -strokewidth 6 -draw 'rectangle 370,70 450,150' -draw 'line 370,110 450,110' -draw 'line 410,70 410,150'
