// The render modes of the 3D view and how each one overrides the scene's mesh materials.
import type { Color, Material, Object3D } from 'three';
import { lineage, rawParent } from '../scene-model';
import { isMesh, materialsOf } from '../scene-model/materials';
import type { RenderMode } from '../show-document/records/cameras';

export const renderModeOrder: readonly RenderMode[] = ['normal', 'wireframe', 'xray', 'sketchy'];

export const renderModeLabels: Record<RenderMode, string> = {
  normal: 'SOLID',
  wireframe: 'WIRE',
  xray: 'XRAY',
  sketchy: 'SKETCH'
};

// A stored render mode as the editor applies it: one of the known modes, else "normal".
export function readRenderMode(value: unknown): RenderMode {
  return renderModeOrder.find((mode) => mode === value) ?? 'normal';
}

// The mode after the given one, wrapping to the first; an unknown mode gives "normal".
export function nextRenderMode(mode: string): RenderMode {
  const index = renderModeOrder.indexOf(mode as RenderMode);
  return index < 0 ? 'normal' : renderModeOrder[(index + 1) % renderModeOrder.length];
}

// A material's own settings, kept under userData._rmo while a mode other than normal applies.
// Plain values only: a copied material takes its userData through JSON.
export interface SavedMaterialSettings {
  wireframe: boolean;
  transparent: boolean;
  opacity: number;
  depthWrite: boolean;
  emissive?: [number, number, number];
  emissiveIntensity: number;
}

type ModeMaterial = Material & {
  wireframe?: boolean;
  wireframeLinewidth?: number;
  emissive?: Color;
  emissiveIntensity?: number;
  color?: Color;
};

function saveSettings(material: ModeMaterial): SavedMaterialSettings {
  const saved: SavedMaterialSettings = {
    wireframe: material.wireframe ?? false,
    transparent: material.transparent ?? false,
    opacity: material.opacity ?? 1,
    depthWrite: material.depthWrite ?? true,
    emissiveIntensity: material.emissiveIntensity ?? 1
  };
  if (material.emissive?.isColor) saved.emissive = material.emissive.toArray() as [number, number, number];
  return saved;
}

function restoreSettings(material: ModeMaterial, saved: SavedMaterialSettings, withWireframe: boolean): void {
  if (withWireframe) material.wireframe = saved.wireframe;
  material.transparent = saved.transparent;
  material.opacity = saved.opacity;
  material.depthWrite = saved.depthWrite;
  if (saved.emissive && material.emissive?.isColor) {
    material.emissive.fromArray(saved.emissive);
    material.emissiveIntensity = saved.emissiveIntensity;
  }
}

export function applyModeToMaterial(material: ModeMaterial, mode: RenderMode): void {
  const saved = material.userData._rmo as SavedMaterialSettings | undefined;
  if (mode === 'normal') {
    if (!saved) return;
    restoreSettings(material, saved, true);
    delete material.userData._rmo;
    material.needsUpdate = true;
    return;
  }
  const settings = saved ?? saveSettings(material);
  material.userData._rmo = settings;
  // Every mode starts from the material's own settings, so modes never stack.
  restoreSettings(material, settings, false);
  if (mode === 'wireframe') {
    material.wireframe = true;
    material.wireframeLinewidth = 0.5;
  } else if (mode === 'xray') {
    material.wireframe = false;
    material.transparent = true;
    material.opacity = 0.3;
    material.depthWrite = false;
  } else if (mode === 'sketchy') {
    material.wireframe = false;
    if (material.emissive?.isColor && material.color?.isColor) {
      material.emissive.copy(material.color);
      material.emissiveIntensity = 1;
    }
  }
  material.needsUpdate = true;
}

export interface ModeTargets {
  isHelper(object: Object3D): boolean;
  gizmoHelper: Object3D | null;
}

// The meshes under the root, helpers and everything under the gizmo left out.
export function applyModeToTree(root: Object3D, mode: RenderMode, { isHelper, gizmoHelper }: ModeTargets): void {
  root.traverse((node) => {
    if (!isMesh(node) || isHelper(node)) return;
    if (gizmoHelper && [...lineage(node, rawParent)].includes(gizmoHelper)) return;
    for (const material of materialsOf(node)) applyModeToMaterial(material, mode);
  });
}
