import { BoxGeometry, Mesh, Scene, Vector3, type Box3, type Object3D } from 'three';
import { describe, expect, it, vi } from 'vitest';
import { CommandHistory } from '../managers/command-history';
import { RiggingManager } from '../managers/rigging-manager';
import type { UndoableCommand } from './undoable-command';
import { MVRFixture, MVRGroupObject, MVRLayer, MVRObject, MVRTruss, type RiggingRecord, type Vector3Tuple } from '../scene-model';
import { makeFixture } from '../testing/fixtures';
import {
  AlignCommand,
  ArcArrayCommand,
  AutoPatchCommand,
  BatchEditCommand,
  ClearAddressesCommand,
  CreateRulerCommand,
  DistributeOnTrussCommand,
  DuplicateCommand,
  LinearArrayCommand,
  MirrorCommand,
  RemapUniverseCommand,
  RemoveObjectsCommand,
  RenumberCommand,
  ReparentCommand,
  SetAddressCommand,
  SetFixtureIdCommand,
  SetPropertyCommand,
  ShiftChannelCommand,
  ShiftUniverseCommand,
  numberedIds,
  readIds,
  type EditableColumn,
  type TableColumn,
  type TrussRigging,
  worldBox
} from './index';

// Trusses stand unrotated in the scene; an attached object sits at truss position + local position.
class FakeRigging implements TrussRigging {
  attach(object: Object3D & { rigging?: RiggingRecord }, truss: Object3D, position?: Vector3Tuple, rotation?: Vector3Tuple) {
    const local = position ?? object.getWorldPosition(truss.position.clone()).sub(truss.position).toArray();
    object.rigging = { trussUuid: truss.uuid, localPosition: [...local], localRotation: rotation ?? [0, 0, 0] };
    object.position.copy(truss.position).add({ x: local[0], y: local[1], z: local[2] });
  }
  detach(object: Object3D & { rigging?: RiggingRecord }) {
    delete object.rigging;
  }
}

const nameColumn: TableColumn = {
  id: 'name',
  label: 'Name',
  get: (object) => object.name,
  set: (object, value) => (object.name = String(value))
};

const idColumn: EditableColumn = {
  id: 'fixtureID',
  label: 'ID#',
  get: (object) => (object as MVRFixture).fixtureID,
  set: (object, value) => ((object as MVRFixture).fixtureID = String(value))
};

function box(name: string, x: number, size = 1, z = 0): MVRObject {
  const object = new MVRObject(name);
  object.add(new Mesh(new BoxGeometry(size, size, size)));
  object.position.set(x, size, z);
  return object;
}

// A small show: two layers, three fixtures, two trusses, two boxes.
function show() {
  const scene = new Scene();
  const layerA = new MVRLayer('Layer A');
  const layerB = new MVRLayer('Layer B');
  const spot = makeFixture({ name: 'Spot 1', at: [1, 510], id: 101 });
  spot.addresses.push({ break: 0, universe: 3, address: 20 });
  const wash = makeFixture({ name: 'Wash', at: [3, 1] });
  wash.addresses.push({ break: 1, universe: 4, address: 7 });
  const beam = makeFixture({ name: 'Beam' });
  beam.setFixtureID('A1', 0);
  const truss = new MVRTruss('Truss 1');
  truss.position.set(0, 5, 0);
  const otherTruss = new MVRTruss('Truss 2');
  otherTruss.position.set(0, 8, 0);
  const left = box('Left', -3);
  const right = box('Right', 4, 2, 3);
  layerA.add(spot, wash, beam, truss, otherTruss);
  layerB.add(left, right);
  scene.add(layerA, layerB);
  new FakeRigging().attach(beam, otherTruss, [1, 0, 0]);
  scene.updateMatrixWorld(true);
  return { scene, layerA, layerB, spot, wash, beam, truss, otherTruss, left, right };
}

type Show = ReturnType<typeof show>;

// To a millionth, without negative zeros.
const round = (n: number) => Math.round(n * 1e6) / 1e6 + 0;

// Everything a command may change, per node of the show (sibling order aside).
function stateOf(scene: Object3D) {
  const nodes: Record<string, unknown> = {};
  scene.traverse((node) => {
    const fixture = node as Partial<MVRFixture>;
    nodes[node.uuid] = {
      name: node.name,
      parent: node.parent?.uuid,
      position: node.position.toArray().map(round),
      rotation: node.rotation.toArray().slice(0, 3).map((n) => round(Number(n))),
      addresses: structuredClone(fixture.addresses),
      ids: [fixture.fixtureID, fixture.fixtureIDNumeric, fixture.unitNumber],
      classing: fixture.classing,
      rigging: structuredClone(fixture.rigging)
    };
  });
  return nodes;
}

const copiesOf = (s: Show) => {
  const a = s.left.clone();
  const b = s.right.clone();
  return { clones: [a, b], parents: [s.layerB, s.layerA] };
};

const cases: [string, (s: Show, dirty: () => void) => UndoableCommand][] = [
  ['Remove Spot 1', (s, d) => new RemoveObjectsCommand([s.spot], d)],
  ['Remove MVRTruss', (s, d) => new RemoveObjectsCommand([Object.assign(s.truss, { name: '' })], d)],
  ['Remove 2 objects', (s, d) => new RemoveObjectsCommand([s.left, s.wash], d)],
  ['Duplicate 2 object(s)', (s, d) => new DuplicateCommand(copiesOf(s).clones, copiesOf(s).parents, d)],
  ['Create ruler', (s, d) => new CreateRulerCommand(new MVRObject('Ruler'), s.layerB, d)],
  ['Linear array (2 copies)', (s, d) => { const c = copiesOf(s); return new LinearArrayCommand(c.clones, c.parents, d); }],
  ['Arc array (2 copies)', (s, d) => { const c = copiesOf(s); return new ArcArrayCommand(c.clones, c.parents, d); }],
  ['Mirror (2 copies)', (s, d) => { const c = copiesOf(s); return new MirrorCommand(c.clones, c.parents, d); }],
  ['Distribute on truss', (s, d) => new DistributeOnTrussCommand([s.spot, s.beam], s.truss, [[-2, 0, 0], [2, 0, 0]], new FakeRigging(), d)],
  ['Align min X', (s, d) => new AlignCommand([s.left, s.right], 'x', 'min', d)],
  ['Align center Y', (s, d) => new AlignCommand([s.left, s.right], 'y', 'center', d)],
  ['Align max Z', (s, d) => new AlignCommand([s.left, s.right], 'z', 'max', d)],
  ['Set address 2.17', (s, d) => new SetAddressCommand(s.spot, { break: 0, universe: 2, address: 17 }, d)],
  [
    'Auto-patch 2 fixture(s)',
    (s, d) =>
      new AutoPatchCommand(
        [s.spot, s.beam].map((fixture, i) => ({
          fixture,
          oldAddresses: fixture.addresses,
          oldIds: readIds(fixture),
          newAddress: { break: 0, universe: 1, address: 1 + i * 10 },
          newIds: numberedIds(201 + i)
        })),
        d
      )
  ],
  ['Shift universe by +2 (2 fixtures)', (s, d) => new ShiftUniverseCommand([s.spot, s.wash], 2, d)],
  ['Shift universe by -1 (2 fixtures)', (s, d) => new ShiftUniverseCommand([s.spot, s.wash], -1, d)],
  ['Shift channel by +5 (3 fixtures)', (s, d) => new ShiftChannelCommand([s.spot, s.wash, s.beam], 5, d)],
  ['Shift channel by -3 (1 fixtures)', (s, d) => new ShiftChannelCommand([s.wash], -3, d)],
  ['Remap U3 → U5', (s, d) => new RemapUniverseCommand([s.spot, s.wash], 3, 5, d)],
  ['Clear addresses (2 fixtures)', (s, d) => new ClearAddressesCommand([s.spot, s.wash], d)],
  ['Set classing', (s, d) => new SetPropertyCommand(s.spot, 'classing', 'class-uuid', d)],
  ['Set ID#', (s, d) => new SetFixtureIdCommand(idColumn, s.beam, '305', d)],
  ['Move Spot 1 to Layer B', (s, d) => new ReparentCommand(s.spot, s.layerB, d)],
  ['Move Left to MVRLayer', (s, d) => new ReparentCommand(s.left, Object.assign(s.layerA, { name: '' }), d)],
  ['Batch set Name (2)', (s, d) => new BatchEditCommand(nameColumn, [{ obj: s.left, value: 'L' }, { obj: s.right, value: 'R' }], d)],
  [
    'Renumber 2 fixture(s)',
    (s, d) => new RenumberCommand([s.spot, s.beam].map((fixture, i) => ({ fixture, oldIds: readIds(fixture), newNumber: 110 + i })), d)
  ]
];

describe('undoable commands', () => {
  it.each(cases)('%s: labelled, undo restores the exact prior state, redo applies it again', (label, make) => {
    const s = show();
    const dirty = vi.fn();
    const history = new CommandHistory();
    const command = make(s, dirty);
    const before = stateOf(s.scene);
    expect(command.label).toBe(label);
    history.do(command);
    const after = stateOf(s.scene);
    expect(after).not.toEqual(before);
    history.undo();
    expect(stateOf(s.scene)).toEqual(before);
    history.redo();
    expect(stateOf(s.scene)).toEqual(after);
    expect(dirty).toHaveBeenCalledTimes(3);
  });

  it.each([
    ['a shift by +5 channels stops at 512', (s: Show) => new ShiftChannelCommand([s.spot], 5, () => {}), [[1, 512], [3, 25]]],
    ['a shift of universe 1 by -1 stays in universe 1', (s: Show) => new ShiftUniverseCommand([s.spot], -1, () => {}), [[1, 510], [2, 20]]],
    ['remapping universe 3 to 5 keeps the other records', (s: Show) => new RemapUniverseCommand([s.spot], 3, 5, () => {}), [[1, 510], [5, 20]]],
    ['a set address replaces the whole list', (s: Show) => new SetAddressCommand(s.spot, { break: 0, universe: 2, address: 17 }, () => {}), [[2, 17]]]
  ])('%s', (_name, make, expected) => {
    const s = show();
    make(s).execute();
    expect(s.spot.addresses.map((record) => [record.universe, record.address])).toEqual(expected);
  });

  it('address commands keep copies: the written records are not the ones given or remembered', () => {
    const s = show();
    const address = { break: 0, universe: 2, address: 17 };
    const old = s.spot.addresses[0];
    const command = new SetAddressCommand(s.spot, address, () => {});
    command.execute();
    address.universe = 9;
    expect(s.spot.addresses).toEqual([{ break: 0, universe: 2, address: 17 }]);
    command.undo();
    old.universe = 7;
    expect(s.spot.addresses[0].universe).toBe(1);
  });

  it.each([
    ['min', (b: Box3) => b.min.y, 0.5],
    ['center', (b: Box3) => (b.min.y + b.max.y) / 2, 2.25],
    ['max', (b: Box3) => b.max.y, 4]
  ] as const)('aligning on y with %s lines the world boxes up on the common box', (reference, value, expected) => {
    const s = show();
    s.layerA.add(s.left);
    s.layerB.position.y = 1;
    new AlignCommand([s.left, s.right], 'y', reference, () => {}).execute();
    expect([value(worldBox([s.left])), value(worldBox([s.right]))].map(round)).toEqual([expected, expected]);
  });

  // Layer B is turned a quarter about Y: its local X runs along world −Z.
  it.each(['x', 'z'] as const)('aligning on %s in a turned layer lines the world boxes up on that world axis', (axis) => {
    const s = show();
    s.layerB.rotation.y = Math.PI / 2;
    s.scene.updateMatrixWorld(true);
    const command = new AlignCommand([s.left, s.right], axis, 'min', () => {});
    const before = [s.left, s.right].map((object) => object.getWorldPosition(new Vector3()));
    command.execute();
    const boxes = [worldBox([s.left]), worldBox([s.right])];
    expect(round(boxes[0].min[axis])).toBe(round(boxes[1].min[axis]));
    const other = axis === 'x' ? 'z' : 'x';
    expect([s.left, s.right].map((object, k) => round(object.getWorldPosition(new Vector3())[other] - before[k][other]))).toEqual([0, 0]);
    command.undo();
    expect([s.left, s.right].map((object) => object.getWorldPosition(new Vector3()).toArray().map(round))).toEqual(
      before.map((point) => point.toArray().map(round))
    );
  });

  it('undoing an align puts back places only: a turn the gizmo gave since stays', () => {
    const s = show();
    const command = new AlignCommand([s.left, s.right], 'x', 'min', () => {});
    const before = s.right.getWorldPosition(new Vector3()).toArray();
    command.execute();
    s.right.rotation.y = 0.3;
    command.undo();
    expect(s.right.getWorldPosition(new Vector3()).toArray().map(round)).toEqual(before.map(round));
    expect(s.right.rotation.y).toBeCloseTo(0.3, 9);
  });

  // The parent the object had when the command was made leaves the show before the undo.
  describe.each([
    ['a removal', (s: Show, fallback: () => Object3D | null) => new RemoveObjectsCommand([s.left], () => {}, undefined, fallback)],
    ['a move to another layer', (s: Show, fallback: () => Object3D | null) => new ReparentCommand(s.left, s.layerA, () => {}, fallback)]
  ])('undoing %s', (_case, make) => {
    it.each([
      ['the fallback layer', true],
      ['the scene', false]
    ])('after its layer was deleted brings the object back into %s, in place', (_home, withFallback) => {
      const s = show();
      s.layerB.position.set(2, 0, 0);
      s.scene.updateMatrixWorld(true);
      const where = s.left.getWorldPosition(new Vector3()).toArray();
      const fallback = new MVRLayer('Active');
      s.scene.add(fallback);
      const command = make(s, () => (withFallback ? fallback : null));
      command.execute();
      s.layerB.removeFromParent();
      command.undo();
      expect(s.left.parent).toBe(withFallback ? fallback : s.scene);
      expect(s.left.getWorldPosition(new Vector3()).toArray().map(round)).toEqual(where.map(round));
    });

    it("out of a group that was dissolved meanwhile puts the object in the group's layer", () => {
      const s = show();
      const group = new MVRGroupObject('G');
      s.layerB.add(group);
      group.attach(s.left);
      const command = make(s, () => null);
      command.execute();
      group.removeFromParent();
      command.undo();
      expect(s.left.parent).toBe(s.layerB);
    });
  });

  it('undoing a removal puts each object back as the last child of its parent; onRemoved gets a copy', () => {
    const s = show();
    const onRemoved = vi.fn();
    const removed = [s.spot, s.left];
    const command = new RemoveObjectsCommand(removed, () => {}, onRemoved);
    command.execute();
    expect(onRemoved.mock.calls[0][0]).toEqual(removed);
    expect(onRemoved.mock.calls[0][0]).not.toBe(removed);
    command.undo();
    expect([s.layerA.children.at(-1), s.layerB.children.at(-1)]).toEqual([s.spot, s.left]);
  });

  it('undoing "Set ID#" on a fixture with the text A1 and the number 0 restores exactly A1 and 0', () => {
    const s = show();
    const command = new SetFixtureIdCommand(idColumn, s.beam, '42', () => {});
    command.execute();
    expect([s.beam.fixtureID, s.beam.fixtureIDNumeric]).toEqual(['42', 42]);
    command.undo();
    expect([s.beam.fixtureID, s.beam.fixtureIDNumeric]).toEqual(['A1', 0]);
  });

  it('undoing a distribution puts fixtures that hung on a truss back on it, still attached', () => {
    const s = show();
    const rigging = new RiggingManager(s.scene);
    rigging.rebuildIndex();
    const command = new DistributeOnTrussCommand([s.beam, s.spot], s.truss, [[-1, 0, 0], [1, 0, 0]], rigging, () => {});
    command.execute();
    expect([s.beam.rigging?.trussUuid, s.spot.rigging?.trussUuid]).toEqual([s.truss.uuid, s.truss.uuid]);
    command.undo();
    expect(s.beam.rigging).toEqual({ trussUuid: s.otherTruss.uuid, localPosition: [1, 0, 0], localRotation: [0, 0, 0] });
    expect(rigging.getRiggedFixtures(s.otherTruss.uuid)).toEqual([s.beam]);
    expect(rigging.getRiggedFixtures(s.truss.uuid)).toEqual([]);
    expect(s.spot.rigging).toBeUndefined();
    s.otherTruss.position.x = 2;
    rigging.syncFromTruss(s.otherTruss);
    expect(s.beam.getWorldPosition(new Vector3()).toArray()).toEqual([3, 8, 0]);
  });

  it('array and mirror commands hand all clones to onObjectsAdded at once, then call onDirty, then onClonesChanged; undo only onDirty', () => {
    const s = show();
    const calls: string[] = [];
    const { clones, parents } = copiesOf(s);
    const command = new MirrorCommand(clones, parents, () => calls.push('dirty'), (objects) => calls.push(`added ${objects.map((o) => o.name)}`), () => calls.push('changed'));
    command.execute();
    command.undo();
    expect(calls).toEqual(['added Left,Right', 'dirty', 'changed', 'dirty']);
  });
});

describe('batch edits', () => {
  it('refuse a column without a setter', () => {
    const s = show();
    const readOnly: TableColumn = { id: 'type', label: 'Type', get: (object) => object.type };
    expect(() => new BatchEditCommand(readOnly, [{ obj: s.left, value: 'x' }], () => {})).toThrow(
      'BatchEditCommand: column "type" has no setter'
    );
  });

  it('a setter that throws puts back what was set, last first, skips onDirty and stacks nothing', () => {
    const s = show();
    const order: string[] = [];
    const picky: TableColumn = {
      ...nameColumn,
      set(object, value) {
        if (value === 'bad') throw new Error('refused');
        order.push(`${object.name}→${value}`);
        object.name = String(value);
      }
    };
    const dirty = vi.fn();
    const history = new CommandHistory();
    const entries = [{ obj: s.left, value: 'L' }, { obj: s.right, value: 'R' }, { obj: s.spot, value: 'bad' }];
    expect(() => history.do(new BatchEditCommand(picky, entries, dirty))).toThrow('refused');
    expect([s.left.name, s.right.name, s.spot.name]).toEqual(['Left', 'Right', 'Spot 1']);
    expect(order).toEqual(['Left→L', 'Right→R', 'R→Right', 'L→Left']);
    expect([dirty.mock.calls.length, history.canUndo()]).toEqual([0, false]);
  });
});
