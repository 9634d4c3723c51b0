import type { Object3D } from 'three';

export interface FocusPointOption {
  value: string;
  label: string;
}

// Every focus point under the root, the root included, depth first.
export function focusPointOptions(root: Object3D | null | undefined): FocusPointOption[] {
  const options: FocusPointOption[] = [];
  root?.traverse((node) => {
    if (node.type === 'MVRFocusPoint') options.push({ value: node.uuid, label: node.name });
  });
  return options;
}

// The fixtures under the root that aim at the focus point, in tree order.
export function fixturesAimedAt(root: Object3D | null | undefined, focusUuid: string): { uuid: string; name: string }[] {
  const aimed: { uuid: string; name: string }[] = [];
  root?.traverse((node) => {
    if (node.type === 'MVRFixture' && (node as Object3D & { focus?: string }).focus === focusUuid) {
      aimed.push({ uuid: node.uuid, name: node.name });
    }
  });
  return aimed;
}
