// The 3D view as a drop target for library modes: loads the fixture type and places its model.
import type { Camera, Object3D } from 'three';
import { errorText } from '$lib/services/errors';
import { GDTFBridgeService } from '$lib/services/gdtf-bridge';
import { describesFixtureType } from '$lib/services/gdtf/fixture-model';
import { getDMXModes } from '$lib/services/gdtf-modes';
import { notifications } from '$lib/services/notifications.svelte';
import type { FixtureTypeDetails } from '../scene-model';
import { computeDropTarget, type DropTarget } from './drop-target';
import { baseName } from './fixture-spec';
import { DRAG_DATA_TYPE, type FixtureDragPayload } from './library-tree';

export interface PlacedFixture {
  fixture: FixtureDragPayload['fixture'];
  mode: FixtureDragPayload['mode'];
  filePath: string;
  // The loaded fixture type's own details.
  type: FixtureTypeDetails;
}

export type FixturePlacedCallback = (model: Object3D, placed: PlacedFixture) => void;
export type CameraSource = Camera | (() => Camera | null | undefined) | null | undefined;

const DRAG_OPACITY = '0.7';

function currentCamera(source: CameraSource): Camera | null | undefined {
  return typeof source === 'function' ? source() : source;
}

function placeModel(scene: Object3D, model: Object3D, target: DropTarget): void {
  model.position.copy(target.position);
  (target.parentTruss ?? scene).add(model);
  GDTFBridgeService.configureLighting(model);
}

async function dropFixture(
  payload: FixtureDragPayload,
  target: () => DropTarget,
  scene: Object3D,
  onPlaced: FixturePlacedCallback
): Promise<void> {
  console.log('📦 Listing GDTF resources and initializing fixture...');
  const loaded = await GDTFBridgeService.loadFixture(payload.filePath, payload.mode.name);
  // Nothing is placed, so the toast says so.
  if (!loaded) {
    notifications.info(`GDTF geometry not found for "${payload.fixture.name}" — fixture not placed`);
    return;
  }
  if (!describesFixtureType(loaded.fixture)) {
    notifications.info(`No fixture type in "${baseName(payload.filePath)}" — fixture not placed`);
    return;
  }
  const spot = target();
  const model = loaded.sceneObject;
  placeModel(scene, model, spot);
  const modes = getDMXModes(loaded.fixture);
  const modeIndex = Math.max(0, modes.findIndex((mode) => mode.name === payload.mode.name));
  Object.assign(model.userData, {
    isGDTFFixture: true,
    gdtfFilePath: payload.filePath,
    fixtureData: { manufacturer: payload.fixture.manufacturer, name: payload.fixture.name, modes },
    modeIndex,
    attachmentType: spot.attachmentType,
    parentObjectName: spot.parentTruss?.name,
    parentObjectId: spot.parentTruss?.uuid
  });
  // The fixture is patched in the mode it was built with, one its type has.
  const { fixture, filePath } = payload;
  onPlaced(model, { fixture, mode: modes[modeIndex] ?? payload.mode, filePath, type: loaded.fixture });
  notifications.success(`${loaded.fixture.name} placed (${spot.attachmentType})`);
}

// Answers a function that removes the handlers again.
export function attachFixtureDrop(
  canvas: HTMLCanvasElement,
  scene: Object3D,
  onPlaced: FixturePlacedCallback,
  camera?: CameraSource
): () => void {
  const onDragOver = (event: DragEvent) => {
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    canvas.style.opacity = DRAG_OPACITY;
  };
  const onDragLeave = () => {
    canvas.style.opacity = '1';
  };
  const onDrop = async (event: DragEvent) => {
    event.preventDefault();
    canvas.style.opacity = '1';
    const data = event.dataTransfer?.getData(DRAG_DATA_TYPE);
    if (!data) return;
    const { clientX, clientY } = event;
    const target = () => computeDropTarget(clientX, clientY, canvas.getBoundingClientRect(), scene, currentCamera(camera));
    try {
      await dropFixture(JSON.parse(data) as FixtureDragPayload, target, scene, onPlaced);
    } catch (error) {
      notifications.error(`Failed to drop fixture: ${errorText(error)}`);
    }
  };
  canvas.addEventListener('dragover', onDragOver);
  canvas.addEventListener('dragleave', onDragLeave);
  canvas.addEventListener('drop', onDrop);
  return () => {
    canvas.removeEventListener('dragover', onDragOver);
    canvas.removeEventListener('dragleave', onDragLeave);
    canvas.removeEventListener('drop', onDrop);
  };
}
