#!/bin/sh
# Draws the object palette's icons in ui/static/icons/mvr_object_icons/: simple line
# pictures of a truss, a support, a focus point and a scene object on a clear ground.
set -eu
out="$(dirname "$0")/../ui/static/icons/mvr_object_icons"
mkdir -p "$out"

draw() {
  name=$1
  shift
  /usr/bin/convert -size 64x64 xc:none -fill none -stroke '#d1d5db' -strokewidth 3 "$@" "$out/$name.png"
}

draw truss -draw 'rectangle 6,22 58,42' \
  -draw 'line 6,42 19,22' -draw 'line 19,22 32,42' -draw 'line 32,42 45,22' -draw 'line 45,22 58,42'
draw support -draw 'ellipse 32,12 8,4 0,360' -draw 'line 32,16 32,52' -draw 'line 24,52 40,52'
draw focus_point -stroke '#facc15' -draw 'circle 32,32 32,42' -draw 'line 32,8 32,56' -draw 'line 8,32 56,32'
draw scene_object -draw 'polygon 32,8 54,20 32,32 10,20' -draw 'polyline 10,20 10,44 32,56 54,44 54,20' -draw 'line 32,32 32,56'
