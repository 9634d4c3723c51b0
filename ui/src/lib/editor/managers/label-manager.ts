import { Vector3, type Camera, type Object3D, type Sprite } from 'three';
import { defaultLabelConfig, labelSlotOffsets, normalizeLabelSlot, type LabelConfig } from '../labels/label-config';
import { labelLines } from '../labels/label-lines';
import { LABEL_SPRITE_NAME, buildLabelSprite, freeLabelSprite } from '../labels/label-sprite';
import { Manager } from './manager';

export { defaultLabelConfig, type LabelColumn, type LabelConfig, type LabelSlot } from '../labels/label-config';

interface ActiveLabel {
  sprite: Sprite;
  object: Object3D;
  dx: number;
  dy: number;
}

// Work vectors of the per-frame placement.
const right = new Vector3();
const up = new Vector3();
const point = new Vector3();

// The 3D labels: the label setup and the sprites it gave the labelled objects.
export class LabelManager extends Manager {
  private config: LabelConfig = defaultLabelConfig();
  private labels: ActiveLabel[] = [];

  constructor(private readonly scene: Object3D) {
    super();
  }

  // The setup itself: callers copy it before keeping it.
  getConfig(): LabelConfig {
    return this.config;
  }

  setConfig(config: LabelConfig): void {
    this.config = { ...config, slots: (config.slots ?? []).map(normalizeLabelSlot) };
  }

  setVisible(enabled: boolean): void {
    this.config = { ...this.config, enabled };
  }

  // Sprites that duplication copied onto an object are dropped too: every refresh starts bare.
  updateFixtures(objects: Object3D[], camera: Camera): void {
    this.clearAllLabels();
    for (const object of objects) for (const stray of object.children.filter(isLabelSprite)) stray.removeFromParent();
    if (!this.config.enabled) return;
    camera.updateMatrixWorld();
    for (const object of objects) {
      for (const slot of this.config.slots) {
        const lines = labelLines(object, slot);
        if (lines.length === 0) continue;
        const sprite = buildLabelSprite(lines);
        object.add(sprite);
        const label = { sprite, object, ...labelSlotOffsets[slot.position] };
        place(label, camera);
        this.labels.push(label);
      }
    }
  }

  orientLabels(camera: Camera): void {
    if (this.labels.length === 0) return;
    camera.updateMatrixWorld();
    for (const label of this.labels) place(label, camera);
  }

  clearAllLabels(): void {
    for (const { sprite } of this.labels) {
      sprite.removeFromParent();
      freeLabelSprite(sprite);
    }
    this.labels = [];
  }

  // Also finds label sprites that copies of labelled objects carried along.
  override dispose(): void {
    this.clearAllLabels();
    const strays: Sprite[] = [];
    this.scene.traverse((node) => {
      if (isLabelSprite(node)) strays.push(node as Sprite);
    });
    for (const sprite of strays) {
      sprite.removeFromParent();
      freeLabelSprite(sprite);
    }
    super.dispose();
  }
}

// The label keeps its side on screen: offset along the camera's right and up, in the object's space.
const isLabelSprite = (node: Object3D) => node.name === LABEL_SPRITE_NAME;

// The camera's world matrix is current.
function place({ sprite, object, dx, dy }: ActiveLabel, camera: Camera): void {
  right.setFromMatrixColumn(camera.matrixWorld, 0).normalize();
  up.setFromMatrixColumn(camera.matrixWorld, 1).normalize();
  object.getWorldPosition(point);
  point.addScaledVector(right, dx).addScaledVector(up, dy);
  sprite.position.copy(object.worldToLocal(point));
}
