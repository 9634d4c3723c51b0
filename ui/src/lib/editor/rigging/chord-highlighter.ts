import type { Color, Material, Mesh } from 'three';

const HIGHLIGHT_COLOR = 0x4488ff;
const SHOWN_RAIL_OPACITY = 0.6;
const INVISIBLE_BELOW = 0.05;

type Lit = Material & { emissive?: Color };

interface Remembered {
  mesh: Mesh;
  emissive: number | null;
  opacity: number;
}

function materialOf(mesh: Mesh): Lit {
  return (Array.isArray(mesh.material) ? mesh.material[0] : mesh.material) as Lit;
}

// Lights up the chord under the pointer; an invisible rig rail shows while it is lit.
// `onChange` hears every change of the lit chord.
export class ChordHoverHighlighter {
  private current: Remembered | null = null;

  constructor(private readonly onChange: (mesh: Mesh) => void = () => {}) {}

  hover(mesh: Mesh | null): void {
    if (mesh === (this.current?.mesh ?? null)) return;
    this.clear();
    if (!mesh) return;
    const material = materialOf(mesh);
    this.current = lookOf(mesh);
    material.emissive?.setHex(HIGHLIGHT_COLOR);
    if (material.transparent && material.opacity < INVISIBLE_BELOW) material.opacity = SHOWN_RAIL_OPACITY;
    this.onChange(mesh);
  }

  clear(): void {
    if (!this.current) return;
    const { mesh } = this.current;
    putBack(this.current);
    this.current = null;
    this.onChange(mesh);
  }

  // The lit chord shown unlit for a moment; the answer lights it again.
  hide(): () => void {
    if (!this.current) return () => {};
    const lit = lookOf(this.current.mesh);
    putBack(this.current);
    return () => putBack(lit);
  }
}

function lookOf(mesh: Mesh): Remembered {
  const material = materialOf(mesh);
  return { mesh, emissive: material.emissive?.getHex() ?? null, opacity: material.opacity };
}

function putBack({ mesh, emissive, opacity }: Remembered): void {
  const material = materialOf(mesh);
  if (emissive !== null) material.emissive?.setHex(emissive);
  material.opacity = opacity;
}
