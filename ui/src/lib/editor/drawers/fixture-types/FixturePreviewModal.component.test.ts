import { render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { BoxGeometry, Group, Mesh, MeshBasicMaterial, Vector3, type Camera } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { GDTFBridgeService } from '$lib/services/gdtf-bridge';
import { showChange, type ShowChange } from '../../managers/show-change';
import { domShow } from '../../testing/dom-scene';
import { makeFixture } from '../../testing/fixtures';
import FixtureTypesDrawer from './FixtureTypesDrawer.svelte';

// No WebGL in the test DOM: each preview's renderer notes where the camera stood at every frame.
const renderers: { cameraAt: Vector3[] }[] = [];
vi.mock('three', async (original) => ({
  ...(await original<typeof import('three')>()),
  WebGLRenderer: class {
    readonly cameraAt: Vector3[] = [];
    readonly domElement: HTMLCanvasElement;
    constructor({ canvas }: { canvas: HTMLCanvasElement }) {
      this.domElement = canvas;
      renderers.push(this);
    }
    setClearColor() {}
    setPixelRatio() {}
    setSize() {}
    render(_scene: unknown, camera: Camera) {
      this.cameraAt.push(camera.position.clone());
    }
    dispose() {}
  }
}));

afterEach(() => {
  vi.restoreAllMocks();
  renderers.length = 0;
});

const SPEC = 'Maker@Spot.gdtf';

function spotShow() {
  const fixture = makeFixture({ name: 'Spot 1', spec: SPEC });
  const model = new Group();
  model.userData = { isGDTFFixture: true, gdtfFilePath: '/library/spot.gdtf', fixtureData: { manufacturer: 'Maker', name: 'Spot', modes: [] } };
  fixture.add(model);
  return domShow(fixture).sceneManager;
}

const lastFrames = (count: number) => renderers.at(-1)!.cameraAt.slice(-count);
const nextFrames = () => new Promise((resolve) => setTimeout(resolve, 200));

// Waits until the preview's camera stands still between frames, and answers where.
async function settledCamera(): Promise<Vector3> {
  await waitFor(
    () => {
      const [before, now] = lastFrames(2);
      expect(now.distanceTo(before)).toBeLessThan(1e-4);
    },
    { timeout: 10000 }
  );
  return lastFrames(1)[0].clone();
}

// The drawer over the spot's show with the spot's preview open, its model loaded.
async function openPreview() {
  vi.spyOn(GDTFBridgeService, 'loadFixture').mockResolvedValue({
    sceneObject: new Mesh(new BoxGeometry(0.4, 0.6, 0.3), new MeshBasicMaterial())
  } as unknown as Awaited<ReturnType<typeof GDTFBridgeService.loadFixture>>);
  vi.spyOn(GDTFBridgeService, 'configureLighting').mockImplementation(() => {});
  vi.spyOn(HTMLCanvasElement.prototype, 'clientWidth', 'get').mockReturnValue(640);
  vi.spyOn(HTMLCanvasElement.prototype, 'clientHeight', 'get').mockReturnValue(320);
  const sceneManager = spotShow();
  const user = userEvent.setup();
  render(FixtureTypesDrawer, { sceneManager });

  // The cards are drawn again once the hang-point offsets are read: pressed until it opens.
  await waitFor(async () => {
    await user.click(screen.getByRole('button', { name: 'View 3D model / set thumbnail' }));
    expect(screen.getByText('3D Preview — Maker Spot')).toBeTruthy();
  });
  await waitFor(() => expect(screen.queryByText('Loading model…')).toBeNull());
  return { sceneManager, user };
}

describe('fixture preview', () => {
  it('keeps the camera where the user turned it across "Set as thumbnail"', async () => {
    const { sceneManager, user } = await openPreview();
    const framed = await settledCamera();
    const canvas = screen.getByRole('dialog').querySelector('canvas')!;
    await user.pointer([
      { keys: '[MouseLeft>]', target: canvas, coords: { clientX: 300, clientY: 160 } },
      { target: canvas, coords: { clientX: 380, clientY: 130 } },
      { target: canvas, coords: { clientX: 460, clientY: 110 } },
      { keys: '[/MouseLeft]', target: canvas, coords: { clientX: 460, clientY: 110 } }
    ]);
    const turned = await settledCamera();
    expect(turned.angleTo(framed)).toBeGreaterThan(0.3);

    await user.click(screen.getByRole('button', { name: 'Set as thumbnail' }));
    expect(await screen.findByAltText('Captured thumbnail 1')).toBeTruthy();
    expect(sceneManager.settings.getFixtureTypeThumbnails(SPEC)).toHaveLength(1);
    await nextFrames();

    expect(renderers).toHaveLength(1);
    // Only the last of the turn's easing out: nowhere near the framing it opened with.
    expect(lastFrames(1)[0].angleTo(turned)).toBeLessThan(0.02);
  });

  it('a capture and a removal of a thumbnail are each one change of the show\'s records', async () => {
    const { sceneManager, user } = await openPreview();
    const marks = vi.spyOn(sceneManager.files, 'markDirty');
    const changes: ShowChange[] = [];
    sceneManager.subscribeToChanges((change) => changes.push(change));
    await user.click(screen.getByRole('button', { name: 'Set as thumbnail' }));
    expect(await screen.findByAltText('Captured thumbnail 1')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Remove thumbnail 1' }));
    await waitFor(() => expect(screen.queryByAltText('Captured thumbnail 1')).toBeNull());
    expect([marks.mock.calls.length, changes, sceneManager.settings.getFixtureTypeThumbnails(SPEC)]).toEqual([2, [showChange.records(), showChange.records()], []]);
  });
});
