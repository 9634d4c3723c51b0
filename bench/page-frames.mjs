// Counters installed in the editor page from outside, without hooks of the program: the
// renderer's WebGL2 context and window.requestAnimationFrame are wrapped.

// In the editor page, once its renderer has its context (false before): counts draw calls on
// that context and notes every frame drawn: its start and end (the GL made to finish it), its
// draw calls, whether something was selected then. `kalverinBench.drawn()` resolves with the
// moment (`performance.now()`) the next frame was drawn. A steady tick of animation frames
// shows how long the page could draw none.
// Each animation frame of the page is also noted in `kalverinBench.work`: the ms its callbacks
// ran, with the microtasks each left, and of those the ms inside the draw calls, its draw calls,
// the bytes it uploaded into instanced matrix attributes (64 bytes a slot), instanced colour
// attributes (12 bytes a slot) and other buffers, and the ms the page handled pointer input
// since the frame before. What the GL holds for the page is counted from then on (see heldBytes).
// `kalverinBench.presses` holds the moment (ms since the epoch) each pointer press reached the page.
// Given `wrapForSplit` (frame-split.mjs) and a renderer the page caught, each frame drawn while
// `kalverinBench.split.on` holds notes where its script went, in `split`.
export function installFrameCounters(wrapForSplit) {
  if (window.kalverinBench) return true;
  const canvas = document.querySelector('canvas[aria-label^="3D scene"][data-engine]');
  if (!canvas) return false;
  const gl = canvas.getContext('webgl2');
  const bench = { calls: 0, drawMs: 0, inputMs: 0, uploads: [], frames: [], work: [], ticks: [], waiting: [], presses: [], pixel: new Uint8Array(4) };
  const wrap = (name, around) => {
    const original = gl[name].bind(gl);
    gl[name] = (...args) => around(original, args);
  };
  for (const name of ['drawElements', 'drawArrays', 'drawElementsInstanced', 'drawArraysInstanced']) {
    wrap(name, (draw, args) => {
      bench.calls += 1;
      const start = performance.now();
      try {
        return draw(...args);
      } finally {
        bench.drawMs += performance.now() - start;
      }
    });
  }

  // Which buffer each upload goes to, and the stride of the instanced attributes read from it
  // (an attribute's divisor belongs to the vertex array bound when it was set).
  let arrayBuffer = null;
  let vertexArray = null;
  const divisorsOf = new Map();
  const divisors = () => divisorsOf.get(vertexArray) ?? divisorsOf.set(vertexArray, new Map()).get(vertexArray);
  const instancedStrides = new WeakMap();
  let elementBuffer = null;
  wrap('bindBuffer', (bind, args) => {
    if (args[0] === gl.ARRAY_BUFFER) arrayBuffer = args[1];
    if (args[0] === gl.ELEMENT_ARRAY_BUFFER) elementBuffer = args[1];
    return bind(...args);
  });
  wrap('bindVertexArray', (bind, args) => {
    vertexArray = args[0];
    return bind(...args);
  });
  wrap('vertexAttribDivisor', (set, args) => {
    divisors().set(args[0], args[1]);
    return set(...args);
  });
  wrap('vertexAttribPointer', (point, args) => {
    const [index, size, , , stride] = args;
    if (arrayBuffer && divisors().get(index) > 0) instancedStrides.set(arrayBuffer, stride || size * 4);
    return point(...args);
  });
  // The bytes of an upload's source: (data, element offset, element count).
  const bytesOf = (data, offset = 0, count = 0) => {
    if (!ArrayBuffer.isView(data)) return data instanceof ArrayBuffer ? data.byteLength : 0;
    const size = data.BYTES_PER_ELEMENT ?? 1;
    return (count || data.byteLength / size - offset) * size;
  };
  const upload = (target, bytes) => {
    if (bytes > 0) bench.uploads.push({ buffer: target === gl.ARRAY_BUFFER ? arrayBuffer : null, bytes });
  };
  // What the GL keeps for the page, which a software rasteriser holds in the web process: the
  // bytes each buffer, texture (by target, for a cube's faces) and renderbuffer was last given
  // room for; `kalverinBench.heldBytes()` adds them up.
  const held = new Map();
  const hold = (object, part, bytes) => object && (held.get(object) ?? held.set(object, new Map()).get(object)).set(part, bytes);
  bench.heldBytes = () => [...held.values()].reduce((sum, parts) => sum + [...parts.values()].reduce((a, b) => a + b, 0), 0);
  for (const name of ['deleteBuffer', 'deleteTexture', 'deleteRenderbuffer']) {
    wrap(name, (remove, args) => {
      held.delete(args[0]);
      return remove(...args);
    });
  }
  let unit = gl.TEXTURE0;
  const textures = new Map();
  wrap('activeTexture', (activate, args) => {
    unit = args[0];
    return activate(...args);
  });
  wrap('bindTexture', (bind, args) => {
    textures.set(unit, args[1]);
    return bind(...args);
  });
  const texels = (width, height, depth = 1) => width * height * depth * 4;
  wrap('texImage2D', (fill, args) => {
    if (args[1] === 0) {
      const source = args[5];
      const [width, height] = args.length >= 8 ? [args[3], args[4]] : [source?.width ?? 0, source?.height ?? 0];
      hold(textures.get(unit), args[0], texels(width, height));
    }
    return fill(...args);
  });
  wrap('texStorage2D', (fill, args) => {
    hold(textures.get(unit), args[0], texels(args[3], args[4]));
    return fill(...args);
  });
  wrap('texImage3D', (fill, args) => {
    if (args[1] === 0) hold(textures.get(unit), args[0], texels(args[3], args[4], args[5]));
    return fill(...args);
  });
  wrap('texStorage3D', (fill, args) => {
    hold(textures.get(unit), args[0], texels(args[3], args[4], args[5]));
    return fill(...args);
  });
  let renderbuffer = null;
  wrap('bindRenderbuffer', (bind, args) => {
    renderbuffer = args[1];
    return bind(...args);
  });
  wrap('renderbufferStorage', (store, args) => {
    hold(renderbuffer, 0, texels(args[2], args[3]));
    return store(...args);
  });
  wrap('renderbufferStorageMultisample', (store, args) => {
    hold(renderbuffer, 0, texels(args[3], args[4]) * Math.max(1, args[1]));
    return store(...args);
  });
  wrap('bufferData', (send, args) => {
    const bytes = typeof args[1] === 'number' ? args[1] : bytesOf(args[1], args[3], args[4]);
    hold(args[0] === gl.ARRAY_BUFFER ? arrayBuffer : args[0] === gl.ELEMENT_ARRAY_BUFFER ? elementBuffer : null, 0, bytes);
    if (typeof args[1] !== 'number') upload(args[0], bytes);
    return send(...args);
  });
  wrap('bufferSubData', (send, args) => {
    upload(args[0], bytesOf(args[2], args[3], args[4]));
    return send(...args);
  });

  const now = () => performance.timeOrigin + performance.now();
  // Pointer input from the first listener of the page (the window's, capturing) to its last;
  // `kalverinBench.released` is the moment the last release was handled.
  for (const type of ['pointerdown', 'pointermove', 'pointerup']) {
    let start = null;
    window.addEventListener(
      type,
      (event) => {
        start = performance.now();
        if (type === 'pointerdown' && bench.presses.length < 1000) bench.presses.push(performance.timeOrigin + event.timeStamp);
      },
      true
    );
    window.addEventListener(type, () => {
      if (start !== null) bench.inputMs += performance.now() - start;
      start = null;
      if (type === 'pointerup') bench.released = now();
    });
  }

  // Adds a callback's figures to the work of its animation frame (callbacks of one frame share its time).
  const note = (time, ms, drawMs, calls) => {
    let frame = bench.work.at(-1);
    if (frame?.time !== time) {
      if (bench.work.length >= 20000) bench.work.splice(0, 10000);
      frame = { time, at: 0, ms: 0, drawMs: 0, calls: 0, matrixBytes: 0, colourBytes: 0, otherBytes: 0, inputMs: bench.inputMs };
      bench.inputMs = 0;
      bench.work.push(frame);
    }
    frame.at = now();
    frame.ms += ms;
    frame.drawMs += drawMs;
    frame.calls += calls;
    for (const { buffer, bytes } of bench.uploads.splice(0)) {
      const stride = buffer && instancedStrides.get(buffer);
      if (stride === 64) frame.matrixBytes += bytes;
      else if (stride === 12) frame.colourBytes += bytes;
      else frame.otherBytes += bytes;
    }
  };

  bench.split = wrapForSplit && window.kalverinRenderer ? wrapForSplit(gl, bench, window.kalverinRenderer) : null;
  bench.selected = () => Boolean(document.querySelector('.fixed.bottom-2.left-2'));
  bench.drawn = () => new Promise((resolve) => bench.waiting.push(resolve));
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    request((time) => {
      const before = bench.calls;
      const drawBefore = bench.drawMs;
      const start = now();
      bench.split?.reset();
      const begun = performance.now();
      callback(time);
      // What the callback left to microtasks (a component updated after a change of its state)
      // runs before this one and belongs to the frame too.
      queueMicrotask(() => {
        const ms = performance.now() - begun;
        note(time, ms, bench.drawMs - drawBefore, bench.calls - before);
        if (bench.calls === before) return;
        if (bench.split?.on) bench.work.at(-1).split = bench.split.take(ms, bench.drawMs - drawBefore);
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, bench.pixel);
        bench.frames.push({ start, at: now(), calls: bench.calls - before, selected: bench.selected() });
        const drawn = performance.now();
        for (const resolve of bench.waiting.splice(0)) resolve(drawn);
      });
    });
  const tick = () => {
    if (bench.ticks.length < 100000) bench.ticks.push(now());
    if (!bench.stopTicks) request(tick);
  };
  request(tick);
  window.kalverinBench = bench;
  return true;
}

// The animation frames the page drew from `since` (ms since the epoch) on, as noted in
// `kalverinBench.work`.
export const drawnFramesSince = (app, since) =>
  app.execute((since) => window.kalverinBench.work.filter((frame) => frame.at >= since && frame.calls > 0), since);

// The slots a frame wrote: matrices and colours.
export const slotsOf = (frame) => frame.matrixBytes / 64 + frame.colourBytes / 12;
// A frame's script: its callbacks less the time inside the draw calls.
export const scriptMsOf = (frame) => frame.ms - frame.drawMs;
