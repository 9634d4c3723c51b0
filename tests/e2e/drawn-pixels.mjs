// What the editor's 3D view shows in its drawn frame, read from its canvas (the renderer keeps
// its drawing buffer, so the last frame drawn can be read at any time).

// Which colour of the editor's aids a pixel has, if any: the gizmo's red, green and blue
// handles and the orange selection box.
export function aidColourOf(r, g, b) {
  if (r > 180 && g < 70 && b < 70) return 'red';
  if (g > 180 && r < 90 && b < 90) return 'green';
  if (b > 180 && r < 90 && g < 90) return 'blue';
  if (r > 180 && g > 70 && g < 170 && b < 70 && r - g > 60) return 'orange';
  return null;
}

// Page function: for each name that one of `kinds` (page functions of a pixel's red, green and
// blue, giving a name or null; the first that names a pixel counts) gives the pixels of the
// view's drawn frame, their number and their mean column; with `middle`, of the square of that
// side (a share of the frame's height) in the middle of the frame alone.
export function pixelsDrawn(middle, ...kinds) {
  const canvas = document.querySelector('canvas[aria-label^="3D scene"]');
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d');
  context.drawImage(canvas, 0, 0);
  const side = middle ? Math.round(copy.height * middle) : null;
  const [left, top, width, height] = side ? [(copy.width - side) / 2, (copy.height - side) / 2, side, side] : [0, 0, copy.width, copy.height];
  const { data } = context.getImageData(left, top, width, height);
  const found = {};
  for (let i = 0; i < data.length; i += 4) {
    const name = kinds.map((kind) => kind(data[i], data[i + 1], data[i + 2])).find(Boolean);
    if (!name) continue;
    const pixels = (found[name] ??= { count: 0, columns: 0 });
    pixels.count += 1;
    pixels.columns += left + ((i / 4) % width);
  }
  return Object.fromEntries(Object.entries(found).map(([name, { count, columns }]) => [name, { count, x: columns / count }]));
}

// Page function: a pixel of the fixture show's fixture, whose body is drawn in its layer's blue
// (taken after aidColourOf, it leaves out the gizmo's blue).
export const fixtureBodyOf = (r, g, b) => (b > 120 && b > 2 * r ? 'body' : null);

// The number of pixels of the fixture's blue body in the middle of the drawn frame (a square an
// eighth of its height wide), once there are more than `enough` (the model may still be loading or
// its frame on its way), or the number there are after `timeout` ms.
export function bluePixelsInTheMiddle(app, enough, timeout) {
  // Page function: the number of those pixels when there are more than `least`, else false.
  const blueCount = (pixelsDrawn, fixtureBodyOf, least) => {
    const count = pixelsDrawn(1 / 8, fixtureBodyOf).body?.count ?? 0;
    return count > least && count;
  };
  const args = [pixelsDrawn, fixtureBodyOf];
  return app.waitFor(blueCount, { args: [...args, enough], timeout }).catch(() => app.execute(blueCount, ...args, -1));
}
