import { BoxGeometry, Mesh, MeshStandardMaterial, Raycaster, Vector3, type Intersection, type Object3D } from 'three';
import { describe, expect, it } from 'vitest';
import { MVRFixture, MVRLayer, MVRTruss } from '../scene-model';
import { ChordHoverHighlighter } from './chord-highlighter';
import {
  LOCKED_TRUSS_MESSAGE,
  NO_CHORD_MESSAGE,
  NO_RAILS_MESSAGE,
  chordUnderPointer,
  classifyPickHits,
  distributePickFailureMessage,
  isRigableTruss,
  pickChordStart,
  pointAlongTruss,
  resolveDistributePick
} from './chord-pick';

// F34 truss, 10 m along world x: chords at y, z = ±0.145.
function parametricTruss(): MVRTruss {
  const truss = new MVRTruss('Front');
  truss.length = 10;
  truss.rebuildMesh();
  truss.updateMatrixWorld(true);
  return truss;
}

function importedTruss(withRails: boolean): MVRTruss {
  const truss = new MVRTruss('Imported');
  truss.trussSource = 'mvr-geometry';
  truss.rebuildMesh();
  truss.add(new Mesh(new BoxGeometry(10, 0.3, 0.3)));
  truss.applyRigRails({ chords: withRails ? [{ y: 0.15, z: 0.15 }] : [], radius: 0.02, span: [-5, 5], rigable: withRails });
  truss.updateMatrixWorld(true);
  return truss;
}

// What lies under a ray going straight down at (x, z).
function hitsDown(roots: Object3D[], x: number, z: number): Intersection[] {
  for (const root of roots) root.updateMatrixWorld(true);
  return new Raycaster(new Vector3(x, 10, z), new Vector3(0, -1, 0)).intersectObjects(roots, true);
}

describe('chord picking', () => {
  it('picks the chord nearest the hit in the cross-section, from a chord or a panel', () => {
    const truss = parametricTruss();
    const onChord = resolveDistributePick(hitsDown([truss], 1, 0.145));
    expect(onChord).toMatchObject({ kind: 'distribute', truss });
    if (onChord.kind !== 'distribute') return;
    expect(onChord.chordOffset.y).toBeCloseTo(0.145, 6);
    expect(onChord.chordOffset.z).toBeCloseTo(0.145, 6);

    // the top panel between the two upper chords, nearer the -z one
    const start = pickChordStart(hitsDown([truss], -2, -0.05));
    expect(start?.chordOffset.z).toBeCloseTo(-0.145, 6);
    expect(start?.chordOffset.y).toBeCloseTo(0.145, 6);
    expect(start?.xStart).toBeCloseTo(-2, 6);
  });

  it('cancels on empty floor and on an imported truss without rails, each with its message', () => {
    const bare = importedTruss(false);
    bare.position.z = 3;
    expect(isRigableTruss(bare)).toBe(false);
    expect(resolveDistributePick(hitsDown([bare], 0, 3))).toEqual({ kind: 'cancel' });
    expect(distributePickFailureMessage(hitsDown([bare], 0, 3))).toBe(NO_RAILS_MESSAGE);
    expect(distributePickFailureMessage(hitsDown([bare], 0, 30))).toBe(NO_CHORD_MESSAGE);
    expect(distributePickFailureMessage(hitsDown([parametricTruss()], 0, 0))).toBe(NO_CHORD_MESSAGE);
  });

  it('finds an imported truss rail and a second point on any part of the same truss only', () => {
    const railed = importedTruss(true);
    expect(chordUnderPointer(hitsDown([railed], 2, 0.15))?.userData.isRigRail).toBe(true);
    expect(pointAlongTruss(hitsDown([railed], 3, 0), railed)).toBeCloseTo(3, 6);
    expect(pointAlongTruss(hitsDown([parametricTruss()], 3, 0), railed)).toBeNull();
  });

  it('stops at the first locked hit and skips hidden ones', () => {
    const layer = new MVRLayer('Locked');
    const blocker = new MVRFixture('Blocker');
    const body = new Mesh(new BoxGeometry(1, 1, 1));
    body.position.y = 5;
    blocker.add(body);
    layer.add(blocker);
    const hidden = new Mesh(new BoxGeometry(1, 1, 1));
    hidden.position.y = 3;
    const truss = parametricTruss();
    const hits = hitsDown([layer, hidden, truss], 0, 0.145);
    const classify = (object: Object3D) => (object === body ? 'locked' : object === hidden ? 'hidden' : 'pickable');

    const blocked = classifyPickHits(hits, classify);
    expect(blocked.lockedBlocker?.object).toBe(body);
    expect(blocked.hits).toEqual([]);
    expect(resolveDistributePick(blocked.hits).kind).toBe('cancel');
    expect(LOCKED_TRUSS_MESSAGE).toBe('That truss is in a locked layer — unlock it to distribute');

    body.position.y = -5; // a locked floor behind the truss
    const behind = classifyPickHits(hitsDown([layer, hidden, truss], 0, 0.145), classify);
    expect(behind.lockedBlocker?.object).toBe(body);
    expect(behind.hits.some((hit) => hit.object === hidden)).toBe(false);
    expect(resolveDistributePick(behind.hits)).toMatchObject({ kind: 'distribute', truss });
  });
});

describe('chord hover highlighter', () => {
  it('shows an invisible rail while lit and restores it after', () => {
    const mesh = importedTruss(true).getObjectByName('rig rails')!.children[0] as Mesh;
    const material = mesh.material as MeshStandardMaterial;
    const highlighter = new ChordHoverHighlighter();
    highlighter.hover(mesh);
    expect(material.opacity).toBe(0.6);
    expect(material.emissive.getHex()).toBe(0x4488ff);
    highlighter.hover(mesh);
    highlighter.hover(null);
    expect(material.opacity).toBe(0);
    expect(material.emissive.getHex()).toBe(0);
  });
});
