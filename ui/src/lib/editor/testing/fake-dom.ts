import type { WebGLRenderer } from 'three';
import { vi } from 'vitest';

// Just enough of a browser for the viewport and orbit controls under Node.
export class FakeElement extends EventTarget {
  clientWidth = 0;
  clientHeight = 0;
  style: Record<string, string> = {};
  parentElement: FakeElement | null = null;
  readonly childElements: FakeElement[] = [];
  readonly ownerDocument = { pointerLockElement: null };

  getRootNode(): EventTarget {
    return this;
  }

  getBoundingClientRect() {
    return { left: 0, top: 0, width: this.clientWidth, height: this.clientHeight };
  }

  appendChild(child: FakeElement): void {
    child.parentElement = this;
    this.childElements.push(child);
  }

  remove(): void {
    const siblings = this.parentElement?.childElements ?? [];
    if (siblings.includes(this)) siblings.splice(siblings.indexOf(this), 1);
    this.parentElement = null;
  }

  // No drawing under Node: canvases made for textures stay blank.
  getContext(): null {
    return null;
  }

  setPointerCapture(): void {}

  releasePointerCapture(): void {}
}

// A pointer, mouse or key event as the browser would deliver it.
export function inputEvent(type: string, fields: Record<string, unknown> = {}): Event {
  return Object.assign(new Event(type, { bubbles: true }), { pointerId: 1, pointerType: 'mouse', button: type === 'pointermove' ? -1 : 0, buttons: 0, ...fields });
}

export interface FakeDom {
  window: EventTarget & { innerWidth: number; innerHeight: number; devicePixelRatio: number };
  container: FakeElement;
  body: FakeElement;
  canvas: HTMLCanvasElement;
  renderer: WebGLRenderer & { setSize: ReturnType<typeof vi.fn>; render: ReturnType<typeof vi.fn> };
  // Runs the callbacks waiting for the next animation frame.
  nextFrame(): void;
  pendingFrames(): number;
  // Calls the size observers, as the browser does after a layout change.
  resizeContainer(width: number, height: number): void;
}

export function installFakeDom(width = 800, height = 600): FakeDom {
  const frames = new Map<number, FrameRequestCallback>();
  let frameId = 0;
  const observers = new Set<() => void>();
  const window = Object.assign(new EventTarget(), { innerWidth: 1024, innerHeight: 768, devicePixelRatio: 2 });
  const container = Object.assign(new FakeElement(), { clientWidth: width, clientHeight: height });
  const canvasElement = Object.assign(new FakeElement(), { clientWidth: width, clientHeight: height });
  canvasElement.parentElement = container;
  const canvas = canvasElement as unknown as HTMLCanvasElement;

  const body = new FakeElement();
  vi.stubGlobal('window', window);
  vi.stubGlobal(
    'document',
    Object.assign(new EventTarget(), { body, pointerLockElement: null, visibilityState: 'visible', createElement: () => new FakeElement() })
  );
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
    frames.set(++frameId, callback);
    return frameId;
  });
  vi.stubGlobal('cancelAnimationFrame', (id: number) => frames.delete(id));
  vi.stubGlobal(
    'ResizeObserver',
    class {
      constructor(private readonly callback: () => void) {}
      observe() {
        observers.add(this.callback);
      }
      disconnect() {
        observers.delete(this.callback);
      }
    }
  );

  const renderer = {
    domElement: canvas,
    setSize: vi.fn(),
    setPixelRatio: vi.fn(),
    render: vi.fn(),
    dispose: vi.fn(),
    toneMapping: 0,
    toneMappingExposure: 1
  } as unknown as FakeDom['renderer'];

  return {
    window,
    container,
    body,
    canvas,
    renderer,
    nextFrame() {
      const due = [...frames.values()];
      frames.clear();
      for (const callback of due) callback(0);
    },
    pendingFrames: () => frames.size,
    resizeContainer(w, h) {
      container.clientWidth = w;
      container.clientHeight = h;
      for (const observer of observers) observer();
    }
  };
}
