import { Box3, BoxGeometry, BufferGeometry, Group, Mesh, MeshStandardMaterial, Vector3, type CylinderGeometry, type Object3D } from 'three';
import { describe, expect, it, vi } from 'vitest';
import { MVRTruss, TRUSS_SECTIONS } from './index';

const flagged = (node: Object3D, flag: string) => node.children.find((child) => child.userData[flag]);

function parts(truss: MVRTruss, part: string): Mesh[] {
  const mesh = flagged(truss, 'isTrussMesh');
  return (mesh?.children ?? []).filter((child) => child.userData.trussPart === part) as Mesh[];
}

function centre(mesh: Mesh): Vector3 {
  mesh.geometry.computeBoundingBox();
  return mesh.geometry.boundingBox!.getCenter(new Vector3());
}

function size(mesh: Mesh): Vector3 {
  return new Box3().setFromObject(mesh).getSize(new Vector3());
}

const radius = (mesh: Mesh) => (mesh.geometry as CylinderGeometry).parameters.radiusTop;
const round = (n: number) => Math.round(n * 1e4) / 1e4 + 0;

describe('truss', () => {
  it('a default truss: four F34 chords, four panels, no rails, the short record', () => {
    const truss = new MVRTruss();
    const chords = parts(truss, 'chord');
    expect(chords.map(radius).map(round)).toEqual([0.0232, 0.0232, 0.0232, 0.0232]);
    expect(chords.map((chord) => [round(centre(chord).y), round(centre(chord).z)])).toEqual([
      [0.145, 0.145],
      [0.145, -0.145],
      [-0.145, -0.145],
      [-0.145, 0.145]
    ]);
    expect(chords.map((chord) => round(size(chord).x))).toEqual([10, 10, 10, 10]);
    expect(parts(truss, 'panel')).toHaveLength(4);
    expect(flagged(truss, 'isTrussRails')).toBeUndefined();
    expect(truss.userData.kalverin).toEqual({
      trussShape: 'rectangular',
      trussSection: { width: 0.29, height: 0.29 },
      length: 10,
      trussSource: 'parametric'
    });
  });

  it.each([
    ['pipe', 1, 0, 0.145],
    ['triangulated', 3, 3, 0.0232],
    ['box', 4, 4, 0.0232]
  ])('shape %s: %i chords, %i panels, chord radius %f', (shape, chordCount, panelCount, chordRadius) => {
    const truss = MVRTruss.build({ shape });
    expect(parts(truss, 'chord').map(radius).map(round)).toEqual(Array(chordCount).fill(chordRadius));
    expect(parts(truss, 'panel')).toHaveLength(panelCount);
    expect([truss.shape, truss.userData.kalverin.trussShape]).toEqual([shape, shape]);
  });

  it('panels span the gap between consecutive corners', () => {
    const truss = MVRTruss.build({ shape: 'triangulated', section: { width: 0.4, height: 0.3 }, length: 2 });
    const [first] = parts(truss, 'panel');
    const extent = size(first);
    expect([round(extent.x), round(Math.hypot(extent.y, extent.z))]).toEqual([2, round(Math.hypot(0.3, 0.2))]);
    expect([round(centre(first).y), round(centre(first).z)]).toEqual([0, -0.1]);
  });

  it.each([
    { span: [-5, 5] as [number, number], length: 10, centreX: 0 },
    { span: [1, 3] as [number, number], length: 2, centreX: 2 },
    { span: [3, 1] as [number, number], length: 0, centreX: 2 }
  ])('rails over $span: length $length centred at $centreX', ({ span, length, centreX }) => {
    const truss = new MVRTruss();
    truss.applyRigRails({ chords: [{ y: 0.1, z: 0.2 }, { y: -0.1, z: 0.2 }], radius: 0.02, span, rigable: true });
    const rails = flagged(truss, 'isTrussRails')!;
    expect(rails.name).toBe('rig rails');
    const tubes = rails.children as Mesh[];
    expect(tubes.map((tube) => [tube.userData.trussPart, tube.userData.isRigRail])).toEqual([
      ['chord', true],
      ['chord', true]
    ]);
    const geometry = tubes[0].geometry as CylinderGeometry;
    expect([geometry.parameters.height, geometry.parameters.radialSegments, radius(tubes[0])]).toEqual([length, 8, 0.02]);
    expect([round(centre(tubes[1]).x), round(centre(tubes[1]).y), round(centre(tubes[1]).z)]).toEqual([centreX, -0.1, 0.2]);
    expect(tubes[0].material).not.toBe(tubes[1].material);
    expect((tubes[0].material as MeshStandardMaterial).opacity).toBe(0);
    expect(truss.userData.kalverin).toMatchObject({ rigable: true, chordRadius: 0.02, chordSpan: span });
  });

  it('rails with no chords leave no rails group but a full record', () => {
    const truss = new MVRTruss();
    truss.applyRigRails({ chords: [], radius: 0.01, span: [0, 0], rigable: false });
    expect(flagged(truss, 'isTrussRails')).toBeUndefined();
    expect(truss.userData.kalverin).toEqual({
      trussShape: 'rectangular',
      trussSection: { width: 0.29, height: 0.29 },
      length: 10,
      trussSource: 'parametric',
      rigable: false,
      chords: [],
      chordRadius: 0.01,
      chordSpan: [0, 0]
    });
  });

  it('a model truss keeps its geometry root and gets no parametric mesh', () => {
    const truss = modelTruss();
    const root = flagged(truss, 'isTrussGeometryRoot');
    truss.rebuildMesh();
    expect(flagged(truss, 'isTrussMesh')).toBeUndefined();
    expect(flagged(truss, 'isTrussGeometryRoot')).toBe(root);
    expect(Object.keys(truss.userData.kalverin)).toEqual([
      'trussShape',
      'trussSection',
      'length',
      'trussSource',
      'frameCorrection',
      'geometrySourceName',
      'rigable',
      'chords',
      'chordRadius',
      'chordSpan'
    ]);
  });

  it('a model truss clone shows the same model, owns its rails and carries the same record', () => {
    const truss = modelTruss();
    const copy = truss.clone();
    const sourceModel = flagged(truss, 'isTrussGeometryRoot')!.children[0] as Mesh;
    const copyModel = flagged(copy, 'isTrussGeometryRoot')!.children[0] as Mesh;
    expect(copyModel.geometry).toBe(sourceModel.geometry);
    const railMaterials = (node: MVRTruss) => flagged(node, 'isTrussRails')!.children.map((rail) => (rail as Mesh).material);
    expect(railMaterials(copy)).toHaveLength(2);
    for (const material of railMaterials(copy)) expect(railMaterials(truss)).not.toContain(material);
    expect(copy.userData.kalverin).toEqual(truss.userData.kalverin);
    expect(flagged(copy, 'isTrussMesh')).toBeUndefined();
    expect(copy.frameCorrection).not.toBe(truss.frameCorrection);
  });

  it.each([
    ['a parametric truss', { length: 4 }, 8],
    ['a model truss', { trussSource: 'mvr-geometry', length: 4 }, 0]
  ])('%s made from its fields builds its look once, from those fields', (_, fields, built) => {
    const disposed = vi.spyOn(BufferGeometry.prototype, 'dispose');
    const truss = MVRTruss.build(fields);
    expect(disposed).not.toHaveBeenCalled();
    expect(truss.children.filter((child) => child.userData.isTrussMesh).flatMap((mesh) => mesh.children)).toHaveLength(built);
    disposed.mockRestore();
  });

  it('a parametric clone builds a mesh of its own, once', () => {
    const truss = MVRTruss.build({ length: 4, section: { ...TRUSS_SECTIONS.F44 } });
    const copy = truss.clone();
    const meshes = copy.children.filter((child) => child.userData.isTrussMesh);
    expect(meshes).toHaveLength(1);
    expect(meshes[0]).not.toBe(flagged(truss, 'isTrussMesh'));
    expect(parts(copy, 'chord').map((chord) => round(size(chord).x))).toEqual([4, 4, 4, 4]);
    expect(copy.section).not.toBe(truss.section);
    expect(copy.userData.kalverin.trussSection).toEqual({ width: 0.39, height: 0.39 });
  });
});

function modelTruss(): MVRTruss {
  const truss = MVRTruss.build({
    trussSource: 'mvr-geometry',
    frameCorrection: Array.from({ length: 16 }, (_, i) => (i % 5 === 0 ? 1 : 0)),
    geometrySourceName: 'truss.glb',
    length: 3
  });
  const root = new Group();
  root.name = 'truss geometry';
  root.userData.isTrussGeometryRoot = true;
  const model = new Mesh(new BoxGeometry(3, 0.3, 0.3), new MeshStandardMaterial());
  model.userData.sharedGeometry = true;
  root.add(model);
  truss.add(root);
  truss.applyRigRails({ chords: [{ y: 0.1, z: 0.1 }, { y: -0.1, z: 0.1 }], radius: 0.02, span: [-1.5, 1.5], rigable: true });
  return truss;
}
