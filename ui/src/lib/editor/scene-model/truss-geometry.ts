import { CylinderGeometry, DoubleSide, Group, Mesh, MeshStandardMaterial, PlaneGeometry } from 'three';

export const TRUSS_COLOR = 0x888888;
export const TRUSS_PANEL_OPACITY = 0.5;

export interface TrussSection {
  width: number;
  height: number;
}

// A chord position in the truss frame (metres): the cross-section lies in Y-Z.
export interface Chord {
  y: number;
  z: number;
}

export type ChordSpan = [number, number];

function chordMaterial(): MeshStandardMaterial {
  return new MeshStandardMaterial({ color: TRUSS_COLOR });
}

function panelMaterial(): MeshStandardMaterial {
  return new MeshStandardMaterial({
    color: TRUSS_COLOR,
    transparent: true,
    opacity: TRUSS_PANEL_OPACITY,
    side: DoubleSide,
    depthWrite: false
  });
}

// Rails are never seen, but stay meshes so that picking hits them.
function railMaterial(): MeshStandardMaterial {
  return new MeshStandardMaterial({ color: TRUSS_COLOR, transparent: true, opacity: 0, depthWrite: false });
}

// A capped cylinder along X, centred at (xOffset, y, z).
function tubeGeometry(radius: number, length: number, y: number, z: number, xOffset: number, segments: number) {
  return new CylinderGeometry(radius, radius, length, segments).rotateZ(Math.PI / 2).translate(xOffset, y, z);
}

function chordTube(radius: number, length: number, corner: Chord, segments: number): Mesh {
  const tube = new Mesh(tubeGeometry(radius, length, corner.y, corner.z, 0, segments), chordMaterial());
  tube.userData.trussPart = 'chord';
  return tube;
}

// A flat strip `length` long in X whose width runs from one corner to the next.
function panel(length: number, from: Chord, to: Chord): Mesh {
  const width = Math.hypot(to.y - from.y, to.z - from.z);
  const geometry = new PlaneGeometry(length, width)
    .rotateX(Math.atan2(to.z - from.z, to.y - from.y))
    .translate(0, (from.y + to.y) / 2, (from.z + to.z) / 2);
  const mesh = new Mesh(geometry, panelMaterial());
  mesh.userData.trussPart = 'panel';
  return mesh;
}

function latticeCorners(shape: string, { width: w, height: h }: TrussSection): Chord[] {
  if (shape === 'triangulated') {
    return [
      { y: h / 2, z: 0 },
      { y: -h / 2, z: -w / 2 },
      { y: -h / 2, z: w / 2 }
    ];
  }
  return [
    { y: h / 2, z: w / 2 },
    { y: h / 2, z: -w / 2 },
    { y: -h / 2, z: -w / 2 },
    { y: -h / 2, z: w / 2 }
  ];
}

// The parametric look: one tube for a pipe, else chord tubes joined by panels.
export function buildTrussGeometry(shape: string, section: TrussSection, length: number): Group {
  const group = new Group();
  if (shape === 'pipe') {
    group.add(chordTube(section.width / 2, length, { y: 0, z: 0 }, 16));
    return group;
  }
  const corners = latticeCorners(shape, section);
  const radius = Math.min(section.width, section.height) * 0.08;
  for (const corner of corners) group.add(chordTube(radius, length, corner, 8));
  corners.forEach((corner, i) => group.add(panel(length, corner, corners[(i + 1) % corners.length])));
  return group;
}

// Invisible tubes along the span, one per chord, on which fixtures are rigged.
export function buildRigRails(chords: Chord[], radius: number, span: ChordSpan): Group {
  const rails = new Group();
  rails.name = 'rig rails';
  rails.userData.isTrussRails = true;
  const length = Math.max(span[1] - span[0], 0);
  const centre = (span[0] + span[1]) / 2;
  for (const chord of chords) {
    const rail = new Mesh(tubeGeometry(radius, length, chord.y, chord.z, centre, 8), railMaterial());
    rail.userData.trussPart = 'chord';
    rail.userData.isRigRail = true;
    rails.add(rail);
  }
  return rails;
}
