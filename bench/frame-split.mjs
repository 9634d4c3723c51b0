// Where a frame's script goes, timed from outside: three.js announces each renderer it makes to
// a `__THREE_DEVTOOLS__` target, which the bench puts in the editor page while the page loads;
// the renderer's `render` and `copyFramebufferToTexture` and every call of its WebGL context are
// then wrapped (see installFrameCounters in page-frames.mjs, which notes the figures per frame
// while `kalverinBench.split.on` holds).

// In the page: a target for three.js's announcements, once per document; answers whether this
// document's renderer was caught, or was made before the target was there.
export function catchRenderer() {
  if (!window.__THREE_DEVTOOLS__) {
    const target = new EventTarget();
    target.addEventListener('observe', (event) => {
      if (event.detail?.isWebGLRenderer) window.kalverinRenderer ??= event.detail;
    });
    window.__THREE_DEVTOOLS__ = target;
  }
  if (window.kalverinRenderer) return 'caught';
  return document.querySelector('canvas[data-engine]') ? 'missed' : null;
}

// Right after an input that opens the editor page: the target put in each document as soon as
// the driver reaches it, until the editor's renderer is made. Answers whether it was caught.
export async function catchRendererWhileOpening(app, timeoutMs = 600000) {
  for (const end = Date.now() + timeoutMs; Date.now() < end; ) {
    const state = await app.execute(catchRenderer).catch(() => null);
    if (state) return state === 'caught';
  }
  return false;
}

// In the page, from installFrameCounters: `gl` the renderer's context whose draw calls are
// already wrapped, `bench` its counters. The split's figures of the frame so far, and a reset.
export function wrapForSplit(gl, bench, renderer) {
  const DRAWS = new Set(['drawElements', 'drawArrays', 'drawElementsInstanced', 'drawArraysInstanced']);
  const split = { on: false, glMs: 0, copyMs: 0, sceneMs: 0, sceneDrawMs: 0, sceneGlMs: 0, projectMs: 0, smoothingMs: 0, smoothingDrawMs: 0, programs: new Set() };
  let inScene = false;
  let sceneStart = null;
  const reset = () => {
    Object.assign(split, { glMs: 0, copyMs: 0, sceneMs: 0, sceneDrawMs: 0, sceneGlMs: 0, projectMs: 0, smoothingMs: 0, smoothingDrawMs: 0 });
    split.programs.clear();
  };
  const proto = Object.getPrototypeOf(gl);
  for (const name of Object.getOwnPropertyNames(proto)) {
    if (DRAWS.has(name) || typeof gl[name] !== 'function' || name === 'constructor') continue;
    const original = gl[name].bind(gl);
    gl[name] = (...args) => {
      if (!split.on) return original(...args);
      if (name === 'useProgram') split.programs.add(args[0]);
      const start = performance.now();
      if (sceneStart !== null) {
        split.projectMs += start - sceneStart;
        sceneStart = null;
      }
      try {
        return original(...args);
      } finally {
        const ms = performance.now() - start;
        split.glMs += ms;
        if (inScene) split.sceneGlMs += ms;
      }
    };
  }
  const timed = (name, around) => {
    const original = renderer[name].bind(renderer);
    renderer[name] = (...args) => (split.on ? around(original, args) : original(...args));
  };
  const smoothing = (run) => {
    const start = performance.now();
    const drawBefore = bench.drawMs;
    try {
      return run();
    } finally {
      split.smoothingMs += performance.now() - start;
      split.smoothingDrawMs += bench.drawMs - drawBefore;
    }
  };
  timed('render', (render, args) => {
    if (!args[0]?.isScene) return smoothing(() => render(...args));
    const start = performance.now();
    const drawBefore = bench.drawMs;
    inScene = true;
    sceneStart = start;
    try {
      return render(...args);
    } finally {
      inScene = false;
      sceneStart = null;
      split.sceneMs += performance.now() - start;
      split.sceneDrawMs += bench.drawMs - drawBefore;
    }
  });
  timed('copyFramebufferToTexture', (copy, args) =>
    smoothing(() => {
      const start = performance.now();
      try {
        return copy(...args);
      } finally {
        split.copyMs += performance.now() - start;
      }
    })
  );
  // The frame's figures: ms of three.js's own JavaScript in drawing the scene (of it the
  // projection and sorting before its first WebGL call), of its WebGL calls other than draws,
  // of the edge smoothing less its draw (of it the copy of the frame), of the page's own work
  // (the rest of the script), and the programs used.
  return {
    reset,
    get on() {
      return split.on;
    },
    take(frameMs, drawMs) {
      const threeMs = split.sceneMs - split.sceneDrawMs - split.sceneGlMs;
      const smoothingMs = split.smoothingMs - split.smoothingDrawMs;
      const figures = {
        threeMs,
        projectMs: split.projectMs,
        glMs: split.sceneGlMs,
        smoothingMs,
        copyMs: split.copyMs,
        pageMs: frameMs - drawMs - threeMs - split.sceneGlMs - smoothingMs,
        programs: split.programs.size
      };
      reset();
      return figures;
    },
    set on(value) {
      split.on = value;
      reset();
    }
  };
}
